/*
 * Turns the patterns around empty cells into a static value. A set of lookup tables, built once,
 * gives each pattern code its class and worth by rule, phase and side. Evaluation scans no cells
 * for the weights: it reads the sums the position keeps for each side, and a network either
 * replaces them or adds a correction to them.
 */
#include "strong/evaluation.h"

#include <algorithm>
#include <memory>

#include "strong/position.h"

namespace mavik::strong {

namespace {

// Whether every direction of a code holds a pattern: the others (a nibble
// past the pattern kinds) never occur on a board.
bool holds_patterns(pattern_code code) {
    for (int32_t d = 0; d < 4; ++d) {
        if (pattern_in(code, d) >= pattern_kinds) return false;
    }
    return true;
}

}  // namespace

const std::array<code_facts, pattern_code_count>& facts_of_code(int32_t rule, game_phase phase,
                                                                int32_t side) {
    using facts_table = std::array<code_facts, pattern_code_count>;
    const auto fill = [](facts_table& table, const eval_weights& w,
                         const std::array<uint8_t, pattern_code_count>& classes, bool renju_black) {
        for (int32_t code = 0; code < pattern_code_count; ++code) {
            const auto pc = static_cast<pattern_code>(code);
            code_facts& f = table[code];
            f = code_facts{0, 0, classes[code], 0};
            // These codes keep the record set above, so a forbidden point has its class but is
            // worth 0. The test also guards combination_of, which needs every pattern below
            // pattern_kinds.
            if (!holds_patterns(pc) || f.cls == c_forbidden) continue;
            const int32_t k = combination_of(pc);
            f.value = w.mover[k];
            f.waiting = w.waiting[k];
            if (renju_black) {
                uint8_t p[4];
                for (int32_t d = 0; d < 4; ++d)
                    p[d] = pattern_in(pc, d);
                f.unsettled = maybe_double_three(p);
            }
        }
    };
    // Rules 0 and 1 in both phases, then renju's black and white.
    static const auto tables = [fill] {
        auto t = std::make_unique<std::array<facts_table, 6>>();
        for (int32_t r = 0; r < 2; ++r) {
            for (const game_phase p : {later_phase, opening_phase})
                fill((*t)[2 * r + p], weights_for(r, p), class_of_code(), false);
        }
        const eval_weights& renju = weights_for(renju_rule, later_phase);
        fill((*t)[4], renju, renju_black_class_of_code(), true);
        fill((*t)[5], renju, class_of_code(), false);
        return t;
    }();
    if (rule == renju_rule) return (*tables)[4 + side];
    // Rule 0's opening reads table 2 * 0 + 1 = 1, so the numeric order of game_phase is part of
    // the table layout.
    return (*tables)[2 * (rule == 0 ? 0 : 1) + phase];
}

int32_t evaluate(const position& pos) {
    const network* net = pos.net;
    if (net != nullptr && net->residual == 0) return net_value(pos, *net, pos.net_kept);
    const int32_t me = pos.side_to_move;
    const eval_weights& w = *pos.weights;
    int32_t v = w.tempo + pos.value_sum[me] - pos.waiting_sum[me ^ 1];
    // The weights' part is bounded before the correction is added, so that the correction still
    // counts at the edge: 21000 with a correction of -500 gives 20000 - 500 = 19500.
    if (net != nullptr)
        v = std::clamp(v, -heuristic_bound, heuristic_bound) + net_value(pos, *net, pos.net_kept);
    // Far below the proven values, whatever the board holds.
    return std::clamp(v, -heuristic_bound, heuristic_bound);
}

}  // namespace mavik::strong
