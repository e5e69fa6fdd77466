// The game record and the settings record, shared by every handler and the
// whole engine.
//
// game_record
//   board         20 x 20 cells, cell (x, y) at index x*20 + y whatever the
//                 board size; +1 the side that moved first, -1 the side that
//                 moved second, 0 empty
//   board_size    side N of the board in play: 0 until the first START,
//                 then 15..20; only cells with x, y < N belong to the position
//   move_history  cells of the stones placed since the last reset, in order
//   move_count    entries of move_history in use (never above 400)
//   engine_stone  the side the engine plays: +1 in phase 2, -1 in phase 3
//   game_phase    0 no board, 1 board ready, 2/3 game running
//
// The settings record beside it is in core/settings.h.
#pragma once

#include <cstdint>

#include "core/board.h"

namespace mavik {

struct game_record {
    int32_t board[board_cells];
    int32_t board_size;
    cell move_history[board_cells];
    int32_t move_count;
    int32_t engine_stone;
    int32_t game_phase;
};

extern game_record game;

// Puts the record back to its state at process start.
void reset_game_record();

// Empties the cells of the board_size square of `grid`; cells outside it keep
// their values.
void clear_board(int32_t* grid);

// Puts a stone on an empty cell of the game board and records it.
void place_stone(int32_t x, int32_t y, int32_t stone);

}  // namespace mavik
