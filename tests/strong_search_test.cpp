// The strong engine's move choice on drawn positions under a node budget:
// the forced moves, the answers to threats, the wins it takes, and the same
// move and notices every time it is asked the same question.
#include "strong/strong_search.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/settings.h"
#include "search/clock.h"
#include "search/search_budget.h"
#include "search/time_plan.h"
#include "strong/evaluation.h"
#include "strong/plain_patterns.h"
#include "strong/position.h"
#include "strong/search.h"
#include "strong/trans_table.h"
#include "test_support.h"

namespace {

constexpr int32_t case_nodes = 20000;

class strong_search_test : public engine_test {
   protected:
    // The strong engine's move for `player` (+1 x, -1 o) on the drawn board,
    // from settings as they start but for the node budget.
    cell choose(const std::vector<const char*>& rows, int32_t rule, int32_t player,
                int32_t max_node) {
        int32_t grid[board_cells];
        board_from_rows(grid, rows);
        const int32_t size = static_cast<int32_t>(rows.size());
        reset_settings();
        settings.max_node = max_node;
        const cell move = strong::strong_choose_move(grid, size, rule, player);
        EXPECT_TRUE(move.x >= 0 && move.y >= 0 && move.x < size && move.y < size)
            << move.x << "," << move.y << " off the board";
        if (move.x >= 0 && move.y >= 0 && move.x < size && move.y < size) {
            EXPECT_EQ(grid[cell_index(move.x, move.y)], 0)
                << move.x << "," << move.y << " is taken";
        }
        return move;
    }
};

struct move_case {
    const char* name;
    std::vector<const char*> rows;
    int32_t rule;
    int32_t player;           // +1 x to move, -1 o
    std::vector<cell> moves;  // the moves that are right
};

const move_case move_cases[] = {
    {"the empty board: the centre",
     {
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
         "...............",
         "...............",
         "...............",
         "...............",
     },
     0,
     1,
     {{7, 7}}},
    {"its own five",
     {
         "...............",
         "...............",
         "...............",
         "...............",
         "...............",
         "...............",
         "...............",
         "...oxxxx.......",
         "...............",
         "....o..........",
         "...........o...",
         "...............",
         "...............",
         "...............",
         "...............",
     },
     0,
     1,
     {{8, 7}}},
    {"its own five though the other side has an open four",
     {
         "...............",
         "...............",
         "...............",
         ".....oooo......",
         "...............",
         "...............",
         "...............",
         "...oxxxx.......",
         "...............",
         "...............",
         "...............",
         "...............",
         "...............",
         "...............",
         "...............",
     },
     0,
     1,
     {{8, 7}}},
    {"white's own five before black's four",
     {
         "...............",
         "...............",
         "...............",
         "....xoooo......",
         "...............",
         "...............",
         "...............",
         "...oxxxx.......",
         "...............",
         "...............",
         "...............",
         "...............",
         "...............",
         "...............",
         "...............",
     },
     0,
     -1,
     {{9, 3}}},
    {"the block of a four before its own open three",
     {
         "...............",
         "...............",
         "...............",
         "....xoooo......",
         "...............",
         "...............",
         "...............",
         "......xxx......",
         "...............",
         "...............",
         "...o...........",
         "...............",
         "...............",
         "...............",
         "...............",
     },
     0,
     1,
     {{9, 3}}},
    {"white blocks black's broken four",
     {
         "...............",
         "...............",
         "...............",
         "...............",
         "...............",
         "...............",
         "...............",
         "...oxx.xx......",
         "...............",
         "...........o...",
         "...o...........",
         "...............",
         "...............",
         "...............",
         "...............",
     },
     0,
     -1,
     {{6, 7}}},
    {"under rule 0 the gap that makes six is its five",
     {
         "...............",
         "...............",
         "...............",
         "....xoooo......",
         "...............",
         "...............",
         "...............",
         "..xxx.xx.......",
         "...............",
         "...............",
         "...o...........",
         "...............",
         "...............",
         "...............",
         "...............",
     },
     0,
     1,
     {{5, 7}}},
    {"under rule 1 the gap that makes six is no five: the four is blocked",
     {
         "...............",
         "...............",
         "...............",
         "....xoooo......",
         "...............",
         "...............",
         "...............",
         "..xxx.xx.......",
         "...............",
         "...............",
         "...o...........",
         "...............",
         "...............",
         "...............",
         "...............",
     },
     1,
     1,
     {{9, 3}}},
    {"an open three answered at one of its ends",
     {
         "...............",
         "...............",
         "...............",
         "...x...........",
         "...............",
         "...............",
         "...............",
         "......ooo......",
         "...............",
         "...............",
         "...............",
         "...........x...",
         "...............",
         "...............",
         "...............",
     },
     0,
     1,
     {{5, 7}, {9, 7}}},
    {"a broken three answered at its gap or its ends",
     {
         "...............",
         "...............",
         "...............",
         "...x...........",
         "...............",
         "...............",
         "...............",
         ".....o.oo......",
         "...............",
         "...............",
         "...............",
         "...........x...",
         "...............",
         "...............",
         "...............",
     },
     0,
     1,
     {{4, 7}, {6, 7}, {9, 7}}},
    {"an open three answered, or a four of its own made first",
     {
         "...............",
         "...............",
         "...............",
         "...............",
         "...............",
         "...............",
         "...............",
         "......ooo......",
         "...............",
         "...............",
         "...............",
         "...oxxx........",
         "...............",
         "...............",
         "...............",
     },
     0,
     1,
     {{5, 7}, {9, 7}, {7, 11}, {8, 11}}},
    {"its open three made an open four",
     {
         "...............",
         "...............",
         "...............",
         "...o...........",
         "...............",
         "...............",
         "...............",
         "......xxx......",
         "...............",
         "...............",
         "...........o...",
         "...............",
         "...............",
         "...............",
         "...............",
     },
     0,
     1,
     {{5, 7}, {9, 7}}},
};

TEST_F(strong_search_test, plays_the_move_the_position_calls_for) {
    for (const move_case& t : move_cases) {
        SCOPED_TRACE(t.name);
        const cell move = choose(t.rows, t.rule, t.player, case_nodes);
        bool right = false;
        std::ostringstream expected;
        for (const cell c : t.moves) {
            right = right || (c.x == move.x && c.y == move.y);
            expected << ' ' << c.x << ',' << c.y;
        }
        EXPECT_TRUE(right) << "played " << move.x << "," << move.y << ", expected one of"
                           << expected.str() << "\n"
                           << out();
    }
}

// The strong position of a drawn 15x15 board under rule 0, `player` (+1 x,
// -1 o) to move, with the smallest table.
std::unique_ptr<strong::position> drawn_position(const std::vector<const char*>& rows,
                                                 int32_t player) {
    int32_t grid[board_cells];
    board_from_rows(grid, rows);
    auto pos = std::make_unique<strong::position>();
    strong::set_from_grid(*pos, grid, 15, 0, player);
    strong::resize_table(strong::least_table_bytes);
    return pos;
}

// Limits of a node budget and a deepest iteration, with no clock.
strong::search_limits node_limits(int64_t nodes, int32_t max_depth) {
    return strong::search_limits{nodes, no_deadline, strong::unbounded_time, 0, max_depth, false};
}

// A quiet opening: no threes, no fours, so that the search runs its
// iterations to the node budget.
const std::vector<const char*> quiet_rows = {
    "...............", "...............", "...............", "...............", "...............",
    "...............", "......o........", ".......xx......", ".......o.o.....", "......x........",
    "...............", "...............", "...............", "...............", "...............",
};

// The notices with the one field the clock decides, the time of a Depth
// line, replaced by a placeholder.
std::string with_times_masked(const std::string& out) {
    std::string masked;
    for (const std::string& line : split_lines(out)) {
        const std::size_t time = line.find(" time ");
        if (line.rfind("MESSAGE Depth ", 0) != 0 || time == std::string::npos) {
            masked += line + "\n";
            continue;
        }
        const std::size_t digits = time + 6;
        std::size_t end = digits;
        while (end < line.size() && line[end] >= '0' && line[end] <= '9')
            ++end;
        masked += line.substr(0, digits) + "<ms>" + line.substr(end) + "\n";
    }
    return masked;
}

TEST_F(strong_search_test, the_same_position_and_budget_give_the_same_move_and_notices) {
    const cell first = choose(quiet_rows, 0, 1, case_nodes);
    const std::string first_out = with_times_masked(out());
    out_.str("");
    const cell second = choose(quiet_rows, 0, 1, case_nodes);
    const std::string second_out = with_times_masked(out());
    EXPECT_EQ(first.x, second.x);
    EXPECT_EQ(first.y, second.y);
    EXPECT_NE(first_out.find("MESSAGE Depth "), std::string::npos) << first_out;
    EXPECT_EQ(first_out, second_out);
}

// A turn of 0 without a match clock asks for a move as fast as possible:
// the first depth (with the threat searches and the last check) and no
// more; a match clock or a node budget bounds the move instead.
TEST_F(strong_search_test, a_turn_of_zero_plays_after_the_first_depth) {
    struct limits {
        const char* name;
        double timeout_match;
        double time_left;
        int32_t max_node;
        bool first_depth_only;
    };
    const limits cases[] = {
        {"no match clock", 0.0, 180.0, 0, true},
        {"time_left unlimited", 180.0, 2147483.647, 0, true},
        {"a match clock", 3.0, 3.0, 0, false},
        {"a node budget", 0.0, 180.0, case_nodes, false},
    };
    for (const limits& c : cases) {
        int32_t grid[board_cells];
        board_from_rows(grid, quiet_rows);
        reset_settings();
        settings.timeout_turn = 0;
        settings.timeout_match = c.timeout_match;
        settings.time_left = c.time_left;
        settings.max_node = c.max_node;
        out_.str("");
        strong::strong_choose_move(grid, 15, 0, 1);
        std::vector<std::string> depths;
        for (const std::string& line : split_lines(out())) {
            if (line.rfind("MESSAGE Depth ", 0) == 0) depths.push_back(line);
        }
        ASSERT_FALSE(depths.empty()) << c.name << "\n" << out();
        if (c.first_depth_only) {
            EXPECT_EQ(depths.front().rfind("MESSAGE Depth 1 ", 0), 0u) << c.name << "\n" << out();
            for (const std::string& line : depths) {
                const bool partial_second = line.rfind("MESSAGE Depth 2 ", 0) == 0 &&
                                            line.find(" partial") != std::string::npos;
                EXPECT_TRUE(line.rfind("MESSAGE Depth 1 ", 0) == 0 || partial_second)
                    << c.name << "\n"
                    << out();
            }
        } else {
            EXPECT_GE(depths.size(), 2u) << c.name << "\n" << out();
        }
    }
}

// A node budget decides the move wherever the clock leaves it room (the
// same lines as with no clock at all), and the clock stops a move whose
// budget is out of reach of its turn, as a GUI's custom level sends them:
// time here moves 5 ms at every reading.
TEST_F(strong_search_test, a_node_budget_is_kept_within_the_turn) {
    static int64_t now = 0;
    const auto depth_lines = [&](double timeout_turn, int32_t max_node) {
        int32_t grid[board_cells];
        board_from_rows(grid, quiet_rows);
        reset_settings();
        settings.timeout_turn = timeout_turn;
        settings.max_node = max_node;
        now = 0;
        search_clock.source = [] { return now += 5; };
        out_.str("");
        strong::strong_choose_move(grid, 15, 0, 1);
        search_clock.source = nullptr;
        std::vector<std::string> lines;
        for (const std::string& line : split_lines(out())) {
            // The times of the lines depend on the readings, not the moves.
            if (line.rfind("MESSAGE Depth ", 0) == 0)
                lines.push_back(line.substr(0, line.find(" time ")));
        }
        return lines;
    };
    EXPECT_EQ(depth_lines(1.0, case_nodes), depth_lines(1000000.0, case_nodes));
    // A billion nodes at 1 s a move: stopped by the turn's maximum (745 ms,
    // some 150 clock readings, each 1,024 nodes at the most).
    const std::vector<std::string> late = depth_lines(1.0, 1000000000);
    ASSERT_FALSE(late.empty());
    EXPECT_LE(now, 1000) << late.back();
}

// The BOARD command of drawn rows, the side to move's stones as its own:
// x when both sides have as many stones, else o.
std::string board_command(const std::vector<const char*>& rows) {
    int32_t balance = 0;
    for (const char* row : rows) {
        for (const char* c = row; *c != '\0'; ++c)
            balance += *c == 'x' ? 1 : *c == 'o' ? -1 : 0;
    }
    const char own = balance == 0 ? 'x' : 'o';
    std::string text = "BOARD\n";
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; rows[y][x] != '\0'; ++x) {
            if (rows[y][x] == '.') continue;
            text += std::to_string(x) + "," + std::to_string(y) + "," +
                    (rows[y][x] == own ? "1" : "2") + "\n";
        }
    }
    return text + "DONE\n";
}

