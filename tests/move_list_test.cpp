// Move lists: the order of ratings and entries, the stable sort the
// generator relies on, and the overflow stop of the two append operations.
#include "analysis/move_list.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "protocol/io.h"
#include "test_support.h"

using namespace mavik;

namespace {

// The test reads every row in both directions, so a row gives the result for a against b only; 0
// stands for a tie.
struct order_case {
    const char* name;
    cell_rating a;  // best_run, run_windows, combination, direction
    cell_rating b;
    int32_t expected;  // -1: a comes first
};

// GoogleTest finds this overload through the argument's namespace when it prints a parameter.
// Without it a failure would show the raw bytes of the struct.
void PrintTo(const order_case& c, std::ostream* os) { *os << c.name; }

class compare_ratings_test : public ::testing::TestWithParam<order_case> {};

TEST_P(compare_ratings_test, orders_strongest_first) {
    const order_case& c = GetParam();
    EXPECT_EQ(compare_ratings(c.a, c.b), c.expected);
    // Swapping the arguments must flip the sign, and a tie must stay 0. A comparison that broke
    // this would give the sort no consistent order.
    EXPECT_EQ(compare_ratings(c.b, c.a), -c.expected);
}

// Where a row tests precedence, the losing side is ahead in the later fields. In the second row
// best_run ties at 2, then combination 1 beats 0 although run_windows is 1 against 3.
const order_case order_cases[] = {
    {"best_run_decides_before_combination_and_windows", {3, 2, 0, 0}, {2, 3, 2, 0}, -1},
    {"combination_decides_before_windows", {2, 1, 1, 0}, {2, 3, 0, 0}, -1},
    {"windows_decide_last", {2, 3, 1, 0}, {2, 2, 1, 0}, -1},
    {"five_before_four", {4, 1, 0, 0}, {3, 5, 2, 0}, -1},
    {"no_rating_after_any_rating", {0, 0, 0, -1}, {1, 1, 0, 2}, 1},
    {"direction_is_never_compared", {2, 2, 1, 0}, {2, 2, 1, 3}, 0},
};

INSTANTIATE_TEST_SUITE_P(move_list, compare_ratings_test, ::testing::ValuesIn(order_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(compare_entries, compares_only_the_embedded_ratings) {
    const move_entry four{0, 0, {3, 1, 0, 0}, tag_quiet};
    const move_entry same_four_elsewhere{14, 9, {3, 1, 0, 2}, tag_lost};
    // Ahead in run_windows and combination and tagged as a win, yet it must lose, because best_run
    // 2 is below 3.
    const move_entry three{0, 0, {2, 2, 2, 0}, tag_win};
    EXPECT_EQ(compare_entries(four, same_four_elsewhere), 0);
    EXPECT_EQ(compare_entries(four, three), -1);
    EXPECT_EQ(compare_entries(three, four), 1);
}

TEST(sort_moves, puts_the_strongest_first_and_keeps_equal_entries_in_append_order) {
    // Appended in scan order (x outer, y inner); the direction differs between
    // equal entries, so only the order of appending can keep them apart.
    ts list;
    append_rated(list, 0, 0, {1, 1, 0, 0}, tag_quiet);
    append_rated(list, 0, 1, {2, 2, 0, 0}, tag_three);
    append_rated(list, 0, 2, {1, 1, 0, 3}, tag_quiet);
    append_rated(list, 1, 0, {2, 2, 0, 1}, tag_three);
    append_rated(list, 1, 1, {3, 1, 0, 0}, tag_four);
    append_rated(list, 1, 2, {1, 1, 0, 1}, tag_quiet);
    append_rated(list, 2, 0, {2, 1, 1, 2}, tag_quiet);
    append_rated(list, 2, 1, {4, 1, 0, 0}, tag_quiet);
    sort_moves(list);

    // best_run puts (2,1) with 4 and (1,1) with 3 in front. Of the entries with 2, (2,0) leads by
    // its combination of 1, then (0,1) and (1,0) tie and keep append order. The three entries with
    // best_run 1 follow, again as appended.
    const int32_t expected[][2] = {{2, 1}, {1, 1}, {2, 0}, {0, 1}, {1, 0}, {0, 0}, {0, 2}, {1, 2}};
    ASSERT_EQ(list.count, 8);
    for (int32_t i = 0; i < list.count; ++i) {
        EXPECT_EQ(list.entries[i].x, expected[i][0]) << "entry " << i;
        EXPECT_EQ(list.entries[i].y, expected[i][1]) << "entry " << i;
    }
    EXPECT_EQ(list.entries[1].move_tag, tag_four);  // the tag travels with its entry
}

TEST(sort_moves, stays_stable_on_a_list_as_long_as_a_crowded_board) {
    // 300 entries in four rating classes, interleaved; the y field records the
    // append position.
    const cell_rating classes[4] = {{1, 1, 0, 0}, {2, 2, 0, 1}, {1, 4, 1, 2}, {2, 2, 0, 3}};
    ts list;
    // 7 leaves 3 when divided by 4, so the classes come as 0, 3, 2, 1 and repeat, 75 entries each.
    for (int32_t i = 0; i < 300; ++i)
        append_rated(list, i % 4, i, classes[(i * 7) % 4], tag_quiet);
    sort_moves(list);
    ASSERT_EQ(list.count, 300);
    for (int32_t i = 1; i < list.count; ++i) {
        const move_entry& before = list.entries[i - 1];
        const move_entry& after = list.entries[i];
        const int32_t order = compare_entries(before, after);
        ASSERT_LE(order, 0) << "entry " << i;
        if (order == 0) {
            // y is different in every entry, so a tie has to show a strictly rising y.
            ASSERT_LT(before.y, after.y) << "entry " << i;
        }
    }
    // Classes 1 and 3 compare equal, so their entries stay interleaved.
    EXPECT_EQ(list.entries[0].rating.best_run, 2);
    // The first two entries are y = 1 of class 3 and y = 3 of class 1, with directions 3 and 1. A
    // sort that looked at direction would put two of one class here.
    EXPECT_NE(list.entries[0].rating.direction, list.entries[1].rating.direction);
}

class uloz_tah_test : public engine_test {};

TEST_F(uloz_tah_test, stores_the_seven_values_in_order) {
    ts list;
    uloz_tah(4, 9, 3, 2, 1, 3, tag_defence, list.entries, list.count);
    ASSERT_EQ(list.count, 1);
    const move_entry& entry = list.entries[0];
    EXPECT_EQ(entry.x, 4);
    EXPECT_EQ(entry.y, 9);
    EXPECT_EQ(entry.rating.best_run, 3);
    EXPECT_EQ(entry.rating.run_windows, 2);
    EXPECT_EQ(entry.rating.combination, 1);
    EXPECT_EQ(entry.rating.direction, 3);
    EXPECT_EQ(entry.move_tag, tag_defence);
}

TEST_F(uloz_tah_test, fills_400_entries_and_stops_the_engine_on_the_next) {
    ts list;
    for (int32_t i = 0; i < 400; ++i) {
        // 400 entries are one for each cell of a 20 x 20 board, so i = 399 gives (19, 19).
        uloz_tah(i / 20, i % 20, 1, 1, 0, 0, tag_quiet, list.entries, list.count);
    }
    ASSERT_EQ(list.count, 400);
    EXPECT_EQ(list.entries[399].x, 19);
    EXPECT_EQ(list.entries[399].y, 19);
    EXPECT_EQ(err(), "");

    // A value the stop does not use, so a call that returns normally fails the check on the status
    // below.
    int status = -1;
    try {
        uloz_tah(0, 0, 1, 1, 0, 0, tag_quiet, list.entries, list.count);
    } catch (const engine_exit& exit) {
        status = exit.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err(), "uloz_tah: preteceni ts, n=400\n");
    EXPECT_EQ(out(), "");
    // The refused append must leave the count as it was, so the list still describes its 400
    // entries.
    EXPECT_EQ(list.count, 400);
}

TEST_F(uloz_tah_test, cell_list_fills_400_pairs_and_stops_the_engine_on_the_next) {
    cell_list cells;
    for (int32_t i = 0; i < 400; ++i)
        uloz_tah_t(i / 20, i % 20, cells.cells, cells.count);
    ASSERT_EQ(cells.count, 400);
    EXPECT_EQ(cells.cells[0].x, 0);
    EXPECT_EQ(cells.cells[0].y, 0);
    // Entry 21 is 21 / 20 = 1 and 21 % 20 = 1, the second cell of the second column.
    EXPECT_EQ(cells.cells[21].x, 1);
    EXPECT_EQ(cells.cells[21].y, 1);
    EXPECT_EQ(err(), "");

    int status = -1;
    try {
        uloz_tah_t(0, 0, cells.cells, cells.count);
    } catch (const engine_exit& exit) {
        status = exit.status;
    }
    EXPECT_EQ(status, 1);
    // Each append operation names itself in the message, which tells the two stops apart.
    EXPECT_EQ(err(), "uloz_tah_t: preteceni ts, n=400\n");
    EXPECT_EQ(out(), "");
    EXPECT_EQ(cells.count, 400);
}

}  // namespace
