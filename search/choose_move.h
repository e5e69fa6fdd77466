// The engine's move in a position: a forced move at once, otherwise every
// root candidate searched with a narrowing window (-1024, 1024), the earliest
// of equal values kept. The caller places the stone.
#pragma once

#include <cstdint>

#include "analysis/position.h"
#include "core/board.h"

namespace mavik {

// The position is left as it was found.
cell choose_move(position& p, int32_t player);

// Owns the tree of one search (counters.tree), so it is released on every
// way out, the engine's fatal stops included.
struct tree_holder {
    tree_holder();
    ~tree_holder();
    tree_holder(const tree_holder&) = delete;
    tree_holder& operator=(const tree_holder&) = delete;
};

// The move when the generator finds no candidate: none on a board without an
// empty cell ("ERROR None move!", the engine stops), the centre of a board
// without stones, else the first empty cell.
cell move_without_candidates(const position& p);

}  // namespace mavik
