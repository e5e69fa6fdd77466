#include "analysis/position.h"

#include <algorithm>
#include <cstring>

#include "analysis/line_patterns.h"
#include "analysis/move_list.h"
#include "core/cell_keys.h"
#include "core/engine_exit.h"
#include "core/output.h"

namespace mavik {

namespace {

constexpr uint32_t key_multiplier = 16807;

struct multiplier_powers {
    uint32_t power[board_cells + 1];
    constexpr multiplier_powers() : power() {
        power[0] = 1;
        for (int32_t i = 1; i <= board_cells; ++i)
            power[i] = power[i - 1] * key_multiplier;
    }
};

constexpr multiplier_powers powers;

// What a stone, or a cell off the board, adds to the line code of a cell
// whose line holds it at `element` (analysis/line_patterns.h): row 0 a +1
// stone, row 1 a -1 stone, row 2 off the board. The outer elements count
// only as an own stone, and an off-board cell only as closing.
struct line_code_terms {
    uint32_t term[3][line_length];
    constexpr line_code_terms() : term() {
        uint32_t weight = 1;
        for (int32_t element = 0; element < line_length; ++element) {
            if (element == 5) continue;
            if (element == 0 || element == line_length - 1) {
                const uint32_t own = element == 0 ? front_own_bit : back_own_bit;
                term[0][element] = own;
                term[1][element] = own << 16;
                continue;
            }
            term[0][element] = weight | (2 * weight) << 16;
            term[1][element] = 2 * weight | weight << 16;
            term[2][element] = 2 * weight | (2 * weight) << 16;
            weight *= 3;
        }
    }
};

constexpr line_code_terms code_terms;

// The terms of `stone` (+1 or -1) indexed by its steps j (-5..5, not 0)
// from a cell.
const uint32_t* stone_terms_by_step(int32_t stone) {
    return code_terms.term[stone == 1 ? 0 : 1] + 5;
}

stone_terms joined(const stone_terms& front, const stone_terms& back) {
    const uint32_t shift = powers.power[back.count];
    return stone_terms{front.a0 * shift + back.a0, front.a1 * shift + back.a1,
                       front.plus * shift + back.plus, front.minus * shift + back.minus,
                       front.count + back.count};
}

stone_terms leaf_terms(int32_t k, int32_t stone) {
    const uint32_t key0 = static_cast<uint32_t>(keys.k0[k]);
    const uint32_t key1 = static_cast<uint32_t>(keys.k1[k]);
    if (stone == 1) return stone_terms{key0, key1, 1, 0, 1};
    if (stone == -1) return stone_terms{key1, key0, 0, 1, 1};
    return stone_terms{0, 0, 0, 0, 0};
}

void update_terms(position& p, int32_t k) {
    int32_t node = term_leaves + k;
    p.terms[node] = leaf_terms(k, p.cells[k]);
    for (node >>= 1; node >= 1; node >>= 1)
        p.terms[node] = joined(p.terms[2 * node], p.terms[2 * node + 1]);
}

// Brings the term tree up to date with the cells changed since it was last
// read.
void refresh_terms(position& p) {
    for (int32_t i = 0; i < p.stale_count; ++i)
        update_terms(p, p.stale_cells[i]);
    p.stale_count = 0;
}

// Notes that the stone of cell k changed. A remove that takes back a place
// made since the tree was last read leaves nothing for it to change.
void mark_stale(position& p, int32_t k, bool removing) {
    if (removing && p.stale_count > 0 && p.stale_cells[p.stale_count - 1] == k) {
        --p.stale_count;
        return;
    }
    if (p.stale_count == stale_capacity) refresh_terms(p);
    p.stale_cells[p.stale_count++] = static_cast<uint16_t>(k);
}

// The terms of the whole tree with leaf `node` holding `leaf`, every other
// leaf as it is.
stone_terms terms_with_leaf(const position& p, int32_t node, stone_terms leaf) {
    for (; node > 1; node >>= 1) {
        const stone_terms& sibling = p.terms[node ^ 1];
        leaf = (node & 1) == 0 ? joined(leaf, sibling) : joined(sibling, leaf);
    }
    return leaf;
}

void update_window_values(position& p, int32_t k, int32_t direction) {
    p.window_values[k][0][direction] = line_windows(
        p.line_codes[k][direction], window_table(p.rule), p.window_values[k][1][direction]);
}

// The window values of one direction of cell k from its line code now, for
// both players by the rule's table; false when they are what the cell holds
// already.
bool windows_changed(const position& p, const uint8_t* table, int32_t k, int32_t direction,
                     uint8_t fresh[2]) {
    fresh[0] = line_windows(p.line_codes[k][direction], table, fresh[1]);
    return fresh[0] != p.window_values[k][0][direction] ||
           fresh[1] != p.window_values[k][1][direction];
}

// The steps from here to take_windows run for every rating a stone changes
// and are inlined where they are called: as calls of their own they cost
// about 10 % of a search.

// Moves cell k of the player in `slot` from the cells of key `from` to those
// of key `to`. Key 0 (no window) is no candidate and keeps no cells.
[[gnu::always_inline]] inline void move_key(position& p, int32_t k, int32_t slot, int32_t from,
                                            int32_t to) {
    if (from == to) return;
    if (from != 0) {
        drop_cell(p.key_cells[slot][from], k);
        const uint64_t emptied = --p.key_counts[slot][from] == 0;
        p.key_present[slot][from >> 6] &= ~(emptied << (from & 63));
    }
    if (to != 0) {
        add_cell(p.key_cells[slot][to], k);
        ++p.key_counts[slot][to];
        p.key_present[slot][to >> 6] |= uint64_t{1} << (to & 63);
    }
}

// Sets the kept rating of the empty cell k for the player in `slot`, its
// key moving along.
[[gnu::always_inline]] inline void set_rating(position& p, int32_t k, int32_t slot,
                                              packed_rating rating, uint8_t key) {
    if (rating == p.ratings[k][slot]) return;
    if (key != p.rating_keys[k][slot]) {
        move_key(p, k, slot, p.rating_keys[k][slot], key);
        p.rating_keys[k][slot] = key;
    }
    p.ratings[k][slot] = rating;
}

// Sets the kept ratings of the empty cell k for both players.
[[gnu::always_inline]] inline void set_ratings(position& p, int32_t k,
                                               const packed_rating ratings[2],
                                               const uint8_t keys[2]) {
    set_rating(p, k, 0, ratings[0], keys[0]);
    set_rating(p, k, 1, ratings[1], keys[1]);
}

// Rates the empty cell k for the player in `slot` from its window values.
[[gnu::always_inline]] inline void rate_slot(position& p, int32_t k, int32_t slot) {
    packed_rating rating;
    uint8_t key;
    rate_by_table(p.window_values[k][slot], rating, key);
    set_rating(p, k, slot, rating, key);
}

// Takes the fresh window values of one direction of cell k and rates again
// for each player whose value changed (g++ and clang both read the
// attribute; a call of its own costs about 3 % of a search).
[[gnu::always_inline]] inline void take_windows(position& p, int32_t k, int32_t direction,
                                                const uint8_t fresh[2]) {
    for (int32_t slot = 0; slot < 2; ++slot) {
        if (fresh[slot] == p.window_values[k][slot][direction]) continue;
        p.window_values[k][slot][direction] = fresh[slot];
        rate_slot(p, k, slot);
    }
}

// Rates the empty cell k for both players from its window values.
void rate_cell_kept(position& p, int32_t k) {
    packed_rating ratings[2];
    uint8_t keys[2];
    uint64_t windows;
    std::memcpy(&windows, p.window_values[k], sizeof windows);
    if (windows == 0) {
        // No qualifying window for either player: no candidate.
        ratings[0] = ratings[1] = pack_rating(cell_rating{0, 0, 0, -1});
        keys[0] = keys[1] = 0;
    } else {
        rate_by_table(p.window_values[k][0], ratings[0], keys[0]);
        rate_by_table(p.window_values[k][1], ratings[1], keys[1]);
    }
    set_ratings(p, k, ratings, keys);
}

// The steps j (from -5 to 5) for which (x - j * dx, y - j * dy) lies in the
// square along one coordinate.
void clip_steps(int32_t at, int32_t delta, int32_t size, int32_t& low, int32_t& high) {
    if (delta == 1) {
        low = std::max(low, at - size + 1);
        high = std::min(high, at);
    } else if (delta == -1) {
        low = std::max(low, -at);
        high = std::min(high, size - 1 - at);
    }
}

// How far a stone reaches along a line: under rule 0 a stone five steps
// away lies beyond every window of the cell, and its code does not hold it.
int32_t line_reach(const position& p) { return p.rule == 0 ? 4 : 5; }

// Calls visit(cell, direction, j) for every cell of the square whose line in
// a direction holds (x, y) within reach, j steps from it.
template <typename Visit>
void for_each_line_neighbour(const position& p, int32_t x, int32_t y, Visit visit) {
    const int32_t k = cell_index(x, y);
    const int32_t reach = line_reach(p);
    for (int32_t d = 0; d < 4; ++d) {
        const direction_step step = direction_steps[d];
        int32_t low = -reach;
        int32_t high = reach;
        clip_steps(x, step.dx, p.size, low, high);
        clip_steps(y, step.dy, p.size, low, high);
        const int32_t stride = step.dx * board_stride + step.dy;
        for (int32_t j = low; j <= high; ++j) {
            if (j != 0) visit(k - j * stride, d, j);
        }
    }
}

// The line codes of every neighbour with `stone` on (x, y) put on or taken
// off; the empty neighbours within reach rated afresh.
void toggle_and_rate(position& p, int32_t x, int32_t y, int32_t stone, bool putting) {
    const uint32_t* terms = stone_terms_by_step(stone);
    const uint8_t* table = window_table(p.rule);
    for_each_line_neighbour(p, x, y, [&](int32_t c, int32_t d, int32_t j) {
        const uint32_t term = terms[j];
        p.line_codes[c][d] = putting ? p.line_codes[c][d] + term : p.line_codes[c][d] - term;
        uint8_t fresh[2];
        if (p.cells[c] != 0 || !windows_changed(p, table, c, d, fresh)) return;
        take_windows(p, c, d, fresh);
    });
}

// The line code of cell (x, y) in one direction, from the cells.
uint32_t line_code(const position& p, int32_t x, int32_t y, int32_t direction) {
    const direction_step step = direction_steps[direction];
    const int32_t reach = line_reach(p);
    uint32_t code = 0;
    for (int32_t i = 5 - reach; i <= 5 + reach; ++i) {
        if (i == 5) continue;
        const int32_t cx = x + (i - 5) * step.dx;
        const int32_t cy = y + (i - 5) * step.dy;
        if (!in_square(p, cx, cy)) {
            code += code_terms.term[2][i];
        } else if (const int32_t v = p.cells[cell_index(cx, cy)]; v != 0) {
            code += stone_terms_by_step(v)[i - 5];
        }
    }
    return code;
}

}  // namespace

void load_position(position& p, const int32_t* grid, int32_t size, int32_t rule) {
    if (!line_patterns.built[rule != 0]) build_line_patterns(rule);
    draw_keys_if_pending();
    p.size = size;
    p.rule = rule;
    for (int32_t k = 0; k < board_cells; ++k)
        p.cells[k] = 0;
    for (int32_t x = 0; x < size; ++x) {
        for (int32_t y = 0; y < size; ++y) {
            const int32_t v = grid[cell_index(x, y)];
            if (v < -1 || v > 1) {
                write_err("hash: Unknown stone '%d'\n", v);
                stop_engine(1);
            }
            p.cells[cell_index(x, y)] = v;
        }
    }
    for (int32_t k = 0; k < board_cells; ++k) {
        for (int32_t d = 0; d < 4; ++d) {
            p.line_codes[k][d] = 0;
            p.window_values[k][0][d] = 0;
            p.window_values[k][1][d] = 0;
        }
        p.ratings[k][0] = p.ratings[k][1] = pack_rating(cell_rating{0, 0, 0, -1});
        p.rating_keys[k][0] = p.rating_keys[k][1] = 0;
    }
    std::memset(p.key_cells, 0, sizeof p.key_cells);
    std::memset(p.key_counts, 0, sizeof p.key_counts);
    std::memset(p.key_present, 0, sizeof p.key_present);
    for (int32_t x = 0; x < size; ++x) {
        for (int32_t y = 0; y < size; ++y) {
            const int32_t k = cell_index(x, y);
            for (int32_t d = 0; d < 4; ++d) {
                p.line_codes[k][d] = line_code(p, x, y, d);
                if (p.cells[k] == 0) update_window_values(p, k, d);
            }
            if (p.cells[k] == 0) rate_cell_kept(p, k);
        }
    }
    p.frame_count = 0;
    p.entry_count = 0;
    for (int32_t node = 0; node < 2 * term_leaves; ++node)
        p.terms[node] = stone_terms{0, 0, 0, 0, 0};
    for (int32_t k = 0; k < board_cells; ++k) {
        if (p.cells[k] != 0) p.terms[term_leaves + k] = leaf_terms(k, p.cells[k]);
    }
    for (int32_t node = term_leaves - 1; node >= 1; --node)
        p.terms[node] = joined(p.terms[2 * node], p.terms[2 * node + 1]);
    p.stale_count = 0;
}

const stone_terms& position_terms(position& p) {
    refresh_terms(p);
    return p.terms[1];
}

stone_terms terms_with_stone(position& p, int32_t x, int32_t y, int32_t stone) {
    refresh_terms(p);
    const int32_t k = cell_index(x, y);
    return terms_with_leaf(p, term_leaves + k, leaf_terms(k, stone));
}

void place(position& p, int32_t x, int32_t y, int32_t stone) {
    const int32_t k = cell_index(x, y);
    p.cells[k] = stone;
    // The cell leaves the candidates; its ratings stay for the remove.
    move_key(p, k, 0, p.rating_keys[k][0], 0);
    move_key(p, k, 1, p.rating_keys[k][1], 0);
    if (p.frame_count < undo_frames) {
        p.frames[p.frame_count++] =
            undo_frame{static_cast<uint16_t>(k), static_cast<uint16_t>(p.entry_count)};
        const uint32_t* terms = stone_terms_by_step(stone);
        const uint8_t* table = window_table(p.rule);
        int32_t entry_count = p.entry_count;
        for_each_line_neighbour(p, x, y, [&](int32_t c, int32_t d, int32_t j) {
            p.line_codes[c][d] += terms[j];
            // A cell whose windows the stone leaves as they were keeps its
            // ratings: nothing to change, nothing to undo.
            uint8_t fresh[2];
            if (p.cells[c] != 0 || !windows_changed(p, table, c, d, fresh)) {
                return;
            }
            undo_entry& entry = p.entries[entry_count++];
            entry.cell = static_cast<uint16_t>(c);
            entry.direction = static_cast<uint8_t>(d);
            entry.windows[0] = p.window_values[c][0][d];
            entry.windows[1] = p.window_values[c][1][d];
            std::memcpy(entry.keys, p.rating_keys[c], sizeof entry.keys);
            std::memcpy(entry.ratings, p.ratings[c], sizeof entry.ratings);
            take_windows(p, c, d, fresh);
        });
        p.entry_count = entry_count;
    } else {
        toggle_and_rate(p, x, y, stone, true);
    }
    mark_stale(p, k, false);
}

void remove(position& p, int32_t x, int32_t y) {
    const int32_t k = cell_index(x, y);
    const int32_t stone = p.cells[k];
    p.cells[k] = 0;
    if (p.frame_count > 0 && p.frames[p.frame_count - 1].cell == k) {
        // Taking back the latest place: its neighbours return to the state
        // it saved, and the cell's own ratings, never touched while it was
        // occupied, hold again.
        const int32_t first = p.frames[--p.frame_count].first_entry;
        for (int32_t i = p.entry_count - 1; i >= first; --i) {
            const undo_entry& e = p.entries[i];
            p.window_values[e.cell][0][e.direction] = e.windows[0];
            p.window_values[e.cell][1][e.direction] = e.windows[1];
            set_ratings(p, e.cell, e.ratings, e.keys);
        }
        p.entry_count = first;
        const uint32_t* terms = stone_terms_by_step(stone);
        for_each_line_neighbour(
            p, x, y, [&](int32_t c, int32_t d, int32_t j) { p.line_codes[c][d] -= terms[j]; });
        move_key(p, k, 0, 0, p.rating_keys[k][0]);
        move_key(p, k, 1, 0, p.rating_keys[k][1]);
    } else {
        // Out of order: what the undo saved no longer describes the position.
        p.frame_count = 0;
        p.entry_count = 0;
        toggle_and_rate(p, x, y, stone, false);
        for (int32_t d = 0; d < 4; ++d)
            update_window_values(p, k, d);
        // In no key's cells yet, and unlike any rating, so that it is filed.
        p.rating_keys[k][0] = p.rating_keys[k][1] = 0;
        p.ratings[k][0] = p.ratings[k][1] = ~packed_rating{0};
        rate_cell_kept(p, k);
    }
    mark_stale(p, k, true);
}

}  // namespace mavik
