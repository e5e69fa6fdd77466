/*
 * Gives a position a learned value from the line shapes around its cells, in integers only. A line
 * code is turned into a shape number, which picks an embedded vector; a cell's features are the
 * sum of its state vector and four shape vectors. One function builds these sums and their clipped
 * pool from the stones, another changes them stone by stone, and the value is read from the pool
 * of the side to move alone. The kept state is right only if a full computation came first and
 * every later stone was reported once.
 */
#include "strong/network.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "strong/evaluation.h"
#include "strong/network_weights.h"
#include "strong/position.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define MAVIK_NET_AVX2 1
#include <immintrin.h>
#endif

namespace mavik::strong {

static_assert(trained::net_rows == net_shapes && trained::net_features == net_features &&
                  trained::net_hidden == net_hidden,
              "the embedded weights are of this network's shape");

namespace {

constexpr int32_t codes = 1 << 16;

// Slot i moves to slot 7 - i, which turns offset -4 into +4: code 1, an own stone in slot 0,
// becomes 0x4000.
uint32_t mirror_of(uint32_t code) {
    uint32_t m = 0;
    for (uint32_t i = 0; i < 8; ++i)
        m |= ((code >> (2 * i)) & 3u) << (2 * (7 - i));
    return m;
}

// On a board the wall only ever continues outwards: past a wall cell
// every farther one is wall too.
bool occurs_on_board(uint32_t code) {
    // Walks one side from the cell nearest the centre outwards, the order in which the slots are
    // listed. This leaves 81 + 27 + 9 + 3 + 1 = 121 fillings a side, the count net_shapes is built
    // on.
    const auto side_holds = [code](const int32_t(&slots)[4]) {
        bool wall = false;
        for (const int32_t s : slots) {
            const uint32_t v = (code >> (2 * s)) & 3u;
            if (wall && v != 3) return false;
            wall = v == 3;
        }
        return true;
    };
    constexpr int32_t before[4] = {3, 2, 1, 0};
    constexpr int32_t after[4] = {4, 5, 6, 7};
    return side_holds(before) && side_holds(after);
}

// The shape of every code: the codes that are their own mirror's least
// numbered in ascending order, the others as their mirror.
const std::array<uint16_t, codes>& shape_table() {
    static const auto table = [] {
        auto t = std::make_unique<std::array<uint16_t, codes>>();
        uint16_t next = 0;
        // Going up through the codes means that a smaller mirror already has its number when its
        // partner comes: code 1 gets number 1, and 0x4000 later takes the same. The numbers are
        // the rows of the trained shape vectors, so another scan order would pair shapes with the
        // wrong vectors.
        for (uint32_t code = 0; code < codes; ++code) {
            const uint32_t m = mirror_of(code);
            if (!occurs_on_board(code)) {
                (*t)[code] = net_shapes;
            } else if (m < code) {
                (*t)[code] = (*t)[m];
            } else {
                (*t)[code] = next++;
            }
        }
        return t;
    }();
    return *table;
}

// The embedded networks: one for each rule with weights.
template <int32_t tables, std::size_t shapes, std::size_t states, std::size_t w1s, std::size_t b1s,
          std::size_t w2s>
constexpr network network_of(const int16_t (&shape)[shapes], const int16_t (&state)[states],
                             const int16_t (&w1)[w1s], const int32_t (&b1)[b1s],
                             const int16_t (&w2)[w2s], int32_t b2, int32_t scale,
                             int32_t residual) {
    // The array sizes are deduced, so an array of the wrong length stops the build. With no tables
    // the sizes go unchecked, since network_for returns nullptr for such a network.
    static_assert(tables == 0 || (shapes == std::size_t{tables} * net_shapes * net_features &&
                                  states == std::size_t{tables} * net_cell_states * net_features &&
                                  w1s == std::size_t{net_hidden} * net_features &&
                                  b1s == net_hidden && w2s == net_hidden),
                  "a network's arrays hold its tables");
    return network{tables, shape, state, w1, b1, w2, b2, scale, residual};
}

constexpr network rule_0_network = network_of<trained::rule_0_tables>(
    trained::rule_0_embedding, trained::rule_0_state, trained::rule_0_w1, trained::rule_0_b1,
    trained::rule_0_w2, trained::rule_0_b2, trained::rule_0_scale, trained::rule_0_residual);
constexpr network rule_1_network = network_of<trained::rule_1_tables>(
    trained::rule_1_embedding, trained::rule_1_state, trained::rule_1_w1, trained::rule_1_b1,
    trained::rule_1_w2, trained::rule_1_b2, trained::rule_1_scale, trained::rule_1_residual);
constexpr network renju_network = network_of<trained::renju_tables>(
    trained::renju_embedding, trained::renju_state, trained::renju_w1, trained::renju_b1,
    trained::renju_w2, trained::renju_b2, trained::renju_scale, trained::renju_residual);

// The vectors `perspective` reads: its own set under renju, else the one.
struct net_tables {
    const int16_t* shape;
    const int16_t* state;
};

net_tables tables_of(const network& net, int32_t perspective) {
    const auto t = static_cast<std::size_t>(net.tables == 2 ? perspective : 0);
    return net_tables{net.shape + t * net_shapes * net_features,
                      net.state + t * net_cell_states * net_features};
}

int16_t clipped(int16_t h) { return static_cast<int16_t>(std::clamp<int16_t>(h, 0, 256)); }

// One cell's change: h += plus - minus.
struct cell_change {
    int16_t* h;
    const int16_t* plus;
    const int16_t* minus;
};

// The most cells a stone changes: its own and four a side on each line.
constexpr int32_t most_changes = 1 + 4 * 2 * 4;

// Applies the changes, the pool following the cells' clipped values.
void apply_plain(const cell_change* changes, int32_t n, int32_t* pool) {
    for (int32_t k = 0; k < n; ++k) {
        const cell_change& ch = changes[k];
        for (int32_t i = 0; i < net_features; ++i) {
            const int16_t before = ch.h[i];
            const auto after = static_cast<int16_t>(before + ch.plus[i] - ch.minus[i]);
            ch.h[i] = after;
            // Only the clipped part reaches the pool, while h keeps its full value: 250 raised by
            // 10 becomes 260 and adds 6. Taking the 10 off again returns h to 250 and removes the
            // same 6, which a clipped h could not do.
            pool[i] += clipped(after) - clipped(before);
        }
    }
}

#if MAVIK_NET_AVX2
// The same with sixteen features a step; the pool's change is gathered in
// sixteen bits (at most 33 cells of 256 each way) and added once.
[[gnu::target("avx2")]] void apply_avx2(const cell_change* changes, int32_t n, int32_t* pool) {
    static_assert(net_features == 32 && most_changes * 256 < 32768);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi16(256);
    __m256i change[2] = {zero, zero};
    for (int32_t k = 0; k < n; ++k) {
        const cell_change& ch = changes[k];
        for (int32_t half = 0; half < 2; ++half) {
            auto* at = reinterpret_cast<__m256i*>(ch.h) + half;
            // The aligned load relies on net_state being aligned to 32 bytes and each cell's
            // vector taking 64. The weight arrays carry no such promise and are loaded unaligned.
            const __m256i before = _mm256_load_si256(at);
            const __m256i plus =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ch.plus) + half);
            const __m256i minus =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ch.minus) + half);
            const __m256i after = _mm256_add_epi16(before, _mm256_sub_epi16(plus, minus));
            _mm256_store_si256(at, after);
            change[half] = _mm256_add_epi16(
                change[half],
                _mm256_sub_epi16(_mm256_min_epi16(_mm256_max_epi16(after, zero), one),
                                 _mm256_min_epi16(_mm256_max_epi16(before, zero), one)));
        }
    }
    auto* sums = reinterpret_cast<__m256i*>(pool);
    for (int32_t half = 0; half < 2; ++half) {
        const __m128i low = _mm256_castsi256_si128(change[half]);
        const __m128i high = _mm256_extracti128_si256(change[half], 1);
        _mm256_storeu_si256(sums + 2 * half, _mm256_add_epi32(_mm256_loadu_si256(sums + 2 * half),
                                                              _mm256_cvtepi16_epi32(low)));
        _mm256_storeu_si256(
            sums + 2 * half + 1,
            _mm256_add_epi32(_mm256_loadu_si256(sums + 2 * half + 1), _mm256_cvtepi16_epi32(high)));
    }
}

