// The engine fed piece by piece, as the WebAssembly module feeds it: however
// a command stream is cut into calls, the engine writes what one run on the
// whole stream writes and ends with the same status; where a call's text
// ends it waits for more, and only END, a fatal stop or the end of input end
// it.
#include "web/module/engine_feed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

using namespace mavik;

namespace {

// The feed keeps its game from one call to the next, so it is reset on both sides of each test: no
// earlier state gets in and none is left behind for tests outside this fixture.
class engine_feed_test : public ::testing::Test {
   protected:
    void SetUp() override { reset_engine_feed(); }
    void TearDown() override { reset_engine_feed(); }
};

struct fed_run {
    std::string out;
    std::string err;
    bool ended = false;
    int status = 0;
};

// Feeds `input` in pieces of `piece` bytes (0: the whole stream in one call),
// then the end of input.
fed_run feed_in_pieces(const std::string& input, std::size_t piece) {
    reset_engine_feed();
    fed_run run;
    const std::size_t step = piece == 0 ? input.size() : piece;
    // The last piece may be short, since substr stops at the end: 12 bytes in pieces of 5 go in as
    // 5, 5 and 2.
    for (std::size_t at = 0; at < input.size(); at += step) {
        const feed_result r = feed_engine(std::string_view(input).substr(at, step), false);
        run.out += r.out;
        run.err += r.err;
        // An end before the last piece is accepted only if the stream holds END. The search looks
        // at the whole text, not at the place of the word, so a stream with END in it skips this
        // check altogether.
        EXPECT_FALSE(r.ended && at + step < input.size() && input.find("END") == std::string::npos)
            << "ended early at byte " << at;
    }
    // Empty text with the end of input set makes the feed run what it still holds, such as a last
    // TURN 7,7 without its line end. If END has already ended the engine, the same status is
    // reported again.
    const feed_result last = feed_engine("", true);
    run.out += last.out;
    run.err += last.err;
    run.ended = last.ended;
    run.status = last.status;
    reset_engine_feed();
    return run;
}

struct stream_case {
    const char* name;
    std::string input;
};

// Level 0 throughout (the time of 0 sent after every START and RESTART), so
// both runs make the same moves.
const stream_case streams[] = {
    {"game_by_turn", "START 15\nINFO timeout_turn 0\nTURN 7,7\nTURN 8,8\nTURN 6,6\nTURN 5,5\n"},
    {"engine_opens", "START 20\nINFO timeout_turn 0\nBEGIN\nTURN 9,10\nTURN 10,10\nTURN 11,10\n"},
    {"board_block_then_turns",
     "START 15\nINFO timeout_turn 0\nBOARD\n7,7,1\n8,8,2\n6,6,1\n9,9,2\nDONE\nTURN 5,5\n"},
    {"take_back_by_restart_and_board",
     "START 15\nINFO timeout_turn 0\nTURN 7,7\nTURN 8,8\nRESTART\nINFO timeout_turn 0\nBOARD\n"
     "7,7,1\n8,7,2\n8,8,1\nDONE\nTURN 3,3\n"},
    {"errors_inside_a_board_block",
     "START 15\nINFO timeout_turn 0\nBOARD\n7,7\n99,1,1\n7,7,1\n7,7,2\nDOME\nDONE\n"},
    {"board_refused_out_of_turn", "START 15\nINFO timeout_turn 0\nBEGIN\nBOARD\n1,1,1\nDONE\n"},
    {"errors_help_and_unknown_words",
     "ABOUT\nhelp\nstart\nSTART 15abc\nTURN 7 ,9\nINFO timeout_turn 1.5\nTURN 7,99999999999\n"},
    {"rule_and_settings", "START 15\nINFO rule 0\nINFO rule 7\nINFO foo 1\nINFO timeout_turn 0\n"},
    {"end_stops_the_rest", "START 15\nINFO timeout_turn 0\nBEGIN\nEND\nABOUT\nTURN 1,1\n"},
    {"carriage_returns_and_blank_lines",
     "\r\n\r\nSTART 15\r\nINFO timeout_turn 0\r\n\r\nBOARD\r\n7,7,1\r\nDONE\r\n"},
    {"last_line_without_its_line_end", "START 15\nINFO timeout_turn 0\nTURN 7,7"},
};

class fed_stream : public ::testing::TestWithParam<stream_case> {};

TEST_P(fed_stream, answers_as_one_run_on_the_whole_stream_however_it_is_cut) {
    const stream_case& c = GetParam();
    const engine_run whole = run_commands(c.input);
    for (const std::size_t piece :
         {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{16}}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
        const fed_run fed = feed_in_pieces(c.input, piece);
        EXPECT_EQ(fed.out, whole.out);
        EXPECT_EQ(fed.err, whole.err);
        EXPECT_TRUE(fed.ended);
        EXPECT_EQ(fed.status, whole.status);
    }
}

INSTANTIATE_TEST_SUITE_P(streams, fed_stream, ::testing::ValuesIn(streams),
                         [](const ::testing::TestParamInfo<stream_case>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(engine_feed_test, waits_between_calls_and_keeps_the_game) {
    feed_result r = feed_engine("START 15\nINFO timeout_turn 0\n", false);
    EXPECT_EQ(r.out, "OK\nMESSAGE Level...0\n");
    EXPECT_FALSE(r.ended);
    r = feed_engine("TURN 7,7\n", false);
    EXPECT_TRUE(lines_match(split_lines(r.out), {"MESSAGE Value...*", "<move>"}));
    EXPECT_FALSE(r.ended);
    // The stone of the first call is still on the board.
    r = feed_engine("TURN 7,7\n", false);
    EXPECT_EQ(r.out, "ERROR position (7,7) isn't free.\n");
    EXPECT_FALSE(r.ended);
}

TEST_F(engine_feed_test, a_board_block_runs_once_its_done_line_has_come) {
    // START and INFO are answered at once although BOARD came in the same call: only the part from
    // BOARD on is held back.
    EXPECT_EQ(feed_engine("START 15\nINFO timeout_turn 0\nBOARD\n", false).out,
              "OK\nMESSAGE Level...0\n");
    EXPECT_EQ(feed_engine("7,7,1\n", false).out, "");
    EXPECT_EQ(feed_engine("8,8,2\nDO", false).out, "");
    // DO from the call before and NE join to DONE, and only now does the whole block run and bring
    // the engine's move.
    const feed_result r = feed_engine("NE\n", false);
    EXPECT_TRUE(lines_match(split_lines(r.out), {"MESSAGE Value...*", "<move>"}));
    EXPECT_FALSE(r.ended);
}

TEST_F(engine_feed_test, a_line_waits_for_its_line_end) {
    EXPECT_EQ(feed_engine("ABO", false).out, "");
    EXPECT_EQ(feed_engine("UT", false).out, "");
    // rfind with position 0 can match at the start only, so it returns 0 if the reply begins with
    // this text and npos if not.
    EXPECT_EQ(feed_engine("\n", false).out.rfind("name=\"mavik\"", 0), 0u);
}

// The calls are fed one by one with the end of input unset; end_of_input then adds an empty call
// with it set. The status to expect is 1 after the END command and 0 where the input ran out.
struct ending_case {
    const char* name;
    std::vector<std::string> calls;
    bool end_of_input;
    int status;
};

const ending_case endings[] = {
    {"end_command", {"START 15\n", "END\n"}, false, 1},
    {"end_of_input", {"START 15\n"}, true, 0},
    {"end_of_input_with_nothing_fed", {}, true, 0},
    {"end_of_input_inside_a_board_block", {"START 15\nBOARD\n7,7,1\n"}, true, 0},
    // The numbers of a TURN on a later line than its word: the engine cannot
    // wait inside a command, so the end of the call is the end of its input.
    {"numbers_of_a_turn_in_the_next_call", {"START 15\nTURN\n", "7,7\n"}, false, 0},
};

class fed_ending : public ::testing::TestWithParam<ending_case> {};

TEST_P(fed_ending, ends_with_its_status_and_then_ignores_input) {
    const ending_case& c = GetParam();
    reset_engine_feed();
    feed_result r;
    for (const std::string& text : c.calls)
        r = feed_engine(text, false);
    if (c.end_of_input) r = feed_engine("", true);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.status, c.status);
    // A running engine would answer ABOUT, so the empty reply shows that the ended one no longer
    // reads commands; it repeats its status until a reset.
    const feed_result after = feed_engine("ABOUT\n", false);
    EXPECT_EQ(after.out, "");
    EXPECT_TRUE(after.ended);
    EXPECT_EQ(after.status, c.status);
    reset_engine_feed();
}

INSTANTIATE_TEST_SUITE_P(endings, fed_ending, ::testing::ValuesIn(endings),
                         [](const ::testing::TestParamInfo<ending_case>& info) {
                             return std::string(info.param.name);
                         });

// runnable is the number of bytes from the start of pending that may be run now; the rest has to
// wait for more text.
struct runnable_case {
    const char* name;
    std::string pending;
    std::size_t runnable;
};

// The counts include line ends: START 15 with its line end is 9 bytes, so BEG after it waits.
// BOARD, 7,7,1 and DONE take 6 + 6 + 5 = 17, and with carriage returns and blanks 7 + 8 + 9 = 24.
// A block without a proper DONE line holds back everything from its BOARD on, so the count stops
// before it.
const runnable_case runnables[] = {
    {"nothing", "", 0},
    {"whole_lines", "START 15\nBEGIN\n", 15},
    {"a_line_without_its_end", "START 15\nBEG", 9},
    {"an_open_board_block", "START 15\nBOARD\n7,7,1\n", 9},
    {"a_closed_board_block", "BOARD\n7,7,1\nDONE\nTURN", 17},
    {"done_word_with_white_space", "BOARD\r\n 7,7,1\r\n  DONE \r\n", 24},
    {"a_wrong_terminator_keeps_the_block_open", "BOARD\nDONEX\nDOME\n", 0},
    {"a_second_block_after_a_closed_one", "BOARD\nDONE\nBOARD\n1,1,1\n", 11},
    {"done_outside_a_block", "DONE\nABOUT\n", 11},
};

class runnable : public ::testing::TestWithParam<runnable_case> {};

TEST_P(runnable, stops_before_an_unfinished_line_or_board_block) {
    EXPECT_EQ(runnable_length(GetParam().pending), GetParam().runnable);
}

INSTANTIATE_TEST_SUITE_P(pending_texts, runnable, ::testing::ValuesIn(runnables),
                         [](const ::testing::TestParamInfo<runnable_case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
