// Shared fixtures: drawn positions and the engine run on in-memory streams.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

// Puts every process-wide record back to its start state before each test
// and binds the engine's streams to in-memory ones.
class engine_test : public ::testing::Test {
   protected:
    void SetUp() override;
    void TearDown() override;

    // What the engine wrote to its output and error streams so far.
    std::string out() const { return out_.str(); }
    std::string err() const { return err_.str(); }
    // Replaces the input the engine reads from.
    void feed(const std::string& input);

    std::istringstream in_;
    std::ostringstream out_;
    std::ostringstream err_;
};

#include "analysis/position.h"
#include "protocol/game_record.h"

using namespace mavik;

// Sets the game board from rows drawn as text, one string per row y = 0, 1,
// ... ; character x of a row is cell (x, y): 'x' is +1, 'o' is -1, '.' and
// '*' empty. The board size is the number of rows (each row must be that
// long). Returns the cell marked '*', or (-1, -1).
cell set_board_rows(const std::vector<const char*>& rows);
// The same into any 20 x 20 grid, with board_size set from the rows.
cell board_from_rows(int32_t* grid, const std::vector<const char*>& rows);

// The game board as a position, with its board size and the rule in force:
// every call loads the board afresh into one record shared by the tests.
position& board_position();

// Whether two positions hold the same stones and the same state kept with
// them: line codes, window values and ratings (of the empty cells, the only
// ones kept), candidate cells and stone terms.
::testing::AssertionResult same_kept_state(const position& a, const position& b);
// The same against the game board loaded afresh: what a search must leave
// behind.
::testing::AssertionResult matches_game_board(const position& p);

// What help writes to the error stream, written out here so that a change
// to the engine's help text shows up. Inline, so the case tables that use
// it are initialised after it.
inline const std::string help_text =
    "START [size]\tPrepare game on board of size 'size'\n"
    "BEGIN\tStart game (AI begin)\n"
    "INFO [key] [value]\tInfo and set parameters of game\n"
    "BOARD\tPrepare position (terminte DONE)\n"
    "TURN [i,j]\tOpponont move\n"
    "END\tEnd program\n"
    "ABOUT\tAbout of game\n"
    "RESTART\tRestart game\n"
    "help\tThis help\n";

// A move line: two decimal numbers joined by a comma.
bool is_move_line(const std::string& line);

// An expected line is matched exactly, by prefix when it ends in '*' (lines
// whose number comes from a search or the machine's speed), or as any move
// line when it is "<move>".
bool line_matches(const std::string& pattern, const std::string& line);
::testing::AssertionResult lines_match(const std::vector<std::string>& actual,
                                       const std::vector<std::string>& expected);

struct engine_run {
    int status;
    std::string out;
    std::string err;
    std::vector<std::string> out_lines() const;
};

// Resets the engine, runs the command loop on `input` until it ends (the end
// of input gives status 0) on a thread with the engine's stack, and returns
// what it wrote.
engine_run run_commands(const std::string& input);

// The engine's output without the " time <ms> ms" of its MESSAGE Depth
// lines, the one field of the deep search's output that the clock decides;
// what follows it (the " partial" of a level stopped part-way) stays.
std::string without_depth_times(const std::string& out);

// Splits text into lines without their line feeds.
std::vector<std::string> split_lines(const std::string& text);
