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

}  // namespace mavik::strong
