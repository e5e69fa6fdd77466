/*
 * Keeps the shared game record; place_stone checks nothing, so its callers must first make sure
 * the cell is on the board and empty.
 */
#include "protocol/game_record.h"

namespace mavik {

game_record game{};

void reset_game_record() { game = game_record{}; }

void clear_board(int32_t* grid) {
    for (int32_t x = 0; x < game.board_size; ++x) {
        for (int32_t y = 0; y < game.board_size; ++y)
            grid[cell_index(x, y)] = 0;
    }
}

void place_stone(int32_t x, int32_t y, int32_t stone) {
    game.board[cell_index(x, y)] = stone;
    game.move_history[game.move_count] = cell{x, y};
    ++game.move_count;
}

}  // namespace mavik
