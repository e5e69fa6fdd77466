#include "strong/strong_search.h"

#include "core/engine_exit.h"
#include "core/output.h"

namespace mavik::strong {

cell strong_choose_move(const int32_t* board, int32_t size, int32_t, int32_t) {
    const int32_t c = (size - 1) / 2;
    if (board[cell_index(c, c)] == 0) return cell{c, c};
    for (int32_t x = 0; x < size; ++x) {
        for (int32_t y = 0; y < size; ++y)
            if (board[cell_index(x, y)] == 0) return cell{x, y};
    }
    write_out("ERROR None move!\n");
    stop_engine(1);
}

}  // namespace mavik::strong
