// pbrain-mavik: a gomoku engine driven by a tournament manager through
// standard input and output. The command line is ignored.
#include <iostream>

#include "protocol/command_loop.h"
#include "protocol/engine_thread.h"

namespace {

void run_standard_streams(void* status) {
    *static_cast<int*>(status) = mavik::run_engine(std::cin, std::cout, std::cerr);
}

}  // namespace

int main() {
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    int status = 0;
    if (!mavik::run_on_engine_stack(run_standard_streams, &status)) {
        std::cerr << "pbrain-mavik: cannot start the engine thread\n";
        return 1;
    }
    return status;
}
