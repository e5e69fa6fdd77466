// Renju's forbidden points: where black may not play.
//
// A black stone that makes five is always allowed. Otherwise it is
// forbidden if it makes an overline, two fours at once (on two lines or
// on one), or two open threes at once, where a three counts only if a
// further black stone, itself allowed, makes it a straight four. The last
// test is recursive: whether that point is allowed is read with the stone
// in place. The lines answer all but the threes (strong/patterns.h); this
// reads the threes from the stones.
#pragma once

#include <array>
#include <cstdint>

#include "strong/grid.h"
#include "strong/patterns.h"

namespace mavik::strong {

// How many stones deep the check of a three goes: a point that would make
// a three straight is read for its own threes with the stone in place, and
// so on; past this depth such a point is taken as allowed. Games never
// come near it; it bounds the work on any board.
constexpr int32_t deepest_three_check = 4;

struct renju_reading {
    bool forbidden;
    // A bit per direction whose open three cannot become a straight four
    // (a false three); meaningful when the point is allowed.
    uint8_t false_threes;
};

// Black's reading of the empty board cell `c` under renju, from `stone`
// (the padded grid; written to during the reading and as before on
// return) and the renju tables.
renju_reading read_renju_point(std::array<uint8_t, padded_cells>& stone, const rule_tables& t,
                               int32_t c);

// Why black may not play a point: an overline when the stone makes six or
// more in a row, else two fours, else two threes.
enum class forbidden_kind : uint8_t { none, overline, four_four, three_three };

// What black's stone on (x, y) of a game grid would be under renju (`grid`
// 20 x 20 as the game record holds it: +1 black, -1 white, 0 empty; `size`
// the board in play): none if it is allowed, an occupied or off-board cell
// too. For the tools and the page, which hold no strong position.
forbidden_kind forbidden_kind_on_grid(const int32_t* grid, int32_t size, int32_t x, int32_t y);

// Whether black may not play (x, y) on a game grid under renju.
inline bool forbidden_on_grid(const int32_t* grid, int32_t size, int32_t x, int32_t y) {
    return forbidden_kind_on_grid(grid, size, x, y) != forbidden_kind::none;
}

}  // namespace mavik::strong
