// The transposition store of one move choice: an unbalanced binary search
// tree ordered by h0 (compared as signed), h1 confirming a match and cena the
// stored value. No two nodes share an h0. A fresh tree is one root holding
// (0, 0, 0); the root stays the same node object for the tree's whole life,
// even when a removal moves another entry into it.
//
// trans_node: five 32-bit fields; the links are indices into the node pool
// (0: none), so an entry costs 20 bytes.
//
// node_pool: nodes in chunks of 65536, never moved once allocated; freed
// nodes are kept on a free list for the next insertion. When the last tree
// is released the pool gives all its memory back. `stored` marks, by a few
// bits of the key, every key inserted since the pool was last empty: a key
// whose mark is clear is in no tree, and a find answers at once. `limit`
// bounds the nodes held at once (the memory bound sets it); a node past it
// is refused, and `refused` counts the refusals.
//
// The pool keeps the keys of one tree, `indexed_tree`, in order in a
// key_index: finds and insertions on that tree read a few adjacent slots of
// it instead of walking down from the root (a cache miss per node once the
// tree outgrows the cache), and reach the same nodes, so every answer and
// the tree's shape are the same. The index follows the tree from its reset
// on; it is dropped when the tree is released or the index cannot take a
// key, and every other tree is walked from its root.
//
// key_index: 2^home_bits slots plus index_slack more, each the node of one
// key or empty. A key's home is its top home_bits bits (sign bit flipped, so
// that the order of homes is the signed order of keys); a key sits at its
// home or after it, every slot between holding a key, and keys rise from
// slot to slot: ordered linear probing. So the keys below a key lie before
// its slot and those above from it on, and the neighbours of an absent key
// are the nearest keys on either side of the slot where it would go. The
// table doubles when three quarters of its homes are taken, up to 2^24
// homes (64 MB, 12.5 million keys); it then fills up to fifteen sixteenths
// and cannot take more. A slot costs 4 bytes, from 5 to 11 bytes a key.
#pragma once

#include <cstdint>

namespace mavik {

struct trans_node {
    int32_t h0;
    int32_t h1;
    int32_t cena;
    uint32_t greater;
    uint32_t smaller;
};

constexpr uint32_t no_node = 0;
constexpr int32_t pool_chunk_bits = 16;
constexpr uint32_t pool_chunk_nodes = uint32_t{1} << pool_chunk_bits;
constexpr int32_t pool_chunks = 4096;

constexpr int32_t stored_mark_bits = 20;

constexpr uint32_t index_first_bits = 10;
constexpr uint32_t index_most_bits = 24;
constexpr uint32_t index_slack = 256;

struct key_index {
    uint32_t* slots = nullptr;  // slot_count + 1, the last always empty
    uint32_t home_bits = 0;
    uint32_t slot_count = 0;  // 2^home_bits + index_slack
    uint32_t count = 0;
};

struct node_pool {
    trans_node* chunks[pool_chunks] = {};
    uint64_t stored[(1 << stored_mark_bits) / 64] = {};
    uint32_t used = 1;  // next index never handed out; index 0 means none
    uint32_t free_list = no_node;
    uint32_t live = 0;
    int32_t trees = 0;
    uint32_t limit = UINT32_MAX;                  // most nodes at once; tests lower it
    uint32_t index_bits_limit = index_most_bits;  // most homes of the index; tests lower it
    uint64_t refused = 0;  // nodes refused for want of memory since the pool was reset
    const trans_node* indexed_tree = nullptr;
    uint32_t indexed_root = no_node;  // that tree's root, as an index into the pool
    key_index index;
};

extern node_pool pool;

// Releases every chunk and puts the pool back to its state at process start.
void reset_node_pool();

// Writes the key marks of a pool without trees (clear already), so that
// the system maps their pages now and not during the first move choice,
// whose first nodes the calibration times.
void prepare_node_pool();

// Results of trans_insert and trans_remove.
constexpr int32_t trans_no_tree = -1;
constexpr int32_t trans_done = 0;
constexpr int32_t trans_key_present = 1;  // insert: the key is already stored, nothing changed
constexpr int32_t trans_key_absent = 1;   // remove: the key is not stored, nothing changed
constexpr int32_t trans_no_memory = 2;

inline trans_node* node_at(uint32_t index) {
    return index == no_node
               ? nullptr
               : &pool.chunks[index >> pool_chunk_bits][index & (pool_chunk_nodes - 1)];
}
inline trans_node* trans_smaller(const trans_node* node) { return node_at(node->smaller); }
inline trans_node* trans_greater(const trans_node* node) { return node_at(node->greater); }

// A node that starts a tree, with undefined contents; none when memory is
// exhausted.
trans_node* trans_new_node();
void trans_reset(trans_node* node);
trans_node* trans_find(trans_node* root, int32_t key);
int32_t trans_insert(trans_node* root, int32_t h0, int32_t h1, int32_t cena);
int32_t trans_remove(trans_node* root, int32_t key);
// Releases the tree that `root` starts.
void trans_free(trans_node* root);

}  // namespace mavik
