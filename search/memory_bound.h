// The memory bound: how many transposition-tree nodes, and how large a key
// index beside them, fit in the bytes the manager allows.
//
// Everything but the tree is small and fixed: the engine's records and the
// part of its stack that the deepest line touches (engine_fixed_bytes). A
// node costs node_bytes (its chunk allocated whole, a chunk at a time); the
// index holds 4-byte slots, and while it doubles the old table and the
// new one are both held, so an index of 2^b homes counts 6 * 2^b bytes.
//
// tree_bound
//   node_limit   most nodes the pool holds at once; an insertion past it
//                answers "no memory" and the value is simply not kept
//   index_bits   most homes of the key index, as a power of two
//   bytes        the bound these were fitted to, after raising it to
//                least_memory_bytes
#pragma once

#include <cstdint>

namespace mavik {

constexpr int64_t engine_fixed_bytes = int64_t{12} << 20;
// A smaller bound is raised to this: the fixed needs and some 190,000 nodes.
constexpr int64_t least_memory_bytes = int64_t{16} << 20;
// The bound that the deep mode keeps to when the manager sets none.
constexpr int64_t deep_default_memory_bytes = 367001600;  // 350 MiB

struct tree_bound {
    uint32_t node_limit;
    uint32_t index_bits;
    int64_t bytes;
};

// No bound (max_memory <= 0 outside the deep mode): the pool's own limits.
tree_bound unbounded_tree();

// The largest tree that fits in `max_memory` bytes.
tree_bound tree_bound_for(int64_t max_memory);

// The bound of the settings in force: max_memory when it is set, else the
// deep mode's default outside the levels, else none. The strong engine keeps
// no tree in the pool (its table sizes itself), so there the bound stands
// unused.
tree_bound tree_bound_of_settings();

// Hands the bound of the settings to the node pool; INFO applies it after
// max_memory or deep_search changes.
void apply_memory_bound();

}  // namespace mavik
