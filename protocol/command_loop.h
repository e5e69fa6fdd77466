// The command loop: flush, read a command word, run its handler to
// completion, repeat. Handlers read their own arguments from the same input
// and return 0 on success, -1 after reporting an error; the loop ignores the
// result. The engine ends only through END, the end of input or a fatal stop.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace mavik {

using command_handler = int32_t (*)();

struct command {
    const char* word;
    command_handler handler;
};

constexpr int32_t command_word_capacity = 15;
// The GUI's command words (protocol/gui_commands.h) run longer.
constexpr int32_t gui_word_capacity = 31;

extern const command command_table[9];
extern const char* const help_lines[9];

[[noreturn]] void command_loop();

int32_t cmd_help();
int32_t cmd_about();
int32_t cmd_end();

// Puts every process-wide record back to its state at process start.
void reset_engine();

// Runs the command loop on the given streams until the engine ends and
// returns its exit status, with the output flushed.
int run_engine(std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace mavik
