// The padded grid the strong engine keeps its cells on: stride cells a row,
// pad cells of margin on every side, so that every line code of a board
// cell can be read without a bounds check; padding cells hold wall stones.
#pragma once

#include <array>
#include <cstdint>

#include "core/board.h"

namespace mavik::strong {

constexpr int32_t pad = 5;
constexpr int32_t stride = max_board_size + 2 * pad;
constexpr int32_t padded_cells = stride * stride;
constexpr std::array<int32_t, 4> direction_step = {stride, 1, stride + 1, stride - 1};
constexpr int32_t cell_words = (padded_cells + 63) / 64;

constexpr uint8_t empty_stone = 0;
constexpr uint8_t wall_stone = 3;

constexpr int32_t cell_at(int32_t x, int32_t y) { return (x + pad) * stride + (y + pad); }
constexpr int32_t x_of(int32_t c) { return c / stride - pad; }
constexpr int32_t y_of(int32_t c) { return c % stride - pad; }
constexpr uint8_t stone_of(int32_t side) { return static_cast<uint8_t>(side + 1); }

}  // namespace mavik::strong
