// The WebAssembly module's entries: mavik_feed hands the engine command
// text and returns what it wrote; mavik_forbidden tells whether black may
// not play a point under renju, as the strong search reads it; mavik_analyse
// has the strong search think on a position and hands each of its reports to
// JavaScript as it makes it (mavik_report, on the searching thread: a worker
// posts them on at once). feed.js wraps them as Module.feed,
// Module.forbiddenPoints / Module.isForbidden and Module.analyse for
// JavaScript. The command loop runs on the module's own stack (set at link
// time deep enough for the deepest forced line); there are no threads.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "strong/forbidden.h"
#include "web/module/analysis.h"
#include "web/module/engine_feed.h"

// Hands a report to JavaScript (feed.js reads it): `numbers` holds the
// report's integers in the order report_to_javascript puts them, then its
// principal variation (x, y pairs) and its lines (x, y, value, depth, bound
// each).
EM_JS(void, mavik_report,
      (const int32_t* numbers, int32_t pv_length, int32_t line_count, double nodes,
       double elapsed_ms),
      { mavikAnalysisReport(numbers, pv_length, line_count, nodes, elapsed_ms); });

// Whether JavaScript asks the running analysis to stop.
EM_JS(int32_t, mavik_stop_asked, (), { return mavikAnalysisStopAsked(); });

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

namespace {

void report_to_javascript(const mavik::analysis_report& report, void*) {
    std::vector<int32_t> numbers = {static_cast<int32_t>(report.event),
                                    report.depth,
                                    report.searching,
                                    report.root_index,
                                    report.root_count,
                                    report.value,
                                    report.move.x,
                                    report.move.y,
                                    static_cast<int32_t>(report.outcome)};
    for (const mavik::cell c : report.pv) {
        numbers.push_back(c.x);
        numbers.push_back(c.y);
    }
    for (const mavik::analysis_line& line : report.lines) {
        numbers.insert(numbers.end(), {line.move.x, line.move.y, line.value, line.depth,
                                       static_cast<int32_t>(line.bound)});
    }
    mavik_report(numbers.data(), static_cast<int32_t>(report.pv.size()),
                 static_cast<int32_t>(report.lines.size()), static_cast<double>(report.nodes),
                 static_cast<double>(report.elapsed_ms));
}

bool stop_asked(void*) { return mavik_stop_asked() != 0; }

}  // namespace

// Analyses the position of `grid` (a game grid, as for mavik_forbidden) with
// `player` (+1 black, -1 white) to move, under `rule` (0, 1 or 4), bounded by
// `nodes` and `time_ms` (0: no bound) with a table of at most `memory_bytes`
// (0: the engine's default), with a tick every `tick_ms` (0: none); every
// report goes to mavik_report, the last when the analysis ends, and
// mavik_stop_asked is asked at every step of the search's watch. The
// game's engine (mavik_feed) keeps its game and settings, and its searches
// are as they would be without the analysis.
extern "C" EMSCRIPTEN_KEEPALIVE void mavik_analyse(const int32_t* grid, int32_t size, int32_t rule,
                                                   int32_t player, double nodes, double time_ms,
                                                   double memory_bytes, double tick_ms) {
    mavik::analysis_limits limits;
    limits.nodes = static_cast<int64_t>(nodes);
    limits.time_ms = static_cast<int64_t>(time_ms);
    limits.memory_bytes = static_cast<int64_t>(memory_bytes);
    mavik::analysis_watcher watcher;
    watcher.report = report_to_javascript;
    watcher.stop = stop_asked;
    watcher.tick_ms = static_cast<int64_t>(tick_ms);
    mavik::analyse_position(grid, size, rule, player, limits, watcher);
}
