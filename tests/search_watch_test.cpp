// The watch on the strong search: its reports follow the search as it goes,
// leave the search exactly as it is without them, and a stop asked for from
// outside ends the search at once with the best move found so far.
#include "strong/search_watch.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/board.h"
#include "search/clock.h"
#include "search/search_budget.h"
#include "strong/position.h"
#include "strong/search.h"
#include "strong/trans_table.h"
#include "test_support.h"

using namespace mavik;
using strong::watch_event;
using strong::watch_report;

namespace {

// A quiet opening, black to move: the search runs its iterations to the
// node budget.
const std::vector<const char*> quiet_rows = {
    "...............", "...............", "...............", "...............", "...............",
    "...............", "......o........", ".......xx......", ".......o.o.....", "......x........",
    "...............", "...............", "...............", "...............", "...............",
};

// Every test starts here, so each search begins from the same drawing and a table just sized to
// the least allowed. The caller owns the position and must keep it alive for the whole search.
std::unique_ptr<strong::position> quiet_position() {
    int32_t grid[board_cells];
    board_from_rows(grid, quiet_rows);
    auto pos = std::make_unique<strong::position>();
    strong::set_from_grid(*pos, grid, 15, 0, 1);
    strong::resize_table(strong::least_table_bytes);
    return pos;
}

// Only the node count and the depth bound the search. With no deadline and unbounded time, the
// speed of the machine can't change where it ends, so two runs can be compared exactly.
strong::search_limits node_limits(int64_t nodes, int32_t max_depth) {
    return strong::search_limits{nodes, no_deadline, strong::unbounded_time, 0, max_depth, false};
}

// By default no stop is asked for: no iteration has depth -1, so the recorder only collects. A
// test that wants a stop sets both the event and the depth.
struct recorder {
    std::vector<watch_report> reports;
    watch_event stop_at = watch_event::tick;
    int32_t stop_depth = -1;
};

// The hook gets the recorder back through its untyped context, so the pointer given to
// set_watch_hook must be a recorder that outlives the search.
void record(void* context, const watch_report& r) {
    recorder& rec = *static_cast<recorder*>(context);
    rec.reports.push_back(r);
    // The report is stored before the stop is asked for, so the one that triggered it is in the
    // list. With iteration_done and depth 3, the ends of iterations 1 and 2 pass by and the third
    // asks.
    if (r.event == rec.stop_at && r.depth == rec.stop_depth) strong::request_search_stop();
}

class search_watch_test : public ::testing::Test {
   protected:
    // Hook, stop request and clock are global and would reach the next test. The hook's context is
    // a local of the test body, gone by now, so the hook has to go before another search runs.
    // This runs even when an ASSERT ends the test early.
    void TearDown() override {
        strong::clear_watch_hook();
        strong::clear_search_stop();
        search_clock = engine_clock{};
    }
};

// Large enough for the search to get past depth 5, which the stop tests below rely on.
constexpr int64_t budget = 150000;

TEST_F(search_watch_test, reports_leave_the_search_as_it_is) {
    auto pos = quiet_position();
    const strong::search_result plain = strong::search_position(*pos, node_limits(budget, 60));
    recorder rec;
    // The last argument is the tick interval; 1 asks for ticks besides the events of the
    // iterations, so both kinds are held to the same result.
    strong::set_watch_hook(record, &rec, 1);
    const strong::search_result watched = strong::search_position(*pos, node_limits(budget, 60));
    EXPECT_EQ(watched.move, plain.move);
    EXPECT_EQ(watched.value, plain.value);
    EXPECT_EQ(watched.depth, plain.depth);
    // The strictest of the four: the same move and value could come out of a different tree, but a
    // report that disturbed the search would be likely to shift the node count.
    EXPECT_EQ(watched.nodes, plain.nodes);
    EXPECT_FALSE(rec.reports.empty());
}

// Replays the reports through a small state machine: depth rises by one from 1, at most one root
// move is open at a time, and node counts never fall.
TEST_F(search_watch_test, events_follow_the_iterations_and_their_root_moves) {
    auto pos = quiet_position();
    recorder rec;
    strong::set_watch_hook(record, &rec, 0);
    const strong::search_result r = strong::search_position(*pos, node_limits(budget, 60));
    int32_t depth = 0;
    int32_t open_move = -1;  // the index of the root move started and not done
    int32_t next_index = 0;
    int64_t nodes = 0;
    const watch_report* last_done = nullptr;
    for (const watch_report& report : rec.reports) {
        EXPECT_GE(report.nodes, nodes);
        nodes = report.nodes;
        switch (report.event) {
            case watch_event::iteration_started:
                EXPECT_EQ(report.depth, depth + 1);
                depth = report.depth;
                open_move = -1;
                next_index = 0;
                break;
            case watch_event::root_move_started:
                EXPECT_EQ(report.depth, depth);
                EXPECT_EQ(open_move, -1);
                // An aspiration window searched again starts from the first move.
                if (report.move_index != 0) {
                    // After moves 0 and 1 are closed, the next start must be 2, or 0 for a new
                    // pass.
                    EXPECT_EQ(report.move_index, next_index);
                }
                open_move = report.move_index;
                EXPECT_LT(report.move_index, report.move_count);
                EXPECT_TRUE(report.move_x >= 0 && report.move_x < 15 && report.move_y >= 0 &&
                            report.move_y < 15);
                break;
            case watch_event::root_move_done:
            // Lost closes a move just as done does: closing move 2 expects 3 next and leaves none
            // open.
            case watch_event::root_move_lost:
                EXPECT_EQ(report.move_index, open_move);
                next_index = open_move + 1;
                open_move = -1;
                break;
            case watch_event::iteration_done:
                EXPECT_EQ(report.depth, depth);
                // Asserted, not just expected, because the next lines read the first entry.
                ASSERT_GT(report.pv_length, 0);
                EXPECT_EQ(report.pv[0].x, report.best_x);
                EXPECT_EQ(report.pv[0].y, report.best_y);
                // The pointer stays valid because the list no longer grows once the search has
                // returned.
                last_done = &report;
                break;
            case watch_event::tick:
                ADD_FAILURE() << "a tick with none asked for";
                break;
        }
    }
    ASSERT_NE(last_done, nullptr);
    // The budget can run out inside an iteration, so the result is compared with the last one
    // finished, not the last one started.
    EXPECT_EQ(last_done->depth, r.depth);
    EXPECT_EQ(last_done->value, r.value);
}

TEST_F(search_watch_test, a_stop_after_an_iteration_plays_its_move) {
    auto pos = quiet_position();
    const strong::search_result full = strong::search_position(*pos, node_limits(budget, 60));
    // The unstopped search must go deeper than the stop at 3, or the stop would show nothing.
    ASSERT_GT(full.depth, 4);
    recorder rec;
    rec.stop_at = watch_event::iteration_done;
    rec.stop_depth = 3;
    strong::set_watch_hook(record, &rec, 0);
    const strong::search_result stopped = strong::search_position(*pos, node_limits(budget, 60));
    EXPECT_EQ(stopped.depth, 3);
    ASSERT_FALSE(rec.reports.empty());
    // The report that asked for the stop must also be the last: nothing is reported after it.
    const watch_report& last = rec.reports.back();
    EXPECT_EQ(last.event, watch_event::iteration_done);
    EXPECT_EQ(stopped.move, strong::cell_at(last.best_x, last.best_y));
    EXPECT_LT(stopped.nodes, full.nodes);
}

TEST_F(search_watch_test, a_stop_in_the_middle_of_an_iteration_ends_it_within_a_few_nodes) {
    auto pos = quiet_position();
    recorder rec;
    rec.stop_at = watch_event::iteration_started;
    rec.stop_depth = 5;
    strong::set_watch_hook(record, &rec, 0);
    const strong::search_result stopped = strong::search_position(*pos, node_limits(budget, 60));
    // Iteration 5 had only begun, so the result is still that of iteration 4.
    EXPECT_EQ(stopped.depth, 4);
    int64_t nodes_at_start = -1;
    for (const watch_report& report : rec.reports) {
        if (report.event == watch_event::iteration_started && report.depth == 5)
            nodes_at_start = report.nodes;
    }
    // Still -1 if iteration 5 never started, which would make the difference below meaningless.
    ASSERT_GE(nodes_at_start, 0);
    // The stop is looked at every few hundred nodes; a leaf's threat search
    // may add a few more.
    EXPECT_LT(stopped.nodes - nodes_at_start, 1000);
}

TEST_F(search_watch_test, a_stop_asked_before_the_search_leaves_the_first_iteration) {
    auto pos = quiet_position();
    // The request has to survive the start of the search, which still finishes depth 1 so that
    // there is a move to play.
    strong::request_search_stop();
    const strong::search_result stopped = strong::search_position(*pos, node_limits(budget, 60));
    EXPECT_EQ(stopped.depth, 1);
    EXPECT_EQ(pos->stone[stopped.move], strong::empty_stone);
    EXPECT_LT(stopped.nodes, 5000);
}

// A clock that moves a millisecond at every reading: ticks come as the
// search reads it, without waiting.
int64_t fake_now = 0;
int64_t fake_clock() { return ++fake_now; }

TEST_F(search_watch_test, ticks_come_while_an_iteration_runs) {
    auto pos = quiet_position();
    fake_now = 0;
    // Set before the search so that all its readings come from the counter. An interval of 20 then
    // passes after 20 readings, however fast the machine is.
    search_clock.source = fake_clock;
    recorder rec;
    strong::set_watch_hook(record, &rec, 20);
    strong::search_position(*pos, node_limits(budget, 60));
    int32_t ticks = 0;
    int64_t elapsed = 0;
    for (const watch_report& report : rec.reports) {
        EXPECT_GE(report.elapsed_ms, elapsed);
        elapsed = report.elapsed_ms;
        // Elapsed time is checked above for every event; only ticks go on to the checks below.
        if (report.event != watch_event::tick) continue;
        ++ticks;
        // A best move may be missing only until the first iteration is finished; from depth 2 on,
        // a tick must carry one.
        EXPECT_TRUE(report.best_x >= 0 || report.depth <= 1);
    }
    EXPECT_GT(ticks, 0);
}

}  // namespace
