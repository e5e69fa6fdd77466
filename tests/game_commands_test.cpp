// START, RESTART, BEGIN and TURN: their replies and errors, what each does to
// the rest of its line and to the phase, and the board they leave behind.
#include "protocol/game_commands.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/settings.h"
#include "protocol/engine_thread.h"
#include "protocol/game_record.h"
#include "protocol/io.h"
#include "search/levels.h"
#include "strong/strong_search.h"
#include "test_support.h"

using namespace mavik;

namespace {

// lines_match takes such strings as patterns: the * at the end stands for whatever text follows,
// and <move> in the tables below for a reply that is a move.
const char* const about = "name=\"mavik\"*";
const char* const init = "ERROR Board isn't initialized. Use: 'START size'";
const char* const dim = "ERROR 15 <= dim <= 20";
const char* const level0 = "MESSAGE Level...0";
const char* const value = "MESSAGE Value...*";
// The three notices of the calibration that the first move after a reset runs.
const std::vector<std::string> calibration = {level0, value, "MESSAGE Level...*"};

// The first stone of a game: a level-0 game, so no calibration follows.
const std::string level_0_game = "START 15\nINFO timeout_turn 0\n";

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// out holds one pattern for each line of output, in order. status is what the engine returns at
// the end: 0 when the input ran out, 1 after a fatal stop such as ERROR None move!
struct protocol_case {
    const char* name;
    std::string input;
    std::vector<std::string> out;
    int status;
};

class game_command_case : public ::testing::TestWithParam<protocol_case> {};

TEST_P(game_command_case, answers_as_expected) {
    const protocol_case& c = GetParam();
    const engine_run run = run_commands(c.input);
    EXPECT_TRUE(lines_match(run.out_lines(), c.out));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, c.status);
}

// How much of its line START uses up decides what is answered next. A number is read and the rest
// left, so in START 14 ABOUT the size is refused and ABOUT still answered; a word in place of the
// number takes the whole line with it, so in START x ABOUT it isn't. After 15 foo bar only foo is
// reported, because an unknown word drops the rest of its line.
const protocol_case start_cases[] = {
    {"sizes_15_and_20_answer_ok", "START 15\nSTART 20\n", {"OK", "OK"}, 0},
    {"sizes_14_and_21_are_refused", "START 14\nSTART 21\n", {dim, dim}, 0},
    {"negative_and_huge_sizes_are_refused", "START -15\nSTART 99999999999\n", {dim, dim}, 0},
    {"refused_size_keeps_the_rest_of_the_line", "START 14 ABOUT\n", {dim, about}, 0},
    {"refused_size_keeps_the_board_in_play",
     "START 20\nSTART 14\nINFO timeout_turn 0\nBEGIN\n",
     {"OK", dim, level0, "9,9"},
     0},
    {"refused_size_before_any_board_keeps_phase_0", "START 21\nBEGIN\n", {dim, init}, 0},
    {"refused_size_in_a_game_keeps_the_game",
     level_0_game + "BEGIN\nSTART 21\nBEGIN\n",
     {"OK", level0, "7,7", dim, init},
     0},
    {"size_on_the_next_line", "START\n\n  16\n", {"OK"}, 0},
    {"word_for_a_size_is_dropped_with_its_line",
     "START x ABOUT\nBEGIN\n",
     {"ERROR i/o size", init},
     0},
    {"sign_without_digits", "START -\nABOUT\n", {"ERROR i/o size", about}, 0},
    {"letters_glued_to_the_size", "START 15abc\n", {"OK", "UNKNOWN command 'abc'"}, 0},
    {"command_glued_to_the_size", "START 15ABOUT\n", {"OK", about}, 0},
    {"surplus_words_after_the_size", "START 15 foo bar\n", {"OK", "UNKNOWN command 'foo'"}, 0},
};

