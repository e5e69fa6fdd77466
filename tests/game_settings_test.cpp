// INFO: the keys and their units, the refused keys and values, what is left
// of the line, and the rules by which the time settings fix or lower the level.
#include "protocol/game_settings.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/settings.h"
#include "protocol/command_loop.h"
#include "protocol/game_record.h"
#include "protocol/io.h"
#include "search/levels.h"
#include "search/trans_tree.h"
#include "test_support.h"

using namespace mavik;

namespace {

// Ends in a star because it serves only protocol_cases, whose expected lines go through
// lines_match: the star stands for text the row leaves open. The tests that compare out() directly
// need the exact text, so a starred constant can't be used there.
const char* const about = "name=\"mavik\"*";
// What BEGIN answers when no board is ready; the row info_alone_takes_the_next_word_as_key relies
// on it to show that its START was never run as a command.
const char* const init = "ERROR Board isn't initialized. Use: 'START size'";
const char* const level0 = "MESSAGE Level...0";
const char* const value = "MESSAGE Value...*";

// Commands, what they write, and the rule settings after them.
struct rule_step {
    const char* input;
    // Compared whole, newlines included; an empty string means the step must write nothing.
    std::string out;
    // Renju isn't stored here: an accepted rule 4 leaves this at its last 0 or 1 and sets only the
    // renju flag. After rule 0, deep_search 2 and rule 4 it is still 0 with renju true.
    int32_t rule;
    bool renju;
};

// Base of the tests that read the engine's records directly. run_loop drives whole commands
// through the command loop, while the parameterized tests that feed cmd_info themselves use unread
// to see where its reading stopped.
class settings_test : public engine_test {
   protected:
    // Runs each step's commands in turn, checking what they wrote and left.
    void run_rule_steps(const std::vector<rule_step>& steps) {
        // Only the output is cleared between steps. Settings, the current search and a remembered
        // rule 4 carry over, so a step's expected values depend on the steps before it, and
        // inserting or reordering steps can change later ones.
        for (const rule_step& s : steps) {
            out_.str("");
            // Each check names the step's input, since the line number of a failure is the same
            // for all steps. The checks don't stop the loop, so one wrong step can make the
            // following ones fail too.
            EXPECT_EQ(run_loop(s.input), 0) << s.input;
            EXPECT_EQ(out(), s.out) << s.input;
            EXPECT_EQ(settings.rule, s.rule) << s.input;
            EXPECT_EQ(settings.renju, s.renju) << s.input;
        }
    }
    // Runs the command loop on `input` here, so the records can be read after
    // it; only for input whose searches are quick.
    int run_loop(const std::string& input) {
        // Input must be queued before the loop starts, because the loop reads until the input
        // ends.
        feed(input);
        try {
            // The loop is left by an engine_exit exception when the input runs out, and the
            // exception carries the exit status. Catching it here keeps the test process alive and
            // the settings readable.
            command_loop();
        } catch (const engine_exit& exit) {
            return exit.status;
        }
        // Reached only if command_loop returns without throwing. Callers expect 0, so -1 makes
        // such a return fail the test.
        return -1;
    }
    // Everything the handler left unread.
    std::string unread() {
        // The endless loop below ends when read_char throws engine_exit at the end of the input;
        // that exception is the expected way out, so its status is ignored. The call uses up the
        // input, so a second call finds nothing left.
        std::string rest;
        try {
            while (true)
                rest.push_back(read_char());
        } catch (const engine_exit&) {
        }
        return rest;
    }
};

struct info_case {
    const char* name;
    // A std::string and not a char pointer, because one row holds a NUL byte in the middle: its 13
    // bytes would otherwise end after " rule".
    std::string input;  // what follows the word INFO
    // Tells whether the key was known, not whether the value was taken: 0 even for a refused rule
    // 2, and -1 for an unknown key.
    int32_t result;
    const char* out;
    // Seconds, while the command gives milliseconds: 2500 becomes 2.5. "1.5" is read as the
    // integer 1, which gives 0.001 and leaves ".5" unread.
    double timeout_turn;
    double timeout_match;
    double time_left;
    int32_t rule;
    // Shows how much of the line was consumed. A number that was read leaves everything after it,
    // the newline included, even if its value is refused; an unreadable number or an unknown key
    // drops the line through its newline, so only "next" remains.
    const char* rest;
};

// WithParamInterface adds the parameter to a fixture that is already a googletest Test;
// TestWithParam would bring in a second Test base.
class info_key_test : public settings_test, public ::testing::WithParamInterface<info_case> {};

// Calls the handler directly, without the command loop, so the input starts after the word INFO
// and what the handler leaves isn't run as another command.
TEST_P(info_key_test, stores_the_value_in_the_engine_units) {
    const info_case& c = GetParam();
    feed(c.input);
    EXPECT_EQ(cmd_info(), c.result);
    EXPECT_EQ(out(), c.out);
    // Compared as doubles with a tolerance of a few units in the last place, since values such as
    // 2147483.647 have no exact binary form.
    EXPECT_DOUBLE_EQ(settings.timeout_turn, c.timeout_turn);
    EXPECT_DOUBLE_EQ(settings.timeout_match, c.timeout_match);
    EXPECT_DOUBLE_EQ(settings.time_left, c.time_left);
    EXPECT_EQ(settings.rule, c.rule);
    EXPECT_EQ(unread(), c.rest);
    // Setting options must not start a game.
    EXPECT_EQ(game.game_phase, 0);
}

// A row repeats the defaults 30, 180, 180 and rule 1 in the columns its key doesn't touch, so it
// also proves that the key changes nothing else. Out-of-range numbers saturate at the int32 limits
// before the unit is applied: 99999999999 becomes 2147483647 ms, or 2147483.647 s. An overlong key
// is quoted by its first 15 characters, and a key with a NUL byte inside is unknown even though it
// prints as 'rule'.
const info_case info_cases[] = {
    {"timeout_turn_in_seconds", " timeout_turn 5000\n", 0, "", 5.0, 180, 180, 1, "\n"},
    {"timeout_turn_half_seconds", " timeout_turn 2500\n", 0, "", 2.5, 180, 180, 1, "\n"},
    {"decimal_fraction_stops_the_number", " timeout_turn 1.5\n", 0, "", 0.001, 180, 180, 1, ".5\n"},
    {"huge_timeout_turn_saturates", " timeout_turn 99999999999\n", 0, "", 2147483.647, 180, 180, 1,
     "\n"},
    {"huge_negative_timeout_turn_saturates", " timeout_turn -99999999999\n", 0, "", -2147483.648,
     180, 180, 1, "\n"},
    {"value_on_the_next_line", " timeout_turn\n\n 7000 x\n", 0, "", 7.0, 180, 180, 1, " x\n"},
    {"unreadable_timeout_turn_counts_as_minus_1", " timeout_turn x y\nnext", 0, "ERROR i/o value\n",
     -0.001, 180, 180, 1, "next"},
    {"timeout_match_in_seconds", " timeout_match 100000\n", 0, "", 30, 100.0, 180, 1, "\n"},
    {"time_left_in_seconds", " time_left 60000\n", 0, "", 30, 180, 60.0, 1, "\n"},
    {"unreadable_time_left_counts_as_minus_1", " time_left -\nnext", 0, "ERROR i/o value\n", 30,
     180, -0.001, 1, "next"},
    {"max_memory_is_silent", " max_memory 83886080\n", 0, "", 30, 180, 180, 1, "\n"},
    {"max_memory_needs_a_number", " max_memory lots\nnext", 0, "ERROR i/o value\n", 30, 180, 180, 1,
     "next"},
    {"rule_0", " rule 0\n", 0, "", 30, 180, 180, 0, "\n"},
    {"rule_2_is_refused_and_the_line_kept", " rule 2 ABOUT\n", 0,
     "MESSAGE Unknown value '2' in key 'rule'\n", 30, 180, 180, 1, " ABOUT\n"},
    {"rule_minus_1_is_refused", " rule -1\n", 0, "MESSAGE Unknown value '-1' in key 'rule'\n", 30,
     180, 180, 1, "\n"},
    {"huge_rule_is_refused", " rule 99999999999\n", 0,
     "MESSAGE Unknown value '2147483647' in key 'rule'\n", 30, 180, 180, 1, "\n"},
    {"unreadable_rule_writes_both_messages", " rule zero\nnext", 0,
     "ERROR i/o value\nMESSAGE Unknown value '-1' in key 'rule'\n", 30, 180, 180, 1, "next"},
    {"folder_with_blanks_is_dropped", " folder C:\\My Games\\gomoku 2\\ 7,7\nnext", 0, "", 30, 180,
     180, 1, "next"},
    {"game_type_is_dropped", " game_type 1 rule 0\nnext", 0, "", 30, 180, 180, 1, "next"},
    {"unknown_key", " evaluate 7,7\nnext", -1, "MESSAGE Unknown key 'evaluate'\n", 30, 180, 180, 1,
     "next"},
    {"keys_are_case_sensitive", " TIMEOUT_TURN 5000\nnext", -1,
     "MESSAGE Unknown key 'TIMEOUT_TURN'\n", 30, 180, 180, 1, "next"},
    {"overlong_key_is_quoted_cut", " timeout_turn_of_this_engine 5000\nnext", -1,
     "MESSAGE Unknown key 'timeout_turn_of'\n", 30, 180, 180, 1, "next"},
    {"key_with_a_nul_byte", std::string(" rule\0 0\nnext", 13), -1, "MESSAGE Unknown key 'rule'\n",
     30, 180, 180, 1, "next"},
    {"key_on_the_next_line", "\n\ntime_left 1000\n", 0, "", 30, 180, 1.0, 1, "\n"},
};

// The row's name becomes part of the test name, so names must be unique within the table and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(info, info_key_test, ::testing::ValuesIn(info_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(settings_test, rule_switches_both_ways) {
    EXPECT_EQ(run_loop("INFO rule 0\n"), 0);
    EXPECT_EQ(settings.rule, 0);
    // Tried while the rule is 0, not the default 1, so a refusal that fell back to the default
    // would show up.
    EXPECT_EQ(run_loop("INFO rule 2\nINFO rule x\n"), 0);
    EXPECT_EQ(settings.rule, 0);
    EXPECT_EQ(run_loop("INFO rule 1\n"), 0);
    EXPECT_EQ(settings.rule, 1);
    // The output isn't cleared between the runs above, so this covers all three: the accepted
    // rules wrote nothing, and the unreadable value wrote both an error and a refusal.
    EXPECT_EQ(out(),
              "MESSAGE Unknown value '2' in key 'rule'\n"
              "ERROR i/o value\n"
              "MESSAGE Unknown value '-1' in key 'rule'\n");
}

