#include "search/hash.h"

#include <random>

#include "core/engine_exit.h"
#include "core/output.h"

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

hash_pair hash(const int32_t* board, int32_t low, int32_t high) {
    if (keys.pending) fill_hash_keys();
    constexpr uint32_t multiplier = 16807;
    uint32_t h0 = 0;
    uint32_t h1 = 0;
    const uint32_t low_bits = static_cast<uint32_t>(low);
    const uint32_t high_bits = static_cast<uint32_t>(high);
    for (int32_t x = 0; x < game.board_size; ++x) {
        for (int32_t y = 0; y < game.board_size; ++y) {
            const int32_t k = cell_index(x, y);
            const int32_t v = board[k];
            if (v == 0) continue;
            const uint32_t key0 = static_cast<uint32_t>(keys.k0[k]);
            const uint32_t key1 = static_cast<uint32_t>(keys.k1[k]);
            if (v == 1) {
                h0 = h0 * multiplier + key0 + low_bits;
                h1 = h1 * multiplier + key1 + high_bits;
            } else if (v == -1) {
                h0 = h0 * multiplier + key1 + high_bits;
                h1 = h1 * multiplier + key0 + low_bits;
            } else {
                write_err("hash: Unknown stone '%d'\n", v);
                stop_engine(1);
            }
        }
    }
    return hash_pair{static_cast<int32_t>(h0), static_cast<int32_t>(h1)};
}

}  // namespace mavik
