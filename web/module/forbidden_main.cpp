// mavik-forbidden: black's forbidden points under renju on positions read
// from standard input, found by the native engine's own test
// (strong::forbidden_on_grid), to set against the WebAssembly module's.
//
// Each position is a block: `POSITION size`, then a line `x,y,side` per stone
// (side 1 black, the side that moved first, 2 white), then `DONE`. For each
// block one line is written: the forbidden points as `x,y` separated by
// spaces, row by row (y, then x), or an empty line where there are none.
// A line that does not fit ends the tool with status 1 and a message.
#include <array>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "core/board.h"
#include "strong/forbidden.h"

namespace {

int refuse(const std::string& line) {
    std::cerr << "mavik-forbidden: cannot read \"" << line << "\"\n";
    return 1;
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty()) continue;
        int32_t size = 0;
        char extra = 0;
        if (std::sscanf(line.c_str(), "POSITION %d %c", &size, &extra) != 1 || size < 1 ||
            size > mavik::max_board_size) {
            return refuse(line);
        }
        std::array<int32_t, mavik::board_cells> grid{};
        bool done = false;
        while (!done && std::getline(std::cin, line)) {
            int32_t x = 0;
            int32_t y = 0;
            int32_t side = 0;
            if (line == "DONE") {
                done = true;
            } else if (std::sscanf(line.c_str(), "%d,%d,%d %c", &x, &y, &side, &extra) == 3 &&
                       x >= 0 && y >= 0 && x < size && y < size && (side == 1 || side == 2)) {
                grid[mavik::cell_index(x, y)] = side == 1 ? 1 : -1;
            } else {
                return refuse(line);
            }
        }
        if (!done) return refuse("(the end of input before DONE)");
        std::ostringstream points;
        for (int32_t y = 0; y < size; ++y) {
            for (int32_t x = 0; x < size; ++x) {
                if (!mavik::strong::forbidden_on_grid(grid.data(), size, x, y)) continue;
                if (points.tellp() > 0) points << ' ';
                points << x << ',' << y;
            }
        }
        std::cout << points.str() << '\n';
    }
    return 0;
}
