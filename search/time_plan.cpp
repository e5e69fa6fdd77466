/*
 * Turns clock settings into limits for one move and judges whether another search level fits them.
 * plan_move starts unlimited and is narrowed by the turn time and by clock_part_of's share;
 * level_fits then extrapolates measured speed against the target. No state is kept between calls.
 */
#include "search/time_plan.h"

#include <algorithm>

namespace mavik {

clock_part clock_part_of(double time_left, int32_t stones) {
    const double reserve = std::min(time_left * match_reserve_share, match_reserve_most_seconds) +
                           match_reserve_fixed_seconds;
    // With 0.5 s left the reserve is 0.55 s, so the clamp yields zero, not negative, limits.
    const double usable_ms = std::max(0.0, (time_left - reserve) * 1000.0);
    const int32_t moves_to_go = std::max(moves_to_go_least, moves_to_go_first - stones / 4);
    return clock_part{static_cast<int64_t>(usable_ms / moves_to_go),
                      static_cast<int64_t>(std::min(usable_ms / match_stop_fraction,
                                                    usable_ms * match_stop_targets / moves_to_go))};
}

move_plan plan_move(double timeout_turn, double timeout_match, double time_left, int32_t stones) {
    move_plan plan{no_time_limit, no_time_limit};
    if (timeout_turn > 0) {
        const double turn_ms = timeout_turn * 1000.0;
        // Half the turn is the floor for short turns: 100 ms gives 50, not 80 - 50 = 30.
        const int64_t stop =
            std::max<int64_t>(static_cast<int64_t>(turn_ms * turn_share) - turn_margin_ms,
                              static_cast<int64_t>(turn_ms / 2));
        plan = move_plan{stop, stop};
    }
    if (has_match_clock(timeout_match, time_left)) {
        const clock_part part = clock_part_of(time_left, stones);
        plan.target = std::min(plan.target, part.share);
        plan.stop = std::min(plan.stop, part.stop);
    }
    plan.target = std::min(plan.target, plan.stop);
    return plan;
}

bool has_match_clock(double timeout_match, double time_left) {
    return timeout_match > 0 && time_left < no_match_clock_seconds;
}

bool plays_at_once(double timeout_turn, double timeout_match, double time_left) {
    return timeout_turn == 0 && !has_match_clock(timeout_match, time_left);
}

bool level_fits(const move_plan& plan, int64_t elapsed_ms, int64_t nodes, int64_t expected_nodes) {
    if (plan.target == no_time_limit) return true;
    // Tested before the unmeasured case, so a target of 0 refuses even at elapsed 0.
    if (elapsed_ms >= plan.target) return false;
    // Too quick to measure yet: the next level fits.
    if (elapsed_ms <= 0 || nodes <= 0) return true;
    // For example, 50,000 nodes in 1000 ms predict 2000 ms for 100,000 more, which needs a target
    // of at least 3000.
    const double expected_ms = static_cast<double>(expected_nodes) * elapsed_ms / nodes;
    return elapsed_ms + expected_ms <= static_cast<double>(plan.target);
}

}  // namespace mavik
