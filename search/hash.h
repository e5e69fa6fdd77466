// Keys of a position under a search window.
//
// hash_keys: K0 and K1, one signed 32-bit key per cell of the 20 x 20
// storage (index x*20 + y), drawn from a default-constructed std::mt19937 at
// the first call of hash: K0 for all 400 cells in scan order, then K1.
// The window bounds are mixed into both keys, so a value is found again only
// under the window for which it was stored. All arithmetic wraps modulo 2^32.
#pragma once

#include <cstdint>

#include "protocol/game_record.h"

namespace mavik {

struct hash_keys {
    int32_t k0[board_cells] = {};
    int32_t k1[board_cells] = {};
    bool pending = true;
};

struct hash_pair {
    int32_t h0;
    int32_t h1;
};

extern hash_keys keys;

void fill_hash_keys();
void reset_hash_keys();

hash_pair hash(const int32_t* board, int32_t low, int32_t high);

}  // namespace mavik
