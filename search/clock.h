// The engine's clock: 1000 ticks per second from a steady clock. Tests
// replace the source to move time without sleeping.
#pragma once

#include <cstdint>

namespace mavik {

using clock_source = int64_t (*)();

struct engine_clock {
    clock_source source = nullptr;  // nullptr: the steady clock
};

extern engine_clock search_clock;

int64_t steady_ticks();
int64_t read_clock();

}  // namespace mavik
