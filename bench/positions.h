// The benchmark's positions, drawn as a reader sees the board.
//
// bench_position
//   name   unique; starts with the board size
//   rule   the INFO rule of the game: 1, six or more in a row do not count
//          as five; 0, they do; 4, renju (renju_positions only): 'x' is
//          black, who wins only with exactly five and may not play a
//          forbidden point
//   rows   character x of row y is cell (x, y): 'x' a stone of the side that
//          moved first, 'o' one of the other side, '.' empty; one row per
//          line of the board, each as long as there are rows. The side to
//          move follows from the counts: 'o' when there are more 'x'.
#pragma once

#include <cstdint>
#include <vector>

namespace mavik_bench {

struct bench_position {
    const char* name;
    int32_t rule;
    std::vector<const char*> rows;
};

extern const std::vector<bench_position> bench_positions;
// Searched only at a time limit: their fixed-level searches take minutes.
extern const std::vector<bench_position> long_positions;
// Renju, which only the strong search plays: searched in the strong section
// alone, 15x15.
extern const std::vector<bench_position> renju_positions;

}  // namespace mavik_bench
