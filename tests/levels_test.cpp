/*
 * Checks how the engine sets its search depths by level, lowers the level during a slow move, and
 * measures its own speed. The fixture replaces the clock's source with a tick count that the tests
 * move, so no test waits for real time. A test sets the level, the time per move and the speed,
 * usually through start_game, then calls check_at, which sets the elapsed time, runs check_time
 * and returns what was printed. The engine's state is global, so loops over several cases set
 * again what an earlier case may have changed.
 */
#include "search/levels.h"

#include <cstdint>
#include <string>

#include "core/settings.h"
#include "protocol/game_record.h"
#include "search/calibration.h"
#include "search/clock.h"
#include "test_support.h"

using namespace mavik;

namespace {

// Ticks, not seconds; SetUp puts it back to the start of the move before each test.
int64_t fake_ticks = 0;
int64_t fake_clock() { return fake_ticks; }

// Time checks run against a clock the test moves by hand (1000 ticks per
// second), from a move choice that started at tick 50000.
class levels_test : public engine_test {
   protected:
    void SetUp() override {
        // The base set-up runs first, so that the clock and start tick chosen below are the ones
        // in force.
        engine_test::SetUp();
        search_clock.source = fake_clock;
        counters.search_start = 50000;
        fake_ticks = 50000;
    }
    // A game at `max_level` whose speed is already measured.
    void start_game(int32_t max_level, double timeout_turn) {
        // The speed set below is not zero, so check_time has nothing to measure, and the output is
        // cleared of the notice set_level prints. The demotion count is left as it was.
        settings.timeout_turn = timeout_turn;
        levels.max_level = max_level;
        levels.nodes_per_second = 1000;
        set_level(max_level);
        out_.str("");
    }
    std::string check_at(double seconds) {
        out_.str("");
        // Elapsed time counts from the start of the move, not from the last check. Adding 0.5
        // rounds to the nearest tick: 18.001 s must become 18001 ticks even if the product falls
        // slightly below that.
        fake_ticks = counters.search_start + static_cast<int64_t>(seconds * 1000 + 0.5);
        check_time();
        return out();
    }
    void expect_level_in_force(int32_t level) {
        EXPECT_EQ(levels.in_force.quiet_depth, level_table[level].quiet_depth);
        EXPECT_EQ(levels.in_force.defence_depth, level_table[level].defence_depth);
        EXPECT_EQ(levels.in_force.threat_depth, level_table[level].threat_depth);
    }
};

TEST_F(levels_test, set_level_installs_its_row_and_reports_it) {
    struct row_case {
        int32_t level, quiet, defence, threat;
    };
    // The depths are written out rather than taken from level_table, so that a changed table entry
    // is noticed.
    const row_case rows[] = {
        {0, 2, 2, 2}, {1, 4, 4, 8}, {2, 4, 6, 12}, {3, 4, 6, 20}, {4, 4, 8, 20},
    };
    for (const row_case& r : rows) {
        out_.str("");
        set_level(r.level);
        EXPECT_EQ(levels.in_force.quiet_depth, r.quiet) << r.level;
        EXPECT_EQ(levels.in_force.defence_depth, r.defence) << r.level;
        EXPECT_EQ(levels.in_force.threat_depth, r.threat) << r.level;
        EXPECT_EQ(out(), "MESSAGE Level..." + std::to_string(r.level) + "\n");
    }
}

TEST_F(levels_test, long_move_demotes_one_level_then_to_zero) {
    start_game(3, 30);
    EXPECT_EQ(check_at(18.0), "");  // 0.6 x 30 s is not yet exceeded
    EXPECT_EQ(levels.turn_demotion, 0);
    // The second demotion goes straight to level 0 whatever the first one installed; here the
    // steps are 3, 2, 0.
    EXPECT_EQ(check_at(18.001), "MESSAGE Level...2\n");
    EXPECT_EQ(levels.turn_demotion, 1);
    expect_level_in_force(2);
    EXPECT_EQ(check_at(29.0), "");  // exactly one second left
    EXPECT_EQ(check_at(29.001), "MESSAGE Level...0\n");
    EXPECT_EQ(levels.turn_demotion, 2);
    expect_level_in_force(0);
    EXPECT_EQ(check_at(40.0), "");
    EXPECT_EQ(levels.turn_demotion, 2);
    EXPECT_EQ(levels.max_level, 3);  // the game's level itself is kept
}

TEST_F(levels_test, both_demotions_in_one_check) {
    start_game(4, 2);
    // At 1.201 s of 2 s both limits are passed: 0.6 x 2 = 1.2 s, and less than one second is left.
    // Both levels are installed in turn, so both are reported.
    EXPECT_EQ(check_at(1.201), "MESSAGE Level...3\nMESSAGE Level...0\n");
    EXPECT_EQ(levels.turn_demotion, 2);
    expect_level_in_force(0);
}

TEST_F(levels_test, max_level_one_installs_level_zero_twice) {
    start_game(1, 30);
    // One below level 1 is already 0. The second step still happens and is reported, because
    // turn_demotion counts the steps and not the level.
    EXPECT_EQ(check_at(20.0), "MESSAGE Level...0\n");
    EXPECT_EQ(levels.turn_demotion, 1);
    EXPECT_EQ(check_at(29.5), "MESSAGE Level...0\n");
    EXPECT_EQ(levels.turn_demotion, 2);
}

TEST_F(levels_test, no_demotion_without_a_level_or_a_time_per_move) {
    struct quiet_case {
        const char* name;
        int32_t max_level;
        double timeout_turn;
    };
    const quiet_case cases[] = {
        {"max_level 0", 0, 30},
        {"timeout_turn 0", 3, 0},
        {"timeout_turn below 0", 3, -5},
    };
    for (const quiet_case& c : cases) {
        start_game(c.max_level, c.timeout_turn);
        // Each case must start with no demotion counted, whatever the one before did.
        levels.turn_demotion = 0;
        EXPECT_EQ(check_at(1000.0), "") << c.name;
        EXPECT_EQ(levels.turn_demotion, 0) << c.name;
        expect_level_in_force(c.max_level);
    }
}

TEST_F(levels_test, speed_is_measured_once_over_the_nodes_so_far) {
    struct speed_case {
        const char* name;
        int32_t node_count;
        double elapsed;
        int32_t speed;
    };
    const speed_case cases[] = {
        {"129 nodes in 0.5 s", 129, 0.5, 258},
        {"130 nodes in 0.7 s, truncated", 130, 0.7, 185},
        {"200 nodes in 3 s", 200, 3.0, 66},
    };
    for (const speed_case& c : cases) {
        // Zero stands for a speed not measured yet; only then does check_time measure it. The
        // result is nodes divided by seconds, cut to a whole number: 130 / 0.7 = 185.7 gives 185.
        levels.nodes_per_second = 0;
        counters.node_count = c.node_count;
        check_at(c.elapsed);
        EXPECT_EQ(levels.nodes_per_second, c.speed) << c.name;
        // A later check leaves the measured speed alone.
        counters.node_count = 5000;
        check_at(c.elapsed + 1);
        EXPECT_EQ(levels.nodes_per_second, c.speed) << c.name;
    }
}

TEST_F(levels_test, clock_that_did_not_move_gives_an_unbounded_speed) {
    // No time has passed since the start of the move, so there is nothing to divide by. The result
    // must not be 0 either, as that would read as not measured.
    counters.node_count = 129;
    check_at(0.0);
    EXPECT_NE(levels.nodes_per_second, 0);  // counts as measured
    EXPECT_EQ(levels.nodes_per_second, unbounded_speed);
    // Every level then takes no time.
    EXPECT_EQ(level_for_speed(levels.nodes_per_second, 0.0), 4);
}

}  // namespace
