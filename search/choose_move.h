// The engine's move in a position: a forced move at once, otherwise every
// root candidate searched with a narrowing window (-1024, 1024), the earliest
// of equal values kept. The caller places the stone.
#pragma once

#include <cstdint>

#include "protocol/game_record.h"

namespace mavik {

cell choose_move(int32_t* board, int32_t player);

}  // namespace mavik
