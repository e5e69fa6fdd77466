#include "strong/forbidden.h"

namespace mavik::strong {

namespace {

constexpr uint8_t black_stone = stone_of(0);

line_key key_from_stones(const std::array<uint8_t, padded_cells>& stone, int32_t c, int32_t d) {
    const int32_t step = direction_step[d];
    line_key k = 0;
    for (int32_t offset = 1; offset <= 5; ++offset) {
        k |= line_key{stone[c - offset * step]} << (2 * slot_of(-offset));
        k |= line_key{stone[c + offset * step]} << (2 * slot_of(offset));
    }
    return k;
}

uint8_t black_pattern(const std::array<uint8_t, padded_cells>& stone, const rule_tables& t,
                      int32_t c, int32_t d) {
    return patterns_of(t, key_from_stones(stone, c, d)).side[0];
}

renju_reading read_point(std::array<uint8_t, padded_cells>& stone, const rule_tables& t, int32_t c,
                         int32_t depth);

bool makes_five(const std::array<uint8_t, padded_cells>& stone, const rule_tables& t, int32_t c) {
    for (int32_t d = 0; d < 4; ++d) {
        if (black_pattern(stone, t, c, d) == five) return true;
    }
    return false;
}

// Whether black's open three through the empty cell `c` along `d` becomes
// a straight four by a black stone on a point that is allowed with the
// stone on `c` in place.
bool three_is_real(std::array<uint8_t, padded_cells>& stone, const rule_tables& t, int32_t c,
                   int32_t d, int32_t depth) {
    const int32_t step = direction_step[d];
    stone[c] = black_stone;
    bool real = false;
    for (int32_t k = -4; k <= 4 && !real; ++k) {
        const int32_t e = c + k * step;
        if (k == 0 || stone[e] != empty_stone) continue;
        stone[e] = black_stone;
        // c's own line code leaves c out: what a stone there makes, now
        // that e holds one too.
        const bool straight = black_pattern(stone, t, c, d) == open_four;
        stone[e] = empty_stone;
        // A point where black makes five ends the game rather than
        // making the four: it does not count (as c-gomoku-cli judges).
        real = straight && !makes_five(stone, t, e) &&
               (depth >= deepest_three_check || !read_point(stone, t, e, depth + 1).forbidden);
    }
    stone[c] = empty_stone;
    return real;
}

renju_reading read_point(std::array<uint8_t, padded_cells>& stone, const rule_tables& t, int32_t c,
                         int32_t depth) {
    uint8_t p[4];
    for (int32_t d = 0; d < 4; ++d)
        p[d] = black_pattern(stone, t, c, d);
    const cell_class cls = renju_class(p);
    if (cls == c_forbidden) return renju_reading{true, 0};
    if (!maybe_double_three(p)) return renju_reading{false, 0};
    int32_t real = 0;
    uint8_t false_threes = 0;
    for (int32_t d = 0; d < 4; ++d) {
        if (p[d] != open_three) continue;
        if (!three_is_real(stone, t, c, d, depth)) {
            false_threes = static_cast<uint8_t>(false_threes | (1u << d));
        } else if (++real >= 2) {
            return renju_reading{true, 0};
        }
    }
    return renju_reading{false, false_threes};
}

}  // namespace

renju_reading read_renju_point(std::array<uint8_t, padded_cells>& stone, const rule_tables& t,
                               int32_t c) {
    return read_point(stone, t, c, 0);
}

forbidden_kind forbidden_kind_on_grid(const int32_t* grid, int32_t size, int32_t x, int32_t y) {
    if (size < 1 || size > max_board_size || x < 0 || y < 0 || x >= size || y >= size)
        return forbidden_kind::none;
    std::array<uint8_t, padded_cells> stone;
    stone.fill(wall_stone);
    for (int32_t i = 0; i < size; ++i) {
        for (int32_t j = 0; j < size; ++j) {
            const int32_t s = grid[cell_index(i, j)];
            stone[cell_at(i, j)] = s > 0 ? stone_of(0) : s < 0 ? stone_of(1) : empty_stone;
        }
    }
    const int32_t c = cell_at(x, y);
    if (stone[c] != empty_stone) return forbidden_kind::none;
    const rule_tables& t = tables_for(renju_rule);
    if (!read_renju_point(stone, t, c).forbidden) return forbidden_kind::none;
    // The lines read two fours on one line as an overline too: a real six
    // is told apart by the stones.
    for (int32_t d = 0; d < 4; ++d) {
        int32_t run = 1;
        for (const int32_t step : {direction_step[d], -direction_step[d]}) {
            for (int32_t q = c + step; stone[q] == black_stone; q += step)
                ++run;
        }
        if (run >= 6) return forbidden_kind::overline;
    }
    uint8_t p[4];
    for (int32_t d = 0; d < 4; ++d)
        p[d] = black_pattern(stone, t, c, d);
    return renju_class(p) == c_forbidden ? forbidden_kind::four_four : forbidden_kind::three_three;
}

}  // namespace mavik::strong