// Renju is the strong search's alone: the other searches refuse it, and
// leaving the strong search leaves it, back to the rule they last had.
TEST_F(settings_test, renju_is_played_by_the_strong_search_only) {
    // The steps form one session. Rule 4 is refused in the default search, then taken under
    // deep_search 2. Choosing search 1 ends renju with a message naming the rule returned to, here
    // 0. In the fifth step rule 1 has already ended renju, so leaving the strong search writes
    // nothing. The last two steps show that a refused rule or search value leaves renju in force.
    const std::vector<rule_step> steps = {
        {"INFO rule 4\n", "MESSAGE Unknown value '4' in key 'rule'\n", 1, false},
        {"INFO rule 0\nINFO deep_search 2\nINFO rule 4\n", "", 0, true},
        {"INFO deep_search 2\n", "", 0, true},
        {"INFO deep_search 1\n", "MESSAGE Renju is played by the strong search only: rule 0\n", 0,
         false},
        {"INFO deep_search 2\nINFO rule 4\nINFO rule 1\nINFO deep_search 0\n", "", 1, false},
        {"INFO deep_search 2\nINFO rule 4\nINFO rule 3\n",
         "MESSAGE Unknown value '3' in key 'rule'\n", 1, true},
        {"INFO deep_search 7\n", "MESSAGE Unknown value '7' in key 'deep_search'\n", 1, true},
    };
    run_rule_steps(steps);
    // The steps end with renju on, so this checks that the reset really clears it.
    reset_settings();
    EXPECT_FALSE(settings.renju);
}

