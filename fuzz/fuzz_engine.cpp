// mavik-fuzz: the engine's whole command loop on each input, in-process,
// with the engine state reset between inputs. Built with libFuzzer,
// AddressSanitizer and UndefinedBehaviorSanitizer (cmake -DMAVIK_FUZZ=ON
// with clang). The end of an input, END and every fatal stop end a run as
// they end the engine; what the engine writes is dropped.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "protocol/command_loop.h"
#include "protocol/engine_thread.h"
#include "search/clock.h"
#include "search/search_budget.h"

namespace {

int64_t clock_ticks = 0;

// Each reading lies 10^12 ticks (over thirty years) after the last. The
// calibration then measures less than one node a second and picks level 0
// whatever timeout_turn says, so every search stays a level-0 search and
// the fuzzer spends its time on the input handling. The deep mode stops at
// its first check past level 0 by that clock; under a node budget, which
// takes the clock's place, at most_nodes.
int64_t leaping_clock() {
    clock_ticks += 1000000000000;
    return clock_ticks;
}

void run_input(void* context) {
    std::istringstream in(*static_cast<const std::string*>(context));
    std::ostringstream out;
    std::ostringstream err;
    mavik::run_engine(in, out, err);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    mavik::reset_engine();
    clock_ticks = 0;
    mavik::search_clock.source = leaping_clock;
    mavik::budget.most_nodes = 20000;
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The search follows forced lines far deeper than a default stack holds.
    if (!mavik::run_on_engine_stack(run_input, const_cast<std::string*>(&input))) __builtin_trap();
    mavik::reset_engine();
    return 0;
}
