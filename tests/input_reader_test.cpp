// Standard input read on a thread of its own: the command loop sees exactly
// the bytes written, in order, however they come; while the strong search
// thinks, yxstop (and END) stop it, and every other line waits its turn.
// The engine here reads a pipe the test writes from another thread.
#if defined(_WIN32)
#include <gtest/gtest.h>

TEST(input_reader, needs_a_posix_system) { GTEST_SKIP() << "the test writes a POSIX pipe"; }
#else
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "protocol/command_loop.h"
#include "protocol/input_reader.h"
#include "test_support.h"

using namespace mavik;

namespace {

// An output stream the test may read while the engine writes it.
class shared_output : public std::streambuf {
   public:
    std::string text() {
        std::lock_guard<std::mutex> held(lock_);
        return text_;
    }

   protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            std::lock_guard<std::mutex> held(lock_);
            text_.push_back(static_cast<char>(c));
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::lock_guard<std::mutex> held(lock_);
        text_.append(s, static_cast<std::size_t>(n));
        return n;
    }

   private:
    std::mutex lock_;
    std::string text_;
};

// A generous bound: only a broken stop takes this long (the searches here
// are given ten minutes a move).
constexpr auto hang = std::chrono::seconds(60);

struct piped_run {
    int status = 0;
    std::string out;
    std::string err;
};

// Runs the engine on a pipe; `writer` gets the pipe's write end and the
// engine's output as it grows, and the pipe is closed when it returns.
piped_run run_piped(const std::function<void(int, shared_output&)>& writer) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    shared_output out_buffer;
    std::ostream out(&out_buffer);
    std::ostringstream err;
    piped_run run;
    {
        input_reader reader(fds[0]);
        EXPECT_TRUE(reader.started());
        std::thread feeder([&] {
            writer(fds[1], out_buffer);
            ::close(fds[1]);
        });
        reset_engine();
        run.status = run_engine(reader.stream(), out, err);
        feeder.join();
    }
    ::close(fds[0]);
    run.out = out_buffer.text();
    run.err = err.str();
    reset_engine();
    return run;
}

void write_all(int fd, const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        ASSERT_GT(n, 0);
        at += static_cast<std::size_t>(n);
    }
}

