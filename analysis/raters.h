// Raters: what hands the candidate generator the ratings it asks for. The
// plain rater computes each from the cells as the reference does; the cached
// rater reads the ratings and window values the position keeps for its empty
// cells (analysis/position.h). Both give the same answers for the same
// position.
#pragma once

#include <cstdint>

#include "analysis/cell_rating.h"
#include "analysis/position.h"

namespace mavik {

struct plain_rater {
    const position& p;

    cell_rating rate(int32_t x, int32_t y, int32_t player) const {
        cell_rating rating;
        rate_cell(rating, p, x, y, player);
        return rating;
    }
    // k of one direction's line through (x, y); n through `window_count`.
    int32_t line_windows(int32_t x, int32_t y, int32_t direction, int32_t player,
                         int32_t& window_count) const {
        int32_t line[line_length];
        extract_line(p, x, y, direction, line);
        return count_windows(line, player, p.rule, window_count);
    }
};

struct cached_rater {
    const position& p;

    cell_rating rate(int32_t x, int32_t y, int32_t player) const {
        return unpack_rating(p.ratings[cell_index(x, y)][player_slot(player)]);
    }
    int32_t line_windows(int32_t x, int32_t y, int32_t direction, int32_t player,
                         int32_t& window_count) const {
        const uint8_t v = p.window_values[cell_index(x, y)][player_slot(player)][direction];
        window_count = v & 7;
        return v >> 3;
    }
};

}  // namespace mavik