// The Depth lines of a move: one of depth 0 when the threat search chose
// the move at once, else iterations 1, 2, ... in turn, at most one partial
// line, the last, one deeper than the last completed; the last line names
// the move played. On these positions and budgets the last check against
// the other side's threats replaces the search's choice, after a completed
// iteration or after one stopped part-way that had changed the move.
TEST(strong_search_notices, depth_lines_run_in_turn_and_the_last_names_the_move) {
    struct notice_case {
        const char* name;
        std::vector<const char*> rows;
        int32_t rule;
    };
    const notice_case cases[] = {
        {"a crowded 15x15 board",
         {"...........o...", "......xxoxx....", "......oooxx....", "......xoxo.oo..",
          "......oxoxo.x.o", "......oxoxxoxx.", "....xo.xxooox..", "....o.xxxoxx.x.",
          ".......oxxx.o..", ".....o..oox....", "........xooo...", "...............",
          "...............", "...............", "..............."},
         0},
        {"an attack on 20x20 under rule 1",
         {"....................", "....................", "....................",
          "....................", "....................", "....................",
          "....................", "....................", "........o...........",
          ".........x.oo.......", ".........oxxx.o.....", ".........ooxx.......",
          "...........xx.......", "...........x.o......", "...........o........",
          "....................", "....................", "....................",
          "....................", "...................."},
         1},
        {"a quiet opening", quiet_rows, 0},
    };
    for (const notice_case& t : cases) {
        for (const int32_t budget : {2000, 3000, 10000}) {
            SCOPED_TRACE(std::string(t.name) + ", max_node " + std::to_string(budget));
            const engine_run run = run_commands(
                "START " + std::to_string(t.rows.size()) + "\nINFO deep_search 2\nINFO rule " +
                std::to_string(t.rule) + "\nINFO max_node " + std::to_string(budget) + "\n" +
                board_command(t.rows) + "END\n");
            int32_t lines = 0;
            int32_t completed = 0;
            int32_t partial_lines = 0;
            std::string last;
            std::string played;
            for (const std::string& line : run.out_lines()) {
                if (is_move_line(line)) played = line;
                int depth = 0;
                int x = 0;
                int y = 0;
                if (std::sscanf(line.c_str(), "MESSAGE Depth %d value %*d move %d,%d", &depth, &x,
                                &y) != 3) {
                    continue;
                }
                EXPECT_EQ(partial_lines, 0) << "a line after the partial one: " << line;
                EXPECT_TRUE((lines == 0 && depth == 0) || depth == completed + 1) << line;
                ++lines;
                if (line.find(" partial") != std::string::npos) {
                    ++partial_lines;
                } else {
                    completed = depth;
                }
                last = std::to_string(x) + "," + std::to_string(y);
            }
            EXPECT_GT(lines, 0) << run.out;
            EXPECT_EQ(last, played) << run.out;
        }
    }
}

