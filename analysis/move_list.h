// Candidate moves and the bounded lists that carry them.
//
// move_entry: a cell, the cell_rating it was collected with (fields in the
// rating's own order, so a rating compares directly inside an entry) and its
// move_tag. Which player's rating an entry carries depends on its list.
// ts: a fixed array of move_list_capacity entries filled from the front;
// cell_list: the same for bare coordinates. Appending never allocates; a full
// list ends the engine with status 1.
#pragma once

#include <cstdint>

#include "analysis/cell_rating.h"

namespace mavik {

// The class of a candidate; the search follows a move to a depth that
// depends on its tag.
constexpr int32_t tag_win = 3;       // completes five; always alone
constexpr int32_t tag_four = 2;      // makes a four
constexpr int32_t tag_three = 1;     // makes a three with two windows
constexpr int32_t tag_quiet = 0;     // any other candidate
constexpr int32_t tag_defence = -1;  // answers an opponent threat
constexpr int32_t tag_block = -2;    // the only cell where the opponent makes five
constexpr int32_t tag_lost = -3;     // the opponent makes five at two cells or more

// One entry per cell of the 20 x 20 storage, so no position can fill a list.
constexpr int32_t move_list_capacity = 400;

struct move_entry {
    int32_t x;
    int32_t y;
    cell_rating rating;
    int32_t move_tag;
};

// The count comes first, in the cache line of the first entries.
struct ts {
    int32_t count = 0;
    move_entry entries[move_list_capacity];
};

struct cell_list {
    int32_t count = 0;
    struct pair {
        int32_t x;
        int32_t y;
    } cells[move_list_capacity];
};

void uloz_tah(int32_t x, int32_t y, int32_t best_run, int32_t run_windows, int32_t combination,
              int32_t direction, int32_t tag, move_entry* list, int32_t& count);
void uloz_tah_t(int32_t x, int32_t y, cell_list::pair* list, int32_t& count);

// Shorthands over uloz_tah for a whole entry or a cell with its rating.
void append_entry(ts& list, const move_entry& entry, int32_t tag);
void append_rated(ts& list, int32_t x, int32_t y, const cell_rating& rating, int32_t tag);

// Three-way order of ratings, strongest first: best_run, then combination,
// then run_windows; direction is never compared.
int32_t compare_ratings(const cell_rating& a, const cell_rating& b);
int32_t compare_entries(const move_entry& a, const move_entry& b);

// Sorts the list strongest first; entries that compare equal keep the order
// in which they were appended (the board scan order). The fast generator
// gets the same order from a counting sort over rating_key.
void sort_moves(ts& list);

// The order of compare_ratings as one number, greater first: equal keys
// compare equal.
inline int32_t rating_key(const cell_rating& r) {
    return (r.best_run * 3 + r.combination) * 6 + r.run_windows;
}
constexpr int32_t rating_key_count = 5 * 3 * 6;
// The least key with best_run 2, 3 and 4: the key orders best_run first.
constexpr int32_t strong_key = 2 * 3 * 6;
constexpr int32_t four_key = 3 * 3 * 6;
constexpr int32_t five_key = 4 * 3 * 6;

}  // namespace mavik