// Managers that send the rule right after START, before the engine's own
// options: a rule 4 refused by the levels is kept for the game, and the
// strong search chosen after it plays renju. Another rule, START or RESTART
// drops it.
TEST_F(settings_test, refused_renju_is_kept_for_the_game) {
    const char* const refused = "MESSAGE Unknown value '4' in key 'rule'\n";
    // Written only when a search change brings a kept rule 4 into force; a rule 4 sent while the
    // strong search is already on is accepted silently.
    const char* const applies = "MESSAGE Renju applies: the strong search plays rule 4\n";
    // The second and third steps belong together: rule 4 is refused, search 1 doesn't bring it
    // into force, and it is still remembered when search 2 arrives in the next step. The last
    // three drop it by rule 0, START and RESTART in turn, so the same switch to search 2 then
    // writes nothing and leaves renju off.
    const std::vector<rule_step> steps = {
        {"START 15\nINFO rule 4\nINFO deep_search 2\n", std::string("OK\n") + refused + applies, 1,
         true},
        {"INFO deep_search 0\nSTART 15\nINFO rule 4\nINFO deep_search 1\n",
         std::string("MESSAGE Renju is played by the strong search only: rule 1\nOK\n") + refused,
         1, false},
        {"INFO deep_search 2\n", applies, 1, true},
        {"INFO deep_search 0\nINFO rule 4\nINFO rule 0\nINFO deep_search 2\n",
         std::string("MESSAGE Renju is played by the strong search only: rule 1\n") + refused, 0,
         false},
        {"INFO deep_search 0\nINFO rule 4\nSTART 15\nINFO deep_search 2\n",
         std::string(refused) + "OK\n", 0, false},
        {"INFO deep_search 0\nINFO rule 4\nRESTART\nINFO deep_search 2\n",
         std::string(refused) + "OK\n", 0, false},
    };
    run_rule_steps(steps);
}

