/*
 * Maps signed 32-bit keys to node numbers in one array whose occupied slots stay in ascending key
 * order. A key's home is its top bits, so homes rise with the keys, and probe walks forward from
 * the home to the key or its place. Insertion shifts keys right, erasure shifts them back, and
 * grow doubles the homes. The kept order also lets a failed lookup name the neighbouring nodes.
 */
#include "search/key_index.h"

#include <new>

namespace mavik {

namespace {

// Flipping the sign bit makes unsigned order match signed order: -1 becomes 0x7FFFFFFF and 0
// becomes 0x80000000.
uint32_t ordered(int32_t key) { return static_cast<uint32_t>(key) ^ 0x80000000u; }

uint32_t key_of(uint64_t slot) { return static_cast<uint32_t>(slot >> 32); }
uint32_t node_of(uint64_t slot) { return static_cast<uint32_t>(slot); }
// A zero slot means empty, so node must not be 0: the smallest key is ordered to 0, and the pair
// would vanish.
uint64_t slot_of(uint32_t key, uint32_t node) { return uint64_t{key} << 32 | node; }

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
    // The extra zeroed slot is a sentinel: walks to the first empty slot end there without a
    // bounds test.
    uint64_t* slots = new (std::nothrow) uint64_t[slot_count + 1]();
    if (slots == nullptr) return false;
    index.slots = slots;
    index.home_bits = home_bits;
    index.slot_count = slot_count;
    return true;
}

// Twice the homes, the keys laid out again in their order.
bool grow(key_index& index) {
    if (index.home_bits >= 31) return false;
    key_index larger;
    if (!allocate(larger, index.home_bits + 1)) return false;
    uint32_t next = 0;  // the first slot still free for the next key
    for (uint32_t i = 0; i < index.slot_count; ++i) {
        const uint64_t slot = index.slots[i];
        if (slot == 0) continue;
        uint32_t at = home_of(key_of(slot), larger.home_bits);
        // Keys arrive in ascending order, so the later of home and next keeps them sorted without
        // probing.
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
    // The new array's ownership passes to index, so larger must not be released after this.
    index = larger;
    return true;
}

}  // namespace

bool index_start(key_index& index, int32_t key, uint32_t node) {
    index_release(index);
    if (!allocate(index, index_first_bits)) return false;
    index.slots[probe(index, ordered(key))] = slot_of(ordered(key), node);
    index.count = 1;
    return true;
}

void index_release(key_index& index) {
    delete[] index.slots;
    index = key_index{};
}

uint32_t index_find(const key_index& index, int32_t key) {
    const uint64_t slot = index.slots[probe(index, ordered(key))];
    return slot != 0 && key_of(slot) == ordered(key) ? node_of(slot) : 0;
}

// On a hit below and above are left untouched; on a miss, 0 marks a side without a neighbour.
uint32_t index_find(const key_index& index, int32_t key, uint32_t& below, uint32_t& above) {
    const uint32_t at = probe(index, ordered(key));
    const uint64_t slot = index.slots[at];
    if (slot != 0 && key_of(slot) == ordered(key)) return node_of(slot);
    below = 0;
    for (uint32_t i = at; i > 0; --i) {
        if (index.slots[i - 1] != 0) {
            below = node_of(index.slots[i - 1]);
            break;
        }
    }
    above = 0;
    for (uint32_t i = at; i < index.slot_count; ++i) {
        if (index.slots[i] != 0) {
            above = node_of(index.slots[i]);
            break;
        }
    }
    return 0;
}

bool index_insert(key_index& index, int32_t key, uint32_t node) {
    // Grows past three quarters of the homes: with 16 homes the twelfth key fits and the
    // thirteenth doubles them.
    if ((index.count + 1) * uint64_t{4} > (uint64_t{3} << index.home_bits) && !grow(index)) {
        return false;
    }
    const uint32_t at = probe(index, ordered(key));
    uint32_t free = at;
    while (index.slots[free] != 0)
        ++free;
    // Only the sentinel is free, and it must stay empty. No key has been shifted yet, so refusing
    // loses nothing.
    if (free >= index.slot_count) return false;
    for (uint32_t i = free; i > at; --i)
        index.slots[i] = index.slots[i - 1];
    index.slots[at] = slot_of(ordered(key), node);
    ++index.count;
    return true;
}

// The key must be present, since the slot probe gives is removed without comparing keys.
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

// Needs a key already present; only its node changes, so the order holds.
void index_move(key_index& index, int32_t key, uint32_t node) {
    index.slots[probe(index, ordered(key))] = slot_of(ordered(key), node);
}

}  // namespace mavik
