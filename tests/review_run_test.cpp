// mavik-review run on the committed games of tests/review with small node
// budgets, in each of its searches: the moves that decide them, the win
// distances proven, the record's opening shown but not judged, the same
// output every run, the SGF and SVG it writes, and broken records and
// arguments refused without a file written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/records/records.h"

namespace {

namespace fs = std::filesystem;

struct run_result {
    int status = -1;
    std::string out;
    std::string err;
};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path scratch_dir() {
    const fs::path dir =
        fs::path(::testing::TempDir()) /
        ("review_run_" +
         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

fs::path fixture(const char* name) { return fs::path(MAVIK_SOURCE_DIR) / "tests/review" / name; }

run_result run_review(const std::string& arguments, const fs::path& dir) {
    const fs::path out = dir / "stdout.txt";
    const fs::path err = dir / "stderr.txt";
    const std::string command = std::string(MAVIK_REVIEW_PATH) + " " + arguments + " >" +
                                out.string() + " 2>" + err.string();
    const int raw = std::system(command.c_str());
    run_result result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = read_file(out);
    result.err = read_file(err);
    return result;
}

struct move_row {
    int number = 0;
    char colour = 0;
    std::string played;
    std::string engine;
    bool opening = false;  // "-" for the engine and both values
    int vp = 0;
    int vb = 0;
    std::string verdict;
    std::string proof;         // "win in N" or "loss in N" after the move, or ""
    std::string engine_proof;  // the same of the engine's move, when it differs
};

// The move lines of a review, as "%3d %c %5s %5s %6d %6d %s", the verdict
// followed by ", PROOF" and " (engine: PROOF)" where they are proven.
std::vector<move_row> move_rows(const std::string& out) {
    std::vector<move_row> rows;
    std::istringstream lines(out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "move colour played engine value engine-value verdict");
    while (std::getline(lines, line) && !line.empty()) {
        if (line.rfind("game goes on", 0) == 0 || line.rfind("move", 0) == 0) continue;
        move_row row;
        char played[16] = {};
        char engine[16] = {};
        char vp[16] = {};
        char vb[16] = {};
        int used = 0;
        EXPECT_EQ(std::sscanf(line.c_str(), "%3d %c %15s %15s %15s %15s %n", &row.number,
                              &row.colour, played, engine, vp, vb, &used),
                  6)
            << line;
        row.played = played;
        row.engine = engine;
        row.opening = std::string(vp) == "-";
        if (!row.opening) {
            row.vp = std::atoi(vp);
            row.vb = std::atoi(vb);
        }
        std::string rest = line.substr(static_cast<std::size_t>(used));
        const std::size_t engine_at = rest.find(" (engine: ");
        if (engine_at != std::string::npos) {
            row.engine_proof = rest.substr(engine_at + 10, rest.size() - engine_at - 11);
            rest.resize(engine_at);
        }
        const std::size_t proof_at = rest.find(", ");
        if (proof_at != std::string::npos) {
            row.proof = rest.substr(proof_at + 2);
            rest.resize(proof_at);
        }
        row.verdict = rest;
        rows.push_back(row);
    }
    return rows;
}

// "win in N" or "loss in N" for a value on the scale where a win in N is
// worth win - N, "" for a value inside +-won.
std::string proof_of(int value, int win, int won) {
    if (value >= won) return "win in " + std::to_string(win - value);
    if (value <= -won) return "loss in " + std::to_string(win + value);
    return "";
}

struct decisive_move {
    int number;
    const char* played;
    const char* engine;
    const char* verdict;
};

struct game_case {
    const char* name;
    const char* record;
    const char* options;
    int moves;
    int opening;  // the record's opening stones
    std::vector<decisive_move> decisive;
    const char* black;  // the summary lines; nullptr: not pinned
    const char* white;
    // Proofs pinned: move number and "win in N" or "loss in N" after it.
    std::vector<std::pair<int, const char*>> proofs = {};
};

void PrintTo(const game_case& c, std::ostream* os) { *os << c.name; }

const game_case game_cases[] = {
    // White's 4,12 leaves black's three on the diagonal 5,8 6,9 7,10 and the
    // column 5,7 5,8 with the point 5,11 between them: black wins with fours
    // from there (5,11, 10,8, 5,9, 3,6, 5,6, 4,6). The engine blocks on 5,11.
    // The record's first three stones are c-gomoku-cli's opening.
    {"a_blunder_loses_the_game",
     "blunder_15.sgf",
     "--search deep --nodes 3000",
     29,
     3,
     {{18, "4,12", "5,11", "lost"}, {19, "5,11", "5,11", "engine"}},
     "black: 13 moves, 11 engine, 0 good, 1 inaccuracies, 0 mistakes, 1 blunders, 0 missed wins",
     "white: 13 moves, 9 engine, 0 good, 0 inaccuracies, 3 mistakes, 0 blunders, 0 missed wins, "
     "lost at move 18"},
    // The engine at level 0 against itself: white plays the four 6,10 7,10
    // 8,10 9,10, which black blocks on 10,10, where the four 5,9 6,10 7,11
    // 8,12 starts a row of fours that wins; black wins the game later.
    {"a_missed_win_in_a_psq_record",
     "missed_win_15.psq",
     "--search deep --nodes 3000",
     91,
     0,
     {{42, "9,10", "8,12", "missed win"}, {43, "10,10", "10,10", "engine"}},
     "black: 46 moves, 36 engine, 2 good, 4 inaccuracies, 4 mistakes, 0 blunders, 0 missed wins",
     "white: 45 moves, 30 engine, 5 good, 4 inaccuracies, 5 mistakes, 0 blunders, 1 missed wins"},
    // Exactly five on 20 lines: black's 13,14 gives white a forced win, where
    // the four 5,13 (beside 7,13 8,13 9,13) would have kept the game going.
    {"a_long_game_under_exactly_five",
     "long_20_exactly_five.sgf",
     "--game 1 --search deep --nodes 3000",
     98,
     3,
     {{83, "13,14", "5,13", "lost"}, {98, "19,14", "19,14", "engine"}},
     "black: 47 moves, 20 engine, 2 good, 10 inaccuracies, 13 mistakes, 1 blunders, 0 missed "
     "wins, lost at move 83",
     "white: 48 moves, 30 engine, 0 good, 5 inaccuracies, 11 mistakes, 2 blunders, 0 missed "
     "wins"},
    // A short game after a three-stone opening: white's 11,11 leaves black's
    // open three 7,7 8,7 9,7, which becomes an open four; white blocks one
    // end and black fives at the other. Every search sees the loss; the
    // strong search and the review's own forced line count its plies.
    {"an_open_three_left_after_the_opening",
     "opening_15.sgf",
     "",
     9,
     3,
     {{6, "11,11", "10,7", "lost"}, {9, "11,7", "11,7", "engine"}},
     nullptr,
     nullptr,
     {{6, "loss in 4"}, {7, "win in 3"}, {8, "loss in 2"}, {9, "win in 1"}}},
    {"an_open_three_left_after_the_opening_in_the_deep_search",
     "opening_15.sgf",
     "--search deep --nodes 2000",
     9,
     3,
     {{6, "11,11", "10,7", "lost"}, {9, "11,7", "11,7", "engine"}},
     "black: 3 moves, 1 engine, 1 good, 0 inaccuracies, 1 mistakes, 0 blunders, 0 missed wins",
     "white: 3 moves, 1 engine, 0 good, 0 inaccuracies, 0 mistakes, 1 blunders, 0 missed wins, "
     "lost at move 6",
     {{6, ""}, {7, "win in 3"}, {8, "loss in 2"}, {9, "win in 1"}}},
    {"an_open_three_left_after_the_opening_at_level_0",
     "opening_15.sgf",
     "--level 0",
     9,
     3,
     {{6, "11,11", "10,7", "lost"}, {9, "11,7", "11,7", "engine"}},
     "black: 3 moves, 1 engine, 1 good, 0 inaccuracies, 1 mistakes, 0 blunders, 0 missed wins",
     "white: 3 moves, 1 engine, 0 good, 0 inaccuracies, 1 mistakes, 0 blunders, 0 missed wins, "
     "lost at move 6",
     {{6, ""}, {7, "win in 3"}, {8, "loss in 2"}, {9, "win in 1"}}},
    // The strong search, the default, on the committed games: what it proves
    // is shown as a distance on its own scale, and the game ends in a five.
    {"the_strong_search_on_a_15x15_game",
     "blunder_15.sgf",
     "--nodes 5000",
     29,
     3,
     {},
     nullptr,
     nullptr,
     {{29, "win in 1"}}},
    {"the_strong_search_on_a_psq_record",
     "missed_win_15.psq",
     "--nodes 5000",
     91,
     0,
     {},
     nullptr,
     nullptr,
     {{91, "win in 1"}}},
    {"the_strong_search_on_20_lines",
     "long_20_exactly_five.sgf",
     "--search strong --nodes 5000",
     98,
     3,
     {},
     nullptr,
     nullptr,
     {{98, "win in 1"}}},
};

class reviewed_games : public ::testing::TestWithParam<game_case> {};

TEST_P(reviewed_games, show_the_moves_that_decide_them) {
    const game_case& c = GetParam();
    const fs::path dir = scratch_dir();
    const run_result run =
        run_review(std::string(c.options) + " " + fixture(c.record).string(), dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<move_row> rows = move_rows(run.out);
    ASSERT_EQ(static_cast<int>(rows.size()), c.moves) << run.out;
    // The strong search's scale, where a value tells its win's distance.
    const bool strong = std::string(c.options).find("--search deep") == std::string::npos &&
                        std::string(c.options).find("--level") == std::string::npos;
    const int win = strong ? 30000 : 1024;
    const int won = strong ? 29000 : 512;
    for (int i = 0; i < c.moves; ++i) {
        const move_row& row = rows[static_cast<std::size_t>(i)];
        EXPECT_EQ(row.number, i + 1);
        EXPECT_EQ(row.colour, i % 2 == 0 ? 'B' : 'W');
        EXPECT_EQ(row.opening, i < c.opening) << "move " << i + 1;
        if (row.opening) {
            EXPECT_EQ(row.engine, "-");
            EXPECT_EQ(row.verdict, "opening move");
            continue;
        }
        // The values are the mover's: the engine's move keeps its value.
        if (row.verdict == "engine") {
            EXPECT_EQ(row.played, row.engine);
            EXPECT_EQ(row.vp, row.vb);
            EXPECT_EQ(row.engine_proof, "") << "move " << i + 1;
        }
        if (row.verdict == "lost") {
            EXPECT_GT(row.vb, -won) << "move " << i + 1;
            EXPECT_LE(row.vp, -won) << "move " << i + 1;
        }
        if (row.verdict == "missed win") {
            EXPECT_GE(row.vb, won) << "move " << i + 1;
            EXPECT_LT(row.vp, won) << "move " << i + 1;
        }
        // A proven value in the strong search is its distance, counted from
        // before the move; the engine's choice is shown beside a move that
        // is not it.
        if (strong) {
            EXPECT_EQ(row.proof, proof_of(row.vp, win, won)) << "move " << i + 1;
            if (row.verdict != "engine") {
                EXPECT_EQ(row.engine_proof, proof_of(row.vb, win, won)) << "move " << i + 1;
            }
        }
    }
    for (const decisive_move& d : c.decisive) {
        const move_row& row = rows[static_cast<std::size_t>(d.number - 1)];
        EXPECT_EQ(row.played, d.played) << "move " << d.number;
        EXPECT_EQ(row.engine, d.engine) << "move " << d.number;
        EXPECT_EQ(row.verdict, d.verdict) << "move " << d.number;
    }
    for (const auto& [number, proof] : c.proofs)
        EXPECT_EQ(rows[static_cast<std::size_t>(number - 1)].proof, proof) << "move " << number;
    // The last move made five: the winner's value is the five's.
    EXPECT_EQ(rows.back().vp, win - 1);
    EXPECT_EQ(rows.back().proof, "win in 1");
    if (c.black != nullptr) {
        EXPECT_NE(run.out.find("\n\n" + std::string(c.black) + "\n" + c.white + "\n"),
                  std::string::npos)
            << run.out;
    }
    const std::string opening_note = c.opening == 0
                                         ? "the record's opening"
                                         : "moves 1 to " + std::to_string(c.opening) +
                                               " are the record's opening: not judged\n\n";
    EXPECT_EQ(run.out.find(opening_note) != std::string::npos, c.opening > 0) << run.out;
    EXPECT_NE(run.err.find("review: move 1 of " + std::to_string(c.moves) + "\n"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(review, reviewed_games, ::testing::ValuesIn(game_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The review's table, SGF and SVG of blunder_15.sgf with `options`, twice:
// they must be the same both times.
struct written_review {
    std::string out;
    std::string sgf;
    std::string svg;
};

written_review review_twice(const std::string& options, const fs::path& dir) {
    written_review first;
    for (int i = 0; i < 2; ++i) {
        const fs::path sgf_path = dir / ("game" + std::to_string(i) + ".sgf");
        const fs::path svg_path = dir / ("game" + std::to_string(i) + ".svg");
        const run_result run =
            run_review(options + " --sgf " + sgf_path.string() + " --svg " + svg_path.string() +
                           " " + fixture("blunder_15.sgf").string(),
                       dir);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_FALSE(fs::exists(sgf_path.string() + ".part"));
        const written_review now{run.out, read_file(sgf_path), read_file(svg_path)};
        if (i == 0) {
            first = now;
        } else {
            EXPECT_EQ(now.out, first.out) << options;
            EXPECT_EQ(now.sgf, first.sgf) << options;
            EXPECT_EQ(now.svg, first.svg) << options;
        }
    }
    return first;
}

TEST(review_output, is_the_same_every_run_and_in_its_files) {
    const fs::path dir = scratch_dir();
    const written_review deep = review_twice("--search deep --nodes 3000", dir);

    // The SGF holds the game, every move's line as its comment (the
    // opening's marked as c-gomoku-cli marks them, so that it reads back as
    // the same opening), and the engine's choice beside every move that
    // differs from it.
    mavik::records::game_record game;
    mavik::records::game_record original;
    std::string error;
    ASSERT_TRUE(mavik::records::read_record(deep.sgf, {}, game, error)) << error;
    ASSERT_TRUE(
        mavik::records::read_record(read_file(fixture("blunder_15.sgf")), {}, original, error));
    EXPECT_EQ(game.moves, original.moves);
    EXPECT_EQ(game.rule, 0);
    EXPECT_EQ(game.size, 15);
    EXPECT_EQ(game.opening, 3);
    EXPECT_NE(deep.sgf.find(";B[hh]C[opening move]\n;W[hj]C[opening move]\n;B[hk]C[opening "
                            "move]\n"),
              std::string::npos)
        << deep.sgf;
    const std::vector<move_row> rows = move_rows(deep.out);
    std::size_t differing = 0;
    for (const move_row& row : rows) {
        if (!row.opening && row.played != row.engine) ++differing;
    }
    std::size_t variations = 0;
    for (std::size_t at = deep.sgf.find(")(;"); at != std::string::npos;
         at = deep.sgf.find(")(;", at + 1))
        ++variations;
    EXPECT_EQ(variations, differing);
    EXPECT_NE(deep.sgf.find(";W[em]C[ 18 W  4,12  5,11  -1016     25 lost]"), std::string::npos)
        << deep.sgf;
    EXPECT_NE(deep.sgf.find(")(;W[fl]C[engine's choice, value 25])"), std::string::npos);

    // The picture: an SVG document with the opening shaded, a marker for
    // the lost move and the final board.
    EXPECT_EQ(deep.svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    EXPECT_EQ(deep.svg.substr(deep.svg.size() - 7), "</svg>\n");
    EXPECT_NE(deep.svg.find(">opening</text>"), std::string::npos);
    EXPECT_NE(deep.svg.find("<title>18 W 4,12 lost</title>"), std::string::npos);
    EXPECT_NE(deep.svg.find("static values clamped to +-200;"), std::string::npos);
    EXPECT_NE(deep.svg.find("final position, 15x15, rule 0"), std::string::npos);

    // The strong search draws on its own scale and writes its distances:
    // the last move's five is a win in 1, in the table, the SGF and the
    // picture's label where the chart first reaches a forced win.
    const written_review strong = review_twice("--nodes 3000", dir);
    const std::vector<move_row> strong_rows = move_rows(strong.out);
    ASSERT_EQ(strong_rows.size(), 29u);
    EXPECT_EQ(strong_rows.back().proof, "win in 1");
    EXPECT_NE(strong.sgf.find(";B[eg]C[ 29 B   4,6 "), std::string::npos) << strong.sgf;
    EXPECT_NE(strong.sgf.find("  29999 "), std::string::npos) << strong.sgf;
    EXPECT_NE(strong.svg.find("static values clamped to +-2000;"), std::string::npos);
    EXPECT_TRUE(strong.svg.find(" B: win in ") != std::string::npos ||
                strong.svg.find(" W: loss in ") != std::string::npos ||
                strong.svg.find(" B: loss in ") != std::string::npos ||
                strong.svg.find(" W: win in ") != std::string::npos);
}

TEST(review_output, stops_at_a_five_the_record_plays_past) {
    const fs::path dir = scratch_dir();
    const fs::path record = dir / "game.txt";
    // Black's row 3,7 .. 7,7 is five at move 9; two more moves follow.
    std::ofstream(record) << "3,7\n3,9\n4,7\n4,9\n5,7\n5,9\n6,7\n0,0\n7,7\n9,9\n10,10\n";
    const struct {
        const char* options;
        int win;                 // a five is worth win - 1
        int lost;                // the value of a loss in 2
        const char* lost_proof;  // after white's 5,9
    } searches[] = {{"--search deep --nodes 200", 1024, -1023, ""},
                    {"--nodes 200", 30000, -29998, "loss in 4"}};
    for (const auto& search : searches) {
        const run_result run = run_review(std::string(search.options) + " " + record.string(), dir);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<move_row> rows = move_rows(run.out);
        ASSERT_EQ(rows.size(), 9u) << run.out;
        // White's 5,9 lets black's 3,7 4,7 5,7 grow to an open four; from
        // then on white is lost whatever it plays.
        EXPECT_EQ(rows[5].verdict, "lost") << search.options;
        EXPECT_EQ(rows[5].proof, search.lost_proof) << search.options;
        EXPECT_EQ(rows[7].vb, search.lost) << search.options;
        EXPECT_EQ(rows[7].verdict, "good") << search.options;
        EXPECT_EQ(rows[7].proof, "loss in 2") << search.options;
        EXPECT_EQ(rows[8].vp, search.win - 1) << search.options;
        EXPECT_NE(run.out.find("\ngame goes on after a five at move 9: reviewed up to it\n\n"),
                  std::string::npos)
            << run.out;
    }
}

// three_three_15_renju.sgf, rule 4 read from the record: black builds 5,7
// 6,7 and 7,5 7,6 while white plays apart, then plays 7,7, two open threes:
// a forbidden point. White's 11,11 follows in the record.
TEST(review_output, marks_black_forbidden_point_as_the_losing_move_under_renju) {
    const fs::path dir = scratch_dir();
    const fs::path record = fixture("three_three_15_renju.sgf");
    const fs::path sgf = dir / "review.sgf";
    const fs::path svg = dir / "review.svg";
    const run_result run = run_review(
        "--nodes 2000 --sgf " + sgf.string() + " --svg " + svg.string() + " " + record.string(),
        dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<move_row> rows = move_rows(run.out);
    ASSERT_EQ(rows.size(), 9u) << run.out;
    const move_row& forbidden = rows[8];
    EXPECT_EQ(forbidden.played, "7,7");
    EXPECT_EQ(forbidden.verdict, "lost") << run.out;
    EXPECT_EQ(forbidden.proof, "forbidden point (three-three)") << run.out;
    EXPECT_EQ(forbidden.vp, -30000);
    EXPECT_NE(run.out.find("\ngame goes on after a forbidden point at move 9: reviewed up to it\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\nblack: 5 moves, "), std::string::npos);
    EXPECT_NE(run.out.find(", lost at move 9\n"), std::string::npos) << run.out;

    // No suggestion for black stands on a forbidden point of its position.
    mavik::records::game_record game;
    std::string error;
    ASSERT_TRUE(mavik::records::read_record(read_file(record), {}, game, error)) << error;
    EXPECT_EQ(game.rule, 4);
    mavik::records::record_board board(15);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i % 2 == 0) {
            int x = -1;
            int y = -1;
            ASSERT_EQ(std::sscanf(rows[i].engine.c_str(), "%d,%d", &x, &y), 2) << rows[i].engine;
            EXPECT_EQ(mavik::records::forbidden_point(board, {x, y}),
                      mavik::records::forbidden_kind::none)
                << "move " << i + 1 << ": " << rows[i].engine;
        }
        board.at(game.moves[i]) = static_cast<int8_t>(i % 2 == 0 ? 1 : 2);
    }

    // Where five or more wins, 7,7 is black's best move, the engine's own.
    const fs::path plain = dir / "game.txt";
    {
        std::ofstream out(plain);
        for (const mavik::records::record_move& m : game.moves)
            out << mavik::records::move_text(m) << "\n";
    }
    const run_result freestyle = run_review("--nodes 2000 --rule 0 " + plain.string(), dir);
    ASSERT_EQ(freestyle.status, 0) << freestyle.err;
    const std::vector<move_row> free_rows = move_rows(freestyle.out);
    ASSERT_EQ(free_rows.size(), 10u) << freestyle.out;
    EXPECT_EQ(free_rows[8].verdict, "engine") << freestyle.out;
    EXPECT_EQ(free_rows[8].proof, "win in 5") << freestyle.out;

    // The SGF keeps the rule and the verdict, and the picture marks the move.
    mavik::records::game_record back;
    ASSERT_TRUE(mavik::records::read_record(read_file(sgf), {}, back, error)) << error;
    EXPECT_EQ(back.rule, 4);
    EXPECT_EQ(back.moves.size(), 9u);
    EXPECT_NE(read_file(sgf).find(";B[hh]C[  9 B   7,7 "), std::string::npos);
    EXPECT_NE(read_file(sgf).find(" lost, forbidden point (three-three)"), std::string::npos);
    const std::string picture = read_file(svg);
    EXPECT_NE(picture.find("<title>9 B 7,7 lost, forbidden point</title>"), std::string::npos);
    EXPECT_NE(picture.find("final position, 15x15, rule 4"), std::string::npos);
}

TEST(review_output, runs_the_levels_too) {
    const fs::path dir = scratch_dir();
    const fs::path record = dir / "game.txt";
    std::ofstream(record) << "7,7\n8,8\n7,8\n";
    // --level alone chooses the levels; --search levels alone is level 4.
    const struct {
        const char* options;
        const char* same_as;
    } runs[] = {{"--level 0", "--search levels --level 0"}, {"--level 4", "--search levels"}};
    for (const auto& r : runs) {
        const run_result run = run_review(std::string(r.options) + " " + record.string(), dir);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(move_rows(run.out).size(), 3u) << run.out;
        const run_result same = run_review(std::string(r.same_as) + " " + record.string(), dir);
        EXPECT_EQ(same.out, run.out) << r.same_as;
    }
}

struct refusal_case {
    const char* name;
    const char* record;  // the file's text; nullptr: no file at all
    const char* options;
    int status;
    const char* error;  // what stderr starts with, after the file name for a record's fault
};

void PrintTo(const refusal_case& c, std::ostream* os) { *os << c.name; }

const refusal_case refusal_cases[] = {
    {"unknown_form", "hello\n", "", 2, ": line 1: 'hello' starts no known record"},
    {"move_on_a_stone", "7,7\n8,8\n7,7\n", "", 2, ": move 3 (line 3): 7,7 is already taken"},
    {"move_off_the_board", "(;SZ[15];B[hh];W[hp])", "", 2,
     ": move 2 (line 1): 7,15 is off the 15x15 board"},
    {"board_too_large", "Piskvorky 21x21, 1:1, 0\n1,1,0\n", "", 2,
     ": board size 21 is not within 15 to 20"},
    {"empty_game", "Piskvorky 15x15, 1:1, 0\n", "", 2, ": the game has no moves"},
    {"game_past_the_last", "(;SZ[15];B[hh])\n", "--game 2", 2,
     ": there is no game 2: the file holds 1 game"},
    {"unreadable_file", nullptr, "", 2, ": cannot read the file"},
    {"unknown_option", "7,7\n", "--fast", 2, "mavik-review: unknown option --fast\nusage:"},
    {"bad_level", "7,7\n", "--level 2", 2, "mavik-review: --level takes 0 or 4\nusage:"},
    {"level_and_nodes", "7,7\n", "--level 0 --nodes 10", 2,
     "mavik-review: --level and --nodes exclude each other\nusage:"},
    {"unknown_search", "7,7\n", "--search fast", 2,
     "mavik-review: --search takes levels, deep or strong\nusage:"},
    {"level_in_the_strong_search", "7,7\n", "--search strong --level 4", 2,
     "mavik-review: --level goes with the levels, not the strong search\nusage:"},
    {"nodes_for_the_levels", "7,7\n", "--nodes 500 --search levels", 2,
     "mavik-review: --nodes goes with the deep or strong search, not the levels\nusage:"},
    {"bad_size", "7,7\n", "--size 14", 2, "mavik-review: --size takes 15 to 20\nusage:"},
    {"bad_rule", "7,7\n", "--rule 2", 2, "mavik-review: --rule takes 0, 1 or 4\nusage:"},
    // Renju is the strong search's alone; the others would play another game.
    {"renju_in_the_deep_search", "7,7\n", "--rule 4 --search deep", 2,
     "mavik-review: renju (rule 4) is reviewed by the strong search only, not the deep "
     "search\nusage:"},
    {"renju_record_at_a_level", "(;RU[4]SZ[15];B[hh];W[ii])", "--level 0", 2,
     ": renju (rule 4) is reviewed by the strong search only, not the levels"},
    {"missing_value", "7,7\n", "--game", 2, "mavik-review: --game needs a value\nusage:"},
};

class refusals : public ::testing::TestWithParam<refusal_case> {};

TEST_P(refusals, write_nothing) {
    const refusal_case& c = GetParam();
    const fs::path dir = scratch_dir();
    const fs::path record = dir / "record.txt";
    if (c.record != nullptr) std::ofstream(record) << c.record;
    // An SGF file there from before stays as it was; no picture appears.
    const fs::path sgf = dir / "out.sgf";
    const fs::path svg = dir / "out.svg";
    std::ofstream(sgf) << "before";
    const std::string options = c.options;
    const bool usage =
        options.find("--") == 0 && std::string(c.error).find("usage:") != std::string::npos;
    const std::string arguments =
        usage && options == "--game"
            ? "--sgf " + sgf.string() + " " + record.string() + " --game"
            : options + " --sgf " + sgf.string() + " --svg " + svg.string() + " " + record.string();
    const run_result run = run_review(arguments, dir);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    const std::string expected =
        usage ? std::string(c.error) : "mavik-review: " + record.string() + c.error;
    EXPECT_EQ(run.err.rfind(expected, 0), 0u) << run.err;
    if (!usage) {
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_EQ(read_file(sgf), "before");
    EXPECT_FALSE(fs::exists(svg));
    EXPECT_FALSE(fs::exists(sgf.string() + ".part"));
}

INSTANTIATE_TEST_SUITE_P(review, refusals, ::testing::ValuesIn(refusal_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
