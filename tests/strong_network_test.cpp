// The strong engine's network: its shapes, the state the position keeps
// for it against the computation from the stones, the plain and vector
// arithmetic, and its symmetry, with networks of random weights (one set
// of vectors, and two for renju's sides).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/board.h"
#include "strong/evaluation.h"
#include "strong/network.h"
#include "strong/position.h"
#include "strong_moves.h"

using namespace mavik;
using namespace mavik::strong;

namespace {

// A network of random weights, of the ranges trained ones keep.
struct random_network {
    std::vector<int16_t> shape;
    std::vector<int16_t> state;
    std::vector<int16_t> w1;
    std::vector<int32_t> b1;
    std::vector<int16_t> w2;
    // Holds bare pointers into the vectors above, so the struct must outlive every position using
    // it, and a copy would still point at the source's arrays.
    network net{};

    random_network(int32_t tables, uint32_t seed) {
        std::mt19937 rng(seed);
        // Both ends are included: draw(-120, 160) takes a remainder of 281, so 0 to 280, and adds
        // it to -120.
        const auto draw = [&](int32_t low, int32_t high) {
            return static_cast<int16_t>(low + static_cast<int32_t>(rng() % (high - low + 1)));
        };
        shape.resize(std::size_t(tables) * net_shapes * net_features);
        state.resize(std::size_t(tables) * net_cell_states * net_features);
        // Around the clipping range, so that the clipped values change.
        for (int16_t& v : shape)
            v = draw(-120, 160);
        for (int16_t& v : state)
            v = draw(-200, 200);
        w1.resize(net_hidden * net_features);
        for (int16_t& v : w1)
            v = draw(-400, 400);
        b1.resize(net_hidden);
        for (int32_t& v : b1)
            v = draw(-8000, 8000);
        w2.resize(net_hidden);
        for (int16_t& v : w2)
            v = draw(-600, 600);
        // The pointers are taken only now that every vector has its final size, since a resize may
        // move its data.
        net = network{tables,    shape.data(), state.data(), w1.data(), b1.data(),
                      w2.data(), 1234,         300,          0};
    }
};

::testing::AssertionResult kept_as_computed(const position& pos) {
    // Builds the state anew from the stones with the position's own network, then compares the
    // pool and, for both perspectives, the cells on the board; cells outside it are not compared.
    auto fresh = std::make_unique<net_state>();
    compute_net_state(pos, *pos.net, *fresh);
    if (fresh->pool != pos.net_kept.pool) return ::testing::AssertionFailure() << "pool";
    for (int32_t p = 0; p < 2; ++p) {
        for (int32_t x = 0; x < pos.size; ++x) {
            for (int32_t y = 0; y < pos.size; ++y) {
                const int32_t c = cell_at(x, y);
                if (fresh->h[p][c] != pos.net_kept.h[p][c])
                    return ::testing::AssertionFailure()
                           << "cell " << x << "," << y << " perspective " << p;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Walks all 65,536 codes of eight two-bit cells. Pairs 0 to 3 are one side from the far end
// inwards, pairs 4 to 7 the other side outwards.
TEST(strong_network, every_board_shape_has_one_number_shared_with_its_mirror) {
    std::set<int32_t> seen;
    int32_t off_board = 0;
    for (uint32_t code = 0; code < (1u << 16); ++code) {
        const int32_t s = shape_of_code(code);
        // The number just past the last shape marks a code that no board can produce.
        if (s == net_shapes) {
            ++off_board;
            continue;
        }
        ASSERT_LT(s, net_shapes);
        seen.insert(s);
        // Pair i moves to place 7 - i, so a code of 1, a stone in pair 0, becomes 1 << 14.
        uint32_t mirror = 0;
        for (uint32_t i = 0; i < 8; ++i)
            mirror |= ((code >> (2 * i)) & 3u) << (2 * (7 - i));
        EXPECT_EQ(shape_of_code(mirror), s) << code;
        EXPECT_EQ(swap_sides(swap_sides(code)), code);
    }
    // With every number below net_shapes, this many distinct ones means that none goes unused.
    EXPECT_EQ(static_cast<int32_t>(seen.size()), net_shapes);
    // A side of four cells with 0 to 4 walls at its far end has 81 + 27 + 9 + 3 + 1 = 121 forms.
    // Two independent sides make 14,641 possible codes, leaving 50,895 off the board.
    EXPECT_EQ(off_board, (1 << 16) - 121 * 121);
    // A wall between two cells of the board, or a stone beyond a wall.
    EXPECT_EQ(shape_of_code(3u << (2 * 2)), net_shapes);
    EXPECT_EQ(shape_of_code((3u << (2 * 1)) | (1u << (2 * 0))), net_shapes);
    // The edge: walls from the near cell outwards, on one side.
    EXPECT_LT(shape_of_code(0xffu), net_shapes);
    // Own and opponent are told apart.
    EXPECT_NE(shape_of_code(1u << (2 * 3)), shape_of_code(2u << (2 * 3)));
}

TEST(strong_network, play_and_undo_keep_the_state_of_the_stones_on_both_paths) {
    struct game_kind {
        int32_t size;
        int32_t rule;
        int32_t tables;
    };
    const game_kind kinds[] = {{15, 0, 1}, {20, 1, 1}, {15, renju_rule, 2}, {17, 0, 2}};
    auto pos = std::make_unique<position>();
    std::mt19937 rng(20270104);
    for (const bool vectors : {false, true}) {
        set_net_vectors(vectors);
        for (const game_kind& kind : kinds) {
            // One set of weights serves all four games of a kind and is declared outside their
            // loop, as the position keeps a pointer to it.
            const random_network weights(kind.tables, 77 + kind.size);
            SCOPED_TRACE("size " + std::to_string(kind.size) + " rule " +
                         std::to_string(kind.rule) + (vectors ? " vectors" : " plain"));
            for (int32_t game = 0; game < 4; ++game) {
                set_empty(*pos, kind.size, kind.rule);
                use_network(*pos, &weights.net);
                std::vector<int32_t> values;
                // The ply limit ends the game first: even the smallest board here has 225 cells,
                // so the move picker always has an empty one.
                for (int32_t ply = 0; ply < 90 && pos->stone_total < kind.size * kind.size; ++ply) {
                    // Taken before the move, so values[n] is the value with n moves played; both
                    // undo checks below rely on this.
                    values.push_back(evaluate(*pos));
                    play(*pos, random_strong_move(*pos, rng));
                    ASSERT_TRUE(kept_as_computed(*pos)) << "after ply " << ply;
                    // Now and then a few back and the same forwards again.
                    if (ply % 7 == 6) {
                        // Read before the undo, which takes this move off the position.
                        const int32_t c = last_move(*pos);
                        undo(*pos);
                        ASSERT_EQ(evaluate(*pos), values.back());
                        play(*pos, c);
                    }
                }
                // Unwinds the whole game: from 90 moves the first undo leaves 89, which must give
                // values[89] again, and so on down to the empty board.
                while (pos->move_count > 0) {
                    undo(*pos);
                    ASSERT_EQ(evaluate(*pos), values[pos->move_count]);
                }
                ASSERT_TRUE(kept_as_computed(*pos));
            }
        }
    }
    // The setting outlasts the test, so the vector path is turned back on for the tests that
    // follow.
    set_net_vectors(true);
}

TEST(strong_network, plain_and_vector_paths_give_the_same_values) {
    // Asked before the loop below switches the vectors off, which would otherwise decide the
    // answer.
    if (!net_uses_vectors()) GTEST_SKIP() << "no vector instructions on this machine or build";
    const random_network weights(1, 5);
    auto pos = std::make_unique<position>();
    std::vector<int32_t> plain;
    std::vector<int32_t> vector;
    for (const bool vectors : {false, true}) {
        set_net_vectors(vectors);
        // Seeded afresh for each path: the picker looks only at stones and near counts, so both
        // passes play the same 60 moves.
        std::mt19937 moves(4);
        set_empty(*pos, 15, 0);
        use_network(*pos, &weights.net);
        auto& out = vectors ? vector : plain;
        for (int32_t ply = 0; ply < 60; ++ply) {
            play(*pos, random_strong_move(*pos, moves));
            out.push_back(evaluate(*pos));
        }
    }
    set_net_vectors(true);
    // Integer results are compared exactly, ply by ply, with no tolerance for rounding.
    EXPECT_EQ(plain, vector);
    // The values are the network's, not a constant.
    EXPECT_GT(std::set<int32_t>(plain.begin(), plain.end()).size(), 10u);
}

TEST(strong_network, every_symmetric_image_of_a_position_has_its_value) {
    const random_network weights(1, 11);
    const int32_t size = 16;
    std::mt19937 rng(3);
    std::vector<std::pair<int32_t, int32_t>> stones;
    {
        // The stones are drawn once without a network and kept in playing order, so each image
        // repeats the same game with the same side to move.
        auto pos = std::make_unique<position>();
        set_empty(*pos, size, 0);
        for (int32_t i = 0; i < 40; ++i) {
            const int32_t c = random_strong_move(*pos, rng);
            stones.emplace_back(x_of(c), y_of(c));
            play(*pos, c);
        }
    }
    std::set<int32_t> values;
    auto pos = std::make_unique<position>();
    for (int32_t image = 0; image < 8; ++image) {
        set_empty(*pos, size, 0);
        use_network(*pos, &weights.net);
        for (const auto& [x0, y0] : stones) {
            // Bit 0 flips x, bit 1 flips y and bit 2 then swaps them, which gives all eight
            // symmetries. On size 16, image 5 takes 2,3 to 13,3 and then to 3,13.
            int32_t x = image & 1 ? size - 1 - x0 : x0;
            int32_t y = image & 2 ? size - 1 - y0 : y0;
            if (image & 4) std::swap(x, y);
            play(*pos, cell_at(x, y));
        }
        values.insert(evaluate(*pos));
    }
    // A set keeps one entry for equal values, so a single entry means all eight images agree.
    EXPECT_EQ(values.size(), 1u);
}

TEST(strong_network, the_weights_judge_without_the_network_and_beside_a_residual_one) {
    const random_network weights(1, 8);
    auto pos = std::make_unique<position>();
    set_empty(*pos, 15, 0);
    for (const int32_t c : {cell_at(7, 7), cell_at(8, 8), cell_at(7, 8)})
        play(*pos, c);
    // The value with no network attached, the baseline for both the detached and the residual
    // checks below.
    const int32_t fitted = evaluate(*pos);
    const uint64_t hash = pos->hash;
    use_network(*pos, &weights.net);
    EXPECT_NE(pos->hash, hash) << "the table must not mix the two judges' values";
    EXPECT_EQ(evaluate(*pos), net_value(*pos, weights.net, pos->net_kept));
    // Detaching must bring back the old hash as well as the old value, so that table entries
    // stored without a network match again.
    use_network(*pos, nullptr);
    EXPECT_EQ(pos->hash, hash);
    EXPECT_EQ(evaluate(*pos), fitted);
    // A residual network corrects the weights' value.
    random_network correction(1, 8);
    // The same seed gives the same weights as before, so only this flag differs. It is set before
    // the network is attached, and the network's value is then added to the baseline instead of
    // replacing it.
    correction.net.residual = 1;
    use_network(*pos, &correction.net);
    EXPECT_EQ(evaluate(*pos), fitted + net_value(*pos, correction.net, pos->net_kept));
}

}  // namespace
