/*
 * Reads time in milliseconds from the installed source or the steady clock; only differences
 * between readings mean anything.
 */
#include "search/clock.h"

#include <chrono>

namespace mavik {

engine_clock search_clock;

int64_t steady_ticks() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t read_clock() { return search_clock.source ? search_clock.source() : steady_ticks(); }

}  // namespace mavik
