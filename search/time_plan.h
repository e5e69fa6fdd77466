// The time plan of a deep-mode move: from the time per move, the match
// clock and the stones on the board, what the move may spend.
//
// move_plan (milliseconds from the start of the move choice)
//   target  a level is started only when it is expected to end by then
//   stop    a running level is stopped there
//   both no_time_limit when neither a time per move nor a match clock bounds
//   the move; target <= stop.
//
// The turn limit is met with a margin: the stop falls at turn_share of it,
// less turn_margin_ms, since a manager forfeits a reply later than the
// limit and the reply also has to reach it. The match clock is spread over
// the moves a game may still need (fewer as the board fills), a reserve
// kept back (a share of the clock and a fixed half second, which pays for
// the replies themselves once the clock runs low: below it only level 0 is
// searched), and no move takes more than a fifth of what is usable.
#pragma once

#include <cstdint>

namespace mavik {

constexpr int64_t no_time_limit = INT64_MAX;

constexpr double turn_share = 0.8;
constexpr int64_t turn_margin_ms = 50;
// A time_left this large (managers send 2147483647 ms) is no match clock.
constexpr double no_match_clock_seconds = 1e6;
constexpr double match_reserve_share = 0.1;
constexpr double match_reserve_most_seconds = 2.0;
constexpr double match_reserve_fixed_seconds = 0.5;
constexpr int32_t moves_to_go_first = 30;
constexpr int32_t moves_to_go_least = 15;
constexpr int32_t match_stop_targets = 3;
constexpr int32_t match_stop_fraction = 5;

struct move_plan {
    int64_t target;
    int64_t stop;
};

// A move's part of the match clock (milliseconds): the usable time (the
// clock less its reserve) over the moves a game with `stones` on the board
// may still need, and the stop, a few such shares but at most a fifth of
// the usable time.
struct clock_part {
    int64_t share;
    int64_t stop;
};

clock_part clock_part_of(double time_left, int32_t stones);

// Times in seconds, as the settings record holds them; timeout_turn <= 0
// sets no limit per move, timeout_match <= 0 no match clock.
move_plan plan_move(double timeout_turn, double timeout_match, double time_left, int32_t stones);

// Whether a match clock bounds the game: timeout_match above 0 and a
// time_left below no_match_clock_seconds.
bool has_match_clock(double timeout_match, double time_left);

// Whether the settings ask for a move as fast as possible: a turn of 0 and
// no match clock. The deep and the strong search then complete their first
// depth and play, unless a node budget (max_node) bounds the move instead.
bool plays_at_once(double timeout_turn, double timeout_match, double time_left);

// Whether a level expected to expand `expected_nodes` more nodes fits in
// the plan, `elapsed_ms` into the move, having expanded `nodes` so far.
bool level_fits(const move_plan& plan, int64_t elapsed_ms, int64_t nodes, int64_t expected_nodes);

}  // namespace mavik
