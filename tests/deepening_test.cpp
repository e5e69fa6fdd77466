// The deep mode: iterative deepening under a node budget, a clock and a
// memory bound; what a stopped search leaves behind; the protocol lines.
#include "search/deepening.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/settings.h"
#include "protocol/game_record.h"
#include "search/choose_move.h"
#include "search/clock.h"
#include "search/levels.h"
#include "search/memory_bound.h"
#include "search/search_budget.h"
#include "search/time_plan.h"
#include "search/trans_tree.h"
#include "test_support.h"

using namespace mavik;

namespace {

// An opening on 15 lines whose deeper levels take hundreds of thousands
// of nodes: x to move.
const std::vector<const char*> opening = {
    "...............", "...............", "...............", "...............", "...............",
    "...............", "......o........", ".......x.......", ".......xo......", "...............",
    "...............", "...............", "...............", "...............", "...............",
};

struct depth_line {
    int32_t level;
    int32_t value;
    int64_t nodes;
};

std::vector<depth_line> depth_lines(const std::string& out) {
    std::vector<depth_line> found;
    for (const std::string& text : split_lines(out)) {
        int level = 0;
        int value = 0;
        int x = 0;
        int y = 0;
        long long nodes = 0;
        long long ms = 0;
        char end = 0;
        if (std::sscanf(text.c_str(),
                        "MESSAGE Depth %d value %d move %d,%d nodes %lld time %lld m%c", &level,
                        &value, &x, &y, &nodes, &ms, &end) == 7 &&
            end == 's') {
            found.push_back({level, value, nodes});
        }
    }
    return found;
}

TEST(deepening, expected_nodes_grow_by_the_last_two_levels_within_bounds) {
    struct growth_case {
        int64_t before_last;
        int64_t last;
        int64_t expected;
    };
    const growth_case cases[] = {
        {0, 175, 525},           // a first level: the largest growth
        {175, 1389, 4167},       // 7.9 times, held to 3
        {20000, 50000, 100000},  // 2.5 times, 2 in whole numbers
        {50000, 60000, 120000},  // 1.2 times, raised to 2
        {0, 0, 0},
    };
    for (const growth_case& c : cases) {
        EXPECT_EQ(expected_level_nodes(c.before_last, c.last), c.expected)
            << c.before_last << " then " << c.last;
    }
}

class deep_test : public engine_test {
   protected:
    void SetUp() override {
        engine_test::SetUp();
        settings.deep_search = 1;
        apply_memory_bound();
        set_board_rows(opening);
    }
    // Runs the deep move choice for x on the game board and checks what it
    // must leave behind for the next move in either mode.
    cell deep_move() {
        levels.in_force = level_table[2];
        position& p = board_position();
        const cell move = deep_choose_move(p, 1);
        EXPECT_TRUE(matches_game_board(p));
        EXPECT_EQ(counters.tree, nullptr);
        EXPECT_EQ(pool.trees, 0);
        EXPECT_EQ(pool.live, 0u);
        EXPECT_EQ(counters.node_count, 1);
        EXPECT_EQ(levels.in_force.quiet_depth, level_table[2].quiet_depth);
        EXPECT_EQ(levels.in_force.defence_depth, level_table[2].defence_depth);
        EXPECT_EQ(levels.in_force.threat_depth, level_table[2].threat_depth);
        EXPECT_FALSE(budget.active);
        EXPECT_FALSE(budget.stop);
        EXPECT_GE(move.x, 0);
        EXPECT_LT(move.x, 15);
        EXPECT_GE(move.y, 0);
        EXPECT_LT(move.y, 15);
        EXPECT_EQ(game.board[cell_index(move.x, move.y)], 0) << move.x << "," << move.y;
        return move;
    }
};

// The level-4 move choice on the opening, from a fresh engine:
// what a move choice after any deep search must give.
struct levels_move {
    cell move;
    int64_t nodes;
};

levels_move level_4_move() {
    levels_move d{};
    levels.max_level = 4;
    set_level(4);
    const int64_t searched = counters.nodes_searched;
    d.move = choose_move(board_position(), 1);
    d.nodes = counters.nodes_searched - searched;
    return d;
}

TEST_F(deep_test, a_stop_at_any_node_count_leaves_an_exact_state) {
    const levels_move fresh = level_4_move();
    const std::string fresh_out = out();
    for (const int32_t limit : {130, 300, 1000, 2500, 7000, 20000, 60000, 150000}) {
        settings.max_node = limit;
        const int64_t searched = counters.nodes_searched;
        deep_move();
        const int64_t spent = counters.nodes_searched - searched;
        // Stopped at the first check past the limit: 128 nodes a check.
        EXPECT_LE(spent, limit + 128) << "max_node " << limit;
        // The next move of the levels is the one of a fresh engine.
        const std::size_t before = out().size();
        const levels_move after = level_4_move();
        EXPECT_EQ(after.move.x, fresh.move.x) << "after max_node " << limit;
        EXPECT_EQ(after.move.y, fresh.move.y) << "after max_node " << limit;
        EXPECT_EQ(after.nodes, fresh.nodes) << "after max_node " << limit;
        EXPECT_EQ(out().substr(before), fresh_out) << "after max_node " << limit;
    }
}

TEST_F(deep_test, the_same_node_budget_gives_the_same_move_and_lines) {
    settings.max_node = 50000;
    const cell first = deep_move();
    const std::vector<depth_line> lines = depth_lines(out());
    const std::string first_out = without_depth_times(out());
    out_.str("");
    const cell second = deep_move();
    EXPECT_EQ(first.x, second.x);
    EXPECT_EQ(first.y, second.y);
    EXPECT_EQ(without_depth_times(out()), first_out);
    // Levels come in order, each after more nodes; the value line repeats
    // the deepest completed level's value unless a stopped level refined it.
    ASSERT_GE(lines.size(), 5u) << first_out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].level, static_cast<int32_t>(i));
        if (i > 0) {
            EXPECT_GT(lines[i].nodes, lines[i - 1].nodes);
        }
    }
    EXPECT_LE(lines.back().nodes, 50000 + 128);
    EXPECT_NE(first_out.find("MESSAGE Value..."), std::string::npos);
}

