// The strong engine's evaluation: the numbering of pattern combinations that
// its weights are read by.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "strong/evaluation.h"

using namespace mavik::strong;

namespace {

pattern_code code_of(const std::array<uint8_t, 4>& p) {
    pattern_code code = 0;
    for (int32_t d = 0; d < 4; ++d)
        code = static_cast<pattern_code>(code | (p[d] << (4 * d)));
    return code;
}

// Each combination of four patterns, whatever direction holds which, gets
// one number, and the numbers run through 0..pattern_combinations - 1 in the
// order of the sorted patterns: a weight is read for its own combination
// and for no other.
TEST(strong_evaluation, each_combination_of_four_patterns_has_one_number_in_order) {
    int32_t next = 0;
    for (uint8_t a = 0; a < pattern_kinds; ++a) {
        for (uint8_t b = a; b < pattern_kinds; ++b) {
            for (uint8_t c = b; c < pattern_kinds; ++c) {
                for (uint8_t d = c; d < pattern_kinds; ++d) {
                    const std::array<std::array<uint8_t, 4>, 4> orders = {
                        {{a, b, c, d}, {d, c, b, a}, {b, d, a, c}, {c, a, d, b}}};
                    for (const auto& p : orders)
                        ASSERT_EQ(combination_of(code_of(p)), next)
                            << int{a} << ' ' << int{b} << ' ' << int{c} << ' ' << int{d};
                    ++next;
                }
            }
        }
    }
    EXPECT_EQ(next, pattern_combinations);
}

// The all-dead combination is worth nothing: a cell whose lines are all
// dead is counted as an occupied one is, so a worth there would make the
// kept sums depend on the order of play.
TEST(strong_evaluation, a_cell_with_no_five_through_it_is_worth_nothing) {
    for (int32_t rule = 0; rule < 2; ++rule) {
        for (const game_phase phase : {later_phase, opening_phase}) {
            const eval_weights& w = weights_for(rule, phase);
            EXPECT_EQ(w.mover[0], 0) << "rule " << rule << " phase " << phase;
            EXPECT_EQ(w.waiting[0], 0) << "rule " << rule << " phase " << phase;
        }
    }
}

}  // namespace
