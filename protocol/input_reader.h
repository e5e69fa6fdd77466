// The engine's input read on a thread of its own, so that a command can
// reach a search that is running.
//
// The reader thread reads the file descriptor as bytes come and queues
// them; stream() is the stream the command loop reads, and it gives the
// loop exactly those bytes, in the order read, however they were split in
// time. Nothing is dropped: every line read while the engine thinks waits
// in the queue and is handled after the move, in order.
//
// While the strong search thinks (between begin_thinking and end_thinking)
// the reader also looks at each line as it is completed:
//   yxstop       stops the search: the best move found so far is written,
//                as at the end of its time; the line itself is then read
//                by the command loop like any other (and does nothing)
//   END / end    stops the search likewise; the move is written, then the
//                command loop reads END and the engine ends
// A yxstop already queued when a search begins, with nothing but blank
// lines and other yxstop lines between it and the command that started
// the search, stops that search too (it was sent for it). A queued END
// does not: a manager that sends its commands at once gets its move
// searched in full. A second move request, a new position or any other
// command read while thinking is simply queued.
//
// The end of input while thinking changes nothing: the move is written,
// and the command loop then meets the end of its input.
#pragma once

#include <istream>
#include <memory>

namespace mavik {

struct reader_state;

class input_reader {
   public:
    // Starts reading `fd` (0: standard input) on a thread of its own.
    explicit input_reader(int fd);
    // Waits for the thread once the input has ended; a thread still blocked
    // in a read is left to the end of the process, with its state.
    ~input_reader();
    input_reader(const input_reader&) = delete;
    input_reader& operator=(const input_reader&) = delete;

    // False when no thread could be started: then there is no stream.
    bool started() const { return state_ != nullptr; }
    std::istream& stream();

   private:
    reader_state* state_;
    std::unique_ptr<std::istream> stream_;
};

// Called by the engine around a strong search; without a reader they only
// clear the stop of the search.
void begin_thinking();
void end_thinking();

// Whether `line` (without its line feed) asks the running search to stop:
// yxstop, END or end, white space around allowed. `with_end`: END counts.
bool is_stop_line(const char* begin, const char* end, bool with_end);

}  // namespace mavik
