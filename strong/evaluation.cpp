#include "strong/evaluation.h"

#include "strong/position.h"

namespace mavik::strong {

int32_t evaluate(const position& pos) {
    const int32_t me = pos.side_to_move;
    return pos.value_sum[me] - pos.value_sum[me ^ 1] * waiting_side_share / 100;
}

}  // namespace mavik::strong
