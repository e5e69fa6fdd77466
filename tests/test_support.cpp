#include "test_support.h"

#include <cstring>

#include "protocol/command_loop.h"
#include "protocol/engine_thread.h"
#include "protocol/game_record.h"
#include "protocol/io.h"

void engine_test::SetUp() {
    reset_engine();
    bind_io(in_, out_, err_);
}

void engine_test::TearDown() { reset_engine(); }

void engine_test::feed(const std::string& input) {
    in_.clear();
    in_.str(input);
    io.pushed_back = -1;
}

void board_from_rows(int32_t* grid, std::initializer_list<const char*> rows) {
    const int32_t size = static_cast<int32_t>(rows.size());
    game.board_size = size;
    for (int32_t i = 0; i < board_cells; ++i)
        grid[i] = 0;
    int32_t y = 0;
    for (const char* row : rows) {
        EXPECT_EQ(static_cast<int32_t>(std::strlen(row)), size) << "row " << y;
        for (int32_t x = 0; x < size && row[x] != '\0'; ++x) {
            const char c = row[x];
            grid[cell_index(x, y)] = c == 'x' ? 1 : c == 'o' ? -1 : 0;
        }
        ++y;
    }
}

void set_board_rows(std::initializer_list<const char*> rows) { board_from_rows(game.board, rows); }

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream stream(text);
    while (std::getline(stream, line))
        lines.push_back(line);
    return lines;
}

std::vector<std::string> engine_run::out_lines() const { return split_lines(out); }

namespace {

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
    engine_run result{-1, "", ""};
    run_job job{&input, &result};
    EXPECT_TRUE(run_on_engine_stack(run_job_task, &job));
    reset_engine();
    return result;
}
