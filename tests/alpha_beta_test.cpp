#include "search/alpha_beta.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/generate_moves.h"
#include "protocol/engine_thread.h"
#include "protocol/game_record.h"
#include "search/clock.h"
#include "search/hash.h"
#include "search/levels.h"
#include "search/trans_tree.h"
#include "test_support.h"

using namespace mavik;

namespace {

// Every search runs with a tree of its own, as inside a move choice.
class alpha_beta_test : public engine_test {
   protected:
    void SetUp() override {
        engine_test::SetUp();
        counters.tree = trans_new_node();
        ASSERT_NE(counters.tree, nullptr);
        trans_reset(counters.tree);
    }
    void TearDown() override {
        trans_free(counters.tree);
        counters.tree = nullptr;
        engine_test::TearDown();
    }

    // Searches the game board and checks that the position comes back as it
    // was.
    int32_t search(int32_t player, int32_t depth, int32_t alpha, int32_t beta, int32_t tag) {
        position& p = board_position();
        const int32_t value = alpha_beta(p, player, depth, alpha, beta, tag);
        EXPECT_TRUE(matches_game_board(p));
        return value;
    }
    // The entry a node of the game board stores after a search under
    // (alpha, beta), or none.
    static const trans_node* own_entry(int32_t alpha, int32_t beta) {
        const hash_pair key = hash(board_position(), -beta, -alpha);
        const trans_node* found = trans_find(counters.tree, key.h0);
        return found != nullptr && found->h1 == key.h1 ? found : nullptr;
    }
};

int32_t count_nodes(const trans_node* node) {
    return node == nullptr
               ? 0
               : 1 + count_nodes(trans_smaller(node)) + count_nodes(trans_greater(node));
}

struct generated {
    int32_t count;
    int32_t score;
    ts list;
};

generated generate(int32_t player, int32_t depth) {
    generated g;
    g.score = 0;
    g.count = generate_moves(board_position(), player, depth, levels.in_force, g.list, g.score);
    return g;
}

// x to move completes five at (7,7).
void draw_win_for_x() {
    set_board_rows({
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "..oxxxx........",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
    });
}

// o has an open four: x to move cannot stop both (2,7) and (7,7).
void draw_loss_for_x() {
    set_board_rows({
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...oooo........",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
    });
}

// A forced line of single candidates: o's four on row 2 makes x block at
// (5,2); that stone completes x's four on column 5, which o must block at
// (5,6), where o makes an open four on row 6 and x is lost. Searched from
// depth d, x is lost at depth d + 2: o's value is 1024 - (d + 2) and x's
// is d - 1022.
void draw_forced_line() {
    set_board_rows({
        "...............",
        ".....o.........",
        "xoooo..........",
        ".....x.........",
        ".....x.........",
        ".....x.........",
        "......ooo......",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
    });
}
const cell forced_block{5, 2};

// x to move at depth 2 under level 0. Its first candidate (a three on the
// diagonal) leaves o with both fours of its row: several candidates at
// depth 3, answered by o's static score. Blocking o's row instead leaves o
// a single candidate, which the search expands.
void draw_fail_high_position() {
    set_board_rows({
        "...............",
        "...............",
        "...............",
        "..........x....",
        "...........x...",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "..xooo.........",
        "...............",
        "...............",
        "...............",
        "...............",
    });
}

// x to move with two simple fours on row 7, o scattered around: the static
// score is -41, or -40 with one more o stone on (6,12).
void draw_score_position(int32_t score) {
    set_board_rows({
        "...............",
        "...............",
        "...............",
        "........o......",
        "...............",
        "...............",
        "...............",
        "...oxxx........",
        "....o..........",
        "...............",
        ".......o.o.....",
        "...............",
        ".........oo....",
        "...............",
        "...............",
    });
    if (score == -40) game.board[cell_index(6, 12)] = -1;
}

TEST_F(alpha_beta_test, decisive_single_candidate_is_valued_by_depth) {
    struct decisive_case {
        const char* name;
        void (*draw)();
        int32_t depth;
        int32_t value;
    };
    const decisive_case cases[] = {
        {"win at depth 1", draw_win_for_x, 1, 1023},
        {"win at depth 3", draw_win_for_x, 3, 1021},
        {"loss at depth 2", draw_loss_for_x, 2, -1022},
        {"loss at depth 4", draw_loss_for_x, 4, -1020},
    };
    set_level(0);
    for (const decisive_case& c : cases) {
        c.draw();
        counters.node_count = 200;  // a time check would be due, were the node expanded
        EXPECT_EQ(search(1, c.depth, -1024, 1024, tag_quiet), c.value) << c.name;
        EXPECT_EQ(counters.node_count, 200) << c.name;
        EXPECT_EQ(counters.clock_checks, 1) << c.name;
        EXPECT_EQ(count_nodes(counters.tree), 1) << c.name;  // only the root
    }
}

TEST_F(alpha_beta_test, no_candidate_is_worth_minus_512_at_any_depth) {
    set_level(0);
    const int32_t depths[] = {1, 2, 3, 9};
    for (const int32_t depth : depths) {
        game.board_size = 15;
        std::memset(game.board, 0, sizeof game.board);
        EXPECT_EQ(search(1, depth, -1024, 1024, tag_quiet), no_candidate_value) << depth;
        EXPECT_EQ(search(-1, depth, -1024, 1024, tag_four), -512) << depth;
    }
    EXPECT_EQ(counters.node_count, 1);
    EXPECT_EQ(count_nodes(counters.tree), 1);
}

TEST_F(alpha_beta_test, single_candidate_is_searched_past_every_depth_limit) {
    set_level(0);  // threat_depth 2
    draw_forced_line();
    const generated g = generate(1, 20);
    ASSERT_EQ(g.count, 1);
    ASSERT_EQ(g.list.entries[0].move_tag, tag_block);
    EXPECT_EQ(search(1, 20, -1024, 1024, tag_quiet), 20 - 1022);
    // x's node and o's node were expanded; x's loss was answered at once.
    EXPECT_EQ(counters.node_count, 3);
    const trans_node* entry = own_entry(-1024, 1024);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->cena, 1022 - 20);
}

