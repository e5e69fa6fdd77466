// The built engine as a manager sees it: a child process fed through its
// standard input, judged by what it writes to standard output and standard
// error and by its exit status. The harness uses POSIX pipes and processes.
//
// The engine is the one built beside the tests, or the command in the
// environment variable MAVIK_ENGINE: a program and its leading arguments,
// split at spaces (".../wine64 build-windows/pbrain-mavik.exe" runs the
// Windows engine under wine); pbrain-mavik-strong likewise, or the command in
// MAVIK_STRONG_ENGINE. With MAVIK_ENGINE_LINE_END=crlf every line the
// engines write must end in "\r\n", which the harness then reads as "\n".
#if defined(_WIN32)
#include <gtest/gtest.h>

TEST(end_to_end, needs_a_posix_system) { GTEST_SKIP() << "the harness uses POSIX processes"; }
#else
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

extern char** environ;

namespace {

// A pause this long without any output from the engine counts as a hang; it
// only keeps a broken engine from blocking the suite.
constexpr int hang_ms = 120000;

// An engine under test as an argument list: the command in `variable`, or
// the program built here.
std::vector<std::string> command_from(const char* variable, const char* built) {
    const char* command = std::getenv(variable);
    if (command == nullptr || *command == '\0') return {built};
    std::vector<std::string> words;
    std::istringstream stream(command);
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

std::vector<std::string> engine_command() {
    return command_from("MAVIK_ENGINE", MAVIK_ENGINE_PATH);
}

std::vector<std::string> strong_engine_command() {
    return command_from("MAVIK_STRONG_ENGINE", MAVIK_STRONG_ENGINE_PATH);
}

bool engine_from_environment() {
    const char* command = std::getenv("MAVIK_ENGINE");
    return command != nullptr && *command != '\0';
}

bool strong_engine_from_environment() {
    const char* command = std::getenv("MAVIK_STRONG_ENGINE");
    return command != nullptr && *command != '\0';
}

bool engine_writes_crlf() {
    const char* line_end = std::getenv("MAVIK_ENGINE_LINE_END");
    return line_end != nullptr && std::string(line_end) == "crlf";
}

// The engine's output with its line ends as the tests expect them: "\r\n"
// becomes "\n" for an engine that must write "\r\n", and a bare line feed
// from such an engine is a failure.
std::string plain_line_ends(const std::string& text) {
    if (!engine_writes_crlf()) return text;
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            ADD_FAILURE() << "a line without \\r\\n at byte " << i;
        }
        plain += text[i];
    }
    return plain;
}

// One run of the engine binary with three pipes. Input queued by send() is
// written while the engine's output is read, so neither side can block the
// other however much either writes.
class engine_process {
   public:
    explicit engine_process(const std::vector<std::string>& command = engine_command()) {
        std::signal(SIGPIPE, SIG_IGN);
        int in_pipe[2];
        int out_pipe[2];
        int err_pipe[2];
        if (!make_pipe(in_pipe) || !make_pipe(out_pipe) || !make_pipe(err_pipe)) {
            ADD_FAILURE() << "pipe: " << errno;
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
        std::vector<char*> argv;
        for (const std::string& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        const int spawned = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in_pipe[0]);
        ::close(out_pipe[1]);
        ::close(err_pipe[1]);
        in_fd_ = in_pipe[1];
        out_fd_ = out_pipe[0];
        err_fd_ = err_pipe[0];
        ::fcntl(in_fd_, F_SETFL, ::fcntl(in_fd_, F_GETFL) | O_NONBLOCK);
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << command.front() << ": " << spawned;
            pid_ = -1;
        }
    }

