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

uint32_t ordered(int32_t key) { return static_cast<uint32_t>(key) ^ 0x80000000u; }

uint32_t key_of(uint32_t slot) { return ordered(node_at(slot)->h0); }

uint32_t home_of(uint32_t key, uint32_t home_bits) { return key >> (32 - home_bits); }

// The slot holding `key`, or where it would go: the first from its home
// that is empty or holds a greater key.
uint32_t probe(const key_index& index, uint32_t key) {
    uint32_t at = home_of(key, index.home_bits);
    while (index.slots[at] != 0 && key_of(index.slots[at]) < key)
        ++at;
    return at;
}

bool allocate(key_index& index, uint32_t home_bits) {
    const uint32_t slot_count = (uint32_t{1} << home_bits) + index_slack;
    uint32_t* slots = new (std::nothrow) uint32_t[slot_count + 1]();
    if (slots == nullptr) return false;
    index.slots = slots;
    index.home_bits = home_bits;
    index.slot_count = slot_count;
    return true;
}

void index_release(key_index& index) {
    delete[] index.slots;
    index = key_index{};
}

// Twice the homes, the keys laid out again in their order.
bool grow(key_index& index) {
    key_index larger;
    if (!allocate(larger, index.home_bits + 1)) return false;
    uint32_t next = 0;  // the first slot still free for the next key
    for (uint32_t i = 0; i < index.slot_count; ++i) {
        const uint32_t slot = index.slots[i];
        if (slot == 0) continue;
        uint32_t at = home_of(key_of(slot), larger.home_bits);
        if (at < next) at = next;
        if (at >= larger.slot_count) {
            index_release(larger);
            return false;
        }
        larger.slots[at] = slot;
        next = at + 1;
    }
    larger.count = index.count;
    index_release(index);
    index = larger;
    return true;
}

bool index_start(key_index& index, int32_t key, uint32_t node) {
    index_release(index);
    if (!allocate(index, index_first_bits)) return false;
    index.slots[probe(index, ordered(key))] = node;
    index.count = 1;
    return true;
}

uint32_t index_find(const key_index& index, int32_t key) {
    const uint32_t slot = index.slots[probe(index, ordered(key))];
    return slot != 0 && key_of(slot) == ordered(key) ? slot : 0;
}

uint32_t index_find(const key_index& index, int32_t key, uint32_t& below, uint32_t& above) {
    const uint32_t at = probe(index, ordered(key));
    const uint32_t slot = index.slots[at];
    if (slot != 0 && key_of(slot) == ordered(key)) return slot;
    below = 0;
    for (uint32_t i = at; i > 0; --i) {
        if (index.slots[i - 1] != 0) {
            below = index.slots[i - 1];
            break;
        }
    }
    above = 0;
    for (uint32_t i = at; i < index.slot_count; ++i) {
        if (index.slots[i] != 0) {
            above = index.slots[i];
            break;
        }
    }
    return 0;
}

bool index_insert(key_index& index, int32_t key, uint32_t node) {
    const uint64_t keys = index.count + 1;
    if (index.home_bits < pool.index_bits_limit) {
        if (keys * 4 > uint64_t{3} << index.home_bits && !grow(index)) return false;
    } else if (keys * 16 > uint64_t{15} << index.home_bits) {
        return false;
    }
    const uint32_t at = probe(index, ordered(key));
    uint32_t free = at;
    while (index.slots[free] != 0)
        ++free;
    if (free >= index.slot_count) return false;
    for (uint32_t i = free; i > at; --i)
        index.slots[i] = index.slots[i - 1];
    index.slots[at] = node;
    ++index.count;
    return true;
}

void index_erase(key_index& index, int32_t key) {
    uint32_t hole = probe(index, ordered(key));
    // Keys after the hole move back into it while it lies at or after their
    // homes, so that no empty slot parts a key from its home.
    while (index.slots[hole + 1] != 0 &&
           home_of(key_of(index.slots[hole + 1]), index.home_bits) <= hole) {
        index.slots[hole] = index.slots[hole + 1];
        ++hole;
    }
    index.slots[hole] = 0;
    --index.count;
}

void index_move(key_index& index, int32_t key, uint32_t node) {
    index.slots[probe(index, ordered(key))] = node;
}

void drop_index() {
    index_release(pool.index);
    pool.indexed_tree = nullptr;
    pool.indexed_root = no_node;
}

bool indexed(const trans_node* root) { return root == pool.indexed_tree; }

uint32_t allocate_node() {
    if (pool.live >= pool.limit) {
        ++pool.refused;
        return no_node;
    }
    uint32_t index = pool.free_list;
    if (index != no_node) {
        pool.free_list = node_at(index)->greater;
    } else {
        index = pool.used;
        const uint32_t chunk = index >> pool_chunk_bits;
        if (chunk >= static_cast<uint32_t>(pool_chunks)) return no_node;
        if (pool.chunks[chunk] == nullptr) {
            pool.chunks[chunk] = new (std::nothrow) trans_node[pool_chunk_nodes];
            if (pool.chunks[chunk] == nullptr) {
                ++pool.refused;
                return no_node;
            }
        }
        ++pool.used;
    }
    ++pool.live;
    return index;
}

