// The WebAssembly module's entries: mavik_feed hands the engine command
// text and returns what it wrote; mavik_forbidden tells whether black may
// not play a point under renju, as the strong search reads it. feed.js wraps
// them as Module.feed and Module.forbiddenPoints / Module.isForbidden for
// JavaScript. The command loop runs on the module's own stack (set at link
// time deep enough for the deepest forced line); there are no threads.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string_view>

#include "strong/forbidden.h"
#include "web/module/engine_feed.h"

namespace {

using mavik::feed_engine;
using mavik::feed_result;

// The answer of the last call, read by feed.js before the next call. The
// addresses are wasm32 pointers, so every field fits 32 bits.
struct feed_answer {
    int32_t ended;
    int32_t status;
    int32_t out;
    int32_t out_length;
    int32_t err;
    int32_t err_length;
};

feed_result last_result;
feed_answer answer;

int32_t address_of(const std::string& text) {
    return static_cast<int32_t>(reinterpret_cast<std::uintptr_t>(text.data()));
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const feed_answer* mavik_feed(const char* text, int32_t length,
                                                              int32_t end_of_input) {
    last_result =
        feed_engine(std::string_view(text, static_cast<std::size_t>(length)), end_of_input != 0);
    answer = feed_answer{last_result.ended ? 1 : 0,   last_result.status,
                         address_of(last_result.out), static_cast<int32_t>(last_result.out.size()),
                         address_of(last_result.err), static_cast<int32_t>(last_result.err.size())};
    return &answer;
}

// `grid` is a game grid (20 x 20, cell (x, y) at x*20 + y: +1 black, -1
// white, 0 empty) and `size` the board in play; 1 where black may not play
// (x, y), 0 elsewhere (a stone, off the board).
extern "C" EMSCRIPTEN_KEEPALIVE int32_t mavik_forbidden(const int32_t* grid, int32_t size,
                                                        int32_t x, int32_t y) {
    return mavik::strong::forbidden_on_grid(grid, size, x, y) ? 1 : 0;
}
