// The match driver playing: the engine against itself (also in deep mode),
// engines that break a manager's rules (small shell scripts), and the
// driver's command line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tools/match/match.h"

namespace {

using namespace mavik::match;

match_settings settings_for(const std::string& first, const std::string& second, int32_t games) {
    match_settings settings;
    settings.commands[0] = first;
    settings.commands[1] = second;
    settings.size = 15;
    settings.rule = 1;
    settings.games = games;
    std::istringstream file("empty\n0,0 1,1\n");
    std::string error;
    EXPECT_TRUE(read_openings(file, settings.openings, error)) << error;
    return settings;
}

TEST(match_play, the_engine_plays_itself_at_level_0_without_a_fault) {
    match_settings settings = settings_for(MAVIK_ENGINE_PATH, MAVIK_ENGINE_PATH, 4);
    std::ostringstream log;
    const match_result result = play_match(settings, log);
    EXPECT_TRUE(result.faults.empty()) << log.str();
    for (const engine_record& engine : result.engines) {
        EXPECT_EQ(engine.wins + engine.losses + engine.draws, 4) << log.str();
        EXPECT_EQ(engine.faults, 0);
        EXPECT_GE(engine.latest_reply_ms, 0);
        EXPECT_GT(engine.peak_kib, 0);
        EXPECT_EQ(engine.name.rfind("name=\"mavik\"", 0), 0u) << engine.name;
    }
    EXPECT_EQ(result.engines[0].wins, result.engines[1].losses);
}

// A fake engine: answers ABOUT and START, and each move request (BEGIN,
// TURN, the DONE of a BOARD block) with `move`, a shell command.
std::string fake_engine(const std::string& start_answer, const std::string& move) {
    return "sh -c 'i=0; while read -r word rest; do case $word in "
           "ABOUT) echo name=\\\"fake\\\";; START) " +
           start_answer + ";; BEGIN|TURN|DONE) i=$((i+1)); " + move +
           ";; END) exit 0;; esac; done'";
}

struct rule_breaker_case {
    const char* name;
    std::string command;
    int64_t turn_ms;
    const char* fault;  // what the fault report says
};

// Against a rule breaker that is judged by the clock, the other engine is a
// fake too, one that answers at once: row 0 from its left end.
const std::string quick_engine = fake_engine("echo OK", "echo $i,0");

const rule_breaker_case rule_breaker_cases[] = {
    {"plays_on_a_stone", fake_engine("echo OK", "echo 7,7"), 0, "7,7 is taken"},
    {"plays_off_the_board", fake_engine("echo OK", "echo 15,3"), 0, "15,3 is off the board"},
    {"writes_a_line_that_is_not_a_move", fake_engine("echo OK", "echo DEBUG thinking"), 0,
     "wrote 'DEBUG thinking' instead of a move"},
    {"writes_an_error", fake_engine("echo OK", "echo \"ERROR i/o value\""), 0,
     "wrote 'ERROR i/o value' instead of a move"},
    {"exits_in_mid_game", fake_engine("echo OK", "exit 3"), 0, "the engine exited with status 3"},
    {"answers_start_with_an_error", fake_engine("echo \"ERROR 15 <= dim <= 20\"", "echo 0,0"), 0,
     "answered START with 'ERROR 15 <= dim <= 20'"},
    {"writes_after_its_move", fake_engine("echo OK", "echo $i,0; echo extra"), 0,
     "wrote 'extra' when nothing was asked"},
    {"never_moves", fake_engine("echo OK", "true"), 100, "no reply within 1100 ms"},
};

class rule_breaker : public ::testing::TestWithParam<rule_breaker_case> {};

// The engine plays first in game 1 and second in game 2; the rule breaker
// forfeits both, and is started afresh for the second.
TEST_P(rule_breaker, forfeits_every_game_with_its_fault_named) {
    const rule_breaker_case& c = GetParam();
    match_settings settings =
        settings_for(c.turn_ms > 0 ? quick_engine : MAVIK_ENGINE_PATH, c.command, 2);
    settings.times.turn_ms = c.turn_ms;
    std::ostringstream log;
    const match_result result = play_match(settings, log);
    EXPECT_EQ(result.engines[0].wins, 2) << log.str();
    EXPECT_EQ(result.engines[1].losses, 2) << log.str();
    EXPECT_EQ(result.engines[0].faults, 0) << log.str();
    ASSERT_EQ(result.faults.size(), 2u) << log.str();
    for (int32_t game = 1; game <= 2; ++game) {
        const fault_record& f = result.faults[game - 1];
        EXPECT_EQ(f.game, game);
        EXPECT_EQ(f.engine, 1);
        EXPECT_NE(f.what.find(c.fault), std::string::npos) << f.what;
    }
    EXPECT_EQ(result.engines[1].name, "name=\"fake\"");
}

INSTANTIATE_TEST_SUITE_P(match_play, rule_breaker, ::testing::ValuesIn(rule_breaker_cases),
                         [](const ::testing::TestParamInfo<rule_breaker_case>& info) {
                             return std::string(info.param.name);
                         });

TEST(match_play, an_engine_that_cannot_start_forfeits_every_game) {
    match_settings settings = settings_for("/nonexistent/pbrain-none", MAVIK_ENGINE_PATH, 2);
    std::ostringstream log;
    const match_result result = play_match(settings, log);
    EXPECT_EQ(result.engines[0].losses, 2) << log.str();
    EXPECT_EQ(result.engines[1].wins, 2) << log.str();
    EXPECT_EQ(result.engines[1].faults, 0) << log.str();
    ASSERT_FALSE(result.faults.empty());
    EXPECT_EQ(result.faults[0].what.rfind("ABOUT: the engine exited with status 127", 0), 0u)
        << result.faults[0].what;
}

// An engine that writes depth notices out of order before each move: the
// deepest is 6 on its odd moves and 1 on its even ones, the last always 0.
TEST(match_play, the_deepest_depth_notice_of_each_move_is_kept) {
    const std::string notices =
        "echo \"MESSAGE Depth 1 value 0\"; echo \"MESSAGE Depth $((i%2*5+1)) value 3\"; "
        "echo \"MESSAGE Value...3\"; echo \"MESSAGE Depth 0\"; echo $i,0";
    match_settings settings = settings_for(MAVIK_ENGINE_PATH, fake_engine("echo OK", notices), 1);
    std::ostringstream log;
    const match_result result = play_match(settings, log);
    EXPECT_TRUE(result.engines[0].depths.empty());
    const std::vector<int32_t>& depths = result.engines[1].depths;
    ASSERT_GE(depths.size(), 2u) << log.str();
    for (std::size_t move = 0; move < depths.size(); ++move) {
        EXPECT_EQ(depths[move], move % 2 == 0 ? 6 : 1) << "move " << move + 1;
    }
}

// Renju between two strong searches on small node budgets: pbrain-mavik
// told to play it (its rule comes after its own lines) against
// pbrain-mavik-strong. Every game ends by the rules, and no black stone the
// engines played stands on a forbidden point.
TEST(match_play, a_renju_match_under_node_budgets_runs_to_its_end_without_a_fault) {
    match_settings settings = settings_for(MAVIK_ENGINE_PATH, MAVIK_STRONG_ENGINE_PATH, 2);
    settings.rule = 4;
    settings.infos[0] = {"deep_search 2", "max_node 1000"};
    settings.infos[1] = {"max_node 1000"};
    std::ostringstream log;
    const match_result result = play_match(settings, log);
    EXPECT_TRUE(result.faults.empty()) << log.str();
    EXPECT_EQ(result.engines[0].wins + result.engines[0].losses + result.engines[0].draws, 2)
        << log.str();
    ASSERT_EQ(result.games.size(), 2u);
    for (const game_log& game : result.games) {
        match_board board = make_board(15);
        stone_verdict last;
        for (std::size_t i = 0; i < game.stones.size(); ++i) {
            const int32_t side = i % 2 == 0 ? 1 : 2;
            last = judge_stone(board, game.stones[i], side, 4);
            EXPECT_NE(last.outcome, stone_outcome::forbidden) << "stone " << i + 1;
            place_stone(board, game.stones[i], side);
        }
        EXPECT_TRUE(last.outcome == stone_outcome::five || is_full(board)) << log.str();
        EXPECT_EQ(game.result, last.outcome != stone_outcome::five ? "0"
                               : game.stones.size() % 2 == 1       ? "B+"
                                                                   : "W+");
    }
}

// An engine that answers INFO rule with a refusal would play another game:
// it forfeits each game before a move of it counts, the refusal named. When
// both refuse, the game is a draw if the idle one's refusal is in before
// the other's first move, and a forfeit of the other otherwise.
TEST(match_play, an_engine_that_refuses_renju_forfeits_every_game) {
    const struct {
        const char* name;
        std::string command[2];
        std::vector<std::string> infos[2];
        int32_t refusing;  // the engine that refuses, -1 both
    } cases[] = {
        {"levels", {MAVIK_STRONG_ENGINE_PATH, MAVIK_ENGINE_PATH}, {{"max_node 500"}, {}}, 1},
        // The strong search told to leave: the rule follows and is refused.
        {"deep_search_1",
         {MAVIK_STRONG_ENGINE_PATH, MAVIK_STRONG_ENGINE_PATH},
         {{"deep_search 1"}, {"max_node 500"}},
         0},
        {"both", {MAVIK_ENGINE_PATH, MAVIK_ENGINE_PATH}, {{}, {}}, -1},
    };
    for (const auto& c : cases) {
        match_settings settings = settings_for(c.command[0], c.command[1], 2);
        settings.rule = 4;
        settings.infos[0] = c.infos[0];
        settings.infos[1] = c.infos[1];
        std::ostringstream log;
        const match_result result = play_match(settings, log);
        ASSERT_EQ(result.games.size(), 2u) << c.name;
        for (const game_log& game : result.games) {
            if (c.refusing < 0) {
                EXPECT_TRUE(game.result == "0" || game.result == "B+F" || game.result == "W+F")
                    << c.name << "\n"
                    << log.str();
            } else {
                EXPECT_EQ(game.result, c.refusing == game.black ? "W+F" : "B+F") << c.name << "\n"
                                                                                 << log.str();
            }
        }
        if (c.refusing >= 0) {
            EXPECT_EQ(result.faults.size(), 2u) << c.name << "\n" << log.str();
            EXPECT_NE(log.str().find("game 2: engine " + std::to_string(2 - c.refusing) +
                                     " wins, engine " + std::to_string(c.refusing + 1) +
                                     " forfeits: it does not play rule 4\n"),
                      std::string::npos)
                << c.name << "\n"
                << log.str();
        } else {
            EXPECT_GE(result.faults.size(), 2u) << log.str();
        }
        for (const fault_record& f : result.faults) {
            if (c.refusing >= 0) {
                EXPECT_EQ(f.engine, c.refusing) << c.name;
            }
            EXPECT_EQ(f.what,
                      "it does not play rule 4: it answered INFO rule 4 with 'MESSAGE Unknown "
                      "value '4' in key 'rule''")
                << c.name;
        }
    }
}

// Black's scripted stones against white's on column 0 (0,2, 0,4, ...): a
// three-three at 7,7 and an overline at 6,7 lose at once under renju and
// are no fault; the same games under rules 1 and 0 go on to black's five.
TEST(match_play, black_loses_on_a_forbidden_point_under_renju_only) {
    const std::string white = fake_engine("echo OK", "echo 0,$((i*2))");
    const auto black = [](const char* moves) {
        return fake_engine("echo OK", std::string("echo ") + moves + " | cut -d\" \" -f$i");
    };
    const struct {
        const char* name;
        const char* moves;
        int32_t rule;
        const char* verdict;  // the game's line in the log
        const char* result;
        mavik::records::forbidden_kind kind;
        const char* last;  // the game's last stone
    } cases[] = {
        {"three_three", "5,7 6,7 7,5 7,6 7,7 8,7 9,7", 4,
         "game 1: engine 2 wins, black played a forbidden point (three-three) at 7,7, stone 9",
         "W+", mavik::records::forbidden_kind::three_three, "7,7"},
        {"three_three_under_rule_1", "5,7 6,7 7,5 7,6 7,7 8,7 9,7", 1,
         "game 1: engine 1 wins, five in a row after 13 stones", "B+",
         mavik::records::forbidden_kind::none, "9,7"},
        {"overline", "3,7 4,7 5,7 7,7 8,7 6,7", 4,
         "game 1: engine 2 wins, black played a forbidden point (overline) at 6,7, stone 11", "W+",
         mavik::records::forbidden_kind::overline, "6,7"},
        {"overline_under_rule_0", "3,7 4,7 5,7 7,7 8,7 6,7", 0,
         "game 1: engine 1 wins, five in a row after 11 stones", "B+",
         mavik::records::forbidden_kind::none, "6,7"},
    };
    for (const auto& c : cases) {
        match_settings settings = settings_for(black(c.moves), white, 1);
        settings.rule = c.rule;
        std::ostringstream log;
        const match_result result = play_match(settings, log);
        EXPECT_TRUE(result.faults.empty()) << c.name << "\n" << log.str();
        EXPECT_NE(log.str().find(std::string(c.verdict) + "\n"), std::string::npos)
            << c.name << "\n"
            << log.str();
        ASSERT_EQ(result.games.size(), 1u);
        EXPECT_EQ(result.games[0].result, c.result) << c.name;
        EXPECT_EQ(result.games[0].forbidden, c.kind) << c.name;
        // A forbidden stone stays in the record, as the game's last.
        EXPECT_EQ(move_text(result.games[0].stones.back()), c.last) << c.name;
    }
}

struct driver_run {
    int status;          // the exit status, -1 when it did not exit
    std::string output;  // standard output and error
};

driver_run run_driver(const std::string& arguments) {
    const std::string command = MAVIK_MATCH_PATH " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    driver_run run{-1, ""};
    if (pipe == nullptr) return run;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

const std::string match_arguments = MAVIK_ENGINE_PATH
    " " MAVIK_ENGINE_PATH " 15 1 0 0 " MAVIK_SOURCE_DIR "/tools/match/openings.txt 2";

// Engine 1 in deep mode on a node budget, engine 2 at level 0; only engine 1
// writes depth notices.
TEST(match_play, an_engine_given_info_lines_plays_in_deep_mode_and_reports_its_depth) {
    const driver_run run =
        run_driver("--info1 'deep_search 1' --info1 'max_node 2000' " + match_arguments);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\nfaults: none\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nengine 1: median depth "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("\nengine 2: median depth "), std::string::npos) << run.output;
}

// None of the texts would turn on an unbounded search if it got through: a
// driver that let one pass would still end its games quickly.
TEST(match_play, info_texts_that_are_not_a_key_and_a_value_are_refused) {
    const struct {
        const char* name;
        std::string options;  // before the match arguments, quoted for the shell
    } cases[] = {
        {"a line break", "--info1 'max_node 2000\nBEGIN'"},
        {"empty", "--info2 ''"},
        {"a key without a value", "--info1 max_node"},
        {"a key and a space", "--info1 'max_node '"},
        {"a control character", "--info2 'max_node 2000\x1b'"},
        {"a tab", "--info1 'max_node\t2000'"},
        {"a good text then a bad one", "--info1 'max_node 2000' --info1 'max_depth\r'"},
        {"an unknown option", "--info3 'max_node 2000'"},
    };
    for (const auto& c : cases) {
        const driver_run run = run_driver(c.options + " " + match_arguments);
        EXPECT_EQ(run.status, 2) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find("usage: mavik-match [--info1 TEXT]..."), std::string::npos)
            << c.name << ": " << run.output;
    }
    // The option's text missing at the end.
    const driver_run run = run_driver(match_arguments + " --info2");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("--info2 needs a text"), std::string::npos) << run.output;
}

