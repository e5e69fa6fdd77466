#include "web/module/engine_feed.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <utility>

#include "protocol/command_loop.h"
#include "protocol/io.h"

namespace mavik {

engine_feed feed;

namespace {

// The input of one call: the engine reads it through an istream, and the
// feed asks how far it has read.
class text_source : public std::streambuf {
   public:
    explicit text_source(std::string& text) {
        char* begin = text.data();
        setg(begin, begin, begin + text.size());
    }
    std::size_t consumed() const { return static_cast<std::size_t>(gptr() - eback()); }
};

// The engine's output. The command loop flushes before it reads each command,
// so where the engine's reading stood at the last flush tells, once the input
// has run out, whether it ran out between two commands or inside one. A flush
// inside a search comes after its command has read all it reads, so it marks
// the same place as the loop's next one.
class flushed_sink : public std::stringbuf {
   public:
    explicit flushed_sink(const text_source& source) : source_(source) {}
    std::size_t read_at_flush = 0;

   protected:
    int sync() override {
        // A byte put back by the reader is still to be read.
        const std::size_t put_back = input.pushed_back >= 0 ? 1 : 0;
        read_at_flush = source_.consumed() - put_back;
        return 0;
    }

   private:
    const text_source& source_;
};

bool only_white_space(std::string_view text) {
    for (const char c : text) {
        if (!is_white_space(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

std::string_view first_word(std::string_view line) {
    std::size_t begin = 0;
    while (begin < line.size() && is_white_space(static_cast<unsigned char>(line[begin])))
        ++begin;
    std::size_t end = begin;
    while (end < line.size() && !is_white_space(static_cast<unsigned char>(line[end])))
        ++end;
    return line.substr(begin, end - begin);
}

void run_commands(std::string input, bool end_of_input, feed_result& result) {
    text_source source(input);
    std::istream in(&source);
    flushed_sink sink(source);
    std::ostream out(&sink);
    std::ostringstream err;
    bind_io(in, out, err);
    int status = 0;
    try {
        command_loop();
    } catch (const engine_exit& exit) {
        status = exit.status;
    }
    result.out = sink.str();
    result.err = err.str();
    // The engine ends with status 0 only where its input runs out.
    const bool between_commands = only_white_space(
        std::string_view(input).substr(std::min(sink.read_at_flush, input.size())));
    if (status != 0 || end_of_input || !between_commands) {
        feed.ended = true;
        feed.status = status;
    }
}

}  // namespace

std::size_t runnable_length(std::string_view pending) {
    std::size_t runnable = 0;
    bool in_board_block = false;
    std::size_t line_start = 0;
    while (true) {
        const std::size_t line_end = pending.find('\n', line_start);
        if (line_end == std::string_view::npos) break;
        const std::string_view word = first_word(pending.substr(line_start, line_end - line_start));
        if (!in_board_block && word == "BOARD") {
            in_board_block = true;
        } else if (in_board_block && word == "DONE") {
            in_board_block = false;
        }
        line_start = line_end + 1;
        if (!in_board_block) runnable = line_start;
    }
    return runnable;
}

feed_result feed_engine(std::string_view text, bool end_of_input) {
    feed_result result;
    if (!feed.ended) {
        feed.pending.append(text);
        const std::size_t length =
            end_of_input ? feed.pending.size() : runnable_length(feed.pending);
        std::string input = feed.pending.substr(0, length);
        feed.pending.erase(0, length);
        if (!input.empty() || end_of_input) run_commands(std::move(input), end_of_input, result);
    }
    result.ended = feed.ended;
    result.status = feed.status;
    return result;
}

void reset_engine_feed() {
    reset_engine();
    feed = engine_feed{};
}

}  // namespace mavik