bool processor_has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
// Relaxed order is enough: the flag guards no other data, and as both paths give the same
// integers, a switch between two calls changes no value.
std::atomic<bool> vectors{processor_has_avx2()};
#else
std::atomic<bool> vectors{false};
#endif

void apply(const cell_change* changes, int32_t n, int32_t* pool) {
#if MAVIK_NET_AVX2
    if (vectors.load(std::memory_order_relaxed)) return apply_avx2(changes, n, pool);
#endif
    apply_plain(changes, n, pool);
}

int32_t own_state(int32_t stone, int32_t perspective) {
    if (stone == empty_stone) return 0;
    return stone == stone_of(perspective) ? 1 : 2;
}

// The eight-cell code of `c` along `d`, as `perspective` sees it.
uint32_t code_at(const position& pos, int32_t c, int32_t d, int32_t perspective) {
    // The key holds five cells a side: the shift drops the one at offset -5, the mask the one at
    // +5. Its stones are coded as the first player sees them, hence the swap for the second.
    const uint32_t code = (pos.cells[c].key[d] >> 2) & 0xffffu;
    return perspective == 0 ? code : swap_sides(code);
}

}  // namespace

const network* network_for(int32_t rule) {
    const network* net = rule == 0 ? &rule_0_network : rule == 1 ? &rule_1_network : &renju_network;
    return net->tables > 0 ? net : nullptr;
}

int32_t shape_of_code(uint32_t code) { return shape_table()[code & 0xffffu]; }

