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

// One judgement to check: vb is the value with the engine's move and vp the value after the move
// played, both from the mover's side, so the loss is vb - vp. With vb 15 and vp -6 the loss is 21.
struct verdict_case {
    const char* name;
    int32_t vb;
    int32_t vp;
    bool same_move;
    verdict expected;
    // Rows that leave this out are judged on design_scale; the strong rows must name strong_scale,
    // or their tenfold values would be held against the wrong limits.
    const value_scale* scale = &design_scale;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in its
// messages, where it would otherwise dump the struct's raw bytes.
void PrintTo(const verdict_case& c, std::ostream* os) { *os << c.name; }

// The rows pin the order of the tests as well as the limits. The engine's own move comes first,
// whatever the values; then no loss is good; then a win dropped below 512 is missed; then a fall
// to -512 or lower is lost; only then do the limits of 20 and 60 count. So 1015 to -1015 is a
// missed win and not lost, -511 to -512 is lost though it costs one point, and 600 to 512 keeps
// the win but loses 88, a blunder.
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
    // The strong search's values: ten times as fine, wins from 29000.
    {"strong_loss_of_200", 150, -50, false, verdict::inaccuracy, &strong_scale},
    {"strong_loss_of_201", 150, -51, false, verdict::mistake, &strong_scale},
    {"strong_loss_of_600", 300, -300, false, verdict::mistake, &strong_scale},
    {"strong_loss_of_601", 300, -301, false, verdict::blunder, &strong_scale},
    {"strong_static_value_past_the_old_threshold_is_no_win", 1200, 300, false, verdict::blunder,
     &strong_scale},
    {"strong_a_win_at_the_threshold_given_up", 29000, 28999, false, verdict::missed_win,
     &strong_scale},
    {"strong_the_quicker_win_of_the_engines_line", 29983, 29983, false, verdict::good,
     &strong_scale},
    {"strong_a_slower_win_is_no_miss", 29991, 29975, false, verdict::inaccuracy, &strong_scale},
    {"strong_lost_at_the_threshold", -28999, -29000, false, verdict::lost, &strong_scale},
    {"strong_a_five_where_the_engine_saw_a_slower_win", 29983, 29999, false, verdict::good,
     &strong_scale},
};

class verdicts : public ::testing::TestWithParam<verdict_case> {};

// Comparing the names instead of the enum values makes a failure show both verdicts as words.
TEST_P(verdicts, follow_the_values) {
    const verdict_case& c = GetParam();
    EXPECT_STREQ(verdict_name(classify(c.vb, c.vp, c.same_move, *c.scale)),
                 verdict_name(c.expected));
}

// The row's name becomes part of the test's name, so it must be unique in its table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(review, verdicts, ::testing::ValuesIn(verdict_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds a finished record without calling classify: the verdict is whatever the caller passes, so
// the printing tests don't depend on the judging. Mind the order of the arguments: vp comes before
// vb here, the reverse of verdict_case.
reviewed_move judged_move(int32_t number, record_move played, record_move engine, int32_t vp,
                          int32_t vb, int32_t vp_plies, int32_t vb_plies, verdict judged) {
    reviewed_move m;
    m.number = number;
    // Black moves first, so odd numbers are black: move 9 gives B, move 8 gives W.
    m.colour = number % 2 == 1 ? 'B' : 'W';
    m.played = played;
    m.engine = engine;
    m.vp = vp;
    m.vb = vb;
    m.vp_plies = vp_plies;
    m.vb_plies = vb_plies;
    m.judged = judged;
    return m;
}

struct line_case {
    const char* name;
    reviewed_move move;
    const char* line;
};

void PrintTo(const line_case& c, std::ostream* os) { *os << c.name; }

// A move of the record's opening, which has no judgement. The engine's move, the values and the
// verdict keep their defaults, and the opening flag makes move_line print dashes in their columns.
reviewed_move opening_stone(int32_t number, record_move played) {
    reviewed_move m;
    m.number = number;
    m.colour = number % 2 == 1 ? 'B' : 'W';
    m.played = played;
    m.opening = true;
    return m;
}

