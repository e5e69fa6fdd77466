// BOARD ... DONE: which side each listed stone belongs to, the side the engine
// takes at DONE, the errors inside a block, and the ways a block ends.
#include "protocol/position_entry.h"

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/game_record.h"
#include "protocol/io.h"
#include "search/levels.h"
#include "test_support.h"

using namespace mavik;

namespace {

const char* const about = "name=\"mavik\"*";
// The answer to BEGIN and BOARD alike when they are refused, both before a START and while a game
// is running.
const char* const init = "ERROR Board isn't initialized. Use: 'START size'";
// It follows OK in each row that has a START, even where the input ends before DONE, so it answers
// neither a stone nor DONE.
const char* const level0 = "MESSAGE Level...0";
const char* const value = "MESSAGE Value...*";
const char* const bad_values = "ERROR bad values";
const char* const unknown_terminate = "ERROR Unknown terminate. Use DONE.";

// A 15 x 15 board at level 0, ready for a block.
const std::string ready = "START 15\nINFO timeout_turn 0\nBOARD\n";

// An edge-blocked four for each side, listed in turns: +1 on (0..3, 10) can
// only win at (4, 10), -1 on (0..3, 5) only at (4, 5). Whichever side the
// engine takes completes its own five at once.
const std::string two_fours = "0,10,1\n0,5,2\n1,10,1\n1,5,2\n2,10,1\n2,5,2\n3,10,1\n3,5,2\n";

// One whole conversation: the text fed to the engine, the lines it must answer in order, and its
// exit status. Nothing may appear on the error stream in a row, since protocol errors are answers
// and go to the output.
struct block_case {
    const char* name;
    std::string input;
    std::vector<std::string> out;
    int status;
};

class position_entry_case : public ::testing::TestWithParam<block_case> {};

TEST_P(position_entry_case, answers_as_expected) {
    const block_case& c = GetParam();
    // The input goes through the full command loop, so a row can also show what happens to the
    // text after the block. Running out of input ends the engine with status 0.
    const engine_run run = run_commands(c.input);
    EXPECT_TRUE(lines_match(run.out_lines(), c.out));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, c.status);
}

