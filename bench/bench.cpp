// Prints search speed on fixed positions: moves, nodes and nodes per second.
// Figures only; nothing here is asserted.
//
// Every position is searched at level 0 and at level 4 with the settings
// under which the result depends on the position alone (timeout_turn 0 for
// level 0; a timeout no time check can reach for level 4), so the move,
// value and node columns are the same on every run and every machine; only
// the time and speed columns vary. Only the move choice itself is timed (no
// calibration).
//
// Usage: mavik-bench
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/position.h"
#include "core/settings.h"
#include "protocol/command_loop.h"
#include "protocol/engine_thread.h"
#include "protocol/game_record.h"
#include "protocol/io.h"
#include "search/choose_move.h"
#include "search/levels.h"

using namespace mavik;

namespace {

struct bench_position {
    const char* name;
    // Character x of row y is cell (x, y): 'x' the side that moved first,
    // 'o' the other side, '.' empty. The board size is the number of rows.
    std::vector<const char*> rows;
};

// clang-format off
const bench_position positions[] = {
    {"15_centre_stone", {
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        ".......x.......",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
    }},
    {"15_two_stones", {
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        ".......x.......",
        "........o......",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
    }},
    {"20_three_stones", {
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        ".........xo.........",
        ".........x..........",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
    }},
    {"20_corner", {
        "x...................",
        ".o..................",
        "..x.................",
        ".o..................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
    }},
    {"15_blocks_open_three", {
        "...............",
        "...............",
        "...............",
        "..........x....",
        "...............",
        "......x........",
        "......ooo......",
        "...x...........",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
    }},
    {"15_close_opening", {
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        ".......x.x.....",
        "......xxo......",
        ".......oo......",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
    }},
    {"15_edge_opening", {
        "...............",
        "...............",
        "..xx........x..",
        "..xoo..........",
        ".o.o...........",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
    }},
    {"15_winning_attack", {
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "......ox.......",
        "......x.oo.....",
        "......xxoo.....",
        "......x.o......",
        "......o.x......",
        "......x........",
        "...............",
        "...............",
        "...............",
        "...............",
    }},
    {"15_crowded_left_edge", {
        "...............",
        "...............",
        "...............",
        "...............",
        "x..............",
        "o...x..........",
        "xxxox.........x",
        "xoooox........x",
        "xoox...........",
        "ooxo...........",
        ".ooxo..........",
        ".xooxx.........",
        "...oo..........",
        "....xx.........",
        "...............",
    }},
    {"20_upper_left_fight", {
        "....................",
        "....................",
        "........o.x.........",
        ".......x.o..........",
        "......x.ox..........",
        ".....xoo............",
        ".....oox............",
        "...o.xx.............",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "..............x.....",
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
    }},
};
// clang-format on

constexpr int32_t bench_levels[] = {0, 4};

struct bench_result {
    cell move;
    bool searched;  // false for a move played without a search
    int32_t value;
    int64_t nodes;
    double seconds;
};

struct bench_job {
    const bench_position* position;
    int32_t level;
    bench_result result;
};

// Sets up the game record and the level as a game at `level` would have
// them, with the side to move taken from the stone counts.
int32_t set_up(const bench_position& p, int32_t level) {
    reset_engine();
    game.board_size = static_cast<int32_t>(p.rows.size());
    int32_t first = 0;
    int32_t second = 0;
    for (int32_t y = 0; y < game.board_size; ++y) {
        for (int32_t x = 0; x < game.board_size && p.rows[y][x] != '\0'; ++x) {
            const char c = p.rows[y][x];
            if (c == 'x') {
                place_stone(x, y, 1);
                ++first;
            } else if (c == 'o') {
                place_stone(x, y, -1);
                ++second;
            }
        }
    }
    settings.timeout_turn = level == 0 ? 0.0 : 2000000.0;
    levels.nodes_per_second = 1;
    levels.max_level = level;
    set_level(level);
    return first == second ? 1 : -1;
}

void run_bench_job(void* context) {
    bench_job* job = static_cast<bench_job*>(context);
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    bind_io(in, out, err);
    const int32_t player = set_up(*job->position, job->level);
    const int64_t nodes_before = counters.nodes_searched;
    const auto start = std::chrono::steady_clock::now();
    position p;
    load_position(p, game.board, game.board_size, settings.rule);
    const cell move = choose_move(p, player);
    const auto stop = std::chrono::steady_clock::now();
    job->result.move = move;
    job->result.nodes = counters.nodes_searched - nodes_before;
    job->result.seconds = std::chrono::duration<double>(stop - start).count();
    const std::string text = out.str();
    const std::size_t at = text.find("MESSAGE Value...");
    job->result.searched =
        at != std::string::npos &&
        std::sscanf(text.c_str() + at, "MESSAGE Value...%" SCNd32, &job->result.value) == 1;
    reset_engine();
}

double nodes_per_second(int64_t nodes, double seconds) {
    return seconds > 0 ? static_cast<double>(nodes) / seconds : 0.0;
}

void print_total(const char* label, int64_t nodes, double seconds) {
    std::printf("%-30s %5s %7s %6s %9" PRId64 " %10.1f %11.0f\n", label, "", "", "", nodes,
                seconds * 1000.0, nodes_per_second(nodes, seconds));
}

}  // namespace

int main() {
    std::printf("%-30s %5s %7s %6s %9s %10s %11s\n", "position", "level", "move", "value", "nodes",
                "time ms", "nodes/s");
    int64_t all_nodes = 0;
    double all_seconds = 0.0;
    for (const int32_t level : bench_levels) {
        int64_t level_nodes = 0;
        double level_seconds = 0.0;
        for (const bench_position& p : positions) {
            bench_job job{&p, level, {}};
            if (!run_on_engine_stack(run_bench_job, &job)) {
                std::fprintf(stderr, "mavik-bench: cannot start the engine thread\n");
                return 1;
            }
            const bench_result& r = job.result;
            char move[24];
            std::snprintf(move, sizeof move, "%d,%d", r.move.x, r.move.y);
            char value[16] = "-";
            if (r.searched) std::snprintf(value, sizeof value, "%d", r.value);
            std::printf("%-30s %5d %7s %6s %9" PRId64 " %10.1f %11.0f\n", p.name, level, move,
                        value, r.nodes, r.seconds * 1000.0, nodes_per_second(r.nodes, r.seconds));
            std::fflush(stdout);
            level_nodes += r.nodes;
            level_seconds += r.seconds;
        }
        const std::string label = "total level " + std::to_string(level);
        print_total(label.c_str(), level_nodes, level_seconds);
        all_nodes += level_nodes;
        all_seconds += level_seconds;
    }
    print_total("total", all_nodes, all_seconds);
    return 0;
}
