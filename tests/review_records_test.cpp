// The game records: the three forms read (good ones and broken ones, with
// where they break), fives judged under every rule, and SGF written and read
// back.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tools/records/records.h"

namespace {

using namespace mavik::records;

// One text that must be read, the options given with it and the game expected. Moves are x,y
// counted from 0, whatever the form of the record counts from.
struct good_case {
    const char* name;
    std::string text;
    // In order: which game of the file, counted from 1, then the size and the rule to use where
    // the record gives none. 0 for the size and -1 for the rule mean that no choice is made, which
    // leaves 15 lines and rule 0 as defaults.
    read_options options;
    record_format format;
    int32_t size;
    int32_t rule;
    std::vector<record_move> moves;
    int32_t opening;  // moves marked as the opening's
};

// Shows a failing parameter by its row name instead of as raw bytes.
void PrintTo(const good_case& c, std::ostream* os) { *os << c.name; }

// SGF letters count from a = 0, so ai is 0,8; PSQ counts from 1, so 1,20 is 0,19 and the third
// number is dropped. Where a game branches the first variation is followed: B[hj] is read as 7,9
// and B[aa] is left out. A rule in the record beats the option, as RU[0] does against option 1.
// Opening marks count only as an unbroken run from the first move: with marks on moves 1, 2 and 4
// the opening is 2.
const good_case good_cases[] = {
    {"sgf_of_the_match_tool",
     "(;FF[4]GM[4]GN[1]RU[1]SZ[20]PB[a]PW[b]RE[W+1]\n;B[kk]C[opening move];W[mm]C[682ms]\n"
     ";B[nn]C[32ms])\n",
     {},
     record_format::sgf,
     20,
     1,
     {{10, 10}, {12, 12}, {13, 13}},
     1},
    {"sgf_second_game",
     "(;FF[4]GM[4]RU[1]SZ[20];B[kk];W[mm])\n\n(;FF[4]GM[4]RU[0]SZ[15];B[hh];W[ai];B[oo])\n",
     {2, 0, -1},
     record_format::sgf,
     15,
     0,
     {{7, 7}, {0, 8}, {14, 14}},
     0},
    {"sgf_without_size_or_rule_takes_the_options",
     "(;GM[4];B[hh];W[hi])",
     {1, 17, 1},
     record_format::sgf,
     17,
     1,
     {{7, 7}, {7, 8}},
     0},
    {"sgf_record_rule_wins_over_the_option",
     "(;RU[0]SZ[15];B[hh])",
     {1, 0, 1},
     record_format::sgf,
     15,
     0,
     {{7, 7}},
     0},
    {"sgf_escaped_comment_and_a_variation_off_the_main_line",
     "(;SZ[15]C[a \\] b];B[hh]C[x\\\\];W[hi](;B[hj])(;B[aa]))",
     {},
     record_format::sgf,
     15,
     0,
     {{7, 7}, {7, 8}, {7, 9}},
     0},
    // The mark stands before or after the node's move; only the marked
    // moves from the first count, a mark later in the game does not.
    {"sgf_opening_marks_before_or_after_the_move",
     "(;GM[4]SZ[15];C[opening move]B[hh];W[ii]C[ opening move ];B[jj]C[12ms];W[kk]C[opening move])",
     {},
     record_format::sgf,
     15,
     0,
     {{7, 7}, {8, 8}, {9, 9}, {10, 10}},
     2},
    {"psq_counted_from_one_ends_at_the_first_other_line",
     "Piskvorky 20x20, 11:11, 0\r\n10,10,0\r\n11,11,312\r\n1,20,5\r\nbrain1.exe\r\n-1\r\n",
     {},
     record_format::psq,
     20,
     0,
     {{9, 9}, {10, 10}, {0, 19}},
     0},
    {"sgf_of_a_renju_game",
     "(;FF[4]GM[4]RU[4]SZ[15]RE[W+]TE[a forbidden point];B[hh];W[ii];B[gg])",
     {1, 0, 1},
     record_format::sgf,
     15,
     4,
     {{7, 7}, {8, 8}, {6, 6}},
     0},
    {"plain_lines_with_renju_as_the_option",
     "7,7\n8,8\n",
     {1, 0, 4},
     record_format::plain,
     15,
     4,
     {{7, 7}, {8, 8}},
     0},
    {"psq_with_the_rule_option",
     "Piskvorky 15x15, 1:1, 1\n8,8,1\n",
     {1, 0, 1},
     record_format::psq,
     15,
     1,
     {{7, 7}},
     0},
    {"plain_lines_default_to_15",
     "7,7\n8,8\n\n6, 6\n",
     {},
     record_format::plain,
     15,
     0,
     {{7, 7}, {8, 8}, {6, 6}},
     0},
    {"plain_lines_take_the_size_option",
     "19,19\n0,0\n",
     {1, 20, 1},
     record_format::plain,
     20,
     1,
     {{19, 19}, {0, 0}},
     0},
};

class good_records : public ::testing::TestWithParam<good_case> {};

TEST_P(good_records, are_read) {
    const good_case& c = GetParam();
    game_record game;
    std::string error;
    // Stops on failure and shows the reader's message, as the fields checked below mean nothing
    // unless the text was read.
    ASSERT_TRUE(read_record(c.text, c.options, game, error)) << error;
    EXPECT_EQ(game.format, c.format);
    EXPECT_EQ(game.size, c.size);
    EXPECT_EQ(game.rule, c.rule);
    EXPECT_EQ(game.moves, c.moves);
    EXPECT_EQ(game.opening, c.opening);
}

INSTANTIATE_TEST_SUITE_P(records, good_records, ::testing::ValuesIn(good_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The message is compared as a whole, so a change of wording, move number or line number in the
// reader has to be made here as well.
struct broken_case {
    const char* name;
    std::string text;
    read_options options;
    const char* error;  // the whole message
};

void PrintTo(const broken_case& c, std::ostream* os) { *os << c.name; }

const broken_case broken_cases[] = {
    {"empty_file", "\n  \n", {}, "the file is empty"},
    {"unknown_form",
     "hello\n7,7\n",
     {},
     "line 1: 'hello' starts no known record (SGF, PSQ or x,y lines)"},
    {"plain_line_broken", "7,7\n8,8\n8;9\n", {}, "line 3: '8;9' is not a move x,y"},
    {"plain_move_off_the_board", "7,7\n15,3\n", {}, "move 2 (line 2): 15,3 is off the 15x15 board"},
    {"plain_move_on_a_stone", "7,7\n8,8\n\n7,7\n", {}, "move 3 (line 4): 7,7 is already taken"},
    {"sgf_move_on_a_stone",
     "(;SZ[15]\n;B[hh]\n;W[ii]\n;B[hh])",
     {},
     "move 3 (line 4): 7,7 is already taken"},
    {"sgf_move_off_the_board",
     "(;SZ[15];B[hh];W[pa])",
     {},
     "move 2 (line 1): 15,0 is off the 15x15 board"},
    {"sgf_colour_out_of_turn",
     "(;SZ[15];B[hh];B[hi])",
     {},
     "move 2 (line 1): B plays where W is to move"},
    {"sgf_pass", "(;SZ[15];B[])", {}, "move 1 (line 1): B[] is not a move of two letters"},
    {"sgf_unended_value", "(;SZ[15];B[hh];W[h", {}, "line 1: a value that does not end (no ']')"},
    {"sgf_unended_game", "(;SZ[15];B[hh]\n", {}, "line 2: the game does not end (no ')')"},
    {"sgf_size_too_large", "(;SZ[21];B[hh])", {}, "board size 21 is not within 15 to 20"},
    {"sgf_size_too_small", "(;SZ[14];B[hh])", {}, "board size 14 is not within 15 to 20"},
    {"sgf_bad_rule", "(;RU[2];B[hh])", {}, "line 1: RU[2] is none of rules 0, 1 and 4"},
    {"sgf_rule_5", "(;RU[5];B[hh])", {}, "line 1: RU[5] is none of rules 0, 1 and 4"},
    {"sgf_no_moves", "(;FF[4]GM[4]SZ[15])", {}, "the game has no moves"},
    {"sgf_game_past_the_last",
     "(;SZ[15];B[hh])\n(;SZ[15];B[hh])\n",
     {3, 0, -1},
     "there is no game 3: the file holds 2 games"},
    {"psq_not_square",
     "Piskvorky 20x15, 1:1, 0\n1,1,0\n",
     {},
     "line 1: 'Piskvorky 20x15, 1:1, 0' gives no square board size"},
    {"psq_no_moves", "Piskvorky 20x20, 11:11, 0\nbrain.exe\n", {}, "the game has no moves"},
    {"psq_move_off_the_board",
     "Piskvorky 15x15, 1:1, 0\n8,8,0\n16,1,0\n",
     {},
     "move 2 (line 3): 15,0 is off the 15x15 board"},
    {"psq_size_too_small",
     "Piskvorky 10x10, 1:1, 0\n1,1,0\n",
     {},
     "board size 10 is not within 15 to 20"},
    {"plain_game_past_the_first",
     "7,7\n",
     {2, 0, -1},
     "there is no game 2: the file holds one game"},
};

class broken_records : public ::testing::TestWithParam<broken_case> {};

TEST_P(broken_records, say_where_and_why) {
    const broken_case& c = GetParam();
    game_record game;
    std::string error;
    // The text has to be refused; the message alone would not show that the call returned false.
    EXPECT_FALSE(read_record(c.text, c.options, game, error));
    EXPECT_EQ(error, c.error);
}

INSTANTIATE_TEST_SUITE_P(records, broken_records, ::testing::ValuesIn(broken_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct five_case {
    const char* name;
    std::vector<record_move> black;  // the last stone is the one judged
    int32_t rule;
    bool five;
    // Rows that leave this out judge black's stones; the distinction matters under rule 4, where
    // the same six stones lose the win for black and keep it for white.
    int8_t side = 1;  // whose stones they are: 1 black's, 2 white's
};

void PrintTo(const five_case& c, std::ostream* os) { *os << c.name; }

// Rule 0 takes five or more, rule 1 exactly five. The rows of six place 5,7 last, between runs of
// three and two, so the count has to go both ways from the judged stone: 3 + 1 + 2 = 6. In
// broken_line there are five stones, but the gap at 5,7 leaves the last one in a run of three.
const five_case five_cases[] = {
    {"row_of_five", {{3, 7}, {4, 7}, {5, 7}, {6, 7}, {7, 7}}, 1, true},
    {"column_of_five_filled_in_the_middle", {{7, 3}, {7, 4}, {7, 6}, {7, 7}, {7, 5}}, 1, true},
    {"diagonal_at_the_edge", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, 1, true},
    {"anti_diagonal", {{10, 0}, {9, 1}, {8, 2}, {7, 3}, {6, 4}}, 0, true},
    {"four_only", {{3, 7}, {4, 7}, {5, 7}, {6, 7}}, 0, false},
    {"six_under_rule_0", {{2, 7}, {3, 7}, {4, 7}, {6, 7}, {7, 7}, {5, 7}}, 0, true},
    {"six_under_rule_1", {{2, 7}, {3, 7}, {4, 7}, {6, 7}, {7, 7}, {5, 7}}, 1, false},
    {"broken_line", {{3, 7}, {4, 7}, {6, 7}, {7, 7}, {8, 7}}, 0, false},
    // Renju: black wins with exactly five, white with five or more.
    {"black_five_under_renju", {{3, 7}, {4, 7}, {5, 7}, {6, 7}, {7, 7}}, 4, true},
    {"black_six_under_renju", {{2, 7}, {3, 7}, {4, 7}, {6, 7}, {7, 7}, {5, 7}}, 4, false},
    {"white_six_under_renju", {{2, 7}, {3, 7}, {4, 7}, {6, 7}, {7, 7}, {5, 7}}, 4, true, 2},
    {"white_five_under_renju", {{3, 7}, {4, 7}, {5, 7}, {6, 7}, {7, 7}}, 4, true, 2},
};

class fives : public ::testing::TestWithParam<five_case> {};

TEST_P(fives, are_judged_by_the_rule) {
    const five_case& c = GetParam();
    record_board board(15);
    for (record_move m : c.black)
        board.at(m) = c.side;
    // 3 - side turns 1 into 2 and 2 into 1. For the column of five, 7,8 is the cell just past its
    // end at 7,7, so a count that ignored whose stone it is would find six and fail under rule 1.
    board.at({7, 8}) = static_cast<int8_t>(3 - c.side);  // the other side's, beside the lines
    // back() is the stone judged, so its place in the row's list matters; the order of the others
    // does not.
    EXPECT_EQ(makes_five(board, c.black.back(), c.rule), c.five);
}

INSTANTIATE_TEST_SUITE_P(records, fives, ::testing::ValuesIn(five_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(sgf_writing, escapes_comments_and_nests_the_variations) {
    game_record game;
    game.size = 15;
    game.rule = 1;
    game.result = "B+";
    game.moves = {{7, 7}, {8, 8}, {6, 6}, {9, 9}};
    // One note for each move, at the same index; notes[2] stays empty, and B[gg] is written
    // without a comment.
    std::vector<sgf_move_note> notes(4);
    // Both characters that would upset an SGF value are in it: the bracket becomes \] and the
    // backslash \\.
    notes[0].comment = "a]b\\c";
    // An alternative belongs to the same turn as the move it is noted on. W[ab], from 0,1,
    // therefore stands beside W[ii] and not after it.
    notes[1].has_alternative = true;
    notes[1].alternative = {0, 1};
    notes[1].alternative_comment = "other";
    // No comment goes with this one, so the text expects a bare W[cd] with no empty C[].
    notes[3].has_alternative = true;
    notes[3].alternative = {2, 3};
    // The played move is written as the first branch and the alternative as the second. A reader
    // that follows first branches thus gets the game itself, which the next test relies on.
    EXPECT_EQ(write_sgf(game, notes),
              "(;FF[4]GM[4]SZ[15]RU[1]RE[B+]\n;B[hh]C[a\\]b\\\\c]\n(;W[ii]\n;B[gg]\n(;W[jj]\n)"
              "(;W[cd])\n)(;W[ab]C[other])\n)\n");
}

TEST(sgf_writing, reads_back_as_the_same_game) {
    game_record game;
    game.size = 18;
    // Set to 0 while the record is read back with empty options.
    game.rule = 0;
    // The bracket has to be escaped in the name too, or the value would end after x.
    game.black = "x]y";
    // The corners 0,17 and 17,0 use the last letter of an 18-line board and would show x and y
    // being swapped.
    game.moves = {{0, 17}, {17, 0}, {9, 9}};
    game.opening = 2;
    std::vector<sgf_move_note> notes(3);
    // Adds a branch at the second move; 3,3 must not turn up among the moves read back.
    notes[1].has_alternative = true;
    notes[1].alternative = {3, 3};
    game_record back;
    std::string error;
    ASSERT_TRUE(read_record(write_sgf(game, notes), {}, back, error)) << error;
    EXPECT_EQ(back.size, 18);
    EXPECT_EQ(back.rule, 0);
    EXPECT_EQ(back.black, "x]y");
    EXPECT_EQ(back.moves, game.moves);
    EXPECT_EQ(back.opening, 2);
    // A note's comment takes the opening mark's place.
    notes[1].comment = "second";
    ASSERT_TRUE(read_record(write_sgf(game, notes), {}, back, error)) << error;
    // The opening is kept in the file only as comments on its moves. With the second move's mark
    // replaced, the run from the first move ends after one.
    EXPECT_EQ(back.opening, 1);
}

}  // namespace
