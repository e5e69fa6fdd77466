#include "search/calibration.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "core/settings.h"
#include "protocol/game_record.h"
#include "search/choose_move.h"
#include "search/clock.h"
#include "search/levels.h"
#include "search/trans_tree.h"
#include "test_support.h"

using namespace mavik;

namespace {

using calibration_test = engine_test;

TEST_F(calibration_test, level_for_speed_picks_the_highest_budget_that_fits) {
    struct speed_case {
        const char* name;
        int32_t speed;
        double timeout_turn;
        int32_t level;
    };
    const speed_case cases[] = {
        // 0.1, 1.5, 8, 15 and 40 s: level 4 is the first beyond 30 s.
        {"2000 nodes/s, 30 s", 2000, 30, 3},
        // 0.4 s and 6 s: level 1 is beyond 5 s.
        {"500 nodes/s, 5 s", 500, 5, 0},
        // 80000 nodes take 0.8 s: nothing is beyond 1 s.
        {"100000 nodes/s, 1 s", 100000, 1, 4},
        // Level 1 takes exactly 3 s, which does not exceed 3 s.
        {"1000 nodes/s, 3 s, budget equal to the time", 1000, 3, 1},
        {"not even level 0 fits", 100, 1, 0},
        {"speed not measured", 0, 30, 0},
        {"unbounded speed", unbounded_speed, 30, 4},
        {"unbounded speed, timeout_turn 0", unbounded_speed, 0, 4},
        {"timeout_turn below 0", 2000, -1, 0},
        {"unbounded speed, timeout_turn below 0", unbounded_speed, -1, 0},
    };
    for (const speed_case& c : cases) {
        EXPECT_EQ(level_for_speed(c.speed, c.timeout_turn), c.level) << c.name;
    }
}

TEST_F(calibration_test, timeout_turn_zero_fixes_level_zero) {
    levels.max_level = 3;
    set_level(3);
    out_.str("");
    settings.timeout_turn = 0;
    apply_timeout_turn_rule();
    EXPECT_EQ(out(), "MESSAGE Level...0\n");
    EXPECT_EQ(levels.nodes_per_second, 1);  // counts as measured: no calibration follows
    EXPECT_EQ(levels.max_level, 0);
    EXPECT_EQ(levels.in_force.threat_depth, level_table[0].threat_depth);

    // Another value afterwards leaves level 0 in place.
    out_.str("");
    settings.timeout_turn = 10;
    apply_timeout_turn_rule();
    EXPECT_EQ(out(), "");
    EXPECT_EQ(levels.nodes_per_second, 1);
    EXPECT_EQ(levels.max_level, 0);
}

TEST_F(calibration_test, other_timeout_turn_waits_for_the_next_calibration) {
    levels.max_level = 3;
    settings.timeout_turn = 5;
    apply_timeout_turn_rule();
    EXPECT_EQ(out(), "");
    EXPECT_EQ(levels.nodes_per_second, 0);
    EXPECT_EQ(levels.max_level, 3);
}

TEST_F(calibration_test, short_match_clock_lowers_the_game_level) {
    struct step {
        double time_left;
        const char* output;
        int32_t max_level;
        int32_t match_demotion;
    };
    struct sequence {
        const char* name;
        int32_t max_level;
        std::vector<step> steps;
    };
    const sequence sequences[] = {
        {"60 s, 50 s, 6 s, 4 s, 3 s at max_level 3",
         3,
         {{60, "", 3, 0},  // 60 s is not below 0.3 x 180 s
          {50, "MESSAGE Level...2\n", 2, 1},
          {6, "", 2, 1},
          {4, "MESSAGE Level...0\n", 0, 2},
          {3, "", 0, 2}}},
        {"4 s twice: one step per command",
         3,
         {{4, "MESSAGE Level...2\n", 2, 1}, {4, "MESSAGE Level...0\n", 0, 2}}},
        {"max_level 1 goes to 0 at the first step",
         1,
         {{50, "MESSAGE Level...0\n", 0, 1}, {4, "", 0, 1}}},
        {"max_level 0 is left alone", 0, {{1, "", 0, 0}}},
    };
    for (const sequence& s : sequences) {
        SCOPED_TRACE(s.name);
        settings.timeout_match = 180;
        levels.max_level = s.max_level;
        levels.match_demotion = 0;
        for (const step& st : s.steps) {
            out_.str("");
            settings.time_left = st.time_left;
            apply_time_left_rule();
            EXPECT_EQ(out(), st.output) << st.time_left;
            EXPECT_EQ(levels.max_level, st.max_level) << st.time_left;
            EXPECT_EQ(levels.match_demotion, st.match_demotion) << st.time_left;
        }
    }
}

int64_t frozen_clock() { return 777; }

int64_t clock_ticks = 0;
int64_t one_second_per_reading() { return clock_ticks += 1000; }

TEST_F(calibration_test, frozen_clock_calibrates_to_the_top_level) {
    search_clock.source = frozen_clock;
    game.board_size = 15;
    settings.timeout_turn = 30;
    EXPECT_EQ(calibrate_level(game.board_size), 4);
    const std::vector<std::string> lines = split_lines(out());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "MESSAGE Level...0");
    EXPECT_EQ(lines[1].rfind("MESSAGE Value...", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "MESSAGE Level...4");
    EXPECT_EQ(levels.nodes_per_second, unbounded_speed);
    EXPECT_EQ(levels.in_force.threat_depth, level_table[4].threat_depth);
    EXPECT_EQ(levels.in_force.defence_depth, level_table[4].defence_depth);
    EXPECT_EQ(counters.tree, nullptr);
}

TEST_F(calibration_test, measured_speed_decides_the_level) {
    clock_ticks = 0;
    search_clock.source = one_second_per_reading;
    game.board_size = 15;
    settings.timeout_turn = 30;
    const int32_t level = calibrate_level(game.board_size);
    // The first time check comes one second after the start, so the speed is
    // the node count at that check: at least 129 nodes of a level-0 search of
    // one stone. Below 533 nodes per second, level 1 (3000 nodes) fits in
    // 30 s and level 2 (16000 nodes) does not.
    ASSERT_GE(levels.nodes_per_second, 129);
    ASSERT_LT(levels.nodes_per_second, 533);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(split_lines(out()).back(), "MESSAGE Level...1");
}

// What a search holds in its tree at its first time check: a fingerprint of
// the position it searches, since every entry is keyed by the stones.
using tree_entries = std::vector<std::tuple<int32_t, int32_t, int32_t>>;
tree_entries first_check_entries;
bool first_check_taken = false;
depth_limits level_at_first_check{};

void collect(const trans_node* node, tree_entries& entries) {
    if (node == nullptr) return;
    collect(trans_smaller(node), entries);
    entries.emplace_back(node->h0, node->h1, node->cena);
    collect(trans_greater(node), entries);
}

struct stop_search {};

// The clock is read when the move choice starts (no tree yet) and at every
// time check; the first reading with a tree is the first check. There the
// benchmark has shown what it searches, and the test stops it.
int64_t fingerprint_clock() {
    if (counters.tree != nullptr && !first_check_taken) {
        first_check_taken = true;
        first_check_entries.clear();
        collect(counters.tree, first_check_entries);
        level_at_first_check = {levels.in_force.quiet_depth, levels.in_force.defence_depth,
                                levels.in_force.threat_depth};
        throw stop_search{};
    }
    return 0;
}

template <typename F>
tree_entries fingerprint(F search) {
    reset_levels();
    search_clock.source = fingerprint_clock;
    first_check_taken = false;
    try {
        search();
    } catch (const stop_search&) {
    }
    // Drop what the stopped search left behind.
    trans_free(counters.tree);
    reset_levels();
    EXPECT_TRUE(first_check_taken);
    return first_check_entries;
}

tree_entries benchmark_like(int32_t c, int32_t player) {
    return fingerprint([c, player] {
        const int32_t empty[board_cells] = {};
        position p;
        load_position(p, empty, game.board_size, settings.rule);
        place(p, c, c, 1);
        set_level(0);
        choose_move(p, player);
    });
}

TEST_F(calibration_test, benchmark_stone_stands_on_the_centre_and_the_board_is_untouched) {
    struct size_case {
        int32_t size;
        int32_t centre;
        int32_t other;  // a cell the benchmark must not use
    };
    const size_case cases[] = {{15, 7, 6}, {20, 9, 10}};
    for (const size_case& c : cases) {
        SCOPED_TRACE(c.size);
        game.board_size = c.size;
        // A game under way: its board must come out unchanged.
        game.board[cell_index(3, 4)] = 1;
        game.board[cell_index(4, 4)] = -1;
        game.board[cell_index(c.size - 1, c.size - 1)] = 1;
        int32_t before[board_cells];
        std::memcpy(before, game.board, sizeof before);

        const tree_entries calibrated = fingerprint([] { calibrate_level(game.board_size); });
        EXPECT_EQ(std::memcmp(before, game.board, sizeof before), 0);
        EXPECT_EQ(calibrated, benchmark_like(c.centre, -1));
        // The fingerprint tells the cells and the players apart.
        EXPECT_NE(calibrated, benchmark_like(c.other, -1));
        EXPECT_NE(calibrated, benchmark_like(c.centre, 1));
        std::memset(game.board, 0, sizeof game.board);
    }
}

TEST_F(calibration_test, pending_demotion_makes_the_benchmark_run_at_the_old_level) {
    game.board_size = 15;
    // A START right after a demoted move: max_level 2, level 0 in force.
    fingerprint([this] {
        levels.max_level = 2;
        levels.turn_demotion = 2;
        set_level(0);
        out_.str("");
        calibrate_level(game.board_size);
    });
    // The calibration installs level 0, then the move choice puts back 2.
    EXPECT_EQ(out(), "MESSAGE Level...0\nMESSAGE Level...2\n");
    EXPECT_EQ(level_at_first_check.quiet_depth, level_table[2].quiet_depth);
    EXPECT_EQ(level_at_first_check.defence_depth, level_table[2].defence_depth);
    EXPECT_EQ(level_at_first_check.threat_depth, level_table[2].threat_depth);
}

}  // namespace
