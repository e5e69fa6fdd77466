// The position the engine analyses and searches: its stones, its board size
// and rule, and the state that the fast rating code keeps up to date with
// every stone.
//
// position
//   cells          20 x 20 grid laid out like the game board; only the
//                  size x size square holds stones, every cell outside it is 0
//   size, rule     the board size (15..20, 0 for a board without cells) and
//                  the five-in-a-row rule (1: six or more never count)
//   line_codes     per cell and direction, the ten cells of its line around
//                  it as each player sees them (analysis/line_patterns.h);
//                  a stone adds a fixed term to the code of every cell
//                  whose line holds it, and taking it off subtracts it
//   window_values  per empty cell, player (+1 first) and direction, the
//                  windows of that line as k * 8 + n: the most own stones in
//                  one qualifying window and how many windows hold that many
//   ratings        per empty cell and player, its cell_rating, packed
//   rating_keys    the same ratings as rating_key (analysis/move_list.h);
//                  0 for a cell without a qualifying window
//   key_cells      per player and key, the empty cells whose rating has that
//                  key: the candidates, grouped so that the generator meets
//                  them strongest first; key_counts and key_present say how
//                  many and which keys have cells. Key 0 (no window) holds
//                  no cells
//   terms          a tree over the cell index from which the position's
//                  keys under any window follow at once (search/hash.h);
//                  brought up to date only when read: stale_cells lists
//                  the cells changed since, so that a stone put on and
//                  taken off again unread (a leaf of the search) never
//                  touches it
//   undo           what each place changed, so that the remove that takes
//                  the same stone back (the search's order) restores it by
//                  copying instead of rating the cells again
// Occupied cells hold stale window values and ratings; nothing reads them.
//
// Stones go on and off a position only through place and remove, which keep
// all of this in step. A remove that does not take back the latest place
// (out of the search's order) rates the cells afresh and forgets the undo.
#pragma once

#include <cstdint>

#include "analysis/cell_rating.h"
#include "analysis/move_list.h"
#include "core/board.h"

namespace mavik {

constexpr int32_t cell_words = (board_cells + 63) / 64;

using cell_set = uint64_t[cell_words];

// The contribution of a run of cells to the position's keys: with e the
// number of stones after a stone in scan order, a0 and a1 sum key * 16807^e
// and plus and minus sum 16807^e over the +1 and the -1 stones.
struct stone_terms {
    uint32_t a0;
    uint32_t a1;
    uint32_t plus;
    uint32_t minus;
    uint32_t count;
};

constexpr int32_t term_leaves = 512;
// Past this many changed cells the tree is brought up to date at once.
constexpr int32_t stale_capacity = 64;

// A cell_rating in one word: best_run, run_windows, combination and
// direction + 1, a byte each.
using packed_rating = uint32_t;

inline packed_rating pack_rating(const cell_rating& r) {
    return static_cast<uint32_t>(r.best_run) | static_cast<uint32_t>(r.run_windows) << 8 |
           static_cast<uint32_t>(r.combination) << 16 |
           static_cast<uint32_t>(r.direction + 1) << 24;
}

inline cell_rating unpack_rating(packed_rating r) {
    return cell_rating{static_cast<int32_t>(r & 0xff), static_cast<int32_t>((r >> 8) & 0xff),
                       static_cast<int32_t>((r >> 16) & 0xff), static_cast<int32_t>(r >> 24) - 1};
}

// One cell's state before a place changed it: the window values of the one
// direction the stone lies on, and both ratings and keys.
struct undo_entry {
    uint16_t cell;
    uint8_t direction;
    uint8_t windows[2];
    uint8_t keys[2];
    packed_rating ratings[2];
};

struct undo_frame {
    uint16_t cell;  // the stone placed
    uint16_t first_entry;
};

// A place changes at most ten cells in each of four directions. Deeper
// than this many places the undo is not kept and the remove rates afresh.
constexpr int32_t undo_frames = 64;
constexpr int32_t undo_entries = undo_frames * 40;

struct position {
    int32_t cells[board_cells];
    int32_t size;
    int32_t rule;
    uint32_t line_codes[board_cells][4];
    uint8_t window_values[board_cells][2][4];
    packed_rating ratings[board_cells][2];
    uint8_t rating_keys[board_cells][2];
    cell_set key_cells[2][rating_key_count];
    uint16_t key_counts[2][rating_key_count];
    uint64_t key_present[2][2];  // bit key % 64 of word key / 64
    stone_terms terms[2 * term_leaves];
    int32_t stale_count;
    uint16_t stale_cells[stale_capacity];
    int32_t frame_count;
    int32_t entry_count;
    undo_frame frames[undo_frames];
    undo_entry entries[undo_entries];
};

inline bool in_square(const position& p, int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < p.size && y < p.size;
}

inline int32_t player_slot(int32_t player) { return player == 1 ? 0 : 1; }

inline bool has_key(const position& p, int32_t slot, int32_t key) {
    return (p.key_present[slot][key >> 6] >> (key & 63)) & 1;
}

inline bool has_cell(const cell_set& set, int32_t k) { return (set[k >> 6] >> (k & 63)) & 1; }
inline void add_cell(cell_set& set, int32_t k) { set[k >> 6] |= uint64_t{1} << (k & 63); }
inline void drop_cell(cell_set& set, int32_t k) { set[k >> 6] &= ~(uint64_t{1} << (k & 63)); }

// Takes the stones of the size x size square of `grid` (cells outside it play
// no part) and builds the fast state. A cell holding anything but -1, 0 and
// +1 stops the engine, as keying such a position would.
void load_position(position& p, const int32_t* grid, int32_t size, int32_t rule);

// Puts `stone` (+1 or -1) on the empty cell (x, y) of the square.
void place(position& p, int32_t x, int32_t y, int32_t stone);
// Empties the occupied cell (x, y) of the square.
void remove(position& p, int32_t x, int32_t y);

// The stone terms of the whole position.
const stone_terms& position_terms(position& p);

// The stone terms of the whole position with `stone` (+1 or -1) on the
// empty cell (x, y), which stays empty: the search looks a move up in its
// transposition tree before it makes the move.
stone_terms terms_with_stone(position& p, int32_t x, int32_t y, int32_t stone);

}  // namespace mavik
