// One engine as the manager runs it: a child process started from a command
// line (through /bin/sh, in a process group of its own) with pipes on its
// standard input, output and error.
//
//   to_write     bytes queued for its input, written as the pipe takes them
//   from_engine  bytes read from its output that do not yet form a whole line
//   error_tail   the last bytes it wrote to standard error, for reports
//   peak_kib     the highest resident memory seen (VmHWM while it runs, the
//                maximum resident set size once it has ended)
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mavik::match {

struct engine_process {
    std::string command;
    pid_t pid = -1;
    int in_fd = -1;
    int out_fd = -1;
    int err_fd = -1;
    std::string to_write;
    std::string from_engine;
    std::string error_tail;
    int64_t peak_kib = 0;
    bool ended = false;
    bool exited_by_itself = false;  // it ended before end_engine had to kill it
    int wait_status = 0;            // as waitpid reports it, once ended
};

// Starts the command; false (with `error` set) when it cannot be started.
bool start_engine(engine_process& engine, const std::string& command, std::string& error);

// Queues text for the engine's input.
void send_text(engine_process& engine, const std::string& text);

// Takes the next whole line of output (without its line feed), if any.
std::optional<std::string> take_line(engine_process& engine);

// True once the engine's output is closed and every whole line taken.
bool output_closed(const engine_process& engine);

// Writes queued input and reads whatever the engines wrote, waiting at most
// `wait_ms` for something to happen.
void pump(const std::vector<engine_process*>& engines, int64_t wait_ms);

// Reads the engine's peak memory while it runs.
void sample_memory(engine_process& engine);

// Waits up to `wait_ms` for the engine to end on its own, then kills its
// process group; collects its status and peak memory. Safe to call twice.
void end_engine(engine_process& engine, int64_t wait_ms);

// How the engine ended, in words ("exited with status 3", "killed by signal 11").
std::string ending_text(const engine_process& engine);

int64_t now_ms();

}  // namespace mavik::match
