// The strong search's time plan: the optimum, maximum and deadline of a
// move under the usual time controls, how the search's stability moves the
// optimum, and that a game played at the plan's worst keeps its clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "strong/time_plan.h"

using namespace mavik;
using namespace mavik::strong;

namespace {

struct plan_case {
    const char* name;
    double timeout_turn;  // seconds, as the settings hold them
    double timeout_match;
    double time_left;
    int32_t stones;
    int64_t optimum;
    int64_t maximum;
    int64_t deadline;
};

class strong_time_plan_test : public ::testing::TestWithParam<plan_case> {};

TEST_P(strong_time_plan_test, spends_what_the_clocks_allow) {
    const plan_case& c = GetParam();
    const time_plan plan = plan_strong_move(c.timeout_turn, c.timeout_match, c.time_left, c.stones);
    EXPECT_EQ(plan.optimum, c.optimum);
    EXPECT_EQ(plan.maximum, c.maximum);
    EXPECT_EQ(plan.deadline, c.deadline);
    EXPECT_LE(plan.optimum, plan.maximum);
    EXPECT_LE(plan.maximum, plan.deadline);
    if (c.timeout_turn > 0) {
        EXPECT_LE(plan.deadline, c.timeout_turn * 1000 * 0.85);
    }
}

constexpr int64_t none = no_time_limit;

const plan_case plan_cases[] = {
    // 85 % of the turn less 25 ms; the check gets 80 ms of it.
    {"one_second_without_a_match_clock", 1.0, 0.0, 2147483.647, 10, 633, 745, 825},
    {"one_second_with_time_left_unlimited", 1.0, 180.0, 2147483.647, 10, 633, 745, 825},
    // (120 - 2 - 0.5) s over 30 moves is more than the turn's optimum.
    {"five_seconds_with_two_minutes", 5.0, 120.0, 120.0, 0, 3523, 4145, 4225},
    // (40 - 2 - 0.5) s over 15 moves at least; the turn still stops it.
    {"five_seconds_late_in_the_game", 5.0, 120.0, 40.0, 80, 2500, 4145, 4225},
    // 57.5 s over 30 moves, stopped at three such shares.
    {"clock_alone", 0.0, 60.0, 60.0, 0, 1916, 5670, 5750},
    // (30 - 2 - 0.5) s over 15 moves; a fifth of it at most.
    {"clock_alone_with_a_crowded_board", 0.0, 60.0, 30.0, 200, 1833, 5420, 5500},
    // Below the fixed reserve the first depth alone, which is never stopped.
    {"match_clock_nearly_gone", 1.0, 15.0, 0.4, 40, 0, 0, 0},
    {"match_clock_spent", 1.0, 15.0, -0.001, 40, 0, 0, 0},
    {"nothing_bounds_the_move", 0.0, 0.0, 180.0, 0, none, none, none},
    {"a_negative_turn_bounds_nothing", -1.0, 0.0, 180.0, 0, none, none, none},
    {"a_very_short_turn_keeps_half_of_it", 0.05, 0.0, 180.0, 0, 18, 22, 25},
};

INSTANTIATE_TEST_SUITE_P(plans, strong_time_plan_test, ::testing::ValuesIn(plan_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every move spends the whole deadline of its plan, plus what the manager
// counts beyond it: the clock still has time left after 200 moves, as many
// as one side can make on a 20 x 20 board.
TEST(strong_time_plan, a_game_at_the_worst_of_every_plan_keeps_its_match_clock) {
    struct control {
        double turn;
        double match;
    };
    const control controls[] = {{1.0, 15.0}, {5.0, 120.0}, {30.0, 180.0}, {0.0, 60.0}, {1.0, 5.0}};
    constexpr double overhead = 0.003;  // seconds a manager counts per move beyond the search
    for (const control& c : controls) {
        double left = c.match;
        for (int32_t move = 0; move < 200; ++move) {
            const time_plan plan = plan_strong_move(c.turn, c.match, left, 2 * move);
            left -= static_cast<double>(plan.deadline) / 1000.0 + overhead;
            ASSERT_GT(left, 0.0) << "turn " << c.turn << " match " << c.match << " move " << move;
        }
    }
}

// The optimum grows while the best move changes or the value falls, and
// shrinks once one move has stayed best with a steady value; it never
// leaves half the plan's optimum to its maximum.
TEST(strong_time_plan, the_search_s_stability_moves_the_optimum) {
    struct depth {
        bool move_changed;
        int32_t value_change;
    };
    struct history_case {
        const char* name;
        std::vector<depth> depths;
        int64_t optimum;
    };
    const time_plan plan{400, 1000, 1100};
    const history_case cases[] = {
        {"first_depth", {}, 400},
        {"move_changed", {{true, 0}}, 560},
        // Each earlier change weighs half the one after it.
        {"move_changed_two_depths_ago", {{true, 0}, {false, 0}, {false, 0}}, 440},
        {"value_fell", {{false, -60}}, 520},
        {"value_fell_by_little", {{false, -15}}, 400},
        {"steady_for_three_depths", {{false, 5}, {false, -5}, {false, 15}}, 280},
        {"a_rise_is_no_steady_value", {{false, 5}, {false, 40}, {false, 5}}, 400},
        {"changing_at_every_depth",
         {{true, 0}, {true, 0}, {true, 0}, {true, 0}, {true, -100}},
         1000},
    };
    for (const history_case& c : cases) {
        depth_history history;
        for (const depth& d : c.depths)
            record_depth(history, d.move_changed, d.value_change);
        EXPECT_EQ(adjusted_optimum(plan, history), c.optimum) << c.name;
    }
    depth_history steady;
    for (int32_t i = 0; i < 10; ++i)
        record_depth(steady, false, 0);
    EXPECT_GE(adjusted_optimum(plan, steady), plan.optimum / 2);
    EXPECT_EQ(adjusted_optimum(unbounded_time, steady), no_time_limit);
}

}  // namespace
