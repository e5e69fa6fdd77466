// The fast rating and generation code against the plain reference: the
// ratings a position caches, its running keys and every generated candidate
// list must be exactly what the plain code computes from the stones, on
// seeded random positions, after arbitrary stone sequences, and at every node
// of real searches and games.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/generate_moves.h"
#include "analysis/position.h"
#include "analysis/raters.h"
#include "core/settings.h"
#include "protocol/command_loop.h"
#include "protocol/engine_thread.h"
#include "search/choose_move.h"
#include "search/hash.h"
#include "search/levels.h"
#include "search/trans_tree.h"
#include "test_support.h"

using namespace mavik;

namespace {

using fast_analysis_test = engine_test;

std::string describe(const position& p) {
    std::string text = "size " + std::to_string(p.size) + " rule " + std::to_string(p.rule);
    for (int32_t y = 0; y < p.size; ++y) {
        text += "\n";
        for (int32_t x = 0; x < p.size; ++x) {
            const int32_t v = p.cells[cell_index(x, y)];
            text += v == 1 ? 'x' : v == -1 ? 'o' : '.';
        }
    }
    return text;
}

// Every kept rating of an empty cell against rate_cell, both players, and
// its place among the cells of its key.
::testing::AssertionResult ratings_match(const position& p) {
    for (int32_t x = 0; x < p.size; ++x) {
        for (int32_t y = 0; y < p.size; ++y) {
            if (p.cells[cell_index(x, y)] != 0) continue;
            for (const int32_t player : {1, -1}) {
                cell_rating plain;
                rate_cell(plain, p, x, y, player);
                const cell_rating cached = cached_rater{p}.rate(x, y, player);
                const int32_t key = p.rating_keys[cell_index(x, y)][player_slot(player)];
                // Key 0 has no list to be in, so has_cell isn't asked and the cell counts as not
                // filed. With any other key the cell must be found in key_cells for that player
                // and key, or the last part of the condition below reports it.
                const bool filed =
                    key != 0 && has_cell(p.key_cells[player_slot(player)][key], cell_index(x, y));
                // The rating is compared field by field, then the kept key against the one derived
                // from the plain rating: a right rating under a stale key still fails.
                if (plain.best_run != cached.best_run || plain.run_windows != cached.run_windows ||
                    plain.combination != cached.combination ||
                    plain.direction != cached.direction || key != rating_key(plain) ||
                    filed != (key != 0)) {
                    return ::testing::AssertionFailure()
                           << "cell " << x << "," << y << " player " << player << "\n"
                           << describe(p);
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult keys_match(position& p, int32_t low, int32_t high) {
    const hash_pair scanned = hash_scan(p.cells, p.size, low, high);
    const hash_pair kept = hash(p, low, high);
    if (scanned.h0 == kept.h0 && scanned.h1 == kept.h1) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "keys under " << low << "," << high << "\n"
                                         << describe(p);
}

// Both ways the fast code can be asked: with the score always, and as the
// search asks, where a single move's score is not read.
::testing::AssertionResult generation_matches(position& p, int32_t player, int32_t depth,
                                              const depth_limits& limits) {
    ts plain;
    int32_t plain_score = 0;
    const int32_t plain_count = generate_moves_plain(p, player, depth, limits, plain, plain_score);
    for (const score_use use : {score_use::always, score_use::several_candidates}) {
        ts fast;
        int32_t fast_score = 0;
        const int32_t fast_count =
            generate_moves_fast(p, player, depth, limits, fast, fast_score, use);
        if (!same_generation(plain_count, plain, plain_score, fast_count, fast, fast_score, use)) {
            return ::testing::AssertionFailure()
                   << "player " << player << " depth " << depth
                   << (use == score_use::always ? "" : " (search's use)") << ": plain "
                   << plain_count << " candidates, score " << plain_score << "; fast " << fast_count
                   << ", score " << fast_score << "\n"
                   << describe(p);
        }
    }
    return ::testing::AssertionSuccess();
}

// Random positions that are rich in lines: stones dropped near earlier ones,
// colours at random (so fives, fours and overlines of both sides occur), and
// stones left outside the square in the grid, which must play no part.
struct position_maker {
    // The seed is fixed and the generator's output is laid down by the C++ standard, so a round
    // number in a failure leads back to the same position. Adding, dropping or reordering a draw
    // changes the positions that follow it.
    std::mt19937 random{20261222};

    // Gives 0 to n - 1; n must be above 0. A standard distribution in place of the remainder could
    // give other positions with another library.
    int32_t below(int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); }

    void make(int32_t grid[board_cells], int32_t& size, int32_t& rule) {
        size = min_board_size + below(max_board_size - min_board_size + 1);
        rule = below(2);
        // The caller hands in the same grid each round, so the stones of the round before have to
        // go, those outside the square included.
        for (int32_t k = 0; k < board_cells; ++k)
            grid[k] = 0;
        for (int32_t k = 0; k < board_cells; ++k) {
            const int32_t x = k / board_stride;
            const int32_t y = k % board_stride;
            // Stones go only beyond the square here, on about one in four of those cells. For a
            // cell inside, the first test fails and no random number is drawn.
            if ((x >= size || y >= size) && below(4) == 0) grid[k] = below(2) == 0 ? 1 : -1;
        }
        // One round in four may drop up to size * size - 1 stones, the others up to 59. Drops may
        // hit the same cell, so fewer can end up on the board.
        const int32_t stones = below(4) == 0 ? below(size * size) : below(60);
        int32_t x = below(size);
        int32_t y = below(size);
        for (int32_t i = 0; i < stones; ++i) {
            if (below(5) == 0) {
                x = below(size);
                y = below(size);
            } else {
                // Shifts by up to 2 cells either way on each axis, since below(5) - 2 runs from -2
                // to 2, and stays on the board: from x = 1 a shift of -2 gives -1, which the clamp
                // makes 0.
                x = std::clamp(x + below(5) - 2, int32_t{0}, size - 1);
                y = std::clamp(y + below(5) - 2, int32_t{0}, size - 1);
            }
            grid[cell_index(x, y)] = below(2) == 0 ? 1 : -1;
        }
    }
};

TEST_F(fast_analysis_test, random_positions_rate_key_and_generate_as_the_plain_code) {
    position_maker maker;
    int32_t grid[board_cells];
    position p;
    for (int32_t round = 0; round < 2000; ++round) {
        int32_t size = 0;
        int32_t rule = 0;
        maker.make(grid, size, rule);
        // p is loaded again in each round without being cleared, so a load that left something of
        // the previous, perhaps larger, board behind would show up as a mismatch.
        load_position(p, grid, size, rule);
        ASSERT_TRUE(ratings_match(p)) << "round " << round;
        const int32_t low = static_cast<int32_t>(maker.random());
        const int32_t high = static_cast<int32_t>(maker.random());
        ASSERT_TRUE(keys_match(p, low, high)) << "round " << round;
        const int32_t player = maker.below(2) == 0 ? 1 : -1;
        const int32_t depth = maker.below(12);
        const depth_limits& limits = level_table[maker.below(5)];
        ASSERT_TRUE(generation_matches(p, player, depth, limits)) << "round " << round;
    }
}

// Stones placed and removed in any order, not only as a search does it: the
// kept state always equals that of the same stones loaded afresh.
TEST_F(fast_analysis_test, kept_state_follows_any_sequence_of_stones) {
    std::mt19937 random{7};
    auto below = [&](int32_t n) { return static_cast<int32_t>(random() % n); };
    position p;
    position fresh;
    for (int32_t game_round = 0; game_round < 40; ++game_round) {
        const int32_t size = min_board_size + below(6);
        const int32_t rule = below(2);
        const int32_t empty[board_cells] = {};
        load_position(p, empty, size, rule);
        // Lists each stone on the board exactly once, so that a random one can be picked for
        // removal. It has to change together with p.
        std::vector<cell> stones;
        for (int32_t step = 0; step < 120; ++step) {
            // About one step in three removes a stone, whatever the order of placing was, and the
            // others try to place one, so the board slowly fills. An empty board always gets a
            // stone.
            if (!stones.empty() && below(3) == 0) {
                const int32_t i = below(static_cast<int32_t>(stones.size()));
                remove(p, stones[i].x, stones[i].y);
                stones.erase(stones.begin() + i);
            } else {
                const cell c{below(size), below(size)};
                // An occupied cell ends the step here, even a tenth step, which then goes
                // unchecked. Placing a second stone there would put two entries for one cell in
                // the list.
                if (p.cells[cell_index(c.x, c.y)] != 0) continue;
                place(p, c.x, c.y, below(2) == 0 ? 1 : -1);
                stones.push_back(c);
            }
            // Checks come at steps 0, 10 and so on up to 110, at most 12 in a game, the first with
            // a single stone on the board.
            if (step % 10 != 0) continue;
            // fresh is built from p's cells alone, so an error in p's kept state, which has gone
            // through each placement and removal since the game began, shows as a difference.
            load_position(fresh, p.cells, size, rule);
            ASSERT_TRUE(same_kept_state(p, fresh));
            ASSERT_TRUE(ratings_match(p));
            ASSERT_TRUE(generation_matches(p, below(2) == 0 ? 1 : -1, below(10), level_table[4]));
        }
    }
}

// rows holds one string for each y, with x counted along it. The strings have to form a square: 15
// of 15 characters or 20 of 20 in the cases below.
struct search_case {
    const char* name;
    int32_t level;
    int32_t rule;
    int32_t player;
    std::vector<const char*> rows;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// search_case. Without it a failure would print the parameter as raw bytes.
void PrintTo(const search_case& c, std::ostream* os) { *os << c.name; }

// clang-format off
const search_case search_cases[] = {
    {"opening_level_2_rule_0", 2, 0, -1, {
        "...............", "...............", "...............", "...............",
        "...............", "...............", ".......o.......", ".......x.......",
        "........x......", "...............", "...............", "...............",
        "...............", "...............", "...............",
    }},
    {"opening_level_4_rule_1", 4, 1, -1, {
        "...............", "...............", "...............", "...............",
        "...............", "...............", "...............", ".......x.......",
        "...............", "...............", "...............", "...............",
        "...............", "...............", "...............",
    }},
    {"threats_level_4_rule_0", 4, 0, 1, {
        "...............", "...............", "...............", "...............",
        "...............", "......ox.......", "......x.oo.....", "......xxoo.....",
        "......x.o......", "......o.x......", "......x........", "...............",
        "...............", "...............", "...............",
    }},
    {"edge_fight_level_3_rule_1", 3, 1, -1, {
        "...............", "...............", "..xx........x..", "..xoo..........",
        ".o.o...........", "...............", "...............", "...............",
        "...............", "...............", "...............", "...............",
        "...............", "...............", "...............",
    }},
    {"crowded_edge_level_4_rule_0", 4, 0, -1, {
        "...............", "...............", "...............", "...............",
        "x..............", "o...x..........", "xxxox.........x", "xoooox........x",
        "xoox...........", "ooxo...........", ".ooxo..........", ".xooxx.........",
        "...oo..........", "....xx.........", "...............",
    }},
    {"corner_20_level_1_rule_1", 1, 1, 1, {
        "x...................", ".o..................", "..x.................",
        ".o..................", "....................", "....................",
        "....................", "....................", "....................",
        "....................", "....................", "....................",
        "....................", "....................", "....................",
        "....................", "....................", "....................",
        "....................", "....................",
    }},
    {"fight_20_level_0_rule_0", 0, 0, -1, {
        "....................", "....................", "........o.x.........",
        ".......x.o..........", "......x.ox..........", ".....xoo............",
        ".....oox............", "...o.xx.............", "....................",
        "....................", "....................", "....................",
        "....................", "....................", "..............x.....",
        "....................", "....................", "....................",
        "....................", "....................",
    }},
};
// clang-format on

class searched_positions : public engine_test, public ::testing::WithParamInterface<search_case> {};

// Every node of a real search runs both codes; a single difference anywhere
// in the tree is counted.
TEST_P(searched_positions, every_node_generates_as_the_plain_code) {
    const search_case& c = GetParam();
    set_board_rows(c.rows);
    settings.rule = c.rule;
    // With so much time allowed and a node speed other than 0, the value that calls for a
    // calibration, the search can run at the level of the case.
    settings.timeout_turn = 2000000000.0;
    levels.max_level = c.level;
    levels.nodes_per_second = 1;
    set_level(c.level);
    generator.check = true;
    position& p = board_position();
    choose_move(p, c.player);
    // The search places and removes its stones on this same position, so afterwards it must hold
    // the stones of the game again.
    EXPECT_TRUE(matches_game_board(p));
    // No mismatches would also be the result if no call had been checked, so a minimum number of
    // checks is asked for first.
    EXPECT_GT(generator.checked_calls, 10);
    EXPECT_EQ(generator.mismatched_calls, 0) << "of " << generator.checked_calls;
}

INSTANTIATE_TEST_SUITE_P(fast_analysis, searched_positions, ::testing::ValuesIn(search_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Carries a command stream into the engine thread and the two counts back. input is only pointed
// to, so the string has to live until the run is over.
struct checked_run {
    const std::string* input;
    int64_t checked = 0;
    int64_t mismatched = 0;
};

void checked_run_task(void* context) {
    checked_run* job = static_cast<checked_run*>(context);
    std::istringstream in(*job->input);
    std::ostringstream out;
    std::ostringstream err;
    // The check is switched on after the reset, so that the reset can't undo it, and before the
    // run, which needs it from the first move. The counts are copied out before the closing reset
    // for the same reason.
    reset_engine();
    generator.check = true;
    run_engine(in, out, err);
    job->checked = generator.checked_calls;
    job->mismatched = generator.mismatched_calls;
    reset_engine();
}

// Whole command streams, where the position changes between move choices in
// every way the protocol allows: a smaller board over the stones of a larger
// one, the rule switched between two moves, BOARD after RESTART, and the
// calibration's own board at every new game.
TEST_F(fast_analysis_test, games_across_boards_rules_and_restarts_generate_as_the_plain_code) {
    // The first stream plays at 18,18, 17,19 and 19,19 on a board of 20 and then starts one of 15,
    // which those cells lie outside of. The second sends no timeout_turn after its RESTART, so the
    // move that follows BOARD calibrates first. The third allows a very long turn where the others
    // begin with 0.
    const std::string streams[] = {
        "START 20\nINFO timeout_turn 0\nBEGIN\nTURN 10,10\nTURN 11,11\nTURN 12,12\nTURN 8,9\n"
        "TURN 18,18\nTURN 17,19\nTURN 19,19\n"
        "START 15\nINFO timeout_turn 0\nTURN 7,7\nTURN 8,8\nINFO rule 0\nTURN 6,6\nTURN 5,5\n"
        "INFO rule 1\nTURN 9,9\nTURN 4,4\n",
        "START 15\nINFO timeout_turn 0\nBOARD\n7,7,1\n8,8,2\n6,6,1\n9,9,2\n5,5,1\nDONE\n"
        "TURN 4,4\nRESTART\nINFO rule 0\nBOARD\n0,0,1\n1,1,1\n2,2,1\n3,3,1\n5,5,2\n6,6,2\n"
        "7,7,2\nDONE\nTURN 14,14\nTURN 13,13\n",
        "START 16\nINFO rule 0\nINFO timeout_turn 2000000000\nBOARD\n7,7,1\n8,7,2\n7,8,1\nDONE\n",
    };
    for (const std::string& stream : streams) {
        checked_run job{&stream};
        // Runs on the engine's large stack rather than on the test's own, since the recursion of a
        // deep search may need more than a default stack.
        ASSERT_TRUE(run_on_engine_stack(checked_run_task, &job));
        EXPECT_GT(job.checked, 10) << stream;
        EXPECT_EQ(job.mismatched, 0) << "of " << job.checked << " in\n" << stream;
    }
}

}  // namespace
