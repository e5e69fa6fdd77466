// The strong engine's search: iterative deepening of a principal-variation
// alpha-beta over the strong position, with aspiration windows, the
// transposition table, threat-limited moves, late-move reductions and the
// threat search at the root and at the leaves.
//
// Moves at a node are limited by what the threats allow: facing a four,
// only its block (searched without losing depth); facing an open three or
// another point where the opponent makes an open four, only fours and the
// moves that leave the opponent no such point; otherwise every empty cell
// within two of a stone. A side with a five to make, or an open four (or
// two fours) to make while the other has no five, has won.
//
// search_limits
//   node_limit  nodes (search and threat search) after which the search
//               stops; no_node_limit: none
//   stop_tick   clock reading at which it stops (the plan's maximum);
//               no_deadline: none
//   plan        the move's time plan: a depth is started only while the
//               move has used less than a share of its optimum, and the
//               check of the chosen move ends by its deadline
//   start_tick  clock reading at the start of the move
//   max_depth   the deepest iteration
//   notices     write a line per iteration (and a partial one for a move
//               that a stopped iteration or the final threat check put in
//               place of the last line's)
//   threads     threads to search on (strong/search_threads.h): the
//               calling one and threads - 1 helpers; the node limit and the
//               nodes of the lines count the calling thread's nodes alone,
//               so that a budget takes about the same time on any number
//               of threads
//
// search_result
//   move   a padded cell
//   value  for the side to move
//   depth  the deepest iteration completed (0: the threat search decided)
//   nodes  nodes searched by the calling thread
//   helper_nodes  nodes searched by the helper threads
#pragma once

#include <algorithm>
#include <cstdint>

#include "strong/position.h"
#include "strong/time_plan.h"

namespace mavik::strong {

constexpr int32_t max_ply = 120;
constexpr int32_t deepest_iteration = 60;
struct search_limits {
    int64_t node_limit;
    int64_t stop_tick;
    time_plan plan;
    int64_t start_tick;
    int32_t max_depth;
    bool notices;
    int32_t threads = 1;
};

struct search_result {
    int32_t move;
    int32_t value;
    int32_t depth;
    int64_t nodes;
    int64_t helper_nodes = 0;
};

// Searches the position (at least one empty cell near a stone, no five to
// make for either side) and returns the move to play. The first iteration
// always completes, whatever the limits; the threat searches at the root
// and the check of the chosen move spend at most 20,000 nodes
// beyond the node limit. The position is as before on return, stopped or
// not.
search_result search_position(position& pos, const search_limits& limits);

// The moves the search would try at the root, in its order, at most
// `most` of them written to `out` (padded cells); their count.
int32_t root_candidates(position& pos, int16_t* out, int32_t most);

// The same with `excluded` (padded cells, `excluded_count` of them) left out
// at the root: the best of the other moves. Its move is -1 when every move
// at the root is left out.
search_result search_position(position& pos, const search_limits& limits, const int16_t* excluded,
                              int32_t excluded_count);

}  // namespace mavik::strong
