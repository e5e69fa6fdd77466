// The engine fed piece by piece, for a host that cannot give it a blocking
// input stream (the WebAssembly module): each call hands over more command
// text and gets back what the engine wrote in answer.
//
//   pending   text fed but not yet given to the engine: the tail after the
//             last line end, and a BOARD block whose DONE line has not come
//   ended     the engine has ended (END, a fatal stop, or the end of its
//             input); it runs no more commands and every later call returns
//             its exit status
//
// The engine's own records (game, settings, levels...) carry over from call
// to call exactly as they do in one run of the engine on one stream. The
// command loop runs on the calling thread: the caller provides the stack the
// deepest search needs.
//
// Where the text of a call ends the engine is waiting for the next command,
// not at the end of its input: the native engine would block on its input
// there. Only whole commands are run, so a call may end inside a BOARD block;
// the block runs once its DONE line is fed. The end of input is a separate
// signal (end_of_input), after which the engine ends with status 0 as it does
// at the end of its standard input. A command that itself reads past the end
// of a call's text (for instance a TURN whose numbers are on a line not yet
// fed) cannot wait for them: the engine ends there with status 0, as at the
// end of its input.
#pragma once

#include <string>
#include <string_view>

namespace mavik {

struct engine_feed {
    std::string pending;
    bool ended = false;
    int status = 0;
};

struct feed_result {
    std::string out;  // what the engine wrote to its standard output
    std::string err;  // what it wrote to its standard error (help)
    bool ended = false;
    int status = 0;  // the exit status, once ended
};

extern engine_feed feed;

// Feeds command text (any bytes) to the engine and runs every whole command
// it completes. With end_of_input the rest of the text is run too and then
// the engine meets the end of its input.
feed_result feed_engine(std::string_view text, bool end_of_input);

// How much of `pending` is whole commands: through the last line end, and
// before a BOARD block that has no DONE line yet.
std::size_t runnable_length(std::string_view pending);

// Starts over: the engine's records as at process start, nothing pending.
void reset_engine_feed();

}  // namespace mavik
