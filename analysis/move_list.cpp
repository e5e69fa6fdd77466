/*
 * Appends candidates to fixed arrays and puts the rated ones in order, strongest first. Rated
 * appends all end in uloz_tah, while bare coordinates take uloz_tah_t with the same bound check.
 * sort_moves ranks entries through compare_entries, where a negative result places the first
 * argument earlier.
 */
#include "analysis/move_list.h"

#include "core/engine_exit.h"
#include "core/output.h"

namespace mavik {

void uloz_tah(int32_t x, int32_t y, int32_t best_run, int32_t run_windows, int32_t combination,
              int32_t direction, int32_t tag, move_entry* list, int32_t& count) {
    // Tested before the write: count 399 still fills the last slot, count 400 stops the engine.
    if (count >= move_list_capacity) {
        write_err("uloz_tah: preteceni ts, n=%d\n", count);
        stop_engine(1);
    }
    list[count] = move_entry{x, y, {best_run, run_windows, combination, direction}, tag};
    ++count;
}

void uloz_tah_t(int32_t x, int32_t y, cell_list::pair* list, int32_t& count) {
    if (count >= move_list_capacity) {
        write_err("uloz_tah_t: preteceni ts, n=%d\n", count);
        stop_engine(1);
    }
    list[count] = cell_list::pair{x, y};
    ++count;
}

// The tag argument replaces entry.move_tag, which is not copied.
void append_entry(ts& list, const move_entry& entry, int32_t tag) {
    append_rated(list, entry.x, entry.y, entry.rating, tag);
}

void append_rated(ts& list, int32_t x, int32_t y, const cell_rating& rating, int32_t tag) {
    uloz_tah(x, y, rating.best_run, rating.run_windows, rating.combination, rating.direction, tag,
             list.entries, list.count);
}

namespace {

// Reversed sign for descending order: 4 against 3 gives -1.
int32_t compare_key(int32_t a, int32_t b) {
    if (a > b) return -1;
    if (a < b) return 1;
    return 0;
}

}  // namespace

int32_t compare_ratings(const cell_rating& a, const cell_rating& b) {
    if (int32_t order = compare_key(a.best_run, b.best_run)) return order;
    if (int32_t order = compare_key(a.combination, b.combination)) return order;
    return compare_key(a.run_windows, b.run_windows);
}

int32_t compare_entries(const move_entry& a, const move_entry& b) {
    return compare_ratings(a.rating, b.rating);
}

// Insertion sort: stable, in place and without allocation, which the
// generator needs at every search node.
void sort_moves(ts& list) {
    for (int32_t i = 1; i < list.count; ++i) {
        // A copy, because the first shift overwrites slot i.
        const move_entry moving = list.entries[i];
        int32_t j = i;
        // Strictly less, so equal entries are never passed and the sort stays stable.
        while (j > 0 && compare_entries(moving, list.entries[j - 1]) < 0) {
            list.entries[j] = list.entries[j - 1];
            --j;
        }
        list.entries[j] = moving;
    }
}

}  // namespace mavik