INSTANTIATE_TEST_SUITE_P(start, game_command_case, ::testing::ValuesIn(start_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Before any START the board has size 0. RESTART still answers OK, but no cell lies on the board,
// so even 0,0 is refused. In a game it empties the board and forgets the measured speed: without a
// new timeout_turn 0 the next BEGIN calibrates first. A status of 1 marks the runs that stop at
// None move!, after which an ABOUT in the same input goes unanswered.
const protocol_case restart_cases[] = {
    {"before_any_start_answers_ok", "RESTART\n", {"OK"}, 0},
    {"reads_nothing_from_its_line", "RESTART ABOUT\n", {"OK", about}, 0},
    {"before_any_start_every_turn_is_off_the_board",
     "RESTART\nINFO timeout_turn 0\nTURN 0,0\n",
     {"OK", level0, "ERROR Position (0,0) is out of board."},
     0},
    // A board without cells has no centre: BEGIN is refused and the board stays
    // ready (BOARD is still accepted there).
    {"before_any_start_begin_without_calibration_is_refused",
     "RESTART\nINFO timeout_turn 0\nBEGIN ABOUT\nBEGIN\nBOARD\n0,0,1\nDONE\n",
     {"OK", level0, init, about, init, "ERROR Position (0,0) is out of board.", "ERROR None move!"},
     1},
    {"before_any_start_begin_with_calibration_finds_no_move",
     "RESTART\nBEGIN\nABOUT\n",
     {"OK", level0, "ERROR None move!"},
     1},
    {"in_a_game_empties_the_board",
     level_0_game + "BEGIN\nRESTART\nINFO timeout_turn 0\nBEGIN\n",
     {"OK", level0, "7,7", "OK", level0, "7,7"},
     0},
    {"in_a_game_makes_the_next_move_calibrate", level_0_game + "BEGIN\nRESTART\nBEGIN\n",
     concat({"OK", level0, "7,7", "OK"}, concat(calibration, {"7,7"})), 0},
    {"keeps_the_board_size",
     "START 20\nRESTART\nINFO timeout_turn 0\nBEGIN\n",
     {"OK", "OK", level0, "9,9"},
     0},
};

INSTANTIATE_TEST_SUITE_P(restart, game_command_case, ::testing::ValuesIn(restart_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The centre is (size - 1) / 2 on both axes, rounded down: 15 gives 7, 16 gives 15 / 2 = 7, 17
// gives 8 and 20 gives 19 / 2 = 9. BEGIN works once, on a board just made ready; after a BEGIN or
// a TURN it gets the same error as with no board at all.
const protocol_case begin_cases[] = {
    {"plays_the_centre_of_15", level_0_game + "BEGIN\n", {"OK", level0, "7,7"}, 0},
    {"plays_the_centre_of_16", "START 16\nINFO timeout_turn 0\nBEGIN\n", {"OK", level0, "7,7"}, 0},
    {"plays_the_centre_of_17", "START 17\nINFO timeout_turn 0\nBEGIN\n", {"OK", level0, "8,8"}, 0},
    {"plays_the_centre_of_18", "START 18\nINFO timeout_turn 0\nBEGIN\n", {"OK", level0, "8,8"}, 0},
    {"plays_the_centre_of_19", "START 19\nINFO timeout_turn 0\nBEGIN\n", {"OK", level0, "9,9"}, 0},
    {"plays_the_centre_of_20", "START 20\nINFO timeout_turn 0\nBEGIN\n", {"OK", level0, "9,9"}, 0},
    {"calibrates_before_the_centre", "START 20\nBEGIN\n",
     concat({"OK"}, concat(calibration, {"9,9"})), 0},
    {"before_any_board_keeps_the_rest_of_the_line", "BEGIN ABOUT\n", {init, about}, 0},
    {"second_begin_is_refused",
     level_0_game + "BEGIN\nBEGIN ABOUT\n",
     {"OK", level0, "7,7", init, about},
     0},
    {"begin_after_turn_is_refused",
     level_0_game + "TURN 0,0\nBEGIN\n",
     {"OK", level0, value, "<move>", init},
     0},
};

INSTANTIATE_TEST_SUITE_P(begin, game_command_case, ::testing::ValuesIn(begin_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The comma must follow the first number at once, while blanks and line ends may come before
// either number: 7, 9 is a move, 7 ,9 an i/o error. An i/o error drops the rest of the line; a
// move that is read but refused leaves it, so an ABOUT behind it is answered. Numbers beyond 32
// bits stop at 2147483647 or -2147483648 instead of wrapping round onto the board. The errors for
// a cell off the board and for an occupied one differ in the case of their first letter.
const protocol_case turn_cases[] = {
    {"before_any_board_drops_the_line", "TURN 7,7 ABOUT\nABOUT\n", {init, about}, 0},
    {"first_move_of_a_game_is_answered",
     level_0_game + "TURN 7,7\n",
     {"OK", level0, value, "<move>"},
     0},
    {"huge_coordinate_saturates",
     level_0_game + "TURN 7,99999999999 ABOUT\n",
     {"OK", level0, "ERROR Position (7,2147483647) is out of board.", about},
     0},
    {"negative_coordinates_as_read",
     level_0_game + "TURN -1,3\nTURN 0,-99999999999\n",
     {"OK", level0, "ERROR Position (-1,3) is out of board.",
      "ERROR Position (0,-2147483648) is out of board."},
     0},
    {"size_is_off_the_board",
     level_0_game + "TURN 15,0\nTURN 0,15\n",
     {"OK", level0, "ERROR Position (15,0) is out of board.",
      "ERROR Position (0,15) is out of board."},
     0},
    // The engine plays the second side from the refused TURN on, so BEGIN is
    // refused after it.
    {"off_the_board_keeps_the_phase_change",
     level_0_game + "TURN 15,15\nBEGIN\n",
     {"OK", level0, "ERROR Position (15,15) is out of board.", init},
     0},
    {"blank_after_the_comma", level_0_game + "TURN 7, 9\n", {"OK", level0, value, "<move>"}, 0},
    {"blank_before_the_comma_drops_the_line",
     level_0_game + "TURN 7 ,9 ABOUT\nBEGIN\n",
     {"OK", level0, "ERROR i/o value", init},
     0},
    {"no_numbers", level_0_game + "TURN abc ABOUT\n", {"OK", level0, "ERROR i/o value"}, 0},
    {"one_number_then_the_line_end",
     level_0_game + "TURN 7\nABOUT\n",
     {"OK", level0, "ERROR i/o value", about},
     0},
    {"numbers_on_the_next_line", level_0_game + "TURN\n7,9\n", {"OK", level0, value, "<move>"}, 0},
    {"second_number_on_the_next_line",
     level_0_game + "TURN 7,\n 9\n",
     {"OK", level0, value, "<move>"},
     0},
    {"third_number_is_read_as_a_command",
     level_0_game + "TURN 7,9,1\n",
     {"OK", level0, value, "<move>", "UNKNOWN command ',1'"},
     0},
    {"command_glued_to_the_move",
     level_0_game + "TURN 7,9ABOUT\n",
     {"OK", level0, value, "<move>", about},
     0},
    {"cell_of_the_engine_keeps_the_rest_of_the_line",
     level_0_game + "BEGIN\nTURN 7,7 ABOUT\n",
     {"OK", level0, "7,7", "ERROR position (7,7) isn't free.", about},
     0},
    {"own_earlier_cell",
     level_0_game + "TURN 0,0\nTURN 0,0\n",
     {"OK", level0, value, "<move>", "ERROR position (0,0) isn't free."},
     0},
};

INSTANTIATE_TEST_SUITE_P(turn, game_command_case, ::testing::ValuesIn(turn_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The records behind the replies, with the handlers called on their own.
class game_record_test : public engine_test {
   protected:
    // Sets the records directly instead of through START, so that a handler can be tried in a
    // chosen phase and on a chosen size, even 0. The node speed only has to differ from 0, the
    // value that asks for a calibration.
    void prepare_board(int32_t size, int32_t phase) {
        game.board_size = size;
        game.game_phase = phase;
        levels.nodes_per_second = 1;  // no calibration due
    }
    // Everything the handler left unread.
    std::string unread() {
        // read_char throws engine_exit when the input is used up, which is the only way out of the
        // loop. The call eats the input, so it comes after the handler, and a test that goes on
        // must feed again.
        std::string rest;
        try {
            while (true)
                rest.push_back(read_char());
        } catch (const engine_exit&) {
        }
        return rest;
    }
};

struct turn_refusal {
    const char* name;
    int32_t phase;
    int32_t engine_stone;
    const char* input;
    const char* out;
    int32_t phase_after;
    int32_t engine_stone_after;
    const char* rest;
};

class turn_refusal_test : public game_record_test,
                          public ::testing::WithParamInterface<turn_refusal> {};

TEST_P(turn_refusal_test, leaves_the_board_alone) {
    const turn_refusal& c = GetParam();
    prepare_board(15, c.phase);
    game.engine_stone = c.engine_stone;
    // Gives the occupied case its target and makes move_count 1, so a refused move that was
    // counted after all would be seen.
    place_stone(7, 7, 1);
    feed(c.input);
    EXPECT_EQ(cmd_turn(), -1);
    EXPECT_EQ(out(), c.out);
    EXPECT_EQ(game.game_phase, c.phase_after);
    EXPECT_EQ(game.engine_stone, c.engine_stone_after);
    EXPECT_EQ(game.move_count, 1);
    EXPECT_EQ(unread(), c.rest);
}

// In phase 1 a TURN settles the sides even if its move is refused: it leaves phase 3 and engine
// stone -1. In phase 0 nothing changes, and phases 2 and 3 keep the side they have. As rest shows,
// an i/o error has taken the line together with its end, while a refused cell leaves the input
// from just behind the second number.
const turn_refusal turn_refusals[] = {
    {"phase_0_drops_the_line", 0, 0, " 7,7 x\nnext",
     "ERROR Board isn't initialized. Use: 'START size'\n", 0, 0, "next"},
    {"phase_1_blank_before_comma", 1, 0, " 7 ,9 x\nnext", "ERROR i/o value\n", 3, -1, "next"},
    {"phase_1_off_the_board", 1, 0, " 15,0 x\n", "ERROR Position (15,0) is out of board.\n", 3, -1,
     " x\n"},
    {"phase_1_occupied", 1, 0, " 7,7 x\n", "ERROR position (7,7) isn't free.\n", 3, -1, " x\n"},
    {"phase_2_keeps_its_side", 2, 1, " 7,99999999999\n",
     "ERROR Position (7,2147483647) is out of board.\n", 2, 1, "\n"},
    {"phase_3_keeps_its_side", 3, -1, " x\n", "ERROR i/o value\n", 3, -1, ""},
};

INSTANTIATE_TEST_SUITE_P(turn, turn_refusal_test, ::testing::ValuesIn(turn_refusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(game_record_test, begin_on_an_occupied_centre_still_starts_the_game) {
    prepare_board(15, 1);
    place_stone(7, 7, -1);
    feed(" ABOUT\n");
    // Only the stone is refused: phase and side still change, with the engine as side 1, so a
    // second BEGIN would no longer find phase 1.
    EXPECT_EQ(cmd_begin(), -1);
    EXPECT_EQ(out(), "ERROR Board isn't free!\n");
    EXPECT_EQ(game.game_phase, 2);
    EXPECT_EQ(game.engine_stone, 1);
    EXPECT_EQ(game.move_count, 1);
    EXPECT_EQ(unread(), " ABOUT\n");
}

TEST_F(game_record_test, begin_on_a_board_without_cells_changes_nothing) {
    prepare_board(0, 1);
    game.engine_stone = -1;
    feed("");
    EXPECT_EQ(cmd_begin(), -1);
    EXPECT_EQ(out(), "ERROR Board isn't initialized. Use: 'START size'\n");
    EXPECT_EQ(game.game_phase, 1);
    EXPECT_EQ(game.engine_stone, -1);
    EXPECT_EQ(game.move_count, 0);
    // A centre worked out from size 0 as (0 - 1) / 2 is 0 in C++, so a stone placed by mistake
    // would land at index 0.
    EXPECT_EQ(game.board[0], 0);
}

TEST_F(game_record_test, refused_start_changes_nothing) {
    prepare_board(20, 2);
    place_stone(19, 19, 1);
    // Two ways to be refused: 14 is a number out of range and leaves the x, while an x in place of
    // the number takes its line with it.
    feed(" 14 x\n");
    EXPECT_EQ(cmd_start(), -1);
    EXPECT_EQ(unread(), " x\n");
    feed(" x\nnext");
    EXPECT_EQ(cmd_start(), -1);
    EXPECT_EQ(unread(), "next");
    EXPECT_EQ(out(), "ERROR 15 <= dim <= 20\nERROR i/o size\n");
    EXPECT_EQ(game.board_size, 20);
    EXPECT_EQ(game.game_phase, 2);
    EXPECT_EQ(game.move_count, 1);
    EXPECT_EQ(game.board[cell_index(19, 19)], 1);
    EXPECT_EQ(levels.nodes_per_second, 1);
}

TEST_F(game_record_test, restart_resets_the_game_and_keeps_side_and_level) {
    prepare_board(16, 3);
    game.engine_stone = -1;
    place_stone(3, 4, 1);
    place_stone(15, 15, -1);
    levels.max_level = 3;
    levels.nodes_per_second = 5000;
    levels.match_demotion = 2;
    feed("");
    EXPECT_EQ(cmd_restart(), 0);
    EXPECT_EQ(out(), "OK\n");
    EXPECT_EQ(game.board_size, 16);
    EXPECT_EQ(game.board[cell_index(3, 4)], 0);
    EXPECT_EQ(game.board[cell_index(15, 15)], 0);
    EXPECT_EQ(game.move_count, 0);
    EXPECT_EQ(game.game_phase, 1);
    // BEGIN and the first TURN of a game set the side anew, so RESTART can leave it as it is.
    EXPECT_EQ(game.engine_stone, -1);
    EXPECT_EQ(levels.max_level, 3);
    EXPECT_EQ(levels.nodes_per_second, 0);
    EXPECT_EQ(levels.match_demotion, 0);
}

TEST_F(game_record_test, start_15_after_20_clears_only_the_15_square) {
    feed(" 20\n");
    ASSERT_EQ(cmd_start(), 0);
    place_stone(3, 3, 1);
    // The far corner of the 15 square, which has to be cleared; the three stones after it lie
    // outside, past its edge in x, in y and in both.
    place_stone(14, 14, -1);
    place_stone(15, 3, 1);
    place_stone(3, 19, -1);
    place_stone(19, 19, 1);
    feed(" 15\n");
    ASSERT_EQ(cmd_start(), 0);
    EXPECT_EQ(game.board_size, 15);
    EXPECT_EQ(game.board[cell_index(3, 3)], 0);
    EXPECT_EQ(game.board[cell_index(14, 14)], 0);
    EXPECT_EQ(game.board[cell_index(15, 3)], 1);
    EXPECT_EQ(game.board[cell_index(3, 19)], -1);
    EXPECT_EQ(game.board[cell_index(19, 19)], 1);
    EXPECT_EQ(game.move_count, 0);
}

// A 20 x 20 game that leaves a four of each side just outside the 15 x 15
// square: (15..18, 3) for +1 and (3, 15..18) for -1. The engine (+1) wins
// at once at (14, 3), a cell of the square.
const std::string game_on_20 =
    "START 20\nINFO timeout_turn 0\nBOARD\n"
    "15,3,1\n3,15,2\n16,3,1\n3,16,2\n17,3,1\n3,17,2\n18,3,1\n3,18,2\nDONE\n";

// Seen, the leftover fours would make the engine (-1) win at (3, 14) or
// block at (14, 3) at once; unseen, the game goes as on a fresh engine.
void strong_move_task(void* move) {
    *static_cast<cell*>(move) =
        strong::strong_choose_move(game.board, game.board_size, settings.rule, -1);
}

// With deep_search 2 the move is the strong engine's answer to the board, as
// a fresh engine gives it, written after its notices.
TEST_F(engine_test, deep_search_2_plays_the_strong_engines_move) {
    // The direct search and the INFO lines of the command run must carry the same two settings, or
    // the two could choose different moves.
    settings.deep_search = search_strong;
    settings.max_node = 2000;
    // The same stones as in the BOARD lines further down: x at 7,7 and 7,8, o at 8,8. With two x
    // against one o it is the turn of -1, the side the direct search plays for.
    set_board_rows({
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        ".......x.......",
        ".......xo......",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
    });
    cell move{-1, -1};
    ASSERT_TRUE(run_on_engine_stack(strong_move_task, &move));
    // Takes what the direct search wrote before the command run begins, so that the same text can
    // be expected there between OK and the move.
    const std::string notices = out();
    const engine_run run = run_commands(
        "START 15\nINFO deep_search 2\nINFO max_node 2000\nBOARD\n7,7,1\n8,8,2\n7,8,1\nDONE\n");
    EXPECT_EQ(run.status, 0);
    // The INFO lines get no reply here, so the output is OK, the notices and the move. Measured
    // times vary from run to run and are taken out of both texts first.
    EXPECT_EQ(without_depth_times(run.out),
              without_depth_times("OK\n" + notices + std::to_string(move.x) + "," +
                                  std::to_string(move.y) + "\n"));
}

TEST(start_after_a_larger_board, stones_outside_the_square_play_no_part) {
    const std::string second_game =
        "START 15\nINFO timeout_turn 0\nTURN 0,0\nTURN 2,2\nTURN 14,15\n";
    const engine_run fresh = run_commands(second_game);
    const engine_run after_20 = run_commands(game_on_20 + second_game);
    // The game on 20 answers with OK, the level and the winning 14,3; from there on the lines,
    // moves included, must be those of the fresh run.
    ASSERT_TRUE(
        lines_match(after_20.out_lines(), concat({"OK", level0, "14,3"}, fresh.out_lines())));
    // 15 is one past the last row, and this error in the last place shows that the stream was
    // played to its end.
    EXPECT_EQ(fresh.out_lines().back(), "ERROR Position (14,15) is out of board.");
}

}  // namespace
