#include "analysis/cell_rating.h"

#include <algorithm>

#include "analysis/position.h"

namespace mavik {

namespace {

// A direction grows with k >= 2, or k = 1 and n >= 2; it threatens with
// k = 3, or k = 2 and n >= 2 (a five, k = 4, only grows). As window values
// v = k * 8 + n (n <= 5) both are ranges.
constexpr bool grows(uint8_t v) { return v >= 1 * 8 + 2; }
constexpr bool threatens(uint8_t v) { return v >= 2 * 8 + 2 && v < 4 * 8; }

// Per window value, 1 if the direction grows plus 16 if it threatens, so
// that one sum over the directions counts both.
struct direction_count_table {
    uint8_t counts[64];
    constexpr direction_count_table() : counts() {
        for (int32_t v = 0; v < 64; ++v)
            counts[v] = static_cast<uint8_t>(grows(v) + 16 * threatens(v));
    }
};

constexpr direction_count_table direction_table;
constexpr const uint8_t (&direction_counts)[64] = direction_table.counts;

}  // namespace

void extract_line(const position& p, int32_t x, int32_t y, int32_t direction,
                  int32_t line[line_length]) {
    const direction_step step = direction_steps[direction];
    for (int32_t i = 0; i < line_length; ++i) {
        const int32_t cx = x + (i - 5) * step.dx;
        const int32_t cy = y + (i - 5) * step.dy;
        line[i] = in_square(p, cx, cy) ? p.cells[cell_index(cx, cy)] : off_board;
    }
}

int32_t count_windows(const int32_t line[line_length], int32_t player, int32_t rule,
                      int32_t& window_count) {
    int32_t tally[6] = {0, 0, 0, 0, 0, 0};
    int32_t k = 0;
    for (int32_t w = 0; w < 5; ++w) {
        int32_t own = 0;
        int32_t empty = 0;
        for (int32_t i = w + 1; i <= w + 5; ++i) {
            if (line[i] == player) ++own;
            if (line[i] == 0) ++empty;
        }
        if (own + empty != 5 || own < 1) continue;
        if (rule != 0 && (line[w] == player || line[w + 6] == player)) continue;
        ++tally[own];
        if (own > k) k = own;
    }
    window_count = k == 0 ? 0 : tally[k];
    return k;
}

cell_rating rating_from_windows(const uint8_t windows[4]) {
    // The strongest direction by k, then n, and on a full tie the earlier
    // one: the greatest of v * 4 + (3 - d).
    uint32_t best = 0;
    uint32_t counts = 0;
    for (int32_t d = 0; d < 4; ++d) {
        const uint32_t v = windows[d];
        best = std::max(best, v * 4 + static_cast<uint32_t>(3 - d));
        counts += direction_counts[v];
    }
    const int32_t v = static_cast<int32_t>(best >> 2);
    const int32_t direction = v == 0 ? -1 : 3 - static_cast<int32_t>(best & 3);
    const uint32_t growing_directions = counts & 15;
    const uint32_t threat_directions = counts >> 4;
    const int32_t combination = threat_directions >= 2 ? 2 : growing_directions >= 2 ? 1 : 0;
    return cell_rating{v >> 3, v & 7, combination, direction};
}

void rate_cell(cell_rating& rating, const position& p, int32_t x, int32_t y, int32_t player) {
    uint8_t windows[4];
    for (int32_t d = 0; d < 4; ++d) {
        int32_t line[line_length];
        extract_line(p, x, y, d, line);
        int32_t n = 0;
        const int32_t k = count_windows(line, player, p.rule, n);
        windows[d] = static_cast<uint8_t>(k * 8 + n);
    }
    rating = rating_from_windows(windows);
}

}  // namespace mavik
