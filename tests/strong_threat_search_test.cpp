// The strong engine's threat searches on drawn positions: the wins by
// continuous fours it finds are replayed on the bare board, each reply
// checked to be the only block, down to the attacker's five; the win by
// threes is found at its shortest.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/board.h"
#include "strong/plain_patterns.h"
#include "strong/position.h"
#include "strong/threat_search.h"

using namespace mavik;
using namespace mavik::strong;

namespace {

// Side of the drawings, in cells, and the bound for the scans and edge checks below. A grid has
// board_cells entries, so a cell is reached through cell_index and not by y * 15 + x.
constexpr int32_t drawn_size = 15;
using grid = std::array<int32_t, board_cells>;

// Rows y = 0, 1, ... of a 15 x 15 board; character x of a row is cell
// (x, y): 'x' black (+1), 'o' white (-1), '.' empty.
grid grid_of(const std::vector<const char*>& rows) {
    // Value-initialised to 0, so an entry that no drawn character maps to reads as empty.
    grid g{};
    // EXPECT and not ASSERT: the fatal gtest checks return without a value, so they compile only
    // in functions returning void, and this one returns a grid.
    EXPECT_EQ(static_cast<int32_t>(rows.size()), drawn_size);
    for (int32_t y = 0; y < drawn_size; ++y) {
        // A row with a character too many or too few would shift the stones after the slip and
        // quietly test another position; the message names the row to correct.
        EXPECT_EQ(static_cast<int32_t>(std::strlen(rows[y])), drawn_size) << "row " << y;
        for (int32_t x = 0; x < drawn_size; ++x)
            g[cell_index(x, y)] = rows[y][x] == 'x' ? 1 : rows[y][x] == 'o' ? -1 : 0;
    }
    return g;
}

// The drawn position with `to_move` ('x' or 'o') to move.
void set_drawn(position& pos, const grid& g, int32_t rule, char to_move) {
    set_from_grid(pos, g.data(), drawn_size, rule, to_move == 'x' ? 1 : -1);
}

// --- The plain reading of the bare board, the replay's referee.

constexpr int32_t dx[4] = {1, 0, 1, 1};
// Read with dx, index d is a direction: 0 along a row, 1 along a column, 2 and 3 the two
// diagonals. The opposite directions are absent because run_through walks both ways and has_five
// starts from the end of a run.
constexpr int32_t dy[4] = {0, 1, 1, -1};

// Callers test this before cell_index in the same && chain, so a walk that leaves the board stops
// before it reads the grid.
bool on_drawn_board(int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < drawn_size && y < drawn_size;
}

// Length of the line of `stone` through (x, y) in direction d, counting (x, y) as such a stone
// without reading it. That lets five_points ask about an empty cell without placing anything. In
// the row "...oxxxx......." the cell x = 8 gives 1 + 4 = 5: the walk back passes 7, 6, 5, 4 and
// stops at the white stone on 3.
int32_t run_through(const grid& g, int32_t x, int32_t y, int32_t d, int32_t stone) {
    int32_t run = 1;
    for (int32_t sign = -1; sign <= 1; sign += 2) {
        int32_t px = x + sign * dx[d];
        int32_t py = y + sign * dy[d];
        while (on_drawn_board(px, py) && g[cell_index(px, py)] == stone) {
            ++run;
            px += sign * dx[d];
            py += sign * dy[d];
        }
    }
    return run;
}

// The one place where the two rules differ for the referee: a run of six is a win under rule 0 and
// nothing under rule 1.
bool counts_as_five(int32_t run, int32_t rule) { return rule == 0 ? run >= 5 : run == 5; }

// The empty cells where a stone of `stone` (+1 or -1) makes five.
std::vector<cell> five_points(const grid& g, int32_t stone, int32_t rule) {
    std::vector<cell> points;
    for (int32_t x = 0; x < drawn_size; ++x) {
        for (int32_t y = 0; y < drawn_size; ++y) {
            // A five can be completed only on a free cell, so occupied cells are skipped whichever
            // colour they hold.
            if (g[cell_index(x, y)] != 0) continue;
            for (int32_t d = 0; d < 4; ++d) {
                if (counts_as_five(run_through(g, x, y, d, stone), rule)) {
                    points.push_back(cell{x, y});
                    // One direction is enough. Going on could list the same cell twice, and replay
                    // reads the size of the result as the number of different cells to block.
                    break;
                }
            }
        }
    }
    // The points come out ordered by x, then by y, so the first element, which replay uses for its
    // block and its messages, is the same on each run.
    return points;
}

// Whether `stone` has a five on the board: a run of five or more (rule 0),
// of exactly five (rule 1).
bool has_five(const grid& g, int32_t stone, int32_t rule) {
    for (int32_t x = 0; x < drawn_size; ++x) {
        for (int32_t y = 0; y < drawn_size; ++y) {
            if (g[cell_index(x, y)] != stone) continue;
            for (int32_t d = 0; d < 4; ++d) {
                const int32_t bx = x - dx[d];
                const int32_t by = y - dy[d];
                // Counts a run only from its first stone. Without this, a run of six would be
                // counted again from its second stone as five, and rule 1 would see a win that is
                // not there.
                if (on_drawn_board(bx, by) && g[cell_index(bx, by)] == stone) continue;
                int32_t run = 0;
                for (int32_t px = x, py = y;
                     on_drawn_board(px, py) && g[cell_index(px, py)] == stone;
                     px += dx[d], py += dy[d]) {
                    ++run;
                }
                // Checked per direction, so a six along the row does not hide a proper five along
                // the column under rule 1.
                if (counts_as_five(run, rule)) return true;
            }
        }
    }
    return false;
}

bool same_cell(cell a, cell b) { return a.x == b.x && a.y == b.y; }

std::string name_of(cell c) { return std::to_string(c.x) + "," + std::to_string(c.y); }

// Plays the winning line of a search on the bare board: every attacker move
// is a four (or meets the defender's four at its one five point), every
// defender move in the line is the one point that blocks, and the line ends
// in a five or in two five points that no one stone blocks. Returns the
// plies played to the five.
int32_t replay(grid g, int32_t rule, int32_t attacker, const threat_search& ts) {
    // Stones are +1 and -1, so negation gives the other side. The grid was passed by value: the
    // replay plays on its own copy and the caller's drawing stays fit for the next rule.
    const int32_t defender = -attacker;
    // Stones played by both sides. It runs ahead of the index i at the end of a double threat,
    // whose last two stones are not in the line.
    int32_t plies = 0;
    // Each pass plays one attacker move and, if the game goes on, the defender's reply. There is
    // no loop condition because the ways out lie inside: a five, a double threat or a failure.
    for (int32_t i = 0;;) {
        // Tested before ts.line[i] is read. The -1 returned on failure cannot match the caller's
        // count, since the caller replays only when the search reported more than 0 plies.
        if (i >= ts.line_length) {
            ADD_FAILURE() << "the line ends at ply " << i << " before a win";
            return -1;
        }
        const cell move{x_of(ts.line[i]), y_of(ts.line[i])};
        // A five of its own comes first; else the defender's five is met.
        const std::vector<cell> own = five_points(g, attacker, rule);
        // Both lists are taken before the move is played, as they say what the move has to do.
        const std::vector<cell> counter = five_points(g, defender, rule);
        // Own fives are looked at first because completing one ends the game whatever the defender
        // threatens. In the first case white has an open four, yet black's single move to five is
        // right.
        if (!own.empty()) {
            bool plays_one = false;
            for (const cell c : own)
                plays_one = plays_one || same_cell(move, c);
            EXPECT_TRUE(plays_one) << "ply " << i << ": " << name_of(move) << " leaves the five at "
                                   << name_of(own[0]);
        } else if (!counter.empty()) {
            // With no five of its own, the attacker has one move to stop the defender, and one
            // stone cannot cover two five points.
            EXPECT_EQ(counter.size(), 1u) << "the defender has two fives at ply " << i;
            EXPECT_TRUE(same_cell(move, counter[0]))
                << "ply " << i << ": " << name_of(move) << " leaves the defender's five at "
                << name_of(counter[0]);
        }
        // Checked before the write, which would otherwise replace a stone unnoticed.
        EXPECT_EQ(g[cell_index(move.x, move.y)], 0) << "ply " << i << " on a stone";
        g[cell_index(move.x, move.y)] = attacker;
        ++plies;
        ++i;
        // The win is tested before any reply is considered, so a line that ends in an actual five
        // leaves here with an odd number of plies.
        if (has_five(g, attacker, rule)) break;
        // The attacker's four forces a block only if the defender cannot make five instead, so
        // this must hold after each attacker move that does not itself win.
        EXPECT_TRUE(five_points(g, defender, rule).empty())
            << "the defender makes five after ply " << i - 1;
        // Taken after the move: no point means it was no four, one point means a single forced
        // block, two or more mean the win cannot be stopped.
        const std::vector<cell> threats = five_points(g, attacker, rule);
        if (threats.empty()) {
            ADD_FAILURE() << "ply " << i - 1 << " at " << name_of(move) << " is no four";
            return -1;
        }
        if (threats.size() >= 2) {
            EXPECT_EQ(i, ts.line_length) << "the line goes on past a double threat";
            // Whichever five point the defender takes, another is left.
            for (const cell block : threats) {
                // A fresh copy for each block, so that the blocks are tried one at a time and do
                // not add up.
                grid blocked = g;
                blocked[cell_index(block.x, block.y)] = defender;
                EXPECT_FALSE(five_points(blocked, attacker, rule).empty())
                    << "a block at " << name_of(block) << " meets both threats";
            }
            // The end is played out with one of the blocks. If an open three on x = 6 to 8 of row
            // 7 is extended to 9,7, the five points are 5,7 and 10,7: the defender takes 5,7, the
            // attacker makes five at 10,7, and the count is 1 + 2 = 3 with a line of one move.
            g[cell_index(threats[0].x, threats[0].y)] = defender;
            const std::vector<cell> left = five_points(g, attacker, rule);
            // Guards left[0]; an empty list here has already failed the check in the loop above.
            if (left.empty()) return -1;
            g[cell_index(left[0].x, left[0].y)] = attacker;
            plies += 2;
            EXPECT_TRUE(has_five(g, attacker, rule));
            return plies;
        }
        // With a single five point the game is not over, so the line must hold the block and a
        // further attacker move.
        if (i >= ts.line_length) {
            ADD_FAILURE() << "the line stops at the defender's block " << name_of(threats[0]);
            return -1;
        }
        const cell reply{x_of(ts.line[i]), y_of(ts.line[i])};
        // Exactly one threat is left at this point, so comparing with threats[0] is enough to show
        // that the reply is forced.
        EXPECT_TRUE(same_cell(reply, threats[0]))
            << "ply " << i << ": the defender plays " << name_of(reply) << ", the only block is "
            << name_of(threats[0]);
        // After a mismatch the line's own reply is played, so later messages still speak of the
        // line the search gave.
        g[cell_index(reply.x, reply.y)] = defender;
        ++plies;
        ++i;
    }
    // Reached only through the break after a five.
    return plies;
}

// Three fours in a chain: the win is seven plies away and needs two
// attacker nodes expanded before the double four.
const std::vector<const char*> chain_rows = {
    "...............", "...............", "...............", "......o........", ".......xxxo....",
    "......x........", "......xo.......", ".....o.xx..o...", "........ox.....", "......o..x.....",
    ".........x.....", ".........o.....", "...............", "...............", "...............",
};

// One drawing searched under both rules. The plies count the stones of both sides up to and
// including the five, so a win has an odd number. to_move is also the side whose win is sought.
struct vcf_case {
    const char* name;
    std::vector<const char*> rows;
    char to_move;
    int32_t plies_rule0;  // 0: no win by fours
    int32_t plies_rule1;
};

// A four-three takes 5 plies: 7,7 makes a four, 8,7 blocks it, the column becomes an open four,
// then a block and the five. In the case that splits the rules, column 7 has further stones at y =
// 3 and y = 11. After 7,7 and its block, black at 7,5 threatens 7,9 for five, but 7,4 would join y
// = 3 to 8 into six. Rule 0 counts both points, while rule 1 leaves one, which a single stone
// blocks.
const vcf_case vcf_cases[] = {
    {"a five to make beats the defender's open four",
     {
         "...............",
         "...............",
         "...............",
         "....oooo.......",
         "...............",
         "...............",
         "...............",
         "...oxxxx.......",
         "...............",
         "...............",
         "...............",
         ".....x.........",
         "...............",
         "...............",
         "...............",
     },
     'x',
     1,
     1},
    {"an open three made an open four",
     {
         "...............",
         "...............",
         "...............",
         "...o.......o...",
         "...............",
         "...............",
         "...............",
         "......xxx......",
         "...............",
         "...............",
         "...............",
         "...o...........",
         "...............",
         "...............",
         "...............",
     },
     'x',
     3,
     3},
    {"two closed fours from one stone",
     {
         "...............",
         "...............",
         "...............",
         ".......o....o..",
         ".......x.......",
         ".......x.......",
         ".......x.......",
         "...oxxx........",
         "...............",
         "...............",
         "...............",
         "...o.......o...",
         "...............",
         "..o............",
         "...............",
     },
     'x',
     3,
     3},
    {"a four-three",
     {
         "...............",
         "...............",
         "..........o....",
         "...............",
         "...............",
         "...............",
         "...............",
         "...oxxx........",
         ".......x.......",
         ".......x.......",
         "...........o...",
         "...............",
         "..o.........o..",
         "...............",
         "...............",
     },
     'x',
     5,
     5},
    {"white's four-three",
     {
         "...............",
         "...............",
         "..........x....",
         "...............",
         "...............",
         "...............",
         "...............",
         "...xooo........",
         ".......o.......",
         ".......o.......",
         "...........x...",
         "...............",
         "..x.........x..",
         "...............",
         "...............",
     },
     'o',
     5,
     5},
    {"the defender's four met by a four, then an open three",
     {
         "...............",
         "...........o...",
         "...o......x....",
         ".........x.....",
         "........x......",
         "...............",
         "...............",
         "......oxxxxo...",
         "......ox.......",
         "......ox.......",
         "......o........",
         "......x........",
         "............o..",
         "...............",
         "...............",
     },
     'x',
     5,
     5},
    {"three fours in a chain, the last a double four", chain_rows, 'x', 7, 7},
    {"a four-three whose block makes the defender a four, met by a four",
     {
         "...............",
         "...........o...",
         "...o......x....",
         ".........x.....",
         "........x......",
         "...............",
         "...............",
         "........xxxo...",
         "......ox.......",
         "......ox.......",
         "......o........",
         "......x........",
         "............o..",
         "...............",
         "...............",
     },
     'x',
     7,
     7},
    {"under rule 1 the three of a four-three reaches only six",
     {
         "...............",
         "...............",
         "..o............",
         ".......x...o...",
         "...............",
         "...............",
         ".......x....o..",
         "...oxxx........",
         ".......x.......",
         "...............",
         "...............",
         "...o...x...o...",
         "...............",
         "............o..",
         "...............",
     },
     'x',
     5,
     0},
    {"fours that are all blocked with nothing to follow",
     {
         "...............",
         "...............",
         "..........oo...",
         "..........x....",
         "..........x....",
         "..........x....",
         "...............",
         "...oxxx........",
         "........o......",
         "......o........",
         ".....x.........",
         "....o..........",
         "...x........o..",
         "..o............",
         "...............",
     },
     'x',
     0,
     0},
    {"the defender's four met by a move that makes no four",
     {
         "...............",
         "...........o...",
         "...o...........",
         "...............",
         "...............",
         "...............",
         "...............",
         "......oxxxxo...",
         "......ox.......",
         "......ox.......",
         "......o........",
         "......x........",
         "............o..",
         "...............",
         "...............",
     },
     'x',
     0,
     0},
    {"a four-three whose block makes the defender a four that no four meets",
     {
         "...............",
         "...........o...",
         "...o...........",
         "...............",
         "...............",
         "...............",
         "...............",
         "........xxxo...",
         "......ox.......",
         "......ox.......",
         "......o........",
         "......x........",
         "............o..",
         "...............",
         "...............",
     },
     'x',
     0,
     0},
    {"a four-three against the defender's open four",
     {
         "...............",
         "...............",
         "..o............",
         "...............",
         "...............",
         "...............",
         "...............",
         "...oxxx........",
         ".......x.......",
         ".......x.......",
         "...............",
         "...............",
         "........oooo...",
         "...............",
         "...............",
     },
     'x',
     0,
     0},
};

// High enough that the cases using it are expected to finish without giving up, so their result
// depends on the position and the threats allowed.
constexpr int64_t plenty_of_nodes = 1000000;

// Each drawing is searched under both rules and judged twice: by the expected number of plies, and
// for a win by replaying the line. The cases expecting 0 make sure that a four is not taken for a
// win when it leads nowhere or leaves the defender a five.
TEST(strong_threat_search, finds_the_wins_by_fours_and_only_those) {
    auto pos = std::make_unique<position>();
    for (const vcf_case& t : vcf_cases) {
        const grid g = grid_of(t.rows);
        for (int32_t rule = 0; rule < 2; ++rule) {
            // Failures raised inside replay carry this text as well, which is how they can be
            // traced to a case and a rule.
            SCOPED_TRACE(std::string(t.name) + ", rule " + std::to_string(rule));
            const int32_t expected = rule == 0 ? t.plies_rule0 : t.plies_rule1;
            set_drawn(*pos, g, rule, t.to_move);
            const uint64_t hash = pos->hash;
            int64_t nodes = 0;
            // New for each search, as is the node count, so no case can lean on what another one
            // proved. The search counts through the pointer, so it has to be set before the call
            // and the counter has to outlive it.
            threat_search ts;
            ts.nodes = &nodes;
            ts.node_limit = plenty_of_nodes;
            const int32_t plies = find_vcf(*pos, ts, vcf_most_fours);
            EXPECT_EQ(plies, expected);
            // Tells a 0 that means no win from a 0 that means the search gave up.
            EXPECT_FALSE(ts.cut);
            // The search leaves the position as it found it.
            std::string why;
            EXPECT_EQ(pos->hash, hash);
            // The drawn stones do not count as moves, so anything but 0 means that a move tried in
            // the search was not taken back.
            EXPECT_EQ(pos->move_count, 0);
            EXPECT_TRUE(matches_plain(*pos, why)) << why;
            if (plies > 0) {
                // The replay starts from the drawing and not from pos, so it does not depend on
                // the engine's own view of the board. The plies it counts must agree with the
                // number the search returned.
                EXPECT_EQ(replay(g, rule, t.to_move == 'x' ? 1 : -1, ts), plies);
            }
        }
    }
}

// Limits tried on the chain position under rule 0. `cut` is the expected give-up flag: set when
// the nodes run out, but not when the allowed fours do.
struct limit_case {
    const char* name;
    int64_t nodes_before;  // the caller's count when the search starts
    int64_t node_limit;
    int32_t fours;
    int32_t plies;
    bool cut;
};

// The row starting at 5000 with a limit of 5001 leaves one node, just like the row before it, and
// must give up in the same way; a search counting from its own start would have had 5001 to spend.
// In the last row two fours suffice for a chain of three, because the third is the double four and
// needs no further search.
constexpr limit_case limit_cases[] = {
    {"nodes enough", 0, plenty_of_nodes, vcf_most_fours, 7, false},
    {"one node: gives up", 0, 1, vcf_most_fours, 0, true},
    {"the limit counts the caller's nodes", 5000, 5001, vcf_most_fours, 0, true},
    {"no node at all", 0, 0, vcf_most_fours, 0, true},
    {"one four allowed: too few, no give-up", 0, plenty_of_nodes, 1, 0, false},
    {"two fours allowed: enough before the double four", 0, plenty_of_nodes, 2, 7, false},
};

TEST(strong_threat_search, node_and_four_limits) {
    auto pos = std::make_unique<position>();
    set_drawn(*pos, grid_of(chain_rows), 0, 'x');
    for (const limit_case& t : limit_cases) {
        SCOPED_TRACE(t.name);
        // Starts from the count the caller already has, since the limit is compared with this
        // running total.
        int64_t nodes = t.nodes_before;
        threat_search ts;
        ts.nodes = &nodes;
        ts.node_limit = t.node_limit;
        EXPECT_EQ(find_vcf(*pos, ts, t.fours), t.plies);
        EXPECT_EQ(ts.cut, t.cut);
        // The count may reach the limit but not pass it. The maximum would matter for a row that
        // starts above its limit, where the search could not bring the count down.
        EXPECT_LE(nodes, std::max(t.node_limit, t.nodes_before));
    }
}

// One threat_search serves many searches of a move: what an earlier search
// proved must not hide a win from a later one that can see it.
TEST(strong_threat_search, an_earlier_failure_hides_no_later_win) {
    auto pos = std::make_unique<position>();
    set_drawn(*pos, grid_of(chain_rows), 0, 'x');
    // Never reset in this test: the searches below add to the same count, which is why the later
    // limits are written as nodes + plenty_of_nodes.
    int64_t nodes = 0;
    threat_search ts;
    ts.nodes = &nodes;

    // Given up at the node limit: its failure proves nothing.
    ts.node_limit = 1;
    EXPECT_EQ(find_vcf(*pos, ts, vcf_most_fours), 0);
    // Shows that the 0 above came from the node limit, which is the situation this half of the
    // test needs.
    EXPECT_TRUE(ts.cut);
    // The limit is a total and not an allowance per search, so it has to be raised past what is
    // already spent. The same threat_search is kept on purpose, with whatever it remembers.
    ts.node_limit = nodes + plenty_of_nodes;
    EXPECT_EQ(find_vcf(*pos, ts, vcf_most_fours), 7);
    // The flag describes the latest search: the give-up of the earlier one must not linger.
    EXPECT_FALSE(ts.cut);

    // Failed for want of fours: a search allowed more fours reads further.
    threat_search shallow_first;
    // A second threat_search, so that the win found just above cannot help the searches below;
    // only the node counter is shared.
    shallow_first.nodes = &nodes;
    shallow_first.node_limit = nodes + plenty_of_nodes;
    EXPECT_EQ(find_vcf(*pos, shallow_first, 1), 0);
    // This failure is complete, not given up, so it may be remembered, but it holds for one four
    // and no more. The next search allows more and must still find the 7 plies.
    EXPECT_FALSE(shallow_first.cut);
    EXPECT_EQ(find_vcf(*pos, shallow_first, vcf_most_fours), 7);
}

// From a game: black to move wins by threes and fours, in 11 plies at the
// shortest (first 6,6); a search that tried its deepest threat lines first
// spent thousands of nodes there, or came back with a 31-ply win.
const std::vector<const char*> game_threes_rows = {
    "...............", "...............", "...............", "...............", "...............",
    "...............", ".....o.x.......", "......xxo......", ".....ox........", "...............",
    "....o..........", "...............", "...............", "...............", "...............",
};

// `threats` is the depth allowed to find_vct, and `cut` the expected give-up flag, as in
// limit_case.
struct vct_case {
    const char* name;
    int32_t threats;
    int64_t node_limit;
    int32_t plies;  // 0: no win found
    bool cut;
};

// All four rows search the same position. The first allows 14 threats, room for longer wins, and
// still demands 11 plies. The second demands the same answer within 400 nodes, which pins the
// order of the search as well as its result. The last two separate a search that ran out of
// threats from one that ran out of nodes.
constexpr vct_case vct_cases[] = {
    {"the shortest win, whatever depth is allowed", 14, plenty_of_nodes, 11, false},
    {"found within a few hundred nodes", 14, 400, 11, false},
    {"too few threats allowed: no win, no give-up", 3, plenty_of_nodes, 0, false},
    {"too few nodes: gives up", 14, 20, 0, true},
};

TEST(strong_threat_search, finds_the_shortest_win_by_threes_first) {
    auto pos = std::make_unique<position>();
    set_drawn(*pos, grid_of(game_threes_rows), 0, 'x');
    // Taken once for all cases: the position is not set up again between them, so each search
    // starts from what the one before left. The checks at the end of the loop body keep one case
    // from spoiling the next.
    const uint64_t hash = pos->hash;
    for (const vct_case& t : vct_cases) {
        SCOPED_TRACE(t.name);
        // Count and threat_search are new for each case, so the 400 nodes have to suffice without
        // earlier results.
        int64_t nodes = 0;
        threat_search ts;
        ts.nodes = &nodes;
        ts.node_limit = t.node_limit;
        EXPECT_EQ(find_vct(*pos, ts, t.threats), t.plies);
        EXPECT_EQ(ts.cut, t.cut);
        if (t.plies > 0) {
            // A win by threes gives just its first move, so there is no line to replay as there is
            // for fours. ASSERT leaves the test here if the length is wrong, before line[0] is
            // read.
            ASSERT_EQ(ts.line_length, 1);
            EXPECT_EQ(x_of(ts.line[0]), 6);
            EXPECT_EQ(y_of(ts.line[0]), 6);
        }
        std::string why;
        EXPECT_EQ(pos->hash, hash);
        EXPECT_EQ(pos->move_count, 0);
        EXPECT_TRUE(matches_plain(*pos, why)) << why;
    }
}

// With no threat to make, the deepening stops after its first pass: the
// search costs one node whatever depth it is allowed.
TEST(strong_threat_search, no_threat_to_make_costs_one_node) {
    auto pos = std::make_unique<position>();
    // An empty board with one stone for each side, too few for either to make a three or a four
    // with its next move.
    set_empty(*pos, drawn_size, 0);
    play(*pos, cell_at(7, 7));
    play(*pos, cell_at(8, 8));
    int64_t nodes = 0;
    threat_search ts;
    ts.nodes = &nodes;
    ts.node_limit = plenty_of_nodes;
    EXPECT_EQ(find_vct(*pos, ts, 14), 0);
    // The 0 must mean that there is no win, not that the nodes ran out.
    EXPECT_FALSE(ts.cut);
    // An exact count and not a bound: looking at the root again in a second pass would show here
    // as another node.
    EXPECT_EQ(nodes, 1);
}

}  // namespace