// The number of stones decides the side: the eight stones of two_fours are even, so the engine
// takes the first side and wins at 4,10; a ninth stone at 14,14 makes it odd and the answer
// becomes 4,5. An empty block gives (size - 1) / 2 rounded down, 7 on 15 lines and 9 on 20.
// Coordinates are reported as read, but 99999999999 does not fit and is held at 2147483647. A bad
// line costs one error and the block goes on to the next.
const block_case block_cases[] = {
    // After DONE the game runs: BEGIN and a second BOARD are refused.
    {"even_count_engine_plays_the_first_side",
     ready + two_fours + "DONE\nBEGIN\n",
     {"OK", level0, "4,10", init},
     0},
    {"odd_count_engine_plays_the_second_side",
     ready + two_fours + "14,14,1\nDONE\nBOARD\n",
     {"OK", level0, "4,5", init},
     0},
    {"first_field_defines_the_first_side",
     ready + "0,10,9\n0,5,5\n1,10,9\n1,5,5\n2,10,9\n2,5,5\n3,10,9\n3,5,5\nDONE\n",
     {"OK", level0, "4,10"},
     0},
    {"first_stone_with_field_2_is_the_first_side",
     ready + "0,5,2\n0,10,1\n1,5,2\n1,10,1\n2,5,2\n2,10,1\n3,5,2\n3,10,1\nDONE\n",
     {"OK", level0, "4,5"},
     0},
    {"empty_block_plays_the_centre", ready + "DONE\nBEGIN\n", {"OK", level0, "7,7", init}, 0},
    {"empty_block_on_20_plays_the_centre",
     "START 20\nINFO timeout_turn 0\nBOARD\nDONE\n",
     {"OK", level0, "9,9"},
     0},
    {"empty_block_calibrates_before_the_centre",
     "START 15\nBOARD\nDONE\n",
     {"OK", level0, value, "MESSAGE Level...*", "7,7"},
     0},
    {"lone_d_with_one_on_the_next_line", ready + "D\nONE\n", {"OK", level0, "7,7"}, 0},
    {"d_and_one_apart_on_a_line", ready + "D \t ONE\n", {"OK", level0, "7,7"}, 0},
    {"indented_done_after_blank_lines", ready + "\n\n \t DONE\n", {"OK", level0, "7,7"}, 0},
    {"rest_of_the_done_line_is_read_as_commands",
     ready + "DONE ABOUT\n",
     {"OK", level0, "7,7", about},
     0},
    {"lower_case_done_is_a_bad_stone_line",
     ready + "done\nDONE\n",
     {"OK", level0, bad_values, "7,7"},
     0},
    {"glued_done_is_an_unknown_terminator",
     ready + "DONEX 1,1,1\nDONE\n",
     {"OK", level0, unknown_terminate, "7,7"},
     0},
    {"overlong_terminator_is_one_unknown_word",
     ready + "DONEDONEDONEDONEDONEDONE ONE\nDONE\n",
     {"OK", level0, unknown_terminate, "7,7"},
     0},
    {"d_then_another_word_on_the_next_line",
     ready + "D\nABOUT ONE\nDONE\n",
     {"OK", level0, unknown_terminate, "7,7"},
     0},
    {"occupied_cell_has_a_capital_p",
     ready + "4,4,1\n4,4,2\n5,5,2\nDONE\n",
     {"OK", level0, "ERROR Position (4,4) isn't free.", value, "<move>"},
     0},
    {"off_the_board_as_read",
     ready + "-1,3,1\n15,0,1\n0,15,1\n0,99999999999,1\nDONE\n",
     {"OK", level0, "ERROR Position (-1,3) is out of board.",
      "ERROR Position (15,0) is out of board.", "ERROR Position (0,15) is out of board.",
      "ERROR Position (0,2147483647) is out of board.", "7,7"},
     0},
    {"only_x_and_y_then_done_on_the_next_line",
     ready + "3,4\nDONE\n",
     {"OK", level0, bad_values, "7,7"},
     0},
    {"blank_before_a_comma",
     ready + "3 ,4,1\n3,4 ,1\nDONE\n",
     {"OK", level0, bad_values, bad_values, "7,7"},
     0},
    // The stone takes its last numbers from the next line, and the rest of
    // that line is dropped: ABOUT is not answered, and (7, 7) is taken.
    {"stone_line_ending_after_a_comma",
     ready + "7,\n7,1 ABOUT\n7,7,2\nDONE\n",
     {"OK", level0, "ERROR Position (7,7) isn't free.", value, "<move>"},
     0},
    {"rest_of_a_stone_line_is_dropped",
     ready + "7,7,1 DONE\n8,8,2 ABOUT\nDONE\n",
     {"OK", level0, value, "<move>"},
     0},
    {"stones_on_the_board_line_are_dropped",
     "START 15\nINFO timeout_turn 0\nBOARD 7,7,1\nDONE\n",
     {"OK", level0, "7,7"},
     0},
    {"errors_do_not_end_the_block",
     ready + "x\nDONEX\n-5,0,1\n0,0\nDONE\n",
     {"OK", level0, bad_values, unknown_terminate, "ERROR Position (-5,0) is out of board.",
      bad_values, "7,7"},
     0},
    {"before_any_board_the_block_is_read_as_commands",
     "BOARD 7,7,1\n1,1,1\nDONE\n",
     {init, "UNKNOWN command '1,1,1'", "UNKNOWN command 'DONE'"},
     0},
    {"during_a_game_the_block_is_read_as_commands",
     "START 15\nINFO timeout_turn 0\nBEGIN\nBOARD\n2,2,1\nDONE\n",
     {"OK", level0, "7,7", init, "UNKNOWN command '2,2,1'", "UNKNOWN command 'DONE'"},
     0},
    {"end_of_input_after_board", "START 15\nINFO timeout_turn 0\nBOARD", {"OK", level0}, 0},
    {"end_of_input_after_a_stone", ready + "1,1,1\n", {"OK", level0}, 0},
    {"end_of_input_after_a_comma", ready + "1,1,", {"OK", level0}, 0},
    {"end_of_input_after_a_d", ready + "D\n \n", {"OK", level0}, 0},
    {"end_of_input_after_an_error", ready + "x", {"OK", level0, bad_values}, 0},
};

