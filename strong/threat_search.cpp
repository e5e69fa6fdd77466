#include "strong/threat_search.h"

#include <algorithm>

#include "search/clock.h"
#include "strong/search_watch.h"

namespace mavik::strong {

namespace {

// Fours that also make an open three first: they win most often.
int32_t four_order(const position& pos, int32_t c, int32_t me) {
    return pos.cells[c].cls[me] * 1024 + pos.cells[c].value[me];
}

// Whether the search must give up: its nodes or its time are spent, or a
// stop was asked for from outside.
bool out_of_budget(threat_search& ts) {
    if (*ts.nodes >= ts.node_limit) return true;
    if (*ts.nodes >= ts.next_clock_check) {
        ts.next_clock_check = *ts.nodes + 256;
        if (search_stop_requested() ||
            (ts.stop_tick != INT64_MAX && read_clock() >= ts.stop_tick)) {
            ts.node_limit = 0;
            return true;
        }
    }
    return false;
}

threat_entry& slot(threat_search& ts, uint64_t key) {
    return ts.table[key & ((size_t{1} << threat_table_bits) - 1)];
}

// Counts a node of a threat search; false if the search must not expand
// it: its budget is spent (then cut is set), or the table holds its failure
// at this depth or more already.
bool enter_node(threat_search& ts, uint64_t key, int32_t depth) {
    if (out_of_budget(ts)) {
        ts.cut = true;
        return false;
    }
    ++*ts.nodes;
    const threat_entry& entry = slot(ts, key);
    return !(entry.key == key && entry.age == ts.age && entry.depth >= depth);
}

// Keeps a failure the search proved, that is, one no limit cut short.
void store_failure(threat_search& ts, uint64_t key, int32_t depth) {
    if (ts.cut) return;
    threat_entry& entry = slot(ts, key);
    entry.key = key;
    entry.age = ts.age;
    entry.depth = static_cast<uint8_t>(depth);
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
        if (!makes_four(pos.cells[forced].cls[me])) return 0;
    } else if (has(pos, me, c_flex_four)) {
        for (int32_t x = 0; x < pos.size; ++x) {
            for (int32_t y = 0; y < pos.size; ++y) {
                const int32_t c = cell_at(x, y);
                if (pos.stone[c] == empty_stone && pos.cells[c].cls[me] == c_flex_four) {
                    ts.line[at] = static_cast<int16_t>(c);
                    ts.line_length = at + 1;
                    return 3;
                }
            }
        }
    }
    if (depth <= 0 || !enter_node(ts, pos.hash, depth)) return 0;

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
        if (forbidden_for(pos, block, other)) {
            // Black under renju may not block there: the five follows.
            undo(pos);
            ts.line_length = at + 1;
            ts.cut = cut_before;
            return 3;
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
    store_failure(ts, pos.hash, depth);
    ts.cut = ts.cut || cut_before;
    return 0;
}

// The threat-space search: the attacker may also make open threes, which
// leave the defender a few answers (the blocks that leave no open four to
// make, and fours of its own); the attacker wins if it wins against each.
constexpr uint64_t vct_salt = 0x5bd1e9955bd1e995ULL;

int32_t vct_defend(position& pos, threat_search& ts, int32_t depth);

int32_t vct_attack(position& pos, threat_search& ts, int32_t depth) {
    const int32_t me = pos.side_to_move;
    const int32_t other = me ^ 1;
    if (has(pos, me, c_five)) return 1;
    int32_t forced = -1;
    if (has(pos, other, c_five)) {
        if (pos.class_count[other][c_five] >= 2) return 0;
        forced = find_five_point(pos, other, last_move(pos));
        if (forbidden_for(pos, forced, me)) return 0;
    } else if (has(pos, me, c_flex_four)) {
        return 3;
    }
    const uint64_t key = pos.hash ^ vct_salt;
    if (depth <= 0 || !enter_node(ts, key, depth)) {
        ts.depth_limited = true;
        return 0;
    }

    std::array<int16_t, board_cells> moves;
    int32_t n = 0;
    if (forced >= 0) {
        moves[n++] = static_cast<int16_t>(forced);
    } else {
        for (int32_t x = 0; x < pos.size; ++x) {
            for (int32_t y = 0; y < pos.size; ++y) {
                const int32_t c = cell_at(x, y);
                if (pos.stone[c] != empty_stone) continue;
                const uint8_t k = pos.cells[c].cls[me];
                if (makes_four(k) || makes_three(k)) moves[n++] = static_cast<int16_t>(c);
            }
        }
        std::stable_sort(moves.begin(), moves.begin() + n, [&](int16_t a, int16_t b) {
            return four_order(pos, a, me) > four_order(pos, b, me);
        });
    }
    const bool cut_before = ts.cut;
    ts.cut = false;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t m = moves[i];
        play(pos, m);
        const int32_t r = vct_defend(pos, ts, depth - 1);
        undo(pos);
        if (r > 0) {
            if (depth == ts.vct_depth) ts.line[0] = static_cast<int16_t>(m);
            ts.cut = cut_before;
            return r + 1;
        }
    }
    store_failure(ts, key, depth);
    ts.cut = ts.cut || cut_before;
    return 0;
}

// The defender to move after the attacker's threat: the plies to the
// attacker's five against the longest defence, 0 if one holds.
int32_t vct_defend(position& pos, threat_search& ts, int32_t depth) {
    const int32_t me = pos.side_to_move;
    const int32_t attacker = me ^ 1;
    if (has(pos, me, c_five)) return 0;
    if (has(pos, attacker, c_five)) {
        if (pos.class_count[attacker][c_five] >= 2) return 2;
        const int32_t block = find_five_point(pos, attacker, last_move(pos));
        if (forbidden_for(pos, block, me)) return 2;
        play(pos, block);
        const int32_t r = vct_attack(pos, ts, depth);
        undo(pos);
        return r > 0 ? r + 1 : 0;
    }
    if (!has(pos, attacker, c_flex_four)) return 0;  // no threat
    std::array<int16_t, board_cells> answers;
    const int32_t n = three_answers(pos, attacker, true, answers.data());
    if (n == 0) return 4;
    int32_t longest = 0;
    for (int32_t i = 0; i < n; ++i) {
        play(pos, answers[i]);
        const int32_t r = vct_attack(pos, ts, depth);
        undo(pos);
        if (r == 0) return 0;
        longest = std::max(longest, r);
    }
    return longest + 1;
}

}  // namespace

