// BOARD ... DONE: a whole position at once. One stone per line as "x,y,v";
// the first stone stored belongs to the side that moved first (+1), later
// stones are +1 when v equals the first stone's v and -1 otherwise. DONE
// gives the side to move by the parity of the stones, and the engine moves.
#pragma once

#include <cstdint>

namespace mavik {

constexpr int32_t terminator_capacity = 19;

int32_t cmd_board();
// The GUI's yxboard: the same block, and no move in answer (the strong
// search's commands then work on the position).
int32_t cmd_yxboard();

}  // namespace mavik
