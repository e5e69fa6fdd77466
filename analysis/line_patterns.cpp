#include "analysis/line_patterns.h"

#include "analysis/cell_rating.h"

namespace mavik {

line_pattern_tables line_patterns;

namespace {

// The line of a view's code, seen by the +1 player; element 5 is the cell.
uint8_t pattern_value(uint32_t view, int32_t rule) {
    int32_t line[line_length];
    line[0] = (view & front_own_bit) != 0 ? 1 : 0;
    uint32_t digits = view & 0x1fffu;
    for (int32_t element = 1; element < line_length - 1; ++element) {
        if (element == 5) continue;
        constexpr int32_t element_values[3] = {0, 1, -1};
        line[element] = element_values[digits % 3];
        digits /= 3;
    }
    line[5] = 0;
    line[10] = (view & back_own_bit) != 0 ? 1 : 0;
    int32_t n = 0;
    const int32_t k = count_windows(line, 1, rule, n);
    return static_cast<uint8_t>(k * 8 + n);
}

}  // namespace

void build_line_patterns(int32_t rule) {
    // Codes past the last inner pattern never occur; they read as no window.
    // Rule 0 reads no outer cell: a view with an outer bit repeats the one
    // without, met before it.
    uint8_t* table = line_patterns.windows[rule != 0];
    for (uint32_t view = 0; view < view_patterns; ++view) {
        const uint32_t inner = view & 0x1fffu;
        if (inner >= inner_patterns) {
            table[view] = 0;
        } else if (rule == 0 && view != inner) {
            table[view] = table[inner];
        } else {
            table[view] = pattern_value(view, rule);
        }
    }
    line_patterns.built[rule != 0] = true;
}

}  // namespace mavik
