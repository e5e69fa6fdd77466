// The forcing checks of candidate generation, run after the opponent-five
// test and before the quiet selection. Each works on the generator's sorted
// working lists: the first own_four_count entries of own_moves are exactly
// the mover's fours, the first opponent_four_count entries of opponent_moves
// exactly the opponent's fours (no opponent five is left by then). The rater
// (analysis/raters.h) rates the cells along the threat lines.
#pragma once

#include <cstdint>

#include "analysis/move_list.h"
#include "analysis/position.h"

namespace mavik {

struct working_lists {
    ts own_moves;       // cells where the mover's rating comes first or ties
    ts opponent_moves;  // cells where the opponent's rating comes first
    int32_t own_four_count = 0;
    int32_t opponent_four_count = 0;
    // The weights of the first nine entries of each whole list in the static
    // score (analysis/generate_moves.h).
    int32_t own_sum = 0;
    int32_t opponent_sum = 0;
};

// Each returns true when it appended to `output` and the generator returns.
bool own_open_fours(const working_lists& lists, ts& output);
template <typename Rater>
bool own_double_threats(const Rater& rater, const position& p, int32_t player,
                        const working_lists& lists, ts& output);
template <typename Rater>
bool reply_to_threats(const Rater& rater, const position& p, int32_t player,
                      const working_lists& lists, ts& output);

}  // namespace mavik
