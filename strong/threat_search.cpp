#include "strong/threat_search.h"

#include <algorithm>

namespace mavik::strong {

namespace {

// Fours that also make an open three first: they win most often.
int32_t four_order(const position& pos, int32_t c, int32_t me) {
    return pos.cls[c][me] * 1024 + pos.value[c][me];
}

threat_entry& slot(threat_search& ts, uint64_t key) {
    return ts.table[key & ((size_t{1} << threat_table_bits) - 1)];
}

int32_t attack(position& pos, threat_search& ts, int32_t depth, int32_t at) {
    const int32_t me = pos.side_to_move;
    const int32_t other = me ^ 1;
    if (has(pos, me, c_five)) {
        ts.line[at] = static_cast<int16_t>(find_five_point(pos, me, last_move(pos)));
        ts.line_length = at + 1;
        return 1;
    }
    int32_t forced = -1;
    if (has(pos, other, c_five)) {
        if (pos.class_count[other][c_five] >= 2) return 0;
        forced = find_five_point(pos, other, last_move(pos));
        if (!makes_four(pos.cls[forced][me])) return 0;
    } else if (has(pos, me, c_flex_four)) {
        for (int32_t x = 0; x < pos.size; ++x) {
            for (int32_t y = 0; y < pos.size; ++y) {
                const int32_t c = cell_at(x, y);
                if (pos.stone[c] == empty_stone && pos.cls[c][me] == c_flex_four) {
                    ts.line[at] = static_cast<int16_t>(c);
                    ts.line_length = at + 1;
                    return 3;
                }
            }
        }
    }
    if (depth <= 0) return 0;
    if (*ts.nodes >= ts.node_limit) {
        ts.cut = true;
        return 0;
    }
    ++*ts.nodes;
    threat_entry& entry = slot(ts, pos.hash);
    if (entry.key == pos.hash && entry.age == ts.age && entry.depth >= depth) return 0;

    std::array<int16_t, board_cells> moves;
    int32_t n = 0;
    if (forced >= 0) {
        moves[n++] = static_cast<int16_t>(forced);
    } else {
        for_each_four_cell(pos, me, [&](int32_t c) { moves[n++] = static_cast<int16_t>(c); });
        std::stable_sort(moves.begin(), moves.begin() + n, [&](int16_t a, int16_t b) {
            return four_order(pos, a, me) > four_order(pos, b, me);
        });
    }
    const bool cut_before = ts.cut;
    ts.cut = false;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t m = moves[i];
        play(pos, m);
        ts.line[at] = static_cast<int16_t>(m);
        if (pos.class_count[me][c_five] >= 2) {
            // Two points to make five: the defender, without a five of its
            // own, blocks one.
            undo(pos);
            ts.line_length = at + 1;
            ts.cut = cut_before;
            return 3;
        }
        const int32_t block = find_five_point(pos, me, m);
        if (block < 0) {  // a forced block that made no four
            undo(pos);
            continue;
        }
        play(pos, block);
        ts.line[at + 1] = static_cast<int16_t>(block);
        const int32_t r = attack(pos, ts, depth - 1, at + 2);
        undo(pos);
        undo(pos);
        if (r > 0) {
            ts.cut = cut_before;
            return r + 2;
        }
    }
    if (!ts.cut) {
        entry.key = pos.hash;
        entry.age = ts.age;
        entry.depth = static_cast<uint8_t>(depth);
    }
    ts.cut = ts.cut || cut_before;
    return 0;
}

}  // namespace

void new_threat_age(threat_search& ts) {
    if (++ts.age == 0) {
        std::fill(ts.table.begin(), ts.table.end(), threat_entry{});
        ts.age = 1;
    }
}

int32_t find_vcf(position& pos, threat_search& ts, int32_t fours) {
    ts.cut = false;
    ts.line_length = 0;
    return attack(pos, ts, std::min(fours, vcf_most_fours), 0);
}

}  // namespace mavik::strong
