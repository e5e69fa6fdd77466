// The budget of a deep-mode move choice and the stop that ends its search.
// choose_move never sets it: the levels' search is never stopped.
//
// search_budget
//   active      a deep-mode move choice is running: the search's time check
//               runs check_budget in place of check_time
//   stoppable   the running level may be stopped; the first level of a move
//               never is, so that every move has one completed search
//   stop        the budget is spent: every node on the way up returns at
//               once, storing nothing, its trial stone taken back first
//   node_limit  node_count at which the search stops; no_node_limit: none
//   stop_tick   clock reading at which it stops; no_deadline: none
//   most_nodes  node_count at which any deep-mode search stops, whatever the
//               settings; kept from move to move (the fuzz target lowers it,
//               so that no input starts a search of minutes)
#pragma once

#include <cstdint>

namespace mavik {

constexpr int64_t no_node_limit = INT64_MAX;
constexpr int64_t no_deadline = INT64_MAX;
// node_count is 32 bits: a search that long is stopped before it wraps.
constexpr int64_t node_count_ceiling = INT32_MAX - (int64_t{1} << 20);

struct search_budget {
    bool active = false;
    bool stoppable = false;
    bool stop = false;
    int64_t node_limit = no_node_limit;
    int64_t stop_tick = no_deadline;
    int64_t most_nodes = node_count_ceiling;
};

extern search_budget budget;

// The time check of a deep-mode search: sets `stop` once the node limit,
// most_nodes or the stop tick is reached.
void check_budget();

}  // namespace mavik
