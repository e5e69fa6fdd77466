// The windows of a line, read from a table instead of counted.
//
// A line code (analysis/position.h) holds the ten cells around a cell in one
// direction twice, once as each player sees them, in the low and the high
// 16 bits: the +1 player's view, then the -1 player's. A view holds the eight
// inner cells (elements 1..4 and 6..9, the first weighing 1, each next one
// three times more) as base-3 digits, 0 empty, 1 an own stone, 2 an
// opponent stone or a cell off the board, which close a window alike; bit 13
// says whether element 0 holds an own stone, bit 14 element 10: under rule 1
// an outer cell matters only as that, and under rule 0 not at all (the codes
// of a rule-0 position leave both bits clear). So a
// stone going on or off changes every neighbour's code by a sum, and what
// count_windows gives for the line, k * 8 + n, is one lookup per view, in a
// table of 2^15 entries per rule (under rule 0 the entries with an outer bit
// repeat those without). Both are built from count_windows itself, each once
// per process, before the first position under its rule is loaded.
#pragma once

#include <cstdint>

namespace mavik {

constexpr int32_t inner_patterns = 6561;  // 3^8
constexpr uint32_t front_own_bit = 1u << 13;
constexpr uint32_t back_own_bit = 1u << 14;
constexpr int32_t view_patterns = 1 << 15;

struct line_pattern_tables {
    bool built[2] = {false, false};  // rule 0, rule 1
    uint8_t windows[2][view_patterns];
};

extern line_pattern_tables line_patterns;

void build_line_patterns(int32_t rule);

// The table of a rule, read by a view's 15 bits.
inline const uint8_t* window_table(int32_t rule) { return line_patterns.windows[rule != 0]; }

// k * 8 + n of the line for the +1 player and, through `minus`, for the -1
// player, from the table of the position's rule.
inline uint8_t line_windows(uint32_t code, const uint8_t* table, uint8_t& minus) {
    minus = table[code >> 16];
    return table[code & 0x7fffu];
}

// The rating of a cell from its four window values by table: a pair table
// combines two directions into the greater of v * 4 + (3 - d) (bits 0..7;
// the stronger direction, the earlier on a tie) and how many of the two grow
// (bits 8..11) and threaten (bits 12..15); the rating table turns the best of
// both pairs and the combination into the packed rating and its key. The
// result is rating_from_windows's, which the plain code uses.
struct rating_tables {
    uint16_t front_pair[64 * 64];  // directions 0 and 1
    uint16_t back_pair[64 * 64];   // directions 2 and 3
    uint32_t ratings[256][3];      // packed as analysis/position.h packs them
    uint8_t keys[256][3];

    static constexpr uint32_t counts_of(uint32_t v) {
        const bool grows = v >= 1 * 8 + 2;
        const bool threatens = v >= 2 * 8 + 2 && v < 4 * 8;
        return (grows ? 1u : 0u) | (threatens ? 16u : 0u);
    }

    constexpr rating_tables() : front_pair(), back_pair(), ratings(), keys() {
        for (uint32_t a = 0; a < 64; ++a) {
            for (uint32_t b = 0; b < 64; ++b) {
                const uint32_t counts = (counts_of(a) + counts_of(b)) << 8;
                const uint32_t front = a * 4 + 3 > b * 4 + 2 ? a * 4 + 3 : b * 4 + 2;
                const uint32_t back = a * 4 + 1 > b * 4 ? a * 4 + 1 : b * 4;
                front_pair[a * 64 + b] = static_cast<uint16_t>((front & 0xff) | counts);
                back_pair[a * 64 + b] = static_cast<uint16_t>((back & 0xff) | counts);
            }
        }
        for (uint32_t best = 0; best < 256; ++best) {
            for (uint32_t combination = 0; combination < 3; ++combination) {
                const uint32_t v = best >> 2;
                const uint32_t direction = v == 0 ? 0 : 4 - (best & 3);  // direction + 1
                const uint32_t run = v >> 3;
                const uint32_t windows = v & 7;
                ratings[best][combination] =
                    run | windows << 8 | combination << 16 | direction << 24;
                keys[best][combination] =
                    static_cast<uint8_t>((run * 3 + combination) * 6 + windows);
            }
        }
    }
};

inline constexpr rating_tables rating_table{};

// The packed rating and key of a cell with these window values.
inline void rate_by_table(const uint8_t windows[4], uint32_t& rating, uint8_t& key) {
    const uint32_t front = rating_table.front_pair[windows[0] * 64 + windows[1]];
    const uint32_t back = rating_table.back_pair[windows[2] * 64 + windows[3]];
    const uint32_t best = (front & 0xff) > (back & 0xff) ? front & 0xff : back & 0xff;
    const uint32_t counts = (front >> 8) + (back >> 8);
    const uint32_t combination = ((counts & 15) >= 2) + ((counts >> 4) >= 2);
    rating = rating_table.ratings[best][combination];
    key = rating_table.keys[best][combination];
}

}  // namespace mavik
