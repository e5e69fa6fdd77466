// The engine's move in a position: a forced move at once, otherwise every
// root candidate searched with a narrowing window (-1024, 1024), the earliest
// of equal values kept. The caller places the stone.
#pragma once

#include <cstdint>

#include "analysis/position.h"
#include "core/board.h"

namespace mavik {

// The position is left as it was found.
cell choose_move(position& p, int32_t player);

}  // namespace mavik
