// START, RESTART, BEGIN and TURN: setting up a board and playing a game move
// by move, and engine_reply, the engine's answer to a position.
#pragma once

#include <cstdint>

namespace mavik {

int32_t cmd_start();
int32_t cmd_restart();
int32_t cmd_begin();
int32_t cmd_turn();

// Calibrates when the speed is not measured yet, then chooses, places and
// writes the engine's move.
void engine_reply();

// The common body of START and RESTART: an empty board in phase 1 and a
// fresh measurement at the next move.
void reset_game();

extern const char* const init_error;

}  // namespace mavik
