#include "analysis/cell_rating.h"

#include "core/settings.h"
#include "protocol/game_record.h"

namespace mavik {

bool on_board(int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < game.board_size && y < game.board_size;
}

void extract_line(const int32_t* board, int32_t x, int32_t y, int32_t direction,
                  int32_t line[line_length]) {
    const direction_step step = direction_steps[direction];
    for (int32_t i = 0; i < line_length; ++i) {
        const int32_t cx = x + (i - 5) * step.dx;
        const int32_t cy = y + (i - 5) * step.dy;
        line[i] = on_board(cx, cy) ? board[cell_index(cx, cy)] : off_board;
    }
}

int32_t count_windows(const int32_t line[line_length], int32_t player, int32_t& window_count) {
    int32_t tally[6] = {0, 0, 0, 0, 0, 0};
    int32_t k = 0;
    for (int32_t w = 0; w < 5; ++w) {
        int32_t own = 0;
        int32_t empty = 0;
        for (int32_t i = w + 1; i <= w + 5; ++i) {
            if (line[i] == player) ++own;
            if (line[i] == 0) ++empty;
        }
        if (own + empty != 5 || own < 1) continue;
        if (settings.rule != 0 && (line[w] == player || line[w + 6] == player)) continue;
        ++tally[own];
        if (own > k) k = own;
    }
    window_count = k == 0 ? 0 : tally[k];
    return k;
}

void rate_cell(cell_rating& rating, const int32_t* board, int32_t x, int32_t y, int32_t player) {
    rating = cell_rating{0, 0, 0, -1};
    int32_t growing_directions = 0;
    int32_t threat_directions = 0;
    for (int32_t d = 0; d < 4; ++d) {
        int32_t line[line_length];
        extract_line(board, x, y, d, line);
        int32_t n = 0;
        const int32_t k = count_windows(line, player, n);
        if (k == 0) continue;
        if (k > rating.best_run) {
            rating.best_run = k;
            rating.run_windows = n;
            rating.direction = d;
        } else if (k == rating.best_run && n > rating.run_windows) {
            rating.run_windows = n;
            rating.direction = d;
        }
        if (k >= 2 || (k == 1 && n >= 2)) ++growing_directions;
        if (k == 3 || (k == 2 && n >= 2)) ++threat_directions;
    }
    if (threat_directions >= 2) {
        rating.combination = 2;
    } else if (growing_directions >= 2) {
        rating.combination = 1;
    }
}

}  // namespace mavik
