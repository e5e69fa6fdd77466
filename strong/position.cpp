#include "strong/position.h"

#include <cstddef>
#include <cstring>

#include "strong/evaluation.h"
#include "strong/forbidden.h"

namespace mavik::strong {

namespace {

struct zobrist_keys {
    std::array<std::array<uint64_t, padded_cells>, 2> stone;
    uint64_t side;
    // Board size, rule and phase: rules 0 and 1 in two phases, then renju.
    std::array<uint64_t, 5 * (max_board_size + 1)> shape;
    // Positions the network judges.
    uint64_t network;
};

uint64_t split_mix(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

const zobrist_keys& keys() {
    static const zobrist_keys k = [] {
        zobrist_keys z{};
        uint64_t state = 0x6d6176696b2d7374ULL;
        for (auto& side : z.stone) {
            for (uint64_t& key : side)
                key = split_mix(state);
        }
        z.side = split_mix(state);
        for (uint64_t& key : z.shape)
            key = split_mix(state);
        z.network = split_mix(state);
        return z;
    }();
    return k;
}

// Cell 130 is bit 2 of word 2.
inline void set_bit(std::array<uint64_t, cell_words>& words, int32_t c, bool on) {
    const uint64_t bit = uint64_t{1} << (c % 64);
    uint64_t& word = words[c / 64];
    word = on ? word | bit : word & ~bit;
}

inline void set_four_bit(position& pos, int32_t side, int32_t c, bool on) {
    set_bit(pos.four_cells[side], c, on);
}

// Puts the facts `f` in place of those the empty cell `c` holds for `side`.
inline void apply_facts(position& pos, int32_t c, int32_t side, const code_facts& f) {
    // The old class is needed to lower its count, so it is overwritten last.
    if (f.cls != pos.cells[c].cls[side]) {
        --pos.class_count[side][pos.cells[c].cls[side]];
        ++pos.class_count[side][f.cls];
        set_four_bit(pos, side, c, makes_four(f.cls));
        pos.cells[c].cls[side] = f.cls;
    }
    // The sums move by the difference: a value going from 40 to 55 adds 15.
    pos.value_sum[side] += f.value - pos.cells[c].value[side];
    pos.waiting_sum[side] += f.waiting - pos.cells[c].waiting[side];
    pos.cells[c].value[side] = f.value;
    pos.cells[c].waiting[side] = f.waiting;
}

// Reads the class, value and counts of an empty cell for `side` again,
// after its patterns changed.
inline void refresh_side(position& pos, int32_t c, int32_t side) {
    const code_facts f = pos.facts[side][pos.cells[c].code[side]];
    apply_facts(pos, c, side, f);
    if (side == 0 && pos.rule == renju_rule) set_bit(pos.unsettled, c, f.unsettled != 0);
}

inline saved_cell saved_of(const cell_state& s, int32_t c) {
    saved_cell r;
    std::memcpy(&r, reinterpret_cast<const char*>(&s) + offsetof(cell_state, code), sizeof r);
    r.c = static_cast<int16_t>(c);
    return r;
}

inline saved_cell saved_of(const position& pos, int32_t c) { return saved_of(pos.cells[c], c); }

// Puts a cell's record back (its spare bytes take the cell's number).
inline void restore(position& pos, const saved_cell& r) {
    std::memcpy(reinterpret_cast<char*>(&pos.cells[r.c]) + offsetof(cell_state, code), &r,
                sizeof r);
}

// Reads every unsettled cell of black's from the stones (renju), keeping
// in the settle log, if `logged`, each cell it rewrites as it stood.
void settle(position& pos, bool logged) {
    for (int32_t w = 0; w < cell_words; ++w) {
        for (uint64_t bits = pos.unsettled[w]; bits != 0; bits &= bits - 1) {
            const int32_t c = w * 64 + __builtin_ctzll(bits);
            const renju_reading r = read_renju_point(pos.stone, *pos.tables, c);
            code_facts f{0, 0, c_forbidden, 0};
            if (!r.forbidden) {
                // A false three is read as the closed three it still is.
                pattern_code code = pos.cells[c].code[0];
                for (int32_t d = 0; d < 4; ++d) {
                    if ((r.false_threes >> d) & 1)
                        code = static_cast<pattern_code>((code & ~(15u << (4 * d))) |
                                                         (uint32_t{closed_three} << (4 * d)));
                }
                f = pos.facts[0][code];
            }
            const cell_state& now = pos.cells[c];
            if (f.cls == now.cls[0] && f.value == now.value[0] && f.waiting == now.waiting[0])
                continue;
            if (logged) pos.settle_log.push_back(saved_of(pos, c));
            apply_facts(pos, c, 0, f);
        }
    }
}

// Adds `n` (1 or -1) to the near counts of the 5 x 5 square around `c`, a
// row of five at a time in one word: a count stays within a byte (at most
// 25, never below 0), so no carry crosses into its neighbour's.
inline void add_near(position& pos, int32_t c, int32_t n) {
    constexpr uint64_t five_ones = 0x0000000101010101ULL;
    const uint64_t step = n > 0 ? five_ones : ~five_ones + 1;  // minus five_ones
    for (int32_t dx = -2; dx <= 2; ++dx) {
        uint8_t* row = pos.near.data() + c + dx * stride - 2;
        uint64_t word;
        std::memcpy(&word, row, sizeof word);
        word += step;
        std::memcpy(row, &word, sizeof word);
    }
}

// Takes an empty cell out of the counts, as it is occupied.
inline void vacate_counts(position& pos, int32_t c) {
    for (int32_t side = 0; side < 2; ++side) {
        --pos.class_count[side][pos.cells[c].cls[side]];
        ++pos.class_count[side][c_none];
        set_four_bit(pos, side, c, false);
        pos.cells[c].cls[side] = c_none;
        pos.value_sum[side] -= pos.cells[c].value[side];
        pos.waiting_sum[side] -= pos.cells[c].waiting[side];
        pos.cells[c].value[side] = 0;
        pos.cells[c].waiting[side] = 0;
    }
    if (pos.rule == renju_rule) set_bit(pos.unsettled, c, false);
}

// One lookup gives the patterns of both sides. For d = 2 the shift is 8, so bits 8 to 11 are
// replaced and the other directions stay.
inline void read_patterns(position& pos, int32_t c, int32_t d) {
    const pattern_pair pp = patterns_of(*pos.tables, pos.cells[c].key[d]);
    const uint32_t shift = 4 * static_cast<uint32_t>(d);
    const uint32_t keep = ~(15u << shift);
    pos.cells[c].code[0] =
        static_cast<pattern_code>((pos.cells[c].code[0] & keep) | (uint32_t{pp.side[0]} << shift));
    pos.cells[c].code[1] =
        static_cast<pattern_code>((pos.cells[c].code[1] & keep) | (uint32_t{pp.side[1]} << shift));
}

// A stone's update of the lines through its cell, for one rule: the line
// codes of its neighbours, and the patterns and facts of the empty ones.
// It keeps the sums and counts it changes to itself until the end, and the
// rule's constants, so that the loop over the forty neighbours runs on
// registers.
template <int32_t rule>
class line_update {
   public:
    explicit line_update(position& pos)
        : pos_(pos),
          cells_(pos.cells.data()),
          line_(pos.tables->line.data()),
          facts_(pos.facts),
          log_(pos.undo_log.data() + pos.undo_top),
          log_start_(log_),
          class_count_(pos.class_count) {}

    // Writes `code` into the line codes of the neighbours of `c` and reads
    // the patterns of the empty ones again.
    void run(int32_t c, uint32_t code) {
        const uint8_t* stone = pos_.stone.data();
        for (int32_t d = 0; d < 4; ++d) {
            const int32_t step = direction_step[d];
            for (int32_t k = 1; k <= 5; ++k) {
                const int32_t after = c + k * step;   // sees c at offset -k
                const int32_t before = c - k * step;  // sees c at offset +k
                cells_[after].key[d] |= code << (2 * static_cast<uint32_t>(slot_of(-k)));
                cells_[before].key[d] |= code << (2 * static_cast<uint32_t>(slot_of(k)));
                // Under rule 0 no pattern reads the cells five away: only an
                // overline, which is five there, would.
                if (k == 5 && rule == 0) continue;
                if (stone[after] == empty_stone) reread(after, d);
                if (stone[before] == empty_stone) reread(before, d);
            }
        }
    }

    ~line_update() {
        pos_.undo_top += static_cast<int32_t>(log_ - log_start_);
        pos_.class_count = class_count_;
        for (int32_t side = 0; side < 2; ++side) {
            pos_.value_sum[side] += value_change_[side];
            pos_.waiting_sum[side] += waiting_change_[side];
        }
    }

    line_update(const line_update&) = delete;
    line_update& operator=(const line_update&) = delete;

   private:
    // Reads the patterns of the empty cell `c` along `d` again, after its
    // line code changed; a cell whose patterns change is logged as it stood
    // and takes the facts of its new ones.
    void reread(int32_t c, int32_t d) {
        constexpr uint32_t shift = rule == 0 ? 2 : 0;
        constexpr uint32_t mask = rule == 0 ? 0xffff : line_key_count - 1;
        cell_state& s = cells_[c];
        const pattern_pair pp = line_[(s.key[d] >> shift) & mask];
        const uint32_t at = 4 * static_cast<uint32_t>(d);
        const uint32_t keep = ~(15u << at);
        const auto code0 =
            static_cast<pattern_code>((s.code[0] & keep) | (uint32_t{pp.side[0]} << at));
        const auto code1 =
            static_cast<pattern_code>((s.code[1] & keep) | (uint32_t{pp.side[1]} << at));
        if (code0 == s.code[0] && code1 == s.code[1]) return;
        *log_++ = saved_of(s, c);
        if (code0 != s.code[0]) {
            s.code[0] = code0;
            take_facts(c, s, 0, facts_[0][code0]);
        }
        if (code1 != s.code[1]) {
            s.code[1] = code1;
            take_facts(c, s, 1, facts_[1][code1]);
        }
    }

    void take_facts(int32_t c, cell_state& s, int32_t side, const code_facts f) {
        if (f.cls != s.cls[side]) {
            --class_count_[side][s.cls[side]];
            ++class_count_[side][f.cls];
            set_four_bit(pos_, side, c, makes_four(f.cls));
            s.cls[side] = f.cls;
        }
        value_change_[side] += f.value - s.value[side];
        waiting_change_[side] += f.waiting - s.waiting[side];
        s.value[side] = f.value;
        s.waiting[side] = f.waiting;
        if (rule == renju_rule && side == 0) set_bit(pos_.unsettled, c, f.unsettled != 0);
    }

    position& pos_;
    cell_state* cells_;
    const pattern_pair* line_;
    std::array<const code_facts*, 2> facts_;
    saved_cell* log_;
    saved_cell* log_start_;
    std::array<std::array<int16_t, class_kinds>, 2> class_count_;
    std::array<int32_t, 2> value_change_ = {0, 0};
    std::array<int32_t, 2> waiting_change_ = {0, 0};
};

void put(position& pos, int32_t c, int32_t side) {
    pos.undo_log[static_cast<std::size_t>(pos.undo_top++)] = saved_of(pos, c);
    vacate_counts(pos, c);
    pos.stone[c] = stone_of(side);
    pos.hash ^= keys().stone[side][c];
    ++pos.stone_total;
    if (pos.rule == 0) {
        line_update<0>(pos).run(c, stone_of(side));
    } else if (pos.rule == renju_rule) {
        line_update<renju_rule>(pos).run(c, stone_of(side));
    } else {
        line_update<1>(pos).run(c, stone_of(side));
    }
    add_near(pos, c, 1);
    if (pos.net != nullptr) update_net_state(pos, *pos.net, pos.net_kept, c, side, 1);
}

// Keeps the totals a stone will change, and where its records will start.
void save_counts(position& pos) {
    pos.counts_log[pos.move_count] =
        saved_counts{pos.value_sum, pos.waiting_sum, pos.class_count, pos.four_cells};
    pos.undo_start[pos.move_count] = pos.undo_top;
    if (pos.rule == renju_rule) {
        pos.unsettled_log[pos.move_count] = pos.unsettled;
        pos.settle_start[pos.move_count] = static_cast<int32_t>(pos.settle_log.size());
    }
}

// Takes off the stone on `c`, the last move, from the logs of the move.
void take(position& pos, int32_t c) {
    const int32_t side = pos.stone[c] - 1;
    if (pos.net != nullptr) update_net_state(pos, *pos.net, pos.net_kept, c, side, -1);
    pos.stone[c] = empty_stone;
    pos.hash ^= keys().stone[side][c];
    --pos.stone_total;
    add_near(pos, c, -1);
    for (int32_t d = 0; d < 4; ++d) {
        const int32_t step = direction_step[d];
        for (int32_t k = 1; k <= 5; ++k) {
            pos.cells[c + k * step].key[d] &= ~(3u << (2 * static_cast<uint32_t>(slot_of(-k))));
            pos.cells[c - k * step].key[d] &= ~(3u << (2 * static_cast<uint32_t>(slot_of(k))));
        }
    }
    if (pos.rule == renju_rule) {
        // The settled cells first: the lines' records then put back those
        // the stone rewrote before they were settled.
        const auto start = static_cast<std::size_t>(pos.settle_start[pos.move_count]);
        while (pos.settle_log.size() > start) {
            restore(pos, pos.settle_log.back());
            pos.settle_log.pop_back();
        }
        pos.unsettled = pos.unsettled_log[pos.move_count];
    }
    const int32_t start = pos.undo_start[pos.move_count];
    for (int32_t i = pos.undo_top - 1; i >= start; --i)
        restore(pos, pos.undo_log[static_cast<std::size_t>(i)]);
    pos.undo_top = start;
    const saved_counts& counts = pos.counts_log[pos.move_count];
    pos.value_sum = counts.value_sum;
    pos.waiting_sum = counts.waiting_sum;
    pos.class_count = counts.class_count;
    pos.four_cells = counts.four_cells;
}

}  // namespace

position_observer after_change = nullptr;

uint64_t zobrist(int32_t side, int32_t c) { return keys().stone[side][c]; }

uint64_t side_key() { return keys().side; }

void set_empty(position& pos, int32_t size, int32_t rule, game_phase phase) {
    pos.size = size;
    pos.rule = rule;
    pos.side_to_move = 0;
    pos.move_count = 0;
    pos.stone_total = 0;
    pos.tables = &tables_for(rule);
    pos.phase = phase;
    pos.weights = &weights_for(rule, phase);
    pos.net = nullptr;
    pos.facts = {facts_of_code(rule, phase, 0).data(), facts_of_code(rule, phase, 1).data()};
    // Positions judged by other weights are other entries of the table.
    pos.hash = rule == renju_rule
                   ? keys().shape[4 * (max_board_size + 1) + size]
                   : keys().shape[2 * (max_board_size + 1) * phase + 2 * size + (rule != 0)];
    pos.unsettled.fill(0);
    pos.settle_log.clear();
    pos.undo_top = 0;
    pos.value_sum = {0, 0};
    pos.waiting_sum = {0, 0};
    for (auto& counts : pos.class_count)
        counts.fill(0);
    pos.near.fill(0);
    for (auto& words : pos.four_cells)
        words.fill(0);
    pos.stone.fill(wall_stone);
    for (int32_t x = 0; x < size; ++x) {
        for (int32_t y = 0; y < size; ++y)
            pos.stone[cell_at(x, y)] = empty_stone;
    }
    // Every line code from the stones as they stand: empty cells and walls.
    for (int32_t c = 0; c < padded_cells; ++c) {
        for (int32_t d = 0; d < 4; ++d) {
            line_key k = 0;
            for (int32_t offset = -5; offset <= 5; ++offset) {
                if (offset == 0) continue;
                const int32_t q = c + offset * direction_step[d];
                const uint32_t code = q < 0 || q >= padded_cells ? wall_stone : pos.stone[q];
                k |= code << (2 * slot_of(offset));
            }
            pos.cells[c].key[d] = k;
        }
    }
    for (int32_t c = 0; c < padded_cells; ++c) {
        pos.cells[c].cls = {c_none, c_none};
        pos.cells[c].spare = 0;
        pos.cells[c].value = {0, 0};
        pos.cells[c].waiting = {0, 0};
        pos.cells[c].code = {0, 0};
    }
    pos.class_count[0][c_none] = pos.class_count[1][c_none] = static_cast<int16_t>(size * size);
    for (int32_t x = 0; x < size; ++x) {
        for (int32_t y = 0; y < size; ++y) {
            const int32_t c = cell_at(x, y);
            for (int32_t d = 0; d < 4; ++d)
                read_patterns(pos, c, d);
            for (int32_t side = 0; side < 2; ++side) {
                if (pos.cells[c].code[side] != 0) refresh_side(pos, c, side);
            }
        }
    }
}

void set_from_grid(position& pos, const int32_t* grid, int32_t size, int32_t rule, int32_t player) {
    int32_t stones = 0;
    for (int32_t x = 0; x < size; ++x) {
        for (int32_t y = 0; y < size; ++y)
            stones += grid[cell_index(x, y)] != 0;
    }
    set_empty(pos, size, rule, phase_at(rule, stones));
    for (int32_t x = 0; x < size; ++x) {
        for (int32_t y = 0; y < size; ++y) {
            const int32_t s = grid[cell_index(x, y)];
            if (s != 0) put(pos, cell_at(x, y), s > 0 ? 0 : 1);
        }
    }
    if (rule == renju_rule) settle(pos, false);
    // The setting up is not undone.
    pos.undo_top = 0;
    if (player < 0) pass(pos);
}

void use_network(position& pos, const network* net) {
    // Values of one judge are not those of another: other table entries.
    if ((pos.net != nullptr) != (net != nullptr)) pos.hash ^= keys().network;
    pos.net = net;
    if (net != nullptr) compute_net_state(pos, *net, pos.net_kept);
}

void play(position& pos, int32_t c) {
    save_counts(pos);
    put(pos, c, pos.side_to_move);
    if (pos.rule == renju_rule) settle(pos, true);
    pos.moves[pos.move_count++] = static_cast<int16_t>(c);
    pass(pos);
    if (after_change != nullptr) after_change(pos);
}

// Needs at least one move played. move_count is lowered first because take finds the logs by it. A
// pass made since that move is not recorded, so the caller has to reverse it first with another
// pass.
void undo(position& pos) {
    const int32_t c = pos.moves[--pos.move_count];
    take(pos, c);
    pass(pos);
    if (after_change != nullptr) after_change(pos);
}

void pass(position& pos) {
    pos.side_to_move ^= 1;
    pos.hash ^= keys().side;
}

// On an empty board near is 0 everywhere, so the second search answers. The third may return a
// forbidden cell, and a full board gives -1.
int32_t first_allowed_cell(const position& pos) {
    const int32_t me = pos.side_to_move;
    int32_t c = first_cell_where(
        pos, [&](int32_t q) { return pos.near[q] > 0 && !forbidden_for(pos, q, me); });
    if (c < 0) c = first_cell_where(pos, [&](int32_t q) { return !forbidden_for(pos, q, me); });
    if (c < 0) c = first_cell_where(pos, [](int32_t) { return true; });
    return c;
}

int32_t find_five_point(const position& pos, int32_t side, int32_t hint) {
    if (pos.class_count[side][c_five] == 0) return -1;
    if (hint >= 0) {
        // Two stones of one five are at most four cells apart, so four steps each way cover the
        // fives through hint. Past an edge the scan meets wall stones, which fail the empty test.
        for (int32_t d = 0; d < 4; ++d) {
            for (int32_t k = -4; k <= 4; ++k) {
                const int32_t q = hint + k * direction_step[d];
                if (pos.stone[q] == empty_stone && pos.cells[q].cls[side] == c_five) return q;
            }
        }
    }
    for (int32_t x = 0; x < pos.size; ++x) {
        for (int32_t y = 0; y < pos.size; ++y) {
            const int32_t q = cell_at(x, y);
            if (pos.stone[q] == empty_stone && pos.cells[q].cls[side] == c_five) return q;
        }
    }
    return -1;
}

}  // namespace mavik::strong
