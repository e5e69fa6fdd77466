// The analysis of one position by the strong search, for a board that shows
// what the engine thinks while it thinks: the search runs until a bound (its
// nodes, its time) or the last depth, and every report it makes on the way
// (a depth completed, a depth stopped part-way that changed the move, a
// periodic tick) is handed to a hook on the searching thread as it happens.
// It plays nothing: the game record and the settings stay as they were.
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
//   event       what the report tells: a depth completed, a move changed
//               part-way through a depth (or by the final check), a tick of
//               a running depth, the end of the analysis
//   depth       the last depth completed (0: decided by the threat search or
//               by the moves followed)
//   value       for the side to move, on the strong search's scale (a win in
//               n plies win_value - n, a loss in n -(win_value - n))
//   move        the best move so far; x -1 where there is none (a full
//               board, a game already won)
//   pv          the principal variation from it, move first
//   nodes       nodes searched so far
//   elapsed_ms  since the analysis began
//   outcome     set on the last report: why the analysis ended
#pragma once

#include <cstdint>
#include <vector>

#include "core/board.h"

namespace mavik {

enum class analysis_event : int32_t { depth = 0, partial = 1, tick = 2, done = 3 };

enum class analysis_outcome : int32_t {
    running = 0,
    limit = 1,     // the nodes or the time ran out
    complete = 2,  // a proven value or the deepest depth
    decided = 3,   // no search: the moves followed decided it
    over = 4,      // a five already on the board, or no empty cell
};

struct analysis_limits {
    int64_t nodes = 0;         // 0 or less: no bound
    int64_t time_ms = 0;       // 0 or less: no bound
    int64_t memory_bytes = 0;  // the table's bound; 0 or less: the engine's default
};

struct analysis_report {
    analysis_event event = analysis_event::done;
    int32_t depth = 0;
    int32_t value = 0;
    cell move{-1, -1};
    std::vector<cell> pv;
    int64_t nodes = 0;
    int64_t elapsed_ms = 0;
    analysis_outcome outcome = analysis_outcome::running;
};

using analysis_hook = void (*)(const analysis_report& report, void* context);

// Whether either side has already won: a five stands on the board (under
// exactly five an overline is none, under renju black's is none).
bool has_winning_line(const int32_t* grid, int32_t size, int32_t rule);

// Analyses the position, calling hook(report, context) for every report
// (hook may be null), and returns the last, also handed to the hook.
analysis_report analyse_position(const int32_t* grid, int32_t size, int32_t rule, int32_t player,
                                 const analysis_limits& limits, analysis_hook hook, void* context);

}  // namespace mavik
