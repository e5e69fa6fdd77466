// The deep mode's time plan: what a move may spend under the usual time
// controls, and that a game played at the plan's worst never runs out of
// its match clock.
#include "search/time_plan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace mavik;

namespace {

struct plan_case {
    const char* name;
    double timeout_turn;  // seconds, as the settings hold them
    double timeout_match;
    double time_left;
    int32_t stones;
    int64_t target;
    int64_t stop;
};

class time_plan_test : public ::testing::TestWithParam<plan_case> {};

TEST_P(time_plan_test, spends_what_the_clocks_allow) {
    const plan_case& c = GetParam();
    const move_plan plan = plan_move(c.timeout_turn, c.timeout_match, c.time_left, c.stones);
    EXPECT_EQ(plan.target, c.target);
    EXPECT_EQ(plan.stop, c.stop);
    EXPECT_LE(plan.target, plan.stop);
    if (c.timeout_turn > 0) {
        EXPECT_LE(plan.stop, c.timeout_turn * 1000 * 0.85);
    }
}

constexpr int64_t none = no_time_limit;

const plan_case plan_cases[] = {
    // Managers send time_left 2147483647 ms when there is no match clock.
    {"one_second_without_a_match_clock", 1.0, 0.0, 2147483.647, 10, 750, 750},
    {"one_second_with_time_left_unlimited", 1.0, 180.0, 2147483.647, 10, 750, 750},
    // (120 - 2 - 0.5) s over 30 moves; the stop at the turn limit's.
    {"five_seconds_with_two_minutes", 5.0, 120.0, 120.0, 0, 3916, 3950},
    // (40 - 2 - 0.5) s over 15 moves at least; the turn's stop first.
    {"five_seconds_late_in_the_game", 5.0, 120.0, 40.0, 80, 2500, 3950},
    // 177.5 s over 30 moves, stopped at three targets.
    {"thirty_seconds_with_three_minutes", 30.0, 180.0, 180.0, 0, 5916, 17750},
    {"clock_alone", 0.0, 60.0, 60.0, 0, 1916, 5750},
    // (30 - 2 - 0.5) s over 15 moves; a fifth of it at most.
    {"clock_alone_with_a_crowded_board", 0.0, 60.0, 30.0, 200, 1833, 5500},
    {"fifteen_seconds_a_game_at_one_second", 1.0, 15.0, 15.0, 0, 433, 750},
    // Below the fixed reserve only level 0, which is never stopped.
    {"match_clock_nearly_gone", 1.0, 15.0, 0.4, 40, 0, 0},
    {"match_clock_spent", 1.0, 15.0, -0.001, 40, 0, 0},
    {"nothing_bounds_the_move", 0.0, 0.0, 180.0, 0, none, none},
    {"a_very_short_turn_keeps_half_of_it", 0.05, 0.0, 180.0, 0, 25, 25},
};

INSTANTIATE_TEST_SUITE_P(plans, time_plan_test, ::testing::ValuesIn(plan_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every move spends the whole stop of its plan, plus what the manager
// counts beyond it: the clock still has time left after 200 moves, as many
// as one side can make on a 20 x 20 board.
TEST(time_plan, a_game_at_the_worst_of_every_plan_keeps_its_match_clock) {
    struct control {
        double turn;
        double match;
        double overhead;  // seconds the manager counts per move beyond the search
    };
    const control controls[] = {{1.0, 15.0, 0.003},
                                {5.0, 120.0, 0.003},
                                {30.0, 180.0, 0.003},
                                {0.0, 60.0, 0.003},
                                {1.0, 5.0, 0.003}};
    for (const control& c : controls) {
        double left = c.match;
        for (int32_t move = 0; move < 200; ++move) {
            const move_plan plan = plan_move(c.turn, c.match, left, 2 * move);
            left -= static_cast<double>(plan.stop) / 1000.0 + c.overhead;
            ASSERT_GT(left, 0.0) << "turn " << c.turn << " match " << c.match << " move " << move;
        }
    }
}

struct fit_case {
    const char* name;
    int64_t target;
    int64_t elapsed_ms;
    int64_t nodes;
    int64_t expected_nodes;
    bool fits;
};

class level_fit_test : public ::testing::TestWithParam<fit_case> {};

TEST_P(level_fit_test, starts_a_level_only_when_it_is_expected_to_end_in_time) {
    const fit_case& c = GetParam();
    EXPECT_EQ(level_fits(move_plan{c.target, c.target}, c.elapsed_ms, c.nodes, c.expected_nodes),
              c.fits);
}

const fit_case fit_cases[] = {
    {"ends_well_before_the_target", 750, 100, 50000, 100000, true},
    {"ends_at_the_target", 750, 150, 50000, 200000, true},
    {"would_end_after_the_target", 750, 150, 50000, 201000, false},
    {"target_reached", 750, 750, 400000, 1, false},
    {"too_quick_to_measure", 750, 0, 3000, 1000000, true},
    {"no_time_limit", no_time_limit, 100000, 1, 1000000000, true},
};

INSTANTIATE_TEST_SUITE_P(plans, level_fit_test, ::testing::ValuesIn(fit_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
