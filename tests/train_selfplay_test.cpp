// Self-play games of the strong search: games that end where the rules
// end them, openings as drawn, the same bytes whatever the number of jobs,
// and the Python reader reading what the tool writes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "strong/evaluation.h"
#include "strong/position.h"
#include "tools/match/judge.h"
#include "tools/train/game_file.h"
#include "tools/train/selfplay.h"

namespace {

using namespace mavik;
using namespace mavik::train;
namespace fs = std::filesystem;

// Plays self-play games and checks them, partly by calling the play functions in this process and
// partly by running the built tool as a child. check_game is the shared judge: it replays a record
// on the match board, which decides legality and endings apart from what the record claims. Tests
// that play in this process call prepare_selfplay first; those that have the tool write files use
// a scratch directory of their own and look at its exit status and its files. The sample file is
// held against the rules, the Python reader and the engine's evaluation.
const std::string sample_path = MAVIK_SOURCE_DIR "/tools/train/sample.bin";

// Checks a game against the rules and the format's promises: every stone
// legal, none before the last ending the game, the last ending it as the
// record says; the opening's stones first, flagged so; every later ply the
// engine's move, its value and flags agreeing.
void check_game(const game_record& game, const std::string& name) {
    // A failed ASSERT leaves only this helper and the calling test goes on, so the trace is what
    // ties a failure to its game.
    SCOPED_TRACE(name + ", seed " + std::to_string(game.seed));
    match::match_board board = match::make_board(game.size);
    ASSERT_GE(game.plies.size(), game.opening);
    for (size_t i = 0; i < game.plies.size(); ++i) {
        const ply_record& p = game.plies[i];
        // The side is 0 for black and 1 for white, while the match board is given 1 and 2, hence
        // side + 1 below.
        const int32_t side = side_of_ply(static_cast<int32_t>(i));
        const match::stone_move m{p.x, p.y};
        ASSERT_TRUE(match::is_legal(board, m)) << "ply " << i;
        // Legality and outcome are both asked while the cell is still empty; the stone goes on the
        // board only after them.
        const match::stone_outcome outcome =
            match::judge_stone(board, m, side + 1, game.rule).outcome;
        match::place_stone(board, m, side + 1);
        if (i < game.opening) {
            EXPECT_EQ(p.flags, flag_opening) << "ply " << i;
            EXPECT_EQ(p.move_x, no_cell) << "ply " << i;
        } else {
            const bool was_searched = (p.flags & flag_searched) != 0;
            // Two bools that differ mean exactly one flag is set: a ply after the opening is
            // either searched or forced, never both or neither.
            EXPECT_NE(was_searched, (p.flags & flag_forced) != 0) << "ply " << i;
            EXPECT_EQ(p.flags & flag_opening, 0) << "ply " << i;
            EXPECT_TRUE(p.move_x == p.x && p.move_y == p.y) << "ply " << i;
            if (was_searched) {
                EXPECT_LE(std::abs(p.value), strong::win_value) << "ply " << i;
                // Only a searched ply has its proven flag tied to its value here. A forced ply may
                // have the flag or lack it, as the six that wins and the six that only blocks show
                // further down.
                EXPECT_EQ((p.flags & flag_proven) != 0, strong::is_proven(p.value)) << "ply " << i;
            }
        }
        // A full board needs no check here, since a stone after it would already fail is_legal.
        if (i + 1 < game.plies.size()) {
            ASSERT_EQ(outcome, match::stone_outcome::plays_on) << "ply " << i << " ended the game";
            continue;
        }
        switch (game.end) {
            case game_end::five:
                EXPECT_EQ(outcome, match::stone_outcome::five);
                // Whoever placed the last stone made the five, so its side alone gives the result.
                EXPECT_EQ(game.result, side == 0 ? 1 : -1);
                break;
            case game_end::full_board:
                // judge_stone does not report a full board: the last stone still counts as
                // plays_on, and only is_full, asked after the stone is placed, tells the draw.
                EXPECT_EQ(outcome, match::stone_outcome::plays_on);
                EXPECT_TRUE(match::is_full(board));
                EXPECT_EQ(game.result, 0);
                break;
            case game_end::forbidden:
                // The format can hold this end, but self-play must not produce it, so such a
                // record fails whatever its result.
                ADD_FAILURE() << "the engine played a forbidden point at ply " << i;
                break;
        }
    }
}

// The opening drawn as the settings ask, and judged balanced by the first
// search, which is the first move played.
void check_random_opening(const game_record& game, const selfplay_settings& s) {
    SCOPED_TRACE("seed " + std::to_string(game.seed));
    EXPECT_GE(game.opening, s.least_stones);
    EXPECT_LE(game.opening, s.most_stones);
    // This is 7 on a board of 15 and 9 on one of 20, the lower of its two middle lines. The spread
    // bounds x and y separately, so the opening lies in a square of 2 * spread + 1 cells a side.
    const int32_t centre = (s.size - 1) / 2;
    for (int32_t i = 0; i < game.opening; ++i) {
        EXPECT_LE(std::abs(game.plies[i].x - centre), s.spread);
        EXPECT_LE(std::abs(game.plies[i].y - centre), s.spread);
    }
    // There must be a ply after the opening, or the index below would run past the end.
    ASSERT_GT(game.plies.size(), game.opening);
    const ply_record& first = game.plies[game.opening];
    // Full equality also rules out flag_proven and flag_forced: the first move must come from a
    // search that proved nothing.
    EXPECT_EQ(first.flags, flag_searched);
    EXPECT_LE(std::abs(first.value), s.balance);
}

struct set_case {
    const char* name;
    int32_t size;
    int32_t rule;
};
// The tool's tests pick entries 0, 2 and 4, which between them cover the three rules and both
// sizes, so a change of order here changes what they cover.
const set_case every_set[] = {{"15x15 five or more", 15, 0},
                              {"15x15 exactly five", 15, 1},
                              {"15x15 renju", 15, 4},
                              {"20x20 five or more", 20, 0},
                              {"20x20 exactly five", 20, 1}};

TEST(selfplay, games_end_as_the_rules_end_them) {
    prepare_selfplay();
    for (const set_case& c : every_set) {
        selfplay_settings s;
        s.size = c.size;
        s.rule = c.rule;
        s.nodes = 1000;
        for (const uint32_t seed : {11u, 12u}) {
            game_record game;
            ASSERT_TRUE(play_random_game(s, seed, game)) << c.name;
            EXPECT_EQ(game.size, c.size);
            EXPECT_EQ(game.rule, c.rule);
            EXPECT_EQ(game.nodes, 1000u);
            check_game(game, c.name);
            check_random_opening(game, s);
            // Real games through the file and back.
            std::stringstream file;
            // No file header is written, so read_game starts right at the game's own header.
            write_game(file, game);
            game_record read;
            std::string error;
            ASSERT_EQ(read_game(file, read, error), read_status::game) << error;
            EXPECT_EQ(read, game) << c.name;
        }
    }
}

TEST(selfplay, a_game_is_fixed_by_its_seed) {
    prepare_selfplay();
    selfplay_settings s;
    s.nodes = 500;
    game_record a;
    game_record again;
    game_record other;
    ASSERT_TRUE(play_random_game(s, 5, a));
    ASSERT_TRUE(play_random_game(s, 5, again));
    ASSERT_TRUE(play_random_game(s, 6, other));
    // Playing seed 5 twice in one process also shows that the first game leaves nothing behind
    // that alters the second.
    EXPECT_EQ(a, again);
    const auto opening_of = [](const game_record& g) {
        return std::vector<ply_record>(g.plies.begin(), g.plies.begin() + g.opening);
    };
    // Only the openings are compared: the two seeds must draw different stones, which games that
    // merely part later would not prove.
    EXPECT_NE(opening_of(a), opening_of(other));
}

// A board filled but for four cells far apart, in a pattern that holds no
// three in a row and makes no five however the cells left are filled: the
// game ends on the full board, a draw. The pattern has 113 black cells and
// 112 white; two of each are left, so that black has a stone more.
std::vector<match::stone_move> almost_full_board() {
    constexpr int32_t size = 15;
    // Along x the colours go two and two, along y they alternate, and on both diagonals a run is
    // two at most. For example 0,0 gives 0, black; 2,0 gives 2, white; 2,1 gives 4 % 4 = 0, black
    // again.
    const auto black_at = [](int32_t x, int32_t y) { return (x + 2 * y) % 4 < 2; };
    // In the pattern 7,13 and 13,6 are black (33 % 4 and 25 % 4 are 1), while 1,1 and 4,9 are
    // white (3, and 22 % 4 = 2). No two of them share a row, a column or a diagonal, so a cell
    // filled with the other colour makes a run of three at most.
    const auto left = [](int32_t x, int32_t y) {
        return (x == 7 && y == 13) || (x == 13 && y == 6) || (x == 1 && y == 1) ||
               (x == 4 && y == 9);
    };
    std::vector<match::stone_move> black;
    std::vector<match::stone_move> white;
    for (int32_t x = 0; x < size; ++x) {
        for (int32_t y = 0; y < size; ++y)
            if (!left(x, y)) (black_at(x, y) ? black : white).push_back({x, y});
    }
    std::vector<match::stone_move> opening;
    // Black has 111 stones and white 110, so the last black stone has no white one to follow it;
    // without the size check the loop would read past white's end.
    for (size_t i = 0; i < black.size(); ++i) {
        opening.push_back(black[i]);
        if (i < white.size()) opening.push_back(white[i]);
    }
    return opening;
}

TEST(selfplay, a_full_board_is_a_draw) {
    prepare_selfplay();
    const std::vector<match::stone_move> opening = almost_full_board();
    // An odd number of stones leaves white to move: plies 221 to 224 go to white, black, white,
    // black.
    ASSERT_EQ(opening.size(), 221u);
    for (const int32_t rule : {0, 1}) {
        // The size is left at its default, and the opening and the 225 plies expected fit only a
        // board of 15.
        selfplay_settings s;
        s.rule = rule;
        s.nodes = 500;
        const game_record game = play_from_opening(s, 1, opening);
        EXPECT_EQ(game.end, game_end::full_board) << "rule " << rule;
        EXPECT_EQ(game.result, 0) << "rule " << rule;
        EXPECT_EQ(game.plies.size(), 225u) << "rule " << rule;
        check_game(game, "rule " + std::to_string(rule));
    }
}

// White's four on the column x = 7 can be blocked only at 7,7, where black
// also completes its row 4..9: six, which wins under rule 0, is only a
// block under rule 1 and a forbidden point under renju, where black cannot
// stop the five.
TEST(selfplay, a_five_is_made_or_blocked_at_once) {
    prepare_selfplay();
    // The stones alternate from black, so these are plies 0 to 11 and black moves next. Black's
    // 7,2 closes the other end of white's four at 7,3 to 7,6, while white's 1,13 and 13,1 lie far
    // from the fight and only keep the turns even.
    const std::vector<match::stone_move> opening = {{4, 7}, {7, 3},  {5, 7}, {7, 4},
                                                    {6, 7}, {7, 5},  {8, 7}, {7, 6},
                                                    {9, 7}, {1, 13}, {7, 2}, {13, 1}};
    struct case_row {
        const char* name;
        int32_t rule;
        match::stone_move black_reply;  // black's ply 12; -1,-1: anywhere but 7,7
        uint8_t flags;
        int8_t result;  // -2: the game goes on to any result
    };
    // The flags differ by rule for the same position: the six that wins is proven as well as
    // forced, and the six that blocks is only forced. Under renju black's stone elsewhere is
    // flagged forced too, although it does not stop the five.
    const case_row cases[] = {
        {"five or more: the six wins", 0, {7, 7}, flag_forced | flag_proven, 1},
        {"exactly five: the six blocks", 1, {7, 7}, flag_forced, -2},
        {"renju: the block is forbidden", 4, {-1, -1}, flag_forced, -1},
    };
    for (const case_row& c : cases) {
        selfplay_settings s;
        s.rule = c.rule;
        s.nodes = 500;
        const game_record game = play_from_opening(s, 1, opening);
        check_game(game, c.name);
        // The reply is read from plies[12] next, so at least thirteen plies must be there.
        ASSERT_GT(game.plies.size(), 12u) << c.name;
        const ply_record& reply = game.plies[12];
        EXPECT_EQ(reply.flags, c.flags) << c.name;
        if (c.black_reply.x >= 0) {
            EXPECT_TRUE(reply.x == c.black_reply.x && reply.y == c.black_reply.y) << c.name;
        } else {
            EXPECT_FALSE(reply.x == 7 && reply.y == 7) << c.name;
            // Black's ply 12 goes elsewhere and white's ply 13 completes the five at 7,7, so the
            // game has 14 plies exactly.
            ASSERT_EQ(game.plies.size(), 14u) << c.name;
            EXPECT_TRUE(game.plies[13].x == 7 && game.plies[13].y == 7) << c.name;
        }
        if (c.result != -2) {
            EXPECT_EQ(game.result, c.result) << c.name;
        }
    }
}

struct run_result {
    // No exit status is -1, so a command that never started, or did not exit normally, matches
    // none of the statuses the tests expect.
    int status = -1;
    std::string out;
};

run_result run(const std::string& command) {
    run_result r;
    // The error stream is joined to the output, so a failed run can show its message, and
    // comparing two outputs compares both streams.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return r;
    char buffer[4096];
    // The pipe is read to its end before pclose; closing it sooner could cut off a command that is
    // still writing.
    while (const size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        r.out.append(buffer, n);
    const int status = pclose(pipe);
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    return r;
}

// A file that cannot be opened gives an empty string, so two missing files would compare equal.
// That is why the tests assert the tool's status before they compare its files.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What an earlier run left is removed first, because tests count the entries or check that a file
// is absent. Each test needs a name of its own, or it would delete another's files.
fs::path scratch_dir(const std::string& name) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("mavik_selfplay_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

const std::string tool = MAVIK_SELFPLAY_PATH;

TEST(selfplay_tool, the_file_is_the_same_whatever_the_jobs) {
    const fs::path dir = scratch_dir("jobs");
    for (const set_case& c : {every_set[0], every_set[2], every_set[4]}) {
        // Five games do not divide evenly among three jobs, so a file joined in the wrong order or
        // with a game lost would differ from the one of a single job.
        const std::string set = " --quiet --games 5 --seed 40 --nodes 300 --size " +
                                std::to_string(c.size) + " --rule " + std::to_string(c.rule);
        ASSERT_EQ(run(tool + set + " --jobs 1 " + (dir / "one.bin").string()).status, 0);
        ASSERT_EQ(run(tool + set + " --jobs 3 " + (dir / "three.bin").string()).status, 0);
        const std::string one = read_file(dir / "one.bin");
        EXPECT_EQ(one, read_file(dir / "three.bin")) << c.name;
        std::vector<game_record> games;
        std::string error;
        ASSERT_TRUE(read_game_file((dir / "one.bin").string(), games, error)) << error;
        ASSERT_EQ(games.size(), 5u);
        // Seeds count up from --seed in file order, 40 to 44, whichever job played the game.
        for (size_t i = 0; i < games.size(); ++i)
            EXPECT_EQ(games[i].seed, 40 + i) << c.name;
        // No part file of a job is left beside the set.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2)
            << c.name;
    }
}

TEST(selfplay_tool, plays_the_openings_of_a_list) {
    const fs::path dir = scratch_dir("openings");
    const fs::path out = dir / "set.bin";
    const std::string list = MAVIK_SOURCE_DIR "/tools/match/openings5.txt";
    ASSERT_EQ(
        run(tool + " --quiet --games 2 --nodes 300 --openings " + list + " " + out.string()).status,
        0);
    std::vector<game_record> games;
    std::string error;
    ASSERT_TRUE(read_game_file(out.string(), games, error)) << error;
    ASSERT_EQ(games.size(), 2u);
    // The list's first two lines: 0,0 1,-1 2,-1 3,2 2,1 and 0,0 -3,3 0,3 -2,2 -3,-2.
    const std::vector<std::vector<std::pair<int, int>>> expected = {
        {{7, 7}, {8, 6}, {9, 6}, {10, 9}, {9, 8}}, {{7, 7}, {4, 10}, {7, 10}, {5, 9}, {4, 5}}};
    for (size_t g = 0; g < games.size(); ++g) {
        ASSERT_EQ(games[g].opening, 5);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(std::make_pair(int{games[g].plies[i].x}, int{games[g].plies[i].y}),
                      expected[g][i]);
        check_game(games[g], "opening " + std::to_string(g));
    }
}

// Relabelled at the budget they were played with, games come back byte for
// byte (a move's search depends on its position alone); at another budget
// the stones, the opening, the forced and the proven plies stay, and every
// other searched ply holds the new search's value and move, sound as a
// played game's. Jobs change nothing.
TEST(selfplay_tool, relabels_the_searched_plies_of_a_file) {
    const fs::path dir = scratch_dir("relabel");
    for (const set_case& c : {every_set[0], every_set[2], every_set[4]}) {
        SCOPED_TRACE(c.name);
        const fs::path played = dir / "played.bin";
        ASSERT_EQ(
            run(tool + " --quiet --games 3 --seed 70 --nodes 300 --size " + std::to_string(c.size) +
                " --rule " + std::to_string(c.rule) + " " + played.string())
                .status,
            0);
        const fs::path same = dir / "same.bin";
        // The relabel is told neither size nor rule, so 20x20 games under rule 1 can come back the
        // same only if both are taken from the file.
        ASSERT_EQ(
            run(tool + " --quiet --nodes 300 --relabel " + played.string() + " " + same.string())
                .status,
            0);
        EXPECT_EQ(read_file(same), read_file(played));

        const fs::path deeper = dir / "deeper.bin";
        const fs::path deeper_jobs = dir / "deeper_jobs.bin";
        const std::string relabel = tool + " --quiet --nodes 2000 --relabel " + played.string();
        ASSERT_EQ(run(relabel + " " + deeper.string()).status, 0);
        ASSERT_EQ(run(relabel + " --jobs 2 " + deeper_jobs.string()).status, 0);
        EXPECT_EQ(read_file(deeper_jobs), read_file(deeper));
        std::vector<game_record> before;
        std::vector<game_record> after;
        std::string error;
        ASSERT_TRUE(read_game_file(played.string(), before, error)) << error;
        ASSERT_TRUE(read_game_file(deeper.string(), after, error)) << error;
        ASSERT_EQ(after.size(), before.size());
        int32_t changed = 0;
        for (size_t g = 0; g < before.size(); ++g) {
            EXPECT_EQ(after[g].seed, before[g].seed);
            EXPECT_EQ(after[g].nodes, 2000u);
            EXPECT_EQ(after[g].result, before[g].result);
            ASSERT_EQ(after[g].plies.size(), before[g].plies.size());
            for (size_t i = 0; i < before[g].plies.size(); ++i) {
                const ply_record& b = before[g].plies[i];
                const ply_record& a = after[g].plies[i];
                EXPECT_TRUE(a.x == b.x && a.y == b.y) << "game " << g << " ply " << i;
                // The old record decides this, not the new one, since a ply left open at 300 nodes
                // may be proven at 2000.
                const bool again = (b.flags & flag_searched) && !(b.flags & flag_proven);
                if (!again) {
                    EXPECT_EQ(a, b) << "game " << g << " ply " << i;
                    continue;
                }
                // A new proof is allowed, so flag_proven is masked out here and held against the
                // new value on the next line.
                EXPECT_EQ(a.flags & ~flag_proven, flag_searched) << "game " << g << " ply " << i;
                EXPECT_EQ((a.flags & flag_proven) != 0, strong::is_proven(a.value));
                // The new search may prefer another move than the stone played, so the move only
                // has to be there. check_game, which wants the two equal, does not fit relabelled
                // games for that reason.
                EXPECT_NE(a.move_x, no_cell);
                // A ply counts as changed when its value or its depth differs, whichever it is.
                changed += a.value != b.value || a.depth != b.depth;
            }
        }
        // Without this, a relabel that set the new budget but copied the old values and depths
        // would pass all the checks above.
        EXPECT_GT(changed, 0);
    }
}

TEST(selfplay_tool, refuses_bad_arguments) {
    const fs::path dir = scratch_dir("arguments");
    // The leading space lets the path be added straight after any row's options.
    std::string out = " ";
    out += (dir / "set.bin").string();
    const std::string list = MAVIK_SOURCE_DIR "/tools/match/openings5.txt";
    struct case_row {
        const char* name;
        std::string arguments;
        int status;
    };
    // Status 2 answers refused arguments, a missing openings list among them, and status 1 a game
    // file that cannot be read. In the seed row the second game would need 4294967296, one more
    // than 32 bits hold. The last row names a sample that does read, so only the clash of its two
    // options can cause the refusal.
    const case_row cases[] = {
        {"no output", "--games 1", 2},
        {"rule 2", "--rule 2" + out, 2},
        {"a board of 21", "--size 21" + out, 2},
        {"no games", "--games 0" + out, 2},
        {"no jobs", "--jobs 0" + out, 2},
        {"stones the wrong way round", "--stones 4,2" + out, 2},
        {"more stones than the spread holds", "--spread 1 --stones 2,9" + out, 2},
        {"a seed past 32 bits", "--seed 4294967295 --games 2" + out, 2},
        {"more games than the list's openings", "--openings " + list + " --games 61" + out, 2},
        {"a list that is not there", "--openings " + (dir / "none.txt").string() + out, 2},
        {"a dump of a missing file", "--dump " + (dir / "none.bin").string(), 1},
        {"a dump of no game file", "--dump " + list, 1},
        {"a relabel of a missing file", "--relabel " + (dir / "none.bin").string() + out, 1},
        {"a relabel with openings", "--relabel " + sample_path + " --openings " + list + out, 2},
    };
    for (const case_row& c : cases) {
        EXPECT_EQ(run(tool + " " + c.arguments).status, c.status) << c.name;
        // A refused run must not leave an output file, not even an empty one.
        EXPECT_FALSE(fs::exists(dir / "set.bin")) << c.name;
    }
}

// The committed sample: games of every size and rule the generation plays,
// each one checked against the rules.
TEST(selfplay_sample, holds_sound_games_of_every_set) {
    std::vector<game_record> games;
    std::string error;
    ASSERT_TRUE(read_game_file(sample_path, games, error)) << error;
    // The loop below checks only the games that are there, so a sample lacking a whole set would
    // pass without this one.
    for (const set_case& c : every_set) {
        EXPECT_TRUE(std::any_of(games.begin(), games.end(), [&](const game_record& g) {
            return g.size == c.size && g.rule == c.rule;
        })) << c.name;
    }
    for (const game_record& game : games)
        check_game(game, "sample");
}

TEST(selfplay_sample, the_python_reader_agrees_with_the_tool) {
#ifndef MAVIK_PYTHON_PATH
    GTEST_SKIP() << "no python3 found when the tests were configured";
#else
    // The pieces are joined as neighbouring string literals, so both macros must expand to quoted
    // strings.
    const std::string reader =
        MAVIK_PYTHON_PATH " " MAVIK_SOURCE_DIR "/tools/train/selfplay_data.py";
    for (const char* command : {"--dump", "--stats"}) {
        const run_result native = run(tool + " " + command + " " + sample_path);
        const run_result python = run(reader + " " + command + " " + sample_path);
        ASSERT_EQ(native.status, 0) << native.out;
        ASSERT_EQ(python.status, 0) << python.out;
        // Two empty outputs would agree with each other, so an empty one is ruled out first.
        EXPECT_FALSE(native.out.empty());
        EXPECT_EQ(python.out, native.out) << command;
    }
    // A damaged file is refused by both.
    const fs::path dir = scratch_dir("python");
    const fs::path cut = dir / "cut.bin";
    const std::string bytes = read_file(sample_path);
    // The unnamed stream is closed at the end of this statement, so the bytes are in the file
    // before either reader opens it. Three bytes are fewer than a ply's eight, so the cut falls
    // inside the last record.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() - 3);
    EXPECT_EQ(run(reader + " --dump " + cut.string()).status, 1);
    EXPECT_EQ(run(tool + " --dump " + cut.string()).status, 1);
#endif
}

}  // namespace

// The static values the training reads beside the games: a line for every
// searched position, in order, and the value the engine gives the position
// set from the stones before the ply.
TEST(selfplay_sample, static_values_name_every_searched_position) {
    std::vector<game_record> games;
    std::string error;
    ASSERT_TRUE(read_game_file(sample_path, games, error)) << error;
    std::ostringstream out;
    for (size_t g = 0; g < games.size(); ++g)
        ASSERT_TRUE(write_static_values(games[g], static_cast<int64_t>(g), 0, out));
    std::istringstream lines(out.str());
    for (size_t g = 0; g < games.size(); ++g) {
        const game_record& game = games[g];
        // The grid starts empty for each game and grows by one stone a ply, in step with the lines
        // being read.
        std::array<int32_t, board_cells> grid{};
        for (size_t ply = 0; ply < game.plies.size(); ++ply) {
            const ply_record& p = game.plies[ply];
            // Black is 1 and white -1 on this grid, unlike the 1 and 2 given to the match board in
            // check_game.
            const int32_t player = ply % 2 == 0 ? 1 : -1;
            // Opening and forced plies have no line to read, but their stones still go on the grid
            // below, because later positions contain them.
            if (p.flags & flag_searched) {
                int64_t index = -1;
                size_t at = 0;
                int32_t value = 0;
                ASSERT_TRUE(lines >> index >> at >> value);
                ASSERT_EQ(index, static_cast<int64_t>(g));
                ASSERT_EQ(at, ply);
                // Each position is new and set from the grid alone, so the expected value cannot
                // depend on the order in which the stones were played.
                auto pos = std::make_unique<strong::position>();
                strong::set_from_grid(*pos, grid.data(), game.size, game.rule, player);
                EXPECT_EQ(value, strong::evaluate(*pos)) << "game " << g << " ply " << ply;
            }
            // The stone is added only after the comparison; any earlier and the engine would value
            // a board that already holds the move.
            grid[p.x * board_stride + p.y] = player;
        }
    }
    // A number left over would mean a line for a ply that was not searched, which the loop above
    // could not notice at the end of the output.
    int64_t more = 0;
    EXPECT_FALSE(lines >> more);
}
