/*
 * Checks the text the diagnostic printers write for a board, a single move and a search tree, by
 * capturing the engine's output and comparing it line by line. The board tests use the plain
 * engine fixture; the tree tests add a root that is made before each test and freed after it. They
 * grow the tree with trans_insert, then parse the dump back into records, since the addresses in
 * it differ from run to run. Both move_name and trans_count keep state between calls, so in their
 * tests the order of the calls is part of what is checked.
 */
#include "diagnostics/printers.h"

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "protocol/game_record.h"
#include "protocol/io.h"
#include "search/trans_tree.h"
#include "test_support.h"

using namespace mavik;

namespace {

using printers_test = engine_test;

// One blank and one mark for each of 15 empty cells; the tests put the two-character row label in
// front.
const std::string dots_15 = " . . . . . . . . . . . . . . .";

TEST_F(printers_test, tisk_letters_notation_on_empty_board) {
    const int32_t grid[board_cells] = {};
    game.board_size = 15;
    tisk(grid, game.board_size, 's');
    const std::vector<std::string> lines = split_lines(out());
    // 15 rows and the line of column names below them.
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[0], "15" + dots_15);
    EXPECT_EQ(lines[5], "10" + dots_15);
    // Rows are numbered from 1 here, so lines[i] is row 15 - i. Labels below 10 are padded to two
    // characters to keep the columns aligned.
    EXPECT_EQ(lines[6], " 9" + dots_15);
    EXPECT_EQ(lines[14], " 1" + dots_15);
    EXPECT_EQ(lines[15], "   a b c d e f g h i j k l m n o");
    EXPECT_EQ(err(), "");
}

TEST_F(printers_test, tisk_numbers_notation_on_empty_board) {
    const int32_t grid[board_cells] = {};
    game.board_size = 15;
    tisk(grid, game.board_size, 'n');
    const std::vector<std::string> lines = split_lines(out());
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[0], "14" + dots_15);
    EXPECT_EQ(lines[4], "10" + dots_15);
    EXPECT_EQ(lines[5], " 9" + dots_15);
    EXPECT_EQ(lines[14], " 0" + dots_15);
    // Each column number is two characters wide with no separator, so from 10 on the numbers run
    // together.
    EXPECT_EQ(lines[15], "   0 1 2 3 4 5 6 7 8 91011121314");
}

TEST_F(printers_test, tisk_draws_the_highest_row_first_and_x_left_to_right) {
    int32_t grid[board_cells] = {};
    board_from_rows(grid,
                    {
                        "x..............",  // y = 0
                        "...o...........",  // y = 1
                        "...............", "...............", "...............", "...............",
                        "...............", "...............", "...............", "...............",
                        "...............", "...............", "...............", "...............",
                        "..............o",  // y = 14
                    });
    // 5 is neither empty nor one of the two sides, and has to show up as a question mark instead
    // of passing for a stone.
    grid[cell_index(7, 7)] = 5;
    tisk(grid, game.board_size, 's');
    const std::vector<std::string> lines = split_lines(out());
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[0], "15 . . . . . . . . . . . . . . o");
    EXPECT_EQ(lines[7], " 8 . . . . . . . ? . . . . . . .");
    EXPECT_EQ(lines[13], " 2 . . . o . . . . . . . . . . .");
    EXPECT_EQ(lines[14], " 1 x . . . . . . . . . . . . . .");
    EXPECT_EQ(err(), "");
}

TEST_F(printers_test, tisk_unknown_notation_stops_before_printing) {
    const int32_t grid[board_cells] = {};
    game.board_size = 15;
    int status = -1;
    try {
        tisk(grid, game.board_size, 'q');
    } catch (const engine_exit& exit) {
        status = exit.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err(), "tisk: neznamy priznak q\n");
    // No row may be out before the notation is refused, so a caller never gets half a board.
    EXPECT_EQ(out(), "");
}

TEST_F(printers_test, move_name_matches_letters_notation) {
    struct name_case {
        int32_t x, y;
        const char* name;
    };
    // The letter comes from x and the number is y + 1. The letter i is not skipped, so x = 19 is
    // t.
    const name_case cases[] = {{0, 0, "a1"}, {7, 7, "h8"}, {14, 0, "o1"}, {19, 19, "t20"}};
    for (const name_case& c : cases) {
        EXPECT_STREQ(move_name(c.x, c.y), c.name) << c.x << "," << c.y;
    }
    // One buffer: a second call overwrites the text of the first.
    const char* first = move_name(0, 0);
    const char* second = move_name(19, 19);
    // Both calls return the same address, so a caller that needs two names must copy the first
    // before asking for the second.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "t20");
}

// A fresh tree owned by the test.
class tree_printers_test : public engine_test {
   protected:
    // The engine fixture is set up first and torn down last, so the tree lives wholly inside it.
    // The tests count on the reset root having key 0: negative keys go to its smaller side,
    // positive ones to its greater side.
    void SetUp() override {
        engine_test::SetUp();
        root_ = trans_new_node();
        ASSERT_NE(root_, nullptr);
        trans_reset(root_);
    }
    void TearDown() override {
        trans_free(root_);
        engine_test::TearDown();
    }
    trans_node* root_ = nullptr;
};

// The address stays text, as it is compared only for being present and distinct.
struct dump_line {
    long h0;
    long h1;
    int cena;
    std::string adr;
};

