/*
 * Turns the input into handler calls and the engine's end into an exit status. run_engine binds
 * the streams and enters command_loop, which has no exit of its own: an engine_exit exception
 * unwinds it. Handlers work on process-wide records, so a second run in the same process needs
 * reset_engine first to start afresh.
 */
#include "protocol/command_loop.h"

#include <cstring>
#include <ostream>
#include <string>

#include "analysis/generate_moves.h"
#include "core/cell_keys.h"
#include "core/settings.h"
#include "diagnostics/printers.h"
#include "protocol/game_commands.h"
#include "protocol/game_record.h"
#include "protocol/game_settings.h"
#include "protocol/gui_commands.h"
#include "protocol/io.h"
#include "protocol/position_entry.h"
#include "search/clock.h"
#include "search/levels.h"
#include "search/memory_bound.h"
#include "search/search_budget.h"
#include "search/trans_tree.h"
#include "strong/search_watch.h"

namespace mavik {

// Matching is case-sensitive: "help" is found here, "HELP" is not. The header repeats the size 9,
// so a new entry changes both.
const command command_table[9] = {
    {"START", cmd_start}, {"BEGIN", cmd_begin},     {"INFO", cmd_info},
    {"BOARD", cmd_board}, {"TURN", cmd_turn},       {"END", cmd_end},
    {"ABOUT", cmd_about}, {"RESTART", cmd_restart}, {"help", cmd_help},
};

const char* const help_lines[9] = {
    "START [size]\tPrepare game on board of size 'size'",
    "BEGIN\tStart game (AI begin)",
    "INFO [key] [value]\tInfo and set parameters of game",
    "BOARD\tPrepare position (terminte DONE)",
    "TURN [i,j]\tOpponont move",
    "END\tEnd program",
    "ABOUT\tAbout of game",
    "RESTART\tRestart game",
    "help\tThis help",
};

void command_loop() {
    while (true) {
        // Sends the last reply before the read below can block waiting for the manager's next
        // command.
        flush_out();
        // The word is read whole; the tournament commands and UNKNOWN see
        // its first command_word_capacity bytes, the GUI's longer words more.
        const std::string long_word = read_word(gui_word_capacity);
        const std::string word = long_word.substr(0, command_word_capacity);
        const command* found = nullptr;
        for (const command& entry : command_table) {
            // Byte for byte: a word holding a NUL byte matches nothing.
            if (word == entry.word) {
                found = &entry;
                break;
            }
        }
        // The table is searched first, so a GUI command cannot replace a tournament one.
        if (found == nullptr && settings.deep_search == search_strong)
            found = find_gui_command(long_word);
        if (found == nullptr) {
            write_out("UNKNOWN command '%s'\n", word.c_str());
            // Otherwise the arguments would be read as commands: after "FOO 7,7", "7,7" would come
            // next.
            discard_line();
            continue;
        }
        found->handler();
    }
}

int32_t cmd_help() {
    for (const char* line : help_lines)
        write_err("%s\n", line);
    return 0;
}

int32_t cmd_about() {
    discard_line();
    write_out(
        "name=\"mavik\", version=\"0\", author=\"Ivo Brandl\", "
        "email=\"maintainers@users.noreply.c-seed-2ad7a7bb.example\", country=\"CZ\"\n");
    return 0;
}

int32_t cmd_end() { stop_engine(1); }

void reset_engine() {
    reset_game_record();
    reset_settings();
    reset_levels();
    // Overrides of the budget or clock are lost here, so a caller sets its own after this call, as
    // the fuzzer does.
    budget = search_budget{};
    reset_hash_keys();
    search_clock = engine_clock{};
    diagnostics = diagnostics_state{};
    generator = generator_choice{};
    reset_node_pool();
    // Must follow reset_settings, whose values decide the bound.
    apply_memory_bound();  // the start search's, as at process start
    strong::clear_search_stop();
    strong::clear_watch_hook();
}

int run_engine(std::istream& in, std::ostream& out, std::ostream& err) {
    bind_io(in, out, err);
    prepare_node_pool();
    int status = 0;
    try {
        command_loop();
    } catch (const engine_exit& exit) {
        status = exit.status;
    }
    // Sends what the last command wrote, as the loop flushes only before reading a word.
    out.flush();
    err.flush();
    return status;
}

}  // namespace mavik
