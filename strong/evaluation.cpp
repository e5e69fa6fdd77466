#include "strong/evaluation.h"

#include <algorithm>
#include <memory>

#include "strong/position.h"

namespace mavik::strong {

const std::array<int16_t, pattern_code_count>& value_of_code() {
    static const auto table = [] {
        auto t = std::make_unique<std::array<int16_t, pattern_code_count>>();
        for (int32_t code = 0; code < pattern_code_count; ++code)
            (*t)[code] = cell_value(static_cast<pattern_code>(code));
        return t;
    }();
    return *table;
}

const std::array<int16_t, pattern_code_count>& waiting_value_of_code() {
    static const auto table = [] {
        auto t = std::make_unique<std::array<int16_t, pattern_code_count>>();
        for (int32_t code = 0; code < pattern_code_count; ++code)
            (*t)[code] = cell_value(static_cast<pattern_code>(code), waiting_line_weight);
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
