// Strength levels, the level in force and the time check.
//
// level_table row per strength_level: the depth (plies below the root) to
// which a node is expanded after a quiet move, after a defence move or a
// three, and after any move; quiet_depth <= defence_depth <= threat_depth.
//
// level_state
//   in_force           the depth limits of the level in force, read at every
//                      node; only set_level installs them
//   max_level          0..4, the level of the game; every move choice starts at it
//   nodes_per_second   measured speed; 0: not measured since the last reset
//   turn_demotion      0: level in force is max_level; 1: max_level - 1
//                      installed by a time check; 2: level 0 installed
//   match_demotion     0..2, how far the match clock has lowered max_level
//
// search_counters (one move choice)
//   node_count     expanded nodes + 1; back to 1 when the search ends
//   clock_checks   time checks + 1; one check per 128 expanded nodes
//   search_start   clock reading when the move choice started
//   nodes_searched expanded nodes of every move choice since process start
//   tree           the transposition tree of the running move choice, or none
#pragma once

#include <cstdint>

#include "analysis/generate_moves.h"

namespace mavik {

struct trans_node;

constexpr depth_limits level_table[5] = {
    {2, 2, 2}, {4, 4, 8}, {4, 6, 12}, {4, 6, 20}, {4, 8, 20},
};

constexpr int32_t top_level = 4;

// The deep mode's levels: the five above, then deeper rows, each following
// quiet moves, defences and threats further.
constexpr depth_limits deep_level_table[] = {
    {2, 2, 2},    {4, 4, 8},    {4, 6, 12},   {4, 6, 20},   {4, 8, 20},
    {6, 8, 20},   {6, 10, 24},  {8, 10, 24},  {8, 12, 28},  {10, 12, 28},
    {10, 14, 32}, {12, 14, 32}, {12, 16, 36}, {14, 16, 36}, {14, 18, 40},
};
constexpr int32_t deep_top_level =
    static_cast<int32_t>(sizeof deep_level_table / sizeof deep_level_table[0]) - 1;

// A speed that stands for "no time passed while measuring": every level fits.
constexpr int32_t unbounded_speed = 2147483647;

struct level_state {
    depth_limits in_force = {0, 0, 0};
    int32_t max_level = 0;
    int32_t nodes_per_second = 0;
    int32_t turn_demotion = 0;
    int32_t match_demotion = 0;
};

struct search_counters {
    int32_t node_count = 1;
    int32_t clock_checks = 1;
    int64_t search_start = 0;
    int64_t nodes_searched = 0;
    trans_node* tree = nullptr;
};

extern level_state levels;
extern search_counters counters;

void reset_levels();

void set_level(int32_t level);
void check_time();

}  // namespace mavik
