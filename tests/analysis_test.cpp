// The analysis of a position by the strong search, as the web page's Analyse
// mode runs it: its reports come in order with legal moves and lines, its
// last names the move and value the strong search itself chooses at the same
// budget, the moves that leave no choice are followed, a stop asked for ends
// it, and it leaves the game, the settings and the search's watch as they
// were.
#include "web/module/analysis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/board.h"
#include "core/engine_exit.h"
#include "core/settings.h"
#include "protocol/command_loop.h"
#include "protocol/game_record.h"
#include "protocol/io.h"
#include "search/clock.h"
#include "strong/evaluation.h"
#include "strong/search_watch.h"
#include "strong/strong_search.h"
#include "test_support.h"

namespace {

// The analysis and the strong search it is compared with both run on this one budget. Two searches
// with different budgets could end at different depths, and their moves and values would no longer
// have to agree.
constexpr int32_t budget_nodes = 30000;

// An opening on 15 lines, black (x) to move, that no threat decides.
const std::vector<const char*> middle_game = {
    "...............",  //
    "...............",  //
    "...............",  //
    "...............",  //
    "...............",  //
    "...............",  //
    "........x......",  //
    ".......x.......",  //
    "......o.o......",  //
    "...............",  //
    "...............",  //
    "...............",  //
    "...............",  //
    "...............",  //
    "...............",  //
};

// The watcher's context: both callbacks get it as a bare pointer and cast it back, so it must
// outlive the call to analyse. Each analysis needs a fresh one, since depths left from an earlier
// run would count towards the stop.
struct heard {
    std::vector<analysis_report> reports;
    int32_t stop_after_depths = -1;  // asks for the stop once this many depths came
};

void keep(const analysis_report& report, void* context) {
    static_cast<heard*>(context)->reports.push_back(report);
}

// Counts the depth reports afresh at each call, leaving out reports of other events. With
// stop_after_depths at 3 and two depths among five reports it answers false; at 0 it answers true
// from the first call, before anything was reported; at -1 it never asks for the stop.
bool stop_when_told(void* context) {
    const heard& h = *static_cast<const heard*>(context);
    if (h.stop_after_depths < 0) return false;
    int32_t depths = 0;
    for (const analysis_report& r : h.reports)
        depths += r.event == analysis_event::depth;
    return depths >= h.stop_after_depths;
}

// Keeps the board last analysed, so that the cells of a report can be checked against it. analyse
// must run before empty_cell or legal_line: until then size_ is 0 and no cell counts as empty.
class analysis_test : public engine_test {
   protected:
    analysis_report analyse(const std::vector<const char*>& rows, int32_t rule, int32_t player,
                            const analysis_limits& limits, heard& h) {
        board_from_rows(grid_, rows);
        size_ = static_cast<int32_t>(rows.size());
        analysis_watcher watcher;
        watcher.report = keep;
        watcher.stop = stop_when_told;
        watcher.context = &h;
        return analyse_position(grid_, size_, rule, player, limits, watcher);
    }

    // Runs the command loop on `input` until it has read it all.
    void run_loop(const std::string& input) {
        feed(input);
        // An engine_exit thrown by the loop ends only this run, so a test can look at the output
        // and then feed further commands to the same engine.
        try {
            command_loop();
        } catch (const engine_exit&) {
        }
    }

    // The bounds are tested before the grid is read, so a move of -1,-1 gives false instead of an
    // index outside the board.
    bool empty_cell(cell c) const {
        return c.x >= 0 && c.y >= 0 && c.x < size_ && c.y < size_ &&
               grid_[cell_index(c.x, c.y)] == 0;
    }

    // Every move of the line on a distinct empty cell.
    ::testing::AssertionResult legal_line(const std::vector<cell>& pv) const {
        // insert says in its second member whether the pair was new, so a line that comes back to
        // a cell fails at the repeat. An empty line passes; the callers check for that themselves.
        std::set<std::pair<int32_t, int32_t>> seen;
        for (const cell c : pv) {
            if (!empty_cell(c))
                return ::testing::AssertionFailure() << c.x << "," << c.y << " is not free";
            if (!seen.insert({c.x, c.y}).second)
                return ::testing::AssertionFailure() << c.x << "," << c.y << " twice";
        }
        return ::testing::AssertionSuccess();
    }

