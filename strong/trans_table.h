// The strong search's transposition table: buckets of four entries, one
// cache line each, sized once from the memory bound, shared by every
// thread of the search.
//
// tt_entry (16 bytes as stored)
//   key    the full hash of the position
//   value  the search's value, wins and losses counted from this node
//   move   the best or refuting move (a padded cell), -1 none
//   depth  the depth searched
//   bound  exact, lower (the value or more) or upper (the value or less)
//   age    the move whose search wrote it; entries of other moves count as
//          empty, so that a move's search depends only on its position
//
// An entry is stored as two 64-bit words, the data (value, move, depth,
// bound, age packed) and the key xor the data, each read and written
// atomically (relaxed: no order is needed between them). Threads store
// and probe without a lock; an entry half written by one thread while
// another reads it, or written over by another position, decodes to a key
// that does not match, and counts as empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace mavik::strong {

enum bound_kind : uint8_t { no_bound, upper_bound, lower_bound, exact_bound };

struct tt_entry {
    uint64_t key;
    int16_t value;
    int16_t move;
    int8_t depth;
    uint8_t bound;
    uint8_t age;
};

// An entry as the table holds it.
struct tt_slot {
    uint64_t checked_key;  // key ^ data
    uint64_t data;
};

constexpr int32_t bucket_entries = 4;

struct tt_bucket {
    tt_slot entry[bucket_entries];
};

struct free_deleter {
    void operator()(void* p) const;
};

struct trans_table {
    std::unique_ptr<tt_bucket, free_deleter> buckets;
    size_t bucket_count = 0;  // a power of two
    uint8_t age = 1;
};

// Set and resized between searches only, while no helper thread runs.
extern trans_table table;

// The fixed needs beside the table: pattern tables, positions, the threat
// search's table, stacks.
constexpr int64_t strong_fixed_bytes = int64_t{24} << 20;
// What each helper thread of the search needs beside them: its position,
// its search state with its own threat-search table, and its stack as deep
// as the search goes (helper_stack_bytes in strong/search_threads.h, of
// which the search uses under a megabyte).
constexpr int64_t strong_helper_bytes = int64_t{4} << 20;
constexpr int64_t least_table_bytes = int64_t{1} << 20;
// The bound kept to when the manager sets none.
constexpr int64_t strong_default_memory_bytes = 367001600;

// The table's size in bytes under a bound of `max_memory` bytes (0 or less:
// the default) for a search on `threads` threads: the largest power of two
// that fits beside the fixed needs and the helpers', never below
// least_table_bytes.
int64_t table_bytes_for(int64_t max_memory, int32_t threads = 1);

// Makes the table `bytes` large (a power of two), emptied, if it is not.
void resize_table(int64_t bytes);

// Empties the table for a new move.
void new_table_age();

// The entry of `key` into `out`; false when the table holds none.
bool probe(uint64_t key, tt_entry& out);

void store(uint64_t key, int32_t value, int32_t move, int32_t depth, uint8_t bound);

// Wins and losses as the table holds them (from the node) and as the search
// uses them (from the root).
int32_t value_to_table(int32_t v, int32_t ply);
int32_t value_from_table(int32_t v, int32_t ply);

}  // namespace mavik::strong