TEST_F(strong_search_test, a_search_stopped_by_its_node_budget_still_plays_an_empty_cell) {
    // choose checks that the move is an empty board cell.
    choose(quiet_rows, 0, 1, 500);
    choose(quiet_rows, 1, -1, 500);
}

// A search stopped at any node count leaves the position as it found it:
// stones, side to move, hash and every kept pattern.
TEST_F(strong_search_test, a_stopped_search_leaves_the_position_exact) {
    const auto pos = drawn_position(quiet_rows, -1);
    const uint64_t hash = pos->hash;
    const int32_t stones = pos->stone_total;
    for (const int64_t nodes : {1, 7, 64, 333, 2500, 12000}) {
        SCOPED_TRACE(nodes);
        const strong::search_result r =
            strong::search_position(*pos, node_limits(nodes, strong::deepest_iteration));
        EXPECT_EQ(pos->hash, hash);
        EXPECT_EQ(pos->stone_total, stones);
        EXPECT_EQ(pos->side_to_move, 1);
        EXPECT_EQ(pos->stone[r.move], strong::empty_stone);
        std::string why;
        EXPECT_TRUE(strong::matches_plain(*pos, why)) << why;
    }
}

// An iteration in which every move fails low in its first window, stopped
// by the budget while it looks again with a wider one, has proven no move
// better than the last iteration's: here depth 4 chose 5,7 and depth 5 is
// stopped after failing low, and 5,7 is still played, with no partial line.
TEST_F(strong_search_test, an_iteration_stopped_after_failing_low_keeps_the_move) {
    const std::vector<const char*> rows = {
        "...............", "...............", "...............", "...............",
        "...............", "...............", "......xox......", "......ox.......",
        ".....xo.o......", "...............", "...............", "...............",
        "...............", "...............", "...............",
    };
    const cell move = choose(rows, 0, 1, 20000);
    EXPECT_EQ(move.x, 5);
    EXPECT_EQ(move.y, 7);
    EXPECT_EQ(out().find("partial"), std::string::npos) << out();
}

