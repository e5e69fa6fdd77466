// The strong engine's line patterns: the plain reading of a drawn line and
// the tables built from it, under both rules, and the classes of four
// patterns.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "strong/patterns.h"

using namespace mavik::strong;

namespace {

// A drawn line: 11 cells, the pattern's cell in the middle (index 5, always
// empty); '.' empty, 'x' a stone of the side read, 'o' the other side's,
// '#' off the board (every cell beyond a '#' is off the board too).
struct line_case {
    // Printed through SCOPED_TRACE when a check fails, so it says what the drawn line is meant to
    // show.
    const char* name;
    const char* line;
    // What the side read gets once its stone stands on the middle cell. The same answer is
    // expected for black and for white, since rules 0 and 1 treat both sides alike.
    pattern five_or_more;  // rule 0
    pattern exactly_five;  // rule 1
};

// Where the two columns differ, longer rows decide. In "xxxx...xxx." the new stone at 5 gives two
// ways on: filling 6 makes 5 to 9, a five under both rules, while filling 4 makes 0 to 5, a six.
// Rule 0 counts both and reads an open four; rule 1 counts only the first and reads a closed four.
constexpr line_case line_cases[] = {
    {"two pairs joined into five", "...xx.xx...", five, five},
    {"four against the wall made five", "#xxxx......", five, five},
    {"a gap in a broken four filled", "..xxx.x....", five, five},
    {"six in a row: five only under rule 0", "..xxx.xx...", five, overline},
    {"eleven in a row", "xxxxx.xxxxx", five, overline},
    {"straight open four", "..xxx......", open_four, open_four},
    {"straight four closed by a stone", ".oxxx......", closed_four, closed_four},
    {"straight four closed by the wall", "##xxx......", closed_four, closed_four},
    {"broken four xx.xx", "....x..xx..", closed_four, closed_four},
    {"broken four x.xxx, the cell alone", ".......xxx.", closed_four, closed_four},
    {"broken four xxx.x, the cell in the three", "...xx..x...", closed_four, closed_four},
    {"open four whose one end makes six", "x.xxx......", open_four, closed_four},
    {"broken four whose gap makes six", "....x..xxx.", closed_four, closed_two},
    {"double four in one line xxx.c.xxx", ".xxx...xxx.", open_four, open_four},
    {"double four in one line, one side six", "xxxx...xxx.", open_four, closed_four},
    {"straight open three", "...xx......", open_three, open_three},
    {"broken open three x.xx, the cell in the pair", "...x..x....", open_three, open_three},
    {"broken open three xx.x, the cell alone", "..xx.......", open_three, open_three},
    {"straight three closed by a stone", "..oxx......", closed_three, closed_three},
    {"broken three closed by a stone", "..ox..x....", closed_three, closed_three},
    {"three against the wall", "###xx......", closed_three, closed_three},
    {"three one cell from the wall is open", "##.xx......", open_three, open_three},
    {"three that rule 1 can only take to six", "..ox...xx.x", open_three, dead},
    {"three whose every five under rule 1 is six", "........xxx", closed_three, open_one},
    {"open two", "....x......", open_two, open_two},
    {"broken open two", "...x.......", open_two, open_two},
    {"two closed by a stone", "...ox......", closed_two, closed_two},
    {"one on an empty line", "...........", open_one, open_one},
    {"one beside a stone", "....o......", closed_one, closed_one},
    {"one against the wall", "#####......", closed_one, closed_one},
    {"stones on both sides: no five fits", "....o.o....", dead, dead},
    {"the wall and a stone: no five fits", "####..o....", dead, dead},
    {"own stones in a gap too short for five", "###.x.xo...", dead, dead},
    {"four stones boxed in with no room", ".oxxx.o....", dead, dead},
};

// The line as line_pattern reads it: 0 empty, 1 own, 2 blocked.
std::array<uint8_t, 11> plain_cells(const char* line) {
    std::array<uint8_t, 11> cells{};
    // The other side's stones and the cells off the board both become 2, because to the side read
    // either one simply ends the room for a five. The drawn middle '.' becomes 0, so the array has
    // all 11 cells, unlike a line key.
    for (int32_t i = 0; i < 11; ++i)
        cells[i] = line[i] == 'x' ? 1 : line[i] == '.' ? 0 : 2;
    return cells;
}

// The line code of the middle cell with the side read playing `side`.
line_key key_of(const char* line, int32_t side) {
    // A key names stones by colour, 1 for black and 2 for white, not by own and other. Swapping
    // the two codes lets one drawing test both sides: "..xxx......" gives 16 + 64 + 256 = 336 for
    // side 0 and 672 for side 1.
    const uint32_t own = side == 0 ? 1 : 2;
    const uint32_t other = side == 0 ? 2 : 1;
    line_key key = 0;
    for (int32_t i = 0; i < 11; ++i) {
        // The middle cell has no slot in the key; it is known to be empty.
        if (i == 5) continue;
        const char c = line[i];
        // Off the board has a code of its own, 3, where plain_cells merges it with the other
        // side's stones.
        const uint32_t code = c == 'x' ? own : c == 'o' ? other : c == '#' ? 3 : 0;
        key |= code << (2 * slot_of(i - 5));
    }
    return key;
}

TEST(strong_line_patterns, drawn_lines_read_the_same_plainly_and_from_the_tables) {
    for (const line_case& t : line_cases) {
        SCOPED_TRACE(std::string(t.name) + ": " + t.line);
        // These two are ASSERTs because the readers below take exactly 11 characters and never
        // look at the middle one in a key: a shorter drawing would be read past its end, and a
        // stone drawn at 5 would be lost.
        ASSERT_EQ(std::strlen(t.line), 11u);
        ASSERT_EQ(t.line[5], '.');
        for (int32_t rule = 0; rule < 2; ++rule) {
            SCOPED_TRACE("rule " + std::to_string(rule));
            const pattern expected = rule == 0 ? t.five_or_more : t.exactly_five;
            EXPECT_EQ(line_pattern(plain_cells(t.line), rule), expected);
            const rule_tables& tables = tables_for(rule);
            // One key holds the patterns of both sides, but only the side that the key was built
            // for is compared; the drawing gives no expected value for the other.
            EXPECT_EQ(patterns_of(tables, key_of(t.line, 0)).side[0], expected) << "black";
            EXPECT_EQ(patterns_of(tables, key_of(t.line, 1)).side[1], expected) << "white";
        }
    }
}

// Renju reads black's lines by exact fives, two fours on one line as an
// overline (both forbidden), and white's as rule 0 does.
TEST(strong_line_patterns, renju_reads_black_and_white_lines_by_their_own_rules) {
    struct renju_line {
        const char* name;
        const char* line;
        pattern black;
        pattern white;
    };
    // In "..x.x.x.x.." the new stone makes 4, 5, 6 a three; filling 3 gives the five 2 to 6 and
    // filling 7 the five 4 to 8, hence two fours. In "x..xx...x.." the straight four 2 to 5 makes
    // six at its left end and 3 to 6 makes six at its right, so black has no open four to reach
    // and the three is closed.
    const renju_line renju_lines[] = {
        {"two fours on one line", "..x.x.x.x..", overline, open_four},
        {"six in a row", ".xxxx.x....", overline, five},
        {"a straight four", "..xxx......", open_four, open_four},
        {"a three whose straight fours would make six", "x..xx...x..", closed_three, open_three},
    };
    const rule_tables& tables = tables_for(renju_rule);
    for (const renju_line& t : renju_lines) {
        SCOPED_TRACE(std::string(t.name) + ": " + t.line);
        // The plain reading takes the rule of one side's lines, so renju is first turned into a
        // line rule for each side. The tables take renju_rule itself and answer for both.
        EXPECT_EQ(line_pattern(plain_cells(t.line), line_rule_of(renju_rule, 0)), t.black);
        EXPECT_EQ(line_pattern(plain_cells(t.line), line_rule_of(renju_rule, 1)), t.white);
        EXPECT_EQ(patterns_of(tables, key_of(t.line, 0)).side[0], t.black) << "black";
        EXPECT_EQ(patterns_of(tables, key_of(t.line, 1)).side[1], t.white) << "white";
    }
}

// Every line code, for both sides, against the plain reading of the same
// cells: this also holds rule 0 to its claim that the cells five away never
// change a pattern.
TEST(strong_line_patterns, tables_agree_with_the_plain_reading_on_every_line_code) {
    for (const int32_t rule : {0, 1, renju_rule}) {
        const rule_tables& tables = tables_for(rule);
        int32_t differences = 0;
        // The keys include ones that no board gives, such as a stone beyond a cell off the board,
        // and the tables must match there too. The count is tested between keys, so a broken table
        // ends the loop after five or six reports for each rule instead of flooding the output.
        for (line_key key = 0; key < line_key_count && differences < 5; ++key) {
            const pattern_pair pp = patterns_of(tables, key);
            for (int32_t side = 0; side < 2; ++side) {
                std::array<uint8_t, 11> cells{};
                for (int32_t slot = 0; slot < line_slots; ++slot) {
                    const uint32_t v = (key >> (2 * slot)) & 3;
                    // The reverse of key_of's packing: slots 0 to 4 are cells 0 to 4, slots 5 and
                    // up are shifted by one to step over the middle, and cell 5 keeps its initial
                    // 0.
                    const int32_t i = slot < 5 ? slot : slot + 1;
                    // Side 0's stones have code 1 and side 1's code 2, so side + 1 is the own
                    // stone; the other colour and code 3 are both blocked.
                    cells[i] = v == 0 ? 0 : v == static_cast<uint32_t>(side + 1) ? 1 : 2;
                }
                const pattern plain = line_pattern(cells, line_rule_of(rule, side));
                if (pp.side[side] != plain) {
                    ++differences;
                    ADD_FAILURE() << "rule " << rule << " side " << side << " key " << key
                                  << ": table " << int{pp.side[side]} << ", plain " << int{plain};
                }
            }
        }
    }
}

struct class_case {
    const char* name;
    // One pattern for each of the four lines through a cell.
    std::array<uint8_t, 4> patterns;
    cell_class expected;
};

// The strongest pattern picks the group and the next one refines it: a closed four becomes
// c_four_three with an open three, c_four_plus with a closed three or an open two, and stays
// c_four beside closed twos and ones. Two closed fours rank with an open four, as one move cannot
// block both. The patterns stand in varied places because their order must not matter.
constexpr class_case class_cases[] = {
    {"a five", {dead, five, dead, dead}, c_five},
    {"a five beats an open four", {open_four, dead, five, open_three}, c_five},
    {"an open four", {dead, dead, open_four, dead}, c_flex_four},
    {"two closed fours", {closed_four, dead, dead, closed_four}, c_flex_four},
    {"a closed four and an open three", {open_three, closed_four, dead, dead}, c_four_three},
    {"a closed four with a closed three", {closed_four, closed_three, dead, dead}, c_four_plus},
    {"a closed four with an open two", {dead, open_two, closed_four, dead}, c_four_plus},
    {"a closed four alone", {closed_four, closed_two, open_one, closed_one}, c_four},
    {"two open threes", {dead, open_three, dead, open_three}, c_three_three},
    {"three open threes", {open_three, open_three, open_three, dead}, c_three_three},
    {"an open three with a closed three", {closed_three, dead, open_three, dead}, c_three_plus},
    {"an open three with an open two", {open_three, open_two, dead, dead}, c_three_plus},
    {"an open three alone", {open_three, closed_two, open_one, dead}, c_three},
    {"two closed threes", {closed_three, closed_three, dead, dead}, c_closed_three_two},
    {"a closed three and an open two", {open_two, dead, dead, closed_three}, c_closed_three_two},
    {"two open twos", {open_two, dead, open_two, dead}, c_two_two},
    {"a closed three alone", {dead, closed_three, closed_two, dead}, c_closed_three},
    {"an open two alone", {dead, dead, dead, open_two}, c_two},
    {"closed twos and ones", {closed_two, closed_two, open_one, closed_one}, c_none},
    {"overlines make nothing", {overline, overline, overline, overline}, c_none},
    {"a dead cell", {dead, dead, dead, dead}, c_none},
};

TEST(strong_line_patterns, four_patterns_combine_into_a_class) {
    for (const class_case& t : class_cases) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(combine_patterns(t.patterns.data()), t.expected);
        pattern_code code = 0;
        // Four bits for each direction, direction 0 lowest, so direction 2 lies in bits 8 to 11.
        // The table is indexed by this packed code, and must give what combine_patterns gives for
        // the unpacked four.
        for (int32_t d = 0; d < 4; ++d)
            code = static_cast<pattern_code>(code | (t.patterns[d] << (4 * d)));
        EXPECT_EQ(class_of_code()[code], t.expected) << "class_of_code";
    }
}

TEST(strong_line_patterns, class_of_code_agrees_with_combine_patterns_on_every_code) {
    const auto& classes = class_of_code();
    int32_t differences = 0;
    // Each code adds at most one difference, so at most five are reported.
    for (int32_t code = 0; code < pattern_code_count && differences < 5; ++code) {
        uint8_t p[4];
        bool valid = true;
        for (int32_t d = 0; d < 4; ++d) {
            // pattern_in takes out the field that the packing in the test above puts in.
            p[d] = pattern_in(static_cast<pattern_code>(code), d);
            valid = valid && p[d] < pattern_kinds;
        }
        // A four-bit field can hold numbers that are no pattern. Codes with such a field are left
        // out before combine_patterns is called, so nothing is required of the table there.
        if (!valid) continue;
        if (classes[code] != combine_patterns(p)) {
            ++differences;
            ADD_FAILURE() << "code " << code << ": table " << int{classes[code]} << ", combined "
                          << int{combine_patterns(p)};
        }
    }
}

}  // namespace
