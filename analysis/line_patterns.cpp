#include "analysis/line_patterns.h"

#include "analysis/cell_rating.h"

namespace mavik {

line_pattern_tables line_patterns;

namespace {

// A slot's two bits as a line element seen by the +1 player.
constexpr int32_t element_values[4] = {0, 1, -1, off_board};

uint8_t pattern_value(uint32_t inner, int32_t front, int32_t back, int32_t rule) {
    int32_t line[line_length];
    line[0] = front;
    for (int32_t slot = 1; slot <= 8; ++slot) {
        const int32_t element = slot < 5 ? slot : slot + 1;
        line[element] = element_values[(inner >> (2 * (slot - 1))) & 3u];
    }
    line[5] = 0;
    line[10] = back;
    int32_t n = 0;
    const int32_t k = count_windows(line, 1, rule, n);
    return static_cast<uint8_t>(k * 8 + n);
}

}  // namespace

void build_line_patterns(int32_t rule) {
    if (rule == 0) {
        for (uint32_t inner = 0; inner < rule0_patterns; ++inner)
            line_patterns.rule0[inner] = pattern_value(inner, 0, 0, 0);
        line_patterns.built[0] = true;
        return;
    }
    // Under rule 1 an outer cell matters only as an own stone or not; the
    // table's two top bits say which.
    for (uint32_t index = 0; index < rule1_patterns; ++index) {
        const int32_t front = (index >> 16) & 1u;
        const int32_t back = (index >> 17) & 1u;
        line_patterns.rule1[index] = pattern_value(index & 0xffffu, front, back, 1);
    }
    line_patterns.built[1] = true;
}

}  // namespace mavik
