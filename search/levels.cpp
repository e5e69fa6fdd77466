/*
 * Keeps the level and counters that the running search shares, and on a time check lowers the
 * level in steps as the turn's time runs out.
 */
#include "search/levels.h"

#include "core/engine_exit.h"
#include "core/output.h"
#include "core/settings.h"
#include "search/clock.h"

namespace mavik {

level_state levels;
search_counters counters;

void reset_levels() {
    levels = level_state{};
    counters = search_counters{};
}

void set_level(int32_t level) {
    levels.in_force = level_table[level];
    write_out("MESSAGE Level...%d\n", level);
    flush_out();
}

namespace {

int32_t measured_speed(double elapsed) {
    if (elapsed <= 0.0) return unbounded_speed;
    const double speed = counters.node_count / elapsed;
    // Capped one below unbounded_speed, which is kept for no elapsed time; the cap also keeps the
    // cast in range.
    if (speed >= unbounded_speed) return unbounded_speed - 1;
    return static_cast<int32_t>(speed);
}

}  // namespace

void check_time() {
    const double elapsed = static_cast<double>(read_clock() - counters.search_start) / 1000.0;
    if (levels.nodes_per_second == 0) levels.nodes_per_second = measured_speed(elapsed);
    if (settings.timeout_turn <= 0 || levels.max_level <= 0) return;
    if (levels.turn_demotion == 0 && elapsed > 0.6 * settings.timeout_turn) {
        set_level(levels.max_level - 1);
        levels.turn_demotion = 1;
    }
    // Not an else: with a 2 s turn, a check at 1.3 s passes both tests and drops straight to level
    // 0.
    if (levels.turn_demotion == 1 && settings.timeout_turn - elapsed < 1) {
        set_level(0);
        levels.turn_demotion = 2;
    }
}

}  // namespace mavik
