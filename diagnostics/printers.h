// Printers for inspecting the engine's state by hand; nothing calls them
// during play. All print to the engine's output, except tisk's error.
#pragma once

#include <cstdint>

namespace mavik {

struct trans_node;

// Running total of trans_count.
struct diagnostics_state {
    int32_t trans_count_total = 0;
    char move_name_buffer[16] = {};  // any cell name, with room to spare
};

extern diagnostics_state diagnostics;

// Prints the size x size square of a grid: notation 's' labels rows 1..N and columns a, b, ...;
// notation 'n' labels both with protocol coordinates 0..N-1.
void tisk(const int32_t* board, int32_t size, char notation);

// The name of a cell, "h8" for (7, 7), in a buffer that every call overwrites.
const char* move_name(int32_t x, int32_t y);

// Prints every entry, post-order.
void trans_dump(const trans_node* node);

// The number of nodes under `node` added to the running total, which starts
// from 0 when `node` is the root.
int32_t trans_count(const trans_node* root, const trans_node* node);

}  // namespace mavik
