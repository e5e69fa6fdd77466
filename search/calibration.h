// Level calibration and the match clock.
//
// At the first move of a game the engine runs a level-0 benchmark search on a
// one-stone board, whose first time check measures nodes_per_second, and
// picks the highest level whose node_budget fits in timeout_turn. The INFO
// settings then fix or lower the game's level: timeout_turn 0 fixes level 0,
// and a short match clock lowers max_level for the rest of the game.
#pragma once

#include <cstdint>

namespace mavik {

constexpr int32_t node_budget[5] = {200, 3000, 16000, 30000, 80000};

// The level that fits timeout_turn at the measured speed, already installed;
// the benchmark search runs on a board of `board_size` with one stone.
int32_t calibrate_level(int32_t board_size);

// The highest level whose budget fits `timeout_turn` seconds at `speed`.
int32_t level_for_speed(int32_t speed, double timeout_turn);

// Applied by INFO right after it stores the new value.
void apply_timeout_turn_rule();
void apply_time_left_rule();

}  // namespace mavik