TEST_F(settings_test, settings_survive_start_and_restart) {
    EXPECT_EQ(run_loop("INFO timeout_turn 5000\nINFO timeout_match 100000\n"
                       "INFO time_left 90000\nINFO rule 0\n"
                       "START 15\nRESTART\nSTART 20\nRESTART\nSTART 16\n"),
              0);
    // One OK for each of the five START and RESTART commands. The INFO lines are silent, and 90 s
    // left of a 100 s match is too much to lower the level.
    EXPECT_EQ(out(), "OK\nOK\nOK\nOK\nOK\n");
    EXPECT_DOUBLE_EQ(settings.timeout_turn, 5.0);
    EXPECT_DOUBLE_EQ(settings.timeout_match, 100.0);
    EXPECT_DOUBLE_EQ(settings.time_left, 90.0);
    EXPECT_EQ(settings.rule, 0);
}

TEST_F(settings_test, timeout_turn_0_fixes_level_0_and_counts_as_measured) {
    // Set by hand to a level above 0, so that the fall to 0 can be seen.
    levels.max_level = 3;
    EXPECT_EQ(run_loop("INFO timeout_turn 0\n"), 0);
    EXPECT_EQ(out(), "MESSAGE Level...0\n");
    EXPECT_EQ(levels.max_level, 0);
    // Any count but 0 passes for a finished measurement, so the next search doesn't calibrate and
    // raise the level again. The protocol row timeout_turn_0_in_a_game_suppresses_calibration
    // shows the effect.
    EXPECT_EQ(levels.nodes_per_second, 1);
    // The depths in force must follow the level at once; changing max_level alone would leave the
    // search running with the old depths.
    EXPECT_EQ(levels.in_force.quiet_depth, 2);
    EXPECT_EQ(levels.in_force.defence_depth, 2);
    EXPECT_EQ(levels.in_force.threat_depth, 2);
}

// Only an exact 0 fixes the level. One millisecond, -1 and an unreadable value, itself stored as
// -1, all leave max_level and the missing measurement as they were.
TEST_F(settings_test, other_timeout_turn_leaves_the_level_alone) {
    levels.max_level = 3;
    EXPECT_EQ(run_loop("INFO timeout_turn 1\nINFO timeout_turn -1\nINFO timeout_turn x\n"), 0);
    EXPECT_EQ(out(), "ERROR i/o value\n");
    EXPECT_EQ(levels.max_level, 3);
    EXPECT_EQ(levels.nodes_per_second, 0);
}

// The match clock against a 180 s match unless the row sets another.
struct time_left_case {
    const char* name;
    int32_t max_level;
    const char* input;
    const char* out;
    int32_t max_level_after;
    // How far the match clock has lowered this game: 0 not at all, 1 by one level, 2 after the
    // drop to level 0. It keeps a repeated time_left from lowering the level again and again.
    int32_t match_demotion_after;
};

class time_left_test : public settings_test,
                       public ::testing::WithParamInterface<time_left_case> {};

TEST_P(time_left_test, lowers_the_game_level) {
    const time_left_case& c = GetParam();
    // Stands in for the level a calibration would choose, so the rows don't depend on the
    // machine's speed.
    levels.max_level = c.max_level;
    EXPECT_EQ(run_loop(c.input), 0);
    EXPECT_EQ(out(), c.out);
    EXPECT_EQ(levels.max_level, c.max_level_after);
    EXPECT_EQ(levels.match_demotion, c.match_demotion_after);
}

