// The settings record: what INFO sets, read by the search (times) and by the
// positions it hands to the analysis (rule). Times are in seconds (the
// protocol sends milliseconds); rule 1 means six or more in a row never count
// as five. START and RESTART leave it alone, so settings hold across games.
//
// deep_search chooses the search: 0 the levels (the default), 1 the deep
// mode, which searches past level 4 while the move's budget lasts, 2 the
// strong engine. max_node (expanded nodes a move) and max_depth (the
// deepest level) bound the deep mode and the strong engine, 0 or less
// meaning no bound, and neither has any effect on the levels. max_memory
// (bytes, 0: none) bounds the transposition tree of the levels and the deep
// mode, and the strong engine's table.
//
// thread_num: the threads the strong engine searches on, 1 to
// most_search_threads (values outside are taken as the nearest); the
// levels and the deep mode always search on one, and so does a build
// without threads (the WebAssembly module), whatever it is set to.
//
// renju: rule 4, which only the strong engine plays; rule keeps the rule
// last set for the other searches, and they play it when renju is left.
// renju_refused: rule 4 was sent while another search played, and refused;
// it is kept for the game, so that a deep_search 2 after it (managers send
// the rule before the engine's own options) plays renju. START, RESTART
// and any rule set since drop it.
#pragma once

#include <cstdint>

namespace mavik {

// The rule value of renju.
constexpr int32_t rule_renju = 4;

// The most threads thread_num asks for: more than a tournament machine's
// cores only share them.
constexpr int32_t most_search_threads = 64;

// The values of deep_search.
constexpr int32_t search_by_levels = 0;
constexpr int32_t search_deep = 1;
constexpr int32_t search_strong = 2;

struct settings_record {
    double timeout_turn = 30.0;
    double timeout_match = 180.0;
    double time_left = 180.0;
    int32_t rule = 1;
    bool renju = false;
    bool renju_refused = false;
    int32_t deep_search = search_by_levels;
    int32_t max_node = 0;
    int32_t max_depth = 0;
    int32_t max_memory = 0;
    // Keys of the GUI (Yixin-Board), read in every search and used by the
    // strong one: hash_size (KB, 0 none) bounds its table beside
    // max_memory; show_detail 1 writes its progress as it goes. The others
    // are kept and change nothing.
    int32_t hash_size = 0;
    int32_t show_detail = 0;
    int32_t time_increment = 0;
    int32_t caution_factor = 0;
    int32_t pondering = 0;
    int32_t thread_num = 1;
    int32_t thread_split_depth = 0;
    int32_t vcthread = 0;
    int32_t usedatabase = 0;
    int32_t nbestsym = 0;
    int32_t start_depth = 0;
    // What judges the strong engine's positions: 0 the fitted weights, 1
    // the trained network where its rule has one (the weights elsewhere).
    int32_t strong_eval = 0;
};

extern settings_record settings;

// The search a process starts in, and that reset_settings puts back: the
// levels, unless the entry point chose another before the command loop
// started (pbrain-mavik-strong starts in the strong search).
extern int32_t start_search;

void reset_settings();

}  // namespace mavik
