// The strong engine's move choice: the one entry the protocol calls when
// deep_search is 2.
//
// `board` is a 20 x 20 grid as the game record holds it (+1 the side that
// moved first, -1 the second, 0 empty; cell (x, y) at x*20 + y), `size` the
// board in play (15..20), `rule` 0 (five or more), 1 (exactly five) or 4 (renju),
// `player` the side to move (+1 or -1). The time, node, depth and memory
// bounds and the threads come from the settings record. The notices of the search are
// written to the output; the move is returned, not written.
#pragma once

#include <cstdint>

#include "core/board.h"

namespace mavik::strong {

cell strong_choose_move(const int32_t* board, int32_t size, int32_t rule, int32_t player);

// A move choice asked for more than a move (the GUI's commands):
//   excluded        cells left out at the root (excluded_count of them)
//   share           the settings' time and node bounds are divided by this
//                   (several searches share one move's budget)
// strong_choice
//   found           false when no move is left to choose (every candidate
//                   left out, or a forced move was among them)
//   value           for the side to move; searched: whether a search gave
//                   it (a five, a block or the first stone are not searched)
struct strong_request {
    const cell* excluded = nullptr;
    int32_t excluded_count = 0;
    int32_t share = 1;
};

struct strong_choice {
    cell move;
    int32_t value;
    bool found;
    bool searched;
};

strong_choice strong_search_move(const int32_t* board, int32_t size, int32_t rule, int32_t player,
                                 const strong_request& request);

// The moves the strong search would try first for `player` on the game
// board, best first: at most `most` written to `out`, their count.
int32_t strong_candidates(const int32_t* board, int32_t size, int32_t rule, int32_t player,
                          cell* out, int32_t most);

// Empties the strong search's table.
void clear_strong_table();

// The cells (x, y) where black, to move under renju, may not play on the
// game board: written to `out` (room for every cell), their count returned.
// None when white is to move or the rule is not renju.
int32_t strong_forbidden_points(const int32_t* board, int32_t size, int32_t rule, int32_t player,
                                cell* out);

}  // namespace mavik::strong
