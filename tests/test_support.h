// Shared fixtures: drawn positions and the engine run on in-memory streams.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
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

// Sets the game board from rows drawn as text, one string per row y = 0, 1,
// ... ; character x of a row is cell (x, y): 'x' is +1, 'o' is -1, '.' empty.
// The board size is the number of rows (each row must be that long).
void set_board_rows(std::initializer_list<const char*> rows);
// The same into any 20 x 20 grid, with board_size set from the rows.
void board_from_rows(int32_t* grid, std::initializer_list<const char*> rows);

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

// Splits text into lines without their line feeds.
std::vector<std::string> split_lines(const std::string& text);
