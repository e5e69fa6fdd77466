// The strong search playing itself, in-process, for training data.
//
// selfplay_settings
//   size, rule      the board (15..20) and the rule (0, 1 or 4)
//   nodes           the node budget of every searched move (the search's
//                   threat searches may spend up to 20,000 beyond it)
//   least_stones,   a random opening's stones, from least to most, black
//   most_stones     first, colours alternating
//   spread          a random stone's distance from the centre at most, on
//                   each axis
//   balance         a random opening is kept when the first search's value
//                   lies within +-balance (and so is proven neither way)
//   eval            what judges the search's positions: 0 the fitted
//                   weights, 1 the trained network of the rule (INFO
//                   strong_eval)
//
// A game's moves are the engine's: a five is played at once, the other
// side's five blocked (black under renju, whose block is forbidden, plays
// the first cell it may), every other move searched from the position set
// afresh from its stones, as the engine sets it for a move. Each move's
// search depends on its position and the settings alone (the search's
// table is emptied for every move), so a game is fixed by its seed.
//
// The transposition table is the search's single table: games run one at
// a time in a process; a set runs on several cores as several processes.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "tools/match/judge.h"
#include "tools/train/game_file.h"

namespace mavik::train {

struct selfplay_settings {
    int32_t size = 15;
    int32_t rule = 0;
    int64_t nodes = 20000;
    int32_t least_stones = 2;
    int32_t most_stones = 6;
    int32_t spread = 3;
    int32_t balance = 150;
    int32_t eval = 0;
};

// Random openings drawn before one is kept, at most: past that many the
// settings are taken to allow none.
constexpr int32_t most_opening_draws = 1000;

// A small generator of its own, the same on every platform (splitmix64).
struct seed_stream {
    uint64_t state;
    uint64_t next();
    // A number in 0..n-1 (n > 0).
    int32_t below(int32_t n);
};

// The transposition table's size for self-play, in bytes: a node budget of
// some thousands fills a small fraction of it, and a set on every core keeps
// one a process.
constexpr int64_t selfplay_table_bytes = int64_t{16} << 20;

// Sizes the search's table for self-play; call once before the games.
void prepare_selfplay();

// Plays the game of `seed` from a random opening drawn from it; false when
// no opening within most_opening_draws passes the balance check.
bool play_random_game(const selfplay_settings& settings, uint32_t seed, game_record& game);

// Plays the game from the given opening (stones in the order played, black
// first; no five and, under renju, no forbidden point among them; at most
// 255 and fewer than the board's cells). `seed` is only recorded.
game_record play_from_opening(const selfplay_settings& settings, uint32_t seed,
                              const std::vector<match::stone_move>& opening);

// The game with every searched ply whose value is not proven searched again
// by `settings`' node budget and evaluation (its size and rule are the
// game's): the ply's value, depth, proof and the search's move are the new
// search's, the stones played stay. The record's node budget becomes the
// settings'. Searched again at its own budget and evaluation, a game of this
// build comes back the same.
game_record relabel_game(const selfplay_settings& settings, const game_record& game);

// Writes the static value of every searched position of `game` (game
// `index` of its file) for the side to move, a line each: "INDEX PLY
// VALUE", by the fitted weights (eval 0) or by the trained network of its
// rule (eval 1; false, with nothing written, when the rule has none).
bool write_static_values(const game_record& game, int64_t index, int32_t eval, std::ostream& out);

}  // namespace mavik::train