// The first lowering needs less than 30 percent of the match time: for 180 s the bound is 54 s, so
// 54000 changes nothing and 50000 takes level 3 to 2. The drop to 0 needs an earlier lowering and
// a far smaller rest, 4 s but not 6 s, and one command does only one of the two. With a 100 s
// match the bound is 30 s. An unreadable time counts as -1 ms and so lowers the level like any
// short time.
const time_left_case time_left_cases[] = {
    {"60_s_of_180_changes_nothing", 3, "INFO time_left 60000\n", "", 3, 0},
    {"exactly_30_percent_changes_nothing", 3, "INFO time_left 54000\n", "", 3, 0},
    {"50_s_of_180_lowers_by_one", 3, "INFO time_left 50000\n", "MESSAGE Level...2\n", 2, 1},
    {"then_4_s_drops_to_0", 3, "INFO time_left 50000\nINFO time_left 4000\n",
     "MESSAGE Level...2\nMESSAGE Level...0\n", 0, 2},
    {"first_4_s_only_lowers_by_one", 3, "INFO time_left 4000\n", "MESSAGE Level...2\n", 2, 1},
    {"second_4_s_drops_to_0", 3, "INFO time_left 4000\nINFO time_left 4000\n",
     "MESSAGE Level...2\nMESSAGE Level...0\n", 0, 2},
    {"after_a_lowering_6_s_changes_nothing", 3, "INFO time_left 50000\nINFO time_left 6000\n",
     "MESSAGE Level...2\n", 2, 1},
    {"after_the_drop_nothing_more", 4,
     "INFO time_left 50000\nINFO time_left 4000\nINFO time_left 1000\n",
     "MESSAGE Level...3\nMESSAGE Level...0\n", 0, 2},
    {"level_1_lowers_to_0_once", 1, "INFO time_left 10000\nINFO time_left 1000\n",
     "MESSAGE Level...0\n", 0, 1},
    {"level_0_changes_nothing", 0, "INFO time_left 1000\n", "", 0, 0},
    {"against_the_match_time_set_before", 3,
     "INFO timeout_match 100000\nINFO time_left 30000\nINFO time_left 29000\n",
     "MESSAGE Level...2\n", 2, 1},
    {"match_time_alone_changes_nothing", 3, "INFO timeout_match 1000000\n", "", 3, 0},
    {"unreadable_time_left_counts_as_no_time", 2, "INFO time_left x\nINFO time_left 1\n",
     "ERROR i/o value\nMESSAGE Level...1\nMESSAGE Level...0\n", 0, 2},
};

