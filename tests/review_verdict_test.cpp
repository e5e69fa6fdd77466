// The review's judgement: the verdict on a move from the values before and
// after it, and the values the engine gives positions, forced moves
// included.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tools/review/review.h"

namespace {

using namespace mavik::review;

struct verdict_case {
    const char* name;
    int32_t vb;
    int32_t vp;
    bool same_move;
    verdict expected;
};

void PrintTo(const verdict_case& c, std::ostream* os) { *os << c.name; }

const verdict_case verdict_cases[] = {
    {"the_engines_move_even_when_it_loses", -1020, -1020, true, verdict::engine},
    {"the_engines_move_when_the_values_differ", 30, -200, true, verdict::engine},
    {"better_than_the_engine", 10, 25, false, verdict::good},
    {"as_good_as_the_engine", -7, -7, false, verdict::good},
    {"loss_of_one", 0, -1, false, verdict::inaccuracy},
    {"loss_of_20", 15, -5, false, verdict::inaccuracy},
    {"loss_of_21", 15, -6, false, verdict::mistake},
    {"loss_of_60", 40, -20, false, verdict::mistake},
    {"loss_of_61", 40, -21, false, verdict::blunder},
    {"a_win_given_up", 1015, 107, false, verdict::missed_win},
    {"a_win_at_the_threshold_given_up", 512, 511, false, verdict::missed_win},
    {"a_slower_win_is_no_miss", 1019, 1013, false, verdict::inaccuracy},
    {"a_win_kept_at_the_threshold", 600, 512, false, verdict::blunder},
    {"a_win_given_up_for_a_loss_is_missed", 1015, -1015, false, verdict::missed_win},
    {"a_lost_position_made", 25, -1016, false, verdict::lost},
    {"lost_at_the_threshold", -511, -512, false, verdict::lost},
    {"already_lost_loses_faster", -1012, -1014, false, verdict::inaccuracy},
    {"already_lost_at_the_threshold", -512, -600, false, verdict::blunder},
    {"a_five_where_the_engine_saw_a_slower_win", 1019, 1023, false, verdict::good},
};

class verdicts : public ::testing::TestWithParam<verdict_case> {};

TEST_P(verdicts, follow_the_values) {
    const verdict_case& c = GetParam();
    EXPECT_STREQ(verdict_name(classify(c.vb, c.vp, c.same_move)), verdict_name(c.expected));
}

INSTANTIATE_TEST_SUITE_P(review, verdicts, ::testing::ValuesIn(verdict_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(review_lines, keep_their_columns) {
    reviewed_move m;
    m.number = 7;
    m.colour = 'W';
    m.played = {4, 12};
    m.engine = {15, 11};
    m.vp = -1016;
    m.vb = 25;
    m.judged = verdict::lost;
    EXPECT_EQ(move_line(m), "  7 W  4,12 15,11  -1016     25 lost\n");
    game_review review;
    review.moves = {m};
    EXPECT_EQ(side_summary(review, 'W'),
              "white: 1 moves, 0 engine, 0 good, 0 inaccuracies, 0 mistakes, 0 blunders, 0 "
              "missed wins, lost at move 7\n");
    EXPECT_EQ(side_summary(review, 'B'),
              "black: 0 moves, 0 engine, 0 good, 0 inaccuracies, 0 mistakes, 0 blunders, 0 "
              "missed wins\n");
}

TEST(position_commands, mark_the_first_players_stones_1) {
    position_judge judge(16, 1, search_mode{true, 500, 0});
    EXPECT_EQ(judge.commands({{7, 7}, {8, 8}, {9, 9}}),
              "START 16\nINFO rule 1\nINFO deep_search 1\nINFO max_node 500\nBOARD\n7,7,1\n"
              "8,8,2\n9,9,1\nDONE\n");
    position_judge levels(15, 0, search_mode{false, 0, 4});
    EXPECT_EQ(levels.commands({}),
              "START 15\nINFO rule 0\nINFO timeout_turn 2000000000\nBOARD\nDONE\n");
}

struct value_case {
    const char* name;
    std::vector<record_move> stones;
    int32_t rule;
    record_move move;  // the engine's move, (-1,-1) for none
    int32_t low;       // the value lies within [low, high]
    int32_t high;
    int32_t runs;  // engine runs it takes
};

void PrintTo(const value_case& c, std::ostream* os) { *os << c.name; }

// Black: a row at y = 7 from x = 3, white answering at y = 9 from x = 3.
std::vector<record_move> row_game(int32_t black, int32_t white) {
    std::vector<record_move> stones;
    for (int32_t i = 0; i < black || i < white; ++i) {
        if (i < black) stones.push_back({3 + i, 7});
        if (i < white) stones.push_back({3 + i, 9});
    }
    return stones;
}

std::vector<record_move> with(std::vector<record_move> stones, record_move m) {
    stones.push_back(m);
    return stones;
}

const value_case value_cases[] = {
    // Black to move with an open four: the five, played without a search.
    {"own_four_makes_five", row_game(4, 4), 1, {2, 7}, 1023, 1023, 1},
    // White to move against an open four: a block, forced, and black's five
    // after it (a second run): lost.
    {"open_four_against", row_game(4, 3), 1, {2, 7}, -1023, -1023, 2},
    // A five already on the board: lost without asking the engine.
    {"five_on_the_board", with(row_game(4, 4), {7, 7}), 0, {-1, -1}, -1023, -1023, 0},
    // Six in a row under rule 1 is no five, under rule 0 it is.
    {"six_under_rule_0",
     with(with(with(row_game(4, 4), {8, 7}), {0, 0}), {7, 7}),
     0,
     {-1, -1},
     -1023,
     -1023,
     0},
    // A quiet opening: searched, a static value.
    {"quiet_opening", {{7, 7}, {8, 8}}, 1, {-2, -2}, -200, 200, 1},
};

class position_values : public ::testing::TestWithParam<value_case> {};

TEST_P(position_values, come_from_the_engine_or_the_board) {
    const value_case& c = GetParam();
    position_judge judge(15, c.rule, search_mode{true, 2000, 0});
    int32_t value = 0;
    record_move move;
    std::string error;
    ASSERT_TRUE(judge.value(c.stones, value, move, error)) << error;
    EXPECT_GE(value, c.low);
    EXPECT_LE(value, c.high);
    if (c.move.x >= -1) {
        EXPECT_EQ(move.x, c.move.x);
        EXPECT_EQ(move.y, c.move.y);
    }
    EXPECT_EQ(judge.engine_runs(), c.runs);
    // Asked again, the answer is remembered.
    int32_t again = 0;
    ASSERT_TRUE(judge.value(c.stones, again, move, error)) << error;
    EXPECT_EQ(again, value);
    EXPECT_EQ(judge.engine_runs(), c.runs);
}

INSTANTIATE_TEST_SUITE_P(review, position_values, ::testing::ValuesIn(value_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
