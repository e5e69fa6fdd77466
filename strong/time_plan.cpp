/*
 * Turns the turn time and the match clock into three limits in milliseconds, and stretches or
 * shrinks the first of them as the search goes on. The plan is made once for a move. record_depth
 * then folds completed depths into a history the caller owns, and adjusted_optimum reads both
 * without changing either.
 */
#include "strong/time_plan.h"

#include <algorithm>

namespace mavik::strong {

time_plan plan_strong_move(double timeout_turn, double timeout_match, double time_left,
                           int32_t stones) {
    time_plan plan = unbounded_time;
    if (timeout_turn > 0) {
        const double turn_ms = timeout_turn * 1000.0;
        // A very short turn still keeps half of it.
        plan.deadline =
            std::max(static_cast<int64_t>(turn_ms * turn_deadline_share) - turn_deadline_margin_ms,
                     static_cast<int64_t>(turn_ms / 2));
    }
    int64_t clock_optimum = no_time_limit;
    if (has_match_clock(timeout_match, time_left)) {
        // The clock's share is the optimum when smaller, its stop the deadline.
        const clock_part part = clock_part_of(time_left, stones);
        clock_optimum = part.share;
        plan.deadline = std::min(plan.deadline, part.stop);
    }
    if (plan.deadline == no_time_limit) return plan;
    // A 5 s turn without a match clock has the deadline 4250 - 25 = 4225, keeps back 80 (an eighth
    // would be 528), and so gets maximum 4145 and optimum 3523.
    plan.maximum = plan.deadline - std::min(plan.deadline / 8, check_reserve_most_ms);
    plan.optimum =
        std::min(static_cast<int64_t>(static_cast<double>(plan.maximum) * turn_optimum_share),
                 clock_optimum);
    return plan;
}

void record_depth(depth_history& history, bool move_changed, int32_t value_change) {
    // Halving before adding keeps the sum from passing 2, so changes alone stretch the optimum at
    // most 1.8 times.
    history.instability = history.instability / 2 + (move_changed ? 1.0 : 0.0);
    const bool stable =
        !move_changed && value_change >= -stable_value && value_change <= stable_value;
    history.stable_depths = stable ? history.stable_depths + 1 : 0;
    history.value_drop = std::max(0, -value_change);
}

int64_t adjusted_optimum(const time_plan& plan, const depth_history& history) {
    if (plan.optimum == no_time_limit) return no_time_limit;
    double factor = 1.0 + instability_share * history.instability;
    // A value falling by more than a steady amount: up to half as long again.
    if (history.value_drop > stable_value)
        factor *= 1.0 + std::min(history.value_drop, value_drop_most) / (2.0 * value_drop_most);
    if (history.stable_depths >= steady_depths) factor *= steady_share;
    const int64_t optimum = static_cast<int64_t>(static_cast<double>(plan.optimum) * factor);
    // One fresh change makes an optimum of 3523 into 4932, which a maximum of 4145 then caps.
    return std::clamp<int64_t>(optimum, plan.optimum / 2, plan.maximum);
}

}  // namespace mavik::strong
