// The strong engine's static value of a position, for the side to move.
//
// Every empty cell is worth something to each side, by the combination of
// the four patterns a stone of that side would make there (its lines and
// its class together): the position keeps the sums of these worths for
// each side. A position's value is the mover's sum less the other side's
// by smaller weights (its threats will be met on the mover's turn), and
// the tempo, in units where an open three point is worth some fifty. Wins
// and losses lie above every such value: win_value less the plies to the
// five.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "strong/patterns.h"
#include "strong/weights.h"

namespace mavik::strong {

struct position;

constexpr int32_t win_value = 30000;
// Values at or beyond this are wins or losses proven by force.
constexpr int32_t proven_value = win_value - 1000;
constexpr int32_t heuristic_bound = 20000;

constexpr int32_t win_in(int32_t ply) { return win_value - ply; }
constexpr int32_t loss_in(int32_t ply) { return -win_value + ply; }
constexpr bool is_proven(int32_t v) { return v >= proven_value || v <= -proven_value; }

// A cell's four patterns taken in any order: one of the combinations of
// four of the pattern kinds, numbered by their patterns sorted, in
// lexicographic order (dead dead dead dead is 0, five five five five the
// last).
constexpr int32_t pattern_combinations = fitted::combinations;

// The number of ways to take k patterns, repeats allowed, from the kinds
// first..pattern_kinds - 1.
constexpr int32_t combinations_from(int32_t first, int32_t k) {
    int32_t n = 1;
    for (int32_t i = 1; i <= k; ++i)
        n = n * (pattern_kinds - first + i - 1) / i;
    return n;
}
static_assert(combinations_from(0, 4) == pattern_combinations,
              "the weight tables hold one entry per combination of four patterns");

// The number of a code's combination; every direction must hold a pattern
// (below pattern_kinds).
constexpr int32_t combination_of(pattern_code code) {
    std::array<uint8_t, 4> p{};
    for (int32_t d = 0; d < 4; ++d)
        p[d] = pattern_in(code, d);
    for (int32_t i = 1; i < 4; ++i) {
        for (int32_t j = i; j > 0 && p[j - 1] > p[j]; --j)
            std::swap(p[j - 1], p[j]);
    }
    int32_t index = 0;
    int32_t first = 0;
    for (int32_t i = 0; i < 4; ++i) {
        for (int32_t v = first; v < p[i]; ++v)
            index += combinations_from(v, 3 - i);
        first = p[i];
    }
    return index;
}

// The weights of one rule and phase: what an empty cell is worth, by the
// combination of its four patterns, to the side to move (which can play it
// now; this also orders the moves) and to the side waiting (whose threat
// the mover can still meet), and what the move itself is worth to the
// side that has it (tempo).
struct eval_weights {
    std::array<int16_t, pattern_combinations> mover;
    std::array<int16_t, pattern_combinations> waiting;
    int16_t tempo;
};

// Rule 0 (five or more): fitted to the outcomes of 15x15 games, each
// combination on its own; one that no game reached keeps the worth of its
// four lines and its class in the earlier fit, which weighed the patterns
// one by one. Rule 1 (exactly five) keeps that earlier fit to 20x20 games
// (its games are too few to fit each combination; its tempo is not fitted).
constexpr eval_weights rule_0_weights = {fitted::rule_0_mover, fitted::rule_0_waiting, 30};
constexpr eval_weights rule_1_weights = {fitted::rule_1_mover, fitted::rule_1_waiting, 0};

// Under rule 0 the opening has weights of its own: a search that starts
// with fewer than opening_stones stones on the board judges every position
// it reaches by them, one that starts later by those above. Fitted to the
// positions of fewer than 14 stones of the same games, the tempo with
// them, in their own units.
enum game_phase : int32_t { later_phase, opening_phase };
constexpr int32_t opening_stones = 14;
constexpr eval_weights rule_0_opening_weights = {fitted::rule_0_opening_mover,
                                                 fitted::rule_0_opening_waiting, 60};

constexpr game_phase phase_at(int32_t rule, int32_t stones) {
    return rule == 0 && stones < opening_stones ? opening_phase : later_phase;
}

// Renju (rule 4) has no games of its own to fit: it takes rule 0's later
// weights, white's fives being those of rule 0. Black's forbidden points
// are worth nothing to black.
constexpr const eval_weights& weights_for(int32_t rule, game_phase phase) {
    if (rule == 0) return phase == opening_phase ? rule_0_opening_weights : rule_0_weights;
    if (rule == renju_rule) return rule_0_weights;
    return rule_1_weights;
}

// What the position keeps of an empty cell's four patterns for one side:
// its class and its worth to the side to move and to the side
// waiting, read together so that an update looks up one record.
// Under renju `unsettled` marks black's codes of two open threes that the
// lines alone do not decide (maybe_double_three): the position reads
// those cells again from the stones.
struct code_facts {
    int16_t value;
    int16_t waiting;
    uint8_t cls;
    uint8_t unsettled;
};

// The facts of every pattern code for `side` under rule 0, 1 or 4 in a
// phase (the tables are built at the first call; only renju's differ by
// side).
const std::array<code_facts, pattern_code_count>& facts_of_code(int32_t rule, game_phase phase,
                                                                int32_t side);

int32_t evaluate(const position& pos);

}  // namespace mavik::strong
