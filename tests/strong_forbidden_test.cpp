// Renju's forbidden points: drawn positions with the answer, the same
// answer from the position, from a game grid and from the plain reading;
// the kept answer against the plain one over random renju games; the
// search as black never choosing a forbidden point, and choosing the same
// move twice.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/board.h"
#include "search/search_budget.h"
#include "search/time_plan.h"
#include "strong/forbidden.h"
#include "strong/plain_patterns.h"
#include "strong/position.h"
#include "strong/search.h"
#include "strong/strong_search.h"
#include "strong/threat_search.h"
#include "strong/trans_table.h"

using namespace mavik;
using namespace mavik::strong;

namespace {

constexpr int32_t drawn_size = 15;
using grid = std::array<int32_t, board_cells>;

// Rows y = 0, 1, ... of a 15 x 15 board (rows left out and the ends of
// short rows are empty); character x of a row is cell (x, y): 'x' black,
// 'o' white, '*' the empty cell asked about, '.' empty.
grid grid_of(const std::vector<const char*>& rows, int32_t& asked) {
    grid g{};
    asked = -1;
    for (int32_t y = 0; y < static_cast<int32_t>(rows.size()); ++y) {
        const int32_t n = static_cast<int32_t>(std::strlen(rows[y]));
        for (int32_t x = 0; x < n && x < drawn_size; ++x) {
            const char ch = rows[y][x];
            g[cell_index(x, y)] = ch == 'x' ? 1 : ch == 'o' ? -1 : 0;
            if (ch == '*') asked = cell_index(x, y);
        }
    }
    return g;
}

struct forbidden_case {
    const char* name;
    std::vector<const char*> rows;
    forbidden_kind kind;  // none: allowed
};

// clang-format off
const forbidden_case forbidden_cases[] = {
    {"two open threes", {
        "", "", "",
        ".......x",
        ".......x",
        ".....xx*"}, forbidden_kind::three_three},
    {"a split three and a three", {
        "", "", "",
        ".......x",
        ".......x",
        "....x.x*"}, forbidden_kind::three_three},
    // The horizontal three becomes a straight four only on 8,5, where
    // black would make six: a false three, so one three is left.
    {"a false three-three: the straight four's point is an overline", {
        "", "",
        "........x",
        ".......xx",
        ".......xx",
        "...o.xx*",
        "........x",
        "........x"}, forbidden_kind::none},
    // 4,5 would make a straight four but six with 1,5; 7,5 leaves a four
    // closed by 8,5: no straight four, so no three.
    {"a three whose straight four would be an overline is no three", {
        "", "", "",
        "......x",
        "......x",
        ".x..xx*.o"}, forbidden_kind::none},
    // 8,5 would make the horizontal three straight, but it is a five for
    // black already: the game ends there, and the three does not count.
    {"a three whose straight-four point is a five", {
        "", "", "",
        ".......x",
        ".......x",
        "...o.xx*",
        "........x",
        "........x",
        "........x",
        "........x",
        "........o"}, forbidden_kind::none},
    {"two fours on one line", {
        "", "", "", "", "",
        "...x.x*x.x"}, forbidden_kind::four_four},
    {"two fours on two lines", {
        "",
        ".......o",
        ".......x",
        ".......x",
        ".......x",
        "...oxxx*"}, forbidden_kind::four_four},
    {"a four and an open three", {
        "", "", "",
        ".......x",
        ".......x",
        "...oxxx*"}, forbidden_kind::none},
    {"a four and two open threes", {
        "", "", "",
        ".....x.x",
        "......xx",
        "...oxxx*"}, forbidden_kind::three_three},
    {"an overline", {
        "", "", "", "", "",
        "..xxx*xx"}, forbidden_kind::overline},
    {"an overline and a five on another line", {
        "",
        ".....x",
        ".....x",
        ".....x",
        ".....x",
        "..xxx*xx"}, forbidden_kind::none},
    {"a five with two fours", {
        "",
        "",
        ".....x..x",
        ".....x.x",
        ".....xx",
        ".xxxx*"}, forbidden_kind::none},
    {"exactly five on the edge", {
        "xxxx*o"}, forbidden_kind::none},
    // The vertical three would become straight on 7,2 or 7,6, both of
    // them overlines for black: it is false, and one three is left.
    {"a three whose straight-four points are both forbidden", {
        "", "",
        "....xxx.xx",
        ".......x",
        ".......x",
        ".....xx*",
        "....xxx.xx"}, forbidden_kind::none},
    {"the same three with one of its points allowed", {
        "", "",
        "....xxx.xx",
        ".......x",
        ".......x",
        ".....xx*",
        "....xx..xx"}, forbidden_kind::three_three},
};
// clang-format on

class forbidden_point : public ::testing::TestWithParam<forbidden_case> {};

TEST_P(forbidden_point, the_position_the_grid_and_the_plain_reading_agree_with_the_drawing) {
    const forbidden_case& t = GetParam();
    int32_t asked = -1;
    const grid g = grid_of(t.rows, asked);
    ASSERT_GE(asked, 0) << "no '*' in the drawing";
    const int32_t x = asked / board_stride;
    const int32_t y = asked % board_stride;
    const bool forbidden = t.kind != forbidden_kind::none;
    EXPECT_EQ(forbidden_kind_on_grid(g.data(), drawn_size, x, y), t.kind) << "grid";
    auto pos = std::make_unique<position>();
    set_from_grid(*pos, g.data(), drawn_size, renju_rule, 1);
    const int32_t c = cell_at(x, y);
    EXPECT_EQ(forbidden_for(*pos, c, 0), forbidden) << "position";
    EXPECT_EQ(plain_renju_point(*pos, c).forbidden, forbidden) << "plain reading";
    EXPECT_FALSE(forbidden_for(*pos, c, 1)) << "white is never forbidden";
    std::string why;
    EXPECT_TRUE(matches_plain(*pos, why)) << why;
}

INSTANTIATE_TEST_SUITE_P(drawn, forbidden_point, ::testing::ValuesIn(forbidden_cases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// White's same shapes are no forbidden points: its double threes and
// fours stay threats, its six a five.
TEST(forbidden_point, white_plays_every_shape_black_may_not) {
    // clang-format off
    const std::vector<std::pair<std::vector<const char*>, cell_class>> shapes = {
        {{"", "", "", ".......o", ".......o", ".....oo*"}, c_three_three},
        {{"", "", "", "", "", "...o.o*o.o"}, c_flex_four},
        {{"", "", "", "", "", "..ooo*oo"}, c_five},
    };
    // clang-format on
    auto pos = std::make_unique<position>();
    for (const auto& [rows, expected] : shapes) {
        int32_t asked = -1;
        const grid g = grid_of(rows, asked);
        set_from_grid(*pos, g.data(), drawn_size, renju_rule, -1);
        const int32_t c = cell_at(asked / board_stride, asked % board_stride);
        EXPECT_EQ(pos->cells[c].cls[1], expected) << rows.back();
    }
}

// White's four whose one block is a forbidden point wins: black cannot
// take it. Under rule 0, with the same stones, black blocks and white has
// nothing more.
TEST(forbidden_point, a_four_blocked_only_on_a_forbidden_point_wins_for_white) {
    int32_t asked = -1;
    const grid g = grid_of({"..x", "...o", "....o", ".....o.x", "......*x", ".....xx"}, asked);
    auto pos = std::make_unique<position>();
    threat_search ts;
    int64_t nodes = 0;
    ts.nodes = &nodes;
    for (const int32_t rule : {renju_rule, 0}) {
        SCOPED_TRACE("rule " + std::to_string(rule));
        set_from_grid(*pos, g.data(), drawn_size, rule, -1);
        ts.node_limit = nodes + 10000;
        new_threat_age(ts);
        const int32_t plies = find_vcf(*pos, ts, 10);
        if (rule == renju_rule) {
            EXPECT_EQ(plies, 3);
            EXPECT_EQ(ts.line[0], cell_at(asked / board_stride, asked % board_stride));
            EXPECT_TRUE(forbidden_for(*pos, cell_at(7, 5), 0));
        } else {
            EXPECT_EQ(plies, 0);
        }
    }
}

// Black's five that also makes six on another line wins, but c-gomoku-cli
// judges it an overline: another five is played if black has one.
TEST(forbidden_point, black_prefers_a_five_that_makes_no_six) {
    // clang-format off
    const std::vector<const char*> two_fives = {
        "..........o",
        "..........x",
        ".....x....x",
        ".....x....x",
        ".....x....x",
        "oxxxx*",
        ".....x",
        ".....x"};
    const std::vector<const char*> one_five = {
        "", "",
        ".....x",
        ".....x",
        ".....x",
        "oxxxx*",
        ".....x",
        ".....x"};
    // clang-format on
    int32_t asked = -1;
    const grid both = grid_of(two_fives, asked);
    const cell other = strong_choose_move(both.data(), drawn_size, renju_rule, 1);
    EXPECT_EQ(other.x, 10);
    EXPECT_EQ(other.y, 5);
    const grid only = grid_of(one_five, asked);
    const cell six_too = strong_choose_move(only.data(), drawn_size, renju_rule, 1);
    EXPECT_EQ(six_too.x, 5);
    EXPECT_EQ(six_too.y, 5);
}

// Black facing a four it may block only on a forbidden point has lost: it
// plays an allowed cell, not the block.
TEST(forbidden_point, black_never_blocks_on_a_forbidden_point) {
    int32_t asked = -1;
    const grid g =
        grid_of({"", "", ".....x", ".....o", ".....o", ".....o", ".....o", "..xxx*xx"}, asked);
    const cell move = strong_choose_move(g.data(), drawn_size, renju_rule, 1);
    EXPECT_FALSE(move.x == 5 && move.y == 7);
    EXPECT_EQ(g[cell_index(move.x, move.y)], 0);
    EXPECT_FALSE(forbidden_on_grid(g.data(), drawn_size, move.x, move.y));
    // Under rule 0 the same cell is a five for black, and black takes it.
    const cell five = strong_choose_move(g.data(), drawn_size, 0, 1);
    EXPECT_EQ(five.x, 5);
    EXPECT_EQ(five.y, 7);
}

// --- Random renju games.

constexpr uint32_t game_seed = 20261226;

// A random empty cell near a stone (anywhere on an empty board), one that
// the side to move may play.
int32_t random_allowed_move(const position& pos, std::mt19937& rng) {
    std::vector<int32_t> cells;
    for (int32_t x = 0; x < pos.size; ++x) {
        for (int32_t y = 0; y < pos.size; ++y) {
            const int32_t c = cell_at(x, y);
            if (pos.stone[c] == empty_stone && (pos.near[c] > 0 || pos.stone_total == 0) &&
                !forbidden_for(pos, c, pos.side_to_move))
                cells.push_back(c);
        }
    }
    return cells.empty() ? -1 : cells[rng() % cells.size()];
}

grid grid_of_position(const position& pos) {
    grid g{};
    for (int32_t x = 0; x < pos.size; ++x) {
        for (int32_t y = 0; y < pos.size; ++y) {
            const uint8_t s = pos.stone[cell_at(x, y)];
            if (s != empty_stone) g[cell_index(x, y)] = s == stone_of(0) ? 1 : -1;
        }
    }
    return g;
}

// Random games played and taken back, each position checked against the
// plain computation (which reads every unsettled point from the stones on
// its own) and every empty cell's answer against the grid's; the games
// must meet forbidden points and false threes, or they test nothing.
TEST(forbidden_point, the_kept_answer_follows_play_and_undo) {
    std::mt19937 rng(game_seed);
    auto pos = std::make_unique<position>();
    std::string why;
    int32_t forbidden_seen = 0;
    int32_t allowed_double_threes_seen = 0;
    for (int32_t g = 0; g < 40; ++g) {
        const int32_t size = g % 2 == 0 ? 15 : 20;
        set_empty(*pos, size, renju_rule);
        const int32_t length = 30 + static_cast<int32_t>(rng() % 90);
        for (int32_t step = 0; pos->move_count < length; ++step) {
            if (pos->move_count > 0 && rng() % 5 == 0) {
                undo(*pos);
            } else {
                const int32_t m = random_allowed_move(*pos, rng);
                if (m < 0 || has(*pos, 0, c_five) || has(*pos, 1, c_five)) break;
                play(*pos, m);
            }
            ASSERT_TRUE(matches_plain(*pos, why)) << why << ", game " << g << " step " << step;
            const grid board = grid_of_position(*pos);
            for (int32_t x = 0; x < size; ++x) {
                for (int32_t y = 0; y < size; ++y) {
                    const int32_t c = cell_at(x, y);
                    if (pos->stone[c] != empty_stone) continue;
                    const bool kept = forbidden_for(*pos, c, 0);
                    ASSERT_EQ(kept, forbidden_on_grid(board.data(), size, x, y))
                        << "game " << g << " step " << step << " cell " << x << "," << y;
                    forbidden_seen += kept;
                    uint8_t p[4];
                    for (int32_t d = 0; d < 4; ++d)
                        p[d] = pattern_at(*pos, c, d, 0);
                    allowed_double_threes_seen += !kept && maybe_double_three(p);
                }
            }
        }
        while (pos->move_count > 0)
            undo(*pos);
        EXPECT_TRUE(pos->settle_log.empty());
        ASSERT_TRUE(matches_plain(*pos, why)) << why << ", game " << g << " undone";
    }
    EXPECT_GT(forbidden_seen, 100);
    EXPECT_GT(allowed_double_threes_seen, 0);
}

// Positions of random renju games with black to move and forbidden points
// on the board: the search, on a small node budget, plays none of them.
TEST(forbidden_point, the_search_as_black_never_chooses_one) {
    std::mt19937 rng(game_seed + 1);
    auto pos = std::make_unique<position>();
    resize_table(least_table_bytes);
    int32_t searched = 0;
    for (int32_t g = 0; searched < 60 && g < 400; ++g) {
        set_empty(*pos, 15, renju_rule);
        const int32_t length = 2 * (6 + static_cast<int32_t>(rng() % 30));
        while (pos->move_count < length) {
            const int32_t m = random_allowed_move(*pos, rng);
            if (m < 0 || has(*pos, 0, c_five) || has(*pos, 1, c_five)) break;
            play(*pos, m);
        }
        if (pos->side_to_move != 0 || pos->class_count[0][c_forbidden] == 0 ||
            has(*pos, 0, c_five) || has(*pos, 1, c_five))
            continue;
        const grid board = grid_of_position(*pos);
        const search_limits limits{2000, no_deadline, unbounded_time, 0, 60, false};
        const search_result r = search_position(*pos, limits);
        ++searched;
        EXPECT_FALSE(forbidden_on_grid(board.data(), 15, x_of(r.move), y_of(r.move)))
            << "game " << g << " move " << x_of(r.move) << "," << y_of(r.move);
        EXPECT_EQ(pos->stone[r.move], empty_stone);
    }
    EXPECT_EQ(searched, 60);
}

// The same renju position searched twice on the same node budget gives
// the same move, value and node count.
TEST(forbidden_point, a_renju_search_on_a_node_budget_repeats) {
    int32_t asked = -1;
    const grid g = grid_of(
        {"", "", "", "", "", ".....o.x", "......xo", ".....x*x", "....o.o", "......o"}, asked);
    auto pos = std::make_unique<position>();
    const search_limits limits{20000, no_deadline, unbounded_time, 0, 60, false};
    search_result runs[2];
    for (search_result& r : runs) {
        resize_table(least_table_bytes);
        set_from_grid(*pos, g.data(), drawn_size, renju_rule, 1);
        r = search_position(*pos, limits);
    }
    EXPECT_EQ(runs[0].move, runs[1].move);
    EXPECT_EQ(runs[0].value, runs[1].value);
    EXPECT_EQ(runs[0].nodes, runs[1].nodes);
    EXPECT_GT(runs[0].depth, 2);
}

}  // namespace