TEST(match_play, bad_arguments_print_the_usage_and_give_status_2) {
    const std::string driver = MAVIK_MATCH_PATH;
    const std::string engines = " " MAVIK_ENGINE_PATH " " MAVIK_ENGINE_PATH " ";
    const std::string openings = " " MAVIK_SOURCE_DIR "/tools/match/openings.txt ";
    const std::string argument_lists[] = {
        "",
        engines + "15 1 0 0" + openings,
        engines + "abc 1 0 0" + openings + "2",
        engines + "15 2 0 0" + openings + "2",
        engines + "15 1 -5 0" + openings + "2",
        engines + "15 1 0 0" + openings + "0",
        engines + "15 1 0 0 /nonexistent/openings.txt 2",
        engines + "4 1 0 0" + openings + "2",
        engines + "15 3 0 0" + openings + "2",
        engines + "15 5 0 0" + openings + "2",
        // Renju's forbidden points are read on 15 to 20 lines.
        engines + "14 4 0 0" + openings + "2",
        engines + "21 4 0 0" + openings + "2",
    };
    for (const std::string& arguments : argument_lists) {
        const int status = std::system((driver + arguments + " >/dev/null 2>&1").c_str());
        ASSERT_TRUE(WIFEXITED(status)) << arguments;
        EXPECT_EQ(WEXITSTATUS(status), 2) << arguments;
    }
}

}  // namespace
