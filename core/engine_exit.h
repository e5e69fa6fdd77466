// The engine's one way to end: a fatal stop, END or the end of input throws
// engine_exit, which the entry point (or a test) catches; it flushes the
// output and returns the status.
#pragma once

namespace mavik {

struct engine_exit {
    int status;
};

[[noreturn]] void stop_engine(int status);

}  // namespace mavik
