#include "search/hash.h"

#include <cstdint>
#include <random>
#include <string>

#include "analysis/position.h"
#include "core/cell_keys.h"
#include "protocol/game_record.h"
#include "protocol/io.h"
#include "test_support.h"

using namespace mavik;

namespace {

using hash_test = engine_test;

constexpr uint32_t multiplier = 16807;

// The keys the engine must hold: a default-constructed mt19937 gives K0 for
// all 400 cells in scan order, then K1, one draw per entry.
struct expected_keys {
    uint32_t k0[board_cells];
    uint32_t k1[board_cells];
    expected_keys() {
        std::mt19937 generator;
        for (uint32_t& key : k0)
            key = generator();
        for (uint32_t& key : k1)
            key = generator();
    }
};

const expected_keys& reference() {
    static const expected_keys keys;
    return keys;
}

uint32_t bits(int32_t value) { return static_cast<uint32_t>(value); }
int32_t as_signed(uint32_t value) { return static_cast<int32_t>(value); }

const int32_t empty_grid[board_cells] = {};

// The keys of a grid's board_size square by the scan, checked against the
// keys a position loaded from the grid keeps with its stones.
hash_pair keys_of(const int32_t* grid, int32_t low, int32_t high) {
    const hash_pair scanned = hash_scan(grid, game.board_size, low, high);
    position p;
    load_position(p, grid, game.board_size, 1);
    const hash_pair kept = hash(p, low, high);
    EXPECT_EQ(kept.h0, scanned.h0) << "h0 kept with the stones";
    EXPECT_EQ(kept.h1, scanned.h1) << "h1 kept with the stones";
    return scanned;
}

TEST_F(hash_test, empty_board_gives_zero_keys_under_any_window) {
    game.board_size = 15;
    const int32_t windows[][2] = {{0, 0}, {-1024, 1024}, {7, -3}, {INT32_MIN, INT32_MAX}};
    for (const auto& window : windows) {
        const hash_pair h = keys_of(empty_grid, window[0], window[1]);
        EXPECT_EQ(h.h0, 0) << window[0] << "," << window[1];
        EXPECT_EQ(h.h1, 0) << window[0] << "," << window[1];
    }
}

TEST_F(hash_test, single_stone_feeds_its_own_key_and_window_value) {
    struct single_case {
        const char* name;
        int32_t x, y, stone, low, high;
    };
    const single_case cases[] = {
        {"first cell, +1", 0, 0, 1, 0, 0},
        {"centre, +1", 7, 7, 1, -1024, 1024},
        {"centre, -1", 7, 7, -1, -1024, 1024},
        {"last cell of 15 x 15, -1", 14, 14, -1, 5, -9},
        {"(3,11), +1, index x*20+y", 3, 11, 1, 100, 200},
    };
    const expected_keys& k = reference();
    for (const single_case& c : cases) {
        int32_t grid[board_cells] = {};
        game.board_size = 15;
        const int32_t index = c.x * 20 + c.y;
        grid[index] = c.stone;
        const hash_pair h = keys_of(grid, c.low, c.high);
        // A -1 stone feeds into h0 what a +1 stone feeds into h1, and back.
        const uint32_t h0 = c.stone == 1 ? k.k0[index] + bits(c.low) : k.k1[index] + bits(c.high);
        const uint32_t h1 = c.stone == 1 ? k.k1[index] + bits(c.high) : k.k0[index] + bits(c.low);
        EXPECT_EQ(h.h0, as_signed(h0)) << c.name;
        EXPECT_EQ(h.h1, as_signed(h1)) << c.name;
    }
}

TEST_F(hash_test, window_bounds_reach_the_keys_by_stone_colour) {
    // With +1 stones only, h0 follows low alone and h1 high alone; with -1
    // stones only it is the other way round.
    int32_t own[board_cells] = {};
    int32_t other[board_cells] = {};
    board_from_rows(own, {
                             "...............",
                             "..x............",
                             "...............",
                             "......x........",
                             "...............",
                             "...............",
                             "...............",
                             "...............",
                             "...............",
                             "...............",
                             "...............",
                             "...............",
                             "...............",
                             "...............",
                             "...............",
                         });
    for (int32_t i = 0; i < board_cells; ++i)
        other[i] = -own[i];

    const hash_pair base_own = keys_of(own, 10, 20);
    const hash_pair low_changed_own = keys_of(own, 11, 20);
    const hash_pair high_changed_own = keys_of(own, 10, 21);
    EXPECT_NE(low_changed_own.h0, base_own.h0);
    EXPECT_EQ(low_changed_own.h1, base_own.h1);
    EXPECT_EQ(high_changed_own.h0, base_own.h0);
    EXPECT_NE(high_changed_own.h1, base_own.h1);

    const hash_pair base_other = keys_of(other, 10, 20);
    const hash_pair low_changed_other = keys_of(other, 11, 20);
    const hash_pair high_changed_other = keys_of(other, 10, 21);
    EXPECT_EQ(low_changed_other.h0, base_other.h0);
    EXPECT_NE(low_changed_other.h1, base_other.h1);
    EXPECT_NE(high_changed_other.h0, base_other.h0);
    EXPECT_EQ(high_changed_other.h1, base_other.h1);
}

TEST_F(hash_test, swapping_every_colour_exchanges_the_two_keys) {
    int32_t grid[board_cells] = {};
    int32_t swapped[board_cells] = {};
    board_from_rows(grid, {
                              "x..............",
                              "...............",
                              "....ox.........",
                              "...o.x.........",
                              "...............",
                              "...............",
                              "..........o....",
                              "...............",
                              "...............",
                              "...............",
                              "...............",
                              "...............",
                              "...............",
                              "...............",
                              ".............ox",
                          });
    for (int32_t i = 0; i < board_cells; ++i)
        swapped[i] = -grid[i];
    const int32_t windows[][2] = {{0, 0}, {-1024, 1024}, {-37, 512}};
    for (const auto& window : windows) {
        const hash_pair h = keys_of(grid, window[0], window[1]);
        const hash_pair s = keys_of(swapped, window[0], window[1]);
        EXPECT_EQ(s.h0, h.h1) << window[0] << "," << window[1];
        EXPECT_EQ(s.h1, h.h0) << window[0] << "," << window[1];
    }
}

TEST_F(hash_test, cells_are_met_in_scan_order_x_outer_y_inner) {
    const expected_keys& k = reference();
    const int32_t low = 3;
    const int32_t high = -8;
    game.board_size = 15;

    int32_t column[board_cells] = {};
    column[0] = 1;  // (0,0)
    column[1] = 1;  // (0,1)
    const hash_pair h = keys_of(column, low, high);
    EXPECT_EQ(h.h0, as_signed((k.k0[0] + bits(low)) * multiplier + k.k0[1] + bits(low)));
    EXPECT_EQ(h.h1, as_signed((k.k1[0] + bits(high)) * multiplier + k.k1[1] + bits(high)));

    // (0,1) comes before (1,0): the inner loop runs over y.
    int32_t corner[board_cells] = {};
    corner[cell_index(1, 0)] = -1;
    corner[cell_index(0, 1)] = 1;
    const hash_pair c = keys_of(corner, low, high);
    EXPECT_EQ(c.h0, as_signed((k.k0[1] + bits(low)) * multiplier + k.k1[20] + bits(high)));
    EXPECT_EQ(c.h1, as_signed((k.k1[1] + bits(high)) * multiplier + k.k0[20] + bits(low)));
}

TEST_F(hash_test, keys_wrap_around_and_read_as_signed) {
    const expected_keys& k = reference();
    game.board_size = 15;
    // A cell whose K0 is positive as a signed number: adding INT32_MAX passes
    // 2^31 - 1 and must come out negative, with no overflow reported.
    int32_t index = 0;
    while (as_signed(k.k0[index]) <= 0)
        ++index;
    int32_t grid[board_cells] = {};
    grid[index] = 1;
    const hash_pair h = keys_of(grid, INT32_MAX, INT32_MIN);
    EXPECT_EQ(h.h0, as_signed(k.k0[index] + bits(INT32_MAX)));
    EXPECT_LT(h.h0, 0);
    EXPECT_EQ(h.h1, as_signed(k.k1[index] + bits(INT32_MIN)));

    // A long row of stones multiplies far beyond 32 bits.
    int32_t row[board_cells] = {};
    uint32_t h0 = 0;
    uint32_t h1 = 0;
    for (int32_t x = 0; x < 15; ++x) {
        row[cell_index(x, 4)] = 1;
        const int32_t i = cell_index(x, 4);
        h0 = h0 * multiplier + k.k0[i] + bits(-1024);
        h1 = h1 * multiplier + k.k1[i] + bits(1024);
    }
    const hash_pair r = keys_of(row, -1024, 1024);
    EXPECT_EQ(r.h0, as_signed(h0));
    EXPECT_EQ(r.h1, as_signed(h1));
}

TEST_F(hash_test, only_the_board_size_square_is_read) {
    int32_t grid[board_cells] = {};
    game.board_size = 15;
    grid[cell_index(16, 3)] = 2;  // outside the square: never read
    grid[cell_index(3, 15)] = 1;
    const hash_pair h = keys_of(grid, 5, 6);
    EXPECT_EQ(h.h0, 0);
    EXPECT_EQ(h.h1, 0);
    EXPECT_EQ(err(), "");
}

TEST_F(hash_test, keys_are_drawn_once_for_all_400_cells) {
    const expected_keys& k = reference();
    EXPECT_TRUE(keys.pending);
    game.board_size = 15;
    keys_of(empty_grid, 0, 0);
    EXPECT_FALSE(keys.pending);
    // Every cell of the storage has its key, those beyond a 15 x 15 board too.
    for (int32_t i = 0; i < board_cells; ++i) {
        ASSERT_EQ(keys.k0[i], as_signed(k.k0[i])) << "K0 entry " << i;
        ASSERT_EQ(keys.k1[i], as_signed(k.k1[i])) << "K1 entry " << i;
    }

    // A later 20 x 20 game hashes a cell beyond the first size with its own,
    // non-zero keys.
    game.board_size = 20;
    int32_t grid[board_cells] = {};
    const int32_t far = cell_index(17, 18);
    grid[far] = 1;
    const hash_pair h = keys_of(grid, 0, 0);
    EXPECT_NE(k.k0[far], 0u);
    EXPECT_NE(k.k1[far], 0u);
    EXPECT_EQ(h.h0, as_signed(k.k0[far]));
    EXPECT_EQ(h.h1, as_signed(k.k1[far]));

    // A second call draws nothing: a key changed by hand stays as it is.
    keys.k0[far] = 12345;
    const hash_pair again = keys_of(grid, 0, 0);
    EXPECT_EQ(again.h0, 12345);
    EXPECT_EQ(keys.k1[far], as_signed(k.k1[far]));
}

// The search looks a move up before making it: the keys it asks for must be
// the keys of the position with the stone on, by the scan and by what place
// keeps, for every empty cell (the board's first and last cells among them),
// both stones and windows that wrap, and the position must not change.
TEST_F(hash_test, keys_of_a_move_not_made_are_those_after_making_it) {
    std::mt19937 random(7);
    const int32_t windows[][2] = {{-1024, 1024}, {3, 4}, {-2147483647, 2147483647}};
    for (const int32_t size : {15, 20}) {
        game.board_size = size;
        for (int32_t round = 0; round < 4; ++round) {
            int32_t grid[board_cells] = {};
            for (int32_t x = 0; x < size; ++x) {
                for (int32_t y = 0; y < size; ++y) {
                    const uint32_t draw = random() % 5;
                    grid[cell_index(x, y)] = draw == 0 ? 1 : draw == 1 ? -1 : 0;
                }
            }
            position p;
            load_position(p, grid, size, round % 2);
            const hash_pair before = hash(p, 0, 0);
            for (int32_t x = 0; x < size; ++x) {
                for (int32_t y = 0; y < size; ++y) {
                    const int32_t k = cell_index(x, y);
                    if (grid[k] != 0) continue;
                    for (const int32_t stone : {1, -1}) {
                        for (const auto& window : windows) {
                            const hash_pair ahead =
                                hash_after_place(p, x, y, stone, window[0], window[1]);
                            grid[k] = stone;
                            const hash_pair scanned = hash_scan(grid, size, window[0], window[1]);
                            grid[k] = 0;
                            place(p, x, y, stone);
                            const hash_pair kept = hash(p, window[0], window[1]);
                            remove(p, x, y);
                            ASSERT_EQ(ahead.h0, scanned.h0) << x << "," << y << " " << stone;
                            ASSERT_EQ(ahead.h1, scanned.h1) << x << "," << y << " " << stone;
                            ASSERT_EQ(ahead.h0, kept.h0) << x << "," << y << " " << stone;
                            ASSERT_EQ(ahead.h1, kept.h1) << x << "," << y << " " << stone;
                        }
                    }
                    ASSERT_EQ(hash(p, 0, 0).h0, before.h0);
                    ASSERT_EQ(hash(p, 0, 0).h1, before.h1);
                }
            }
        }
    }
}

// The keys are brought up to date only when read. Between two reads a cell
// may change several times: taken off and put on with the other stone,
// put on and taken off, stones changed far from the last read. Each read
// gives what the scan gives.
TEST_F(hash_test, keys_read_after_unread_changes_are_those_of_the_stones) {
    game.board_size = 15;
    int32_t grid[board_cells] = {};
    position p;
    load_position(p, grid, 15, 1);
    auto expect_scanned = [&](const char* step) {
        const hash_pair scanned = hash_scan(p.cells, 15, 3, 4);
        const hash_pair kept = hash(p, 3, 4);
        EXPECT_EQ(kept.h0, scanned.h0) << step;
        EXPECT_EQ(kept.h1, scanned.h1) << step;
    };
    place(p, 7, 7, 1);
    expect_scanned("one stone");
    remove(p, 7, 7);
    place(p, 7, 7, -1);
    expect_scanned("the other stone on the same cell");
    place(p, 0, 0, 1);
    remove(p, 0, 0);
    expect_scanned("a stone on and off unread");
    remove(p, 7, 7);
    place(p, 7, 7, -1);
    remove(p, 7, 7);
    place(p, 7, 7, 1);
    expect_scanned("the same cell three times unread");
    // More changes than the engine lists between two reads.
    for (int32_t i = 0; i < 100; ++i) {
        const int32_t x = i % 15;
        const int32_t y = i / 15 + 1;
        place(p, x, y, i % 3 == 0 ? -1 : 1);
    }
    for (int32_t i = 0; i < 100; i += 2)
        remove(p, i % 15, i / 15 + 1);
    expect_scanned("a hundred stones on, fifty off");
}

// The scan stops at an unknown stone, and so does loading such a grid into a
// position, with the same message.
TEST_F(hash_test, unknown_stone_stops_the_engine) {
    const int32_t values[] = {2, -2};
    for (const bool by_loading : {false, true}) {
        for (const int32_t value : values) {
            int32_t grid[board_cells] = {};
            game.board_size = 15;
            grid[cell_index(2, 3)] = 1;
            grid[cell_index(5, 6)] = value;
            err_.str("");
            int status = -1;
            try {
                if (by_loading) {
                    position p;
                    load_position(p, grid, game.board_size, 1);
                } else {
                    hash_scan(grid, game.board_size, 0, 0);
                }
            } catch (const engine_exit& exit) {
                status = exit.status;
            }
            EXPECT_EQ(status, 1) << value << (by_loading ? " loading" : " scanning");
            EXPECT_EQ(err(), "hash: Unknown stone '" + std::to_string(value) + "'\n");
        }
    }
    EXPECT_EQ(out(), "");
}

}  // namespace