// Whether a node with several candidates is searched or answered by its
// static score, under level 2 (quiet 4, defence 6, threat 12).
TEST_F(alpha_beta_test, depth_tests_decide_between_search_and_static_score) {
    struct depth_case {
        const char* name;
        int32_t score;
        int32_t depth;
        int32_t tag;
        bool searched;
    };
    const depth_case cases[] = {
        {"quiet move beyond quiet_depth", -40, 5, tag_quiet, false},
        {"defence move within defence_depth", -40, 5, tag_defence, true},
        {"three within defence_depth", -40, 5, tag_three, true},
        {"four within defence_depth", -40, 5, tag_four, true},
        {"score below -40 within defence_depth, defence", -41, 5, tag_defence, false},
        {"score below -40 within defence_depth, four", -41, 5, tag_four, false},
        {"score below -40 at defence_depth", -41, 6, tag_four, false},
        {"score below -40 beyond defence_depth", -41, 7, tag_four, true},
        {"score -40 at defence_depth", -40, 6, tag_four, true},
        {"score -40 beyond defence_depth", -40, 7, tag_four, true},
        {"three beyond defence_depth", -40, 7, tag_three, false},
        {"three beyond defence_depth, low score", -41, 7, tag_three, false},
        {"block beyond defence_depth", -40, 7, tag_block, true},
        {"four beyond threat_depth", -40, 13, tag_four, false},
        {"block beyond threat_depth", -40, 13, tag_block, false},
        {"quiet beyond threat_depth", -41, 13, tag_quiet, false},
    };
    set_level(2);
    for (const depth_case& c : cases) {
        SCOPED_TRACE(c.name);
        draw_score_position(c.score);
        const generated g = generate(1, c.depth);
        ASSERT_GT(g.count, 1);
        ASSERT_EQ(g.score, c.score);
        trans_free(counters.tree);
        counters.tree = trans_new_node();
        trans_reset(counters.tree);
        counters.node_count = 1;

        const int32_t value = search(1, c.depth, -1024, 1024, c.tag);
        if (c.searched) {
            EXPECT_GT(counters.node_count, 1);
            const trans_node* entry = own_entry(-1024, 1024);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->cena, -value);
        } else {
            EXPECT_EQ(value, c.score);
            EXPECT_EQ(counters.node_count, 1);
            EXPECT_EQ(count_nodes(counters.tree), 1);
        }
    }
}

