#include "strong/strong_search.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/engine_exit.h"
#include "core/output.h"
#include "core/settings.h"
#include "search/clock.h"
#include "search/levels.h"
#include "search/search_budget.h"
#include "strong/forbidden.h"
#include "strong/network.h"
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

// The position of the game board as the settings have it judged.
void set_engine_position(position& pos, const int32_t* board, int32_t size, int32_t rule,
                         int32_t player) {
    const int32_t strong_rule = rule == renju_rule ? renju_rule : rule == 0 ? 0 : 1;
    set_from_grid(pos, board, size, strong_rule, player);
    if (settings.strong_eval == 1) use_network(pos, network_for(strong_rule));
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

int64_t shared(int64_t bound, int32_t share) {
    if (share <= 1 || bound == no_time_limit || bound == no_node_limit) return bound;
    return std::max<int64_t>(bound / share, 1);
}

// The memory the strong search may use: the smaller of max_memory (bytes)
// and hash_size (KB) where both are set; 0: the default.
int64_t strong_memory_bound() {
    const int64_t memory = settings.max_memory;
    const int64_t hash = int64_t{settings.hash_size} * 1024;
    if (memory > 0 && hash > 0) return std::min(memory, hash);
    return memory > 0 ? memory : std::max<int64_t>(hash, 0);
}

search_limits limits_of_settings(int64_t start, int32_t stones, int32_t share) {
    search_limits limits{no_node_limit, no_deadline,       unbounded_time,
                         start,         deepest_iteration, true};
    limits.plan =
        plan_strong_move(settings.timeout_turn, settings.timeout_match, settings.time_left, stones);
    if (settings.max_node > 0) {
        // The nodes decide the move, whatever the machine; the clock only
        // stops a move that would be late (a GUI sends both, its node
        // count often far out of reach of its time).
        limits.node_limit = settings.max_node;
        limits.plan.optimum = no_time_limit;
    }
    limits.plan.optimum = shared(limits.plan.optimum, share);
    limits.plan.maximum = shared(limits.plan.maximum, share);
    limits.plan.deadline = shared(limits.plan.deadline, share);
    if (limits.plan.maximum != no_time_limit)
        limits.stop_tick = start + std::max<int64_t>(limits.plan.maximum, 1);
    limits.node_limit = shared(std::min(limits.node_limit, budget.most_nodes), share);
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
    return strong_search_move(board, size, rule, player, strong_request{}).move;
}

strong_choice strong_search_move(const int32_t* board, int32_t size, int32_t rule, int32_t player,
                                 const strong_request& request) {
    const int64_t start = read_clock();
    position& pos = engine_position();
    set_engine_position(pos, board, size, rule, player);
    if (pos.stone_total >= size * size) {
        write_out("ERROR None move!\n");
        stop_engine(1);
    }
    const cell* excluded_end = request.excluded + request.excluded_count;
    const auto forced = [&](cell c) {
        const bool left_out =
            request.excluded_count > 0 && std::find_if(request.excluded, excluded_end, [&](cell e) {
                                              return e.x == c.x && e.y == c.y;
                                          }) != excluded_end;
        return strong_choice{c, 0, !left_out, false};
    };
    if (pos.stone_total == 0) return forced(cell{(size - 1) / 2, (size - 1) / 2});
    // A five is played at once; so is the block of the other side's five
    // (where black under renju may not block, the game is lost: any allowed
    // cell).
    const int32_t me = pos.side_to_move;
    const int32_t five = find_five_point(pos, me, -1);
    if (five >= 0)
        return forced(
            cell_of(pos.rule == renju_rule && me == 0 ? renju_five_point(pos, five) : five));
    const int32_t block = find_five_point(pos, me ^ 1, -1);
    if (block >= 0)
        return forced(cell_of(forbidden_for(pos, block, me) ? first_allowed_cell(pos) : block));

    const search_limits limits = limits_of_settings(start, pos.stone_total, request.share);
    resize_table(table_bytes_for(strong_memory_bound(), limits.threads));
    int16_t left_out[board_cells];
    int32_t left_out_count = 0;
    for (int32_t i = 0; i < request.excluded_count && i < board_cells; ++i) {
        const cell c = request.excluded[i];
        if (c.x >= 0 && c.x < size && c.y >= 0 && c.y < size)
            left_out[left_out_count++] = static_cast<int16_t>(cell_at(c.x, c.y));
    }
    const search_result result = search_position(pos, limits, left_out, left_out_count);
    counters.nodes_searched += result.nodes + result.helper_nodes;
    if (result.move < 0) return strong_choice{cell{-1, -1}, 0, false, false};
    write_out("MESSAGE Value...%d\n", result.value);
    return strong_choice{cell_of(result.move), result.value, true, true};
}

int32_t strong_candidates(const int32_t* board, int32_t size, int32_t rule, int32_t player,
                          cell* out, int32_t most) {
    position& pos = engine_position();
    set_engine_position(pos, board, size, rule, player);
    if (pos.stone_total == 0) {
        if (most <= 0) return 0;
        out[0] = cell{(size - 1) / 2, (size - 1) / 2};
        return 1;
    }
    int16_t cells[board_cells];
    const int32_t n = root_candidates(pos, cells, std::min(most, board_cells));
    for (int32_t i = 0; i < n; ++i)
        out[i] = cell_of(cells[i]);
    return n;
}

void clear_strong_table() {
    if (table.buckets) std::memset(table.buckets.get(), 0, table.bucket_count * sizeof(tt_bucket));
    table.age = 1;
}

int32_t strong_forbidden_points(const int32_t* board, int32_t size, int32_t rule, int32_t player,
                                cell* out) {
    if (rule != renju_rule || player != 1) return 0;
    int32_t n = 0;
    for (int32_t x = 0; x < size; ++x) {
        for (int32_t y = 0; y < size; ++y) {
            if (board[cell_index(x, y)] == 0 && forbidden_on_grid(board, size, x, y))
                out[n++] = cell{x, y};
        }
    }
    return n;
}

}  // namespace mavik::strong
