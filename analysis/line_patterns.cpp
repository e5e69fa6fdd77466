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
    if (rule == 0) {
        for (uint32_t view = 0; view < rule0_patterns; ++view)
            line_patterns.rule0[view] = view < inner_patterns ? pattern_value(view, 0) : 0;
        line_patterns.built[0] = true;
        return;
    }
    for (uint32_t view = 0; view < rule1_patterns; ++view) {
        line_patterns.rule1[view] = (view & 0x1fffu) < inner_patterns ? pattern_value(view, 1) : 0;
    }
    line_patterns.built[1] = true;
}

}  // namespace mavik
