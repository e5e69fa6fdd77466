// The deep mode's move choice: iterative deepening over deep_level_table,
// each level a root search like choose_move's (every candidate valued by
// alpha_beta with a narrowing window, in a tree of its own), until the
// budget of the move is spent.
//
// The move played is that of the deepest completed level. Each level tries
// the previous level's best move first; a level stopped part-way counts
// only if that first candidate was completed: its value at the new depth is
// exact, and a later candidate completed with a greater value is proven
// better at that depth. A level is started only when its expected cost
// (expected_level_nodes, at the speed measured in this move) fits in what
// is left of the budget, and none after a level whose tree reached the
// memory bound. Level 0 always completes.
//
// Every completed level writes
//   MESSAGE Depth <level> value <v> move <x>,<y> nodes <n> time <ms> ms
// (nodes: expanded so far in this move), a stopped level that changed the
// move the same line ending in " partial", so that the last Depth line names
// the move played; and the move its Value line.
//
// On return the position, the tree pool, the level in force and the search
// counters are as choose_move leaves them.
#pragma once

#include <cstdint>

#include "analysis/position.h"
#include "core/board.h"

namespace mavik {

// The nodes that the next level is expected to expand, from the nodes of the
// last two completed levels.
int64_t expected_level_nodes(int64_t before_last, int64_t last);

// The last level the settings allow (max_depth, else the table's last).
int32_t deepest_level();

cell deep_choose_move(position& p, int32_t player);

}  // namespace mavik
