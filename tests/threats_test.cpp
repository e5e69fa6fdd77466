// The forcing checks of candidate generation, seen through generate_moves:
// the mover's open fours and double threats, and the replies to the
// opponent's open fours and double threats.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/generate_moves.h"
#include "protocol/game_record.h"
#include "search/levels.h"
#include "test_support.h"

using namespace mavik;

namespace {

constexpr int32_t x_player = 1;

struct expected_move {
    int32_t x;
    int32_t y;
    int32_t tag;
};

struct threat_case {
    const char* name;
    int32_t player;
    int32_t depth;
    int32_t level;
    std::optional<int32_t> score = std::nullopt;  // unchecked when left out
    std::vector<expected_move> moves;
    std::vector<const char*> rows;
};

void PrintTo(const threat_case& c, std::ostream* os) { *os << c.name; }

class threats_test : public engine_test, public ::testing::WithParamInterface<threat_case> {};

TEST_P(threats_test, returns_the_forcing_moves_in_order) {
    const threat_case& c = GetParam();
    set_board_rows(c.rows);
    set_level(c.level);
    int32_t before[board_cells];
    for (int32_t i = 0; i < board_cells; ++i)
        before[i] = game.board[i];

    ts output;
    int32_t score = -9999;
    const int32_t count =
        generate_moves(board_position(), c.player, c.depth, levels.in_force, output, score);

    ASSERT_EQ(count, static_cast<int32_t>(c.moves.size()));
    for (int32_t i = 0; i < count; ++i) {
        const move_entry& entry = output.entries[i];
        EXPECT_EQ(entry.x, c.moves[i].x) << "entry " << i;
        EXPECT_EQ(entry.y, c.moves[i].y) << "entry " << i;
        EXPECT_EQ(entry.move_tag, c.moves[i].tag) << "entry " << i;
    }
    if (c.score) {
        EXPECT_EQ(score, *c.score);
    }
    for (int32_t i = 0; i < board_cells; ++i)
        ASSERT_EQ(game.board[i], before[i]) << "cell " << i;
}

// x moves in every case. Level 0 is (2, 2, 2), level 2 (4, 6, 12) for quiet,
// defence and threat depth.
const threat_case threat_cases[] = {
    // Both open threes rate alike, mirrored; the score is what the two open-four
    // cells weigh more for the mover: 2 x (48 - 19).
    {.name = "own_open_four_before_the_opponents_open_three",
     .player = x_player,
     .depth = 0,
     .level = 0,
     .score = 58,
     .moves = {{4, 2, tag_four}, {8, 2, tag_four}},
     .rows =
         {
             "...............",
             "...............",
             ".....xxx.......",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".....ooo.......",
             "...............",
             "...............",
         }},
    // (6,5) makes a four on the row and an open three on the column; the other
    // four cell of the row, (7,5), gives o nothing.
    {.name = "own_double_threat_accepted",
     .player = x_player,
     .depth = 0,
     .level = 0,
     .moves = {{6, 5, tag_four}},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "..oxxx.........",
             "......x........",
             "......x........",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    // o makes a four at (7,5), on x's four line. Beyond the depth limits the
    // mover's fours are all that is left.
    {.name = "own_double_threat_rejected_when_the_four_line_gives_the_opponent_a_four",
     .player = x_player,
     .depth = 3,
     .level = 0,
     .moves = {{6, 5, tag_four}, {7, 5, tag_four}},
     .rows =
         {
             "...............",
             ".......x.......",
             ".......o.......",
             ".......o.......",
             ".......o.......",
             "..oxxx.........",
             "......x........",
             "......x........",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "reply_to_an_open_three",
     .player = x_player,
     .depth = 0,
     .level = 0,
     .moves = {{4, 7, tag_defence}, {8, 7, tag_defence}},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".....ooo.......",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "reply_to_an_open_three_at_any_depth",
     .player = x_player,
     .depth = 9,
     .level = 2,
     .moves = {{4, 7, tag_defence}, {8, 7, tag_defence}},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".....ooo.......",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "reply_to_an_open_three_then_own_fours",
     .player = x_player,
     .depth = 0,
     .level = 0,
     .moves = {{4, 7, tag_defence}, {8, 7, tag_defence}, {3, 0, tag_four}, {4, 0, tag_four}},
     .rows =
         {
             "xxx............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".....ooo.......",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    // The gap is the only open-four cell; the cells just outside the ends
    // follow in walk order.
    {.name = "reply_to_a_split_three",
     .player = x_player,
     .depth = 0,
     .level = 0,
     .moves = {{5, 7, tag_defence}, {3, 7, tag_defence}, {8, 7, tag_defence}},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "....o.oo.......",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    {.name = "reply_near_the_edge_skips_cells_off_the_board",
     .player = x_player,
     .depth = 0,
     .level = 0,
     .moves = {{4, 7, tag_defence}, {0, 7, tag_defence}, {5, 7, tag_defence}},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             ".ooo...........",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    // o's fours (8,7) and (9,7) have one window each and grow nothing else;
    // beyond the depth limits the mover's fours are returned.
    {.name = "simple_opponent_fours_are_no_threat_to_answer",
     .player = x_player,
     .depth = 3,
     .level = 0,
     .moves = {{3, 0, tag_four}, {4, 0, tag_four}},
     .rows =
         {
             "xxx............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "....xooo.......",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    // (6,7) is o's only double threat: a four on the row, an open three on the
    // column (second k 2). Fours of the row, then of the column, then the
    // column's threes; (10,7) on the row, where o makes a three in its own
    // column, is not taken.
    {.name = "reply_on_two_lines_with_the_threes_of_the_second",
     .player = x_player,
     .depth = 0,
     .level = 0,
     .moves = {{6, 7, tag_defence},
               {7, 7, tag_defence},
               {6, 7, tag_defence},
               {6, 6, tag_defence},
               {6, 10, tag_defence},
               {6, 11, tag_defence}},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "..xooo.........",
             "......o........",
             "......o...o....",
             "..........o....",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
    // (6,7) makes two fours (second k 3): (6,3) on the column, where o makes a
    // three in its own row, is not taken.
    {.name = "reply_on_two_lines_without_threes_when_the_second_line_holds_a_four",
     .player = x_player,
     .depth = 0,
     .level = 0,
     .moves = {{6, 7, tag_defence}, {7, 7, tag_defence}, {6, 6, tag_defence}, {6, 7, tag_defence}},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "........oo.....",
             "...............",
             "...............",
             "...............",
             "..xooo.........",
             "......o........",
             "......o........",
             "......o........",
             "......x........",
             "...............",
             "...............",
             "...............",
         }},
    // The diagonal through (6,7) holds two o stones in one window, the column
    // two in three windows: the column is the second line.
    {.name = "second_line_with_the_most_windows",
     .player = x_player,
     .depth = 0,
     .level = 0,
     .moves = {{6, 7, tag_defence},
               {7, 7, tag_defence},
               {6, 7, tag_defence},
               {6, 6, tag_defence},
               {6, 10, tag_defence},
               {6, 11, tag_defence}},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "..xooo.........",
             "......o........",
             "......o........",
             ".........o.....",
             "..........o....",
             "...............",
             "...............",
             "...............",
         }},
    // Both diagonals through (7,7) give o two stones in two windows: the
    // down-right one (index 1) is the second line.
    {.name = "second_line_of_the_lowest_index_on_a_tie",
     .player = x_player,
     .depth = 0,
     .level = 0,
     .moves = {{7, 7, tag_defence},
               {8, 7, tag_defence},
               {7, 7, tag_defence},
               {8, 8, tag_defence},
               {11, 11, tag_defence},
               {12, 12, tag_defence}},
     .rows =
         {
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...............",
             "...xooo........",
             "...............",
             ".....o...o.....",
             "....o.....o....",
             "...............",
             "...............",
             "...............",
             "...............",
         }},
};

INSTANTIATE_TEST_SUITE_P(threats, threats_test, ::testing::ValuesIn(threat_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A reply carries the opponent's rating of its cell: the gap of the split
// three makes an open four for o, the cells outside the ends simple fours.
TEST_F(threats_test, replies_carry_the_opponents_rating) {
    set_board_rows({
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "....o.oo.......",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
    });
    set_level(0);
    ts output;
    int32_t score = 0;
    ASSERT_EQ(generate_moves(board_position(), x_player, 0, levels.in_force, output, score), 3);
    const cell_rating expected[3] = {{3, 2, 0, 0}, {3, 1, 0, 0}, {3, 1, 0, 0}};
    for (int32_t i = 0; i < 3; ++i) {
        const cell_rating& rating = output.entries[i].rating;
        EXPECT_EQ(rating.best_run, expected[i].best_run) << "entry " << i;
        EXPECT_EQ(rating.run_windows, expected[i].run_windows) << "entry " << i;
        EXPECT_EQ(rating.combination, expected[i].combination) << "entry " << i;
        EXPECT_EQ(rating.direction, expected[i].direction) << "entry " << i;
    }
}

}  // namespace
