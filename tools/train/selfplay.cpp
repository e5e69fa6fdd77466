/*
 * Plays the strong search against itself and searches or evaluates recorded games again. For each
 * ply the engine's position is rebuilt from the stones, choose_ply picks a move and makes its
 * record, and play_out has the judge rule on the stone before it is placed. A random game first
 * draws openings until one gets a balanced first search, which then serves as its first move.
 * Relabeling and static values replay a record's stones through the same position set-up, so both
 * follow the line that was played.
 */
#include "tools/train/selfplay.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>

#include "search/clock.h"
#include "search/search_budget.h"
#include "strong/evaluation.h"
#include "strong/network.h"
#include "strong/position.h"
#include "strong/search.h"
#include "strong/trans_table.h"

namespace mavik::train {

namespace {

// The game as it stands: the judge's board and the grid the engine is set
// from (+1 black, -1 white, cell (x, y) at x * 20 + y).
struct game_state {
    match::match_board board;
    std::array<int32_t, board_cells> grid{};
    // Holds nothing from ply to ply: set_position fills it again from `grid` before each use.
    std::unique_ptr<strong::position> pos = std::make_unique<strong::position>();
};

game_state new_state(int32_t size) {
    game_state s;
    s.board = match::make_board(size);
    return s;
}

// Updates both boards, which must stay in step. Side 0 is black, 1 to the judge and +1 in the
// grid; side 1 is white, 2 and -1. Legality isn't checked here, and a verdict has to be asked for
// before the stone goes down.
void place(game_state& s, match::stone_move m, int32_t side) {
    match::place_stone(s.board, m, side + 1);
    s.grid[m.x * board_stride + m.y] = side == 0 ? 1 : -1;
}

// The engine's position for the side to move, set from the stones as the
// engine sets it for a move (its evaluation's phase comes from the stones).
strong::position& set_position(game_state& s, int32_t rule, int32_t side, int32_t eval) {
    strong::set_from_grid(*s.pos, s.grid.data(), s.board.size, rule, side == 0 ? 1 : -1);
    if (eval == 1) strong::use_network(*s.pos, strong::network_for(rule));
    return *s.pos;
}

// The stone played and the search's own move start out equal; relabel_game is where they can come
// to differ. The proof flag is taken from the value before clamping.
ply_record searched_ply(const strong::search_result& r) {
    ply_record p;
    p.x = p.move_x = static_cast<uint8_t>(strong::x_of(r.move));
    p.y = p.move_y = static_cast<uint8_t>(strong::y_of(r.move));
    p.value = static_cast<int16_t>(std::clamp(r.value, -strong::win_value, strong::win_value));
    p.depth = static_cast<uint8_t>(std::clamp(r.depth, 0, 255));
    p.flags = flag_searched | (strong::is_proven(r.value) ? flag_proven : 0);
    return p;
}

// There is no deadline or time limit, so the result doesn't depend on how fast the machine is.
strong::search_result search(strong::position& pos, int64_t nodes) {
    const strong::search_limits limits{
        nodes, no_deadline, strong::unbounded_time, read_clock(), strong::deepest_iteration, false};
    return strong::search_position(pos, limits);
}

// The move of the side to move: a five, the block of the other side's, or
// the search's.
ply_record choose_ply(game_state& s, const selfplay_settings& settings, int32_t side) {
    strong::position& pos = set_position(s, settings.rule, side, settings.eval);
    // The side's own five comes before any block, since it ends the game at once.
    const int32_t five = strong::find_five_point(pos, side, -1);
    if (five >= 0) {
        ply_record p;
        p.x = p.move_x = static_cast<uint8_t>(strong::x_of(five));
        p.y = p.move_y = static_cast<uint8_t>(strong::y_of(five));
        p.value = static_cast<int16_t>(strong::win_in(1));
        // Without the searched flag this ply is passed over by relabel_game and
        // write_static_values, and an opening that leads to it is rejected.
        p.flags = flag_forced | flag_proven;
        return p;
    }
    const int32_t block = strong::find_five_point(pos, side ^ 1, -1);
    if (block >= 0) {
        // Under renju the blocking cell may itself be forbidden. Another allowed cell is played
        // then, which leaves the five open to the other side.
        const int32_t c =
            strong::forbidden_for(pos, block, side) ? strong::first_allowed_cell(pos) : block;
        ply_record p;
        p.x = p.move_x = static_cast<uint8_t>(strong::x_of(c));
        p.y = p.move_y = static_cast<uint8_t>(strong::y_of(c));
        p.flags = flag_forced;
        return p;
    }
    return searched_ply(search(pos, settings.nodes));
}

// Plays on from the stones placed, the first ply to come being `first`
// (when given, that ply's record, already chosen), to the game's end.
void play_out(game_state& s, const selfplay_settings& settings, game_record& game,
              std::optional<ply_record> first) {
    const int32_t cells = s.board.size * s.board.size;
    for (;;) {
        const auto ply = static_cast<int32_t>(game.plies.size());
        // Tested before a move is chosen, so the search is never asked to move on a full board.
        // `plies` includes the opening, so its size is the number of stones placed.
        if (ply >= cells) {
            game.result = 0;
            game.end = game_end::full_board;
            return;
        }
        const int32_t side = side_of_ply(ply);
        const ply_record p = first ? *first : choose_ply(s, settings, side);
        // The move handed in serves for one ply only; from the next one on, choose_ply decides.
        first.reset();
        const match::stone_move m{p.x, p.y};
        const match::stone_verdict verdict =
            match::judge_stone(s.board, m, side + 1, settings.rule);
        place(s, m, side);
        // Stored before the verdict is acted on, so the stone that ends the game is part of the
        // record.
        game.plies.push_back(p);
        if (verdict.outcome == match::stone_outcome::five) {
            game.result = static_cast<int8_t>(side == 0 ? 1 : -1);
            game.end = game_end::five;
            return;
        }
        // Counted as a loss for black, the side that renju's forbidden points bind. Results are
        // from black's view: 1, 0 or -1.
        if (verdict.outcome == match::stone_outcome::forbidden) {
            game.result = -1;
            game.end = game_end::forbidden;
            return;
        }
    }
}

// Leaves the opening's length and the plies to the caller. The node budget is cut to the 32 bits
// the record has for it.
game_record new_game(const selfplay_settings& settings, uint32_t seed) {
    game_record game;
    game.seed = seed;
    game.size = static_cast<uint8_t>(settings.size);
    game.rule = static_cast<uint8_t>(settings.rule);
    game.nodes = static_cast<uint32_t>(std::min<int64_t>(settings.nodes, UINT32_MAX));
    return game;
}

ply_record opening_ply(match::stone_move m) {
    ply_record p;
    p.x = static_cast<uint8_t>(m.x);
    p.y = static_cast<uint8_t>(m.y);
    p.flags = flag_opening;
    return p;
}

// Cells tried for one opening, at most: settings that leave too few cells
// near the centre end the draw with no opening.
constexpr int32_t most_cell_draws = 10000;

// Draws an opening's stones near the centre: no stone on another, none
// that makes five or, under renju, stands on a forbidden point. Empty
// when the cells tried run out first.
std::vector<match::stone_move> draw_opening(const selfplay_settings& settings, seed_stream& rng) {
    // Cell 7 on 15 lines; on 20 lines, which have no middle cell, the lower of the two, 9.
    const int32_t centre = (settings.size - 1) / 2;
    const int32_t width = 2 * settings.spread + 1;
    // Both ends are included: for 2 to 6 stones this is 2 plus a number from 0 to 4.
    const int32_t stones =
        settings.least_stones + rng.below(settings.most_stones - settings.least_stones + 1);
    match::match_board board = match::make_board(settings.size);
    std::vector<match::stone_move> opening;
    for (int32_t tries = 0; static_cast<int32_t>(opening.size()) < stones; ++tries) {
        if (tries == most_cell_draws) return {};
        // Braces evaluate their parts from left to right, so x is always drawn before y; otherwise
        // a seed could give different games under different compilers. With 15 lines and a spread
        // of 3, both lie in 4 to 10.
        const match::stone_move m{centre - settings.spread + rng.below(width),
                                  centre - settings.spread + rng.below(width)};
        const int32_t side = static_cast<int32_t>(opening.size()) % 2 + 1;
        if (!match::is_legal(board, m) ||
            match::judge_stone(board, m, side, settings.rule).outcome !=
                match::stone_outcome::plays_on)
            continue;
        match::place_stone(board, m, side);
        opening.push_back(m);
    }
    return opening;
}

}  // namespace

uint64_t seed_stream::next() {
    state += 0x9e3779b97f4a7c15ULL;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

int32_t seed_stream::below(int32_t n) {
    // Rejection keeps every value equally likely.
    const uint64_t range = static_cast<uint64_t>(n);
    // The largest multiple of `range` that fits. For n = 7, UINT64_MAX leaves a remainder of 1, so
    // the top two values are drawn again and the rest divide evenly into seven.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % range;
    uint64_t v = next();
    while (v >= limit)
        v = next();
    return static_cast<int32_t>(v % range);
}

bool write_static_values(const game_record& game, int64_t index, int32_t eval, std::ostream& out) {
    const int32_t rule = game.rule;
    if (eval == 1 && strong::network_for(rule) == nullptr) return false;
    game_state s = new_state(game.size);
    for (size_t ply = 0; ply < game.plies.size(); ++ply) {
        const ply_record& p = game.plies[ply];
        const int32_t side = side_of_ply(static_cast<int32_t>(ply));
        if (p.flags & flag_searched) {
            strong::position& pos = set_position(s, rule, side, eval);
            out << index << ' ' << ply << ' ' << strong::evaluate(pos) << '\n';
        }
        // Plies that weren't searched are placed too, or every later position would lack their
        // stones.
        place(s, match::stone_move{p.x, p.y}, side);
    }
    return true;
}

game_record relabel_game(const selfplay_settings& settings, const game_record& game) {
    // A copy, so that the opening, the result and the plies not searched again carry over
    // unchanged.
    game_record out = game;
    out.nodes = static_cast<uint32_t>(std::min<int64_t>(settings.nodes, UINT32_MAX));
    game_state s = new_state(game.size);
    for (size_t ply = 0; ply < out.plies.size(); ++ply) {
        ply_record& p = out.plies[ply];
        const int32_t side = side_of_ply(static_cast<int32_t>(ply));
        if ((p.flags & flag_searched) && !(p.flags & flag_proven)) {
            strong::position& pos = set_position(s, game.rule, side, settings.eval);
            ply_record again = searched_ply(search(pos, settings.nodes));
            // Puts back the stone really played, so the replay stays on the recorded game even
            // when the new search prefers another move, which is kept in move_x and move_y.
            again.x = p.x;
            again.y = p.y;
            p = again;
        }
        place(s, match::stone_move{p.x, p.y}, side);
    }
    return out;
}

void prepare_selfplay() { strong::resize_table(selfplay_table_bytes); }

bool play_random_game(const selfplay_settings& settings, uint32_t seed, game_record& game) {
    // One stream serves all draws, each going on where the last stopped, so the seed alone fixes
    // which opening is reached.
    seed_stream rng{seed};
    for (int32_t draw = 0; draw < most_opening_draws; ++draw) {
        const std::vector<match::stone_move> opening = draw_opening(settings, rng);
        // A draw that ran out of cells still uses up one of the permitted draws.
        if (opening.empty()) continue;
        game_state s = new_state(settings.size);
        for (size_t i = 0; i < opening.size(); ++i)
            place(s, opening[i], static_cast<int32_t>(i % 2));
        // The first search judges the opening, and is the first move.
        const int32_t side = static_cast<int32_t>(opening.size() % 2);
        const ply_record first = choose_ply(s, settings, side);
        // A forced reply is rejected along with proven values: it means a five was already there
        // to play or to block, and no search has judged the opening.
        if (!(first.flags & flag_searched) || (first.flags & flag_proven) ||
            std::abs(first.value) > settings.balance)
            continue;
        // `game` is written only once an opening has been accepted, so a false return leaves it
        // untouched.
        game = new_game(settings, seed);
        game.opening = static_cast<uint8_t>(opening.size());
        for (const match::stone_move& m : opening)
            game.plies.push_back(opening_ply(m));
        play_out(s, settings, game, first);
        return true;
    }
    return false;
}

game_record play_from_opening(const selfplay_settings& settings, uint32_t seed,
                              const std::vector<match::stone_move>& opening) {
    game_state s = new_state(settings.size);
    game_record game = new_game(settings, seed);
    game.opening = static_cast<uint8_t>(opening.size());
    for (size_t i = 0; i < opening.size(); ++i) {
        place(s, opening[i], static_cast<int32_t>(i % 2));
        game.plies.push_back(opening_ply(opening[i]));
    }
    // No move is passed in, so play_out chooses the first one itself. Unlike a random opening,
    // this one is played whatever its value.
    play_out(s, settings, game, std::nullopt);
    return game;
}

}  // namespace mavik::train
