// The strong engine's static value of a position, for the side to move.
//
// The position keeps, for each side, the count of each line pattern over
// its empty cells and directions and the count of its empty cells of each
// class (a stone there would make several threats at once). A position's
// value weighs both: the mover's counts by its weights less the other
// side's by smaller ones (its threats will be met on the mover's turn), in
// units where an open three point is worth some fifty. Wins and losses lie above every such value:
// win_value less the plies to the five.
#pragma once

#include <array>
#include <cstdint>

#include "strong/patterns.h"

namespace mavik::strong {

struct position;

constexpr int32_t win_value = 30000;
// Values at or beyond this are wins or losses proven by force.
constexpr int32_t proven_value = win_value - 1000;
constexpr int32_t heuristic_bound = 20000;

constexpr int32_t win_in(int32_t ply) { return win_value - ply; }
constexpr int32_t loss_in(int32_t ply) { return -win_value + ply; }
constexpr bool is_proven(int32_t v) { return v >= proven_value || v <= -proven_value; }

// The weights of one rule: what each line pattern of an empty cell is
// worth to the side to move and to the side waiting (the mover's also
// orders the moves), and what a cell of each class is worth beyond its
// lines, to the side to move (which can play it now) and to the side
// waiting (whose threat the mover can still meet), and what the move
// itself is worth to the side that has it (tempo).
struct eval_weights {
    std::array<int16_t, pattern_kinds> mover_line;
    std::array<int16_t, pattern_kinds> waiting_line;
    std::array<int16_t, class_kinds> mover_class;
    std::array<int16_t, class_kinds> waiting_class;
    int16_t tempo;
};

// Rule 0 (five or more) from 15x15 games, rule 1 (exactly five) from 20x20
// games (its tempo is not fitted yet). Line patterns: dead, overline,
// closed and open one, two, three, four, five; classes: none, two, closed
// three, two twos, closed three and two, three, three plus, four, four
// plus, three-three, four-three, flex four, five.
constexpr std::array<eval_weights, 2> weights_of_rule = {{
    {{0, 0, 1, 0, 4, 31, 28, 58, 114, 140, 400},
     {0, 0, 1, 0, 3, 14, 17, 27, 135, 126, 360},
     {0, 0, 0, 0, 31, 46, 189, 78, 154, 385, 1431, 0, 0},
     {0, 0, 16, 9, 8, 67, 78, 88, 161, 0, 548, 0, 0},
     30},
    {{0, 0, 0, 0, 3, 33, 49, 66, 119, 140, 400},
     {0, 0, 1, 0, 1, 22, 15, 27, 137, 126, 360},
     {0, 0, 0, 0, 25, 53, 185, 37, 255, 517, 2046, 0, 0},
     {0, 0, 12, 2, 20, 53, 102, 70, 196, 14, 617, 0, 0},
     0},
}};

// Under rule 0 the opening has weights of its own: a search that starts
// with fewer than opening_stones stones on the board judges every position
// it reaches by them, one that starts later by those above. Rule 1 has one
// set (its games gave too few opening positions to fit another).
enum game_phase : int32_t { later_phase, opening_phase };
constexpr int32_t opening_stones = 14;

constexpr game_phase phase_at(int32_t rule, int32_t stones) {
    return rule == 0 && stones < opening_stones ? opening_phase : later_phase;
}

// Fitted to the positions of fewer than 14 stones of the same games, the
// tempo with them, in their own units.
constexpr eval_weights opening_weights = {{0, 0, 0, 0, 0, 25, 16, 38, 87, 140, 400},
                                          {0, 0, 0, 0, 0, 13, 4, 18, 79, 126, 360},
                                          {0, 0, 0, 0, 9, 45, 131, 50, 135, 58, 1443, 0, 0},
                                          {0, 0, 5, 0, 7, 52, 80, 37, 129, 35, 253, 0, 0},
                                          60};

constexpr const eval_weights& weights_for(int32_t rule, game_phase phase) {
    if (rule == 0 && phase == opening_phase) return opening_weights;
    return weights_of_rule[rule == 0 ? 0 : 1];
}

// The value of an empty cell's lines for one side, from its four patterns.
constexpr int16_t cell_value(pattern_code code, const std::array<int16_t, pattern_kinds>& weight) {
    int32_t v = 0;
    for (int32_t d = 0; d < 4; ++d) {
        const uint8_t p = pattern_in(code, d);
        v += p < pattern_kinds ? weight[p] : 0;
    }
    return static_cast<int16_t>(v);
}

// What the position keeps of an empty cell's four patterns for one side:
// its class and its lines' value to the side to move and to the side
// waiting, read together so that an update looks up one record.
struct code_facts {
    int16_t value;
    int16_t waiting;
    uint8_t cls;
};

// The facts of every pattern code under rule 0 or 1 in a phase (the tables
// of both rules and phases are built at the first call).
const std::array<code_facts, pattern_code_count>& facts_of_code(int32_t rule, game_phase phase);

int32_t evaluate(const position& pos);

}  // namespace mavik::strong
