// Keys of a position under a search window.
//
// The keys K0 and K1 of every cell are in core/cell_keys.h. Scanning the
// stones in order (x outer, y inner), each +1 stone feeds h0 = h0 * 16807 +
// K0 + low and h1 = h1 * 16807 + K1 + high, each -1 stone h0 = h0 * 16807 +
// K1 + high and h1 = h1 * 16807 + K0 + low, all wrapping modulo 2^32. The
// window bounds are mixed into both keys, so a value is found again only
// under the window for which it was stored.
#pragma once

#include <cstdint>

#include "analysis/position.h"

namespace mavik {

struct hash_pair {
    int32_t h0;
    int32_t h1;
};

// The keys from the stone terms the position keeps with its stones: the
// scan's sums split into what the stones give and what the window gives.
inline hash_pair keys_from_terms(const stone_terms& all, int32_t low, int32_t high) {
    const uint32_t low_bits = static_cast<uint32_t>(low);
    const uint32_t high_bits = static_cast<uint32_t>(high);
    return hash_pair{static_cast<int32_t>(all.a0 + low_bits * all.plus + high_bits * all.minus),
                     static_cast<int32_t>(all.a1 + high_bits * all.plus + low_bits * all.minus)};
}

inline hash_pair hash(position& p, int32_t low, int32_t high) {
    return keys_from_terms(position_terms(p), low, high);
}

// The keys hash gives once `stone` is placed on the empty cell (x, y), with
// the cell left empty.
inline hash_pair hash_after_place(position& p, int32_t x, int32_t y, int32_t stone, int32_t low,
                                  int32_t high) {
    return keys_from_terms(terms_with_stone(p, x, y, stone), low, high);
}

// The plain reference: the scan itself over the size x size square of a grid.
// A cell holding anything but -1, 0 and +1 stops the engine.
hash_pair hash_scan(const int32_t* grid, int32_t size, int32_t low, int32_t high);

}  // namespace mavik
