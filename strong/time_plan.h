// The strong search's time plan: what a move should take (the optimum) and
// where it stops at the latest, from the time per move, the match clock and
// the stones on the board.
//
// time_plan (milliseconds from the start of the move choice)
//   optimum   what the move should take: a new depth starts only while the
//             elapsed time is below it, as moved by how stable the search's
//             choice is (adjusted_optimum)
//   maximum   a running depth is stopped there
//   deadline  the move is played by then: the check of the chosen move
//             against the other side's threats runs between the maximum
//             and the deadline
//   all no_time_limit when neither a time per move nor a match clock bounds
//   the move; optimum <= maximum <= deadline.
//
// The turn is met with a margin (a manager forfeits a late reply, and the
// reply has to reach it); the match clock is spread over the moves a game
// may still need, a reserve kept for the last moves, no move taking more
// than a few times its share.
#pragma once

#include <cstdint>

#include "search/time_plan.h"

namespace mavik::strong {

// The move is played by this share of the turn, less the margin.
constexpr double turn_deadline_share = 0.85;
constexpr int64_t turn_deadline_margin_ms = 25;
// The last check of the move gets an eighth of the deadline, at most this.
constexpr int64_t check_reserve_most_ms = 80;
// Without a match clock the optimum is this share of the maximum; the
// stability of the search moves it up to the maximum.
constexpr double turn_optimum_share = 0.85;

struct time_plan {
    int64_t optimum;
    int64_t maximum;
    int64_t deadline;
};

constexpr time_plan unbounded_time{no_time_limit, no_time_limit, no_time_limit};

// Times in seconds, as the settings record holds them; timeout_turn <= 0
// sets no limit per move, timeout_match <= 0 (or a time_left of a million
// seconds and more) no match clock.
time_plan plan_strong_move(double timeout_turn, double timeout_match, double time_left,
                           int32_t stones);

// How the search's last depths move the optimum: up when the best move
// changed or the value fell, down when one move has stayed best with a
// steady value.
//   instability    changes of the best move, each depth's weighing half
//                  of the next one's
//   stable_depths  completed depths in a row with the same best move and a
//                  value within stable_value of the one before
//   value_drop     how far the last depth's value fell below the one before
struct depth_history {
    double instability = 0;
    int32_t stable_depths = 0;
    int32_t value_drop = 0;
};

constexpr int32_t stable_value = 15;
// The optimum grows by instability_share for each change of the best move
// (as weighed in instability) and by up to half again for a falling value,
// in proportion to the fall up to value_drop_most; it shrinks to
// steady_share of itself after steady_depths steady depths.
constexpr double instability_share = 0.4;
constexpr int32_t value_drop_most = 100;
constexpr int32_t steady_depths = 3;
constexpr double steady_share = 0.7;

// Records a completed depth after the first.
void record_depth(depth_history& history, bool move_changed, int32_t value_change);

int64_t adjusted_optimum(const time_plan& plan, const depth_history& history);

}  // namespace mavik::strong
