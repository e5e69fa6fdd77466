#include "search/alpha_beta.h"

#include "analysis/generate_moves.h"
#include "search/hash.h"
#include "search/levels.h"
#include "search/search_budget.h"
#include "search/trans_tree.h"

namespace mavik {

namespace {

// True when a node with several candidates is answered by its static score.
bool beyond_depth(const depth_limits& limits, int32_t depth, int32_t tag, int32_t score) {
    if (tag == tag_quiet && depth > limits.quiet_depth) return true;
    if (tag >= tag_defence && tag <= tag_three && depth > limits.defence_depth) return true;
    if (depth > limits.threat_depth) return true;
    return score < -40 && depth <= limits.defence_depth;
}

int32_t store_node(position& p, int32_t alpha, int32_t beta, int32_t value) {
    const hash_pair key = hash(p, -beta, -alpha);
    // A key already present is dropped, and the new value with it, so the key
    // is free for the next store.
    if (trans_insert(counters.tree, key.h0, key.h1, -value) == trans_key_present) {
        trans_remove(counters.tree, key.h0);
    }
    ++counters.node_count;
    return value;
}

}  // namespace

int32_t alpha_beta(position& p, int32_t player, int32_t depth, int32_t alpha, int32_t beta,
                   int32_t tag) {
    ts list;
    int32_t score = 0;
    // The score counts only where several candidates come back.
    const int32_t n = generate_moves(p, player, depth, levels.in_force, list, score,
                                     score_use::several_candidates);
    if (n == 1) {
        if (list.entries[0].move_tag == tag_win) return win_value - depth;
        if (list.entries[0].move_tag == tag_lost) return depth - win_value;
    } else if (n == 0) {
        return no_candidate_value;
    } else if (beyond_depth(levels.in_force, depth, tag, score)) {
        return score;
    }

    if (counters.clock_checks * 128 < counters.node_count) {
        ++counters.clock_checks;
        if (budget.active) {
            check_budget();
            // A stopped search unwinds: nothing is stored on the way up.
            if (budget.stop) return 0;
        } else {
            check_time();
        }
    }

    int32_t a = alpha;
    for (int32_t i = 0; i < n; ++i) {
        const move_entry& move = list.entries[i];
        // Looked up before the move is made: a known value needs no move.
        const hash_pair key = hash_after_place(p, move.x, move.y, player, a, beta);
        const trans_node* known = trans_find(counters.tree, key.h0);
        int32_t v;
        if (known != nullptr && known->h1 == key.h1) {
            v = known->cena;
        } else {
            place(p, move.x, move.y, player);
            v = -alpha_beta(p, -player, depth + 1, -beta, -a, move.move_tag);
            remove(p, move.x, move.y);
            if (budget.stop) return 0;
        }
        if (v > a) {
            if (v >= beta) return store_node(p, alpha, beta, beta);
            a = v;
        }
    }
    return store_node(p, alpha, beta, a);
}

}  // namespace mavik
