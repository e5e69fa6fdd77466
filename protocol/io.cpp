/*
 * Turns the bound input stream into bytes, words, numbers and lines for the command handlers.
 * Every read goes through next_byte, which serves the one put-back byte before touching the stream
 * and gives -1 at the end. The token readers start with required_byte, which stops the engine
 * there, while the line readers accept the end. bind_io must run first, since the stream pointer
 * starts out null.
 */
#include "protocol/io.h"

#include <istream>
#include <limits>
#include <ostream>

namespace mavik {

input_channel input;

namespace {

int next_byte() {
    if (input.pushed_back >= 0) {
        int c = input.pushed_back;
        input.pushed_back = -1;
        return c;
    }
    std::istream& in = *input.in;
    int c = in.get();
    if (c == std::char_traits<char>::eof()) return -1;
    return static_cast<unsigned char>(c);
}

int required_byte() {
    int c = next_byte();
    if (c < 0) stop_engine(0);
    return c;
}

}  // namespace

void bind_io(std::istream& in, std::ostream& out, std::ostream& err) {
    input.in = &in;
    input.pushed_back = -1;
    output.out = &out;
    output.err = &err;
}

bool is_white_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char read_char() { return static_cast<char>(required_byte()); }

// The cast keeps the byte in 0..255: where char is signed, byte 0xFF would otherwise become -1,
// which means that nothing is put back.
void unread_char(char c) { input.pushed_back = static_cast<unsigned char>(c); }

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
            // The white space goes back because it may be the line feed: a discard_line after the
            // word would otherwise drop the whole next line.
            input.pushed_back = c;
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
        input.pushed_back = c;
        return false;
    }
    // Accumulate the magnitude with a ceiling just past the 32-bit range, so
    // any number of digits is read without overflow and then saturated.
    constexpr int64_t ceiling = int64_t{1} << 32;
    int64_t magnitude = 0;
    while (c >= '0' && c <= '9') {
        magnitude = magnitude * 10 + (c - '0');
        // The cap is applied at each digit, so the product stays far inside 64 bits. For
        // -3000000000 the magnitude is kept whole and the lower clamp below gives -2147483648.
        if (magnitude > ceiling) magnitude = ceiling;
        c = next_byte();
    }
    if (c >= 0) input.pushed_back = c;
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
    input.pushed_back = c;
    return false;
}

void discard_line() {
    int c = next_byte();
    while (c >= 0 && c != '\n')
        c = next_byte();
}

std::string read_rest_of_line(std::size_t capacity, bool* ended) {
    std::string line;
    int c = next_byte();
    while (c >= 0 && c != '\n') {
        if (line.size() < capacity) line.push_back(static_cast<char>(c));
        c = next_byte();
    }
    // True also when bytes came before the end, as in a last line without a line feed.
    if (ended != nullptr) *ended = c < 0;
    return line;
}

}  // namespace mavik
