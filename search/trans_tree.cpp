#include "search/trans_tree.h"

#include <cstring>
#include <new>

namespace mavik {

node_pool pool;

namespace {

uint32_t mark_of(int32_t key) {
    return (static_cast<uint32_t>(key) * 2654435761u) >> (32 - stored_mark_bits);
}

void mark_stored(int32_t key) {
    const uint32_t mark = mark_of(key);
    pool.stored[mark >> 6] |= uint64_t{1} << (mark & 63);
}

// False only for a key that no tree holds: every key but 0 (a reset node's)
// is marked when it is inserted, and marks are cleared only with the pool.
bool maybe_stored(int32_t key) {
    const uint32_t mark = mark_of(key);
    return key == 0 || ((pool.stored[mark >> 6] >> (mark & 63)) & 1) != 0;
}

uint32_t bucket_of(int32_t key) {
    return (static_cast<uint32_t>(key) ^ 0x80000000u) >> (32 - walk_bucket_bits);
}

void forget_walk_starts() {
    std::memset(pool.walk_starts, 0, sizeof pool.walk_starts);
    pool.walk_tree = nullptr;
}

// Where a walk for `key` in the tree of `root` begins, and, through `start`,
// the bucket's entry that the walk moves down while it meets keys outside
// the bucket; none once a key of the bucket is met.
trans_node* walk_start(trans_node* root, int32_t key, uint32_t*& start) {
    if (pool.walk_tree != root) {
        forget_walk_starts();
        pool.walk_tree = root;
    }
    start = &pool.walk_starts[bucket_of(key)];
    return *start == no_node ? root : node_at(*start);
}

// The link a walk for `key` follows from `node`; moves the bucket's start
// down with it while the node's key lies outside the bucket, so that every
// key of the bucket follows the same link.
uint32_t& next_link(trans_node* node, int32_t key, uint32_t*& start) {
    uint32_t& link = key < node->h0 ? node->smaller : node->greater;
    if (start != nullptr) {
        if (bucket_of(node->h0) == bucket_of(key)) {
            start = nullptr;
        } else if (link != no_node) {
            *start = link;
        }
    }
    return link;
}

uint32_t allocate_node() {
    if (pool.live >= pool.limit) return no_node;
    uint32_t index = pool.free_list;
    if (index != no_node) {
        pool.free_list = node_at(index)->greater;
    } else {
        index = pool.used;
        const uint32_t chunk = index >> pool_chunk_bits;
        if (chunk >= static_cast<uint32_t>(pool_chunks)) return no_node;
        if (pool.chunks[chunk] == nullptr) {
            pool.chunks[chunk] = new (std::nothrow) trans_node[pool_chunk_nodes];
            if (pool.chunks[chunk] == nullptr) return no_node;
        }
        ++pool.used;
    }
    ++pool.live;
    return index;
}

uint32_t index_of(const trans_node* node) {
    for (uint32_t chunk = 0; chunk < static_cast<uint32_t>(pool_chunks); ++chunk) {
        const trans_node* first = pool.chunks[chunk];
        if (first != nullptr && node >= first && node < first + pool_chunk_nodes) {
            return (chunk << pool_chunk_bits) | static_cast<uint32_t>(node - first);
        }
    }
    return no_node;
}

void release_node(uint32_t index) {
    node_at(index)->greater = pool.free_list;
    pool.free_list = index;
    --pool.live;
}

void release_subtree(uint32_t index) {
    if (index == no_node) return;
    const trans_node* node = node_at(index);
    release_subtree(node->smaller);
    release_subtree(node->greater);
    release_node(index);
}

void release_all_nodes() {
    for (trans_node*& chunk : pool.chunks) {
        delete[] chunk;
        chunk = nullptr;
    }
    pool.used = 1;
    pool.free_list = no_node;
    pool.live = 0;
    pool.trees = 0;
    std::memset(pool.stored, 0, sizeof pool.stored);
    forget_walk_starts();
}

}  // namespace

void reset_node_pool() {
    // Field by field: the record is too large for a temporary on a small stack.
    release_all_nodes();
    pool.limit = UINT32_MAX;
}

void prepare_node_pool() {
    if (pool.trees != 0) return;  // in use, and mapped already
    std::memset(pool.stored, 0, sizeof pool.stored);
    forget_walk_starts();
}

trans_node* trans_new_node() {
    const uint32_t index = allocate_node();
    if (index == no_node) return nullptr;
    ++pool.trees;
    return node_at(index);
}

void trans_reset(trans_node* node) {
    if (pool.walk_tree == node) forget_walk_starts();
    *node = trans_node{0, 0, 0, no_node, no_node};
}

trans_node* trans_find(trans_node* root, int32_t key) {
    if (root == nullptr || !maybe_stored(key)) return nullptr;
    uint32_t* start;
    trans_node* node = walk_start(root, key, start);
    while (node != nullptr && node->h0 != key)
        node = node_at(next_link(node, key, start));
    return node;
}

int32_t trans_insert(trans_node* root, int32_t h0, int32_t h1, int32_t cena) {
    if (root == nullptr) return trans_no_tree;
    uint32_t* start;
    trans_node* node = walk_start(root, h0, start);
    while (true) {
        if (h0 == node->h0) return trans_key_present;
        uint32_t& link = next_link(node, h0, start);
        if (link == no_node) {
            const uint32_t fresh = allocate_node();
            if (fresh == no_node) return trans_no_memory;
            *node_at(fresh) = trans_node{h0, h1, cena, no_node, no_node};
            link = fresh;
            mark_stored(h0);
            return trans_done;
        }
        node = node_at(link);
    }
}

int32_t trans_remove(trans_node* root, int32_t key) {
    if (root == nullptr) return trans_no_tree;
    if (pool.walk_tree == root) forget_walk_starts();
    uint32_t* link_to_node = nullptr;  // the parent's link to node; none for the root
    trans_node* node = root;
    while (node != nullptr && node->h0 != key) {
        link_to_node = key < node->h0 ? &node->smaller : &node->greater;
        node = node_at(*link_to_node);
    }
    if (node == nullptr) return trans_key_absent;

    if (node->smaller != no_node && node->greater != no_node) {
        // The in-order predecessor takes the removed entry's place.
        uint32_t* link_to_predecessor = &node->smaller;
        while (node_at(*link_to_predecessor)->greater != no_node) {
            link_to_predecessor = &node_at(*link_to_predecessor)->greater;
        }
        const uint32_t predecessor_index = *link_to_predecessor;
        const trans_node* predecessor = node_at(predecessor_index);
        node->h0 = predecessor->h0;
        node->h1 = predecessor->h1;
        node->cena = predecessor->cena;
        *link_to_predecessor = predecessor->smaller;
        release_node(predecessor_index);
    } else if (node != root) {
        const uint32_t index = *link_to_node;
        *link_to_node = node->smaller != no_node ? node->smaller : node->greater;
        release_node(index);
    } else if (node->smaller != no_node || node->greater != no_node) {
        const uint32_t child = node->smaller != no_node ? node->smaller : node->greater;
        *node = *node_at(child);
        release_node(child);
    } else {
        // A lone root stays allocated for its holder; it goes back to the
        // state of a fresh tree.
        trans_reset(node);
    }
    return trans_done;
}

void trans_free(trans_node* root) {
    if (root == nullptr) return;
    --pool.trees;
    if (pool.trees == 0) {
        // The last tree: every live node is one of its own.
        release_all_nodes();
        return;
    }
    if (pool.walk_tree == root) forget_walk_starts();
    release_subtree(root->smaller);
    release_subtree(root->greater);
    release_node(index_of(root));
}

}  // namespace mavik