TEST_F(deep_test, max_depth_is_the_deepest_level_searched) {
    settings.timeout_turn = 2000000;
    settings.timeout_match = 0;
    settings.max_depth = 3;
    deep_move();
    const std::vector<depth_line> lines = depth_lines(out());
    ASSERT_EQ(lines.size(), 4u) << out();
    EXPECT_EQ(lines.back().level, 3);
}

// A turn of 0 asks for a move as fast as possible: without a match clock,
// level 0 alone; a match clock or a node budget bounds the move instead.
TEST_F(deep_test, a_turn_of_zero_plays_after_the_first_level) {
    struct limits {
        const char* name;
        double timeout_match;
        double time_left;
        int32_t max_node;
        std::size_t least_lines;
        std::size_t most_lines;
    };
    const limits cases[] = {
        {"no_match_clock", 0.0, 180.0, 0, 1, 1},
        {"time_left_unlimited", 180.0, 2147483.647, 0, 1, 1},
        {"a_match_clock", 180.0, 180.0, 0, 2, 100},
        {"a_node_budget", 0.0, 180.0, 20000, 2, 100},
    };
    for (const limits& c : cases) {
        out_.str("");
        settings.timeout_turn = 0;
        settings.timeout_match = c.timeout_match;
        settings.time_left = c.time_left;
        settings.max_node = c.max_node;
        deep_move();
        const std::vector<depth_line> lines = depth_lines(out());
        EXPECT_GE(lines.size(), c.least_lines) << c.name << "\n" << out();
        EXPECT_LE(lines.size(), c.most_lines) << c.name << "\n" << out();
    }
}

TEST_F(deep_test, most_nodes_ends_a_search_that_nothing_else_bounds) {
    settings.timeout_turn = 0;
    settings.timeout_match = 0;
    settings.max_node = 2000000000;
    budget.most_nodes = 5000;
    for (int32_t move = 0; move < 2; ++move) {
        const int64_t searched = counters.nodes_searched;
        deep_move();
        EXPECT_LE(counters.nodes_searched - searched, 5000 + 128) << "move " << move;
        EXPECT_EQ(budget.most_nodes, 5000);
    }
}

// The clock moves one tick at every read, and every budget check reads it:
// a tick per 128 expanded nodes.
int64_t fake_now = 0;
int64_t ticking_clock() { return ++fake_now; }