INSTANTIATE_TEST_SUITE_P(board, position_entry_case, ::testing::ValuesIn(block_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The side each listed stone is stored as: the block is read up to the end of
// input, which ends the engine before DONE with the stones left in place.
struct side_case {
    const char* name;
    const char* stone_lines;
    std::vector<int32_t> sides;  // of cells (0, 0), (1, 0), ... in turn
    // The complete captured output, line ends included, not a list of lines as in block_case.
    const char* out;
};

// engine_test is already a test fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class stone_side_test : public engine_test, public ::testing::WithParamInterface<side_case> {};

TEST_P(stone_side_test, follows_the_first_stored_stone) {
    const side_case& c = GetParam();
    // cmd_board is called directly here with no START before it, so the state it works on is set
    // by hand.
    game.board_size = 15;
    game.game_phase = 1;
    levels.nodes_per_second = 1;
    // The first line stands for what is left of the BOARD line after the command word. It holds a
    // well-formed stone on purpose: 9,9 must not reach the board, which the last check confirms.
    feed(std::string(" stones on this line are dropped 9,9,1\n") + c.stone_lines);
    int status = -1;
    try {
        cmd_board();
    } catch (const engine_exit& exit) {
        status = exit.status;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out(), c.out);
    // The phase is still the one set above, because the input ends before DONE can start the game.
    EXPECT_EQ(game.game_phase, 1);
    // Refused stones do not count: in refused_cell_keeps_its_stone three lines are read and two
    // stones stored.
    EXPECT_EQ(game.move_count, static_cast<int32_t>(c.sides.size()));
    for (std::size_t x = 0; x < c.sides.size(); ++x) {
        // Sides are looked up by x on row 0, so the stones a row expects to be stored must fill
        // (0, 0), (1, 0) and on without a gap.
        EXPECT_EQ(game.board[cell_index(static_cast<int32_t>(x), 0)], c.sides[x]) << "x " << x;
    }
    EXPECT_EQ(game.board[cell_index(9, 9)], 0);
}

// The third number of the first stored stone becomes side 1, and every other number is side -1.
// With 5 first, both 9 and 1 give -1; with 7 first, -7 gives -1 too. In numbers_across_lines the
// first stone is 0,0 with field 4 gathered from three lines, the x behind it is dropped, and the 3
// on the last line then differs from 4.
const side_case side_cases[] = {
    {"first_field_1", "0,0,1\n1,0,2\n2,0,1\n3,0,2\n", {1, -1, 1, -1}, ""},
    {"first_field_2", "0,0,2\n1,0,1\n2,0,2\n3,0,1\n", {1, -1, 1, -1}, ""},
    {"fields_5_and_9", "0,0,5\n1,0,9\n2,0,5\n3,0,1\n", {1, -1, 1, -1}, ""},
    {"same_field_twice_is_the_same_side", "0,0,7\n1,0,7\n2,0,-7\n", {1, 1, -1}, ""},
    {"refused_first_stone_does_not_fix_the_sides",
     "20,0,2\n0,0,3\n1,0,2\n",
     {1, -1},
     "ERROR Position (20,0) is out of board.\n"},
    {"refused_cell_keeps_its_stone",
     "0,0,1\n0,0,2\n1,0,2\n",
     {1, -1},
     "ERROR Position (0,0) isn't free.\n"},
    {"numbers_across_lines", "0,\n0,\n4 x\n1,0,3\n", {1, -1}, ""},
};

INSTANTIATE_TEST_SUITE_P(board, stone_side_test, ::testing::ValuesIn(side_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