    ~engine_process() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        for (int fd : {in_fd_, out_fd_, err_fd_}) {
            if (fd >= 0) ::close(fd);
        }
    }

    engine_process(const engine_process&) = delete;
    engine_process& operator=(const engine_process&) = delete;

    bool started() const { return pid_ > 0; }

    // Queues text for the engine's input; it is written while output is read.
    void send(const std::string& text) { pending_ += text; }

    // The next whole line of output without its line feed, or nothing when
    // the engine ended (or hung) before writing one.
    std::optional<std::string> read_line() {
        while (true) {
            const std::size_t end = out_.find('\n', line_start_);
            if (end != std::string::npos) {
                std::string line = out_.substr(line_start_, end - line_start_);
                line_start_ = end + 1;
                if (engine_writes_crlf()) {
                    if (line.empty() || line.back() != '\r') {
                        ADD_FAILURE() << "a line without \\r\\n: '" << line << "'";
                    } else {
                        line.pop_back();
                    }
                }
                return line;
            }
            if (out_fd_ < 0 || !pump(false)) return std::nullopt;
        }
    }

    // Closes the input once everything queued is written, reads both output
    // streams to their end and returns the exit status (-1 after a signal or
    // a hang).
    int finish() {
        close_after_writing_ = true;
        while (out_fd_ >= 0 || err_fd_ >= 0) {
            if (!pump(true)) break;
        }
        if (pid_ <= 0) return -1;
        if (out_fd_ >= 0 || err_fd_ >= 0) ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        ADD_FAILURE() << "engine ended by signal " << WTERMSIG(status);
        return -1;
    }

    // All output so far, including lines already taken by read_line.
    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }

   private:
    static bool make_pipe(int fds[2]) {
        if (::pipe(fds) != 0) return false;
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
        return true;
    }

    // One round of writing and reading; false when nothing moved for
    // hang_ms or every stream is closed.
    bool pump(bool waiting_for_end) {
        if (pending_.empty() && close_after_writing_ && in_fd_ >= 0) close_fd(in_fd_);
        std::array<pollfd, 3> fds{};
        nfds_t count = 0;
        if (out_fd_ >= 0) fds[count++] = pollfd{out_fd_, POLLIN, 0};
        if (err_fd_ >= 0) fds[count++] = pollfd{err_fd_, POLLIN, 0};
        if (in_fd_ >= 0 && !pending_.empty()) fds[count++] = pollfd{in_fd_, POLLOUT, 0};
        if (count == 0) return false;
        const int ready = ::poll(fds.data(), count, hang_ms);
        if (ready < 0 && errno == EINTR) return true;
        if (ready <= 0) {
            ADD_FAILURE() << "engine silent for " << hang_ms << " ms"
                          << (waiting_for_end ? " before ending" : " before a line");
            return false;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == in_fd_) {
                const ssize_t n = ::write(in_fd_, pending_.data(), pending_.size());
                if (n > 0) {
                    pending_.erase(0, static_cast<std::size_t>(n));
                } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    // The engine has ended and reads no more.
                    pending_.clear();
                    close_fd(in_fd_);
                }
            } else {
                std::string& sink = fds[i].fd == out_fd_ ? out_ : err_;
                int& fd = fds[i].fd == out_fd_ ? out_fd_ : err_fd_;
                char buffer[4096];
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0) {
                    sink.append(buffer, static_cast<std::size_t>(n));
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    close_fd(fd);
                }
            }
        }
        return true;
    }

    static void close_fd(int& fd) {
        ::close(fd);
        fd = -1;
    }

    pid_t pid_ = -1;
    int in_fd_ = -1;
    int out_fd_ = -1;
    int err_fd_ = -1;
    std::string pending_;
    bool close_after_writing_ = false;
    std::string out_;
    std::string err_;
    std::size_t line_start_ = 0;
};

struct process_run {
    int status;
    std::string out;
    std::string err;
};

// Writes all of `input`, closes the engine's input and waits for its end.
process_run run_process(const std::string& input,
                        const std::vector<std::string>& command = engine_command()) {
    engine_process engine(command);
    if (!engine.started()) return {-1, "", ""};
    engine.send(input);
    const int status = engine.finish();
    return {status, plain_line_ends(engine.out()), plain_line_ends(engine.err())};
}