// Reads lines "h0=%ld, h1=%ld, cena=%d,  adr=<pointer>"; the address is
// whatever the platform prints for a pointer.
std::vector<dump_line> parse_dump(const std::string& text) {
    std::vector<dump_line> parsed;
    for (const std::string& line : split_lines(text)) {
        dump_line d{0, 0, 0, ""};
        int used = 0;
        const int fields = std::sscanf(line.c_str(), "h0=%ld, h1=%ld, cena=%d,  adr=%n", &d.h0,
                                       &d.h1, &d.cena, &used);
        // sscanf accepts any amount of white space where the format has a blank. Rebuilding the
        // prefix from the numbers read and comparing it checks the exact spacing, including the
        // two blanks before adr.
        const std::string prefix = "h0=" + std::to_string(d.h0) + ", h1=" + std::to_string(d.h1) +
                                   ", cena=" + std::to_string(d.cena) + ",  adr=";
        // EXPECT is needed here because ASSERT returns without a value, which does not compile in
        // a function that returns a vector.
        EXPECT_EQ(fields, 3) << line;
        EXPECT_EQ(line.substr(0, prefix.size()), prefix) << line;
        d.adr = line.substr(prefix.size());
        EXPECT_FALSE(d.adr.empty()) << line;
        EXPECT_EQ(d.adr.find(' '), std::string::npos) << line;
        parsed.push_back(d);
    }
    return parsed;
}

TEST_F(tree_printers_test, trans_dump_of_fresh_tree) {
    trans_dump(root_);
    const std::vector<dump_line> lines = parse_dump(out());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].h0, 0);
    EXPECT_EQ(lines[0].h1, 0);
    EXPECT_EQ(lines[0].cena, 0);
}

TEST_F(tree_printers_test, trans_dump_walks_post_order) {
    // Root 0 with two leaves first: smaller leaf, greater leaf, root.
    ASSERT_EQ(trans_insert(root_, -5, 50, -1), trans_done);
    ASSERT_EQ(trans_insert(root_, 5, -50, 1), trans_done);
    trans_dump(root_);
    std::vector<dump_line> lines = parse_dump(out());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].h0, -5);
    EXPECT_EQ(lines[0].h1, 50);
    EXPECT_EQ(lines[0].cena, -1);
    EXPECT_EQ(lines[1].h0, 5);
    EXPECT_EQ(lines[1].h1, -50);
    EXPECT_EQ(lines[2].h0, 0);

    ASSERT_EQ(trans_insert(root_, 10, 1, 1), trans_done);
    ASSERT_EQ(trans_insert(root_, -10, 1, 1), trans_done);
    ASSERT_EQ(trans_insert(root_, 20, 1, 1), trans_done);
    ASSERT_EQ(trans_insert(root_, -20, 1, 1), trans_done);
    // Drops the text of the first dump; otherwise its three lines would be parsed again in front
    // of the new seven.
    out_.str("");
    trans_dump(root_);
    lines = parse_dump(out());
    std::vector<long> order;
    std::set<std::string> addresses;
    for (const dump_line& line : lines) {
        order.push_back(line.h0);
        addresses.insert(line.adr);
    }
    // -5 has smaller -10 (which has smaller -20); 5 has greater 10 (which
    // has greater 20).
    const std::vector<long> expected = {-20, -10, -5, 20, 10, 5, 0};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(addresses.size(), 7u);  // each line names its own node
}

TEST_F(tree_printers_test, trans_dump_of_no_tree_prints_nothing) {
    trans_dump(nullptr);
    EXPECT_EQ(out(), "");
}

TEST_F(tree_printers_test, trans_count_counts_nodes_from_the_root) {
    EXPECT_EQ(trans_count(root_, root_), 1);
    const int32_t keys[] = {10, -10, 5, 20, -20};
    int32_t expected = 1;
    for (const int32_t key : keys) {
        ASSERT_EQ(trans_insert(root_, key, 0, 0), trans_done);
        ++expected;
        EXPECT_EQ(trans_count(root_, root_), expected) << key;
    }
    // Six nodes were counted just before, so 0 also shows that a call with equal arguments starts
    // the total afresh.
    EXPECT_EQ(trans_count(nullptr, nullptr), 0);
}

TEST_F(tree_printers_test, trans_count_below_the_root_adds_to_the_last_total) {
    const int32_t keys[] = {10, 5, 20, -10};
    for (const int32_t key : keys)
        ASSERT_EQ(trans_insert(root_, key, 0, 0), trans_done);
    // This call sets the total the next ones build on. Starting at 10 adds its 3 nodes, 5 + 3 = 8.
    ASSERT_EQ(trans_count(root_, root_), 5);
    // The subtree of 10 holds 10, 5 and 20.
    EXPECT_EQ(trans_count(root_, trans_greater(root_)), 8);
    // An empty subtree adds nothing, and as the node is not the root the total of 8 stays.
    EXPECT_EQ(trans_count(root_, nullptr), 8);
    // Passing the root as the node starts again from 0, so the result is the true size of the tree
    // and not 13.
    EXPECT_EQ(trans_count(root_, root_), 5);
}

TEST_F(printers_test, tisk_numbers_notation_on_20_line_board) {
    const int32_t grid[board_cells] = {};
    game.board_size = 20;
    tisk(grid, game.board_size, 'n');
    const std::vector<std::string> lines = split_lines(out());
    // The line count follows the board size: 20 rows and the column line.
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0].substr(0, 2), "19");
    EXPECT_EQ(lines[20], "   0 1 2 3 4 5 6 7 8 910111213141516171819");
    EXPECT_EQ(err(), "");
}

}  // namespace
