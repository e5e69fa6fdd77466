#include "strong/strong_search.h"

#include <algorithm>
#include <memory>

#include "core/engine_exit.h"
#include "core/output.h"
#include "core/settings.h"
#include "search/clock.h"
#include "search/levels.h"
#include "search/search_budget.h"
#include "strong/position.h"
#include "strong/search.h"
#include "strong/search_threads.h"
#include "strong/trans_table.h"

namespace mavik::strong {

namespace {

position& engine_position() {
    static const std::unique_ptr<position> pos = std::make_unique<position>();
    return *pos;
}

cell cell_of(int32_t c) { return cell{x_of(c), y_of(c)}; }

// Black's five under renju, one that makes no six on another line if
// there is one: such a five wins, but some managers (c-gomoku-cli) judge
// it an overline and the game lost.
int32_t renju_five_point(const position& pos, int32_t five) {
    const auto makes_six = [&](int32_t c) {
        for (int32_t d = 0; d < 4; ++d) {
            if (pattern_at(pos, c, d, 0) == overline) return true;
        }
        return false;
    };
    if (!makes_six(five)) return five;
    const int32_t clean = first_cell_where(
        pos, [&](int32_t c) { return pos.cells[c].cls[0] == c_five && !makes_six(c); });
    return clean >= 0 ? clean : five;
}

search_limits limits_of_settings(int64_t start, int32_t stones) {
    search_limits limits{no_node_limit, no_deadline,       unbounded_time,
                         start,         deepest_iteration, true};
    if (settings.max_node > 0) {
        limits.node_limit = settings.max_node;
    } else {
        limits.plan = plan_strong_move(settings.timeout_turn, settings.timeout_match,
                                       settings.time_left, stones);
        if (limits.plan.maximum != no_time_limit)
            limits.stop_tick = start + std::max<int64_t>(limits.plan.maximum, 1);
    }
    limits.node_limit = std::min(limits.node_limit, budget.most_nodes);
    limits.threads = search_threads_built ? settings.thread_num : 1;
    if (settings.max_depth > 0) limits.max_depth = std::min(settings.max_depth, deepest_iteration);
    // As fast as possible: the first depth, the threat searches and the
    // check of the move.
    if (settings.max_node <= 0 &&
        plays_at_once(settings.timeout_turn, settings.timeout_match, settings.time_left))
        limits.max_depth = 1;
    return limits;
}

}  // namespace

cell strong_choose_move(const int32_t* board, int32_t size, int32_t rule, int32_t player) {
    const int64_t start = read_clock();
    position& pos = engine_position();
    set_from_grid(pos, board, size, rule == renju_rule ? renju_rule : rule == 0 ? 0 : 1, player);
    if (pos.stone_total >= size * size) {
        write_out("ERROR None move!\n");
        stop_engine(1);
    }
    if (pos.stone_total == 0) return cell{(size - 1) / 2, (size - 1) / 2};
    // A five is played at once; so is the block of the other side's five
    // (where black under renju may not block, the game is lost: any allowed
    // cell).
    const int32_t me = pos.side_to_move;
    const int32_t five = find_five_point(pos, me, -1);
    if (five >= 0)
        return cell_of(pos.rule == renju_rule && me == 0 ? renju_five_point(pos, five) : five);
    const int32_t block = find_five_point(pos, me ^ 1, -1);
    if (block >= 0) return cell_of(forbidden_for(pos, block, me) ? first_allowed_cell(pos) : block);

    const search_limits limits = limits_of_settings(start, pos.stone_total);
    resize_table(table_bytes_for(settings.max_memory, limits.threads));
    const search_result result = search_position(pos, limits);
    counters.nodes_searched += result.nodes + result.helper_nodes;
    write_out("MESSAGE Value...%d\n", result.value);
    return cell_of(result.move);
}

}  // namespace mavik::strong
