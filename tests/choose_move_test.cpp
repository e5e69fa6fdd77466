#include "search/choose_move.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/generate_moves.h"
#include "protocol/game_record.h"
#include "protocol/io.h"
#include "search/clock.h"
#include "search/levels.h"
#include "search/trans_tree.h"
#include "test_support.h"

using namespace mavik;

namespace {

class choose_move_test : public engine_test {
   protected:
    // Runs choose_move on the game board for x and checks what every move
    // choice leaves behind: the position as it was and no tree.
    cell choose_for_x() {
        position& p = board_position();
        const cell move = choose_move(p, 1);
        EXPECT_TRUE(matches_game_board(p));
        EXPECT_EQ(counters.tree, nullptr);
        return move;
    }
    // Runs choose_move expecting the engine to stop; returns the status.
    int stop_status() {
        int status = -1;
        try {
            choose_move(board_position(), 1);
        } catch (const engine_exit& exit) {
            status = exit.status;
        }
        EXPECT_EQ(counters.tree, nullptr) << "tree left after the stop";
        return status;
    }
};

// x completes five at (7,7): the left end of the four is blocked.
void draw_five_threat() {
    set_board_rows({
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "..oxxxx........",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
    });
}

// An open three of x: (4,7) and (8,7) both make an open four, of equal
// rating, and each wins at once.
void draw_open_three() {
    set_board_rows({
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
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
    });
}

// Every five-cell window holds both colours: colour (x + 2y) mod 4 < 2 ? x : o.
const char* const dead_even_row = "xxooxxooxxooxxo";
const char* const dead_odd_row = "ooxxooxxooxxoox";

void draw_dead_board(std::vector<cell> holes) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < 15; ++y)
        rows.push_back(y % 2 == 0 ? dead_even_row : dead_odd_row);
    for (const cell& hole : holes)
        rows[hole.y][hole.x] = '.';
    game.board_size = 15;
    for (int32_t x = 0; x < 15; ++x) {
        for (int32_t y = 0; y < 15; ++y) {
            const char c = rows[y][x];
            game.board[cell_index(x, y)] = c == 'x' ? 1 : c == 'o' ? -1 : 0;
        }
    }
}

int64_t frozen_clock() { return 4242; }

int32_t candidates_for_x() {
    ts list;
    int32_t score = 0;
    return generate_moves(board_position(), 1, 0, levels.in_force, list, score);
}

TEST_F(choose_move_test, forced_move_is_returned_without_a_search) {
    set_level(0);
    draw_five_threat();
    out_.str("");
    const int64_t searched_before = counters.nodes_searched;
    const cell move = choose_for_x();
    EXPECT_EQ(move.x, 7);
    EXPECT_EQ(move.y, 7);
    EXPECT_EQ(out(), "");  // no value line
    EXPECT_EQ(counters.node_count, 1);
    EXPECT_EQ(counters.nodes_searched, searched_before);
}

TEST_F(choose_move_test, earliest_of_equal_values_is_chosen) {
    set_level(0);
    draw_open_three();
    ts list;
    int32_t score = 0;
    ASSERT_EQ(generate_moves(board_position(), 1, 0, levels.in_force, list, score), 2);
    ASSERT_EQ(list.entries[0].x, 4);
    ASSERT_EQ(list.entries[1].x, 8);
    out_.str("");
    const cell move = choose_for_x();
    // Both open fours win at once (the reply is lost at depth 1): 1023 each.
    EXPECT_EQ(move.x, 4);
    EXPECT_EQ(move.y, 7);
    EXPECT_EQ(out(), "MESSAGE Value...1023\n");
}

// The pool's node limit stands for a heap that runs out: without a node for
// the root the engine stops; with the root alone every store is dropped and
// the search still chooses its move.
TEST_F(choose_move_test, tree_without_memory) {
    set_level(0);
    draw_open_three();
    out_.str("");
    pool.limit = 0;
    EXPECT_EQ(stop_status(), 1);
    EXPECT_EQ(out(), "ERROR No memory for root of binary tree!\n");

    out_.str("");
    pool.limit = 1;
    const cell move = choose_for_x();
    EXPECT_EQ(move.x, 4);
    EXPECT_EQ(move.y, 7);
    EXPECT_EQ(out(), "MESSAGE Value...1023\n");
    EXPECT_EQ(pool.live, 0u);
}

