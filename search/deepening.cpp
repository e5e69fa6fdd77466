/*
 * Picks a move by searching the same root candidates again and again under deeper limits until the
 * budget, a found win or the last level ends the loop. deep_choose_move installs the budget, then
 * runs search_root once per level and carries the best move and the node counts from one level to
 * the next. alpha_beta sees the work only through shared state: levels.in_force, budget and
 * counters. That state is therefore set before each level and put back after the last one.
 */
#include "search/deepening.h"

#include <algorithm>

#include "analysis/generate_moves.h"
#include "core/output.h"
#include "core/settings.h"
#include "search/alpha_beta.h"
#include "search/choose_move.h"
#include "search/clock.h"
#include "search/levels.h"
#include "search/search_budget.h"
#include "search/time_plan.h"
#include "search/trans_tree.h"

namespace mavik {

namespace {

constexpr int64_t least_growth = 2;
constexpr int64_t most_growth = 3;

// A value this far from zero is a win or a loss found by force.
constexpr int32_t decided_value = 512;

struct root_result {
    int32_t completed = 0;  // candidates valued before a stop
    int32_t best_slot = 0;  // into the order
    // One below the lowest window bound, so the first completed candidate always becomes the best,
    // however badly it loses.
    int32_t value = -win_value - 1;
};

// One level's root search over the candidates in `order`.
root_result search_root(position& p, int32_t player, const ts& list, const int32_t* order,
                        int32_t n) {
    // A tree for each level: values found under shallower limits must not answer for this one.
    tree_holder holder;
    root_result result;
    int32_t a = -win_value;
    for (int32_t slot = 0; slot < n; ++slot) {
        const move_entry& move = list.entries[order[slot]];
        place(p, move.x, move.y, player);
        const int32_t v = -alpha_beta(p, -player, 1, -win_value, -a, move.move_tag);
        remove(p, move.x, move.y);
        // After a stop, v comes from a search that returned 0 on its way up and means nothing, so
        // it is dropped before it is counted. The stone is already off the board by then.
        if (budget.stop) break;
        ++result.completed;
        if (v > result.value) {
            a = v;
            result.value = v;
            result.best_slot = slot;
        }
    }
    return result;
}

// The budget of this move from the settings, starting at `start`.
move_plan install_budget(int64_t start, int32_t stones) {
    const int64_t most_nodes = budget.most_nodes;
    // The reset clears the stop flag and limits of an earlier move; most_nodes alone is carried
    // across it.
    budget = search_budget{};
    budget.most_nodes = most_nodes;
    budget.active = true;
    if (settings.max_node > 0) {
        budget.node_limit = settings.max_node;
        // A node limit replaces the clock entirely: no stop tick is set, and next_level_fits then
        // compares nodes only.
        return move_plan{no_time_limit, no_time_limit};
    }
    const move_plan plan =
        plan_move(settings.timeout_turn, settings.timeout_match, settings.time_left, stones);
    if (plan.stop != no_time_limit) budget.stop_tick = start + plan.stop;
    return plan;
}

bool next_level_fits(const move_plan& plan, int64_t start, int64_t expected) {
    // node_count starts a move at 1, hence the -1 wherever nodes are reported or compared.
    const int64_t nodes = counters.node_count - 1;
    if (nodes + expected > budget.most_nodes) return false;
    if (budget.node_limit != no_node_limit) return nodes + expected <= budget.node_limit;
    return level_fits(plan, read_clock() - start, nodes, expected);
}

void write_depth_line(int32_t level, int32_t value, const move_entry& best, int64_t start,
                      bool partial) {
    write_out("MESSAGE Depth %d value %d move %d,%d nodes %lld time %lld ms%s\n", level, value,
              best.x, best.y, static_cast<long long>(counters.node_count - 1),
              static_cast<long long>(read_clock() - start), partial ? " partial" : "");
    flush_out();
}

int32_t stones_on(const position& p) {
    int32_t stones = 0;
    for (int32_t x = 0; x < p.size; ++x) {
        for (int32_t y = 0; y < p.size; ++y)
            stones += p.cells[cell_index(x, y)] != 0;
    }
    return stones;
}

}  // namespace

int64_t expected_level_nodes(int64_t before_last, int64_t last) {
    // The division drops the fraction before the clamp: 1000 then 2500 nodes gives growth 2 and
    // expects 5000, while 1000 then 9000 gives 9, cut to 3, and expects 27000. With only level 0
    // done, before_last is 0 and the larger growth is assumed.
    const int64_t growth =
        before_last <= 0 ? most_growth : std::clamp(last / before_last, least_growth, most_growth);
    return last * growth;
}

int32_t deepest_level() {
    return settings.max_depth > 0 ? std::min(settings.max_depth, deep_top_level) : deep_top_level;
}

cell deep_choose_move(position& p, int32_t player) {
    const int64_t start = read_clock();
    counters.search_start = start;
    counters.clock_checks = 1;

    ts list;
    int32_t score = 0;
    const int32_t n = generate_moves(p, player, 0, deep_level_table[0], list, score);
    // A single candidate is played unsearched; neither budget nor level has been changed yet, so
    // nothing needs restoring.
    if (n == 1) return cell{list.entries[0].x, list.entries[0].y};
    if (n == 0) return move_without_candidates(p);

    const depth_limits level_in_force = levels.in_force;
    const move_plan plan = install_budget(start, stones_on(p));
    const uint64_t refused_before = pool.refused;
    int32_t order[board_cells];
    for (int32_t i = 0; i < n; ++i)
        order[i] = i;

    int32_t best_index = 0;
    int32_t best_value = 0;
    int64_t before_last = 0;
    int64_t last = 0;
    // As fast as possible: level 0 alone.
    const int32_t last_level =
        settings.max_node <= 0 &&
                plays_at_once(settings.timeout_turn, settings.timeout_match, settings.time_left)
            ? 0
            : deepest_level();
    for (int32_t level = 0; level <= last_level; ++level) {
        if (level > 0) {
            // Only a win ends the deepening early. A losing value does not, so deeper levels may
            // still change the move.
            if (best_value > decided_value || pool.refused != refused_before) break;
            if (!next_level_fits(plan, start, expected_level_nodes(before_last, last))) break;
        }
        // Level 0 has to run to its end, because best_index and best_value hold no searched result
        // before it.
        budget.stoppable = level > 0;
        levels.in_force = deep_level_table[level];
        const int64_t nodes_before = counters.node_count;
        const root_result result = search_root(p, player, list, order, n);
        // Without a completed candidate, result.value is still its starting -1025; leaving here
        // keeps the previous level's move and value.
        if (budget.stop && result.completed == 0) break;
        // Read before the rotation below, which moves the slots: with order 4, 1, 7 and best_slot
        // 2, best_index is 7 and the order becomes 7, 4, 1.
        best_index = order[result.best_slot];
        best_value = result.value;
        // The best move leads the next level; the others keep their order.
        std::rotate(order, order + result.best_slot, order + result.best_slot + 1);
        if (budget.stop) {
            // Slot 0 held the previous level's move: a stopped level that
            // found a better one says so, so the last line names the move played.
            if (result.best_slot != 0)
                write_depth_line(level, best_value, list.entries[best_index], start, true);
            break;
        }
        write_depth_line(level, best_value, list.entries[best_index], start, false);
        // Only completed levels reach this point, so the growth estimate never rests on a level
        // cut short.
        before_last = last;
        last = counters.node_count - nodes_before;
    }

    write_out("MESSAGE Value...%d\n", best_value);
    levels.in_force = level_in_force;
    budget = search_budget{.most_nodes = budget.most_nodes};
    counters.nodes_searched += counters.node_count - 1;
    // Back to 1 after the total has been added to nodes_searched, so that the next move counts
    // from the same start.
    counters.node_count = 1;
    return cell{list.entries[best_index].x, list.entries[best_index].y};
}

}  // namespace mavik