// Each line holds the number, colour, move played, engine's move, vp, vb and the verdict. A
// distance is printed only where its plies are not 0, so -1016 with 0 plies is plainly "lost"
// while -29995 with 5 plies adds "loss in 5". On the strong scale the two agree: 30000 - 17 is
// 29983, a win in 17. When the move played is the engine's own, the bracketed engine distance is
// left out, as it would repeat the first.
const line_case line_cases[] = {
    {"static_values", judged_move(8, {4, 12}, {15, 11}, -1016, 25, 0, 0, verdict::lost),
     "  8 W  4,12 15,11  -1016     25 lost\n"},
    {"a_loss_proven_after_the_move",
     judged_move(18, {4, 12}, {5, 11}, -29995, 25, 5, 0, verdict::lost),
     " 18 W  4,12  5,11 -29995     25 lost, loss in 5\n"},
    {"a_win_the_engine_proved_and_the_move_gave_up",
     judged_move(9, {6, 8}, {7, 8}, 1654, 29983, 0, 17, verdict::missed_win),
     "  9 B   6,8   7,8   1654  29983 missed win (engine: win in 17)\n"},
    {"both_proven", judged_move(23, {5, 9}, {3, 6}, 29991, 29993, 9, 7, verdict::inaccuracy),
     " 23 B   5,9   3,6  29991  29993 inaccuracy, win in 9 (engine: win in 7)\n"},
    {"the_engines_move_shows_its_distance_once",
     judged_move(29, {4, 6}, {4, 6}, 29999, 29999, 1, 1, verdict::engine),
     " 29 B   4,6   4,6  29999  29999 engine, win in 1\n"},
    {"an_opening_stone", opening_stone(2, {7, 9}),
     "  2 W   7,9     -      -      - opening move\n"},
};

class review_lines : public ::testing::TestWithParam<line_case> {};

// The match is exact, padding and final line feed included: the number is set 3 wide, each move 5
// and each value 6.
TEST_P(review_lines, keep_their_columns) { EXPECT_EQ(move_line(GetParam().move), GetParam().line); }

