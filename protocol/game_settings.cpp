#include "protocol/game_settings.h"

#include <algorithm>
#include <string>

#include "core/settings.h"
#include "protocol/game_record.h"
#include "protocol/io.h"
#include "search/calibration.h"
#include "search/memory_bound.h"

namespace mavik {

namespace {

// 1500 becomes 1.5 seconds; dividing as double keeps the fraction.
double read_milliseconds() { return static_cast<double>(read_value()) / 1000.0; }

void set_timeout_turn(const char*) {
    settings.timeout_turn = read_milliseconds();
    apply_timeout_turn_rule();
}

void set_timeout_match(const char*) { settings.timeout_match = read_milliseconds(); }

void set_max_memory(const char*) {
    settings.max_memory = read_value();
    apply_memory_bound();
}

void set_time_left(const char*) {
    settings.time_left = read_milliseconds();
    apply_time_left_rule();
}

// Takes the line unread, since a value such as a folder name need not be an integer that
// read_value could accept.
void drop_line(const char*) { discard_line(); }

void report_unknown_value(const char* key, int32_t v) {
    write_out("MESSAGE Unknown value '%ld' in key '%s'\n", static_cast<long>(v), key);
}

// A key whose value is one of 0 to `most`; any other value is reported and
// changes nothing.
bool set_choice(const char* key, int32_t& setting, int32_t most) {
    const int32_t v = read_value();
    if (v >= 0 && v <= most) {
        setting = v;
        return true;
    }
    report_unknown_value(key, v);
    return false;
}

// Rules 0 and 1 for every search; renju (4, and 2 as the GUI sends it)
// while the strong engine plays. Refused while another search plays, renju
// is still kept for the game (rule 4 only).
void set_rule(const char* key) {
    const int32_t v = read_value();
    if ((v == rule_renju || v == gui_renju_rule) && settings.deep_search == search_strong) {
        settings.renju = true;
        settings.renju_refused = false;
    } else if (v == 0 || v == 1) {
        settings.rule = v;
        settings.renju = false;
        settings.renju_refused = false;
    } else {
        report_unknown_value(key, v);
        if (v == rule_renju) settings.renju_refused = true;
    }
}

// Choosing the strong engine after a refused rule 4 plays renju, and says
// so; leaving it leaves renju: the other searches play the rule last set
// for them, and say so.
void set_deep_search(const char* key) {
    if (!set_choice(key, settings.deep_search, search_strong)) return;
    apply_memory_bound();
    if (settings.renju_refused && settings.deep_search == search_strong) {
        settings.renju = true;
        settings.renju_refused = false;
        write_out("MESSAGE Renju applies: the strong search plays rule 4\n");
    }
    if (settings.renju && settings.deep_search != search_strong) {
        settings.renju = false;
        write_out("MESSAGE Renju is played by the strong search only: rule %ld\n",
                  static_cast<long>(settings.rule));
    }
}

void set_max_node(const char*) { settings.max_node = read_value(); }

void set_max_depth(const char*) { settings.max_depth = read_value(); }

// A key whose value is 0 or more (at least `least`); any other value is
// reported and changes nothing.
void set_at_least(const char* key, int32_t& setting, int32_t least) {
    const int32_t v = read_value();
    if (v >= least) {
        setting = v;
    } else {
        report_unknown_value(key, v);
    }
}

// Up to the largest the GUI offers (2^21 KB, as large as max_memory goes).
void set_hash_size(const char* key) {
    const int32_t v = read_value();
    if (v >= 0 && v <= most_hash_size_kb) {
        settings.hash_size = v;
    } else {
        report_unknown_value(key, v);
    }
}
void set_show_detail(const char* key) { set_choice(key, settings.show_detail, 1); }
void set_time_increment(const char* key) { set_at_least(key, settings.time_increment, 0); }
void set_caution_factor(const char* key) { set_at_least(key, settings.caution_factor, 0); }
void set_pondering(const char* key) { set_choice(key, settings.pondering, 1); }
void set_thread_split_depth(const char* key) { set_at_least(key, settings.thread_split_depth, 0); }
void set_vcthread(const char* key) { set_at_least(key, settings.vcthread, 0); }
void set_usedatabase(const char* key) { set_choice(key, settings.usedatabase, 1); }
void set_nbestsym(const char* key) { set_choice(key, settings.nbestsym, 1); }
void set_start_depth(const char* key) { set_at_least(key, settings.start_depth, 0); }
void set_strong_eval(const char* key) { set_choice(key, settings.strong_eval, 1); }

// Taken in every search (managers send it before deep_search); a value out
// of range is taken as the nearest, and a malformed one (-1) as one thread.
void set_thread_num(const char*) {
    settings.thread_num = std::clamp(read_value(), 1, most_search_threads);
}

}  // namespace

const info_key info_keys[info_key_count] = {
    {"timeout_turn", set_timeout_turn},
    {"timeout_match", set_timeout_match},
    {"max_memory", set_max_memory},
    {"time_left", set_time_left},
    {"game_type", drop_line},
    {"rule", set_rule},
    {"folder", drop_line},
    {"deep_search", set_deep_search},
    {"max_node", set_max_node},
    {"max_depth", set_max_depth},
    {"hash_size", set_hash_size},
    {"show_detail", set_show_detail},
    {"time_increment", set_time_increment},
    {"caution_factor", set_caution_factor},
    {"pondering", set_pondering},
    {"thread_num", set_thread_num},
    {"thread_split_depth", set_thread_split_depth},
    {"vcthread", set_vcthread},
    {"usedatabase", set_usedatabase},
    {"nbestsym", set_nbestsym},
    {"start_depth", set_start_depth},
    {"strong_eval", set_strong_eval},
};

void start_in_search(int32_t deep_search) {
    // Stored as well as the setting itself, because reset_settings copies it back; without it the
    // first reset would return to the levels.
    start_search = deep_search;
    settings.deep_search = deep_search;
    apply_memory_bound();
}

int32_t read_value() {
    int32_t value = 0;
    if (read_int(value)) return value;
    write_out("ERROR i/o value\n");
    discard_line();
    // Callers cannot tell this from a typed -1. Keys with a fixed choice then refuse it with a
    // second message, while max_node and max_depth store it, which means no bound.
    return -1;
}

int32_t cmd_info() {
    // Read whole; an unknown key is named by its first info_key_capacity
    // bytes.
    const std::string key = read_word(long_info_key_capacity);
    for (const info_key& entry : info_keys) {
        if (key == entry.key) {
            entry.handler(entry.key);
            return 0;
        }
    }
    write_out("MESSAGE Unknown key '%s'\n", key.substr(0, info_key_capacity).c_str());
    discard_line();
    return -1;
}

}  // namespace mavik
