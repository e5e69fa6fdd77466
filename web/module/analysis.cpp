#include "web/module/analysis.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <streambuf>

#include "core/output.h"
#include "search/clock.h"
#include "search/search_budget.h"
#include "strong/evaluation.h"
#include "strong/position.h"
#include "strong/search.h"
#include "strong/search_watch.h"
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
    analysis_watcher watcher;
    int64_t start = 0;
    std::vector<cell> followed;  // the moves played without a search
    analysis_report last;        // the last report handed on
    // The running depth's root moves in the search's order and their
    // values; the lines the last completed depth left; the best move's line.
    std::vector<cell> root_order;
    std::vector<analysis_line> root_values;
    std::vector<analysis_line> completed_lines;
    analysis_line best;
    cell completed_best{-1, -1};
    std::vector<cell> completed_pv;
    bool stop_asked = false;
};

bool same_cell(cell a, cell b) { return a.x == b.x && a.y == b.y; }

void hand_on(analysis_run& run, analysis_report report) {
    if (!run.followed.empty()) {
        for (std::size_t i = 0; i < run.followed.size(); ++i)
            report.value = one_ply_up(report.value);
        report.pv.insert(report.pv.begin(), run.followed.begin(), run.followed.end());
        report.move = run.followed.front();
        report.lines.clear();
    }
    report.elapsed_ms = read_clock() - run.start;
    run.last = report;
    if (run.watcher.report != nullptr) run.watcher.report(run.last, run.watcher.context);
}

const analysis_line* value_of(const std::vector<analysis_line>& lines, cell move) {
    for (const analysis_line& line : lines) {
        if (same_cell(line.move, move)) return &line;
    }
    return nullptr;
}

// The best line first, then the last completed depth's others.
std::vector<analysis_line> lines_with_best(const analysis_run& run, const analysis_line& best) {
    std::vector<analysis_line> lines;
    if (best.move.x < 0) return lines;
    lines.push_back(best);
    for (const analysis_line& line : run.completed_lines) {
        if (static_cast<int32_t>(lines.size()) >= analysis_lines_most) break;
        if (!same_cell(line.move, best.move)) lines.push_back(line);
    }
    return lines;
}

void on_watch(void* context, const strong::watch_report& r) {
    analysis_run& run = *static_cast<analysis_run*>(context);
    const cell best{r.best_x, r.best_y};
    const cell move{r.move_x, r.move_y};
    switch (r.event) {
        case strong::watch_event::iteration_started:
            run.root_order.clear();
            run.root_values.clear();
            break;
        case strong::watch_event::root_move_started:
            if (r.move_index == static_cast<int32_t>(run.root_order.size()))
                run.root_order.push_back(move);
            break;
        case strong::watch_event::root_move_done:
        case strong::watch_event::root_move_lost: {
            // The move became the best if the watch's best is now it, at its
            // value: then a value that is no bound is exact, else the move
            // rose above the window; any other is at most its value.
            const bool became_best = same_cell(best, move) && r.value == r.move_value;
            analysis_line line{move, r.move_value, r.depth,
                               r.move_exact  ? value_bound::exact
                               : became_best ? value_bound::at_least
                                             : value_bound::at_most};
            if (became_best) run.best = line;
            bool known = false;
            for (analysis_line& seen : run.root_values) {
                if (same_cell(seen.move, move)) {
                    seen = line;
                    known = true;
                }
            }
            if (!known) run.root_values.push_back(line);
            break;
        }
        case strong::watch_event::iteration_done:
        case strong::watch_event::tick: {
            const bool done = r.event == strong::watch_event::iteration_done;
            analysis_report report;
            report.event = done ? analysis_event::depth : analysis_event::tick;
            report.depth = done ? r.depth : std::max(r.depth - 1, 0);
            if (!done) {
                report.searching = r.depth;
                report.root_index = r.move_index;
                report.root_count = r.move_count;
            }
            report.value = r.value;
            report.move = best;
            for (int32_t i = 0; i < r.pv_length; ++i)
                report.pv.push_back(cell{r.pv[i].x, r.pv[i].y});
            // A move that has just risen above the window has no line yet:
            // the last completed depth's line of it, where it was best then.
            if (!done && report.pv.size() <= 1 && same_cell(best, run.completed_best) &&
                run.completed_pv.size() > 1)
                report.pv = run.completed_pv;
            if (report.pv.empty() && best.x >= 0) report.pv.push_back(best);
            report.nodes = r.nodes;
            if (done) {
                run.best = analysis_line{best, r.value, r.depth, value_bound::exact};
                run.completed_best = best;
                run.completed_pv = report.pv;
                run.completed_lines.clear();
                for (const cell m : run.root_order) {
                    const analysis_line* line = value_of(run.root_values, m);
                    if (line != nullptr && !same_cell(m, best))
                        run.completed_lines.push_back(*line);
                }
            } else if (!same_cell(run.best.move, best) || run.best.value != r.value) {
                // A best move the root's events did not tell: taken as the
                // watch gives it, at the last completed depth.
                run.best = analysis_line{best, r.value, report.depth, value_bound::exact};
            }
            report.lines = lines_with_best(run, run.best);
            // A tick before the first depth has no move to tell.
            if (best.x >= 0) hand_on(run, report);
            break;
        }
    }
    if (!run.stop_asked && run.watcher.stop != nullptr && run.watcher.stop(run.watcher.context)) {
        run.stop_asked = true;
        strong::request_search_stop();
    }
}

