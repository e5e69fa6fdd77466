// The two random keys of every cell, K0 and K1, from which positions are
// keyed.
//
// One signed 32-bit key per cell of the 20 x 20 storage (index x*20 + y),
// drawn once per process from a default-constructed std::mt19937: K0 for all
// 400 cells in scan order, then K1. Every cell has its own keys on every
// board size.
#pragma once

#include <cstdint>

#include "core/board.h"

namespace mavik {

struct hash_keys {
    int32_t k0[board_cells] = {};
    int32_t k1[board_cells] = {};
    bool pending = true;
};

extern hash_keys keys;

void fill_hash_keys();
void reset_hash_keys();

inline void draw_keys_if_pending() {
    if (keys.pending) fill_hash_keys();
}

}  // namespace mavik