// ---------------------------------------------------------------------------
// Single commands and the ways a session ends.

struct session_case {
    const char* name;
    std::string input;
    int status;
    std::string out;
    std::string err;
};

const std::string about_line =
    "name=\"mavik\", version=\"0\", author=\"Ivo Brandl\", "
    "email=\"maintainers@users.noreply.c-seed-2ad7a7bb.example\", country=\"CZ\"\n";

const session_case session_cases[] = {
    {"end_gives_status_1", "END\n", 1, "", ""},
    {"end_in_mid_game_gives_status_1", "START 15\nINFO timeout_turn 0\nBEGIN\nEND\nABOUT\n", 1,
     "OK\nMESSAGE Level...0\n7,7\n", ""},
    {"end_of_input_gives_status_0", "", 0, "", ""},
    {"end_of_input_after_a_command_gives_status_0", "START 15\n", 0, "OK\n", ""},
    {"end_of_input_inside_a_board_block_gives_status_0", "START 15\nBOARD\n7,7,1\n8,8,2\n", 0,
     "OK\n", ""},
    {"help_writes_nine_lines_to_standard_error_only", "help\n", 0, "", help_text},
    {"overlong_word_ending_in_END_is_one_unknown_word", std::string(27, 'A') + "END\n", 0,
     "UNKNOWN command 'AAAAAAAAAAAAAAA'\n", ""},
    {"about_without_a_final_line_feed_is_answered", "ABOUT", 0, about_line, ""},
    {"about_with_carriage_returns_is_answered", "ABOUT\r\nEND\r\n", 1, about_line, ""},
    // Ctrl-Z is a byte like any other, not the end of the input.
    {"ctrl_z_is_an_unknown_word_not_the_end_of_input", "ABOUT\n\x1a\nABOUT\n\x1a", 0,
     about_line + "UNKNOWN command '\x1a'\n" + about_line + "UNKNOWN command '\x1a'\n", ""},
    {"ctrl_z_inside_a_word_is_part_of_it", "AB\x1aOUT\nABOUT\n", 0,
     "UNKNOWN command 'AB\x1aOUT'\n" + about_line, ""},
    {"no_move_on_a_board_without_cells_gives_status_1",
     "RESTART\nINFO timeout_turn 0\nBOARD\nDONE\n", 1, "OK\nMESSAGE Level...0\nERROR None move!\n",
     ""},
};

class session : public ::testing::TestWithParam<session_case> {};

TEST_P(session, writes_its_lines_and_ends_with_its_status) {
    const session_case& c = GetParam();
    const process_run run = run_process(c.input);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(end_to_end, session, ::testing::ValuesIn(session_cases),
                         [](const ::testing::TestParamInfo<session_case>& info) {
                             return std::string(info.param.name);
                         });

TEST(end_to_end, help_lines_each_name_a_command_word) {
    const process_run run = run_process("help\n");
    const std::vector<std::string> lines = split_lines(run.err);
    ASSERT_EQ(lines.size(), 9u);
    const char* const words[9] = {"START", "BEGIN", "INFO",    "BOARD", "TURN",
                                  "END",   "ABOUT", "RESTART", "help"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].substr(0, lines[i].find_first_of(" \t")), words[i]) << lines[i];
    }
}

// Far more output on both streams than a pipe holds, while input is still
// being written: every command is answered, in order.
TEST(end_to_end, long_session_is_answered_command_for_command) {
    constexpr int repeats = 5000;
    std::string input;
    for (int i = 0; i < repeats; ++i)
        input += "ABOUT\nhelp\n";
    const process_run run = run_process(input + "END\n");
    EXPECT_EQ(run.status, 1);
    std::string expected_out;
    std::string expected_err;
    for (int i = 0; i < repeats; ++i) {
        expected_out += about_line;
        expected_err += help_text;
    }
    EXPECT_TRUE(run.out == expected_out) << run.out.size() << " bytes on standard output";
    EXPECT_TRUE(run.err == expected_err) << run.err.size() << " bytes on standard error";
}

