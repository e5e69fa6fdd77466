// A process-wide watch on the strong search: a stop that another thread may
// ask for, and a hook that hears how the search goes.
//
// The stop
//   request_search_stop() may be called from any thread at any time. The
//   search polls the flag every few hundred nodes (the main search, the
//   threat searches at the root and the check of the chosen move) and ends
//   as it ends at its time limit: the best move of the deepest iteration
//   that completed it is returned. The first iteration still completes (it
//   gives the move); the threat searches and the check give up at once.
//   The search never clears the flag: whoever starts a search clears it
//   first (clear_search_stop), so that a stop asked for just before the
//   search begins is not lost. A stopped search leaves the flag set.
//
// The hook
//   set_watch_hook(hook, context, tick_ms) makes the search call
//   hook(context, report) on the searching thread, at each event below; the
//   hook must return quickly and must not call into the search. tick_ms > 0
//   asks for a tick event at most every tick_ms milliseconds of a running
//   iteration (polled with the stop, so a tick may come a little late);
//   tick_ms <= 0 asks for none. clear_watch_hook() removes it. Set and clear
//   the hook only while no search runs.
//
// With no hook set and no stop asked for, the search does exactly what it
// does without the watch: the same moves, values, lines and node counts.
//
// watch_report (cells as board coordinates x, y; -1, -1 for none)
//   event        what happened
//   depth        the iteration the event belongs to (0 before the first)
//   best_x/y     the best move so far: the last completed iteration's, or
//                a better one the running iteration has proven
//   value        its value for the side to move (centi-stones; proven wins
//                and losses near +-win_value)
//   pv           the principal variation of the best move so far (best
//                first), pv_length cells
//   nodes        nodes searched so far in this move
//   elapsed_ms   milliseconds since the move choice began
//   move_x/y     root_move_started / root_move_done / root_move_lost: the
//                root move concerned
//   move_index   its place in the root's order this iteration (0 first)
//   move_count   the moves at the root
//   move_value   root_move_done: the move's value, meaningful when
//                move_exact; otherwise only a bound
//   move_exact   root_move_done: move_value is the move's value at this
//                depth, not a bound
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace mavik::strong {

enum class watch_event : int32_t {
    iteration_started,
    root_move_started,
    root_move_done,
    root_move_lost,
    iteration_done,
    tick,
};

constexpr int32_t watch_pv_most = 64;

struct watch_cell {
    int8_t x = -1;
    int8_t y = -1;
};

struct watch_report {
    watch_event event = watch_event::tick;
    int32_t depth = 0;
    int32_t best_x = -1;
    int32_t best_y = -1;
    int32_t value = 0;
    int32_t pv_length = 0;
    std::array<watch_cell, watch_pv_most> pv{};
    int64_t nodes = 0;
    int64_t elapsed_ms = 0;
    int32_t move_x = -1;
    int32_t move_y = -1;
    int32_t move_index = -1;
    int32_t move_count = 0;
    int32_t move_value = 0;
    bool move_exact = false;
};

using watch_hook = void (*)(void* context, const watch_report& report);

struct search_watch {
    std::atomic<bool> stop{false};
    watch_hook hook = nullptr;
    void* context = nullptr;
    int64_t tick_ms = 0;
};

extern search_watch watch;

inline void request_search_stop() { watch.stop.store(true, std::memory_order_relaxed); }
inline void clear_search_stop() { watch.stop.store(false, std::memory_order_relaxed); }
inline bool search_stop_requested() { return watch.stop.load(std::memory_order_relaxed); }

void set_watch_hook(watch_hook hook, void* context, int64_t tick_ms);
void clear_watch_hook();

}  // namespace mavik::strong
