// The windows of a line, read from a table instead of counted.
//
// A line code (analysis/position.h) holds the ten cells around a cell in one
// direction. What count_windows would give for its line, k * 8 + n, depends
// only on the eight inner cells (slots 1..8) and, under rule 1, on whether
// the two outer cells hold an own stone: so the table for rule 0 has 2^16
// entries and the one for rule 1 2^18. Both are built from count_windows
// itself, once per process, before any position is loaded.
#pragma once

#include <cstdint>

namespace mavik {

constexpr int32_t rule0_patterns = 1 << 16;
constexpr int32_t rule1_patterns = 1 << 18;

struct line_pattern_tables {
    bool built = false;
    uint8_t rule0[rule0_patterns];
    uint8_t rule1[rule1_patterns];
};

extern line_pattern_tables line_patterns;

void build_line_patterns();

// The line code as the other player sees it: +1 and -1 stones exchanged.
inline uint32_t swap_colours(uint32_t code) {
    const uint32_t differ = (code ^ (code >> 1)) & 0x55555u;
    return code ^ (differ | (differ << 1));
}

// k * 8 + n of the line for the +1 player.
inline uint8_t line_windows(uint32_t code, int32_t rule) {
    const uint32_t inner = (code >> 2) & 0xffffu;
    if (rule == 0) return line_patterns.rule0[inner];
    const uint32_t front_own = (code & 3u) == 1u;
    const uint32_t back_own = (code >> 18) == 1u;
    return line_patterns.rule1[inner | (front_own << 16) | (back_own << 17)];
}

}  // namespace mavik
