// The match driver's judgement of a game: what wins (and, under renju, what
// loses on a forbidden point), what is legal, what an engine's line is, when
// a reply is late, and what the engines are sent.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/match/judge.h"
#include "tools/match/match.h"
#include "tools/match/openings.h"

namespace {

using namespace mavik::match;
namespace records = mavik::records;

// Rows y = 0, 1, ...; character x of a row is cell (x, y): 'x' a stone of
// the first side, 'o' of the second, '.' empty, '*' the cell judged (a
// stone of the first side). Returns the '*' cell.
stone_move board_from_rows(match_board& board, const std::vector<const char*>& rows) {
    // The number of rows gives the size, and each row must be as long as there are rows, since the
    // board is square.
    board = make_board(static_cast<int32_t>(rows.size()));
    // Stays at -1,-1 when the rows hold no '*'. Tests that need the cell check for x >= 0 before
    // they judge it.
    stone_move marked{-1, -1};
    for (int32_t y = 0; y < board.size; ++y) {
        EXPECT_EQ(std::strlen(rows[y]), rows.size()) << "row " << y;
        for (int32_t x = 0; x < board.size; ++x) {
            const char c = rows[y][x];
            if (c == '*') marked = stone_move{x, y};
            if (c == 'x' || c == '*') place_stone(board, {x, y}, 1);
            if (c == 'o') place_stone(board, {x, y}, 2);
        }
    }
    return marked;
}

// One drawn position and whether the stone at '*' wins under each of two rules: rule 0 counts five
// or more in a row, rule 1 exactly five.
struct five_case {
    const char* name;
    std::vector<const char*> rows;
    bool wins_under_rule_0;
    bool wins_under_rule_1;
};

// The '*' is placed in the middle of some rows and at the end of others, so stones must be counted
// both ways from it. In ".xxx*xx." there are three on one side and two on the other, which with
// the stone itself makes six: a win under rule 0, none under rule 1.
const five_case five_cases[] = {
    {"five_across",
     {"........", "..xx*xx.", "........", "........", "........", "........", "........",
      "........"},
     true,
     true},
    {"five_down_from_the_edge",
     {"*.......", "x.......", "x.......", "x.......", "x.......", "o.......", "........",
      "........"},
     true,
     true},
    {"five_on_the_diagonal",
     {"x.......", ".x......", "..*.....", "...x....", "....x...", "........", "........",
      "........"},
     true,
     true},
    {"five_on_the_anti_diagonal",
     {"........", "....x...", "...x....", "..*.....", ".x......", "x.......", "........",
      "........"},
     true,
     true},
    {"four_is_not_five",
     {"........", "..xx*x..", "........", "........", "........", "........", "........",
      "........"},
     false,
     false},
    {"four_broken_by_the_other_side",
     {"........", ".xxo*xx.", "........", "........", "........", "........", "........",
      "........"},
     false,
     false},
    {"six_wins_only_under_rule_0",
     {"........", ".xxx*xx.", "........", "........", "........", "........", "........",
      "........"},
     true,
     false},
    {"nine_wins_only_under_rule_0",
     {"xxxx*xxxx", ".........", ".........", ".........", ".........", ".........", ".........",
      ".........", "........."},
     true,
     false},
    {"six_across_and_five_down_wins_under_both",
     {"....x...", "....x...", "....x...", "....x...", "xxx.*xx.", "........", "........",
      "........"},
     true,
     true},
    {"the_other_sides_five_is_not_the_movers",
     {"........", "..oooo..", "...*....", "........", "........", "........", "........",
      "........"},
     false,
     false},
};

class five_in_a_row : public ::testing::TestWithParam<five_case> {};

TEST_P(five_in_a_row, is_judged_by_the_rule) {
    const five_case& c = GetParam();
    match_board board;
    // The judged stone already stands on the board when makes_five is asked, unlike in the renju
    // tests below, where judge_stone gets an empty cell.
    const stone_move m = board_from_rows(board, c.rows);
    ASSERT_GE(m.x, 0);
    EXPECT_EQ(makes_five(board, m, 0), c.wins_under_rule_0);
    EXPECT_EQ(makes_five(board, m, 1), c.wins_under_rule_1);
}

// The names in the table become test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(match_judge, five_in_a_row, ::testing::ValuesIn(five_cases),
                         [](const ::testing::TestParamInfo<five_case>& info) {
                             return std::string(info.param.name);
                         });

