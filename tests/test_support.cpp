/*
 * Puts the engine into a known state, draws boards from text, compares positions and checks
 * printed lines. Drawn boards go through the process-wide game record: set_board_rows fills it,
 * and board_position and matches_game_board load from it, so the rows have to be set first. Whole
 * command scripts take another path, through run_commands, which hands back the status and text
 * for lines_match to compare. The global record and the static positions mean these helpers can't
 * be used from several threads at once.
 */
#include "test_support.h"

#include <cstring>

#include "core/settings.h"
#include "protocol/command_loop.h"
#include "protocol/engine_thread.h"
#include "protocol/game_record.h"
#include "protocol/io.h"

using namespace mavik;

void engine_test::SetUp() {
    reset_engine();
    bind_io(in_, out_, err_);
}

void engine_test::TearDown() { reset_engine(); }

void engine_test::feed(const std::string& input) {
    // Replacing the text doesn't reset the stream's state, so an end of input reached earlier
    // would otherwise make the new text unreadable.
    in_.clear();
    in_.str(input);
    // Drops a character held over from the old input. The parameter hides the engine's own input,
    // hence the qualified name.
    mavik::input.pushed_back = -1;
}

position& board_position() {
    static position loaded;
    load_position(loaded, game.board, game.board_size, settings.rule);
    return loaded;
}

::testing::AssertionResult same_kept_state(const position& a, const position& b) {
    if (std::memcmp(a.cells, b.cells, sizeof a.cells) != 0) {
        return ::testing::AssertionFailure() << "stones differ";
    }
    if (std::memcmp(a.line_codes, b.line_codes, sizeof a.line_codes) != 0) {
        return ::testing::AssertionFailure() << "line codes differ";
    }
    for (int32_t k = 0; k < board_cells; ++k) {
        // The stones were found equal above, so testing one position's cell is enough for both.
        if (a.cells[k] != 0) continue;
        if (std::memcmp(a.window_values[k], b.window_values[k], sizeof a.window_values[k]) != 0) {
            return ::testing::AssertionFailure() << "window values of cell " << k << " differ";
        }
        if (std::memcmp(a.ratings[k], b.ratings[k], sizeof a.ratings[k]) != 0 ||
            std::memcmp(a.rating_keys[k], b.rating_keys[k], sizeof a.rating_keys[k]) != 0) {
            return ::testing::AssertionFailure() << "ratings of cell " << k << " differ";
        }
    }
    if (std::memcmp(a.key_cells, b.key_cells, sizeof a.key_cells) != 0 ||
        std::memcmp(a.key_counts, b.key_counts, sizeof a.key_counts) != 0 ||
        std::memcmp(a.key_present, b.key_present, sizeof a.key_present) != 0) {
        return ::testing::AssertionFailure() << "cells by key differ";
    }
    // The term tree is brought up to date when it is read: compare it read.
    static position read_a;
    static position read_b;
    // Both arguments are const, so the terms are read from copies.
    read_a = a;
    read_b = b;
    position_terms(read_a);
    position_terms(read_b);
    if (std::memcmp(read_a.terms, read_b.terms, sizeof read_a.terms) != 0) {
        return ::testing::AssertionFailure() << "stone terms differ";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult matches_game_board(const position& p) {
    // Kept apart from the record in board_position, since p may be that very record and would then
    // be compared with itself.
    static position fresh;
    load_position(fresh, game.board, game.board_size, settings.rule);
    return same_kept_state(p, fresh);
}

cell board_from_rows(int32_t* grid, const std::vector<const char*>& rows) {
    cell marked{-1, -1};
    const int32_t size = static_cast<int32_t>(rows.size());
    game.board_size = size;
    // Clears the whole grid, not just size x size, so no stones of an earlier, larger board
    // remain.
    for (int32_t i = 0; i < board_cells; ++i)
        grid[i] = 0;
    for (int32_t y = 0; y < size; ++y) {
        const char* row = rows[y];
        // ASSERT_EQ can't be used in a function that returns a value. After a failure the loop
        // below stops at the end of a short row, leaving its other cells empty.
        EXPECT_EQ(static_cast<int32_t>(std::strlen(row)), size) << "row " << y;
        for (int32_t x = 0; x < size && row[x] != '\0'; ++x) {
            const char c = row[x];
            grid[cell_index(x, y)] = c == 'x' ? 1 : c == 'o' ? -1 : 0;
            if (c == '*') marked = cell{x, y};
        }
    }
    return marked;
}

cell set_board_rows(const std::vector<const char*>& rows) {
    return board_from_rows(game.board, rows);
}

bool is_move_line(const std::string& line) {
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos || comma == 0 || comma + 1 == line.size()) return false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A second comma fails here too, as it isn't a digit: "7,7" passes, "7,7,7" doesn't.
        if (i != comma && (line[i] < '0' || line[i] > '9')) return false;
    }
    return true;
}

bool line_matches(const std::string& pattern, const std::string& line) {
    if (pattern == "<move>") return is_move_line(line);
    if (!pattern.empty() && pattern.back() == '*') {
        // A line shorter than the prefix doesn't match, and a lone "*" matches any line.
        return line.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    }
    return line == pattern;
}

::testing::AssertionResult lines_match(const std::vector<std::string>& actual,
                                       const std::vector<std::string>& expected) {
    // With unequal counts the loop never runs, so expected is not indexed past its end.
    bool same = actual.size() == expected.size();
    for (std::size_t i = 0; same && i < actual.size(); ++i) {
        same = line_matches(expected[i], actual[i]);
    }
    if (same) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "expected:\n";
    for (const std::string& line : expected)
        failure << "  " << line << "\n";
    failure << "actual:\n";
    for (const std::string& line : actual)
        failure << "  " << line << "\n";
    return failure;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream stream(text);
    // A final line feed adds no empty line, but inner ones are kept: "a\n\nb\n" gives "a", "" and
    // "b".
    while (std::getline(stream, line))
        lines.push_back(line);
    return lines;
}

std::string without_depth_times(const std::string& out) {
    std::string kept;
    for (std::string line : split_lines(out)) {
        const std::size_t time = line.find(" time ");
        if (line.rfind("MESSAGE Depth ", 0) == 0 && time != std::string::npos) {
            std::size_t end = time + 6;
            while (end < line.size() && line[end] >= '0' && line[end] <= '9')
                ++end;
            // Needs at least one digit, then " ms" at the line's end or before a space. "MESSAGE
            // Depth 5 time 12 ms partial" becomes "MESSAGE Depth 5 partial".
            const bool field = end > time + 6 && line.compare(end, 3, " ms") == 0 &&
                               (end + 3 == line.size() || line[end + 3] == ' ');
            if (field) line.erase(time, end + 3 - time);
        }
        kept += line + "\n";
    }
    return kept;
}

std::vector<std::string> engine_run::out_lines() const { return split_lines(out); }

namespace {

// Carries both pointers through the task's single context argument. They point at objects of
// run_commands and its caller, which have to outlive the task.
struct run_job {
    const std::string* input;
    engine_run* result;
};

void run_job_task(void* context) {
    run_job* job = static_cast<run_job*>(context);
    std::istringstream in(*job->input);
    std::ostringstream out;
    std::ostringstream err;
    job->result->status = run_engine(in, out, err);
    job->result->out = out.str();
    job->result->err = err.str();
}

}  // namespace

engine_run run_commands(const std::string& input) {
    reset_engine();
    // The status stays -1 if the task never runs.
    engine_run result{-1, "", ""};
    run_job job{&input, &result};
    EXPECT_TRUE(run_on_engine_stack(run_job_task, &job));
    reset_engine();
    return result;
}
