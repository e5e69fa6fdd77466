#include "web/module/analysis.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "core/output.h"
#include "search/clock.h"
#include "search/search_budget.h"
#include "strong/evaluation.h"
#include "strong/position.h"
#include "strong/search.h"
#include "strong/trans_table.h"

namespace mavik {

namespace {

using strong::position;

position& analysis_position() {
    static const std::unique_ptr<position> pos = std::make_unique<position>();
    return *pos;
}

int32_t stone_at(const int32_t* grid, int32_t x, int32_t y) { return grid[cell_index(x, y)]; }

// The length of the run of `side`'s stones through (x, y) along (dx, dy).
int32_t run_through(const int32_t* grid, int32_t size, int32_t x, int32_t y, int32_t dx, int32_t dy,
                    int32_t side) {
    const auto inside = [&](int32_t a, int32_t b) {
        return a >= 0 && b >= 0 && a < size && b < size;
    };
    int32_t run = 1;
    for (int32_t a = x + dx, b = y + dy; inside(a, b) && stone_at(grid, a, b) == side;
         a += dx, b += dy)
        ++run;
    for (int32_t a = x - dx, b = y - dy; inside(a, b) && stone_at(grid, a, b) == side;
         a -= dx, b -= dy)
        ++run;
    return run;
}

// The value one ply up: the other side's, a proven distance one ply longer.
int32_t one_ply_up(int32_t value) {
    if (value >= strong::proven_value) return -value + 1;
    if (value <= -strong::proven_value) return -value - 1;
    return -value;
}

struct analysis_run {
    analysis_hook hook = nullptr;
    void* context = nullptr;
    int64_t start = 0;
    std::vector<cell> followed;  // the moves played without a search
    analysis_report last;        // the last report handed on
};

void hand_on(analysis_run& run, analysis_report report) {
    if (!run.followed.empty()) {
        for (std::size_t i = 0; i < run.followed.size(); ++i)
            report.value = one_ply_up(report.value);
        report.pv.insert(report.pv.begin(), run.followed.begin(), run.followed.end());
        report.move = run.followed.front();
    }
    report.elapsed_ms = read_clock() - run.start;
    run.last = report;
    if (run.hook != nullptr) run.hook(run.last, run.context);
}

// Reads the search's notice of a depth: "MESSAGE Depth d value v move x,y
// nodes n time t ms[ partial][ win in n| loss in n] pv x,y ...".
bool read_depth_line(std::string_view line, analysis_report& report) {
    const std::string text(line);
    int32_t depth = 0;
    int32_t value = 0;
    int32_t x = 0;
    int32_t y = 0;
    long long nodes = 0;
    long long time = 0;
    int used = 0;
    if (std::sscanf(text.c_str(), "MESSAGE Depth %d value %d move %d,%d nodes %lld time %lld ms%n",
                    &depth, &value, &x, &y, &nodes, &time, &used) != 6)
        return false;
    std::istringstream tail(text.substr(static_cast<std::size_t>(used)));
    report = analysis_report{};
    report.event = analysis_event::depth;
    report.depth = depth;
    report.value = value;
    report.move = cell{x, y};
    report.nodes = nodes;
    std::string word;
    bool in_pv = false;
    while (tail >> word) {
        if (in_pv) {
            cell c{};
            if (std::sscanf(word.c_str(), "%d,%d", &c.x, &c.y) == 2) report.pv.push_back(c);
        } else if (word == "partial") {
            report.event = analysis_event::partial;
            // The partial line names the depth after the last completed.
            report.depth = depth - 1;
        } else if (word == "pv") {
            in_pv = true;
        }
    }
    if (report.pv.empty()) report.pv.push_back(report.move);
    return true;
}

// The search's output: every notice of a depth becomes a report as soon as
// the search flushes it.
class depth_notices : public std::stringbuf {
   public:
    explicit depth_notices(analysis_run& run) : run_(run) {}

   protected:
    int sync() override {
        std::string text = str();
        std::size_t start = 0;
        for (std::size_t end = text.find('\n'); end != std::string::npos;
             end = text.find('\n', start)) {
            analysis_report report;
            if (read_depth_line(std::string_view(text).substr(start, end - start), report))
                hand_on(run_, report);
            start = end + 1;
        }
        str(text.substr(start));
        return 0;
    }