TEST_F(alpha_beta_test, fail_high_returns_beta_and_tries_no_more_candidates) {
    set_level(0);
    draw_fail_high_position();
    const generated g = generate(1, 2);
    ASSERT_GT(g.count, 2);
    // The first candidate's reply is answered by o's static score s, so the
    // candidate is worth -s to x; a later candidate would expand a node.
    const cell first{g.list.entries[0].x, g.list.entries[0].y};
    game.board[cell_index(first.x, first.y)] = 1;
    const generated reply = generate(-1, 3);
    game.board[cell_index(first.x, first.y)] = 0;
    ASSERT_GT(reply.count, 1);
    ASSERT_GE(-reply.score, -600);
    bool later_expands = false;
    for (int32_t i = 1; i < g.count; ++i) {
        const move_entry& m = g.list.entries[i];
        game.board[cell_index(m.x, m.y)] = 1;
        const generated r = generate(-1, 3);
        later_expands = later_expands || (r.count == 1 && r.list.entries[0].move_tag != tag_win &&
                                          r.list.entries[0].move_tag != tag_lost);
        game.board[cell_index(m.x, m.y)] = 0;
    }
    ASSERT_TRUE(later_expands);

    EXPECT_EQ(search(1, 2, -700, -600, tag_quiet), -600);
    EXPECT_EQ(counters.node_count, 2);  // this node alone
    EXPECT_EQ(count_nodes(counters.tree), 2);
    const trans_node* entry = own_entry(-700, -600);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->cena, 600);
}

TEST_F(alpha_beta_test, no_candidate_above_alpha_returns_alpha) {
    set_level(0);
    draw_fail_high_position();
    EXPECT_EQ(search(1, 2, 600, 700, tag_quiet), 600);
    const trans_node* entry = own_entry(600, 700);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->cena, -600);
}

TEST_F(alpha_beta_test, child_stores_the_value_its_parent_computes) {
    set_level(0);
    draw_forced_line();
    EXPECT_EQ(search(1, 1, -1024, 1024, tag_quiet), 1 - 1022);
    // o's node is keyed as x looked it up, with the window x searched it in,
    // and holds x's value of the move.
    game.board[cell_index(forced_block.x, forced_block.y)] = 1;
    const hash_pair key = hash(board_position(), -1024, 1024);
    game.board[cell_index(forced_block.x, forced_block.y)] = 0;
    const trans_node* entry = trans_find(counters.tree, key.h0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->h1, key.h1);
    EXPECT_EQ(entry->cena, 1 - 1022);
}

TEST_F(alpha_beta_test, transposition_hit_supplies_the_value) {
    set_level(0);
    draw_forced_line();
    game.board[cell_index(forced_block.x, forced_block.y)] = 1;
    const hash_pair key = hash(board_position(), -1024, 1024);
    game.board[cell_index(forced_block.x, forced_block.y)] = 0;
    ASSERT_EQ(trans_insert(counters.tree, key.h0, key.h1, 77), trans_done);

    // Taken as it stands, not negated, and o's node is not searched.
    EXPECT_EQ(search(1, 1, -1024, 1024, tag_quiet), 77);
    EXPECT_EQ(counters.node_count, 2);
}

TEST_F(alpha_beta_test, same_h0_with_other_h1_is_searched_and_dropped) {
    set_level(0);
    draw_forced_line();
    game.board[cell_index(forced_block.x, forced_block.y)] = 1;
    const hash_pair key = hash(board_position(), -1024, 1024);
    game.board[cell_index(forced_block.x, forced_block.y)] = 0;
    ASSERT_EQ(trans_insert(counters.tree, key.h0, key.h1 + 1, 77), trans_done);

    EXPECT_EQ(search(1, 1, -1024, 1024, tag_quiet), 1 - 1022);
    EXPECT_EQ(counters.node_count, 3);
    // o's store met its h0 already present: the old entry is removed and the
    // new value is not kept either.
    EXPECT_EQ(trans_find(counters.tree, key.h0), nullptr);
}

