// The engine's one input reader.
//
// Every handler reads through these functions so that all of them agree on
// what a word, a number and a line are:
//   word    leading white space skipped (line ends included, '\r' is white
//           space), then bytes up to the next white space, which stays unread
//   number  leading white space skipped, optional sign, decimal digits; the
//           first byte that cannot continue the number stays unread; values
//           beyond 32 bits are read whole and saturated
//   comma   a literal ',' as the very next byte
// One byte of push-back is kept. A read that meets the end of input (or a
// read error) before it has what it reads ends the engine with status 0.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "core/engine_exit.h"
#include "core/output.h"

namespace mavik {

// The stream the engine reads its commands from. main binds it to standard
// input; tests bind it to in-memory streams.
struct input_channel {
    std::istream* in = nullptr;
    int pushed_back = -1;  // the byte put back, or -1 when there is none
};

extern input_channel input;

// Binds the reader and the writer (core/output.h) to the given streams.
void bind_io(std::istream& in, std::ostream& out, std::ostream& err);

bool is_white_space(int c);

// Reads one byte; ends the engine at the end of input.
char read_char();
// Puts back the byte just read; the next read returns it.
void unread_char(char c);

// Reads a word of at most `capacity` bytes. A longer word is read whole and
// only its first `capacity` bytes are kept, so its tail is never taken for a
// further word.
std::string read_word(std::size_t capacity);

// Reads a decimal integer; false when no digit stands where one must (the
// offending byte stays unread).
bool read_int(int32_t& value);

// Reads the ',' between two numbers; false (the byte stays unread) when the
// next byte is something else.
bool read_comma();

// Drops the rest of the line through its line feed; stops quietly at the end
// of input, where the next read then ends the engine.
void discard_line();

// Reads the rest of the line through its line feed (not kept), keeping at
// most `capacity` bytes; stops quietly at the end of input, like
// discard_line, and then sets *ended when given.
std::string read_rest_of_line(std::size_t capacity, bool* ended = nullptr);

}  // namespace mavik
