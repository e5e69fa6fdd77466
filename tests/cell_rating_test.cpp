// Rating of one empty cell by the five-cell windows through it: the line
// read around the cell, the windows counted on it, and the rating that
// rate_cell builds from the four directions.
#include "analysis/cell_rating.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "protocol/game_record.h"
#include "test_support.h"

using namespace mavik;

namespace {

// Cells hold the same values as the players: 1 for an 'x' stone, -1 for an 'o' stone, 0 for an
// empty cell. A player number can therefore be compared directly with a line element.
constexpr int32_t x_player = 1;
// The negative of x_player, so neither player number collides with 0 for empty or with the 2 that
// marks off_board in the line arrays below.
constexpr int32_t o_player = -1;

// One drawn board and the rating it must give. The cases fill this struct with designated
// initialisers, which C++ requires in declaration order, so reordering the members here means
// reordering them in every case.
struct rating_case {
    // Becomes part of the test's name through the generator at the instantiation, so it has to be
    // unique in the table and made of letters, digits and underscores.
    const char* name;
    int32_t player;
    // With 1, a window is dropped when the cell just before or just after it holds a stone of the
    // same player, since filling it would make more than five in a row. With 0 those two
    // neighbours do not matter.
    int32_t rule;
    // Filled by position with four plain integers, so two swapped values still compile. No own
    // stone in any usable window gives {0, 0, 0, -1}: the direction is -1 there because 0 is a
    // real direction.
    cell_rating expected;           // best_run, run_windows, combination, direction
    // The test sets no board size itself, so a case chooses 15 or 20 lines by the rows it draws.
    // The same pair of cells, '*' at x 12 and a stone at x 13, has two windows on 15 lines and
    // four on 20.
    std::vector<const char*> rows;  // the rated cell is marked '*'
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// rating_case. Without it a failing case would be printed as the raw bytes of the struct, pointers
// included.
void PrintTo(const rating_case& c, std::ostream* os) { *os << c.name; }

// engine_test already brings in ::testing::Test, as its use with TEST_F shows. The parameter
// therefore comes from WithParamInterface; TestWithParam would add a second Test base.
class rate_cell_test : public engine_test, public ::testing::WithParamInterface<rating_case> {};

// Worked example: for "*xxx" along a row the stones are elements 6, 7 and 8 of the line, with the
// rated cell at 5. The windows 4 to 8 and 5 to 9 hold all three, so that direction gives 3 stones
// in 2 windows. A lone stone at distance d from the cell lies in 5 - d windows, which is why the
// lone-stone cases go 4, 3, 2, 1.
TEST_P(rate_cell_test, rates_the_marked_cell) {
    const rating_case& c = GetParam();
    // Draws the rows on the global board and returns where the '*' stood. The marked cell itself
    // stays empty: "*x" rates as one stone, not two.
    const cell marked = set_board_rows(c.rows);
    // Zero must pass, because the corner case marks the cell at x 0. A fatal assertion is needed
    // here: going on would rate a cell at a negative coordinate.
    ASSERT_GE(marked.x, 0) << "no cell marked '*'";
    // rate_cell takes no rule argument, so the rule has to be in the settings before the position
    // is obtained and rated. Cases that draw the same board under both rules differ in nothing
    // else.
    settings.rule = c.rule;

    // No expected field is -7, so a field that rate_cell leaves unwritten fails the comparison.
    // This matters most for the empty board, where zero-initialised fields would hide a missing
    // write.
    cell_rating rating{-7, -7, -7, -7};
    rate_cell(rating, board_position(), marked.x, marked.y, c.player);

    // Own stones in the fullest usable window of the winning direction, without the rated cell. A
    // 4 therefore means that a stone on the cell completes five.
    EXPECT_EQ(rating.best_run, c.expected.best_run);
    // How many windows of the winning direction reach best_run; windows with fewer stones are not
    // added. In ".o.*x.o." the count is 0, because each five-cell window through '*' meets one of
    // the two 'o' stones.
    EXPECT_EQ(rating.run_windows, c.expected.run_windows);
    // In the cases this is 0 when just one direction has own stones to count and 1 when a second
    // one has too. It is 2 for two stones in three windows twice, or for three stones in two
    // windows beside two in three. It falls back to 1 when the weaker direction has two stones in
    // a single window, or when best_run is 4.
    EXPECT_EQ(rating.combination, c.expected.combination);
    // More stones win first, then more windows, and a full tie keeps the lower number. With 1
    // stone in 3 windows along the row and 1 stone in 4 windows down-right, direction 1 replaces
    // 0; with 4 windows in both the row and the column, 0 stays.
    EXPECT_EQ(rating.direction, c.expected.direction);
}

// Directions: 0 along a row (x), 1 down-right, 2 along a column (y),
// 3 down-left, as the rows are drawn.
const rating_case rating_cases[] = {
    {.name = "empty_board",
     .player = x_player,
     .rule = 1,
     .expected = {0, 0, 0, -1},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".......*.......",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "lone_stone_distance_1_along_x",
     .player = x_player,
     .rule = 1,
     .expected = {1, 4, 0, 0},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".......*x......",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "lone_stone_distance_2_on_diagonal",
     .player = x_player,
     .rule = 1,
     .expected = {1, 3, 0, 1},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".......*.......",
             "...............",
             ".........x.....",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "lone_stone_distance_3_along_y",
     .player = x_player,
     .rule = 1,
     .expected = {1, 2, 0, 2},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".......*.......",
             "...............",
             "...............",
             ".......x.......",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "lone_stone_distance_4_on_anti_diagonal",
     .player = x_player,
     .rule = 1,
     .expected = {1, 1, 0, 3},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".......*.......",
             "...............",
             "...............",
             "...............",
             "...x...........",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "lone_stone_behind_the_cell",
     .player = x_player,
     .rule = 1,
     .expected = {1, 3, 0, 0},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".....x.*.......",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "second_player_rated_by_its_own_stones",
     .player = o_player,
     .rule = 1,
     .expected = {1, 3, 0, 2},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".......*.......",
             "...............",
             ".......o.......",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "stone_of_the_other_player_is_not_own",
     .player = x_player,
     .rule = 1,
     .expected = {0, 0, 0, -1},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".......*.......",
             "...............",
             ".......o.......",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "opponent_stone_removes_the_windows_it_stands_in",
     .player = x_player,
     .rule = 1,
     .expected = {1, 2, 0, 0},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".......*x.o....",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "opponent_stones_on_both_sides_leave_no_window",
     .player = x_player,
     .rule = 1,
     .expected = {0, 0, 0, -1},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".....o.*x.o....",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "left_edge_cuts_windows",
     .player = x_player,
     .rule = 1,
     .expected = {1, 2, 0, 0},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".*x............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "corner_leaves_one_diagonal_window",
     .player = x_player,
     .rule = 1,
     .expected = {1, 1, 0, 1},
     .rows =
         {
             "*..............",
             ".x.............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "cells_beyond_x_14_are_off_a_15_line_board",
     .player = x_player,
     .rule = 1,
     .expected = {1, 2, 0, 0},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "............*x.",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "cells_beyond_y_14_are_off_a_15_line_board",
     .player = x_player,
     .rule = 1,
     .expected = {1, 1, 0, 2},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".......*.......",
             ".......x.......",
         }},
    {.name = "the_same_cells_are_on_a_20_line_board",
     .player = x_player,
     .rule = 1,
     .expected = {1, 4, 0, 0},
     .rows =
         {
             "....................", "....................", "....................",
             "....................", "....................", "....................",
             "....................", "............*x......", "....................",
             "....................", "....................", "....................",
             "....................", "....................", "....................",
             "....................", "....................", "....................",
             "....................", "....................",
         }},
    {.name = "overline_does_not_count_under_rule_1",
     .player = x_player,
     .rule = 1,
     .expected = {0, 0, 0, -1},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".....x*xxxx....",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "overline_counts_as_five_under_rule_0",
     .player = x_player,
     .rule = 0,
     .expected = {4, 2, 0, 0},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".....x*xxxx....",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "own_front_neighbour_removes_one_window_under_rule_1",
     .player = x_player,
     .rule = 1,
     .expected = {1, 3, 0, 0},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "..x...x*.......",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "own_front_neighbour_is_harmless_under_rule_0",
     .player = x_player,
     .rule = 0,
     .expected = {1, 4, 0, 0},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "..x...x*.......",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "own_back_neighbour_removes_one_window_under_rule_1",
     .player = x_player,
     .rule = 1,
     .expected = {1, 3, 0, 0},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".......*x...x..",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "own_back_neighbour_is_harmless_under_rule_0",
     .player = x_player,
     .rule = 0,
     .expected = {1, 4, 0, 0},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".......*x...x..",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "full_tie_keeps_the_lower_direction",
     .player = x_player,
     .rule = 1,
     .expected = {1, 4, 1, 0},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".......*x......",
             ".......x.......",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "later_direction_with_more_windows_replaces",
     .player = x_player,
     .rule = 1,
     .expected = {1, 4, 1, 1},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".......*.x.....",
             "........x......",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "later_direction_with_fewer_windows_does_not",
     .player = x_player,
     .rule = 1,
     .expected = {1, 4, 1, 0},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".......*x......",
             "...............",
             ".......x.......",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "later_direction_with_more_stones_replaces",
     .player = x_player,
     .rule = 1,
     .expected = {2, 3, 1, 3},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".......*x......",
             "......x........",
             ".....x.........",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "two_open_twos_make_a_double_threat",
     .player = x_player,
     .rule = 1,
     .expected = {2, 3, 2, 0},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".......*xx.....",
             ".......x.......",
             ".......x.......",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "four_and_two_window_three_make_a_double_threat",
     .player = x_player,
     .rule = 1,
     .expected = {3, 2, 2, 0},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".......*xxx....",
             ".......x.......",
             ".......x.......",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "four_and_one_window_three_only_grow",
     .player = x_player,
     .rule = 1,
     .expected = {3, 2, 1, 2},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "......o*xx.....",
             ".......x.......",
             ".......x.......",
             ".......x.......",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "five_and_four_only_grow",
     .player = x_player,
     .rule = 1,
     .expected = {4, 1, 1, 0},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".......*xxxx...",
             ".......x.......",
             ".......x.......",
             ".......x.......",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
};

// The generator turns the case name into the test name, so a single case can be picked with a
// filter. GoogleTest stops the program at registration if a name is repeated or has a character it
// does not accept, such as a space or a hyphen.
INSTANTIATE_TEST_SUITE_P(cell_rating, rate_cell_test, ::testing::ValuesIn(rating_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// One hand-written line for count_windows, with no board behind it. This allows lines that
// rate_cell would not meet on an empty cell, such as one with a stone on the centre itself. The
// members are filled by position, so their order is part of the table's format.
struct window_case {
    const char* name;
    // Five-cell windows through element 5 start at elements 1 to 5 and so cover elements 1 to 9.
    // Elements 0 and 10 lie in no window and matter just as neighbours under rule 1: 0 for the
    // window starting at 1, and 10 for the one starting at 5. This is why the line has eleven
    // elements.
    int32_t line[line_length];
    // A window with a stone of the other player is unusable, so one line gives different results
    // for the two sides. The line with three -1 stones and one 1 gives 3 stones for player -1 and
    // nothing for player 1.
    int32_t player;
    // In {0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 0}, rule 0 accepts the windows starting at 4 and 5 with
    // four stones each. Under rule 1 the first has an own stone after it at 9 and the second has
    // one before it at 4; the other three windows fail in the same way, which leaves 0.
    int32_t rule;
    // The returned maximum of own stones in a usable window. It reaches 5 when the centre is
    // occupied, since a stone there is counted like the others.
    int32_t k;
    // The number of windows that hold exactly k own stones. It is 0 when k is 0: on an empty line
    // the five empty windows are not counted.
    int32_t windows;
};

// Has to sit beside window_case for the same lookup, and prints the name in place of the bytes of
// the array.
void PrintTo(const window_case& c, std::ostream* os) { *os << c.name; }

class count_windows_test : public engine_test, public ::testing::WithParamInterface<window_case> {};

// Worked example for player -1 on {0, 0, 0, -1, -1, 0, -1, 0, 1, 0, 0} under rule 1: the window at
// 1 has an own neighbour at 6 and is dropped. Those at 2 and 3 hold three stones each. Those at 4
// and 5 contain the 1 at element 8. The result is 3 stones in 2 windows; the 1 at element 8 is the
// neighbour of the window at 3 and does no harm, being the other player's.
TEST_P(count_windows_test, finds_the_fullest_qualifying_window) {
    const window_case& c = GetParam();
    // The count comes back through a reference. Starting at 99, which no case expects, shows that
    // count_windows writes it even when it finds nothing and returns 0.
    int32_t windows = 99;
    // This call must come before the check of windows, as it is what fills it. Both are non-fatal
    // checks, so a failing case reports the stones and the count together.
    EXPECT_EQ(count_windows(c.line, c.player, c.rule, windows), c.k);
    EXPECT_EQ(windows, c.windows);
}

// The element 5 is the rated cell; 2 is off_board.
const window_case window_cases[] = {
    {"no_own_stone_gives_nothing", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 1, 0, 0},
    {"occupied_centre_can_count_five", {0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0}, 1, 1, 5, 1},
    {"off_board_elements_remove_windows", {2, 2, 2, 0, 0, 0, 1, 0, 0, 0, 0}, 1, 1, 1, 3},
    {"second_player_with_a_stone_of_the_first_as_neighbour",
     {0, 0, 0, -1, -1, 0, -1, 0, 1, 0, 0},
     -1,
     1,
     3,
     2},
    {"first_player_on_the_same_line", {0, 0, 0, -1, -1, 0, -1, 0, 1, 0, 0}, 1, 1, 0, 0},
    {"own_neighbour_removes_the_window_under_rule_1",
     {0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 0},
     1,
     1,
     0,
     0},
    {"own_neighbour_is_harmless_under_rule_0", {0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 0}, 1, 0, 4, 2},
};

INSTANTIATE_TEST_SUITE_P(cell_rating, count_windows_test, ::testing::ValuesIn(window_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A cell, a direction and the eleven values to be read there. All the cases share the one board
// drawn in the test, so a change to that board can change the expected values of several of them.
struct line_case {
    const char* name;
    int32_t x;
    int32_t y;
    // Each step of the line adds (1, 0), (1, 1), (0, 1) or (-1, 1) to x and y for directions 0 to
    // 3. Element i lies i - 5 steps from the cell, so direction 3 starts at the upper right and
    // ends at the lower left.
    int32_t direction;
    // For the cell (12, 7) in direction 0 the elements are x 7 to 17: the 'o' at x 8 is element 1,
    // the 'x' at x 13 is element 6, and x 15 to 17 give the three closing 2s.
    int32_t expected[line_length];
};

void PrintTo(const line_case& c, std::ostream* os) { *os << c.name; }

// Uses the fixture because the line is read from the global board, unlike the literal lines of
// count_windows_test.
class extract_line_test : public engine_test, public ::testing::WithParamInterface<line_case> {};

// The storage beyond a 15-line board holds stones here, so a line that read
// the storage past the edge in place of off_board would show them.
TEST_P(extract_line_test, reads_the_eleven_cells_centred_on_the_cell) {
    const line_case& c = GetParam();
    // The stones are placed so that a wrong step or offset shows: (0, 0) and (4, 4) lie on the
    // diagonal through (2, 2), and row 7 has stones at x 2, 8 and 13. From (7, 7) along the row
    // the line ends at x 12, so the stone at x 13 must not appear. No '*' is drawn, as each case
    // brings its own cell.
    set_board_rows({
        "x..............",
        "...............",
        "...............",
        "...............",
        "....o..........",
        "...............",
        "...............",
        "..x.....o....x.",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        ".......o.......",
    });
    // Starts at 15, the first index off this board, and comes after the rows are loaded so that
    // loading them cannot wipe these stones. If the drawn board grew, the start would have to move
    // with it, or the loop would overwrite playable cells.
    for (int32_t i = 15; i < board_stride; ++i) {
        // Extends row 7, which the case at (12, 7) reads as far as x 17. The stone is a 1 while
        // off_board is 2, so the two cannot be confused.
        game.board[cell_index(i, 7)] = 1;
        // Extends column 7 in the same way, for the case at (7, 12), which reads as far as y 17.
        game.board[cell_index(7, i)] = 1;
    }
    int32_t line[line_length];
    // The values that can be expected are -1, 0, 1 and 2, so -7 marks an element that was never
    // written. Without this fill the array would be uninitialised, and reading a skipped element
    // would be undefined.
    for (int32_t& element : line)
        element = -7;
    // The position is obtained after the extra stones are stored, so it cannot predate them. The
    // cell itself may be occupied: at (2, 7) element 5 is expected to be 1.
    extract_line(board_position(), c.x, c.y, c.direction, line);
    // Checks element by element and names the index, because the place of a wrong value tells a
    // shifted line from a wrong direction or a missed edge.
    for (int32_t i = 0; i < line_length; ++i)
        EXPECT_EQ(line[i], c.expected[i]) << "element " << i;
}

// Between them the cases leave the board at the right, the bottom, the top left corner and the
// left side, and cover the four directions. For (2, 2) in direction 1, elements 0 to 2 have
// coordinates -3 to -1, so element 3 is the corner stone at (0, 0).
const line_case line_cases[] = {
    {"past_the_last_column", 12, 7, 0, {0, -1, 0, 0, 0, 0, 1, 0, 2, 2, 2}},
    {"past_the_last_row", 7, 12, 2, {0, 0, 0, 0, 0, 0, 0, -1, 2, 2, 2}},
    {"before_the_first_row_and_column", 2, 2, 1, {2, 2, 2, 1, 0, 0, 0, -1, 0, 0, 0}},
    {"anti_diagonal_through_an_occupied_cell", 2, 7, 3, {0, 0, 0, 0, 0, 1, 0, 0, 2, 2, 2}},
    {"along_a_row_across_the_board", 7, 7, 0, {1, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0}},
};

// The prefix cell_rating is shared by three instantiations. That is allowed because each belongs
// to a different fixture class, and the full test name contains both.
INSTANTIATE_TEST_SUITE_P(cell_rating, extract_line_test, ::testing::ValuesIn(line_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Checked both ways, since a function that returned a constant would pass one of the two. It needs
// no board or settings, hence a plain TEST without the fixture.
TEST(opponent, is_the_other_stone) {
    EXPECT_EQ(opponent(1), -1);
    EXPECT_EQ(opponent(-1), 1);
}

}  // namespace
