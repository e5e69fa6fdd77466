/*
 * Formats each message in full, then writes it to the bound stream in one call. Both channels
 * start null, so they must be bound before the first write.
 */
#include "core/output.h"

#include <cstdarg>
#include <cstdio>
#include <ostream>
#include <string>

namespace mavik {

output_channels output;

namespace {

void write_formatted(std::ostream& stream, const char* format, va_list args) {
    char small[256];
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    int length = std::vsnprintf(small, sizeof small, format, args);
    if (length < 0) {
        va_end(again);
        return;
    }
    // A length of 255 still fits beside the closing NUL; 256 would be cut short, so it takes the
    // second pass.
    if (static_cast<std::size_t>(length) < sizeof small) {
        stream.write(small, length);
    } else {
        std::string large(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(large.data(), large.size(), format, again);
        stream.write(large.data(), length);
    }
    va_end(again);
}

}  // namespace

void write_out(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write_formatted(*output.out, format, args);
    va_end(args);
}

void write_err(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write_formatted(*output.err, format, args);
    va_end(args);
}

void flush_out() { output.out->flush(); }

}  // namespace mavik
