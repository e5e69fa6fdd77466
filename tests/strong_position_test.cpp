// The strong engine's incremental position against the plain computation
// from the bare board, over random games on every board size under both
// rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/board.h"
#include "strong/plain_patterns.h"
#include "strong/position.h"
#include "strong_moves.h"

using namespace mavik;
using namespace mavik::strong;

namespace {

// The random games: a fixed seed, so that a failure repeats.
constexpr uint32_t game_seed = 20240611;
constexpr int32_t games = 30;
constexpr int32_t most_moves = 120;

// Board size and rule of game `g`: every size under both rules.
int32_t size_of_game(int32_t g) { return min_board_size + (g / 2) % 6; }
int32_t rule_of_game(int32_t g) { return g % 2; }
// Every size and rule under the weights of both phases.
game_phase phase_of_game(int32_t g) { return (g / 12) % 2 == 0 ? later_phase : opening_phase; }

::testing::AssertionResult same_state(const position& a, const position& b) {
    if (a.hash != b.hash) return ::testing::AssertionFailure() << "hash";
    if (a.side_to_move != b.side_to_move) return ::testing::AssertionFailure() << "side to move";
    if (a.stone_total != b.stone_total) return ::testing::AssertionFailure() << "stone total";
    if (a.value_sum != b.value_sum || a.waiting_sum != b.waiting_sum)
        return ::testing::AssertionFailure() << "value sums";
    if (a.class_count != b.class_count) return ::testing::AssertionFailure() << "class counts";
    if (a.stone != b.stone) return ::testing::AssertionFailure() << "stones";
    if (a.near != b.near) return ::testing::AssertionFailure() << "near counts";
    if (a.four_cells != b.four_cells) return ::testing::AssertionFailure() << "four cells";
    for (int32_t c = 0; c < padded_cells; ++c) {
        const cell_state& p = a.cells[c];
        const cell_state& q = b.cells[c];
        const auto at = [&] { return std::to_string(x_of(c)) + "," + std::to_string(y_of(c)); };
        if (p.key != q.key) return ::testing::AssertionFailure() << "line codes at " << at();
        if (p.cls != q.cls) return ::testing::AssertionFailure() << "classes at " << at();
        if (p.value != q.value || p.waiting != q.waiting)
            return ::testing::AssertionFailure() << "values at " << at();
        // Codes are kept for empty cells only.
        if (a.stone[c] == empty_stone && p.code != q.code)
            return ::testing::AssertionFailure() << "pattern codes at " << at();
    }
    return ::testing::AssertionSuccess();
}

TEST(strong_position, play_and_undo_keep_the_plain_computation) {
    std::mt19937 rng(game_seed);
    auto pos = std::make_unique<position>();
    std::string why;
    for (int32_t g = 0; g < games; ++g) {
        const int32_t size = size_of_game(g);
        const int32_t rule = rule_of_game(g);
        const game_phase phase = phase_of_game(g);
        SCOPED_TRACE("game " + std::to_string(g) + " size " + std::to_string(size) + " rule " +
                     std::to_string(rule) + " phase " + std::to_string(phase));
        set_empty(*pos, size, rule, phase);
        const int32_t length =
            most_moves / 3 + static_cast<int32_t>(rng() % (most_moves * 2 / 3 + 1));
        // Mostly moves, now and then a take-back, so that undo meets every
        // kind of position and not only the reverse of a whole game.
        for (int32_t step = 0; pos->move_count < length; ++step) {
            const bool take_back = pos->move_count > 0 && rng() % 5 == 0;
            if (take_back) {
                undo(*pos);
            } else {
                play(*pos, random_strong_move(*pos, rng));
            }
            ASSERT_TRUE(matches_plain(*pos, why))
                << why << " after step " << step << (take_back ? " (undo)" : " (play)")
                << ", moves " << pos->move_count;
        }
    }
}

TEST(strong_position, a_game_undone_to_the_empty_board_is_a_fresh_board) {
    std::mt19937 rng(game_seed + 1);
    auto pos = std::make_unique<position>();
    auto fresh = std::make_unique<position>();
    for (int32_t g = 0; g < 12; ++g) {
        const int32_t size = size_of_game(g);
        const int32_t rule = rule_of_game(g);
        SCOPED_TRACE("game " + std::to_string(g) + " size " + std::to_string(size) + " rule " +
                     std::to_string(rule));
        set_empty(*pos, size, rule);
        set_empty(*fresh, size, rule);
        ASSERT_TRUE(same_state(*pos, *fresh));
        for (int32_t m = 0; m < most_moves; ++m)
            play(*pos, random_strong_move(*pos, rng));
        while (pos->move_count > 0)
            undo(*pos);
        EXPECT_EQ(pos->move_count, 0);
        EXPECT_TRUE(same_state(*pos, *fresh));
    }
}

TEST(strong_position, a_grid_sets_the_position_its_stones_played_one_by_one_make) {
    std::mt19937 rng(game_seed + 2);
    auto played = std::make_unique<position>();
    auto from_grid = std::make_unique<position>();
    std::string why;
    for (int32_t g = 0; g < 12; ++g) {
        const int32_t size = size_of_game(g);
        const int32_t rule = rule_of_game(g);
        // Odd lengths leave white to move; the first games end in the opening.
        const int32_t length = g < 4 ? 1 + 4 * g : 1 + static_cast<int32_t>(rng() % most_moves);
        SCOPED_TRACE("game " + std::to_string(g) + " size " + std::to_string(size) + " rule " +
                     std::to_string(rule) + " moves " + std::to_string(length));
        // The grid's stones choose the weights: those of the opening for
        // the first stones of a game.
        set_empty(*played, size, rule, phase_at(rule, length));
        for (int32_t m = 0; m < length; ++m)
            play(*played, random_strong_move(*played, rng));
        std::vector<int32_t> grid(board_cells, 0);
        for (int32_t x = 0; x < size; ++x) {
            for (int32_t y = 0; y < size; ++y) {
                const uint8_t s = played->stone[cell_at(x, y)];
                if (s != empty_stone) grid[cell_index(x, y)] = s == stone_of(0) ? 1 : -1;
            }
        }
        const int32_t player = played->side_to_move == 0 ? 1 : -1;
        set_from_grid(*from_grid, grid.data(), size, rule, player);
        EXPECT_EQ(from_grid->move_count, 0);
        EXPECT_TRUE(same_state(*from_grid, *played));
        EXPECT_TRUE(matches_plain(*from_grid, why)) << why;

        // The same stones with the other side to move differ in the side
        // alone.
        set_from_grid(*from_grid, grid.data(), size, rule, -player);
        EXPECT_EQ(from_grid->side_to_move, played->side_to_move ^ 1);
        EXPECT_EQ(from_grid->hash, played->hash ^ side_key());
        EXPECT_TRUE(matches_plain(*from_grid, why)) << why;
    }
}

}  // namespace
