// INFO key value: the settings record, in the engine's units (seconds), and
// the rules by which the time settings fix or lower the game's level.
// deep_search, max_node and max_depth choose the search and bound the deep
// ones; max_memory bounds the memory of every search; thread_num sets the
// strong engine's threads.
#pragma once

#include <cstdint>

namespace mavik {

constexpr int32_t info_key_capacity = 15;
// Keys are matched whole up to this length (thread_split_depth is longer
// than the capacity).
constexpr int32_t long_info_key_capacity = 31;
// The largest hash_size taken, in KB: 2 GiB.
constexpr int32_t most_hash_size_kb = int32_t{1} << 21;
// The rule value the GUI (Yixin-Board) sends for renju.
constexpr int32_t gui_renju_rule = 2;

using info_handler = void (*)(const char* key);

struct info_key {
    const char* key;
    info_handler handler;
};

constexpr int32_t info_key_count = 22;

extern const info_key info_keys[info_key_count];

int32_t cmd_info();

// Makes `deep_search` the search of the process from its start, kept by
// reset_settings; the entry point calls it before the command loop starts.
void start_in_search(int32_t deep_search);

// Reads a number; after "ERROR i/o value" and the rest of the line dropped,
// -1 stands for it.
int32_t read_value();

}  // namespace mavik
