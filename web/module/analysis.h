// The analysis of one position by the strong search, for a board that shows
// what the engine thinks while it thinks: the search runs until a bound (its
// nodes, its time), a stop asked for, or the last depth, and reports on the
// way (each depth completed, and a tick every so often within a depth) to a
// hook on the searching thread as it goes, through the strong search's watch
// (strong/search_watch.h). It plays nothing: the game record and the
// settings stay as they were.
//
// The position is a 20 x 20 grid as the game record holds it (+1 the side
// that moved first, -1 the second, 0 empty; cell (x, y) at x*20 + y), with
// the board in play and the rule (0 five or more, 1 exactly five, 4 renju),
// and the side to move (+1 or -1).
//
// Moves that leave no choice are not searched but followed: the first stone
// at the centre, a five made, the block of the other side's five (under
// renju, where black may not block, the loss). The search then analyses the
// position after them, and every report leads its principal variation with
// them and gives its value from the side to move of the position asked
// about, a proven win or loss one ply farther per move followed.
//
// analysis_report
//   event       what the report tells: a depth completed, a tick of a
//               running depth, the end of the analysis
//   depth       the last depth completed (0: decided by the threat search or
//               by the moves followed, or none yet)
//   searching   the depth running (0: none), and of its root moves the one
//   root_index  being searched (from 0) of root_count; -1 between two
//   root_count
//   value       for the side to move, on the strong search's scale (a win in
//               n plies win_value - n, a loss in n -(win_value - n))
//   move        the best move so far: the last completed depth's, or one
//               the running depth has proven better; x -1 where there is
//               none (a full board, a game already won)
//   pv          the principal variation from it, move first
//   lines       the best move so far and the next root moves in the
//               search's order, as the last completed depth left them,
//               each with the value the search gave it, that value's depth
//               and its bound: exact, or (a move the search only read far
//               enough to set aside) at most the value, or (a move that
//               rose above the window, not yet searched again) at least it.
//               None where moves were followed.
//   nodes       nodes searched so far
//   elapsed_ms  since the analysis began
//   outcome     set on the last report: why the analysis ended
#pragma once

#include <cstdint>
#include <vector>

#include "core/board.h"

namespace mavik {

enum class analysis_event : int32_t { depth = 0, tick = 1, done = 2 };

enum class analysis_outcome : int32_t {
    running = 0,
    limit = 1,     // the nodes or the time ran out
    complete = 2,  // a proven value or the deepest depth
    decided = 3,   // no search: the moves followed decided it
    over = 4,      // a five already on the board, or no empty cell
    stopped = 5,   // a stop was asked for
};

constexpr int32_t analysis_lines_most = 3;

enum class value_bound : int32_t { exact = 0, at_most = 1, at_least = 2 };

struct analysis_line {
    cell move{-1, -1};
    int32_t value = 0;
    int32_t depth = 0;
    value_bound bound = value_bound::exact;
};

struct analysis_limits {
    int64_t nodes = 0;         // 0 or less: no bound
    int64_t time_ms = 0;       // 0 or less: no bound
    int64_t memory_bytes = 0;  // the table's bound; 0 or less: the engine's default
};

struct analysis_report {
    analysis_event event = analysis_event::done;
    int32_t depth = 0;
    int32_t searching = 0;
    int32_t root_index = -1;
    int32_t root_count = 0;
    int32_t value = 0;
    cell move{-1, -1};
    std::vector<cell> pv;
    std::vector<analysis_line> lines;
    int64_t nodes = 0;
    int64_t elapsed_ms = 0;
    analysis_outcome outcome = analysis_outcome::running;
};

// Who watches an analysis: report(report, context) hears every report, the
// last one too; stop(context), asked at every step of the search's watch
// (every root move, every tick), ends the analysis when it returns true.
// Either may be null. A tick is reported at most every tick_ms (0: none).
struct analysis_watcher {
    void (*report)(const analysis_report& report, void* context) = nullptr;
    bool (*stop)(void* context) = nullptr;
    void* context = nullptr;
    int64_t tick_ms = 250;
};

// Whether either side has already won: a five stands on the board (under
// exactly five an overline is none, under renju black's is none).
bool has_winning_line(const int32_t* grid, int32_t size, int32_t rule);

// Analyses the position and returns the last report. The search's watch
// (its hook and its stop) is the analysis's while it runs, and cleared
// after it.
analysis_report analyse_position(const int32_t* grid, int32_t size, int32_t rule, int32_t player,
                                 const analysis_limits& limits, const analysis_watcher& watcher);

}  // namespace mavik
