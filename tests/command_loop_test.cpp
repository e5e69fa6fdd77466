// The command loop as the manager sees it: which words are commands, what
// help, ABOUT and END answer, and how unknown words, blank lines, overlong
// words and the end of input are handled.
#include <string>
#include <vector>

#include "test_support.h"

using namespace mavik;

namespace {

// The closing * leaves the rest of the line open, so the rows below need not spell out the
// address; the test at the end of this file checks that part.
const char* const about = "name=\"mavik\", version=\"0\", author=\"Ivo Brandl\", email=\"*";

// One session: the whole input is fed at once, and both streams and the status are compared at its
// end. A row whose err is "" also fails on stray error output. Status tells END (1) from running
// out of input (0), which matters where END prints nothing.
struct loop_case {
    const char* name;
    std::string input;
    std::vector<std::string> out;
    std::string err;
    int status;
};

class command_loop_case : public ::testing::TestWithParam<loop_case> {};

// Uses EXPECT throughout, so one failing row still reports its output, error text and status
// together.
TEST_P(command_loop_case, answers_as_expected) {
    const loop_case& c = GetParam();
    const engine_run run = run_commands(c.input);
    EXPECT_TRUE(lines_match(run.out_lines(), c.out));
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
}

// Rows fix what happens to the rest of a line: help lets the next word run, while ABOUT and an
// unknown word drop what follows. In "foo ABOUT END" status 0 proves that END was dropped too. An
// overlong word is reported by its first 15 characters and counts once: the END glued to its tail
// does not stop the engine. Rows with a NUL byte pass an explicit length (13 and 14), because
// std::string built from a bare literal would end at the first NUL.
const loop_case loop_cases[] = {
    {"help_writes_nine_lines_to_err_only", "help\n", {}, help_text, 0},
    {"words_after_help_are_commands", "help ABOUT\n", {about}, help_text, 0},
    {"help_twice", "help\nhelp\n", {}, help_text + help_text, 0},
    {"about_drops_the_rest_of_its_line", "ABOUT START 15 BEGIN\nABOUT\n", {about, about}, "", 0},
    {"about_with_carriage_return", "ABOUT\r\nSTART 15\r\n", {about, "OK"}, "", 0},
    {"end_writes_nothing_and_ends_with_1", "END\nABOUT\n", {}, "", 1},
    {"end_ends_before_the_rest_of_its_line", "END ABOUT\n", {}, "", 1},
    {"end_in_the_middle_of_a_game",
     "START 15\nINFO timeout_turn 0\nBEGIN\nEND\nABOUT\n",
     {"OK", "MESSAGE Level...0", "7,7"},
     "",
     1},
    {"commands_are_case_sensitive",
     "start 15\nHELP\nEnd\n",
     {"UNKNOWN command 'start'", "UNKNOWN command 'HELP'", "UNKNOWN command 'End'"},
     "",
     0},
    {"one_unknown_line_per_input_line",
     "foo bar baz\nABOUT\n",
     {"UNKNOWN command 'foo'", about},
     "",
     0},
    {"unknown_word_drops_the_commands_behind_it",
     "foo ABOUT END\n",
     {"UNKNOWN command 'foo'"},
     "",
     0},
    {"surplus_word_after_a_complete_command",
     "RESTART foo ABOUT\n",
     {"OK", "UNKNOWN command 'foo'"},
     "",
     0},
    {"glued_characters_make_another_word",
     "ABOUT,\nSTART15\n",
     {"UNKNOWN command 'ABOUT,'", "UNKNOWN command 'START15'"},
     "",
     0},
    {"blank_lines_and_extra_white_space_are_skipped",
     "\n\n \t \r\n\v\f\n   ABOUT   \n\n\n",
     {about},
     "",
     0},
    {"overlong_word_is_one_unknown_word",
     "ABCDEFGHIJKLMNOPQRSTUVWXYZ0END\nABOUT\n",
     {"UNKNOWN command 'ABCDEFGHIJKLMNO'", about},
     "",
     0},
    {"overlong_word_with_a_command_behind_it",
     "ABOUTABOUTABOUTABOUT ABOUT\n",
     {"UNKNOWN command 'ABOUTABOUTABOUT'"},
     "",
     0},
    {"nul_byte_inside_a_word",
     std::string("AB\0OUT\nABOUT\n", 13),
     {"UNKNOWN command 'AB'", about},
     "",
     0},
    {"nul_byte_behind_a_command_word",
     std::string("END\0\nABOUT\0 x\n", 14),
     {"UNKNOWN command 'END'", "UNKNOWN command 'ABOUT'"},
     "",
     0},
    {"empty_input", "", {}, "", 0},
    {"white_space_only", " \n\r\n\t", {}, "", 0},
    {"last_command_without_line_feed", "ABOUT", {about}, "", 0},
    {"last_number_without_line_feed", "START 15", {"OK"}, "", 0},
    {"last_unknown_word_without_line_feed", "ABOUT\nfoo", {about, "UNKNOWN command 'foo'"}, "", 0},
    {"start_size_and_begin_on_one_line",
     "START 15 BEGIN\n",
     {"OK", "MESSAGE Level...0", "MESSAGE Value...*", "MESSAGE Level...*", "7,7"},
     "",
     0},
};

// Row names become test names, so each must be unique and hold only letters, digits and
// underscores, or gtest refuses the suite.
INSTANTIATE_TEST_SUITE_P(protocol, command_loop_case, ::testing::ValuesIn(loop_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(about, names_the_engine_in_five_quoted_fields) {
    const engine_run run = run_commands("ABOUT\n");
    ASSERT_EQ(run.out_lines().size(), 1u);
    const std::string line = run.out_lines()[0];
    const std::string head = "name=\"mavik\", version=\"0\", author=\"Ivo Brandl\", email=\"";
    const std::string tail = "\", country=\"CZ\"";
    // Must stop the test on failure: with a shorter line the unsigned subtractions below would
    // wrap and substr could throw. Strictly greater also means the address is not empty.
    ASSERT_GT(line.size(), head.size() + tail.size()) << line;
    EXPECT_EQ(line.substr(0, head.size()), head);
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
    const std::string email = line.substr(head.size(), line.size() - head.size() - tail.size());
    const std::size_t at = email.find('@');
    // Needs a character on both sides of the @: "a@" gives at + 1 == 2, which is not below its
    // size of 2.
    EXPECT_TRUE(at != std::string::npos && at > 0 && at + 1 < email.size()) << email;
    // A quote, space or comma here would mean that a further field had slipped in between head and
    // tail.
    EXPECT_EQ(email.find_first_of("\" ,"), std::string::npos) << email;
    EXPECT_EQ(run.out.back(), '\n');
}

}  // namespace
