// The engine's one output writer: printf-style lines to its output stream
// (replies and notices) and its error stream (help and fatal stops). The
// entry point binds them to the standard streams, tests to in-memory ones.
#pragma once

#include <iosfwd>

namespace mavik {

struct output_channels {
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;
};

extern output_channels output;

#if defined(__GNUC__)
#define MAVIK_PRINTF_FORMAT __attribute__((format(printf, 1, 2)))
#else
#define MAVIK_PRINTF_FORMAT
#endif

// Formatted output, as printf would write it.
void write_out(const char* format, ...) MAVIK_PRINTF_FORMAT;
void write_err(const char* format, ...) MAVIK_PRINTF_FORMAT;
void flush_out();

}  // namespace mavik
