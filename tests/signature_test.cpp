// The engine's signature: for a fixed set of positions, every line the engine
// writes (moves, value and level notices) and the number of nodes its
// searches expand, compared exactly with the files in tests/signature/.
//
// Each position is set up through the protocol (START, INFO timeout_turn,
// BOARD ... DONE, sometimes a few TURNs) at one of the two settings under
// which the output depends on the commands alone: timeout_turn 0 (level 0)
// and timeout_turn 2000000000 (calibration picks level 4, no time check
// fires). The deep mode and the strong search run some of them again at a
// node budget, which takes the clock's place.
//
// A change may alter a signature file only when its issue says why (a fix or
// a deliberate change of play); a pure speed change keeps every file as it
// is. To rewrite the files after such a change, run
//   MAVIK_SIGNATURE_WRITE=1 <build>/tests/signature_test
// and commit the new files with the change (tests/signature/README.md).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/command_loop.h"
#include "protocol/engine_thread.h"
#include "search/levels.h"
#include "test_support.h"

using namespace mavik;

namespace {

// The deep mode at a node budget: its output depends on the commands alone
// but for the milliseconds of its Depth lines, which the signature leaves out.
constexpr int32_t deep = -1;
constexpr const char* deep_settings = "INFO deep_search 1\nINFO max_node 30000\n";
// The strong search likewise.
constexpr int32_t strong = -2;
constexpr const char* strong_settings = "INFO deep_search 2\nINFO max_node 30000\n";

struct signature_position {
    const char* name;
    int32_t level;  // 0, 4, deep or strong
    // Drawn as in board_from_rows: character x of row y is cell (x, y),
    // 'x' the side that moved first, 'o' the other side, '.' empty.
    std::vector<const char*> rows;
    // Commands between the timeout setting and BOARD (e.g. a rule).
    const char* settings = "";
    // Commands after DONE (further moves of the game).
    const char* after = "";
};

// The BOARD block for a drawing: the stones of both sides alternate in scan
// order (x outer, y inner), the first side's first, as if played in that
// order. The side to move follows from the counts, so a drawing holds as
// many 'x' as 'o' (the engine plays 'x') or one 'x' more (it plays 'o').
std::string board_block(const std::vector<const char*>& rows) {
    const int32_t size = static_cast<int32_t>(rows.size());
    for (int32_t y = 0; y < size; ++y) {
        if (static_cast<int32_t>(std::strlen(rows[y])) != size) {
            ADD_FAILURE() << "row " << y << " is not " << size << " cells long";
            return "";
        }
    }
    std::vector<std::string> first;
    std::vector<std::string> second;
    for (int32_t x = 0; x < size; ++x) {
        for (int32_t y = 0; y < size; ++y) {
            const char c = rows[y][x];
            const std::string cell = std::to_string(x) + "," + std::to_string(y);
            if (c == 'x') first.push_back(cell + ",1");
            if (c == 'o') second.push_back(cell + ",2");
        }
    }
    EXPECT_TRUE(first.size() == second.size() || first.size() == second.size() + 1)
        << first.size() << " x against " << second.size() << " o";
    std::string block = "BOARD\n";
    for (std::size_t i = 0; i < first.size() || i < second.size(); ++i) {
        if (i < first.size()) block += first[i] + "\n";
        if (i < second.size()) block += second[i] + "\n";
    }
    return block + "DONE\n";
}

std::string commands(const signature_position& p) {
    const std::string start = "START " + std::to_string(p.rows.size()) + "\n";
    if (p.level == deep) return start + deep_settings + p.settings + board_block(p.rows) + p.after;
    if (p.level == strong) {
        return start + strong_settings + p.settings + board_block(p.rows) + p.after;
    }
    const char* timeout = p.level == 0 ? "0" : "2000000000";
    return start + "INFO timeout_turn " + timeout + "\n" + p.settings + board_block(p.rows) +
           p.after;
}

struct signature_job {
    const std::string* input;
    int status = -1;
    std::string out;
    int64_t nodes = 0;
};

void run_signature_job(void* context) {
    signature_job* job = static_cast<signature_job*>(context);
    std::istringstream in(*job->input);
    std::ostringstream out;
    std::ostringstream err;
    job->status = run_engine(in, out, err);
    job->out = out.str() + err.str();
    job->nodes = counters.nodes_searched;
}

// The signature of one run: exit status, expanded nodes of every move choice
// (the calibration's included), then every output line.
std::string signature_of(const signature_position& p) {
    const std::string input = commands(p);
    signature_job job;
    job.input = &input;
    reset_engine();
    EXPECT_TRUE(run_on_engine_stack(run_signature_job, &job));
    reset_engine();
    return "status " + std::to_string(job.status) + "\nnodes " + std::to_string(job.nodes) + "\n" +
           without_depth_times(job.out);
}

std::string signature_path(const signature_position& p) {
    return std::string(MAVIK_SOURCE_DIR) + "/tests/signature/" + p.name + ".txt";
}

// With MAVIK_SIGNATURE_COMMANDS=<folder> each position's command stream is
// also written to <folder>/<name>.txt, so that another build of the engine
// (the WebAssembly module) can be run on the same streams.
void write_commands_if_asked(const signature_position& p) {
    const char* folder = std::getenv("MAVIK_SIGNATURE_COMMANDS");
    if (folder == nullptr || *folder == '\0') return;
    const std::string path = std::string(folder) + "/" + p.name + ".txt";
    std::ofstream file(path, std::ios::binary);
    file << commands(p);
    EXPECT_TRUE(file.good()) << "cannot write " << path;
}

bool writing_signatures() {
    const char* write = std::getenv("MAVIK_SIGNATURE_WRITE");
    return write != nullptr && std::strcmp(write, "1") == 0;
}

// clang-format off
const signature_position positions[] = {
    // ---- Level 0 -----------------------------------------------------------
    // The calibration position itself, answered by the second side.
    {"level0_15_centre_stone", 0, {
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
    {"level0_15_two_stones", 0, {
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
    {"level0_20_three_stones", 0, {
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
    // Stones in the corner: windows cut by two edges.
    {"level0_20_corner", 0, {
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
    // Stones on the last line and column of 20 lines.
    {"level0_20_far_edge", 0, {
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
        "...................x",
        "..................o.",
        ".................x..",
        "...................o",
    }},
    {"level0_15_middle_game", 0, {
        "...............",
        "...............",
        "...............",
        "...............",
        ".....o.........",
        "......xo.......",
        ".....xxxo......",
        "......ox.......",
        ".....o..x......",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
    }},
    // The engine turns its open three into an open four.
    {"level0_15_own_open_three", 0, {
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "......o........",
        ".....xxx.......",
        ".....o.........",
        "...............",
        "...........o...",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
    }},
    // The engine has nothing and must stop an open three.
    {"level0_15_blocks_open_three", 0, {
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
    // The opponent has a broken three and a closed three to answer.
    {"level0_15_answers_broken_three", 0, {
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "......x........",
        "....oo.o.x.....",
        ".......o.......",
        "......xo.......",
        ".....x.x.......",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
    }},
    // A single forced block: no search.
    {"level0_15_blocks_four", 0, {
        "...............",
        "...............",
        "...............",
        "...xoooo.......",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        ".........x.....",
        "..........x....",
        "...........x...",
        "...............",
        "...............",
        "...............",
    }},
    // A single winning move: no search.
    {"level0_15_completes_five", 0, {
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "..o............",
        "...xxxx........",
        "..o.o..........",
        ".......o.......",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
    }},
    // Filling the gap makes six, which wins only under rule 0.
    {"level0_15_overline_counts_under_rule_0", 0, {
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...xx.xxx......",
        "..o.ooo.o......",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
    }, "INFO rule 0\n"},
    {"level0_15_overline_refused_under_rule_1", 0, {
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...xx.xxx......",
        "..o.ooo.o......",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
    }},
    // A crowded game along the top edge.
    {"level0_15_dense_edge_game", 0, {
        ".......x.......",
        "...xoooox......",
        "oxxxxo......x..",
        "..xooxx........",
        ".ooox.o........",
        "..xo...........",
        "...............",
        "...x...........",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
    }},
    // A fight in the middle of 20 lines that the forcing checks settle
    // without a search.
    {"level0_20_middle_game", 0, {
        "....................",
        "....................",
        "....................",
        "...o................",
        "....................",
        ".......o............",
        "........x...........",
        ".........x..........",
        ".........xx.........",
        ".......xoxxxo.......",
        "........ooo.o.......",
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
    // The game goes on by TURN; the engine makes an open four and then five.
    {"level0_15_game_continued_by_turn", 0, {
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
    }, "", "TURN 6,8\nTURN 6,6\nTURN 9,9\n"},
    // ---- Level 4: each searched in well under a second in a Release build ---
    {"level4_15_edge_opening", 4, {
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
    {"level4_15_edge_middle_game", 4, {
        "...............",
        "...............",
        "..xxxo......x..",
        "..xoo..........",
        ".o.o...........",
        "..x............",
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
    {"level4_15_close_opening", 4, {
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
    // The engine finds a forced win a few moves deep.
    {"level4_15_winning_attack", 4, {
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
    // Every move loses; the search proves it.
    {"level4_15_lost_position", 4, {
        "...............",
        "...............",
        "...............",
        "...............",
        "...............",
        "......ox.......",
        "......x.oo.....",
        "......xxoo.....",
        "......xxo......",
        "......o.x......",
        "......x........",
        "...............",
        "...............",
        "...............",
        "...............",
    }},
    {"level4_15_crowded_left_edge", 4, {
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
    {"level4_20_middle_game", 4, {
        "....................",
        "....................",
        "....................",
        "...o................",
        "....................",
        ".......o............",
        "........x...........",
        ".........x..........",
        ".........xx.........",
        ".......xoxxxo.......",
        "........o.o.o.......",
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
    {"level4_20_winning_attack", 4, {
        "....................",
        "....................",
        "....................",
        "...o................",
        "....................",
        ".......o............",
        "........x...........",
        ".........x..........",
        "........oxx.........",
        ".......xoxxxo.......",
        "......xooooxo.......",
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
    {"level4_20_upper_left_fight", 4, {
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

// The deep mode on some of the level-4 positions, named deep_...
const std::vector<signature_position>& deep_positions() {
    static const std::vector<std::string> names = {
        "level4_15_edge_middle_game", "level4_15_close_opening", "level4_15_lost_position",
        "level4_20_middle_game", "level4_20_upper_left_fight"};
    static std::vector<std::string> deep_names;
    static std::vector<signature_position> chosen;
    if (!chosen.empty()) return chosen;
    deep_names.reserve(names.size());
    for (const std::string& name : names) {
        for (const signature_position& p : positions) {
            if (name != p.name) continue;
            deep_names.push_back("deep" + name.substr(std::strlen("level4")));
            signature_position d = p;
            d.name = deep_names.back().c_str();
            d.level = deep;
            chosen.push_back(d);
        }
    }
    EXPECT_EQ(chosen.size(), names.size());
    return chosen;
}

// The strong search on some of the drawings, named strong_..., under a rule
// of their own where they name one: both sizes under both rules, and
// renju on 15x15; and judged by the trained network (..._network).
struct strong_choice {
    const char* drawing;
    const char* name;
    const char* settings;
};

const strong_choice strong_choices[] = {
    {"level4_15_close_opening", "strong_15_close_opening", ""},
    {"level4_15_lost_position", "strong_15_lost_position", ""},
    {"level4_15_edge_middle_game", "strong_15_edge_middle_game_rule_0", "INFO rule 0\n"},
    {"level4_20_middle_game", "strong_20_middle_game", ""},
    {"level4_20_upper_left_fight", "strong_20_upper_left_fight", ""},
    {"level4_15_close_opening", "strong_15_close_opening_renju", "INFO rule 4\n"},
    {"level4_15_edge_middle_game", "strong_15_edge_middle_game_renju", "INFO rule 4\n"},
    {"level4_15_crowded_left_edge", "strong_15_crowded_left_edge_renju", "INFO rule 4\n"},
    {"level4_15_edge_middle_game", "strong_15_edge_middle_game_network",
     "INFO rule 0\nINFO strong_eval 1\n"},
    {"level4_20_middle_game", "strong_20_middle_game_network", "INFO rule 0\nINFO strong_eval 1\n"},
};

// And a game: from a drawing, the engine answers position after position of
// a game of the strong search against itself, as a manager that rebuilds the
// board each move sends them (RESTART, then every stone in the order played,
// the first player's numbered 1). The stream stays the same game whatever
// the engine answers, as a stream of TURNs would not once a reply met a
// later TURN's cell. The settings change between moves: the depth bound, the
// node budget and the memory bound, which sizes the table anew.
struct game_step {
    int32_t stones;  // the first `stones` moves of the game stand on the board
    const char* settings;
};

struct strong_game {
    const char* drawing;  // the game's first position, its stones the first moves
    const char* name;
    const char* settings;
    std::vector<const char*> moves;  // in the order played
    std::vector<game_step> steps;
};

// clang-format off
const strong_game strong_games[] = {
    {"level0_20_three_stones", "strong_20_game_rule_0", "INFO rule 0\n",
     {"9,9", "10,9", "9,10", "9,11", "8,10", "10,8", "10,10", "7,10", "8,8", "11,11", "8,9",
      "8,7", "8,11", "8,12"},
     {{4, ""}, {5, ""}, {6, "INFO max_depth 3\n"},
      {7, "INFO max_depth 0\nINFO max_node 10000\nINFO max_memory 33554432\n"},
      {8, ""}, {10, ""}, {13, ""}}},
};
// clang-format on

std::string rebuilt_positions(const strong_game& game) {
    std::string commands;
    for (const game_step& step : game.steps) {
        commands += step.settings;
        commands += "RESTART\nBOARD\n";
        for (int32_t i = 0; i < step.stones; ++i)
            commands += std::string(game.moves[i]) + (i % 2 == 0 ? ",1\n" : ",2\n");
        commands += "DONE\n";
    }
    return commands;
}

const std::vector<signature_position>& strong_positions() {
    static std::vector<signature_position> chosen;
    static std::vector<std::string> game_commands;
    if (!chosen.empty()) return chosen;
    const auto drawing = [](const char* name) -> const signature_position* {
        for (const signature_position& p : positions)
            if (std::strcmp(name, p.name) == 0) return &p;
        ADD_FAILURE() << "no drawing " << name;
        return nullptr;
    };
    for (const strong_choice& choice : strong_choices) {
        const signature_position* p = drawing(choice.drawing);
        if (p == nullptr) continue;
        chosen.push_back({choice.name, strong, p->rows, choice.settings, ""});
    }
    game_commands.reserve(std::size(strong_games));
    for (const strong_game& game : strong_games) {
        const signature_position* p = drawing(game.drawing);
        if (p == nullptr) continue;
        game_commands.push_back(rebuilt_positions(game));
        chosen.push_back({game.name, strong, p->rows, game.settings, game_commands.back().c_str()});
    }
    return chosen;
}

class signature : public ::testing::TestWithParam<signature_position> {};

TEST_P(signature, output_and_node_count_match_the_committed_file) {
    const signature_position& p = GetParam();
    write_commands_if_asked(p);
    const std::string actual = signature_of(p);
    const std::string path = signature_path(p);
    if (writing_signatures()) {
        std::ofstream file(path, std::ios::binary);
        file << actual;
        ASSERT_TRUE(file.good()) << "cannot write " << path;
        return;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << "no signature file " << path
                             << " (MAVIK_SIGNATURE_WRITE=1 writes it)";
    std::ostringstream expected;
    expected << file.rdbuf();
    EXPECT_EQ(actual, expected.str()) << "input:\n" << commands(p);
}

INSTANTIATE_TEST_SUITE_P(positions, signature, ::testing::ValuesIn(positions),
                         [](const ::testing::TestParamInfo<signature_position>& info) {
                             return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(deep_positions, signature, ::testing::ValuesIn(deep_positions()),
                         [](const ::testing::TestParamInfo<signature_position>& info) {
                             return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(strong_positions, signature, ::testing::ValuesIn(strong_positions()),
                         [](const ::testing::TestParamInfo<signature_position>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