    int32_t grid_[board_cells] = {};
    int32_t size_ = 0;
};

// The text with the milliseconds of its Depth lines taken out.
std::string without_times(std::string text) {
    // Cuts from " time " up to and including " ms": "nodes 500 time 12 ms pv 7,7" becomes "nodes
    // 500 pv 7,7". The next search starts at the cut, as the text has moved up to it.
    for (std::size_t at = text.find(" time "); at != std::string::npos;
         at = text.find(" time ", at)) {
        const std::size_t end = text.find(" ms", at);
        // Without a closing " ms" there is no length to cut, and one computed from npos would wrap
        // around.
        if (end == std::string::npos) break;
        text.erase(at, end + 3 - at);
    }
    return text;
}

// The last Depth line in `text`.
std::string last_depth_line(const std::string& text) {
    std::string last;
    std::size_t at = 0;
    // Each line found replaces the one before, so the last stands, without its line break, or an
    // empty string if there was none. A final line with no break sets the position to npos, which
    // ends the loop.
    while ((at = text.find("MESSAGE Depth ", at)) != std::string::npos) {
        const std::size_t end = text.find('\n', at);
        last = text.substr(at, end - at);
        at = end;
    }
    return last;
}

// Checks every report against the ones before it and against the board, then puts the same
// position to strong_choose_move and compares its last Depth line with the last report: the start
// for depth, value and move, the end for the line of moves.
TEST_F(analysis_test, reports_come_in_order_and_the_last_is_the_strong_searchs_choice) {
    heard h;
    analysis_limits limits;
    limits.nodes = budget_nodes;
    const analysis_report last = analyse(middle_game, 1, 1, limits, h);

    ASSERT_GE(h.reports.size(), 2u);
    EXPECT_EQ(h.reports.back().event, analysis_event::done);
    int32_t depth = 0;
    int64_t nodes = 0;
    for (std::size_t i = 0; i < h.reports.size(); ++i) {
        const analysis_report& r = h.reports[i];
        SCOPED_TRACE("report " + std::to_string(i));
        if (i + 1 < h.reports.size()) {
            EXPECT_NE(r.event, analysis_event::done);
            EXPECT_EQ(r.outcome, analysis_outcome::running);
        }
        // Only depth events move the count on, so reports of other kinds may come between depth 1
        // and depth 2, but no depth may be skipped or repeated.
        if (r.event == analysis_event::depth) {
            EXPECT_EQ(r.depth, depth + 1) << "the depths in turn";
            depth = r.depth;
        }
        EXPECT_GE(r.nodes, nodes);
        nodes = r.nodes;
        ASSERT_TRUE(empty_cell(r.move));
        ASSERT_FALSE(r.pv.empty());
        EXPECT_EQ(r.pv.front().x, r.move.x);
        EXPECT_EQ(r.pv.front().y, r.move.y);
        EXPECT_TRUE(legal_line(r.pv));
        ASSERT_FALSE(r.lines.empty());
        EXPECT_LE(r.lines.size(), static_cast<std::size_t>(analysis_lines_most));
        EXPECT_EQ(r.lines.front().move.x, r.move.x);
        EXPECT_EQ(r.lines.front().move.y, r.move.y);
        std::set<std::pair<int32_t, int32_t>> moves;
        for (const analysis_line& line : r.lines) {
            EXPECT_TRUE(empty_cell(line.move));
            EXPECT_TRUE(moves.insert({line.move.x, line.move.y}).second) << "a move twice";
            // A line may already come from the depth under way, which can lie beyond the last
            // completed one, so the larger of the two is the limit.
            EXPECT_LE(line.depth, std::max(r.depth, r.searching));
        }
        // After a completed depth every other line is worth no more than
        // the best, or is no more than a bound.
        if (r.event == analysis_event::depth) {
            EXPECT_EQ(r.lines.front().value, r.value);
            EXPECT_EQ(r.lines.front().depth, r.depth);
            for (const analysis_line& line : r.lines) {
                if (line.bound == value_bound::exact) {
                    EXPECT_LE(line.value, r.value);
                }
            }
        }
    }
    EXPECT_EQ(last.outcome, analysis_outcome::limit);
    EXPECT_GE(last.depth, 3);

    // The same question asked of the strong search at the same budget.
    int32_t grid[board_cells];
    board_from_rows(grid, middle_game);
    // The reset must come before the budget is set, or it would wipe it out.
    reset_settings();
    settings.max_node = budget_nodes;
    // The output only grows, so its length before the search marks where the search's own lines
    // begin.
    const std::string before = out();
    const cell move = strong::strong_choose_move(grid, 15, 1, 1);
    const std::string line = last_depth_line(out().substr(before.size()));
    EXPECT_EQ(move.x, last.move.x);
    EXPECT_EQ(move.y, last.move.y);
    // A move a stopped depth put in place is named by a partial line of the
    // depth after the last completed.
    const bool partial = line.find(" partial") != std::string::npos;
    // With last.depth 8, a partial line must name depth 9. Four numbers of at most 11 characters
    // and a 35-character frame, with the closing zero, come to 80, so 96 is enough.
    char expected[96];
    std::snprintf(expected, sizeof expected, "MESSAGE Depth %d value %d move %d,%d nodes ",
                  last.depth + (partial ? 1 : 0), last.value, last.move.x, last.move.y);
    EXPECT_EQ(line.substr(0, std::string(expected).size()), expected) << line;
    std::string pv = " pv";
    for (const cell c : last.pv)
        pv.append(" ").append(std::to_string(c.x)).append(",").append(std::to_string(c.y));
    // Taking the smaller length keeps the subtraction from wrapping: a line of 10 characters
    // against a tail of 20 is compared whole and fails the check, where substr would otherwise
    // throw.
    EXPECT_EQ(line.substr(line.size() - std::min(line.size(), pv.size())), pv) << line;
}

// A negative move.x and a value of 0 mean "not checked", so an expected value of exactly 0 cannot
// be stated here.
struct forced_case {
    const char* name;
    const std::vector<const char*>* rows;
    int32_t rule;
    int32_t player;
    analysis_outcome outcome;  // limit: the search ran after the moves followed
    cell move;                 // the move and the line's first; x -1: any
    int32_t value;             // checked where not 0
};

// The boards, drawn row by row (x black, o white).
const std::vector<const char*> empty_board(15, "...............");
// Both ends of the four, 4,7 and 9,7, are free, and either makes the five; the case therefore
// names no move.
const std::vector<const char*> black_four = {
    "o..............", "...............", "...............", "...............",  //
    "...............", "...............", "...............", ".....xxxx......",  //
    "........o......", "........o......", "........o......", "...............",  //
    "...............", "...............", "..............."};
// Black's stone on 1,7 closes one end, which leaves 6,7 as white's only cell for a five and so as
// black's only move.
const std::vector<const char*> white_closed_four = {
    "..............x", "...............", "...............", "...............",  //
    "...............", "...............", "...............", ".xoooo.........",  //
    "........x......", "........x......", "...............", "...............",  //
    "...............", "...............", "..............."};
// The row needs 6,7 and the column needs 5,5, so one black stone cannot stop both fives.
const std::vector<const char*> white_two_fours = {
    "x..............", "...............", "...............", "...............",  //
    "...............", "...............", ".....o.........", ".xoooo.........",  //
    ".....o.........", ".....o.........", ".....x.........", "...........x...",  //
    "...........x...", "..x............", "..............."};
// White's four ends on 7,9, where black would make two fours.
const std::vector<const char*> white_four_on_black_four_four = {
    "o..............", "...............", "...............", "...............",  //
    "...............", "...............", ".......x.......", ".......x.......",  //
    ".......x.......", "....xxx.ooooxx.", "...............", "...............",  //
    "...............", "...............", "o.............o"};
const std::vector<const char*> black_five = {
    "...............", "...............", "...............", "...............",  //
    "...............", "...............", "...............", "...xxxxx.......",  //
    "........o......", "........o......", "........o......", "........o......",  //
    "...............", "...............", "..............."};
// Six stones in columns 2 to 7, put to three rules: under 0 the game is over, under 1 and 4 it
// goes on and is searched.
const std::vector<const char*> black_six = {
    "...............", "...............", "...............", "...............",  //
    "...............", "...............", "...............", "..xxxxxx.......",  //
    "...............", "o.............o", "...............", "o.............o",  //
    "...............", "o.............o", "..............."};
const std::vector<const char*> white_six = {
    "...............", "...............", "...............", "...............",  //
    "...............", "...............", "...............", "..oooooo.......",  //
    "...............", "x.............x", "...............", "x.............x",  //
    "...............", "x.............x", "..............."};

using outcome = analysis_outcome;
constexpr cell any{-1, -1};

// In the renju case white's four in columns 8 to 11 can only be completed on 7,9. A black stone
// there would make four in the row (columns 4 to 7) and four in the column (rows 6 to 9) at once,
// which the rule forbids, so black has no block.
const forced_case forced_cases[] = {
    {"the empty board: the centre, then a search", &empty_board, 1, 1, outcome::limit, {7, 7}, 0},
    {"a five to make: a win in 1", &black_four, 1, 1, outcome::decided, any, strong::win_in(1)},
    {"white's four: the block, then a search", &white_closed_four, 1, 1, outcome::limit, {6, 7}, 0},
    {"two fours of white: a loss in 2", &white_two_fours, 1, 1, outcome::decided, any,
     strong::loss_in(2)},
    {"renju: the block forbidden: a loss in 2", &white_four_on_black_four_four, 4, 1,
     outcome::decided, any, strong::loss_in(2)},
    {"a five on the board: over", &black_five, 1, -1, outcome::over, any, 0},
    {"exactly five: an overline is no five", &black_six, 1, 1, outcome::limit, any, 0},
    {"five or more: an overline is a five", &black_six, 0, 1, outcome::over, any, 0},
    {"renju: black's overline is no five", &black_six, 4, 1, outcome::limit, any, 0},
    {"renju: white's overline is a five", &white_six, 4, 1, outcome::over, any, 0},
};

TEST_F(analysis_test, follows_the_moves_that_leave_no_choice) {
    for (const forced_case& c : forced_cases) {
        SCOPED_TRACE(c.name);
        heard h;
        analysis_limits limits;
        limits.nodes = 5000;
        const analysis_report last = analyse(*c.rows, c.rule, c.player, limits, h);
        EXPECT_EQ(last.outcome, c.outcome);
        ASSERT_FALSE(h.reports.empty());
        EXPECT_EQ(h.reports.back().event, analysis_event::done);
        const bool searched = c.outcome == outcome::limit;
        // A decided or finished game sends the closing report alone; more than one report shows
        // that a search ran.
        EXPECT_EQ(h.reports.size() > 1, searched) << "reports of depths";
        // With the game over there is neither move nor line, so the checks below do not apply.
        if (c.outcome == outcome::over) {
            EXPECT_EQ(last.move.x, -1);
            EXPECT_TRUE(last.pv.empty());
            continue;
        }
        ASSERT_TRUE(empty_cell(last.move));
        ASSERT_FALSE(last.pv.empty());
        EXPECT_EQ(last.pv.front().x, last.move.x);
        EXPECT_EQ(last.pv.front().y, last.move.y);
        EXPECT_TRUE(legal_line(last.pv));
        if (c.move.x >= 0) {
            EXPECT_EQ(last.move.x, c.move.x);
            EXPECT_EQ(last.move.y, c.move.y);
            // A move followed leaves no others to set beside it.
            EXPECT_TRUE(last.lines.empty());
        }
        if (c.value != 0) {
            EXPECT_EQ(last.value, c.value);
        }
    }
}

TEST_F(analysis_test, a_block_is_worth_minus_what_follows_it) {
    // White's four on row 7: black's only move is 6,7; the analysis then
    // searches the position after it, white to move, whose value it gives
    // with the sign turned.
    const std::vector<const char*>& rows = white_closed_four;
    heard h;
    analysis_limits limits;
    limits.nodes = budget_nodes;
    const analysis_report blocked = analyse(rows, 1, 1, limits, h);

    std::vector<const char*> after = rows;
    // The vector holds bare pointers, so this string must live and stay unchanged until the second
    // analysis is done, and the stone goes in before c_str is taken.
    std::string row = after[7];
    row[6] = 'x';
    after[7] = row.c_str();
    heard h_after;
    const analysis_report followed = analyse(after, 1, -1, limits, h_after);
    EXPECT_EQ(blocked.value, -followed.value);
    EXPECT_EQ(blocked.depth, followed.depth);
    // The block comes first and the other line follows it: move i there is move i + 1 here.
    ASSERT_EQ(blocked.pv.size(), followed.pv.size() + 1);
    for (std::size_t i = 0; i < followed.pv.size(); ++i) {
        EXPECT_EQ(blocked.pv[i + 1].x, followed.pv[i].x);
        EXPECT_EQ(blocked.pv[i + 1].y, followed.pv[i].y);
    }
}

// With 0 the stop is wanted from the start, yet depth 1 must still be completed. With 3 the search
// may end at depth 3 or 4, as one more depth can finish before the stop takes hold.
TEST_F(analysis_test, a_stop_asked_for_ends_it_after_the_first_depth_at_the_soonest) {
    for (const int32_t stop_after : {0, 3}) {
        SCOPED_TRACE("stop after " + std::to_string(stop_after) + " depths");
        heard h;
        h.stop_after_depths = stop_after;
        const analysis_report last = analyse(middle_game, 1, 1, analysis_limits{}, h);
        EXPECT_EQ(last.outcome, analysis_outcome::stopped);
        EXPECT_GE(last.depth, std::max(stop_after, 1));
        EXPECT_LE(last.depth, stop_after + 1);
        EXPECT_TRUE(empty_cell(last.move));
        EXPECT_FALSE(strong::search_stop_requested()) << "the stop is cleared after";
    }
}

TEST_F(analysis_test, a_time_bound_ends_it) {
    // A clock that moves a millisecond at every reading.
    static int64_t now = 0;
    // The counter is static because a lambda used as a plain function pointer can capture nothing.
    // It keeps its value between runs of the test in one process, hence the reset.
    now = 0;
    // Time passes by readings alone, so the 200 ms bound is reached after about 200 of them,
    // however fast the machine is.
    search_clock.source = [] { return ++now; };
    heard h;
    analysis_limits limits;
    limits.time_ms = 200;
    const analysis_report last = analyse(middle_game, 1, 1, limits, h);
    search_clock.source = nullptr;
    EXPECT_EQ(last.outcome, analysis_outcome::limit);
    EXPECT_GE(last.elapsed_ms, 200);
    EXPECT_TRUE(empty_cell(last.move));
}

TEST_F(analysis_test, leaves_the_game_the_settings_and_the_watch_as_they_were) {
    // A game in progress, in the strong search at a node budget.
    run_loop("START 15\nINFO deep_search 2\nINFO max_node 20000\nINFO rule 1\nBEGIN\nTURN 8,8\n");
    const std::string played = out();
    // Both are copies, so what the analysis might change in the originals shows in the comparisons
    // below.
    const auto record = game;
    const auto kept = settings;

    heard h;
    h.stop_after_depths = 2;
    // Rule 0 differs from the game's rule 1, so a rule left behind by the analysis would be
    // noticed.
    analyse(middle_game, 0, 1, analysis_limits{}, h);
    EXPECT_EQ(strong::watch.hook, nullptr);
    EXPECT_FALSE(strong::search_stop_requested());
    EXPECT_EQ(game.move_count, record.move_count);
    EXPECT_EQ(game.board_size, record.board_size);
    EXPECT_EQ(game.engine_stone, record.engine_stone);
    for (int32_t c = 0; c < board_cells; ++c)
        ASSERT_EQ(game.board[c], record.board[c]);
    EXPECT_EQ(settings.rule, kept.rule);
    EXPECT_EQ(settings.max_node, kept.max_node);
    EXPECT_EQ(settings.deep_search, kept.deep_search);

    // The game's next move is the one it makes without the analysis.
    run_loop("TURN 6,6\n");
    // Times differ from run to run and are taken out. The node counts stay, so a search that ran
    // differently shows even when it picks the same move.
    const std::string with_analysis = without_times(out().substr(played.size()));
    // The second run plays the whole game from a reset engine and an emptied output, with no
    // analysis in between.
    reset_engine();
    bind_io(in_, out_, err_);
    out_.str("");
    run_loop(
        "START 15\nINFO deep_search 2\nINFO max_node 20000\nINFO rule 1\nBEGIN\nTURN "
        "8,8\nTURN 6,6\n");
    const std::string alone = without_times(out());
    // The run alone also holds the answers to the earlier commands, so only its tail is compared:
    // of 900 characters against 250, those from 650 on.
    EXPECT_EQ(alone.substr(alone.size() - with_analysis.size()), with_analysis);
    // Guards the comparison above, which two empty texts would also pass.
    EXPECT_NE(with_analysis.find("MESSAGE Depth"), std::string::npos);
}

}  // namespace