// Output that goes nowhere: the search writes no notices here, and the
// game's output is not the analysis's.
class no_output : public std::streambuf {
   protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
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
                                 const analysis_limits& limits, const analysis_watcher& watcher) {
    analysis_run run;
    run.watcher = watcher;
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
    for (;;) {
        if (pos.stone_total >= size * size) {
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
            won.lines = {analysis_line{won.move, won.value, 0, value_bound::exact}};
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
                lost.lines = {analysis_line{lost.move, lost.value, 0, value_bound::exact}};
            }
            return finish(run, lost, analysis_outcome::decided);
        }
        follow(block);
    }

    strong::resize_table(strong::table_bytes_for(limits.memory_bytes));
    const int64_t start = read_clock();
    strong::search_limits search{
        no_node_limit, no_deadline, strong::unbounded_time, start, strong::deepest_iteration,
        false};
    if (limits.nodes > 0) search.node_limit = limits.nodes;
    if (limits.time_ms > 0) search.stop_tick = start + limits.time_ms;
    search.node_limit = std::min(search.node_limit, budget.most_nodes);

    const output_channels saved = output;
    no_output nowhere;
    std::ostream quiet(&nowhere);
    output.out = &quiet;
    strong::clear_search_stop();
    strong::set_watch_hook(on_watch, &run, watcher.tick_ms);
    const strong::search_result result = strong::search_position(pos, search);
    strong::clear_watch_hook();
    const bool stopped = strong::search_stop_requested();
    strong::clear_search_stop();
    output = saved;

    // The last report, as the search's result names it.
    analysis_report last;
    last.depth = result.depth;
    last.value = result.value;
    last.move = cell{strong::x_of(result.move), strong::y_of(result.move)};
    last.nodes = result.nodes;
    // Its line: the last report's, else the last completed depth's, where
    // either begins with the move.
    const std::size_t lead = run.followed.size();
    const std::vector<cell>& told = run.last.pv;
    if (told.size() > lead && same_cell(told[lead], last.move)) {
        last.pv.assign(told.begin() + static_cast<std::ptrdiff_t>(lead), told.end());
    } else if (!run.completed_pv.empty() && same_cell(run.completed_pv.front(), last.move)) {
        last.pv = run.completed_pv;
    } else {
        last.pv = {last.move};
    }
    // The search's move: the last completed depth's at its value, or one
    // the depth stopped part-way (or the final check) put in its place.
    const bool replaced = run.completed_best.x >= 0 && !same_cell(run.completed_best, last.move);
    last.lines = lines_with_best(
        run,
        analysis_line{last.move, last.value, last.depth + (replaced ? 1 : 0), value_bound::exact});
    for (std::size_t i = 0; i < run.followed.size(); ++i)
        strong::undo(pos);
    const bool complete =
        strong::is_proven(result.value) || result.depth >= strong::deepest_iteration;
    const analysis_outcome outcome = complete  ? analysis_outcome::complete
                                     : stopped ? analysis_outcome::stopped
                                               : analysis_outcome::limit;
    return finish(run, last, outcome);
}

}  // namespace mavik