int32_t three_answers(position& pos, int32_t attacker, bool with_fours, int16_t* out) {
    const int32_t defender = attacker ^ 1;
    int32_t n = 0;
    if (with_fours) {
        for_each_four_cell(pos, defender, [&](int32_t c) { out[n++] = static_cast<int16_t>(c); });
    }
    for_each_four_cell(pos, attacker, [&](int32_t c) {
        if (with_fours && makes_four(pos.cells[c].cls[defender])) return;  // listed already
        if (forbidden_for(pos, c, defender)) return;
        play(pos, c);
        const bool answers = !has(pos, attacker, c_flex_four);
        undo(pos);
        if (answers) out[n++] = static_cast<int16_t>(c);
    });
    return n;
}

void new_threat_age(threat_search& ts) {
    if (++ts.age == 0) {
        std::fill(ts.table.begin(), ts.table.end(), threat_entry{});
        ts.age = 1;
    }
}

namespace {

// The threat searches judge no position by its value, and take back every
// stone they play: the network's state is left as it stands while they run.
class network_paused {
   public:
    explicit network_paused(position& pos) : pos_(pos), net_(pos.net) { pos.net = nullptr; }
    ~network_paused() { pos_.net = net_; }
    network_paused(const network_paused&) = delete;
    network_paused& operator=(const network_paused&) = delete;

   private:
    position& pos_;
    const network* net_;
};

}  // namespace

int32_t find_vcf(position& pos, threat_search& ts, int32_t fours) {
    const network_paused paused(pos);
    ts.cut = false;
    ts.line_length = 0;
    return attack(pos, ts, std::min(fours, vcf_most_fours), 0);
}

}  // namespace mavik::strong

namespace mavik::strong {

int32_t find_vct(position& pos, threat_search& ts, int32_t threats) {
    const network_paused paused(pos);
    ts.line_length = 0;
    // Deepening: the short wins are found before the long ones are tried,
    // and each depth's proven failures cut the next. A pass in which no line
    // ran out of threats has read every line to its end: a deeper one would
    // find no more.
    for (int32_t depth = 1; depth <= threats; ++depth) {
        ts.cut = false;
        ts.depth_limited = false;
        ts.vct_depth = depth;
        const int32_t r = vct_attack(pos, ts, depth);
        if (r > 0) {
            ts.line_length = 1;
            return r;
        }
        if (ts.cut || !ts.depth_limited) break;
    }
    return 0;
}

}  // namespace mavik::strong
