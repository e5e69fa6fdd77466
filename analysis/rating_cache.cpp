#include "analysis/rating_cache.h"

#include <bit>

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
            const cell_rating first = rating_from_windows(p.window_values[k][0]);
            const cell_rating second = rating_from_windows(p.window_values[k][1]);
            p.ratings[k][0] = first;
            p.ratings[k][1] = second;
            if (first.best_run != 0 || second.best_run != 0) {
                add_cell(p.active, k);
            } else {
                drop_cell(p.active, k);
            }
        }
    }
}

}  // namespace mavik