struct clock_case {
    const char* name;
    double timeout_turn;
    double timeout_match;
    double time_left;
};

class deep_clock_test : public deep_test, public ::testing::WithParamInterface<clock_case> {};

TEST_P(deep_clock_test, the_move_ends_within_its_plan) {
    const clock_case& c = GetParam();
    settings.timeout_turn = c.timeout_turn;
    settings.timeout_match = c.timeout_match;
    settings.time_left = c.time_left;
    const move_plan plan = plan_move(c.timeout_turn, c.timeout_match, c.time_left, 20);
    fake_now = 1000;
    search_clock.source = ticking_clock;
    const int64_t start = fake_now + 1;  // the move choice's first read
    deep_move();
    search_clock.source = nullptr;
    // The last read is the last Depth line's (a completed level's, or a
    // stopped level's partial one); a stopped level ends at the first check
    // at or past the stop.
    EXPECT_LE(fake_now - start, plan.stop + 2) << c.name;
    const std::vector<depth_line> lines = depth_lines(out());
    ASSERT_FALSE(lines.empty());
    if (plan.stop == 0) {
        EXPECT_EQ(lines.size(), 1u) << out();
    }
}

const clock_case clock_cases[] = {
    {"one_second_a_move", 1.0, 0.0, 2147483.647},
    {"five_seconds_with_a_full_match_clock", 5.0, 120.0, 120.0},
    {"match_clock_running_low", 30.0, 180.0, 3.0},
    {"match_clock_nearly_spent", 1.0, 15.0, 0.3},
    {"clock_alone", 0.0, 60.0, 20.0},
};

