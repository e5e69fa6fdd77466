// Candidate generation and the static score.
//
// generate_moves rates every empty cell for both players and returns the
// moves the search should try, in order, each with a move_tag:
//   0   no candidate
//   1   the single entry is the move to play (a win, a forced block, a lost
//       block, a forced reply or the only candidate)
//   n   n candidates in the order to try
// The static score of the position for `player` is written on every return.
#pragma once

#include <cstdint>

#include "analysis/move_list.h"
#include "analysis/position.h"

namespace mavik {

// Weights of a rating in the static score, indexed by
// 9 * (best_run - 1) + 3 * combination + (min(run_windows, 3) - 1).
constexpr int32_t own_weights[27] = {
    0, 1,  2, 0, 3,  4, 0,  0,  0,   // best_run 1
    3, 4,  5, 4, 6,  7, 0,  48, 48,  // best_run 2
    5, 48, 0, 7, 48, 0, 48, 48, 0,   // best_run 3
};
constexpr int32_t opponent_weights[27] = {
    0, 1,  2, 0, 3,  4, 0,  0,  0,   // best_run 1
    3, 4,  5, 4, 6,  7, 0,  19, 19,  // best_run 2
    5, 19, 0, 7, 19, 0, 19, 19, 0,   // best_run 3
};

struct width_cap {
    int32_t own;
    int32_t opponent;
};

// How many quiet candidates are kept, by depth (0, 1, 2 and deeper) and by
// whether the mover is ahead.
constexpr width_cap width_caps[3][2] = {
    {{6, 10}, {12, 4}},  // depth 0: behind, ahead
    {{4, 6}, {7, 3}},    // depth 1
    {{3, 4}, {5, 2}},    // depth 2 up to quiet_depth
};

constexpr int32_t rating_weight_index(const cell_rating& rating) {
    return 9 * (rating.best_run - 1) + 3 * rating.combination +
           ((rating.run_windows < 3 ? rating.run_windows : 3) - 1);
}

// The depth limits of the level in force: how deep a node is searched after a
// quiet move, a defence or three, and any other move; generation reads the
// first two for its quiet selection.
struct depth_limits {
    int32_t quiet_depth;
    int32_t defence_depth;
    int32_t threat_depth;
};

// Which code generate_moves runs: the fast one, or the plain reference that
// rates every empty cell from the grid (the benchmark compares them). With
// `check` set it runs both at every call, counts the calls whose results
// differ in any entry, tag or score, and goes on with the plain result.
struct generator_choice {
    bool plain = false;
    bool check = false;
    int64_t checked_calls = 0;
    int64_t mismatched_calls = 0;
};

extern generator_choice generator;

// Whether the caller reads the static score when a single move comes back.
// The search reads it only at a node with two candidates or more, so there
// the fast code skips the lists that only the score would read when the
// opponent has a five (the block is the single move); the score is then 0.
enum class score_use { always, several_candidates };

int32_t generate_moves(const position& p, int32_t player, int32_t depth, const depth_limits& limits,
                       ts& output, int32_t& score, score_use use = score_use::always);

// The two codes behind it; both give the same entries, tags and score.
// Under score_use::several_candidates scores of single moves are not compared.
bool same_generation(int32_t count_a, const ts& a, int32_t score_a, int32_t count_b, const ts& b,
                     int32_t score_b, score_use use = score_use::always);
int32_t generate_moves_plain(const position& p, int32_t player, int32_t depth,
                             const depth_limits& limits, ts& output, int32_t& score);
int32_t generate_moves_fast(const position& p, int32_t player, int32_t depth,
                            const depth_limits& limits, ts& output, int32_t& score,
                            score_use use = score_use::always);

}  // namespace mavik
