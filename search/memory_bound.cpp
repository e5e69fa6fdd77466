#include "search/memory_bound.h"

#include <algorithm>

#include "core/settings.h"
#include "search/trans_tree.h"

namespace mavik {

namespace {

constexpr int64_t node_bytes = sizeof(trans_node);
constexpr int64_t chunk_bytes = node_bytes * pool_chunk_nodes;

}  // namespace

tree_bound unbounded_tree() { return tree_bound{UINT32_MAX, index_most_bits, 0}; }

tree_bound tree_bound_for(int64_t max_memory) {
    const int64_t bytes = std::max(max_memory, least_memory_bytes);
    // A partly used chunk is still allocated whole.
    const int64_t for_tree = bytes - engine_fixed_bytes - chunk_bytes;
    tree_bound best{1, index_first_bits, bytes};
    int64_t best_nodes = 0;
    for (uint32_t bits = index_first_bits; bits <= index_most_bits; ++bits) {
        const int64_t homes = int64_t{1} << bits;
        const int64_t left = for_tree - 6 * homes;
        if (left <= 0) break;
        // The index takes keys up to fifteen sixteenths of its homes; nodes
        // past that would be walked to from the root, far slower.
        const int64_t nodes = std::min(left / node_bytes, homes * 15 / 16);
        if (nodes > best_nodes) {
            best_nodes = nodes;
            best.index_bits = bits;
        }
    }
    best.node_limit = static_cast<uint32_t>(std::max<int64_t>(best_nodes, 1));
    return best;
}

tree_bound tree_bound_of_settings() {
    if (settings.max_memory > 0) return tree_bound_for(settings.max_memory);
    if (settings.deep_search != 0) return tree_bound_for(deep_default_memory_bytes);
    return unbounded_tree();
}

void apply_memory_bound() {
    const tree_bound bound = tree_bound_of_settings();
    pool.limit = bound.node_limit;
    pool.index_bits_limit = bound.index_bits;
}

}  // namespace mavik
