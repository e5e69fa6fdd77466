#include "analysis/position.h"

#include "analysis/line_patterns.h"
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

constexpr int32_t slot_of_element(int32_t element) { return element < 5 ? element : element - 1; }

uint32_t stone_bits(int32_t stone) { return stone == 1 ? 1u : 2u; }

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

void update_window_values(position& p, int32_t k, int32_t direction) {
    const uint32_t code = p.line_codes[k][direction];
    p.window_values[k][0][direction] = line_windows(code, p.rule);
    p.window_values[k][1][direction] = line_windows(swap_colours(code), p.rule);
}

// A stone appears on or leaves (x, y): every cell of the square within five
// cells of it along a direction has it in that direction's line. Window
// values are kept for empty cells only, and under rule 0 a stone five cells
// away (beyond every window) changes none.
void toggle_stone(position& p, int32_t x, int32_t y, uint32_t bits) {
    const int32_t reach = p.rule == 0 ? 4 : 5;
    for (int32_t d = 0; d < 4; ++d) {
        const direction_step step = direction_steps[d];
        for (int32_t j = -5; j <= 5; ++j) {
            if (j == 0) continue;
            const int32_t cx = x - j * step.dx;
            const int32_t cy = y - j * step.dy;
            if (!in_square(p, cx, cy)) continue;
            const int32_t c = cell_index(cx, cy);
            p.line_codes[c][d] ^= bits << (2 * slot_of_element(5 + j));
            if (p.cells[c] != 0 || j > reach || j < -reach) continue;
            update_window_values(p, c, d);
            add_cell(p.dirty, c);
        }
    }
    add_cell(p.dirty, cell_index(x, y));
}

uint32_t element_bits(const position& p, int32_t x, int32_t y) {
    if (!in_square(p, x, y)) return 3u;
    const int32_t v = p.cells[cell_index(x, y)];
    return v == 0 ? 0u : stone_bits(v);
}

}  // namespace

void load_position(position& p, const int32_t* grid, int32_t size, int32_t rule) {
    if (!line_patterns.built) build_line_patterns();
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
        p.ratings[k][0] = cell_rating{0, 0, 0, -1};
        p.ratings[k][1] = cell_rating{0, 0, 0, -1};
        p.rating_keys[k][0] = 0;
        p.rating_keys[k][1] = 0;
    }
    for (int32_t i = 0; i < cell_words; ++i) {
        p.dirty[i] = 0;
        p.active[i] = 0;
    }
    for (int32_t x = 0; x < size; ++x) {
        for (int32_t y = 0; y < size; ++y) {
            const int32_t k = cell_index(x, y);
            for (int32_t d = 0; d < 4; ++d) {
                const direction_step step = direction_steps[d];
                uint32_t code = 0;
                for (int32_t i = 0; i < line_length; ++i) {
                    if (i == 5) continue;
                    const uint32_t bits =
                        element_bits(p, x + (i - 5) * step.dx, y + (i - 5) * step.dy);
                    code |= bits << (2 * slot_of_element(i));
                }
                p.line_codes[k][d] = code;
                if (p.cells[k] == 0) update_window_values(p, k, d);
            }
            add_cell(p.dirty, k);
        }
    }
    for (int32_t node = 0; node < 2 * term_leaves; ++node)
        p.terms[node] = stone_terms{0, 0, 0, 0, 0};
    for (int32_t k = 0; k < board_cells; ++k) {
        if (p.cells[k] != 0) p.terms[term_leaves + k] = leaf_terms(k, p.cells[k]);
    }
    for (int32_t node = term_leaves - 1; node >= 1; --node)
        p.terms[node] = joined(p.terms[2 * node], p.terms[2 * node + 1]);
}

void place(position& p, int32_t x, int32_t y, int32_t stone) {
    const int32_t k = cell_index(x, y);
    p.cells[k] = stone;
    toggle_stone(p, x, y, stone_bits(stone));
    update_terms(p, k);
}

void remove(position& p, int32_t x, int32_t y) {
    const int32_t k = cell_index(x, y);
    const uint32_t bits = stone_bits(p.cells[k]);
    p.cells[k] = 0;
    toggle_stone(p, x, y, bits);
    for (int32_t d = 0; d < 4; ++d)
        update_window_values(p, k, d);
    update_terms(p, k);
}

}  // namespace mavik