// ---------------------------------------------------------------------------
// Whole games against a simple deterministic opponent.

struct point {
    int32_t x;
    int32_t y;
};

// The test's own copy of the board: 1 the engine, 2 the opponent.
class game_board {
   public:
    explicit game_board(int32_t size) : size_(size), cells_(size * size, 0) {}

    int32_t size() const { return size_; }
    bool inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < size_ && y < size_; }
    int32_t at(int32_t x, int32_t y) const { return inside(x, y) ? cells_[x * size_ + y] : -1; }
    bool empty(int32_t x, int32_t y) const { return at(x, y) == 0; }
    void put(point m, int32_t side) {
        cells_[m.x * size_ + m.y] = side;
        ++stones_;
    }
    bool full() const { return stones_ == size_ * size_; }

    // True when the stone on m is part of five or more in a row.
    bool makes_five(point m) const {
        const int32_t side = at(m.x, m.y);
        constexpr int32_t directions[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
        for (const auto& d : directions) {
            int32_t run = 1;
            for (int32_t s = -1; s <= 1; s += 2) {
                int32_t x = m.x + s * d[0];
                int32_t y = m.y + s * d[1];
                while (at(x, y) == side) {
                    ++run;
                    x += s * d[0];
                    y += s * d[1];
                }
            }
            if (run >= 5) return true;
        }
        return false;
    }

    // The most stones of `side` in one five-cell window through m that holds
    // no stone of the other side (0 when no such window fits on the board).
    int32_t best_window(point m, int32_t side) const {
        constexpr int32_t directions[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
        int32_t best = 0;
        for (const auto& d : directions) {
            for (int32_t start = -4; start <= 0; ++start) {
                int32_t count = 0;
                bool open = true;
                for (int32_t i = start; i < start + 5 && open; ++i) {
                    const int32_t v = at(m.x + i * d[0], m.y + i * d[1]);
                    if (v == side) {
                        ++count;
                    } else if (v != 0) {
                        open = false;
                    }
                }
                if (open && count > best) best = count;
            }
        }
        return best;
    }

   private:
    int32_t size_;
    std::vector<int32_t> cells_;
    int32_t stones_ = 0;
};

constexpr int32_t engine_side = 1;
constexpr int32_t opponent_side = 2;

// The opponent is greedy: for each empty cell it counts the most stones of
// either side in a five-cell window through the cell that the other side has
// not blocked. It completes its own five, else blocks the engine's, else
// blocks an engine window of three unless it has one of its own, else
// extends its best window; ties go to the first cell in scan order.
point opponent_move(const game_board& board) {
    point best{-1, -1};
    std::array<int32_t, 5> best_key{};
    for (int32_t x = 0; x < board.size(); ++x) {
        for (int32_t y = 0; y < board.size(); ++y) {
            if (!board.empty(x, y)) continue;
            const int32_t attack = board.best_window({x, y}, opponent_side);
            const int32_t defence = board.best_window({x, y}, engine_side);
            const std::array<int32_t, 5> key{attack == 4, defence == 4, defence >= 3 && attack < 3,
                                             attack, defence};
            if (best.x < 0 || key > best_key) {
                best = point{x, y};
                best_key = key;
            }
        }
    }
    return best;
}

// Reads the engine's answer up to its move line; notices may come first.
std::optional<point> read_engine_move(engine_process& engine) {
    while (auto line = engine.read_line()) {
        if (line->rfind("MESSAGE ", 0) == 0) continue;
        int x = 0;
        int y = 0;
        char tail = 0;
        if (std::sscanf(line->c_str(), "%d,%d%c", &x, &y, &tail) == 2 &&
            *line == std::to_string(x) + "," + std::to_string(y)) {
            return point{x, y};
        }
        ADD_FAILURE() << "expected a move line, got '" << *line << "'";
        return std::nullopt;
    }
    ADD_FAILURE() << "the engine wrote no move line";
    return std::nullopt;
}

enum class game_end { engine_five, opponent_five, full_board, broken };

struct game_case {
    const char* name;
    int32_t size;
    bool engine_opens;
    point first_opponent_move;
};

// Plays one game at level 0 to its end, checking every engine move.
game_end play_game(engine_process& engine, const game_case& c, int32_t& engine_moves) {
    game_board board(c.size);
    engine.send("START " + std::to_string(c.size) + "\nINFO timeout_turn 0\n");
    if (engine.read_line() != "OK") return game_end::broken;
    if (engine.read_line() != "MESSAGE Level...0") return game_end::broken;

    std::optional<point> previous;
    if (c.engine_opens) engine.send("BEGIN\n");
    while (true) {
        if (c.engine_opens || previous) {
            const std::optional<point> reply = read_engine_move(engine);
            if (!reply) return game_end::broken;
            EXPECT_TRUE(board.inside(reply->x, reply->y)) << reply->x << "," << reply->y;
            EXPECT_TRUE(board.empty(reply->x, reply->y)) << reply->x << "," << reply->y;
            if (!board.empty(reply->x, reply->y)) return game_end::broken;
            if (c.engine_opens && engine_moves == 0) {
                const int32_t centre = (c.size - 1) / 2;
                EXPECT_TRUE(reply->x == centre && reply->y == centre)
                    << "BEGIN played " << reply->x << "," << reply->y;
            }
            board.put(*reply, engine_side);
            ++engine_moves;
            if (board.makes_five(*reply)) return game_end::engine_five;
            if (board.full()) return game_end::full_board;
        }
        const point m = previous ? opponent_move(board) : c.first_opponent_move;
        board.put(m, opponent_side);
        previous = m;
        if (board.makes_five(m)) return game_end::opponent_five;
        if (board.full()) return game_end::full_board;
        engine.send("TURN " + std::to_string(m.x) + "," + std::to_string(m.y) + "\n");
    }
}

const game_case game_cases[] = {
    {"opponent_opens_on_15_lines", 15, false, {5, 8}},
    {"engine_opens_on_20_lines", 20, true, {8, 11}},
    {"opponent_opens_in_the_far_corner_of_20_lines", 20, false, {19, 19}},
};

class whole_game : public ::testing::TestWithParam<game_case> {};

TEST_P(whole_game, engine_plays_legal_moves_and_beats_a_greedy_opponent) {
    const game_case& c = GetParam();
    engine_process engine;
    ASSERT_TRUE(engine.started());
    int32_t engine_moves = 0;
    const game_end end = play_game(engine, c, engine_moves);
    EXPECT_EQ(end, game_end::engine_five) << "after " << engine_moves << " engine moves";
    engine.send("END\n");
    EXPECT_EQ(engine.finish(), 1);
    EXPECT_EQ(engine.err(), "");
}

INSTANTIATE_TEST_SUITE_P(end_to_end, whole_game, ::testing::ValuesIn(game_cases),
                         [](const ::testing::TestParamInfo<game_case>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// A manager's opening: settings, an empty BOARD block, then a set position.

TEST(end_to_end, manager_opening_with_an_empty_board_block_gets_the_centre) {
    engine_process engine;
    ASSERT_TRUE(engine.started());
    engine.send(
        "START 15\n"
        "INFO timeout_turn 1000\n"
        "INFO timeout_match 180000\n"
        "INFO time_left 180000\n"
        "INFO max_memory 83886080\n"
        "INFO game_type 1\n"
        "INFO rule 1\n"
        "INFO folder /tmp/manager files\n"
        "BOARD\n"
        "DONE\n");
    EXPECT_EQ(engine.read_line(), "OK");
    // The first move of the game calibrates (a level line, the benchmark's
    // value line, the chosen level); the centre itself is played unsearched,
    // so no value line stands between the chosen level and the move.
    std::vector<std::string> notices;
    std::optional<std::string> line;
    while ((line = engine.read_line()) && line->rfind("MESSAGE ", 0) == 0)
        notices.push_back(*line);
    EXPECT_EQ(line, "7,7");
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.front(), "MESSAGE Level...0");
    EXPECT_EQ(notices.back().rfind("MESSAGE Level...", 0), 0u) << notices.back();

    // The manager then sets a position of its own on a fresh board.
    engine.send(
        "RESTART\n"
        "BOARD\n"
        "7,7,1\n"
        "8,8,2\n"
        "8,7,1\n"
        "DONE\n");
    EXPECT_EQ(engine.read_line(), "OK");
    game_board board(15);
    board.put({7, 7}, opponent_side);
    board.put({8, 8}, engine_side);
    board.put({8, 7}, opponent_side);
    const std::optional<point> reply = read_engine_move(engine);
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(board.inside(reply->x, reply->y)) << reply->x << "," << reply->y;
    EXPECT_TRUE(board.empty(reply->x, reply->y)) << reply->x << "," << reply->y;

    engine.send("END\n");
    EXPECT_EQ(engine.finish(), 1);
    EXPECT_EQ(engine.err(), "");
}

// ---------------------------------------------------------------------------
// pbrain-mavik-strong: on every stream it answers as pbrain-mavik does once
// told INFO deep_search 2, so it starts in the strong search, and keeps it
// across games until INFO deep_search hands the moves to another search.

struct strong_start_case {
    const char* name;
    std::string input;
    bool levels_play;  // whether the levels choose a move (and write Level notices)
};

const strong_start_case strong_start_cases[] = {
    {"a_position_then_a_move",
     "START 15\nINFO max_node 2000\nBOARD\n7,7,1\n8,8,2\n7,8,1\nDONE\nTURN 6,6\n", false},
    {"begin_plays_the_centre", "START 16\nINFO max_node 2000\nBEGIN\nTURN 8,8\n", false},
    {"start_and_restart_keep_the_search",
     "START 15\nINFO max_node 2000\nBOARD\n7,7,1\nDONE\nSTART 20\nTURN 9,9\nRESTART\nBOARD\n"
     "9,9,1\n10,10,2\nDONE\n",
     false},
    {"a_refused_value_keeps_the_search",
     "START 15\nINFO deep_search 3\nINFO max_node 2000\nBOARD\n7,7,1\nDONE\n", false},
    {"deep_search_0_hands_the_moves_to_the_levels",
     "START 15\nINFO max_node 2000\nBOARD\n7,7,1\nDONE\nINFO deep_search 0\nINFO timeout_turn 0\n"
     "TURN 6,6\n",
     true},
    {"deep_search_1_then_2_switch_to_the_deep_mode_and_back",
     "START 15\nINFO max_node 2000\nBOARD\n7,7,1\nDONE\nINFO deep_search 1\nTURN 6,6\n"
     "INFO deep_search 2\nTURN 5,5\n",
     false},
};

class strong_start : public ::testing::TestWithParam<strong_start_case> {};

TEST_P(strong_start, answers_as_the_engine_told_deep_search_2) {
    if (engine_from_environment() != strong_engine_from_environment()) {
        GTEST_SKIP() << "MAVIK_ENGINE and MAVIK_STRONG_ENGINE name engines of one build together";
    }
    const strong_start_case& c = GetParam();
    const process_run strong = run_process(c.input, strong_engine_command());
    const process_run told = run_process("INFO deep_search 2\n" + c.input);
    EXPECT_EQ(strong.status, 0);
    EXPECT_EQ(told.status, 0);
    EXPECT_EQ(without_depth_times(strong.out), without_depth_times(told.out));
    EXPECT_EQ(strong.err, "");
    EXPECT_EQ(told.err, "");
    // Only the levels calibrate: a Level notice means they chose a move.
    EXPECT_EQ(strong.out.find("MESSAGE Level...") != std::string::npos, c.levels_play)
        << strong.out;
}

INSTANTIATE_TEST_SUITE_P(end_to_end, strong_start, ::testing::ValuesIn(strong_start_cases),
                         [](const ::testing::TestParamInfo<strong_start_case>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// An address-space limit: the engine thread's stack shrinks to fit it, and
// the engine answers as it does without the limit.

#if defined(__SANITIZE_ADDRESS__)
#define MAVIK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MAVIK_ADDRESS_SANITIZER 1
#endif
#endif

struct memory_limit_case {
    const char* name;
    int kibibytes;  // as `ulimit -v` takes it
};

// 200000 KiB holds the full stack; 40000 KiB refuses 64 MiB and holds 16.
const memory_limit_case memory_limit_cases[] = {
    {"limit_of_200000_kibibytes", 200000},
    {"limit_of_40000_kibibytes", 40000},
};

class memory_limit : public ::testing::TestWithParam<memory_limit_case> {};

TEST_P(memory_limit, engine_starts_and_answers_as_without_it) {
#if defined(MAVIK_ADDRESS_SANITIZER)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any such limit";
#endif
    if (engine_from_environment()) GTEST_SKIP() << "the limit applies to the engine built here";
    const std::string input =
        "ABOUT\nSTART 15\nINFO timeout_turn 0\nBEGIN\nTURN 8,8\nTURN 6,8\nTURN 8,6\n"
        "START 20\nINFO timeout_turn 0\nBOARD\n9,9,1\n10,10,2\n8,10,1\nDONE\nTURN 11,11\nEND\n";
    const process_run free_run = run_process(input);
    const std::string limit = std::to_string(GetParam().kibibytes);
    const process_run limited_run = run_process(
        input, {"/bin/sh", "-c", "ulimit -v " + limit + " && exec \"$0\"", MAVIK_ENGINE_PATH});
    EXPECT_EQ(limited_run.err, "");
    EXPECT_EQ(limited_run.status, 1);
    EXPECT_EQ(limited_run.out, free_run.out);
    EXPECT_EQ(split_lines(limited_run.out).size(), 16u) << limited_run.out;
}

INSTANTIATE_TEST_SUITE_P(end_to_end, memory_limit, ::testing::ValuesIn(memory_limit_cases),
                         [](const ::testing::TestParamInfo<memory_limit_case>& info) {
                             return std::string(info.param.name);
                         });

// Below 16 MiB no engine thread fits: the engine says so and ends.
TEST(end_to_end, a_limit_that_holds_no_engine_stack_ends_the_engine_before_any_command) {
#if defined(MAVIK_ADDRESS_SANITIZER)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any such limit";
#endif
    if (engine_from_environment()) GTEST_SKIP() << "the limit applies to the engine built here";
    const struct {
        const char* path;
        const char* name;
    } engines[] = {
        {MAVIK_ENGINE_PATH, "pbrain-mavik"},
        {MAVIK_STRONG_ENGINE_PATH, "pbrain-mavik-strong"},
    };
    for (const auto& engine : engines) {
        const process_run run = run_process(
            "ABOUT\n", {"/bin/sh", "-c", "ulimit -v 12000 && exec \"$0\"", engine.path});
        EXPECT_EQ(run.status, 1) << engine.name;
        EXPECT_EQ(run.out, "") << engine.name;
        EXPECT_EQ(run.err, std::string(engine.name) + ": cannot start the engine thread\n");
    }
}

}  // namespace
#endif