// Positions where a search that reads only some of the moves once took
// "every move read loses" for a proof, and claimed a win for x that x does
// not have: a search to the given depth must find no win.
struct no_false_win_case {
    const char* name;
    std::vector<const char*> rows;
    int32_t depth;
};

const no_false_win_case no_false_win_cases[] = {
    // Below the horizon the side facing an open three reads only its
    // blocks, not its fours: after x's 5,5 every block of o's loses, but o
    // wins first by threats that start with a four.
    {"below the horizon, a block's loss that the side's fours may save",
     {
         "...............",
         "...............",
         "........x......",
         ".....o..o......",
         "....oxxxxo.....",
         "......oxx......",
         ".....x.ox......",
         "......oxoo.....",
         ".......oo.x....",
         "...............",
         "...............",
         "...............",
         "...............",
         "...............",
         "...............",
     },
     1},
    // After x's 6,8, x wins by fours if o passes (6,7, o's block at 6,4,
    // then 4,9), and every o move on that line, or four of o's, loses; a
    // move elsewhere saves o.
    {"a win by fours met off its line",
     {
         "...............",
         "...............",
         "...............",
         "...............",
         "...............",
         "......x........",
         "...oxxxxo......",
         "....o..oo......",
         ".....x.........",
         ".....oo........",
         "...............",
         "...............",
         "...............",
         "...............",
         "...............",
     },
     4},
};

