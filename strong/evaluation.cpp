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

const std::array<code_facts, pattern_code_count>& facts_of_code(int32_t rule, game_phase phase) {
    using facts_table = std::array<code_facts, pattern_code_count>;
    static const auto tables = [] {
        auto t = std::make_unique<std::array<std::array<facts_table, 2>, 2>>();
        const auto& classes = class_of_code();
        for (int32_t r = 0; r < 2; ++r) {
            for (const game_phase p : {later_phase, opening_phase}) {
                const eval_weights& w = weights_for(r, p);
                for (int32_t code = 0; code < pattern_code_count; ++code) {
                    const auto pc = static_cast<pattern_code>(code);
                    code_facts& f = (*t)[r][p][code];
                    f = code_facts{0, 0, classes[code]};
                    if (!holds_patterns(pc)) continue;
                    const int32_t k = combination_of(pc);
                    f.value = w.mover[k];
                    f.waiting = w.waiting[k];
                }
            }
        }
        return t;
    }();
    return (*tables)[rule == 0 ? 0 : 1][phase];
}

int32_t evaluate(const position& pos) {
    const int32_t me = pos.side_to_move;
    const eval_weights& w = *pos.weights;
    const int32_t v = w.tempo + pos.value_sum[me] - pos.waiting_sum[me ^ 1];
    // Far below the proven values, whatever the board holds.
    return std::clamp(v, -heuristic_bound, heuristic_bound);
}

}  // namespace mavik::strong
