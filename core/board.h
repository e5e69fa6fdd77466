// Board geometry shared by every part of the engine.
//
// A grid is always 20 x 20 signed 32-bit cells, cell (x, y) at index x*20 + y
// whatever the board size; +1 is a stone of the side that moved first, -1 a
// stone of the side that moved second, 0 an empty cell. Only the cells of the
// board_size square (x, y < N) belong to a position.
#pragma once

#include <cstdint>

namespace mavik {

constexpr int32_t board_stride = 20;
constexpr int32_t board_cells = board_stride * board_stride;
constexpr int32_t max_board_size = 20;
constexpr int32_t min_board_size = 15;

struct cell {
    int32_t x;
    int32_t y;
};

inline int32_t cell_index(int32_t x, int32_t y) { return x * board_stride + y; }

}  // namespace mavik