// Renju judges the stone before it stands: drawn as board_from_rows draws,
// but '*' stays empty; with `swapped` the stones change sides, so that the
// same shape is the second side's (white's).
stone_move renju_board(match_board& board, const std::vector<const char*>& rows, bool swapped) {
    const stone_move m = board_from_rows(board, rows);
    // Cells are stored with x as the outer index: (x, y) is at x * size + y. The rows must contain
    // a '*', because its coordinates are used as an index right away.
    board.cells[static_cast<std::size_t>(m.x) * board.size + m.y] = 0;
    // The stone count has to follow the cell that was just emptied, or the board would count a
    // stone that is not on it.
    --board.stones;
    if (swapped) {
        // 3 - c turns 1 into 2 and 2 into 1; empty cells must be left out, as 0 would become 3.
        // The marked cell is empty by now and stays so.
        for (int8_t& c : board.cells)
            c = c == 0 ? 0 : static_cast<int8_t>(3 - c);
    }
    return m;
}

// A shape with the verdict for each side. Only black's verdict carries a kind; for white the test
// expects none in every case.
struct renju_case {
    const char* name;
    std::vector<const char*> rows;
    stone_outcome black;
    records::forbidden_kind kind;  // of black's forbidden point
    stone_outcome white;           // the same shape, white's
};

// GoogleTest finds this function by its name and uses it to print a parameter. Without it a failed
// case would be shown as the raw bytes of the struct.
void PrintTo(const renju_case& c, std::ostream* os) { *os << c.name; }

// Short names that keep the table below readable.
constexpr stone_outcome plays_on = stone_outcome::plays_on;
constexpr stone_outcome five = stone_outcome::five;
constexpr stone_outcome forbidden = stone_outcome::forbidden;
constexpr records::forbidden_kind allowed = records::forbidden_kind::none;

// The order of judgement shows in the last two cases: an exact five wins for black even when the
// same stone also makes two fours or a row of six. Without an exact five, "xxx*xx" is an overline
// and forbidden to black, while white wins with it. One four together with one three is allowed.
const renju_case renju_cases[] = {
    // Two open threes, across and down.
    {"three_three",
     {".........", ".........", "....x....", "....x....", "..xx*....", ".........", ".........",
      ".........", "........."},
     forbidden,
     records::forbidden_kind::three_three,
     plays_on},
    // White's stones at both ends leave the row no way to a straight four:
    // one three only.
    {"a_three_that_cannot_open_is_no_three_three",
     {".........", ".........", "....x....", "....x....", "o.xx*.o..", ".........", ".........",
      ".........", "........."},
     plays_on,
     allowed,
     plays_on},
    {"four_four_across_and_down",
     {".........", "....x....", "....x....", "....x....", ".xxx*....", ".........", ".........",
      ".........", "........."},
     forbidden,
     records::forbidden_kind::four_four,
     plays_on},
    // x.x*x.x: either gap makes five, two fours on one line.
    {"four_four_on_one_line",
     {".........", ".........", ".........", ".........", "x.x*x.x..", ".........", ".........",
      ".........", "........."},
     forbidden,
     records::forbidden_kind::four_four,
     plays_on},
    {"four_three_is_allowed",
     {".........", ".........", "....x....", "....x....", ".xxx*....", ".........", ".........",
      ".........", "........."},
     plays_on,
     allowed,
     plays_on},
    {"overline",
     {".........", ".........", ".........", ".........", "xxx*xx...", ".........", ".........",
      ".........", "........."},
     forbidden,
     records::forbidden_kind::overline,
     five},
    {"exactly_five",
     {".........", ".........", ".........", ".........", "xx*xx....", ".........", ".........",
      ".........", "........."},
     five,
     allowed,
     five},
    // Five across with two fours beside it, down and on the diagonal.
    {"a_five_that_is_also_a_four_four",
     {".........", ".x..x....", "..x.x....", "...xx....", "xxxx*....", ".........", ".........",
      ".........", "........."},
     five,
     allowed,
     five},
    {"a_five_beside_an_overline",
     {"....x....", "....x....", "....x....", "....x....", "xxxx*....", "....x....", ".........",
      ".........", "........."},
     five,
     allowed,
     five},
};

class renju_stones : public ::testing::TestWithParam<renju_case> {};

