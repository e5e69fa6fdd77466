#include "analysis/rating_cache.h"

#include <bit>
#include <cstring>

namespace mavik {

void refresh_ratings(position& p) {
    for (int32_t word = 0; word < cell_words; ++word) {
        uint64_t pending = p.dirty[word];
        p.dirty[word] = 0;
        while (pending != 0) {
            const int32_t k = word * 64 + std::countr_zero(pending);
            pending &= pending - 1;
            // Dirty cells all lie in the square; an occupied one is no candidate.
            if (p.cells[k] != 0) {
                drop_cell(p.active, k);
                continue;
            }
            // No qualifying window in any direction for either player: no
            // candidate, and nothing reads its ratings.
            uint64_t windows;
            std::memcpy(&windows, p.window_values[k], sizeof windows);
            if (windows == 0) {
                p.rating_keys[k][0] = 0;
                p.rating_keys[k][1] = 0;
                drop_cell(p.active, k);
                continue;
            }
            for (int32_t slot = 0; slot < 2; ++slot) {
                const cell_rating rating = rating_from_windows(p.window_values[k][slot]);
                p.ratings[k][slot] = rating;
                p.rating_keys[k][slot] = static_cast<uint8_t>(rating_key(rating));
            }
            add_cell(p.active, k);
        }
    }
}

}  // namespace mavik
