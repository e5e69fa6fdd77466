/*
 * Computes the two keys of a grid under a window by folding in its stones one after another. A -1
 * stone swaps which cell key and which bound feed each sum, so colour matters as well as place.
 * The arithmetic is unsigned because it is meant to wrap, which signed overflow may not do.
 */
#include "search/hash.h"

#include "core/cell_keys.h"
#include "core/engine_exit.h"
#include "core/output.h"

namespace mavik {

hash_pair hash_scan(const int32_t* grid, int32_t size, int32_t low, int32_t high) {
    // The cell keys may not be drawn yet and must exist before the first stone uses them.
    draw_keys_if_pending();
    constexpr uint32_t multiplier = 16807;
    uint32_t h0 = 0;
    uint32_t h1 = 0;
    const uint32_t low_bits = static_cast<uint32_t>(low);
    const uint32_t high_bits = static_cast<uint32_t>(high);
    for (int32_t x = 0; x < size; ++x) {
        for (int32_t y = 0; y < size; ++y) {
            const int32_t k = cell_index(x, y);
            const int32_t v = grid[k];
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
