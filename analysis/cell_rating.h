// Rating of one empty cell for one player by the five-cell windows through it.
//
// cell_rating
//   best_run     0..4  most own stones in one qualifying window, over all
//                      four directions (0: no window qualifies)
//   run_windows  0..5  in the chosen direction, how many qualifying windows
//                      hold exactly best_run own stones
//   combination  0..2  2: two directions threaten at once (a four, or a three
//                      with two windows); 1: two directions grow
//   direction   -1..3  index into direction_steps of the chosen direction
//
// A line is the 11 cells of one direction centred on the rated cell (element
// 5); cells beyond the board_size square read as off_board. A window is five
// consecutive elements w+1..w+5 (w = 0..4) and qualifies when it holds no
// opponent stone and no off_board cell, at least one own stone and, under
// rule 1, no own stone on either neighbour (element w or w+6).
#pragma once

#include <cstdint>

namespace mavik {

struct cell_rating {
    int32_t best_run;
    int32_t run_windows;
    int32_t combination;
    int32_t direction;
};

struct direction_step {
    int32_t dx;
    int32_t dy;
};

// The order decides ties between directions: the lower index wins.
constexpr direction_step direction_steps[4] = {
    {1, 0},   // along x
    {1, 1},   // diagonal, x and y rising together
    {0, 1},   // along y
    {-1, 1},  // anti-diagonal, x falling as y rises
};

constexpr int32_t line_length = 11;
constexpr int32_t off_board = 2;

inline int32_t opponent(int32_t player) { return -player; }

struct position;

// The plain reference: every call reads the line's cells from the grid and
// counts its windows one by one. The fast code (analysis/position.h)
// must give exactly what these give.
void extract_line(const position& p, int32_t x, int32_t y, int32_t direction,
                  int32_t line[line_length]);

// Returns the most own stones in one qualifying window (0 when none
// qualifies); `window_count` receives how many qualifying windows hold that
// many.
int32_t count_windows(const int32_t line[line_length], int32_t player, int32_t rule,
                      int32_t& window_count);

void rate_cell(cell_rating& rating, const position& p, int32_t x, int32_t y, int32_t player);

// The rating from what the four directions give, each as k * 8 + n (k the
// most own stones in a qualifying window, n how many windows hold k).
cell_rating rating_from_windows(const uint8_t windows[4]);

}  // namespace mavik