TEST_F(alpha_beta_test, later_candidates_are_looked_up_under_the_raised_bound) {
    set_level(0);
    draw_fail_high_position();
    const generated g = generate(1, 2);
    ASSERT_GT(g.count, 2);
    const move_entry& first = g.list.entries[0];
    const move_entry& second = g.list.entries[1];
    // The first candidate is worth -s (o's static score after it): the
    // lower bound rises to that value before the second is looked up.
    game.board[cell_index(first.x, first.y)] = 1;
    const generated reply = generate(-1, 3);
    game.board[cell_index(first.x, first.y)] = 0;
    ASSERT_GT(reply.count, 1);
    const int32_t raised = -reply.score;

    game.board[cell_index(second.x, second.y)] = 1;
    const hash_pair key = hash(board_position(), raised, 1024);
    game.board[cell_index(second.x, second.y)] = 0;
    ASSERT_EQ(trans_insert(counters.tree, key.h0, key.h1, 500), trans_done);
    EXPECT_EQ(search(1, 2, -1024, 1024, tag_quiet), 500);
}

int64_t frozen_clock() { return 0; }

TEST_F(alpha_beta_test, time_check_once_per_128_expanded_nodes) {
    struct check_case {
        const char* name;
        void (*draw)();
        int32_t clock_checks;
        int32_t node_count;
        bool checked;
    };
    const check_case cases[] = {
        {"128 nodes: not yet", draw_forced_line, 1, 128, false},
        {"129 nodes: first check", draw_forced_line, 1, 129, true},
        {"256 nodes: not yet the second", draw_forced_line, 2, 256, false},
        {"257 nodes: second check", draw_forced_line, 2, 257, true},
        {"decisive node is not expanded", draw_win_for_x, 1, 129, false},
    };
    set_level(0);
    search_clock.source = frozen_clock;
    for (const check_case& c : cases) {
        c.draw();
        levels.nodes_per_second = 0;
        counters.search_start = 0;
        counters.clock_checks = c.clock_checks;
        counters.node_count = c.node_count;
        search(1, 1, -1024, 1024, tag_quiet);
        EXPECT_EQ(counters.clock_checks, c.clock_checks + (c.checked ? 1 : 0)) << c.name;
        // The check measured the speed (the clock stood still: unbounded).
        EXPECT_EQ(levels.nodes_per_second != 0, c.checked) << c.name;
    }
}

// x on every fifth cell of every line ((x + 2y) mod 5 == 0), so o has no
// window anywhere and plays x's strongest cell; the odd rows are filled with
// o, so x has windows only along the even rows. From depth 3 on, level 0
// leaves every node one candidate, and the line runs until no window is
// left: dozens of plies, far past every depth limit.
void draw_long_forced_line() {
    set_board_rows({
        "x....x....x....x....",  // y = 0
        "oooxooooxooooxooooxo",  // y = 1
        ".x....x....x....x...",  // y = 2
        "ooooxooooxooooxoooox",  // y = 3
        "..x....x....x....x..",  // y = 4
        "xooooxooooxooooxoooo",  // y = 5
        "...x....x....x....x.",  // y = 6
        "oxooooxooooxooooxooo",  // y = 7
        "....x....x....x....x",  // y = 8
        "ooxooooxooooxooooxoo",  // y = 9
        "x....x....x....x....",  // y = 10
        "oooxooooxooooxooooxo",  // y = 11
        ".x....x....x....x...",  // y = 12
        "ooooxooooxooooxoooox",  // y = 13
        "..x....x....x....x..",  // y = 14
        "xooooxooooxooooxoooo",  // y = 15
        "...x....x....x....x.",  // y = 16
        "oxooooxooooxooooxooo",  // y = 17
        "....x....x....x....x",  // y = 18
        "ooxooooxooooxooooxoo",  // y = 19
    });
}

struct forced_line {
    int32_t plies = 0;
    int32_t end_value = 0;  // for the side to move where the line ends
    bool ends_without_candidate = false;
};

