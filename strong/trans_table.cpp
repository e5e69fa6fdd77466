/*
 * Keeps search results by position hash in one global table, so that a position met again need not
 * be searched anew. The table must be sized by resize_table first: with no buckets, probe finds
 * nothing and store does nothing. Entries count only while their age equals the table's, so
 * raising the age empties it without touching memory. Neither probe nor store converts win and
 * loss values.
 */
#include "strong/trans_table.h"

#include <cstdlib>
#include <cstring>

#include "strong/evaluation.h"

namespace mavik::strong {

trans_table table;

void free_deleter::operator()(void* p) const { std::free(p); }

int64_t table_bytes_for(int64_t max_memory) {
    const int64_t bound = max_memory > 0 ? max_memory : strong_default_memory_bytes;
    const int64_t room = bound - strong_fixed_bytes;
    int64_t bytes = least_table_bytes;
    // With the default bound, 350 MiB less 24 leaves 326, so doubling stops at 256 MiB.
    while (bytes * 2 <= room)
        bytes *= 2;
    return bytes;
}

void resize_table(int64_t bytes) {
    const size_t count = static_cast<size_t>(bytes) / sizeof(tt_bucket);
    if (count == table.bucket_count && table.buckets) return;
    // Freed before the new allocation, so the two tables never take memory together.
    table.buckets.reset();
    table.bucket_count = 0;
    // calloc: the pages are not touched until the search writes them.
    void* memory = std::calloc(count, sizeof(tt_bucket));
    if (memory == nullptr) return;
    table.buckets.reset(static_cast<tt_bucket*>(memory));
    table.bucket_count = count;
    // Zeroed entries have age 0, which must never be the current age.
    table.age = 1;
}

void new_table_age() {
    if (++table.age == 0) {
        if (table.buckets)
            std::memset(table.buckets.get(), 0, table.bucket_count * sizeof(tt_bucket));
        table.age = 1;
    }
}

namespace {

tt_bucket* bucket_of(uint64_t key) {
    if (table.bucket_count == 0) return nullptr;
    return table.buckets.get() + (key & (table.bucket_count - 1));
}

}  // namespace

const tt_entry* probe(uint64_t key) {
    tt_bucket* b = bucket_of(key);
    if (b == nullptr) return nullptr;
    for (const tt_entry& e : b->entry)
        if (e.key == key && e.age == table.age) return &e;
    return nullptr;
}

void store(uint64_t key, int32_t value, int32_t move, int32_t depth, uint8_t bound) {
    tt_bucket* b = bucket_of(key);
    if (b == nullptr) return;
    // The entry of this key, else an empty or stale one, else the shallowest.
    tt_entry* target = nullptr;
    for (tt_entry& e : b->entry) {
        // Live entries fill a bucket from the front, so this key's entry is met before any stale
        // one.
        if (e.key == key || e.age != table.age) {
            target = &e;
            break;
        }
        if (target == nullptr || e.depth < target->depth) target = &e;
    }
    if (target->key == key && target->age == table.age && depth < target->depth &&
        bound != exact_bound) {
        return;
    }
    // A result without a move keeps the one already known.
    if (move < 0 && target->key == key && target->age == table.age) move = target->move;
    target->key = key;
    target->value = static_cast<int16_t>(value);
    target->move = static_cast<int16_t>(move);
    target->depth = static_cast<int8_t>(depth < 0 ? 0 : depth > 127 ? 127 : depth);
    target->bound = bound;
    target->age = table.age;
}

int32_t value_to_table(int32_t v, int32_t ply) {
    // A win 10 plies from the root, met at ply 4, is stored as 6 plies away.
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
