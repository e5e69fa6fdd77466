// The strong engine's static value of a position, for the side to move.
//
// Every empty cell holds a value for each side: the sum of its four line
// patterns' weights and a bonus for its class (a stone there would make
// several threats at once). The position keeps the sum over its empty cells
// for each side as stones come and go; a position's value is the mover's
// sum less the other side's, the other side's scaled down (its threats
// will be met on the mover's turn), in units where an open four point is
// worth a few hundred. Wins and losses lie above every such value:
// win_value less the plies to the five.
#pragma once

#include <array>
#include <cstdint>

#include "strong/patterns.h"

namespace mavik::strong {

struct position;

constexpr int32_t win_value = 30000;
// Values at or beyond this are wins or losses proven by force.
constexpr int32_t proven_value = win_value - 1000;
constexpr int32_t heuristic_bound = 20000;

constexpr int32_t win_in(int32_t ply) { return win_value - ply; }
constexpr int32_t loss_in(int32_t ply) { return -win_value + ply; }
constexpr bool is_proven(int32_t v) { return v >= proven_value || v <= -proven_value; }

constexpr std::array<int16_t, pattern_kinds> line_weight = {
    // dead overline closed_one open_one closed_two open_two
    0, 0, 1, 3, 6, 16,
    // closed_three open_three closed_four open_four five
    20, 48, 40, 140, 400};

constexpr std::array<int16_t, class_kinds> class_bonus = {
    // none two closed_three two_two closed_three_two three three_plus
    0, 0, 0, 12, 24, 0, 30,
    // four four_plus three_three four_three flex_four five
    0, 40, 200, 400, 600, 0};

// Percent of the other side's sum that counts against the mover.
constexpr int32_t waiting_side_share = 90;

// The value of an empty cell for one side, from its four patterns.
constexpr int16_t cell_value(const uint8_t p[4], uint8_t cls) {
    int32_t v = class_bonus[cls];
    for (int32_t d = 0; d < 4; ++d)
        v += line_weight[p[d]];
    return static_cast<int16_t>(v);
}

int32_t evaluate(const position& pos);

}  // namespace mavik::strong
