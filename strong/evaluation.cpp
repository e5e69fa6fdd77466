#include "strong/evaluation.h"

#include <algorithm>
#include <memory>

#include "strong/position.h"

namespace mavik::strong {

const std::array<code_facts, pattern_code_count>& facts_of_code() {
    static const auto table = [] {
        auto t = std::make_unique<std::array<code_facts, pattern_code_count>>();
        const auto& classes = class_of_code();
        for (int32_t code = 0; code < pattern_code_count; ++code) {
            const auto pc = static_cast<pattern_code>(code);
            (*t)[code] =
                code_facts{cell_value(pc), cell_value(pc, waiting_line_weight), classes[code]};
        }
        return t;
    }();
    return *table;
}

int32_t evaluate(const position& pos) {
    const int32_t me = pos.side_to_move;
    int32_t v = pos.value_sum[me] - pos.waiting_sum[me ^ 1];
    for (int32_t k = c_two; k < c_flex_four; ++k) {
        v += pos.class_count[me][k] * mover_class_bonus[k] -
             pos.class_count[me ^ 1][k] * waiting_class_bonus[k];
    }
    // Far below the proven values, whatever the board holds.
    return std::clamp(v, -heuristic_bound, heuristic_bound);
}

}  // namespace mavik::strong
