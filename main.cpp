// pbrain-mavik: a gomoku engine driven by a tournament manager through
// standard input and output. The command line is ignored.
#include <iostream>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "protocol/command_loop.h"
#include "protocol/engine_thread.h"

namespace {

void run_standard_streams(void* status) {
    *static_cast<int*>(status) = mavik::run_engine(std::cin, std::cout, std::cerr);
}

}  // namespace

int main() {
#if defined(_WIN32)
    // The C runtime's text mode ends the input at a Ctrl-Z byte; the reader
    // takes every byte as it comes and already treats '\r' as white space.
    // The output stays in text mode, so replies end in the platform's "\r\n".
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    int status = 0;
    if (!mavik::run_on_engine_stack(run_standard_streams, &status)) {
        std::cerr << "pbrain-mavik: cannot start the engine thread\n";
        return 1;
    }
    return status;
}
