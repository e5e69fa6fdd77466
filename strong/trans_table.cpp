/*
 * Keeps search results in one table that the search threads share without locks. The low bits of a
 * key pick its bucket, and an entry counts only if both its key and its age match. Resizing and
 * ageing change the shared fields with plain writes, so no thread may probe or store meanwhile.
 * Proven values are not adjusted by probe or store: value_to_table and value_from_table do that
 * separately.
 */
#include "strong/trans_table.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "strong/evaluation.h"
#include "strong/search_threads.h"

namespace mavik::strong {

trans_table table;

void free_deleter::operator()(void* p) const { std::free(p); }

int64_t table_bytes_for(int64_t max_memory, int32_t threads) {
    const int64_t bound = max_memory > 0 ? max_memory : strong_default_memory_bytes;
    const int64_t helpers = threads > 1 ? threads - 1 : 0;
    // Negative for a small bound, and the least size is then returned all the same. The size grows
    // by doubling because bucket_of masks the key, which needs a power of two of buckets.
    const int64_t room = bound - strong_fixed_bytes - helpers * strong_helper_bytes;
    int64_t bytes = least_table_bytes;
    while (bytes * 2 <= room)
        bytes *= 2;
    return bytes;
}

void resize_table(int64_t bytes) {
    const size_t count = static_cast<size_t>(bytes) / sizeof(tt_bucket);
    if (count == table.bucket_count && table.buckets) return;
    // Freed before the new block is asked for, so the two never exist at once. If calloc fails,
    // the zero count makes probe miss and store do nothing.
    table.buckets.reset();
    table.bucket_count = 0;
    // calloc: the pages are not touched until the search writes them.
    void* memory = std::calloc(count, sizeof(tt_bucket));
    if (memory == nullptr) return;
    table.buckets.reset(static_cast<tt_bucket*>(memory));
    table.bucket_count = count;
    table.age = 1;
}

void new_table_age() {
    // Ageing makes old entries stale without touching them. After a wrap their ages would come
    // round again, so the table is cleared, and 0 stays the mark of an empty slot.
    if (++table.age == 0) {
        if (table.buckets)
            std::memset(table.buckets.get(), 0, table.bucket_count * sizeof(tt_bucket));
        table.age = 1;
    }
}

namespace {

// The words of the table are read and written whole by every thread; with
// one thread only (no threads at all in the build) plain accesses do.
#if defined(__cpp_lib_atomic_ref)
static_assert(std::atomic_ref<uint64_t>::is_always_lock_free);
static_assert(alignof(tt_slot) >= std::atomic_ref<uint64_t>::required_alignment);

uint64_t load_word(uint64_t& w) {
    return std::atomic_ref<uint64_t>(w).load(std::memory_order_relaxed);
}

void store_word(uint64_t& w, uint64_t v) {
    std::atomic_ref<uint64_t>(w).store(v, std::memory_order_relaxed);
}
#else
static_assert(!search_threads_built, "a threaded search needs whole-word table accesses");

uint64_t load_word(uint64_t& w) { return w; }

void store_word(uint64_t& w, uint64_t v) { w = v; }
#endif

uint64_t pack(const tt_entry& e) {
    return uint64_t{static_cast<uint16_t>(e.value)} |
           uint64_t{static_cast<uint16_t>(e.move)} << 16 |
           uint64_t{static_cast<uint8_t>(e.depth)} << 32 | uint64_t{e.bound} << 40 |
           uint64_t{e.age} << 48;
}

// The entry a slot holds: its key is the stored key unless the two words
// were written by different stores.
tt_entry read_slot(tt_slot& slot) {
    const uint64_t data = load_word(slot.data);
    const uint64_t checked = load_word(slot.checked_key);
    tt_entry e;
    e.key = checked ^ data;
    e.value = static_cast<int16_t>(data & 0xffff);
    e.move = static_cast<int16_t>(data >> 16 & 0xffff);
    e.depth = static_cast<int8_t>(data >> 32 & 0xff);
    e.bound = static_cast<uint8_t>(data >> 40 & 0xff);
    e.age = static_cast<uint8_t>(data >> 48 & 0xff);
    return e;
}

void write_slot(tt_slot& slot, const tt_entry& e) {
    const uint64_t data = pack(e);
    // A reader may meet this word from one store and the data from another. The xor then gives
    // back the first key only if both data words are equal, and in that case the entry is right
    // anyway.
    store_word(slot.checked_key, e.key ^ data);
    store_word(slot.data, data);
}

tt_bucket* bucket_of(uint64_t key) {
    if (table.bucket_count == 0) return nullptr;
    return table.buckets.get() + (key & (table.bucket_count - 1));
}

}  // namespace

bool probe(uint64_t key, tt_entry& out) {
    tt_bucket* b = bucket_of(key);
    if (b == nullptr) return false;
    for (tt_slot& slot : b->entry) {
        const tt_entry e = read_slot(slot);
        if (e.key == key && e.age == table.age) {
            out = e;
            return true;
        }
    }
    return false;
}

void store(uint64_t key, int32_t value, int32_t move, int32_t depth, uint8_t bound) {
    tt_bucket* b = bucket_of(key);
    if (b == nullptr) return;
    // The entry of this key, else an empty or stale one, else the shallowest.
    tt_slot* target = nullptr;
    tt_entry old{};
    for (tt_slot& slot : b->entry) {
        const tt_entry e = read_slot(slot);
        // Within an age a bucket fills from the front, so no current entry, and not this key's
        // either, lies behind the first stale slot.
        if (e.key == key || e.age != table.age) {
            target = &slot;
            old = e;
            break;
        }
        if (target == nullptr || e.depth < old.depth) {
            target = &slot;
            old = e;
        }
    }
    const bool same = old.key == key && old.age == table.age;
    // A bound from depth 4 leaves this key's entry from depth 6 alone, while an exact value from
    // depth 4 replaces it.
    if (same && depth < old.depth && bound != exact_bound) return;
    if (move < 0 && same) move = old.move;
    tt_entry e;
    e.key = key;
    e.value = static_cast<int16_t>(value);
    e.move = static_cast<int16_t>(move);
    e.depth = static_cast<int8_t>(depth < 0 ? 0 : depth > 127 ? 127 : depth);
    e.bound = bound;
    e.age = table.age;
    write_slot(*target, e);
}

// Makes a proven value relative to its node instead of the root: v found at ply 6 is stored as v +
// 6 and reads as v + 2 at ply 4. The sum must still fit the 16 bits of the entry.
int32_t value_to_table(int32_t v, int32_t ply) {
    if (v >= proven_value) return v + ply;
    if (v <= -proven_value) return v - ply;
    return v;
}

int32_t value_from_table(int32_t v, int32_t ply) {
    if (v >= proven_value) return v - ply;
    if (v <= -proven_value) return v + ply;
    return v;
}

}  // namespace mavik::strong