   private:
    analysis_run& run_;
};

analysis_report finish(analysis_run& run, analysis_report report, analysis_outcome outcome) {
    report.event = analysis_event::done;
    report.outcome = outcome;
    hand_on(run, report);
    return run.last;
}

}  // namespace

bool has_winning_line(const int32_t* grid, int32_t size, int32_t rule) {
    constexpr int32_t steps[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    for (int32_t x = 0; x < size; ++x) {
        for (int32_t y = 0; y < size; ++y) {
            const int32_t side = stone_at(grid, x, y);
            if (side == 0) continue;
            const bool exact = rule == 1 || (rule == strong::renju_rule && side > 0);
            for (const auto& step : steps) {
                const int32_t run = run_through(grid, size, x, y, step[0], step[1], side);
                if (run == 5 || (run > 5 && !exact)) return true;
            }
        }
    }
    return false;
}

analysis_report analyse_position(const int32_t* grid, int32_t size, int32_t rule, int32_t player,
                                 const analysis_limits& limits, analysis_hook hook, void* context) {
    analysis_run run;
    run.hook = hook;
    run.context = context;
    run.start = read_clock();
    const int32_t strong_rule = rule == strong::renju_rule ? rule : rule == 0 ? 0 : 1;
    if (has_winning_line(grid, size, strong_rule))
        return finish(run, analysis_report{}, analysis_outcome::over);

    position& pos = analysis_position();
    strong::set_from_grid(pos, grid, size, strong_rule, player);
    // The moves that leave no choice, played in turn until a search is
    // needed or they decide the game.
    const auto follow = [&](int32_t c) {
        run.followed.push_back(cell{strong::x_of(c), strong::y_of(c)});
        strong::play(pos, c);
    };
    const auto undo_followed = [&] {
        for (std::size_t i = 0; i < run.followed.size(); ++i)
            strong::undo(pos);
    };
    for (;;) {
        if (pos.stone_total >= size * size) {
            undo_followed();
            return finish(
                run, analysis_report{},
                run.followed.empty() ? analysis_outcome::over : analysis_outcome::decided);
        }
        if (pos.stone_total == 0) {
            follow(strong::cell_at((size - 1) / 2, (size - 1) / 2));
            continue;
        }
        const int32_t me = pos.side_to_move;
        const int32_t five = strong::find_five_point(pos, me, -1);
        if (five >= 0) {
            analysis_report won;
            won.value = strong::win_in(1);
            won.move = cell{strong::x_of(five), strong::y_of(five)};
            won.pv = {won.move};
            undo_followed();
            return finish(run, won, analysis_outcome::decided);
        }
        const int32_t block = strong::find_five_point(pos, me ^ 1, -1);
        if (block < 0) break;
        if (strong::forbidden_for(pos, block, me)) {
            // Black under renju may not block: lost, whatever is played.
            const int32_t any = strong::first_allowed_cell(pos);
            analysis_report lost;
            lost.value = strong::loss_in(2);
            if (any >= 0) {
                lost.move = cell{strong::x_of(any), strong::y_of(any)};
                lost.pv = {lost.move, cell{strong::x_of(block), strong::y_of(block)}};
            }
            undo_followed();
            return finish(run, lost, analysis_outcome::decided);
        }
        follow(block);
    }

    strong::resize_table(strong::table_bytes_for(limits.memory_bytes));
    const int64_t start = read_clock();
    strong::search_limits search{
        no_node_limit, no_deadline, strong::unbounded_time, start, strong::deepest_iteration, true};
    if (limits.nodes > 0) search.node_limit = limits.nodes;
    if (limits.time_ms > 0) search.stop_tick = start + limits.time_ms;
    search.node_limit = std::min(search.node_limit, budget.most_nodes);

    const output_channels saved = output;
    depth_notices notices(run);
    std::ostream notice_stream(&notices);
    output.out = &notice_stream;
    const strong::search_result result = strong::search_position(pos, search);
    output = saved;
    undo_followed();

    // The last report, as the search's result names it.
    analysis_report last;
    last.depth = result.depth;
    last.value = result.value;
    last.move = cell{strong::x_of(result.move), strong::y_of(result.move)};
    last.nodes = result.nodes;
    const analysis_report& told = run.last;
    const std::size_t lead = run.followed.size();
    if (told.pv.size() > lead && told.pv[lead].x == last.move.x && told.pv[lead].y == last.move.y) {
        last.pv.assign(told.pv.begin() + static_cast<std::ptrdiff_t>(lead), told.pv.end());
    } else {
        last.pv = {last.move};
    }
    const bool complete =
        strong::is_proven(result.value) || result.depth >= strong::deepest_iteration;
    return finish(run, last, complete ? analysis_outcome::complete : analysis_outcome::limit);
}

}  // namespace mavik
