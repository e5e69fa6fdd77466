// The keys of one transposition tree in order, each with its node, so that a
// find, or an insertion looking for the node a new key hangs from, reads a
// few adjacent slots instead of walking down the tree (a walk is a cache
// miss per node once the tree outgrows the cache).
//
// A table of 2^home_bits slots plus index_slack more, each holding a key
// (as its 32-bit pattern with the sign bit flipped, so that unsigned order
// is signed order) and its node, or nothing. A key's home slot is its top
// home_bits bits; a key sits at its home or after it, every slot between
// holding a key, and the keys rise from slot to slot: ordered linear
// probing. So the keys below a key lie before its slot and those above from
// it on, and the neighbours of a key that is absent are the nearest keys on
// either side of the slot where it would go. The table doubles when three
// quarters of its homes are taken; it answers false when it cannot take a
// key (no memory, or a run of keys reaching its end), and its owner then
// stops using it.
#pragma once

#include <cstdint>

namespace mavik {

constexpr uint32_t index_first_bits = 10;
constexpr uint32_t index_slack = 256;

struct key_index {
    uint64_t* slots = nullptr;  // slot_count + 1, the last always empty
    uint32_t home_bits = 0;
    uint32_t slot_count = 0;  // 2^home_bits + index_slack
    uint32_t count = 0;
};

// A table holding `key` alone, in `node`; false without memory (the index
// then holds nothing).
bool index_start(key_index& index, int32_t key, uint32_t node);
void index_release(key_index& index);

// The node holding `key`, or 0; the neighbours of an absent key through
// `below` and `above` (the nodes of the greatest key below it and the least
// above it, 0 where there is none).
uint32_t index_find(const key_index& index, int32_t key);
uint32_t index_find(const key_index& index, int32_t key, uint32_t& below, uint32_t& above);

// Adds an absent key; false when the table cannot take it.
bool index_insert(key_index& index, int32_t key, uint32_t node);
// Takes out a present key.
void index_erase(key_index& index, int32_t key);
// A present key now held by another node.
void index_move(key_index& index, int32_t key, uint32_t node);

}  // namespace mavik