INSTANTIATE_TEST_SUITE_P(review, review_lines, ::testing::ValuesIn(line_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(review_summaries, count_the_judged_moves) {
    game_review review;
    review.opening = 3;
    review.moves = {opening_stone(1, {7, 7}), opening_stone(2, {7, 9}), opening_stone(3, {7, 10}),
                    judged_move(4, {6, 8}, {5, 5}, -357, -352, 0, 0, verdict::inaccuracy)};
    // Moves 5 and 6 are the engine's and 7 is lost. With move 4 an inaccuracy, white has 4 and 6,
    // black 5 and 7. The three opening stones enter neither side's count, and the lost move shows
    // up in the total and the closing words but in none of the counts between.
    for (int32_t number = 5; number <= 7; ++number)
        review.moves.push_back(judged_move(number, {number, 0}, {number, 0}, 0, 0, 0, 0,
                                           number == 7 ? verdict::lost : verdict::engine));
    EXPECT_EQ(side_summary(review, 'W'),
              "white: 2 moves, 1 engine, 0 good, 1 inaccuracies, 0 mistakes, 0 blunders, 0 "
              "missed wins\n");
    EXPECT_EQ(side_summary(review, 'B'),
              "black: 2 moves, 1 engine, 0 good, 0 inaccuracies, 0 mistakes, 0 blunders, 0 "
              "missed wins, lost at move 7\n");
    const std::string text = review_text(review);
    // The search string runs on into the next paragraph, so it also checks that a blank line
    // stands on both sides of the note and that black's summary comes first.
    EXPECT_NE(text.find("\nmoves 1 to 3 are the record's opening: not judged\n\nblack: 2 moves"),
              std::string::npos)
        << text;
    review.opening = 1;
    // Drops the stones numbered 2 and 3, the end of the range being exclusive, so that one opening
    // stone is left and the note must take its singular form.
    review.moves.erase(review.moves.begin() + 1, review.moves.begin() + 3);
    EXPECT_NE(review_text(review).find("\nmove 1 is the record's opening: not judged\n"),
              std::string::npos);
}

TEST(review_summaries, name_the_lost_move) {
    reviewed_move m = judged_move(7, {4, 12}, {15, 11}, -1016, 25, 0, 0, verdict::lost);
    // judged_move made move 7 black; setting it to white shows that side_summary sorts by the
    // stored colour and not by whether the number is odd.
    m.colour = 'W';
    game_review review;
    review.moves = {m};
    EXPECT_EQ(side_summary(review, 'W'),
              "white: 1 moves, 0 engine, 0 good, 0 inaccuracies, 0 mistakes, 0 blunders, 0 "
              "missed wins, lost at move 7\n");
    EXPECT_EQ(side_summary(review, 'B'),
              "black: 0 moves, 0 engine, 0 good, 0 inaccuracies, 0 mistakes, 0 blunders, 0 "
              "missed wins\n");
}

TEST(position_commands, name_the_search_and_mark_the_first_players_stones_1) {
    position_judge deep(16, 1, search_mode{search_kind::deep, 500, 4});
    // The third field follows the order of play, not a colour: the first, third and later odd
    // stones get 1, the others 2.
    EXPECT_EQ(deep.commands({{7, 7}, {8, 8}, {9, 9}}),
              "START 16\nINFO rule 1\nINFO deep_search 1\nINFO max_node 500\nBOARD\n7,7,1\n"
              "8,8,2\n9,9,1\nDONE\n");
    // A default search_mode is the strong search with 100000 nodes, seen here as deep_search 2 and
    // max_node 100000.
    position_judge strong(20, 0, search_mode{});
    EXPECT_EQ(strong.commands({{0, 19}}),
              "START 20\nINFO rule 0\nINFO deep_search 2\nINFO max_node 100000\nBOARD\n0,19,1\n"
              "DONE\n");
    // The levels search sends neither deep_search nor max_node. It steers by time alone: a huge
    // limit for level 4, and 0 for level 0 below.
    position_judge levels(15, 0, search_mode{search_kind::levels, 0, 4});
    EXPECT_EQ(levels.commands({}),
              "START 15\nINFO rule 0\nINFO timeout_turn 2000000000\nBOARD\nDONE\n");
    position_judge level_0(15, 0, search_mode{search_kind::levels, 0, 0});
    EXPECT_EQ(level_0.commands({}), "START 15\nINFO rule 0\nINFO timeout_turn 0\nBOARD\nDONE\n");
    // Renju is played by the strong search only: the rule follows it.
    position_judge renju(15, 4, search_mode{search_kind::strong, 500, 4});
    EXPECT_EQ(renju.commands({{7, 7}}),
              "START 15\nINFO deep_search 2\nINFO max_node 500\nINFO rule 4\nBOARD\n7,7,1\n"
              "DONE\n");
}

// A position and what the judge must say of it. The value is from the side to move, which follows
// from the number of stones: even means black, odd means white.
struct value_case {
    const char* name;
    search_kind search;
    std::vector<record_move> stones;
    int32_t rule;
    record_move move;  // the engine's move, (-1,-1) for none, (-2,-2) for any
    int32_t low;       // the value lies within [low, high]
    int32_t high;
    int32_t plies;  // to the five, of a proven value; 0 for none
    int32_t runs;   // engine runs it takes
};

void PrintTo(const value_case& c, std::ostream* os) { *os << c.name; }

// Black: a row at y = 7 from x = 3, white answering at y = 9 from x = 3.
std::vector<record_move> row_game(int32_t black, int32_t white) {
    // Stones are listed in order of play, black before white in each round, since colour is read
    // from the order. That holds only if white equals black or is one less: (4, 3) gives seven
    // stones, ending on black's, with white to move.
    std::vector<record_move> stones;
    for (int32_t i = 0; i < black || i < white; ++i) {
        if (i < black) stones.push_back({3 + i, 7});
        if (i < white) stones.push_back({3 + i, 9});
    }
    return stones;
}

// Takes the list by value, so the caller's stays as it was. The new stone's colour follows from
// its place: after row_game(4, 4) comes the ninth stone, black's, and 7,7 fills x = 3 to 7. In the
// six case 0,0 is white's stone between black's 8,7 and 7,7.
std::vector<record_move> with(std::vector<record_move> stones, record_move m) {
    stones.push_back(m);
    return stones;
}

constexpr search_kind deep = search_kind::deep;
constexpr search_kind strong = search_kind::strong;

// Strong values count the distance: 30000 less the plies, so 29999 for a five at once, -29998 for
// a loss in 2 and -30000 for a five already there. The deep search's values for the forced cases
// stay at 1023 or -1023 whatever the plies.
const value_case value_cases[] = {
    // Black to move with an open four: the five, played without a search.
    {"own_four_makes_five", deep, row_game(4, 4), 1, {2, 7}, 1023, 1023, 1, 1},
    {"strong_own_four_makes_five", strong, row_game(4, 4), 1, {-2, -2}, 29999, 29999, 1, 1},
    // White to move against an open four: a block, forced, and black's five
    // after it (a second run): lost.
    {"open_four_against", deep, row_game(4, 3), 1, {2, 7}, -1023, -1023, 2, 2},
    {"strong_open_four_against", strong, row_game(4, 3), 1, {-2, -2}, -29998, -29998, 2, 2},
    // A five already on the board: lost without asking the engine.
    {"five_on_the_board", deep, with(row_game(4, 4), {7, 7}), 0, {-1, -1}, -1023, -1023, 0, 0},
    {"strong_five_on_the_board",
     strong,
     with(row_game(4, 4), {7, 7}),
     0,
     {-1, -1},
     -30000,
     -30000,
     0,
     0},
    // Six in a row under rule 1 is no five, under rule 0 it is.
    {"six_under_rule_0",
     deep,
     with(with(with(row_game(4, 4), {8, 7}), {0, 0}), {7, 7}),
     0,
     {-1, -1},
     -1023,
     -1023,
     0,
     0},
    // Black to move with an open three against one: the open four, a block
    // and the five. The strong search proves the win in three plies; the
    // deep search values it by its depth and says no distance.
    {"strong_open_three_to_move", strong, row_game(3, 3), 1, {-2, -2}, 29997, 29997, 3, 1},
    {"open_three_to_move", deep, row_game(3, 3), 1, {-2, -2}, 512, 1023, 0, 1},
    // Black's last stone 7,7 makes two open threes: under renju it has lost
    // on the spot, without asking the engine; under rule 0 the engine is
    // asked, and white cannot stop both threes: a loss in 4.
    {"strong_forbidden_point_on_the_board",
     strong,
     {{5, 7}, {10, 10}, {6, 7}, {10, 12}, {7, 5}, {12, 10}, {7, 6}, {12, 12}, {7, 7}},
     4,
     {-1, -1},
     30000,
     30000,
     0,
     0},
    {"strong_the_same_point_under_rule_0",
     strong,
     {{5, 7}, {10, 10}, {6, 7}, {10, 12}, {7, 5}, {12, 10}, {7, 6}, {12, 12}, {7, 7}},
     0,
     {-2, -2},
     -29996,
     -29996,
     4,
     1},
    // A quiet opening: searched, a static value.
    {"quiet_opening", deep, {{7, 7}, {8, 8}}, 1, {-2, -2}, -200, 200, 0, 1},
    {"strong_quiet_opening", strong, {{7, 7}, {8, 8}}, 1, {-2, -2}, -2000, 2000, 0, 1},
};

class position_values : public ::testing::TestWithParam<value_case> {};

TEST_P(position_values, come_from_the_engine_or_the_board) {
    const value_case& c = GetParam();
    // Each row gets a judge of its own, so the run count starts afresh and no answer is carried
    // over from another row.
    position_judge judge(15, c.rule, search_mode{c.search, 2000, 4});
    judged_value judged;
    std::string error;
    // An ASSERT, not an EXPECT: without a value the checks below would read results that were
    // never filled in.
    ASSERT_TRUE(judge.value(c.stones, judged, error)) << error;
    EXPECT_GE(judged.value, c.low);
    EXPECT_LE(judged.value, c.high);
    EXPECT_EQ(judged.plies, c.plies);
    // From -1 up the move must match exactly, which covers (-1,-1) for no move. A row with -2
    // accepts any move, but there must be one.
    if (c.move.x >= -1) {
        EXPECT_EQ(judged.move.x, c.move.x);
        EXPECT_EQ(judged.move.y, c.move.y);
    } else {
        EXPECT_GE(judged.move.x, 0);
    }
    EXPECT_EQ(judge.engine_runs(), c.runs);
    // Asked again, the answer is remembered.
    judged_value again;
    ASSERT_TRUE(judge.value(c.stones, again, error)) << error;
    EXPECT_EQ(again.value, judged.value);
    EXPECT_EQ(again.plies, judged.plies);
    // The count must not have grown: a second answer that cost another engine run would fail here
    // even with equal values.
    EXPECT_EQ(judge.engine_runs(), c.runs);
}

INSTANTIATE_TEST_SUITE_P(review, position_values, ::testing::ValuesIn(value_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
