// Depth-limited negamax with a fail-hard window over the generator's
// candidates. Values are from the side to move: 1024 - depth a win at once,
// depth - 1024 a loss, -512 no candidate, else the static score or a bound.
// Every expanded node stores -value keyed by (-beta, -alpha), which is the
// key its parent looks it up with, so a hit needs no negation.
#pragma once

#include <cstdint>

#include "analysis/position.h"

namespace mavik {

constexpr int32_t win_value = 1024;
constexpr int32_t no_candidate_value = -512;

int32_t alpha_beta(position& p, int32_t player, int32_t depth, int32_t alpha, int32_t beta,
                   int32_t tag);

}  // namespace mavik
