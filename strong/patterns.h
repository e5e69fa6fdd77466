// Line patterns of the strong engine, read from tables built once per rule.
//
// A line code (line_key) holds the ten cells around a cell along one
// direction, five on each side, two bits a cell: 0 empty, 1 a stone of the
// first player (black), 2 of the second (white), 3 off the board. Slot i
// (bits 2i, 2i+1) is the cell at offset i - 5 for i < 5 and i - 4 for
// i >= 5, so the cell itself is never in its own code.
//
// The pattern of an empty cell, for one side and one direction, is what a
// stone of that side there would make on that line, counting only the fives
// that would pass through the cell:
//   five         a five (rule 1, and black under renju: exactly five; six or
//                more is an overline)
//   overline     six or more that is no five (rule 1 only); nothing to build.
//                For black under renju also two fours on the line at once:
//                both are forbidden points
//   open_four    a four with two or more points that make five
//   closed_four  a four with one such point
//   open_three   a line where one more stone makes an open four
//   closed_three a line where one more stone makes a closed four
//   open_two, closed_two, open_one, closed_one   the same, a step further
//   dead         no five can pass through the cell on this line
//
// A cell's class for one side combines its four patterns (cell_class): what
// the one stone would threaten in all directions at once.
//
// Renju (rule 4) reads black's lines by exact fives and white's as rule 0
// does. Black may not play an overline, two fours or two open threes at
// once unless the stone makes five: such a cell's class is c_forbidden.
// Whether two open threes are forbidden depends on more than the cell's
// lines (a three counts only if the point that makes it a straight four
// is itself allowed): the position settles those cells
// (strong/forbidden.h).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace mavik::strong {

enum pattern : uint8_t {
    dead,
    overline,
    closed_one,
    open_one,
    closed_two,
    open_two,
    closed_three,
    open_three,
    closed_four,
    open_four,
    five,
    pattern_kinds
};

enum cell_class : uint8_t {
    c_none,
    c_two,               // an open two
    c_closed_three,      // a closed three
    c_two_two,           // two open twos
    c_closed_three_two,  // a closed three with another closed three or open two
    c_three,             // an open three
    c_three_plus,        // an open three with a closed three or open two
    c_four,              // a closed four alone
    c_four_plus,         // a closed four with a closed three or open two
    c_three_three,       // two open threes
    c_four_three,        // a closed four and an open three
    c_flex_four,         // an open four, or two fours: five next whatever is blocked
    c_five,
    c_forbidden,  // black under renju: the stone is not allowed
    class_kinds
};

constexpr int32_t renju_rule = 4;

constexpr int32_t line_slots = 10;
constexpr uint32_t line_key_count = uint32_t{1} << (2 * line_slots);
// A cell's four patterns for one side, packed four bits a direction
// (direction d in bits 4d..4d+3): the index of its class.
using pattern_code = uint16_t;
constexpr int32_t pattern_code_count = 1 << 16;

using line_key = uint32_t;

// The slot of the neighbour at `offset` (-5..-1, 1..5) in a line code.
constexpr int32_t slot_of(int32_t offset) { return offset < 0 ? offset + 5 : offset + 4; }

// The patterns of both sides for one line code.
struct pattern_pair {
    uint8_t side[2];
};

// A cell class makes a four (it threatens five next move).
constexpr bool makes_four(uint8_t c) {
    return c == c_four || c == c_four_plus || c == c_four_three || c == c_flex_four;
}

// A cell class makes an open three (it threatens an open four next move).
constexpr bool makes_three(uint8_t c) {
    return c == c_three || c == c_three_plus || c == c_three_three || c == c_four_three;
}

// The patterns of every line code under one rule. Rule 0 never reads the
// cells five away (only an overline would, and it is five there), so its
// table is indexed by the eight nearer slots alone and stays in cache.
// Under renju side 0 (black) holds the exact-five reading, side 1 rule 0's.
struct rule_tables {
    std::vector<pattern_pair> line;
    uint32_t shift;
    uint32_t mask;
};

inline pattern_pair patterns_of(const rule_tables& t, line_key key) {
    return t.line[(key >> t.shift) & t.mask];
}

// The tables of rule 0 (five or more), 1 (exactly five) or 4 (renju), built
// at the first call for that rule.
const rule_tables& tables_for(int32_t rule);

// The reading of one side's lines under a rule: renju reads black's by its
// own rule (renju_rule) and white's as rule 0.
constexpr int32_t line_rule_of(int32_t rule, int32_t side) {
    return rule == renju_rule && side == 1 ? 0 : rule;
}

constexpr uint8_t pattern_in(pattern_code code, int32_t d) {
    return static_cast<uint8_t>((code >> (4 * d)) & 15);
}

// The class of every pattern code, built at the first call.
const std::array<uint8_t, pattern_code_count>& class_of_code();

// The plain reading of a line, the tables' reference: the pattern of the
// middle cell of `cells` (11 cells, the middle empty; 0 empty, 1 own stone,
// 2 blocked) for a side whose stones are 1, read by `line_rule` (0, 1 or
// renju_rule: line_rule_of).
pattern line_pattern(const std::array<uint8_t, 11>& cells, int32_t line_rule);

// The class of four patterns.
cell_class combine_patterns(const uint8_t p[4]);

// Black's class of four patterns under renju, as far as the lines tell:
// a five, else c_forbidden for an overline or two fours, else as
// combine_patterns (two open threes stay c_three_three or more until
// the position settles them).
cell_class renju_class(const uint8_t p[4]);

// Whether black's four patterns under renju hold two open threes or more
// and nothing that decides the cell by the lines alone: whether it is
// forbidden depends on the points that would make the threes straight
// fours.
bool maybe_double_three(const uint8_t p[4]);

// renju_class of every pattern code, built at the first call.
const std::array<uint8_t, pattern_code_count>& renju_black_class_of_code();

}  // namespace mavik::strong