// Follows the single candidates from (player, depth) until a node has none,
// several, or a decisive one.
forced_line follow_single_candidates(int32_t player, int32_t depth) {
    forced_line line;
    std::vector<int32_t> played;
    while (true) {
        const generated g = generate(player, depth);
        if (g.count != 1 || g.list.entries[0].move_tag == tag_win ||
            g.list.entries[0].move_tag == tag_lost) {
            line.ends_without_candidate = g.count == 0;
            break;
        }
        const int32_t k = cell_index(g.list.entries[0].x, g.list.entries[0].y);
        game.board[k] = player;
        played.push_back(k);
        player = -player;
        ++depth;
        ++line.plies;
    }
    for (const int32_t k : played)
        game.board[k] = 0;
    return line;
}

struct deep_search_job {
    int32_t value = 0;
};

void deep_search_task(void* context) {
    deep_search_job* job = static_cast<deep_search_job*>(context);
    job->value = alpha_beta(board_position(), 1, 3, -1024, 1024, tag_quiet);
}

TEST_F(alpha_beta_test, long_forced_line_is_followed_to_its_end) {
    set_level(0);
    draw_long_forced_line();
    const forced_line line = follow_single_candidates(1, 3);
    ASSERT_TRUE(line.ends_without_candidate);
    ASSERT_GE(line.plies, 60);

    int32_t before[board_cells];
    std::memcpy(before, game.board, sizeof before);
    deep_search_job job;
    ASSERT_TRUE(run_on_engine_stack(deep_search_task, &job));
    // Every node of the line was expanded; the last side to move had no
    // candidate (-512), and the value alternates in sign up the line.
    EXPECT_EQ(counters.node_count, 1 + line.plies);
    EXPECT_EQ(job.value, line.plies % 2 == 0 ? -512 : 512);
    EXPECT_EQ(std::memcmp(before, game.board, sizeof before), 0);
}

TEST(alpha_beta_engine, long_forced_line_inside_a_game_gives_a_legal_move) {
    // The same position through BOARD, answered by the whole engine at
    // level 0 on its own thread.
    const char* const rows[] = {
        "x....x....x....x....", "oooxooooxooooxooooxo", ".x....x....x....x...",
        "ooooxooooxooooxoooox", "..x....x....x....x..", "xooooxooooxooooxoooo",
        "...x....x....x....x.", "oxooooxooooxooooxooo", "....x....x....x....x",
        "ooxooooxooooxooooxoo", "x....x....x....x....", "oooxooooxooooxooooxo",
        ".x....x....x....x...", "ooooxooooxooooxoooox", "..x....x....x....x..",
        "xooooxooooxooooxoooo", "...x....x....x....x.", "oxooooxooooxooooxooo",
        "....x....x....x....x", "ooxooooxooooxooooxoo",
    };
    std::string input = "START 20\nINFO timeout_turn 0\nBOARD\n";
    // x first, so that x is the side with value 1 and the engine plays x.
    for (const char wanted : {'x', 'o'}) {
        for (int32_t y = 0; y < 20; ++y) {
            for (int32_t x = 0; x < 20; ++x) {
                if (rows[y][x] != wanted) continue;
                input +=
                    std::to_string(x) + "," + std::to_string(y) + (wanted == 'x' ? ",1\n" : ",2\n");
            }
        }
    }
    input += "DONE\n";
    const engine_run run = run_commands(input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = run.out_lines();
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_EQ(lines[0], "OK");
    EXPECT_EQ(lines[1], "MESSAGE Level...0");
    EXPECT_EQ(lines[2].rfind("MESSAGE Value...", 0), 0u) << lines[2];
    int32_t x = -1;
    int32_t y = -1;
    char comma = 0;
    std::istringstream move(lines[3]);
    move >> x >> comma >> y;
    ASSERT_EQ(comma, ',') << lines[3];
    ASSERT_GE(x, 0);
    ASSERT_LT(x, 20);
    ASSERT_GE(y, 0);
    ASSERT_LT(y, 20);
    EXPECT_EQ(rows[y][x], '.') << lines[3];
}

}  // namespace