INSTANTIATE_TEST_SUITE_P(info, time_left_test, ::testing::ValuesIn(time_left_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(settings_test, restart_ends_the_match_lowering) {
    // Takes the place of a START, so that RESTART has a board size to work with.
    game.board_size = 15;
    levels.max_level = 3;
    EXPECT_EQ(run_loop("INFO time_left 50000\nRESTART\n"), 0);
    EXPECT_EQ(levels.match_demotion, 0);
    // Only the record of the lowering is cleared; the level itself stays at 2. With
    // nodes_per_second at 0 the speed counts as unmeasured, so the new game calibrates its level
    // afresh.
    EXPECT_EQ(levels.max_level, 2);
    EXPECT_EQ(levels.nodes_per_second, 0);
}

// A whole session judged by its output lines, for cases where the leftover of one command matters
// to the next or where a search must answer.
struct protocol_case {
    const char* name;
    std::string input;
    std::vector<std::string> out;
};

// Needs no engine fixture: the test reads only the result of run_commands, not the settings.
class info_protocol_case : public ::testing::TestWithParam<protocol_case> {};

TEST_P(info_protocol_case, answers_as_expected) {
    const protocol_case& c = GetParam();
    const engine_run run = run_commands(c.input);
    EXPECT_TRUE(lines_match(run.out_lines(), c.out));
    // Refusals and errors belong to the ordinary output, so the error stream must stay empty even
    // in the rows with bad input.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

// Text left on a line is read as the next command: "1.5" gives the value 1 and then the unknown
// command '.5', while ABOUT after a refused rule is answered. The calibration rows differ by the
// "MESSAGE Level...*" line after the value. It appears when timeout_turn 0 came before START or
// RESTART, which discard the measurement, and is absent when it came within the game. 7,7 is the
// centre of a board of 15, counted from 0.
const protocol_case protocol_cases[] = {
    {"accepted_keys_write_nothing",
     "INFO timeout_turn 5000\nINFO timeout_match 100000\nINFO time_left 90000\n"
     "INFO max_memory 0\nINFO rule 0\nINFO game_type 1\nINFO folder /tmp/a b\n",
     {}},
    {"rest_of_a_fraction_is_a_command_word",
     "INFO timeout_turn 1.5\nABOUT\n",
     {"UNKNOWN command '.5'", about}},
    {"refused_rule_keeps_the_rest_of_the_line",
     "INFO rule 2 ABOUT\n",
     {"MESSAGE Unknown value '2' in key 'rule'", about}},
    {"unknown_key_drops_the_rest_of_the_line",
     "INFO TIMEOUT_TURN 0 ABOUT\nABOUT\n",
     {"MESSAGE Unknown key 'TIMEOUT_TURN'", about}},
    {"strong_eval_is_0_or_1",
     "INFO strong_eval 1\nINFO strong_eval 0\nINFO strong_eval 2\nINFO strong_eval -1\n",
     {"MESSAGE Unknown value '2' in key 'strong_eval'",
      "MESSAGE Unknown value '-1' in key 'strong_eval'"}},
    {"folder_drops_the_rest_of_the_line", "INFO folder C:\\My Games\\x ABOUT\nABOUT\n", {about}},
    {"game_type_drops_the_rest_of_the_line", "INFO game_type 1 ABOUT\nABOUT\n", {about}},
    // START is taken as the key and its size is dropped with the line, so
    // no board is ready for BEGIN.
    {"info_alone_takes_the_next_word_as_key",
     "INFO\nSTART 15\nBEGIN\n",
     {"MESSAGE Unknown key 'START'", init}},
    {"value_on_the_next_line", "INFO timeout_turn\n0\n", {level0}},
    {"end_of_input_after_info", "INFO \n", {}},
    {"end_of_input_after_a_key", "INFO rule\n", {}},
    {"timeout_turn_0_before_a_game_still_calibrates",
     "INFO timeout_turn 0\nSTART 15\nBEGIN\n",
     {level0, "OK", level0, value, "MESSAGE Level...*", "7,7"}},
    {"timeout_turn_0_in_a_game_suppresses_calibration",
     "START 15\nINFO timeout_turn 0\nTURN 7,7\nTURN 0,0\n",
     {"OK", level0, value, "*", value, "*"}},
    {"later_timeout_turn_keeps_level_0_until_restart",
     "START 15\nINFO timeout_turn 0\nINFO timeout_turn 5000\nTURN 7,7\nRESTART\nBEGIN\n",
     {"OK", level0, value, "*", "OK", level0, value, "MESSAGE Level...*", "7,7"}},
    // Below 0 no level fits: every game's calibration picks level 0,
    // whatever the machine's speed.
    {"timeout_turn_holds_in_the_third_game",
     "INFO timeout_turn -1\nSTART 15\nBEGIN\nSTART 15\nBEGIN\nRESTART\nBEGIN\n",
     {"OK", level0, value, level0, "7,7", "OK", level0, value, level0, "7,7", "OK", level0, value,
      level0, "7,7"}},
};

INSTANTIATE_TEST_SUITE_P(info, info_protocol_case, ::testing::ValuesIn(protocol_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The deep mode's keys and max_memory: stored as given, bad values refused
// like those of rule.
struct deep_key_case {
    // The four numbers are the settings after the command. Each starts at 0, so a row shows both
    // the key it sets and the three it must leave alone.
    const char* name;
    std::string input;  // what follows the word INFO
    const char* out;
    int32_t deep_search;
    int32_t max_node;
    int32_t max_depth;
    int32_t max_memory;
    const char* rest;
};

class deep_key_test : public settings_test, public ::testing::WithParamInterface<deep_key_case> {};

TEST_P(deep_key_test, stores_the_value_or_refuses_it) {
    const deep_key_case& c = GetParam();
    feed(c.input);
    // Always 0, as all the rows use known keys; a refused value doesn't change the result.
    EXPECT_EQ(cmd_info(), 0);
    EXPECT_EQ(out(), c.out);
    EXPECT_EQ(settings.deep_search, c.deep_search);
    EXPECT_EQ(settings.max_node, c.max_node);
    EXPECT_EQ(settings.max_depth, c.max_depth);
    EXPECT_EQ(settings.max_memory, c.max_memory);
    EXPECT_EQ(unread(), c.rest);
    // The time and rule settings must keep their defaults whichever of these keys is sent.
    EXPECT_DOUBLE_EQ(settings.timeout_turn, 30.0);
    EXPECT_EQ(settings.rule, 1);
}

// Two ways of treating bad input meet here. deep_search takes only 0, 1 and 2 and keeps its old
// value otherwise, so an unreadable one, read as -1, is reported twice. max_node, max_depth and
// max_memory have no such check: the error is written and -1 is stored.
const deep_key_case deep_key_cases[] = {
    {"deep_search_on", " deep_search 1\n", "", 1, 0, 0, 0, "\n"},
    {"deep_search_off", " deep_search 0\n", "", 0, 0, 0, 0, "\n"},
    {"deep_search_strong", " deep_search 2\n", "", 2, 0, 0, 0, "\n"},
    {"deep_search_3_is_refused", " deep_search 3 x\n",
     "MESSAGE Unknown value '3' in key 'deep_search'\n", 0, 0, 0, 0, " x\n"},
    {"deep_search_minus_1_is_refused", " deep_search -1\n",
     "MESSAGE Unknown value '-1' in key 'deep_search'\n", 0, 0, 0, 0, "\n"},
    {"unreadable_deep_search_writes_both_messages", " deep_search on\nnext",
     "ERROR i/o value\nMESSAGE Unknown value '-1' in key 'deep_search'\n", 0, 0, 0, 0, "next"},
    {"max_node", " max_node 20000\n", "", 0, 20000, 0, 0, "\n"},
    {"max_node_saturates", " max_node 99999999999\n", "", 0, 2147483647, 0, 0, "\n"},
    {"unreadable_max_node_counts_as_minus_1", " max_node many\nnext", "ERROR i/o value\n", 0, -1, 0,
     0, "next"},
    {"max_depth", " max_depth 7\n", "", 0, 0, 7, 0, "\n"},
    {"unreadable_max_depth_counts_as_minus_1", " max_depth deep\nnext", "ERROR i/o value\n", 0, 0,
     -1, 0, "next"},
    {"max_memory", " max_memory 367001600\n", "", 0, 0, 0, 367001600, "\n"},
    {"unreadable_max_memory_counts_as_minus_1", " max_memory lots\nnext", "ERROR i/o value\n", 0, 0,
     0, -1, "next"},
};

INSTANTIATE_TEST_SUITE_P(info, deep_key_test, ::testing::ValuesIn(deep_key_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// thread_num: taken in every search, as the nearest value from 1 to
// most_search_threads; a malformed value (read as -1) is one thread.
struct thread_num_case {
    const char* name;
    std::string input;  // what follows the word INFO
    const char* out;
    // The count after clamping, which can differ from the number sent: 65 gives 64 and -8 gives 1,
    // without a message.
    int32_t thread_num;
    const char* rest;
};

class thread_num_test : public settings_test,
                        public ::testing::WithParamInterface<thread_num_case> {};

TEST_P(thread_num_test, takes_the_nearest_count_in_every_search) {
    const thread_num_case& c = GetParam();
    // The same input runs once in each search. The reset at the top keeps the rounds apart, and
    // the unread call at the end empties the input before the next feed.
    for (const int32_t search : {search_by_levels, search_deep, search_strong}) {
        // Adds the search's number to a failure message, which otherwise wouldn't tell the three
        // rounds apart.
        SCOPED_TRACE(search);
        reset_settings();
        settings.deep_search = search;
        // A count that no row expects, so a command that was ignored can't pass by chance.
        settings.thread_num = 3;
        out_.str("");
        feed(c.input);
        EXPECT_EQ(cmd_info(), 0);
        EXPECT_EQ(out(), c.out);
        EXPECT_EQ(settings.thread_num, c.thread_num);
        EXPECT_EQ(settings.deep_search, search);
        EXPECT_EQ(unread(), c.rest);
    }
}

// Clamping follows the reading of the number: 99999999999 saturates at 2147483647 and then becomes
// 64, while an unreadable value is read as -1 and becomes 1. Only the unreadable one writes
// anything, and it gets no refusal message as deep_search would.
const thread_num_case thread_num_cases[] = {
    {"one", " thread_num 1\n", "", 1, "\n"},
    {"four", " thread_num 4 x\n", "", 4, " x\n"},
    {"the_most", " thread_num 64\n", "", 64, "\n"},
    {"above_the_most_is_the_most", " thread_num 65\n", "", 64, "\n"},
    {"saturated_is_the_most", " thread_num 99999999999\n", "", 64, "\n"},
    {"zero_is_one", " thread_num 0\n", "", 1, "\n"},
    {"negative_is_one", " thread_num -8\n", "", 1, "\n"},
    {"unreadable_is_one", " thread_num all\nnext", "ERROR i/o value\n", 1, "next"},
};

INSTANTIATE_TEST_SUITE_P(info, thread_num_test, ::testing::ValuesIn(thread_num_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The count holds across games and searches: managers send it once, before
// the engine's own options.
TEST_F(settings_test, thread_num_holds_across_games_and_searches) {
    EXPECT_EQ(settings.thread_num, 1);
    EXPECT_EQ(run_loop("INFO thread_num 4\nSTART 15\nRESTART\nINFO deep_search 2\n"
                       "INFO deep_search 0\nSTART 20\n"),
              0);
    EXPECT_EQ(settings.thread_num, 4);
    EXPECT_EQ(out(), "OK\nOK\nOK\n");
    // Unlike START, RESTART or a change of search, a reset of the settings does put the single
    // thread back.
    reset_settings();
    EXPECT_EQ(settings.thread_num, 1);
}

TEST_F(settings_test, max_memory_and_deep_search_bound_the_tree) {
    EXPECT_EQ(pool.limit, UINT32_MAX);  // the levels without a bound
    EXPECT_EQ(run_loop("INFO max_memory 67108864\n"), 0);
    const uint32_t bounded = pool.limit;
    // The limit counts nodes, not bytes. It must stay below what 64 MiB could hold if the nodes
    // took all of it, while the next check makes sure the bound still leaves room for over a
    // million nodes.
    EXPECT_LT(bounded, 67108864u / sizeof(trans_node));
    EXPECT_GT(bounded, 1000000u);
    EXPECT_EQ(run_loop("INFO max_memory 0\n"), 0);
    EXPECT_EQ(pool.limit, UINT32_MAX);
    // The deep mode bounds itself when the manager does not.
    EXPECT_EQ(run_loop("INFO deep_search 1\n"), 0);
    // 367001600 bytes are 350 MiB, the ceiling the deep mode is held to when max_memory is 0. The
    // next check shows that this is more room than the 64 MiB bound gave.
    EXPECT_LT(pool.limit, 367001600u / sizeof(trans_node));
    EXPECT_GT(pool.limit, bounded);
    // Returning to the levels must lift the deep mode's own bound, or their tree would stay
    // limited with no max_memory set.
    EXPECT_EQ(run_loop("INFO deep_search 0\n"), 0);
    EXPECT_EQ(pool.limit, UINT32_MAX);
    EXPECT_EQ(out(), "");
}

// A refused value leaves the search and its bound as they were, whichever
// search is in force.
TEST_F(settings_test, deep_search_switches_between_the_three_searches) {
    EXPECT_EQ(run_loop("INFO deep_search 2\n"), 0);
    EXPECT_EQ(settings.deep_search, search_strong);
    const uint32_t strong_limit = pool.limit;
    // Refused while the strong search is on, so that a refusal falling back to the default search
    // or recomputing the bound would be noticed.
    EXPECT_EQ(run_loop("INFO deep_search 3\nINFO deep_search -1\nINFO deep_search x\n"), 0);
    EXPECT_EQ(settings.deep_search, search_strong);
    EXPECT_EQ(pool.limit, strong_limit);
    EXPECT_EQ(run_loop("INFO deep_search 1\n"), 0);
    EXPECT_EQ(settings.deep_search, search_deep);
    // The same refusal from the levels, whose tree must stay unbounded.
    EXPECT_EQ(run_loop("INFO deep_search 0\nINFO deep_search 3\n"), 0);
    EXPECT_EQ(settings.deep_search, search_by_levels);
    EXPECT_EQ(pool.limit, UINT32_MAX);
    EXPECT_EQ(out(),
              "MESSAGE Unknown value '3' in key 'deep_search'\n"
              "MESSAGE Unknown value '-1' in key 'deep_search'\n"
              "ERROR i/o value\n"
              "MESSAGE Unknown value '-1' in key 'deep_search'\n"
              "MESSAGE Unknown value '3' in key 'deep_search'\n");
}

// The search an entry point starts in is what a reset of the settings, and of
// the whole engine, puts back.
TEST_F(settings_test, the_start_search_survives_every_reset) {
    start_in_search(search_strong);
    // Takes effect at once, without waiting for a reset; the tree's bound changes with it.
    EXPECT_EQ(settings.deep_search, search_strong);
    const uint32_t strong_limit = pool.limit;
    EXPECT_LT(strong_limit, UINT32_MAX);
    // Moves both the search and the turn time away from their starting values, so the reset has
    // something to undo. The time goes back to its fixed default of 30 s, the search to the one
    // chosen by start_in_search.
    EXPECT_EQ(run_loop("INFO deep_search 0\nINFO timeout_turn 5000\n"), 0);
    reset_settings();
    EXPECT_EQ(settings.deep_search, search_strong);
    EXPECT_DOUBLE_EQ(settings.timeout_turn, 30.0);
    reset_engine();
    EXPECT_EQ(settings.deep_search, search_strong);
    EXPECT_EQ(pool.limit, strong_limit);
    // The start search outlives reset_engine, so the test has to put the levels back itself;
    // otherwise later tests in the same process would begin in the strong search. The checks above
    // are EXPECTs, which don't leave the function, so a failed one still gets here.
    start_in_search(search_by_levels);
    reset_engine();
    EXPECT_EQ(settings.deep_search, search_by_levels);
    EXPECT_EQ(pool.limit, UINT32_MAX);
}

}  // namespace
