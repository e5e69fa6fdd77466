// The strong search on several threads: the shared table under concurrent
// stores and probes, the memory set aside for the helpers, and searches on
// four threads, which must play legal moves, claim only real wins and
// losses, and write only the calling thread's lines. (On one thread the
// signature files hold the search to its output move by move.) The table's
// case and a short search also run under ThreadSanitizer (.ci/tsan-check).
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/board.h"
#include "core/settings.h"
#include "search/search_budget.h"
#include "strong/evaluation.h"
#include "strong/plain_patterns.h"
#include "strong/position.h"
#include "strong/search.h"
#include "strong/strong_search.h"
#include "strong/trans_table.h"
#include "test_support.h"

namespace {

using namespace mavik::strong;
using strong_position = mavik::strong::position;

constexpr int32_t test_threads = 4;

// An entry stored reads back as it went in, wins and moves of -1 included;
// the depth is kept within 0..127.
TEST(strong_shared_table, an_entry_reads_back_as_stored) {
    struct entry_case {
        int32_t value;
        int32_t move;
        int32_t depth;
        uint8_t bound;
        int32_t depth_read;
    };
    const entry_case cases[] = {
        {0, -1, 1, exact_bound, 1},
        {-123, 45, 7, upper_bound, 7},
        {win_in(9), 300, 60, lower_bound, 60},
        {loss_in(4), 22, -3, upper_bound, 0},
        {17, 99, 200, exact_bound, 127},
    };
    resize_table(least_table_bytes);
    new_table_age();
    uint64_t key = 0x9e3779b97f4a7c15u;
    for (const entry_case& c : cases) {
        key = key * 6364136223846793005u + 1442695040888963407u;
        store(key, c.value, c.move, c.depth, c.bound);
        tt_entry e{};
        ASSERT_TRUE(probe(key, e));
        EXPECT_EQ(e.key, key);
        EXPECT_EQ(e.value, c.value);
        EXPECT_EQ(e.move, c.move);
        EXPECT_EQ(e.depth, c.depth_read);
        EXPECT_EQ(e.bound, c.bound);
        tt_entry other{};
        EXPECT_FALSE(probe(key ^ 1, other));
    }
    // A new move's search sees none of them.
    new_table_age();
    tt_entry e{};
    EXPECT_FALSE(probe(key, e));
}

// Threads store and probe the same few buckets at once, each writing its
// own value for every key: a probe that answers must give one thread's
// whole entry for that very key, never a mix of two stores or another
// key's entry.
TEST(strong_shared_table, concurrent_stores_and_probes_read_whole_entries) {
    resize_table(least_table_bytes);
    new_table_age();
    constexpr int32_t keys = 64;
    constexpr int32_t buckets_used = 8;  // 32 slots for 64 keys: constant replacement
    constexpr int32_t rounds = 200000;
    const auto key_of = [](int32_t j) {
        return (uint64_t{static_cast<uint32_t>(j) + 1} << 32) |
               static_cast<uint32_t>(j % buckets_used);
    };
    std::atomic<int64_t> hits{0};
    std::atomic<int64_t> faults{0};
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < test_threads; ++t) {
        threads.emplace_back([&, t] {
            int64_t own_hits = 0;
            int64_t own_faults = 0;
            for (int32_t r = 0; r < rounds; ++r) {
                const int32_t j = (r * 7 + t * 13) % keys;
                const uint64_t key = key_of(j);
                store(key, j * 10 + t, t, 1 + t, exact_bound);
                const uint64_t read_key = key_of((j + r) % keys);
                const int32_t read_j = (j + r) % keys;
                tt_entry e{};
                if (!probe(read_key, e)) continue;
                ++own_hits;
                const int32_t writer = e.move;
                if (e.key != read_key || writer < 0 || writer >= test_threads ||
                    e.value != read_j * 10 + writer || e.depth != 1 + writer ||
                    e.bound != exact_bound) {
                    ++own_faults;
                }
            }
            hits += own_hits;
            faults += own_faults;
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_GT(hits.load(), 0);
}

// The table shrinks to leave each helper its share, and on one thread is
// sized as it always was.
TEST(strong_shared_table, leaves_the_helpers_their_memory) {
    for (const int64_t bound : {int64_t{0}, int64_t{367001600}, int64_t{67108864},
                                int64_t{2047} << 20, int64_t{128} << 20}) {
        const int64_t limit = bound > 0 ? bound : strong_default_memory_bytes;
        EXPECT_EQ(table_bytes_for(bound, 1), table_bytes_for(bound));
        for (const int32_t threads : {1, 2, 4, 16, 64}) {
            SCOPED_TRACE(std::to_string(bound) + " bytes, " + std::to_string(threads) + " threads");
            const int64_t table_bytes = table_bytes_for(bound, threads);
            EXPECT_EQ(table_bytes & (table_bytes - 1), 0);
            const int64_t needs =
                table_bytes + strong_fixed_bytes + (threads - 1) * strong_helper_bytes;
            if (table_bytes > least_table_bytes) {
                EXPECT_LE(needs, limit);
            }
            EXPECT_LE(table_bytes, table_bytes_for(bound, 1));
        }
    }
    EXPECT_EQ(table_bytes_for(367001600, 4), int64_t{256} << 20);
    EXPECT_EQ(table_bytes_for(67108864, 4), int64_t{16} << 20);
    EXPECT_EQ(table_bytes_for(67108864, 16), least_table_bytes);
}

std::unique_ptr<strong_position> drawn_position(const std::vector<const char*>& rows, int32_t rule,
                                                int32_t player) {
    int32_t grid[mavik::board_cells];
    board_from_rows(grid, rows);
    auto pos = std::make_unique<strong_position>();
    set_from_grid(*pos, grid, static_cast<int32_t>(rows.size()), rule, player);
    return pos;
}

// A node budget for the calling thread and a deepest iteration, on
// `threads` threads, with no clock.
search_limits thread_limits(int64_t nodes, int32_t max_depth, int32_t threads) {
    search_limits limits{nodes, mavik::no_deadline, unbounded_time, 0, max_depth, false};
    limits.threads = threads;
    return limits;
}

// x to move loses by force: o has two points far apart that each make a
// four and an open three. The helpers' entries must not turn the proof
// into less, nor a partial search into a proof.
const std::vector<const char*> lost_rows = {
    "..............x", "...............", ".xooo..........", ".....o........x", ".....o.........",
    "...............", "..............x", "...............", "...............", "..............x",
    "........xooo...", "............o..", "............o..", "...............", "x..x..x..x.....",
};

TEST(strong_threaded_search, a_forced_loss_is_proven_on_every_thread_count) {
    resize_table(least_table_bytes);
    const auto pos = drawn_position(lost_rows, 0, 1);
    for (const int32_t depth : {1, 4, 8}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        const search_result r = search_position(*pos, thread_limits(200000, depth, test_threads));
        EXPECT_LE(r.value, -proven_value) << "value " << r.value;
        EXPECT_EQ(pos->stone[r.move], empty_stone);
    }
}

// Positions with no win for x, to move, that a search reading only some
// moves once took for wins: on four threads none may be claimed either.
TEST(strong_threaded_search, claims_no_win_that_is_not_there) {
    struct no_win_case {
        const char* name;
        std::vector<const char*> rows;
        int32_t depth;
    };
    const no_win_case cases[] = {
        {"a block's loss that the side's fours may save",
         {"...............", "...............", "........x......", ".....o..o......",
          "....oxxxxo.....", "......oxx......", ".....x.ox......", "......oxoo.....",
          ".......oo.x....", "...............", "...............", "...............",
          "...............", "...............", "..............."},
         1},
        {"a win by fours met off its line",
         {"...............", "...............", "...............", "...............",
          "...............", "......x........", "...oxxxxo......", "....o..oo......",
          ".....x.........", ".....oo........", "...............", "...............",
          "...............", "...............", "..............."},
         4},
        {"the same, searched deeper",
         {"...............", "...............", "...............", "...............",
          "...............", "......x........", "...oxxxxo......", "....o..oo......",
          ".....x.........", ".....oo........", "...............", "...............",
          "...............", "...............", "..............."},
         10},
    };
    resize_table(least_table_bytes);
    for (const no_win_case& t : cases) {
        SCOPED_TRACE(t.name);
        const auto pos = drawn_position(t.rows, 0, 1);
        const search_result r = search_position(*pos, thread_limits(300000, t.depth, test_threads));
        EXPECT_FALSE(is_proven(r.value))
            << "value " << r.value << " for " << x_of(r.move) << "," << y_of(r.move);
    }
}

// Games between two builds of the engine, as cells x,y in the order played.
const char* const games[] = {
    "7,7 6,9 9,6 5,8 7,6 4,7 7,10 7,8 8,6 10,6 8,8 3,6 2,5 5,6 9,9 6,6 9,7 9,8 8,7 4,6 2,6 6,7 8,5 "
    "8,4 8,9",
    "7,7 5,9 9,8 6,8 8,9 6,9 6,7 6,10 6,11 7,9 8,8 8,10 9,10 7,8 7,10 5,7 4,6 8,7 9,6 10,9 9,7 9,9 "
    "9,5 9,4 10,6 8,6 11,5 12,4 11,7 12,8 11,6 11,4 11,8",
};

// At every ply of the games, under each rule, a short search on four
// threads plays an empty cell, leaves the position exact, and never
// contradicts a longer search on one thread: a win proven by one is no loss
// proven by the other.
TEST(strong_threaded_search, game_positions_give_legal_moves_and_sound_proofs) {
    resize_table(int64_t{4} << 20);
    int32_t proofs = 0;
    for (const int32_t rule : {0, 1, renju_rule}) {
        for (const char* game : games) {
            int32_t grid[mavik::board_cells] = {};
            int32_t x = 0;
            int32_t y = 0;
            int32_t used = 0;
            int32_t player = 1;
            for (const char* text = game; std::sscanf(text, "%d,%d%n", &x, &y, &used) == 2;
                 text += used) {
                grid[mavik::cell_index(x, y)] = player;
                player = -player;
                auto pos = std::make_unique<strong_position>();
                set_from_grid(*pos, grid, 15, rule, player);
                const int32_t me = pos->side_to_move;
                if (find_five_point(*pos, me, -1) >= 0 || find_five_point(*pos, me ^ 1, -1) >= 0)
                    continue;
                SCOPED_TRACE("rule " + std::to_string(rule) + " after " +
                             std::string(game, static_cast<size_t>(text + used - game)));
                const uint64_t hash = pos->hash;
                const search_result many =
                    search_position(*pos, thread_limits(5000, deepest_iteration, test_threads));
                EXPECT_EQ(pos->hash, hash);
                std::string why;
                EXPECT_TRUE(matches_plain(*pos, why)) << why;
                ASSERT_EQ(pos->stone[many.move], empty_stone)
                    << x_of(many.move) << "," << y_of(many.move);
                EXPECT_FALSE(forbidden_for(*pos, many.move, me));
                if (!is_proven(many.value)) continue;
                ++proofs;
                const search_result one =
                    search_position(*pos, thread_limits(40000, deepest_iteration, 1));
                if (many.value >= proven_value) {
                    EXPECT_GT(one.value, -proven_value);
                } else {
                    EXPECT_LT(one.value, proven_value);
                }
            }
        }
    }
    // The games reach wins and losses enough for the check to mean something.
    std::printf("%d proofs on %d threads checked\n", proofs, test_threads);
    EXPECT_GE(proofs, 10);
}

// The engine on four threads, from the protocol: the Depth lines run in
// turn, one Value line, and the last line names the move, exactly as on
// one thread; no helper writes.
TEST(strong_threaded_search, only_the_calling_thread_writes) {
    // A quiet opening, x to move: no threes, no fours.
    const std::string board = "BOARD\n7,7,1\n6,6,2\n8,7,1\n7,8,2\n6,9,1\n9,8,2\nDONE\n";
    for (const int32_t budget : {3000, 30000}) {
        SCOPED_TRACE(budget);
        const engine_run run =
            run_commands("START 15\nINFO deep_search 2\nINFO thread_num 4\nINFO max_node " +
                         std::to_string(budget) + "\n" + board + "END\n");
        int32_t completed = 0;
        int32_t values = 0;
        int32_t moves = 0;
        std::string last;
        std::string played;
        for (const std::string& line : run.out_lines()) {
            if (is_move_line(line)) {
                played = line;
                ++moves;
            }
            if (line.rfind("MESSAGE Value...", 0) == 0) ++values;
            int depth = 0;
            int mx = 0;
            int my = 0;
            if (std::sscanf(line.c_str(), "MESSAGE Depth %d value %*d move %d,%d", &depth, &mx,
                            &my) != 3) {
                continue;
            }
            EXPECT_EQ(depth, completed + 1) << line;
            if (line.find(" partial") == std::string::npos) completed = depth;
            last = std::to_string(mx) + "," + std::to_string(my);
        }
        EXPECT_GT(completed, 1) << run.out;
        EXPECT_EQ(values, 1) << run.out;
        EXPECT_EQ(moves, 1) << run.out;
        EXPECT_EQ(last, played) << run.out;
    }
}

}  // namespace
