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
// settings_record: times in seconds (the protocol sends milliseconds) and the
// five-in-a-row rule (1: six or more in a row never count as five).
#pragma once

#include <cstdint>

constexpr int32_t board_stride = 20;
constexpr int32_t board_cells = board_stride * board_stride;
constexpr int32_t max_board_size = 20;
constexpr int32_t min_board_size = 15;

struct cell {
    int32_t x;
    int32_t y;
};

struct game_record {
    int32_t board[board_cells];
    int32_t board_size;
    cell move_history[board_cells];
    int32_t move_count;
    int32_t engine_stone;
    int32_t game_phase;
};

struct settings_record {
    double timeout_turn = 30.0;
    double timeout_match = 180.0;
    double time_left = 180.0;
    int32_t rule = 1;
};

extern game_record game;
extern settings_record settings;

// Puts both records back to their state at process start.
void reset_game_record();
void reset_settings();

inline int32_t cell_index(int32_t x, int32_t y) { return x * board_stride + y; }

// Empties the cells of the board_size square of `grid`; cells outside it keep
// their values.
void clear_board(int32_t* grid);

// Puts a stone on an empty cell of the game board and records it.
void place_stone(int32_t x, int32_t y, int32_t stone);
