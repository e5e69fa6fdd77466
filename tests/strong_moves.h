// Random games on the strong engine's position, for the tests that check
// its kept state against computations from the stones.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "strong/position.h"

// A random empty cell, most often one near a stone so that lines fill up
// into threes and fours, sometimes anywhere (the edges too).
inline int32_t random_strong_move(const mavik::strong::position& pos, std::mt19937& rng) {
    std::vector<int32_t> near;
    std::vector<int32_t> anywhere;
    for (int32_t x = 0; x < pos.size; ++x) {
        for (int32_t y = 0; y < pos.size; ++y) {
            const int32_t c = mavik::strong::cell_at(x, y);
            if (pos.stone[c] != mavik::strong::empty_stone) continue;
            anywhere.push_back(c);
            if (pos.near[c] > 0) near.push_back(c);
        }
    }
    const std::vector<int32_t>& from = !near.empty() && rng() % 4 != 0 ? near : anywhere;
    return from[rng() % from.size()];
}