uint32_t index_of(const trans_node* node) {
    // Chunks are taken in order: those holding indices below `used`.
    const uint32_t chunks_taken = ((pool.used - 1) >> pool_chunk_bits) + 1;
    for (uint32_t chunk = 0; chunk < chunks_taken; ++chunk) {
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
    drop_index();
}

}  // namespace

void reset_node_pool() {
    // Field by field: the record is too large for a temporary on a small stack.
    release_all_nodes();
    pool.limit = UINT32_MAX;
    pool.index_bits_limit = index_most_bits;
    pool.refused = 0;
}

void prepare_node_pool() {
    if (pool.trees != 0) return;  // in use, and mapped already
    std::memset(pool.stored, 0, sizeof pool.stored);
}

trans_node* trans_new_node() {
    const uint32_t index = allocate_node();
    if (index == no_node) return nullptr;
    ++pool.trees;
    return node_at(index);
}

void trans_reset(trans_node* node) {
    *node = trans_node{0, 0, 0, no_node, no_node};
    // The tree is its root alone now: the index starts afresh with it.
    const uint32_t at = index_of(node);
    if (at != no_node && index_start(pool.index, 0, at)) {
        pool.indexed_tree = node;
        pool.indexed_root = at;
    } else {
        drop_index();
    }
}

trans_node* trans_find(trans_node* root, int32_t key) {
    if (root == nullptr) return nullptr;
    if (!maybe_stored(key)) {
        // The search stores the key it missed once it has valued the move:
        // the slot where its insertion starts is fetched meanwhile.
        if (indexed(root)) {
            __builtin_prefetch(&pool.index.slots[home_of(ordered(key), pool.index.home_bits)]);
        }
        return nullptr;
    }
    if (indexed(root)) return node_at(index_find(pool.index, key));
    trans_node* node = root;
    while (node != nullptr && node->h0 != key)
        node = key < node->h0 ? trans_smaller(node) : trans_greater(node);
    return node;
}

namespace {

// The link that a new key hangs from, found as a walk from the root finds
// it; none when the key is present.
uint32_t* free_link(trans_node* root, int32_t key) {
    if (indexed(root)) {
        uint32_t below;
        uint32_t above;
        if (index_find(pool.index, key, below, above) != no_node) return nullptr;
        // Of two neighbouring keys one lies below the other in the tree, and
        // the new key hangs from the lower one: from the greater link of the
        // key below or the smaller link of the key above, whichever is free.
        trans_node* smaller_neighbour = node_at(below);
        if (smaller_neighbour != nullptr && smaller_neighbour->greater == no_node) {
            return &smaller_neighbour->greater;
        }
        return &node_at(above)->smaller;
    }
    trans_node* node = root;
    while (true) {
        if (key == node->h0) return nullptr;
        uint32_t& link = key < node->h0 ? node->smaller : node->greater;
        if (link == no_node) return &link;
        node = node_at(link);
    }
}

}  // namespace

int32_t trans_insert(trans_node* root, int32_t h0, int32_t h1, int32_t cena) {
    if (root == nullptr) return trans_no_tree;
    uint32_t* link = free_link(root, h0);
    if (link == nullptr) return trans_key_present;
    const uint32_t fresh = allocate_node();
    if (fresh == no_node) return trans_no_memory;
    *node_at(fresh) = trans_node{h0, h1, cena, no_node, no_node};
    *link = fresh;
    mark_stored(h0);
    if (indexed(root) && !index_insert(pool.index, h0, fresh)) drop_index();
    return trans_done;
}

int32_t trans_remove(trans_node* root, int32_t key) {
    if (root == nullptr) return trans_no_tree;
    const bool follow = indexed(root);
    uint32_t* link_to_node = nullptr;         // the parent's link to node; none for the root
    uint32_t node_index = pool.indexed_root;  // kept only for an indexed tree
    trans_node* node = root;
    while (node != nullptr && node->h0 != key) {
        link_to_node = key < node->h0 ? &node->smaller : &node->greater;
        node_index = *link_to_node;
        node = node_at(node_index);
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
        if (follow) {
            index_erase(pool.index, key);
            index_move(pool.index, predecessor->h0, node_index);
        }
        node->h0 = predecessor->h0;
        node->h1 = predecessor->h1;
        node->cena = predecessor->cena;
        *link_to_predecessor = predecessor->smaller;
        release_node(predecessor_index);
    } else if (node != root) {
        if (follow) index_erase(pool.index, key);
        const uint32_t index = *link_to_node;
        *link_to_node = node->smaller != no_node ? node->smaller : node->greater;
        release_node(index);
    } else if (node->smaller != no_node || node->greater != no_node) {
        const uint32_t child = node->smaller != no_node ? node->smaller : node->greater;
        if (follow) {
            index_erase(pool.index, key);
            index_move(pool.index, node_at(child)->h0, node_index);
        }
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
    if (indexed(root)) drop_index();
    release_subtree(root->smaller);
    release_subtree(root->greater);
    release_node(index_of(root));
}

}  // namespace mavik