INSTANTIATE_TEST_SUITE_P(plans, deep_clock_test, ::testing::ValuesIn(clock_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Samples the pool at every budget check.
uint32_t most_live = 0;
uint32_t most_index_bits = 0;
int64_t sampling_clock() {
    most_live = std::max(most_live, pool.live);
    most_index_bits = std::max(most_index_bits, pool.index.home_bits);
    return 0;
}

TEST_F(deep_test, a_small_memory_bound_holds_the_tree_and_the_move_is_still_played) {
    settings.max_memory = 1 << 20;  // raised to the least the engine plays with
    apply_memory_bound();
    const tree_bound bound = tree_bound_for(settings.max_memory);
    EXPECT_EQ(bound.bytes, least_memory_bytes);
    EXPECT_EQ(pool.limit, bound.node_limit);
    // What the pool can hold at its bound fits in it, beside the fixed needs.
    EXPECT_LE(int64_t{bound.node_limit} * int64_t{sizeof(trans_node)} +
                  (int64_t{6} << bound.index_bits) + engine_fixed_bytes,
              least_memory_bytes);

    settings.timeout_turn = 1000;  // a clock that never stops it, read at every check
    settings.timeout_match = 0;
    settings.max_depth = 8;
    most_live = 0;
    most_index_bits = 0;
    search_clock.source = sampling_clock;
    const uint64_t refused = pool.refused;
    deep_move();
    search_clock.source = nullptr;
    EXPECT_GT(pool.refused, refused) << "the search never reached the bound";
    EXPECT_LE(most_live, bound.node_limit);
    EXPECT_LE(most_index_bits, bound.index_bits);
    // No level is started once a level's tree met the bound.
    const std::vector<depth_line> lines = depth_lines(out());
    ASSERT_FALSE(lines.empty());
    EXPECT_LT(lines.back().level, 8) << out();
}

TEST(memory_bound, every_bound_fits_its_tree_and_larger_bounds_hold_more) {
    uint32_t previous = 0;
    for (const int64_t bytes :
         {int64_t{16} << 20, int64_t{24} << 20, int64_t{64} << 20, int64_t{83886080},
          int64_t{256} << 20, int64_t{367001600}, int64_t{2147483647}}) {
        const tree_bound b = tree_bound_for(bytes);
        EXPECT_EQ(b.bytes, bytes);
        EXPECT_LE(int64_t{b.node_limit} * int64_t{sizeof(trans_node)} +
                      (int64_t{6} << b.index_bits) +
                      int64_t{sizeof(trans_node)} * pool_chunk_nodes + engine_fixed_bytes,
                  bytes)
            << bytes;
        // The index can take a key for every node.
        EXPECT_LE(b.node_limit, (uint64_t{15} << b.index_bits) / 16) << bytes;
        EXPECT_LE(b.index_bits, index_most_bits);
        EXPECT_GT(b.node_limit, previous) << bytes;
        previous = b.node_limit;
    }
    EXPECT_EQ(tree_bound_for(0).bytes, least_memory_bytes);
    EXPECT_EQ(tree_bound_for(-1).node_limit, tree_bound_for(least_memory_bytes).node_limit);
}

// Through the protocol: no calibration in the deep mode, forced moves
// without notices, and the levels back unchanged when it is off.
TEST(deep_protocol, plays_without_calibration_and_hands_back_to_the_levels) {
    const engine_run run = run_commands(
        "START 15\nINFO deep_search 1\nINFO max_node 3000\nBEGIN\nTURN 8,8\n"
        "INFO deep_search 0\nINFO timeout_turn 2000000000\nTURN 6,6\n");
    const std::vector<std::string> lines = split_lines(without_depth_times(run.out));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "OK");
    EXPECT_EQ(lines[1], "7,7");  // BEGIN: the centre, no calibration
    std::size_t i = 2;
    while (i < lines.size() && lines[i].rfind("MESSAGE Depth ", 0) == 0)
        ++i;
    EXPECT_GE(i, 3u) << run.out;
    ASSERT_LT(i + 1, lines.size());
    EXPECT_EQ(lines[i].rfind("MESSAGE Value...", 0), 0u) << run.out;
    EXPECT_TRUE(is_move_line(lines[i + 1]));
    EXPECT_EQ(run.out.find("MESSAGE Level"), run.out.find("MESSAGE Level...0"))
        << "the first level line is the calibration's, after deep_search 0";
    EXPECT_NE(run.out.find("MESSAGE Level...4"), std::string::npos) << run.out;
}

// A middle game on 15 lines, o to move: level 0 picks 6,1; level 1 values
// 6,1 within 200 nodes and has found 2,4 better by the check past 300.
const char* const edge_middle_game =
    "START 15\nINFO deep_search 1\nBOARD\n2,2,1\n1,4,2\n2,3,1\n3,3,2\n2,5,1\n3,4,2\n3,2,1\n"
    "4,3,2\n4,2,1\n5,2,2\n12,2,1\nDONE\n";

// Where the node budget stops level 1, and what the notices say of it: the
// last Depth line names the move played, partial when its level was stopped.
TEST(deep_protocol, the_last_depth_line_names_the_move_played) {
    const struct {
        const char* name;
        int32_t max_node;
        const char* out;
    } cases[] = {
        {"level_1_not_started", 100,
         "OK\nMESSAGE Depth 0 value 28 move 6,1 nodes 30\nMESSAGE Value...28\n6,1\n"},
        {"stopped_after_the_first_move_it_keeps_the_move_and_writes_no_line", 200,
         "OK\nMESSAGE Depth 0 value 28 move 6,1 nodes 30\nMESSAGE Value...7\n6,1\n"},
        {"stopped_after_a_better_move_it_writes_a_partial_line", 300,
         "OK\nMESSAGE Depth 0 value 28 move 6,1 nodes 30\n"
         "MESSAGE Depth 1 value 19 move 2,4 nodes 384 partial\nMESSAGE Value...19\n2,4\n"},
        {"level_1_completed", 400,
         "OK\nMESSAGE Depth 0 value 28 move 6,1 nodes 30\n"
         "MESSAGE Depth 1 value 19 move 2,4 nodes 401\nMESSAGE Value...19\n2,4\n"},
    };
    for (const auto& c : cases) {
        const std::string budget_line = "INFO max_node " + std::to_string(c.max_node) + "\n";
        const engine_run run = run_commands(budget_line + edge_middle_game);
        EXPECT_EQ(without_depth_times(run.out), c.out) << c.name;
    }
}

TEST(deep_protocol, a_forced_move_writes_no_notice) {
    // x completes five at 7,7.
    const engine_run run = run_commands(
        "START 15\nINFO deep_search 1\nINFO max_node 3000\nBOARD\n3,7,1\n0,0,2\n4,7,1\n0,1,2\n"
        "5,7,1\n0,2,2\n6,7,1\n2,7,2\nDONE\n");
    EXPECT_EQ(run.out, "OK\n7,7\n");
}

}  // namespace
