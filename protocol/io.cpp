#include "protocol/io.h"

#include <cstdarg>
#include <cstdio>
#include <istream>
#include <limits>
#include <ostream>

io_channels io;

namespace {

int next_byte() {
    if (io.pushed_back >= 0) {
        int c = io.pushed_back;
        io.pushed_back = -1;
        return c;
    }
    std::istream& in = *io.in;
    int c = in.get();
    if (c == std::char_traits<char>::eof()) return -1;
    return static_cast<unsigned char>(c);
}

int required_byte() {
    int c = next_byte();
    if (c < 0) stop_engine(0);
    return c;
}

void write_formatted(std::ostream& stream, const char* format, va_list args) {
    char small[256];
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(small, sizeof small, format, args);
    if (length < 0) {
        va_end(again);
        return;
    }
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

void stop_engine(int status) { throw engine_exit{status}; }

void bind_io(std::istream& in, std::ostream& out, std::ostream& err) {
    io.in = &in;
    io.out = &out;
    io.err = &err;
    io.pushed_back = -1;
}

bool is_white_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char read_char() { return static_cast<char>(required_byte()); }

void unread_char(char c) { io.pushed_back = static_cast<unsigned char>(c); }

namespace {

int skip_white_space() {
    int c = required_byte();
    while (is_white_space(c))
        c = required_byte();
    return c;
}

}  // namespace

std::string read_word(std::size_t capacity) {
    std::string word;
    int c = skip_white_space();
    while (true) {
        if (word.size() < capacity) word.push_back(static_cast<char>(c));
        c = next_byte();
        if (c < 0) break;
        if (is_white_space(c)) {
            io.pushed_back = c;
            break;
        }
    }
    return word;
}

bool read_int(int32_t& value) {
    int c = skip_white_space();
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = required_byte();
    }
    if (c < '0' || c > '9') {
        io.pushed_back = c;
        return false;
    }
    // Accumulate the magnitude with a ceiling just past the 32-bit range, so
    // any number of digits is read without overflow and then saturated.
    constexpr int64_t ceiling = int64_t{1} << 32;
    int64_t magnitude = 0;
    while (c >= '0' && c <= '9') {
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > ceiling) magnitude = ceiling;
        c = next_byte();
    }
    if (c >= 0) io.pushed_back = c;
    int64_t signed_value = negative ? -magnitude : magnitude;
    if (signed_value > std::numeric_limits<int32_t>::max()) {
        signed_value = std::numeric_limits<int32_t>::max();
    }
    if (signed_value < std::numeric_limits<int32_t>::min()) {
        signed_value = std::numeric_limits<int32_t>::min();
    }
    value = static_cast<int32_t>(signed_value);
    return true;
}

bool read_comma() {
    int c = required_byte();
    if (c == ',') return true;
    io.pushed_back = c;
    return false;
}

void discard_line() {
    int c = next_byte();
    while (c >= 0 && c != '\n')
        c = next_byte();
}

void write_out(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write_formatted(*io.out, format, args);
    va_end(args);
}

void write_err(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write_formatted(*io.err, format, args);
    va_end(args);
}

void flush_out() { io.out->flush(); }