TEST_F(choose_move_test, searched_move_resets_the_counters) {
    set_level(0);
    set_board_rows({
        "...............",
        "...............",
        "...............",
        "..........x....",
        "...........x...",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "..xooo.........",
        "...............",
        "...............",
        "...............",
        "...............",
    });
    out_.str("");
    // Left over from an earlier move choice: the start must put the check
    // counter back to 1, or this search would never check the time.
    counters.clock_checks = 1000;
    search_clock.source = frozen_clock;
    const int64_t searched_before = counters.nodes_searched;
    const cell move = choose_for_x();
    ASSERT_GT(counters.nodes_searched - searched_before, 128);
    EXPECT_EQ(counters.search_start, 4242);
    EXPECT_EQ(counters.clock_checks, 2);    // one check, past the 128th node
    EXPECT_NE(levels.nodes_per_second, 0);  // measured there
    EXPECT_EQ(counters.node_count, 1);
    EXPECT_EQ(game.board[cell_index(move.x, move.y)], 0);
    const std::vector<std::string> lines = split_lines(out());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("MESSAGE Value...", 0), 0u) << lines[0];
}

TEST_F(choose_move_test, pending_demotion_is_undone_first) {
    struct pending_case {
        const char* name;
        void (*draw)();
        const char* output;
    };
    const pending_case cases[] = {
        {"forced move", draw_five_threat, "MESSAGE Level...3\n"},
        {"searched move", draw_open_three, "MESSAGE Level...3\nMESSAGE Value...1023\n"},
    };
    for (const pending_case& c : cases) {
        levels.max_level = 3;
        levels.turn_demotion = 1;
        set_level(2);
        c.draw();
        out_.str("");
        choose_for_x();
        EXPECT_EQ(out(), c.output) << c.name;
        EXPECT_EQ(levels.turn_demotion, 0) << c.name;
        EXPECT_EQ(levels.in_force.threat_depth, level_table[3].threat_depth) << c.name;
    }
}

TEST_F(choose_move_test, empty_board_gets_the_centre) {
    struct centre_case {
        int32_t size;
        int32_t centre;
    };
    const centre_case cases[] = {{15, 7}, {16, 7}, {17, 8}, {18, 8}, {19, 9}, {20, 9}};
    set_level(0);
    for (const centre_case& c : cases) {
        game.board_size = c.size;
        out_.str("");
        const int64_t searched_before = counters.nodes_searched;
        const cell move = choose_for_x();
        EXPECT_EQ(move.x, c.centre) << c.size;
        EXPECT_EQ(move.y, c.centre) << c.size;
        EXPECT_EQ(out(), "") << c.size;
        EXPECT_EQ(counters.nodes_searched, searched_before);
    }
}

TEST_F(choose_move_test, dead_board_gets_its_first_empty_cell) {
    set_level(0);
    // (3,12) comes before (9,2) in scan order (x outer), though its y is larger.
    draw_dead_board({{9, 2}, {3, 12}});
    ASSERT_EQ(candidates_for_x(), 0);
    out_.str("");
    const cell move = choose_for_x();
    EXPECT_EQ(move.x, 3);
    EXPECT_EQ(move.y, 12);
    EXPECT_EQ(out(), "");
}

TEST_F(choose_move_test, board_without_empty_cell_stops_with_status_one) {
    set_level(0);
    draw_dead_board({});
    out_.str("");
    EXPECT_EQ(stop_status(), 1);
    EXPECT_EQ(out(), "ERROR None move!\n");
}

TEST_F(choose_move_test, board_of_size_zero_stops_with_status_one) {
    set_level(0);
    game.board_size = 0;
    out_.str("");
    EXPECT_EQ(stop_status(), 1);
    EXPECT_EQ(out(), "ERROR None move!\n");
}

}  // namespace
