/*
 * Draws every cell's keys on demand and can return them to the undrawn state, after which a new
 * draw repeats the same values.
 */
#include "core/cell_keys.h"

#include <random>

namespace mavik {

hash_keys keys;

void reset_hash_keys() { keys = hash_keys{}; }

void fill_hash_keys() {
    std::mt19937 generator;
    for (int32_t i = 0; i < board_cells; ++i)
        keys.k0[i] = static_cast<int32_t>(generator());
    for (int32_t i = 0; i < board_cells; ++i)
        keys.k1[i] = static_cast<int32_t>(generator());
    keys.pending = false;
}

}  // namespace mavik