TEST_F(strong_search_test, a_loss_over_some_of_the_moves_is_no_proof) {
    for (const no_false_win_case& t : no_false_win_cases) {
        SCOPED_TRACE(t.name);
        const auto pos = drawn_position(t.rows, 1);
        const strong::search_result r =
            strong::search_position(*pos, node_limits(2000000, t.depth));
        EXPECT_FALSE(strong::is_proven(r.value))
            << "value " << r.value << " for " << strong::x_of(r.move) << ","
            << strong::y_of(r.move);
    }
}

// Positions where x, to move, loses by force whatever it plays: however
// the search prunes and reduces, the loss must be proven over every move.
const std::vector<const char*> proven_loss_cases[] = {
    // o has two points far apart that each make a four and an open three;
    // x, with no four of its own, can take only one.
    {
        "..............x",
        "...............",
        ".xooo..........",
        ".....o........x",
        ".....o.........",
        "...............",
        "..............x",
        "...............",
        "...............",
        "..............x",
        "........xooo...",
        "............o..",
        "............o..",
        "...............",
        "x..x..x..x.....",
    },
};

TEST_F(strong_search_test, a_forced_loss_is_proven_over_every_move) {
    for (const auto& rows : proven_loss_cases) {
        const auto pos = drawn_position(rows, 1);
        for (const int32_t depth : {1, 4, 8}) {
            SCOPED_TRACE("depth " + std::to_string(depth));
            const strong::search_result r =
                strong::search_position(*pos, node_limits(200000, depth));
            EXPECT_LE(r.value, -strong::proven_value)
                << "value " << r.value << " for " << strong::x_of(r.move) << ","
                << strong::y_of(r.move);
        }
    }
}

// The table takes the largest power of two that fits beside the fixed
// needs, and never less than its least size.
TEST(strong_trans_table, is_sized_from_the_memory_bound) {
    struct bound_case {
        int64_t max_memory;
        int64_t table_bytes;
    };
    const bound_case cases[] = {
        {0, int64_t{256} << 20},          // unsent: 350 MiB all told
        {367001600, int64_t{256} << 20},  // what public runners send
        {67108864, int64_t{32} << 20},    // 64 MiB
        {int64_t{40} << 20, int64_t{16} << 20},
        {int64_t{25} << 20, strong::least_table_bytes},
        {1, strong::least_table_bytes},  // below the fixed needs
        {int64_t{2047} << 20, int64_t{1} << 30},
    };
    for (const bound_case& t : cases) {
        SCOPED_TRACE(t.max_memory);
        EXPECT_EQ(strong::table_bytes_for(t.max_memory), t.table_bytes);
        const int64_t bound = t.max_memory > 0 ? t.max_memory : strong::strong_default_memory_bytes;
        if (bound >= strong::least_table_bytes + strong::strong_fixed_bytes) {
            EXPECT_LE(t.table_bytes + strong::strong_fixed_bytes, bound);
        }
    }
}

}  // namespace
