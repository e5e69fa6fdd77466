/*
 * Recomputes from the stones alone what the position keeps up to date move by move, and compares
 * the two. matches_plain drives the check: cell by cell it rebuilds near counts, line codes,
 * patterns, class and values, and adds up totals that it compares at the end. Black's points under
 * renju take a longer path, through a scratch board on which stones are placed and removed to tell
 * real open threes from false ones. The position passed in is only read.
 */
#include "strong/plain_patterns.h"

#include <array>

#include "strong/evaluation.h"
#include "strong/forbidden.h"

namespace mavik::strong {

namespace {

// The coordinates are tested before cell_at is used, so callers may step past an edge and read
// walls there.
uint8_t stone_at(const position& pos, int32_t x, int32_t y) {
    if (!on_board(pos, x, y)) return wall_stone;
    return pos.stone[cell_at(x, y)];
}

// Direction d has to be the same line, walked the same way, as direction_step[d] in the position,
// since line codes are compared direction by direction. For d = 3 and offset 2, the cell (7, 7)
// looks at (9, 5).
constexpr int32_t dx[4] = {1, 0, 1, 1};
constexpr int32_t dy[4] = {0, 1, 1, -1};

std::string where(const char* what, int32_t c, int32_t d, int32_t side) {
    return std::string(what) + " differs at " + std::to_string(x_of(c)) + "," +
           std::to_string(y_of(c)) + " direction " + std::to_string(d) + " side " +
           std::to_string(side);
}

}  // namespace

line_key plain_line_key(const position& pos, int32_t c, int32_t d) {
    line_key k = 0;
    for (int32_t offset = -5; offset <= 5; ++offset) {
        if (offset == 0) continue;
        const uint32_t code = stone_at(pos, x_of(c) + offset * dx[d], y_of(c) + offset * dy[d]);
        k |= code << (2 * slot_of(offset));
    }
    return k;
}

uint8_t plain_pattern(const position& pos, int32_t c, int32_t d, int32_t side) {
    std::array<uint8_t, 11> cells{};
    for (int32_t offset = -5; offset <= 5; ++offset) {
        if (offset == 0) continue;
        const uint8_t s = stone_at(pos, x_of(c) + offset * dx[d], y_of(c) + offset * dy[d]);
        // Opposing stones and walls both become 2. For side 1 a white stone (2) becomes 1, while
        // black (1) and wall (3) become 2.
        cells[offset + 5] = s == empty_stone ? 0 : s == stone_of(side) ? 1 : 2;
    }
    return line_pattern(cells, line_rule_of(pos.rule, side));
}

namespace {

// The board as stones by (x, y), for the plain reading of black's points
// under renju, which places stones as it reads.
struct plain_board {
    int32_t size;
    std::array<uint8_t, board_cells> stone;
    uint8_t at(int32_t x, int32_t y) const {
        if (x < 0 || y < 0 || x >= size || y >= size) return wall_stone;
        return stone[cell_index(x, y)];
    }
};

// The entry for (x, y) itself is never filled, so the result is the same with or without a stone
// there. plain_black_point relies on this, asking about (x, y) before and after it puts a stone
// down.
uint8_t plain_black_pattern(const plain_board& b, int32_t x, int32_t y, int32_t d) {
    std::array<uint8_t, 11> cells{};
    for (int32_t offset = -5; offset <= 5; ++offset) {
        if (offset == 0) continue;
        const uint8_t s = b.at(x + offset * dx[d], y + offset * dy[d]);
        cells[offset + 5] = s == empty_stone ? 0 : s == stone_of(0) ? 1 : 2;
    }
    return line_pattern(cells, renju_rule);
}

// The point must be empty on entry. Trial stones are taken off again before every return, so a
// nested call can share the board with its caller. The recursion asks whether an extending stone
// would itself be forbidden.
renju_verdict plain_black_point(plain_board& b, int32_t x, int32_t y, int32_t depth) {
    uint8_t p[4];
    for (int32_t d = 0; d < 4; ++d)
        p[d] = plain_black_pattern(b, x, y, d);
    if (renju_class(p) == c_forbidden) return renju_verdict{true, 0};
    // No three is examined when a double three is out of the question, so the mask is 0 here even
    // if a single three would prove false.
    if (!maybe_double_three(p)) return renju_verdict{false, 0};
    int32_t real = 0;
    uint8_t false_threes = 0;
    for (int32_t d = 0; d < 4; ++d) {
        if (p[d] != open_three) continue;
        // The three is real if a stone on its line, with (x, y) taken,
        // makes a straight four through (x, y) and is allowed there.
        bool is_real = false;
        b.stone[cell_index(x, y)] = stone_of(0);
        for (int32_t k = -4; k <= 4 && !is_real; ++k) {
            const int32_t ex = x + k * dx[d];
            const int32_t ey = y + k * dy[d];
            // Cells off the board read as walls, so this test also keeps the trial stones inside
            // the edges.
            if (k == 0 || b.at(ex, ey) != empty_stone) continue;
            b.stone[cell_index(ex, ey)] = stone_of(0);
            const bool straight = plain_black_pattern(b, x, y, d) == open_four;
            // Taken off before the checks below, because the nested call expects the point it
            // judges to be empty.
            b.stone[cell_index(ex, ey)] = empty_stone;
            bool five_there = false;
            for (int32_t d2 = 0; d2 < 4; ++d2)
                five_there = five_there || plain_black_pattern(b, ex, ey, d2) == five;
            // The nested question comes last, so it is asked only for a straight four whose
            // extending stone makes no five. At deepest_three_check it is not asked, and the
            // extension counts as allowed.
            is_real = straight && !five_there &&
                      (depth >= deepest_three_check ||
                       !plain_black_point(b, ex, ey, depth + 1).forbidden);
        }
        b.stone[cell_index(x, y)] = empty_stone;
        // False threes in directions 0 and 2 give the mask 1 | 4 = 5.
        if (!is_real) false_threes = static_cast<uint8_t>(false_threes | (1u << d));
        if (is_real && ++real >= 2) return renju_verdict{true, 0};
    }
    return renju_verdict{false, false_threes};
}

}  // namespace

// Works on a compact copy, so the trial stones never reach pos. Cells beyond pos.size stay 0 in
// the copy, but at() answers wall for them without reading the array.
renju_verdict plain_renju_point(const position& pos, int32_t c) {
    plain_board b{pos.size, {}};
    for (int32_t x = 0; x < pos.size; ++x) {
        for (int32_t y = 0; y < pos.size; ++y)
            b.stone[cell_index(x, y)] = pos.stone[cell_at(x, y)];
    }
    return plain_black_point(b, x_of(c), y_of(c), 0);
}

uint8_t plain_class(const position& pos, int32_t c, int32_t side) {
    uint8_t p[4];
    for (int32_t d = 0; d < 4; ++d)
        p[d] = plain_pattern(pos, c, d, side);
    if (pos.rule != renju_rule || side != 0) return combine_patterns(p);
    if (maybe_double_three(p)) {
        const renju_verdict v = plain_renju_point(pos, c);
        if (v.forbidden) return c_forbidden;
        for (int32_t d = 0; d < 4; ++d) {
            if ((v.false_threes >> d) & 1) p[d] = closed_three;
        }
    }
    return renju_class(p);
}

// Within a cell the checks run from cause to effect: line code, pattern, class, then value. The
// first mismatch is thus named before its consequences. On success why is left untouched.
bool matches_plain(const position& pos, std::string& why) {
    const eval_weights& w = *pos.weights;
    std::array<std::array<int32_t, class_kinds>, 2> counts{};
    std::array<int32_t, 2> sums{0, 0};
    std::array<int32_t, 2> waiting_sums{0, 0};
    uint64_t hash = 0;
    int32_t stones_seen = 0;
    for (int32_t x = 0; x < pos.size; ++x) {
        for (int32_t y = 0; y < pos.size; ++y) {
            const int32_t c = cell_at(x, y);
            int32_t near = 0;
            for (int32_t i = -2; i <= 2; ++i) {
                for (int32_t j = -2; j <= 2; ++j) {
                    const uint8_t s = stone_at(pos, x + i, y + j);
                    // The cell's own stone counts too, since i = j = 0 is in the square; walls (3)
                    // do not.
                    near += s == 1 || s == 2;
                }
            }
            if (near != pos.near[c]) {
                why = where("near count", c, 0, 0);
                return false;
            }
            for (int32_t d = 0; d < 4; ++d) {
                if (plain_line_key(pos, c, d) != pos.cells[c].key[d]) {
                    why = where("line code", c, d, 0);
                    return false;
                }
            }
            if (pos.stone[c] != empty_stone) {
                if (((pos.four_cells[0][c / 64] | pos.four_cells[1][c / 64]) >> (c % 64)) & 1) {
                    why = where("four cell of an occupied cell", c, 0, 0);
                    return false;
                }
                ++stones_seen;
                ++counts[0][c_none];
                ++counts[1][c_none];
                hash ^= zobrist(pos.stone[c] - 1, c);
                continue;
            }
            for (int32_t side = 0; side < 2; ++side) {
                uint8_t p[4];
                pattern_code code = 0;
                for (int32_t d = 0; d < 4; ++d) {
                    p[d] = plain_pattern(pos, c, d, side);
                    code = static_cast<pattern_code>(code | (p[d] << (4 * d)));
                    // Raw patterns are compared, before false threes are lowered, because the
                    // position keeps the raw ones in code and lowers them only for class and
                    // values.
                    if (p[d] != pattern_at(pos, c, d, side)) {
                        why = where("pattern", c, d, side);
                        return false;
                    }
                }
                uint8_t cls = combine_patterns(p);
                int32_t mover = 0;
                int32_t waiting = 0;
                if (pos.rule == renju_rule && side == 0) {
                    // Black's forbidden points are worth nothing; its false
                    // threes are closed ones.
                    cls = renju_class(p);
                    if (maybe_double_three(p)) {
                        const renju_verdict v = plain_renju_point(pos, c);
                        for (int32_t d = 0; d < 4; ++d) {
                            if ((v.false_threes >> d) & 1) p[d] = closed_three;
                        }
                        // Packed again from the lowered patterns, since the weights below are
                        // looked up by this code.
                        code = 0;
                        for (int32_t d = 0; d < 4; ++d)
                            code = static_cast<pattern_code>(code | (p[d] << (4 * d)));
                        cls = v.forbidden ? c_forbidden : renju_class(p);
                    }
                }
                if (cls != pos.cells[c].cls[side]) {
                    why = where("class", c, 0, side);
                    return false;
                }
                const int32_t k = combination_of(code);
                if (cls != c_forbidden) {
                    mover = w.mover[k];
                    waiting = w.waiting[k];
                }
                if (mover != pos.cells[c].value[side]) {
                    why = where("value", c, 0, side);
                    return false;
                }
                const bool four_bit = (pos.four_cells[side][c / 64] >> (c % 64)) & 1;
                if (four_bit != makes_four(cls)) {
                    why = where("four cell", c, 0, side);
                    return false;
                }
                ++counts[side][cls];
                if (waiting != pos.cells[c].waiting[side]) {
                    why = where("waiting value", c, 0, side);
                    return false;
                }
                sums[side] += mover;
                waiting_sums[side] += waiting;
            }
        }
    }
    // Each cell has passed its own check by now, so a mismatch here points at the bookkeeping of
    // the totals.
    for (int32_t side = 0; side < 2; ++side) {
        for (int32_t k = 0; k < class_kinds; ++k) {
            if (counts[side][k] != pos.class_count[side][k]) {
                why = "class count " + std::to_string(k) + " of side " + std::to_string(side);
                return false;
            }
        }
        if (sums[side] != pos.value_sum[side] || waiting_sums[side] != pos.waiting_sum[side]) {
            why = "value sums of side " + std::to_string(side);
            return false;
        }
    }
    if (stones_seen != pos.stone_total) {
        why = "stone count";
        return false;
    }
    // The hash without the stones leaves the size, the rule and the side.
    position empty;
    set_empty(empty, pos.size, pos.rule, pos.phase);
    hash ^= empty.hash;
    // set_empty leaves black to move, so the side key is missing only when white is to move.
    if (pos.side_to_move == 1) hash ^= side_key();
    if (hash != pos.hash) {
        why = "hash";
        return false;
    }
    return true;
}

}  // namespace mavik::strong
