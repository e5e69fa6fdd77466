// mavik-match --sgf: the games of a match written as SGF, one game tree after
// another with its result, read back and reviewed; a renju game lost on a
// forbidden point keeps its rule and its last stone for the review.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/records/records.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int run(const std::string& command) {
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(match_sgf, holds_every_game_with_its_result) {
#ifndef MAVIK_MATCH_PATH
    GTEST_SKIP() << "no match driver on this system";
#else
    const fs::path dir = fs::path(::testing::TempDir()) / "review_match_sgf";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path openings = dir / "openings.txt";
    std::ofstream(openings) << "0,0 1,1 0,1\n";
    const fs::path sgf = dir / "games.sgf";
    const std::string engine = MAVIK_ENGINE_PATH;
    ASSERT_EQ(run(std::string(MAVIK_MATCH_PATH) + " " + engine + " --sgf " + sgf.string() + " " +
                  engine + " 15 0 0 0 " + openings.string() + " 2 >" + (dir / "log.txt").string()),
              0)
        << read_file(dir / "log.txt");
    const std::string text = read_file(sgf);
    const std::string log = read_file(dir / "log.txt");
    for (int32_t g = 1; g <= 2; ++g) {
        mavik::records::game_record game;
        std::string error;
        ASSERT_TRUE(mavik::records::read_record(text, {g, 0, -1}, game, error)) << error;
        EXPECT_EQ(game.size, 15);
        EXPECT_EQ(game.rule, 0);
        ASSERT_GE(game.moves.size(), 9u);
        // The opening's stones come first, from the centre, marked as
        // c-gomoku-cli marks them.
        EXPECT_EQ(game.moves[0], (mavik::records::record_move{7, 7}));
        EXPECT_EQ(game.moves[1], (mavik::records::record_move{8, 8}));
        EXPECT_EQ(game.opening, 3);
        // The last stone made five for the side the result names.
        mavik::records::record_board board(15);
        for (std::size_t i = 0; i < game.moves.size(); ++i)
            board.at(game.moves[i]) = static_cast<int8_t>(i % 2 == 0 ? 1 : 2);
        EXPECT_TRUE(mavik::records::makes_five(board, game.moves.back(), 0));
        EXPECT_EQ(game.result, game.moves.size() % 2 == 1 ? "B+" : "W+");
        // Engine 1 plays black in game 1 and white in game 2.
        const std::string winner = (game.result == "B+") == (g == 1) ? "engine 1" : "engine 2";
        EXPECT_NE(
            log.find("game " + std::to_string(g) + ": " + winner + " wins, five in a row after " +
                     std::to_string(game.moves.size()) + " stones"),
            std::string::npos)
            << log;
    }
    mavik::records::game_record third;
    std::string error;
    EXPECT_FALSE(mavik::records::read_record(text, {3, 0, -1}, third, error));
    EXPECT_EQ(error, "there is no game 3: the file holds 2 games");
    // The review reads it as it reads c-gomoku-cli's files, and judges the
    // moves after the opening.
    EXPECT_EQ(run(std::string(MAVIK_REVIEW_PATH) + " --nodes 300 --game 2 " + sgf.string() + " >" +
                  (dir / "review.txt").string() + " 2>/dev/null"),
              0);
    const std::string review = read_file(dir / "review.txt");
    EXPECT_NE(review.find("\n  3 B   7,8     -      -      - opening move\n  4 W "),
              std::string::npos)
        << review;
    EXPECT_NE(review.find("\nmoves 1 to 3 are the record's opening: not judged\n"),
              std::string::npos);
    EXPECT_NE(review.find("\nblack: "), std::string::npos);
#endif
}

// A scripted engine: its k-th move is the k-th of `moves`.
std::string scripted_engine(const fs::path& path, const std::string& moves) {
    std::ofstream(path) << "i=0\n"
                           "while read -r word rest; do case $word in\n"
                           "ABOUT) echo 'name=\"scripted\"';;\n"
                           "START) echo OK;;\n"
                           "BEGIN|TURN|DONE) i=$((i+1)); echo "
                        << moves
                        << " | cut -d' ' -f$i;;\n"
                           "END) exit 0;;\n"
                           "esac; done\n";
    return "sh " + path.string();
}

TEST(match_sgf, keeps_a_renju_game_lost_on_a_forbidden_point_for_the_review) {
#ifndef MAVIK_MATCH_PATH
    GTEST_SKIP() << "no match driver on this system";
#else
    const fs::path dir = fs::path(::testing::TempDir()) / "review_match_sgf_renju";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path openings = dir / "openings.txt";
    std::ofstream(openings) << "empty\n";
    const fs::path sgf = dir / "games.sgf";
    // Black's 7,7 makes two open threes; white plays apart on column 0.
    const std::string black = scripted_engine(dir / "black.sh", "5,7 6,7 7,5 7,6 7,7 8,7");
    const std::string white = scripted_engine(dir / "white.sh", "0,2 0,4 0,6 0,8 0,10");
    ASSERT_EQ(run(std::string(MAVIK_MATCH_PATH) + " --sgf " + sgf.string() + " '" + black + "' '" +
                  white + "' 15 4 0 0 " + openings.string() + " 1 >" + (dir / "log.txt").string()),
              0)
        << read_file(dir / "log.txt");
    EXPECT_NE(read_file(dir / "log.txt")
                  .find("game 1: engine 2 wins, black played a forbidden point (three-three) at "
                        "7,7, stone 9\n"),
              std::string::npos)
        << read_file(dir / "log.txt");
    const std::string text = read_file(sgf);
    EXPECT_NE(text.find("RU[4]"), std::string::npos) << text;
    EXPECT_NE(text.find("RE[W+]"), std::string::npos) << text;
    EXPECT_NE(text.find(";B[hh]C[forbidden point (three-three)]\n)"), std::string::npos) << text;
    mavik::records::game_record game;
    std::string error;
    ASSERT_TRUE(mavik::records::read_record(text, {}, game, error)) << error;
    EXPECT_EQ(game.rule, 4);
    ASSERT_EQ(game.moves.size(), 9u);
    // The review reads renju from the record and ends on the losing stone.
    EXPECT_EQ(run(std::string(MAVIK_REVIEW_PATH) + " --nodes 500 " + sgf.string() + " >" +
                  (dir / "review.txt").string() + " 2>/dev/null"),
              0);
    const std::string review = read_file(dir / "review.txt");
    const std::size_t last = review.find("\n  9 B   7,7 ");
    ASSERT_NE(last, std::string::npos) << review;
    EXPECT_NE(review.find(" -30000 ", last), std::string::npos) << review;
    EXPECT_NE(review.find(" lost, forbidden point (three-three)", last), std::string::npos)
        << review;
    EXPECT_EQ(review.find("game goes on"), std::string::npos) << review;
#endif
}

}  // namespace