void compute_net_state(const position& pos, const network& net, net_state& state) {
    const auto& shapes = shape_table();
    for (int32_t p = 0; p < 2; ++p) {
        const auto [shape, states] = tables_of(net, p);
        state.pool[p].fill(0);
        for (int32_t x = 0; x < pos.size; ++x) {
            for (int32_t y = 0; y < pos.size; ++y) {
                const int32_t c = cell_at(x, y);
                net_vector& h = state.h[p][c];
                const int16_t* own = states + own_state(pos.stone[c], p) * net_features;
                std::copy(own, own + net_features, h.begin());
                for (int32_t d = 0; d < 4; ++d) {
                    const int16_t* s = shape + shapes[code_at(pos, c, d, p)] * net_features;
                    for (int32_t i = 0; i < net_features; ++i)
                        h[i] = static_cast<int16_t>(h[i] + s[i]);
                }
                // Clipping waits until all five vectors are in, since clipping a partial sum would
                // change the result: 300 - 100 is 200, but 256 - 100 is 156.
                for (int32_t i = 0; i < net_features; ++i)
                    state.pool[p][i] += clipped(h[i]);
            }
        }
    }
}

void update_net_state(const position& pos, const network& net, net_state& state, int32_t c,
                      int32_t side, int32_t sign) {
    const auto& shapes = shape_table();
    for (int32_t p = 0; p < 2; ++p) {
        const auto [shape, states] = tables_of(net, p);
        const int16_t* stone = states + (side == p ? 1 : 2) * net_features;
        cell_change changes[most_changes];
        int32_t n = 0;
        // The line codes of c leave c itself out, so only its state vector changes, between empty
        // (row 0) and the stone. The sign swaps what is added and what is taken away, which makes
        // an undo the exact inverse of the move.
        changes[n++] = sign > 0 ? cell_change{state.h[p][c].data(), stone, states}
                                : cell_change{state.h[p][c].data(), states, stone};
        for (int32_t d = 0; d < 4; ++d) {
            const int32_t step = direction_step[d];
            for (int32_t k = -4; k <= 4; ++k) {
                const int32_t q = c + k * step;
                // Padding cells keep no features and are passed over. The four lines meet only in
                // c, so each q comes up once and the list never outgrows most_changes.
                if (k == 0 || pos.stone[q] == wall_stone) continue;
                // q sees c at offset -k: in slot 4 - k when q lies after c
                // (k > 0), in slot 3 - k when before it.
                const int32_t slot = k > 0 ? 4 - k : 3 - k;
                const uint32_t with = code_at(pos, q, d, p);
                // The codes hold the stone both after a move and before an undo, so the shape
                // without it is found by clearing its two bits. For k = 2 the slot is 4 - 2 = 2
                // and the mask 0x30.
                const uint32_t without = with & ~(3u << (2 * slot));
                const int16_t* now = shape + shapes[with] * net_features;
                const int16_t* before = shape + shapes[without] * net_features;
                changes[n++] = sign > 0 ? cell_change{state.h[p][q].data(), now, before}
                                        : cell_change{state.h[p][q].data(), before, now};
            }
        }
        apply(changes, n, state.pool[p].data());
    }
}

int32_t net_value(const position& pos, const network& net, const net_state& state) {
    const std::array<int32_t, net_features>& pool = state.pool[pos.side_to_move];
    const int64_t cells = pos.size * pos.size;
    int64_t sum = 0;
    for (int32_t j = 0; j < net_hidden; ++j) {
        const int16_t* w = net.w1 + j * net_features;
        // Integer division rounds towards zero, so a negative sum needs its own branch below to
        // round down: -1 over 225 cells gives -((1 + 224) / 225) = -1, where plain division would
        // give 0.
        int64_t z = 0;
        for (int32_t i = 0; i < net_features; ++i)
            z += int64_t{w[i]} * pool[i];
        // The mean over the board's cells, rounded down.
        z = (z >= 0 ? z / cells : -((-z + cells - 1) / cells)) + net.b1[j];
        sum += int64_t{net.w2[j]} * std::clamp<int64_t>(z, 0, 16384);
    }
    // The shift by 6 takes out the scale of W2: a full unit of 16384 with weight 64 adds 16384.
    // The next shift takes out the logit's own scale, so an out of 8192 with a scale of 400 gives
    // 200.
    const int64_t out = (sum >> 6) + net.b2;
    const int64_t v = (out * net.scale) >> 14;
    // The bound keeps the result short of proven_value (29000), so is_proven cannot take a
    // network's value for a forced win, and it makes the narrowing to 32 bits exact.
    return static_cast<int32_t>(std::clamp<int64_t>(v, -heuristic_bound, heuristic_bound));
}

bool net_uses_vectors() { return vectors.load(std::memory_order_relaxed); }

void set_net_vectors(bool on) {
#if MAVIK_NET_AVX2
    // A request to turn the vectors on is ignored where the processor lacks AVX2, because
    // apply_avx2 would then run instructions it does not have.
    vectors.store(on && processor_has_avx2(), std::memory_order_relaxed);
#else
    (void)on;
#endif
}

}  // namespace mavik::strong
