/*
 * Chooses a move with one root search at the level in force. choose_move resets the clock state,
 * creates the tree through tree_holder and asks for candidates: a single one is played unsearched,
 * none goes to move_without_candidates, and several are compared through alpha_beta. The tree
 * hangs on the shared counters, so two tree_holder objects must not overlap.
 */
#include "search/choose_move.h"

#include "analysis/generate_moves.h"
#include "core/engine_exit.h"
#include "core/output.h"
#include "search/alpha_beta.h"
#include "search/clock.h"
#include "search/levels.h"
#include "search/trans_tree.h"

namespace mavik {

tree_holder::tree_holder() {
    counters.tree = trans_new_node();
    if (counters.tree == nullptr) {
        write_out("ERROR No memory for root of binary tree!\n");
        stop_engine(1);
    }
    trans_reset(counters.tree);
}

tree_holder::~tree_holder() {
    trans_free(counters.tree);
    counters.tree = nullptr;
}

cell move_without_candidates(const position& p) {
    const int32_t size = p.size;
    bool has_stone = false;
    bool has_empty = false;
    cell first_empty{0, 0};
    for (int32_t x = 0; x < size; ++x) {
        for (int32_t y = 0; y < size; ++y) {
            if (p.cells[cell_index(x, y)] != 0) {
                has_stone = true;
            } else if (!has_empty) {
                has_empty = true;
                first_empty = cell{x, y};
            }
        }
    }
    if (!has_empty) {
        write_out("ERROR None move!\n");
        stop_engine(1);
    }
    if (!has_stone) {
        // Rounds down on even sizes: 15 gives 7, 20 gives 9.
        const int32_t c = (size - 1) / 2;
        return cell{c, c};
    }
    return first_empty;
}

cell choose_move(position& p, int32_t player) {
    counters.search_start = read_clock();
    // Starting at 1 puts alpha_beta's first time check after node_count passes 128.
    counters.clock_checks = 1;
    // A demotion made during one turn lasts only for that turn; the next starts again from
    // max_level.
    if (levels.turn_demotion != 0) {
        levels.turn_demotion = 0;
        set_level(levels.max_level);
    }
    tree_holder holder;

    ts list;
    int32_t score = 0;
    const int32_t n = generate_moves(p, player, 0, levels.in_force, list, score);
    if (n == 1) return cell{list.entries[0].x, list.entries[0].y};
    if (n == 0) return move_without_candidates(p);

    int32_t a = -win_value;
    // One below the lowest window bound, so the first candidate is taken even at -1024.
    int32_t best = -win_value - 1;
    int32_t best_index = 0;
    for (int32_t i = 0; i < n; ++i) {
        const move_entry& move = list.entries[i];
        place(p, move.x, move.y, player);
        // The child sees the window negated and swapped: with a at 30 it searches (-1024, -30). A
        // later candidate that only equals 30 fails the strict comparison, so the earlier one
        // stays.
        const int32_t v = -alpha_beta(p, -player, 1, -win_value, -a, move.move_tag);
        if (v > best) {
            a = v;
            best = v;
            best_index = i;
        }
        remove(p, move.x, move.y);
    }
    write_out("MESSAGE Value...%d\n", best);
    // node_count rests at 1 between searches, hence the subtraction.
    counters.nodes_searched += counters.node_count - 1;
    counters.node_count = 1;
    return cell{list.entries[best_index].x, list.entries[best_index].y};
}

}  // namespace mavik
