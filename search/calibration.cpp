/*
 * Turns measured speed and the time settings into a search level. calibrate_level searches a
 * scratch board at level 0, hands the resulting nodes_per_second to level_for_speed and installs
 * the answer. The two rules later lower max_level in the same shared levels record and pass the
 * new value to set_level.
 */
#include "search/calibration.h"

#include "core/settings.h"
#include "search/choose_move.h"
#include "search/levels.h"

namespace mavik {

int32_t level_for_speed(int32_t speed, double timeout_turn) {
    for (int32_t i = 0; i <= top_level; ++i) {
        double seconds;
        if (speed == unbounded_speed) {
            seconds = 0.0;
        } else if (speed == 0) {
            // Not measured: every level would take unbounded time.
            return 0;
        } else {
            seconds = static_cast<double>(node_budget[i]) / speed;
        }
        // Budgets rise with the level, so the first that does not fit ends the scan. At 1000 nodes
        // per second and 20 seconds, 16000 nodes take 16 and 30000 take 30, which gives level 2.
        if (seconds > timeout_turn) return i == 0 ? 0 : i - 1;
    }
    return top_level;
}

int32_t calibrate_level(int32_t board_size) {
    const int32_t empty[board_cells] = {};
    position scratch;
    load_position(scratch, empty, board_size, settings.rule);
    // A board without cells (RESTART before any START) gets no stone: the
    // benchmark then finds no move, as it would on that board.
    const int32_t c = (board_size - 1) / 2;
    if (board_size > 0) place(scratch, c, c, 1);
    set_level(0);
    // The move is dropped; the search is run for the speed it leaves in levels.
    choose_move(scratch, -1);
    const int32_t level = level_for_speed(levels.nodes_per_second, settings.timeout_turn);
    set_level(level);
    return level;
}

void apply_timeout_turn_rule() {
    if (settings.timeout_turn != 0) return;
    levels.nodes_per_second = 1;
    levels.max_level = 0;
    set_level(0);
}

void apply_time_left_rule() {
    if (levels.max_level <= 0) return;
    // match_demotion lets each step happen once. With timeout_match 1000, a time_left below 300
    // takes off one level, and a later call below 5 goes to level 0.
    if (levels.match_demotion == 0) {
        if (settings.time_left < 0.3 * settings.timeout_match) {
            --levels.max_level;
            levels.match_demotion = 1;
            set_level(levels.max_level);
        }
    } else if (levels.match_demotion == 1) {
        if (settings.time_left < 5) {
            levels.match_demotion = 2;
            levels.max_level = 0;
            set_level(0);
        }
    }
}

}  // namespace mavik