TEST_P(renju_stones, lose_on_black_forbidden_points_and_win_with_black_exactly_five) {
    const renju_case& c = GetParam();
    // Each pass draws the board anew, the second time with the sides exchanged, so both sides are
    // judged on the same shape. The side passed to judge_stone has to match that exchange: 1 for
    // black, 2 for white.
    for (const bool white : {false, true}) {
        match_board board;
        const stone_move m = renju_board(board, c.rows, white);
        ASSERT_GE(m.x, 0);
        const stone_verdict v = judge_stone(board, m, white ? 2 : 1, records::renju_rule);
        EXPECT_EQ(v.outcome, white ? c.white : c.black) << (white ? "white" : "black");
        EXPECT_EQ(v.forbidden, white ? allowed : c.kind) << (white ? "white" : "black");
        // The other rules forbid nothing.
        for (const int32_t rule : {0, 1}) {
            EXPECT_NE(judge_stone(board, m, white ? 2 : 1, rule).outcome, forbidden) << rule;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(match_judge, renju_stones, ::testing::ValuesIn(renju_cases),
                         [](const ::testing::TestParamInfo<renju_case>& info) {
                             return std::string(info.param.name);
                         });

TEST(match_judge, a_refusal_of_the_rule_is_told_from_other_notices) {
    // A refusal is known by three things together: the MESSAGE word, the unknown value, and the
    // key being exactly 'rule'. A carriage return at the end does not matter. Other notices that
    // merely mention a rule, or a value of another key, must not be taken for one.
    const struct {
        const char* line;
        bool refusal;
    } cases[] = {
        {"MESSAGE Unknown value '4' in key 'rule'", true},
        {"MESSAGE Unknown value '4' in key 'rule'\r", true},
        {"MESSAGE Unknown value '7' in key 'timeout_turn'", false},
        {"MESSAGE Unknown key 'rule4'", false},
        {"MESSAGE Renju is played by the strong search only: rule 1", false},
        {"MESSAGE Depth 3 value 12 move 7,7 nodes 90 time 1 ms", false},
        {"Unknown value '4' in key 'rule'", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refuses_rule(c.line), c.refusal) << c.line;
    }
}

TEST(match_judge, legal_moves_are_empty_cells_on_the_board) {
    match_board board;
    // On this 5 x 5 board 4 is the last coordinate and 5 the first one outside. The case with x =
    // 2147483647 needs the range to be tested before a cell index is formed, since x * size would
    // overflow.
    board_from_rows(board, {"x....", ".o...", ".....", ".....", "....."});
    const struct {
        stone_move m;
        bool legal;
    } cases[] = {
        {{2, 2}, true},   {{4, 4}, true},           {{0, 4}, true},  {{0, 0}, false},
        {{1, 1}, false},  {{5, 0}, false},          {{0, 5}, false}, {{-1, 0}, false},
        {{0, -1}, false}, {{2147483647, 2}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_legal(board, c.m), c.legal) << c.m.x << "," << c.m.y;
    }
}

TEST(match_judge, a_board_is_full_when_every_cell_holds_a_stone) {
    match_board board = make_board(5);
    // i / 5 and i % 5 visit each of the 25 cells once, with the sides alternating. The board is
    // asked before each stone, so the last refusal comes with 24 stones on it and a single cell
    // empty.
    for (int32_t i = 0; i < 25; ++i) {
        EXPECT_FALSE(is_full(board));
        place_stone(board, {i / 5, i % 5}, 1 + i % 2);
    }
    EXPECT_TRUE(is_full(board));
}

TEST(match_judge, engine_lines_are_messages_moves_or_faults) {
    // A move is recognised by its form alone: "-1,3" counts as one, and whether it is legal is for
    // is_legal to say. Numbers too large for 32 bits stop at the nearest limit, so they remain
    // moves, though off the board. One carriage return at the end is dropped, a second one makes
    // the line a fault, and so does a blank anywhere around the numbers.
    const struct {
        const char* line;
        line_kind kind;
        stone_move move;
    } cases[] = {
        {"7,9", line_kind::move, {7, 9}},
        {"7,9\r", line_kind::move, {7, 9}},
        {"0,19", line_kind::move, {0, 19}},
        {"-1,3", line_kind::move, {-1, 3}},
        {"7,99999999999", line_kind::move, {7, 2147483647}},
        {"-99999999999,0", line_kind::move, {-2147483647 - 1, 0}},
        {"MESSAGE Level...3", line_kind::message, {}},
        {"MESSAGE", line_kind::message, {}},
        {"MESSAGE\r", line_kind::message, {}},
        {"MESSAGES", line_kind::other, {}},
        {"DEBUG 7,9", line_kind::other, {}},
        {"ERROR Board isn't initialized. Use: 'START size'", line_kind::other, {}},
        {"", line_kind::other, {}},
        {"\r", line_kind::other, {}},
        {"7, 9", line_kind::other, {}},
        {"7 ,9", line_kind::other, {}},
        {" 7,9", line_kind::other, {}},
        {"7,9 ", line_kind::other, {}},
        {"7,9,1", line_kind::other, {}},
        {"7;9", line_kind::other, {}},
        {"7,", line_kind::other, {}},
        {",9", line_kind::other, {}},
        {"+7,9", line_kind::other, {}},
        {"7,9\r\r", line_kind::other, {}},
        {"OK", line_kind::other, {}},
    };
    for (const auto& c : cases) {
        const engine_line read = read_engine_line(c.line);
        EXPECT_EQ(read.kind, c.kind) << "'" << c.line << "'";
        // The coordinates are compared only when a move was both expected and read; a wrong kind
        // is already reported above.
        if (c.kind == line_kind::move && read.kind == line_kind::move) {
            EXPECT_EQ(read.move.x, c.move.x) << c.line;
            EXPECT_EQ(read.move.y, c.move.y) << c.line;
        }
    }
}

TEST(match_judge, depth_notices_give_their_level_and_other_lines_none) {
    // Level 0 is a real answer, so a line without a level gives an empty optional and not 0. The
    // word "partial" marks a level that was not finished and cancels it, also when a pv part
    // follows, but only as a whole word: "partially" leaves the level valid. The number must be
    // followed by a blank or the end of the line, so "7x" and "7,8" give none.
    const struct {
        const char* line;
        std::optional<int32_t> level;
    } cases[] = {
        {"MESSAGE Depth 7 value 13 move 5,7 nodes 204751 time 429 ms", 7},
        {"MESSAGE Depth 0 value -40 move 7,8 nodes 472 time 1 ms\r", 0},
        {"MESSAGE Depth 8 value 9 move 6,8 nodes 395012 time 741 ms partial", std::nullopt},
        {"MESSAGE Depth 8 value 9 move 6,8 nodes 395012 time 741 ms partial\r", std::nullopt},
        {"MESSAGE Depth 8 partial", std::nullopt},
        {"MESSAGE Depth 3 value -203 move 7,6 nodes 2001 time 17 ms partial pv 7,6 8,10",
         std::nullopt},
        {"MESSAGE Depth 6 value -169 move 7,6 nodes 188261 time 394 ms pv 7,6 10,6", 6},
        {"MESSAGE Depth 4 value 0 move 7,6 nodes 10 time 1 ms partially", 4},
        {"MESSAGE Depth 12", 12},
        {"MESSAGE Depth 99999999999 value 0", 2147483647},
        {"MESSAGE Depth -1 value 0", std::nullopt},
        {"MESSAGE Depth x value 0", std::nullopt},
        {"MESSAGE Depth 7x value 0", std::nullopt},
        {"MESSAGE Depth 7,8", std::nullopt},
        {"MESSAGE Depth ", std::nullopt},
        {"MESSAGE Depth", std::nullopt},
        {"MESSAGE Depth  7", std::nullopt},
        {"MESSAGE Depths 7", std::nullopt},
        {"MESSAGE depth 7", std::nullopt},
        {"MESSAGE Level...4", std::nullopt},
        {"MESSAGE Value...13", std::nullopt},
        {"Depth 7", std::nullopt},
        {"7,8", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_depth_level(c.line), c.level) << "'" << c.line << "'";
    }
}

TEST(match_judge, depth_summaries_name_the_median_of_the_deepest_levels) {
    // The depths come in any order and are sorted first. For 7, 2, 8, 4 the middle two are 4 and
    // 7, giving 5.5; for 6, 0, 6, 9 they are 6 and 6, printed as 6 without a fraction. Depth 0
    // counts as a searched move, an empty list gives an empty text, and a single move is written
    // in the singular.
    const struct {
        std::vector<int32_t> depths;
        const char* summary;
    } cases[] = {
        {{}, ""},
        {{5}, "median depth 5 over 1 searched move"},
        {{9, 1, 4}, "median depth 4 over 3 searched moves"},
        {{7, 2, 8, 4}, "median depth 5.5 over 4 searched moves"},
        {{6, 0, 6, 9}, "median depth 6 over 4 searched moves"},
        {{0, 0}, "median depth 0 over 2 searched moves"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(depth_summary(c.depths), c.summary) << c.summary;
    }
}

TEST(match_judge, info_texts_are_a_key_and_a_value_on_one_line) {
    // An accepted text is sent to an engine as one INFO line, so it must not contain a line break:
    // "deep_search 1\nBEGIN" would reach the engine as two commands. The first blank separates the
    // key from the value, and the value may contain single blanks of its own, as the folder does.
    // Control bytes and bytes outside ASCII are refused.
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {"deep_search 1", true},
        {"max_memory 367001600", true},
        {"folder C:\\engines\\my dir", true},
        {"a b", true},
        {"", false},
        {"deep_search", false},
        {"deep_search ", false},
        {" deep_search 1", false},
        {"deep_search  1", false},
        {"deep_search 1 ", false},
        {"deep_search 1\nBEGIN", false},
        {"deep_search 1\r", false},
        {"deep_search\t1", false},
        {"max_node 5\x01", false},
        {"max_node 5\x7f", false},
        {"folder \xc3\xa9", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_info_text(c.text), c.accepted) << quoted(c.text);
    }
}

TEST(match_judge, a_reply_is_late_past_the_turn_limit_and_a_second_or_the_match_clock) {
    // The rules hold the turn limit and the match time in milliseconds, and 0 means no such limit.
    // The turn limit is extended by one second, the match clock by nothing: with a limit of 500 a
    // reply at 1500 is in time and one at 1501 is late, while with 400 left on the clock 401 is
    // already late.
    const struct {
        const char* name;
        time_rules rules;
        int64_t time_left_ms;
        int64_t elapsed_ms;
        time_verdict verdict;
        int64_t wait_ms;
    } cases[] = {
        {"well in time", {500, 30000}, 30000, 300, time_verdict::in_time, 1500},
        {"past the turn limit, within its second",
         {500, 30000},
         30000,
         1500,
         time_verdict::in_time,
         1500},
        {"a millisecond past the second",
         {500, 30000},
         30000,
         1501,
         time_verdict::turn_limit_passed,
         1500},
        {"within the turn but past the clock",
         {500, 30000},
         400,
         401,
         time_verdict::match_clock_run_out,
         400},
        {"exactly the time left", {500, 30000}, 400, 400, time_verdict::in_time, 400},
        {"clock already run out", {500, 30000}, -20, 0, time_verdict::match_clock_run_out, 0},
        {"both passed: the turn limit is named",
         {500, 30000},
         1000,
         2000,
         time_verdict::turn_limit_passed,
         1000},
        {"no match clock", {500, 0}, 0, 1400, time_verdict::in_time, 1500},
        {"no turn limit", {0, 30000}, 30000, 20000, time_verdict::in_time, 30000},
        {"no limit at all", {0, 0}, 0, 50000, time_verdict::in_time, 60000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(judge_reply_time(c.rules, c.time_left_ms, c.elapsed_ms), c.verdict) << c.name;
        // The wait is the smaller of the extended turn limit and the time left: 500 + 1000 = 1500
        // against 400 gives 400. It never drops below 0, as the case with -20 left shows. The last
        // argument, 60000, is the wait when neither limit is set.
        EXPECT_EQ(reply_wait_ms(c.rules, c.time_left_ms, 60000), c.wait_ms) << c.name;
    }
}

TEST(match_judge, first_move_is_asked_with_begin_or_a_board_block_marked_for_the_side_to_move) {
    // With no stone on the board there is no block to send.
    EXPECT_EQ(first_move_request({}), "BEGIN\n");
    // One stone: the side to move is the second, so the stone is the other's.
    EXPECT_EQ(first_move_request({{7, 7}}), "BOARD\n7,7,2\nDONE\n");
    // The mark is relative to the engine that is asked: 1 for its own stones, 2 for the other
    // side's. Marks alternate and the last stone is always a 2, as the other side has just moved.
    // So the first stone is marked 1 when their number is even and 2 when it is odd.
    EXPECT_EQ(first_move_request({{7, 7}, {8, 8}}), "BOARD\n7,7,1\n8,8,2\nDONE\n");
    EXPECT_EQ(first_move_request({{7, 7}, {8, 8}, {6, 9}}), "BOARD\n7,7,2\n8,8,1\n6,9,2\nDONE\n");
}

TEST(match_judge, games_open_with_the_settings_in_order_then_each_engines_own) {
    // Both engines get the same driver lines, and infos, indexed by engine, adds the lines meant
    // for one of them only.
    match_settings settings;
    settings.rule = 0;
    settings.times = time_rules{500, 30000};
    const std::string driver_lines =
        "INFO rule 0\nINFO timeout_turn 500\nINFO timeout_match 30000\n"
        "INFO max_memory 367001600\n";
    EXPECT_EQ(game_settings(settings, 0), driver_lines);
    EXPECT_EQ(game_settings(settings, 1), driver_lines);
    // An engine's own lines follow the driver's, even for a key the driver has already sent:
    // max_memory then goes out twice, the engine's own value last.
    settings.infos[0] = {"deep_search 1", "max_memory 67108864"};
    settings.infos[1] = {"max_node 50000"};
    EXPECT_EQ(game_settings(settings, 0),
              driver_lines + "INFO deep_search 1\nINFO max_memory 67108864\n");
    EXPECT_EQ(game_settings(settings, 1), driver_lines + "INFO max_node 50000\n");
    // Under renju the rule comes last, once an engine's own lines have
    // chosen the mode that plays it.
    settings.rule = 4;
    EXPECT_EQ(game_settings(settings, 0),
              "INFO timeout_turn 500\nINFO timeout_match 30000\nINFO max_memory 367001600\n"
              "INFO deep_search 1\nINFO max_memory 67108864\nINFO rule 4\n");
    settings.rule = 0;
    // Time that is overdrawn is reported as 0, not as a negative number. Without a match clock the
    // largest 32-bit value is sent, although the time left passed in is 0.
    EXPECT_EQ(time_left_value(settings.times, 1234), 1234);
    EXPECT_EQ(time_left_value(settings.times, -5), 0);
    EXPECT_EQ(time_left_value(time_rules{500, 0}, 0), 2147483647);
}

TEST(match_judge, openings_are_read_as_offsets_from_the_centre) {
    std::istringstream file(
        "# a comment\n"
        "empty\n"
        "\n"
        "0,0\r\n"
        "  0,0   1,-1 -2,3\n");
    std::vector<opening> openings;
    std::string error;
    ASSERT_TRUE(read_openings(file, openings, error)) << error;
    ASSERT_EQ(openings.size(), 3u);
    EXPECT_EQ(openings[0].line, 2);
    EXPECT_TRUE(openings[0].offsets.empty());
    EXPECT_EQ(openings[2].line, 5);
    std::vector<stone_move> stones;
    // The centre of a 15 x 15 board is (7,7), so the offset -2,3 lands on (5,10). On an even size
    // the lower of the two middle cells is used: size 20 gives 9.
    ASSERT_TRUE(place_opening(openings[2], 15, 1, stones, error)) << error;
    ASSERT_EQ(stones.size(), 3u);
    EXPECT_EQ(stones[0].x, 7);
    EXPECT_EQ(stones[0].y, 7);
    EXPECT_EQ(stones[1].x, 8);
    EXPECT_EQ(stones[1].y, 6);
    EXPECT_EQ(stones[2].x, 5);
    EXPECT_EQ(stones[2].y, 10);
    ASSERT_TRUE(place_opening(openings[1], 20, 1, stones, error)) << error;
    EXPECT_EQ(stones[0].x, 9);
}

TEST(match_judge, bad_openings_are_refused_with_their_line) {
    const struct {
        const char* file;
        const char* error;
    } read_cases[] = {
        {"0,0 1,x\n", "line 1: '1,x' is not an offset dx,dy"},
        {"# only a comment\n", "no opening in the file"},
        {"empty 0,0\n", "line 1: 'empty' stands alone"},
        {"0,0\n\n0,0 1 1\n", "line 3: '1' is not an offset dx,dy"},
    };
    for (const auto& c : read_cases) {
        std::istringstream file(c.file);
        std::vector<opening> openings;
        std::string error;
        EXPECT_FALSE(read_openings(file, openings, error)) << c.file;
        EXPECT_EQ(error, c.error) << c.file;
    }
    // These openings read well and fail only on a board. Whether an offset fits depends on the
    // size: -10 from centre 9 gives -1 on a 20 x 20 board, and 8 from centre 7 gives 15 on a 15 x
    // 15 one. In the last case the first side holds 0,0 to 3,0, and 4,0 would be its fifth.
    const struct {
        const char* file;
        int32_t size;
        const char* error;
    } place_cases[] = {
        {"0,0 0,0\n", 15, "opening on line 1: 0,0 (7,7) is taken"},
        {"0,0 8,0\n", 15, "opening on line 1: 8,0 (15,7) is off the board"},
        {"0,0 -10,0\n", 20, "opening on line 1: -10,0 (-1,9) is off the board"},
        {"0,0 0,1 1,0 1,1 2,0 2,1 3,0 3,1 4,0\n", 15,
         "opening on line 1: 4,0 (11,7) completes five"},
    };
    // Stones alternate with black first, so the position in the list decides the colour. Putting
    // one far stone in front hands the same shape to white, which is how the cases come in pairs.
    // In each of them the stone at 0,0 comes last and completes the shape, so the verdict rests on
    // that stone.
    const struct {
        const char* file;
        int32_t rule;
        const char* error;  // nullptr: placed
    } rule_cases[] = {
        // Black's 0,0 makes two open threes; white's stones stand far off.
        {"-2,0 7,7 -1,0 7,5 0,-2 7,3 0,-1 5,7 0,0\n", 4,
         "opening on line 1: 0,0 (7,7) is a forbidden point for black (three-three)"},
        {"-2,0 7,7 -1,0 7,5 0,-2 7,3 0,-1 5,7 0,0\n", 1, nullptr},
        // The same cell is white's: no forbidden point.
        {"7,7 -2,0 7,5 -1,0 7,3 0,-2 5,7 0,-1 3,7 0,0\n", 4, nullptr},
        // Five or more: black's six no five under renju, white's a five.
        {"-3,0 7,7 -2,0 7,5 -1,0 7,3 1,0 5,7 2,0 3,7 0,0\n", 4,
         "opening on line 1: 0,0 (7,7) is a forbidden point for black (overline)"},
        {"7,7 -3,0 7,5 -2,0 7,3 -1,0 5,7 1,0 3,7 2,0 1,7 0,0\n", 4,
         "opening on line 1: 0,0 (7,7) completes five"},
    };
    for (const auto& c : rule_cases) {
        std::istringstream file(c.file);
        std::vector<opening> openings;
        std::string error;
        ASSERT_TRUE(read_openings(file, openings, error)) << error;
        std::vector<stone_move> stones;
        // A case without an error text has to be placed successfully, and the text is compared
        // only when a refusal is expected.
        EXPECT_EQ(place_opening(openings[0], 15, c.rule, stones, error), c.error == nullptr)
            << c.file;
        if (c.error != nullptr) {
            EXPECT_EQ(error, c.error) << c.file;
        }
    }
    for (const auto& c : place_cases) {
        std::istringstream file(c.file);
        std::vector<opening> openings;
        std::string error;
        // Reading has to succeed here, otherwise the refusal below would not be about placing the
        // stones.
        ASSERT_TRUE(read_openings(file, openings, error)) << error;
        std::vector<stone_move> stones;
        EXPECT_FALSE(place_opening(openings[0], c.size, 1, stones, error)) << c.file;
        EXPECT_EQ(error, c.error) << c.file;
    }
}

TEST(match_judge, committed_openings_fit_every_board_size_under_every_rule) {
    // MAVIK_SOURCE_DIR has to be defined as a string literal, because it is joined to the path at
    // compile time.
    std::ifstream file(MAVIK_SOURCE_DIR "/tools/match/openings.txt");
    std::vector<opening> openings;
    std::string error;
    ASSERT_TRUE(read_openings(file, openings, error)) << error;
    // The smallest board leaves the least room: offsets reach 7 each way from the centre at size
    // 15, but from -9 to 10 at size 20.
    for (int32_t size = 15; size <= 20; ++size) {
        // Rules 0, 1 and 4 judge rows of six and forbidden points differently, so an opening
        // accepted under one may be refused under another. Failures do not stop the loops, so one
        // run names each opening that does not fit.
        for (const int32_t rule : {0, 1, 4}) {
            for (const opening& o : openings) {
                std::vector<stone_move> stones;
                EXPECT_TRUE(place_opening(o, size, rule, stones, error)) << error;
            }
        }
    }
}

}  // namespace