// Waits until the output holds `text` (after `from`); false at the bound.
bool wait_for(shared_output& out, const std::string& text, std::size_t from = 0) {
    const auto until = std::chrono::steady_clock::now() + hang;
    while (std::chrono::steady_clock::now() < until) {
        const std::string now = out.text();
        if (now.size() > from && now.find(text, from) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// ---------------------------------------------------------------------------
// The bytes: the same answers as the stream read whole, for streams cut into
// pieces of every size, NUL bytes, over-long words and lines, carriage
// returns and a last line without its line feed included.

const std::string byte_streams[] = {
    "START 15\nINFO timeout_turn 0\nBEGIN\nTURN 8,8\nTURN 6,8\nABOUT\n",
    std::string("AB\0OUT\nABOUT\nSTART 15\0\nhelp\n", 28),
    std::string(300, 'A') + "END\nABOUT\n" + std::string(5000, ' ') + "ABOUT\r\n",
    "\r\n\r\nSTART 15\r\nINFO timeout_turn 0\r\nBOARD\r\n7,7,1\r\n8,8,2\r\nDONE\r\nTURN 1,1",
    "INFO deep_search 2\nINFO max_node 3000\nstart 15 15\nyxboard\n7,7,1\n8,8,2\ndone\n"
    "yxnbest 2\nyxshowforbid\nTURN 3,3\n",
};

TEST(input_reader, the_loop_reads_the_bytes_written_in_any_pieces) {
    for (const std::string& input : byte_streams) {
        const engine_run whole = run_commands(input);
        for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{64}, input.size()}) {
            const piped_run piped = run_piped([&](int fd, shared_output&) {
                for (std::size_t at = 0; at < input.size(); at += piece) {
                    write_all(fd, input.substr(at, piece));
                    if (piece < 8) std::this_thread::yield();
                }
            });
            EXPECT_EQ(without_depth_times(piped.out), without_depth_times(whole.out))
                << "pieces of " << piece;
            EXPECT_EQ(piped.err, whole.err);
            EXPECT_EQ(piped.status, whole.status);
        }
    }
}

// ---------------------------------------------------------------------------
// A deep search on 20 lines, ten minutes to think.

const std::string deep_search =
    "INFO deep_search 2\nSTART 20\nINFO timeout_match 0\nINFO timeout_turn 600000\n"
    "BOARD\n9,9,1\n10,9,2\n9,10,1\n10,11,2\nDONE\n";

const char* const taken[] = {"9,9", "10,9", "9,10", "10,11"};

// The move lines of the output, in order.
std::vector<std::string> move_lines(const std::string& out) {
    std::vector<std::string> moves;
    for (const std::string& line : split_lines(out)) {
        if (is_move_line(line)) moves.push_back(line);
    }
    return moves;
}

void expect_free_cell(const std::string& move) {
    int x = -1;
    int y = -1;
    ASSERT_EQ(std::sscanf(move.c_str(), "%d,%d", &x, &y), 2) << move;
    EXPECT_TRUE(x >= 0 && x < 20 && y >= 0 && y < 20) << move;
    for (const char* stone : taken)
        EXPECT_NE(move, stone);
}

TEST(input_reader, yxstop_while_thinking_plays_the_best_move_so_far) {
    std::chrono::steady_clock::duration waited{};
    const piped_run run = run_piped([&](int fd, shared_output& out) {
        write_all(fd, deep_search);
        ASSERT_TRUE(wait_for(out, "MESSAGE Depth 3 "));
        const auto sent = std::chrono::steady_clock::now();
        write_all(fd, "yxstop\nABOUT\n");
        ASSERT_TRUE(wait_for(out, "name=\"mavik\""));
        waited = std::chrono::steady_clock::now() - sent;
        write_all(fd, "END\n");
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_LT(waited, hang);
    const std::vector<std::string> moves = move_lines(run.out);
    ASSERT_EQ(moves.size(), 1u) << run.out;
    expect_free_cell(moves[0]);
    // The move, then the answer to the ABOUT read while thinking.
    const std::vector<std::string> lines = split_lines(run.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], moves[0]);
    EXPECT_EQ(lines.back().rfind("name=\"mavik\"", 0), 0u) << lines.back();
}

TEST(input_reader, lines_read_while_thinking_are_handled_after_the_move_in_order) {
    const piped_run run = run_piped([&](int fd, shared_output& out) {
        write_all(fd, deep_search);
        ASSERT_TRUE(wait_for(out, "MESSAGE Depth 2 "));
        // A second move request behind settings and a query, then the stop.
        write_all(fd, "INFO max_node 2000\nyxshowinfo\nTURN 0,0\nyxshowforbid\nyxstop\n");
        ASSERT_TRUE(wait_for(out, "FORBID ."));
        write_all(fd, "END\n");
    });
    EXPECT_EQ(run.status, 1);
    std::vector<std::string> tail;
    bool after_first_move = false;
    for (const std::string& line : split_lines(run.out)) {
        if (!after_first_move) {
            after_first_move = is_move_line(line);
            if (after_first_move) tail.push_back("<move>");
            continue;
        }
        if (line.rfind("MESSAGE Depth ", 0) == 0 || line.rfind("MESSAGE Value...", 0) == 0)
            continue;
        tail.push_back(is_move_line(line) ? "<move>" : line);
    }
    const std::vector<std::string> expected = {"<move>", "MESSAGE INFO MAX_THREAD_NUM 64",
                                               "MESSAGE INFO MAX_HASH_SIZE 21", "<move>",
                                               "FORBID ."};
    EXPECT_EQ(tail, expected) << run.out;
    const std::vector<std::string> moves = move_lines(run.out);
    ASSERT_EQ(moves.size(), 2u);
    expect_free_cell(moves[0]);
    expect_free_cell(moves[1]);
    EXPECT_NE(moves[1], "0,0");
    EXPECT_NE(moves[0], moves[1]);
}

TEST(input_reader, end_while_thinking_writes_the_move_then_ends) {
    const piped_run run = run_piped([&](int fd, shared_output& out) {
        write_all(fd, deep_search);
        ASSERT_TRUE(wait_for(out, "MESSAGE Depth 3 "));
        write_all(fd, "END\nABOUT\n");
    });
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> lines = split_lines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(is_move_line(lines.back())) << run.out;
    expect_free_cell(lines.back());
}

TEST(input_reader, a_yxstop_sent_right_behind_the_position_stops_its_search) {
    const piped_run run = run_piped([&](int fd, shared_output& out) {
        write_all(fd, deep_search + "yxstop\n");
        ASSERT_TRUE(wait_for(out, "MESSAGE Value..."));
        write_all(fd, "END\n");
    });
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> moves = move_lines(run.out);
    ASSERT_EQ(moves.size(), 1u) << run.out;
    expect_free_cell(moves[0]);
}

TEST(input_reader, a_yxstop_behind_another_command_waits_for_its_own_search) {
    // Written at once: the ABOUT stands between the position and the stop,
    // so the stop was not sent for the first search; a node budget ends it.
    const std::string input =
        "INFO deep_search 2\nINFO max_node 20000\nSTART 15\nBOARD\n7,7,1\n8,8,2\nDONE\n"
        "ABOUT\nyxstop\n";
    const engine_run whole = run_commands(input);
    const piped_run piped = run_piped([&](int fd, shared_output&) { write_all(fd, input); });
    EXPECT_EQ(without_depth_times(piped.out), without_depth_times(whole.out));
    EXPECT_EQ(piped.status, 0);
}

TEST(input_reader, is_stop_line_takes_the_words_alone) {
    const struct {
        const char* line;
        bool with_end;
        bool stop;
    } cases[] = {
        {"yxstop", false, true},  {" yxstop\r", false, true}, {"yxstop 1", false, false},
        {"YXSTOP", false, false}, {"END", false, false},      {"END", true, true},
        {"end\r", true, true},    {"ENDX", true, false},      {"", true, false},
        {"yx stop", true, false},
    };
    for (const auto& c : cases) {
        const std::string line = c.line;
        EXPECT_EQ(is_stop_line(line.data(), line.data() + line.size(), c.with_end), c.stop)
            << "'" << c.line << "'";
    }
}

}  // namespace
#endif
