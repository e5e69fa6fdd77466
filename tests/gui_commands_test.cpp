// Yixin-Board's commands and keys: answered while the strong search plays,
// in the case the GUI sends them, with the lines it parses; every other
// search answers them as before (UNKNOWN, Unknown value).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "strong/trans_table.h"
#include "test_support.h"

using namespace mavik;

namespace {

// The lines the strong search writes as it goes (Depth, Value, REALTIME)
// left out: what remains is the commands' own answers.
std::vector<std::string> answers(const std::string& out) {
    // A prefix is tested with rfind(text, 0) == 0, which looks at position 0 only. So "MESSAGE
    // Value..." is dropped, while "MESSAGE Unknown value '2' in key 'rule'" and "MESSAGE BALANCE
    // value 5" stay, as they are answers the tests compare.
    std::vector<std::string> kept;
    for (const std::string& line : split_lines(out)) {
        if (line.rfind("MESSAGE Depth ", 0) == 0 || line.rfind("MESSAGE Value...", 0) == 0 ||
            line.rfind("MESSAGE REALTIME ", 0) == 0)
            continue;
        kept.push_back(line);
    }
    return kept;
}

// Put before the input of each strong run. Neither key writes an answer, so the expected lists
// start with the answer to the case's own first command. The node limit keeps the searches short;
// a stream may set its own later, as "info max_node 2000" does.
const std::string strong = "INFO deep_search 2\nINFO max_node 3000\n";

// A middle game on 15 lines, black (first listed) to move: stones as the
// GUI lists them, in the order played.
const std::string middle_game =
    "start 15 15\nyxboard\n7,7,1\n8,8,2\n8,7,1\n6,7,2\n9,6,1\n10,5,2\n7,9,1\n6,9,2\ndone\n";

// One input with the answers of both kinds of search. An entry may be a pattern, not the literal
// text: "<move>" where the move depends on the search, or a trailing * where the rest of the line
// is left open. That is why the lists go through lines_match and not ==.
struct stream_case {
    const char* name;
    std::string input;
    std::vector<std::string> strong_answers;  // after INFO deep_search 2
    // Without the "MESSAGE Level...0" line that opens each levels run; the test puts it in front.
    std::vector<std::string> levels_answers;  // the same stream in the levels
};

// Must stay below middle_game, whose value is used while this table is built. In the levels an
// unknown command is named by its first word, cut to 15 characters: "yxquerydatabaseall" comes
// back as 'yxquerydatabase'. The upper case START there reads one number, so "START 16 16" gives
// OK and then UNKNOWN command '16'. A value that is no number, as in "caution_factor x", gives two
// lines: ERROR i/o value, then the unknown value '-1'.
const stream_case stream_cases[] = {
    {"showinfo_names_threads_and_hash",
     "yxshowinfo\n",
     {"MESSAGE INFO MAX_THREAD_NUM 64", "MESSAGE INFO MAX_HASH_SIZE 21"},
     {"UNKNOWN command 'yxshowinfo'"}},
    {"lower_case_start_takes_width_and_height",
     "start 15 15\nstart 20 20\nSTART 16 16\nstart 15 16\nSTART 20 19\n",
     {"OK", "OK", "OK", "ERROR only square boards are supported, not 15x16",
      "ERROR only square boards are supported, not 20x19"},
     {"UNKNOWN command 'start'", "UNKNOWN command 'start'", "OK", "UNKNOWN command '16'",
      "UNKNOWN command 'start'", "OK", "UNKNOWN command '19'"}},
    {"start_out_of_range_is_refused_as_before",
     "start 12 12\nstart x\n",
     {"ERROR 15 <= dim <= 20", "ERROR i/o size"},
     {"UNKNOWN command 'start'", "UNKNOWN command 'start'"}},
    {"yxboard_sets_a_position_without_a_move",
     middle_game + "yxshowforbid\n",
     {"OK", "FORBID ."},
     {"UNKNOWN command 'start'", "UNKNOWN command 'yxboard'", "UNKNOWN command '7,7,1'",
      "UNKNOWN command '8,8,2'", "UNKNOWN command '8,7,1'", "UNKNOWN command '6,7,2'",
      "UNKNOWN command '9,6,1'", "UNKNOWN command '10,5,2'", "UNKNOWN command '7,9,1'",
      "UNKNOWN command '6,9,2'", "UNKNOWN command 'done'", "UNKNOWN command 'yxshowforbid'"}},
    {"a_turn_after_yxboard_is_the_stone_of_the_side_to_move",
     // White blocks one end of black's four; black, the engine, makes five
     // at the other.
     "start 15 15\nyxboard\n7,7,1\n0,0,2\n7,8,1\n0,14,2\n7,9,1\n14,0,2\n7,10,1\ndone\n"
     "turn 7,11\n",
     {"OK", "7,6"},
     {"UNKNOWN command 'start'", "UNKNOWN command 'yxboard'", "UNKNOWN command '7,7,1'",
      "UNKNOWN command '0,0,2'", "UNKNOWN command '7,8,1'", "UNKNOWN command '0,14,2'",
      "UNKNOWN command '7,9,1'", "UNKNOWN command '14,0,2'", "UNKNOWN command '7,10,1'",
      "UNKNOWN command 'done'", "UNKNOWN command 'turn'"}},
    {"lower_case_board_and_done_ask_for_a_move",
     "start 15 15\nboard\n7,7,1\n8,8,2\ndone\n",
     {"OK", "<move>"},
     {"UNKNOWN command 'start'", "UNKNOWN command 'board'", "UNKNOWN command '7,7,1'",
      "UNKNOWN command '8,8,2'", "UNKNOWN command 'done'"}},
    {"lower_case_done_is_read_inside_board_only_by_the_strong_search",
     "START 15\nBOARD\n7,7,1\ndone\nDONE\n",
     {"OK", "<move>", "UNKNOWN command 'DONE'"},
     {"OK", "ERROR bad values", "MESSAGE Level...*", "MESSAGE Value...*", "MESSAGE Level...*",
      "MESSAGE Value...*", "<move>"}},
    {"lower_case_turn_info_and_about",
     "start 15 15\ninfo max_node 2000\nturn 7,7\nabout\n",
     {"OK", "<move>", "name=\"mavik\"*"},
     {"UNKNOWN command 'start'", "UNKNOWN command 'info'", "UNKNOWN command 'turn'",
      "UNKNOWN command 'about'"}},
    {"database_block_and_file_commands_are_read_quietly",
     "start 15 15\nyxquerydatabaseall\n7,7\n8,8\ndone\nyxquerydatabaseone\ndone\n"
     "yxdeletedatabaseall nonwl\n7,7\ndone\nyxblock\n3,3\ndone\nyxblockundo\n3,3\ndone\n"
     "yxblockreset\nyxblockpathreset\nyxforbid add 3 4 1\nyxsetdatabase\nsome file.db\n"
     "yxhashdump\nhash file\nyxshowhashusage\nyxdraw\nyxresign\nABOUT\n",
     {"OK", "name=\"mavik\"*"},
     {"UNKNOWN command 'start'",
      "UNKNOWN command 'yxquerydatabase'",
      "UNKNOWN command '7,7'",
      "UNKNOWN command '8,8'",
      "UNKNOWN command 'done'",
      "UNKNOWN command 'yxquerydatabase'",
      "UNKNOWN command 'done'",
      "UNKNOWN command 'yxdeletedatabas'",
      "UNKNOWN command '7,7'",
      "UNKNOWN command 'done'",
      "UNKNOWN command 'yxblock'",
      "UNKNOWN command '3,3'",
      "UNKNOWN command 'done'",
      "UNKNOWN command 'yxblockundo'",
      "UNKNOWN command '3,3'",
      "UNKNOWN command 'done'",
      "UNKNOWN command 'yxblockreset'",
      "UNKNOWN command 'yxblockpathrese'",
      "UNKNOWN command 'yxforbid'",
      "UNKNOWN command 'yxsetdatabase'",
      "UNKNOWN command 'some'",
      "UNKNOWN command 'yxhashdump'",
      "UNKNOWN command 'hash'",
      "UNKNOWN command 'yxshowhashusage'",
      "UNKNOWN command 'yxdraw'",
      "UNKNOWN command 'yxresign'",
      "name=\"mavik\"*"}},
    {"a_list_cut_by_the_end_of_input_ends_the_engine",
     "start 15 15\nyxsoosorvstep2\n7,7\n8,8",
     {"OK"},
     {"UNKNOWN command 'start'", "UNKNOWN command 'yxsoosorvstep2'", "UNKNOWN command '7,7'",
      "UNKNOWN command '8,8'"}},
    {"a_quiet_list_cut_by_the_end_of_input_ends_the_engine",
     "yxquerydatabaseall\n7,7\n",
     {},
     {"UNKNOWN command 'yxquerydatabase'", "UNKNOWN command '7,7'"}},
    {"yxstop_and_yxhashclear_with_no_search_say_nothing",
     "yxstop\nyxhashclear\nABOUT\n",
     {"name=\"mavik\"*"},
     {"UNKNOWN command 'yxstop'", "UNKNOWN command 'yxhashclear'", "name=\"mavik\"*"}},
    {"the_gui_keys_are_taken_quietly_in_every_search",
     "INFO hash_size 524288\nINFO time_increment 0\nINFO caution_factor 1\nINFO pondering 0\n"
     "INFO thread_num 4\nINFO thread_split_depth 7\nINFO vcthread 1\ninfo show_detail 0\n"
     "info usedatabase 1\ninfo nbestsym 1\ninfo start_depth 3\nINFO hash_size 0\n",
     {},
     {"UNKNOWN command 'info'", "UNKNOWN command 'info'", "UNKNOWN command 'info'",
      "UNKNOWN command 'info'"}},
    {"malformed_gui_key_values_are_reported",
     "INFO hash_size -1\nINFO hash_size 2097153\nINFO show_detail 2\nINFO pondering 5\n"
     "INFO caution_factor x\nINFO usedatabase 2\nINFO thread_split_depth -3\n",
     {"MESSAGE Unknown value '-1' in key 'hash_size'",
      "MESSAGE Unknown value '2097153' in key 'hash_size'",
      "MESSAGE Unknown value '2' in key 'show_detail'",
      "MESSAGE Unknown value '5' in key 'pondering'", "ERROR i/o value",
      "MESSAGE Unknown value '-1' in key 'caution_factor'",
      "MESSAGE Unknown value '2' in key 'usedatabase'",
      "MESSAGE Unknown value '-3' in key 'thread_split_depth'"},
     {"MESSAGE Unknown value '-1' in key 'hash_size'",
      "MESSAGE Unknown value '2097153' in key 'hash_size'",
      "MESSAGE Unknown value '2' in key 'show_detail'",
      "MESSAGE Unknown value '5' in key 'pondering'", "ERROR i/o value",
      "MESSAGE Unknown value '-1' in key 'caution_factor'",
      "MESSAGE Unknown value '2' in key 'usedatabase'",
      "MESSAGE Unknown value '-3' in key 'thread_split_depth'"}},
    {"rule_2_is_renju_only_in_the_strong_search",
     "INFO rule 2\n",
     {},
     {"MESSAGE Unknown value '2' in key 'rule'"}},
    {"nbest_and_balance_need_a_position",
     "START 15\nyxnbest 2\nyxbalanceone 0\nyxnbest 0\nyxnbest x\n",
     {"OK", "ERROR Board isn't initialized. Use: 'START size'",
      "ERROR Board isn't initialized. Use: 'START size'", "ERROR yxnbest takes 1 or more, not 0",
      "ERROR i/o value"},
     {"OK", "UNKNOWN command 'yxnbest'", "UNKNOWN command 'yxbalanceone'",
      "UNKNOWN command 'yxnbest'", "UNKNOWN command 'yxnbest'"}},
};

// Holds no state of its own; it only ties the parameter type to the test below, which runs once
// for each row of the table.
class gui_stream : public ::testing::TestWithParam<stream_case> {};

// Both halves matter when a command is added: the first pins the strong search's answer, the
// second that the levels still treat the same bytes as they did. A new row needs both lists.
TEST_P(gui_stream, strong_search_answers_and_the_levels_answer_as_before) {
    const stream_case& c = GetParam();
    const engine_run strong_run = run_commands(strong + c.input);
    // The search's progress lines are filtered out first, since their number and content depend on
    // the search. The unfiltered output is printed on failure.
    EXPECT_TRUE(lines_match(answers(strong_run.out), c.strong_answers)) << strong_run.out;
    EXPECT_EQ(strong_run.status, 0);
    // Level 0 (a time of 0 fixes it, and says so) keeps the levels' moves
    // quick.
    const engine_run levels_run = run_commands("INFO timeout_turn 0\n" + c.input);
    // The levels' output is compared whole, without answers(), so the Level and Value lines of a
    // levels search have to be listed in the row, as the row with the upper case BOARD and DONE
    // does.
    std::vector<std::string> expected = {"MESSAGE Level...0"};
    expected.insert(expected.end(), c.levels_answers.begin(), c.levels_answers.end());
    EXPECT_TRUE(lines_match(levels_run.out_lines(), expected)) << levels_run.out;
    EXPECT_EQ(levels_run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(gui_commands, gui_stream, ::testing::ValuesIn(stream_cases),
                         [](const ::testing::TestParamInfo<stream_case>& info) {
                             // The row's name becomes part of the test's name, so googletest needs
                             // it to be unique and made of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// The answers the GUI parses.

struct point {
    int x;
    int y;
    // std::set needs this order: x decides first, then y, so 7,9 comes before 8,7. Two points are
    // equivalent under it exactly when == holds, so a failed insert means a repeated cell.
    bool operator<(const point& o) const { return std::make_pair(x, y) < std::make_pair(o.x, o.y); }
    bool operator==(const point& o) const { return x == o.x && y == o.y; }
};

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A line that does
// not parse therefore still returns a point, with -1 in what was not read, and free_on_15 then
// turns it down as well.
point move_of(const std::string& line) {
    point p{-1, -1};
    EXPECT_EQ(std::sscanf(line.c_str(), "%d,%d", &p.x, &p.y), 2) << line;
    return p;
}

// The cell of a "MESSAGE SWAP2 MOVEk x y" line, read as the GUI reads it.
point opening_move(const std::string& line, const std::string& head) {
    point p{-1, -1};
    EXPECT_EQ(line.rfind(head, 0), 0u) << line;
    // The EXPECT above records the failure but goes on, so the head is tested again; without this
    // return, numbers would be read from an offset that means nothing in another kind of line.
    if (line.rfind(head, 0) != 0) return p;
    EXPECT_EQ(std::sscanf(line.c_str() + head.size() + 1, "%d %d", &p.x, &p.y), 2) << line;
    return p;
}

// The cells of the middle game above.
const std::set<point> middle_game_stones = {{7, 7}, {8, 8},  {8, 7}, {6, 7},
                                            {9, 6}, {10, 5}, {7, 9}, {6, 9}};

// The limits are fixed at 15, so this fits only positions started with "start 15 15". The range
// test also rejects the -1,-1 of a line that could not be read.
bool free_on_15(const point& p, const std::set<point>& taken) {
    return p.x >= 0 && p.x < 15 && p.y >= 0 && p.y < 15 && taken.count(p) == 0;
}

TEST(gui_nbest, gives_n_different_legal_moves_and_plays_the_first) {
    const engine_run run = run_commands(strong + middle_game + "yxnbest 4\n");
    const std::vector<std::string> lines = answers(run.out);
    // OK from start, four NBEST lines and the move played. The yxboard list adds no line, as it
    // only sets the position. This has to be an ASSERT: the code below indexes up to lines[5].
    ASSERT_EQ(lines.size(), 6u) << run.out;
    EXPECT_EQ(lines[0], "OK");
    std::set<point> seen;
    point first{-1, -1};
    for (int i = 0; i < 4; ++i) {
        int rank = 0;
        point p{-1, -1};
        int value = 0;
        // All four fields must be read: rank, x, y and value. "MESSAGE NBEST 1 9,8 35" gives rank
        // 1, the cell 9,8 and the value 35.
        ASSERT_EQ(std::sscanf(lines[1 + i].c_str(), "MESSAGE NBEST %d %d,%d %d", &rank, &p.x, &p.y,
                              &value),
                  4)
            << lines[1 + i];
        EXPECT_EQ(rank, i + 1);
        EXPECT_TRUE(free_on_15(p, middle_game_stones)) << lines[1 + i];
        // insert reports false in second when the cell was already there, which is how a move
        // offered under two ranks is caught.
        EXPECT_TRUE(seen.insert(p).second) << "repeated " << lines[1 + i];
        if (i == 0) first = p;
    }
    // The plain move after the list must be the one ranked first, not just one of the four.
    EXPECT_EQ(move_of(lines[5]), first);
}

TEST(gui_nbest, symmetric_moves_count_once_with_nbestsym) {
    // Two stones on the diagonal: the position is its own mirror image in
    // that diagonal, so a move and its mirror are the same move.
    const engine_run run = run_commands(strong +
                                        "info nbestsym 1\nstart 15 15\nyxboard\n"
                                        "7,7,1\n8,8,2\ndone\nyxnbest 3\n");
    std::set<point> seen;
    for (const std::string& line : answers(run.out)) {
        point p{};
        int rank = 0;
        int value = 0;
        // The OK of start and the final move do not have this form and are passed over; the count
        // after the loop makes sure that NBEST lines were really seen.
        if (std::sscanf(line.c_str(), "MESSAGE NBEST %d %d,%d %d", &rank, &p.x, &p.y, &value) != 4)
            continue;
        // The mirror is looked up before the move itself is inserted. The other way round, a move
        // on the diagonal such as 5,5, which is its own mirror, would count as a repeat of itself.
        EXPECT_EQ(seen.count(point{p.y, p.x}), 0u) << line << " mirrors an earlier move";
        seen.insert(p);
    }
    // A set drops repeats, so 3 means three different cells, and with the check above no two of
    // them are mirror images.
    EXPECT_EQ(seen.size(), 3u) << run.out;
}

// A drawn renju position, black to move: 9,7 makes two open threes (the
// row 7,7 8,7 and the column 9,8 9,9), the one point where black may not
// play; white's stones stand far off.
const std::string renju_position =
    "start 15 15\nyxboard\n7,7,1\n2,2,2\n8,7,1\n2,12,2\n9,8,1\n12,2,2\n9,9,1\n12,12,2\n";

std::set<point> forbid_points(const std::string& line) {
    std::set<point> points;
    EXPECT_EQ(line.rfind("FORBID ", 0), 0u) << line;
    // Without the closing '.' the list may be cut short, so nothing is read from it. An empty
    // list, "FORBID .", passes here and ends the loop at once, giving an empty set.
    if (line.rfind("FORBID ", 0) != 0 || line.back() != '.') return points;
    // As the GUI reads it: four digits a point, up to the '.'.
    for (std::size_t i = 7; i + 4 < line.size() + 1 && line[i] != '.'; i += 4) {
        // Two digits of x, then two of y. In "FORBID 0907." the digits start at index 7: 09 and 07
        // make 9,7. The next i is 11, the '.', and the loop ends. Its bound i + 4 < size + 1 asks
        // for all four digits to lie inside the line.
        points.insert(point{(line[i] - '0') * 10 + line[i + 1] - '0',
                            (line[i + 2] - '0') * 10 + line[i + 3] - '0'});
    }
    return points;
}

TEST(gui_forbid, lists_the_forbidden_points_of_black_under_renju) {
    // Both numbers have to select renju in the strong search, so both must give the same list; the
    // levels refuse rule 2.
    for (const char* rule : {"INFO rule 4\n", "INFO rule 2\n"}) {
        const engine_run run =
            run_commands(strong + rule + renju_position + "done\nyxshowforbid\n");
        const std::vector<std::string> lines = answers(run.out);
        ASSERT_EQ(lines.size(), 2u) << run.out;
        EXPECT_EQ(lines[1], "FORBID 0907.");
        // Reads the line back digit by digit, so the order of x and y is checked as the GUI would
        // take it and not only as text.
        EXPECT_EQ(forbid_points(lines[1]), (std::set<point>{{9, 7}}));
    }
}

TEST(gui_forbid, lists_nothing_for_white_or_without_renju) {
    // Each tail finishes the list that renju_position leaves open. In the first case a ninth
    // stone, black's 5,5, passes the turn to white while the rule stays renju; in the other two
    // black is still to move and only the rule changes.
    const struct {
        const char* rule;
        std::string tail;
    } cases[] = {
        {"INFO rule 4\n", "5,5,1\ndone\n"},  // white to move
        {"INFO rule 1\n", "done\n"},
        {"INFO rule 0\n", "done\n"},
    };
    for (const auto& c : cases) {
        const engine_run run =
            run_commands(strong + c.rule + renju_position + c.tail + "yxshowforbid\n");
        const std::vector<std::string> lines = answers(run.out);
        ASSERT_EQ(lines.size(), 2u) << run.out;
        // A lone '.' is still an answer: the GUI gets a line even when there is nothing to mark.
        EXPECT_EQ(lines[1], "FORBID .");
    }
}

TEST(gui_balance, balance_one_plays_one_move_and_balance_two_two) {
    const engine_run one = run_commands(strong + middle_game + "yxbalanceone 0\n");
    std::vector<std::string> lines = answers(one.out);
    // OK, the value line and one move.
    ASSERT_EQ(lines.size(), 3u) << one.out;
    EXPECT_EQ(lines[1].rfind("MESSAGE BALANCE value ", 0), 0u) << lines[1];
    EXPECT_TRUE(free_on_15(move_of(lines[2]), middle_game_stones)) << lines[2];

    const engine_run two = run_commands(strong + middle_game + "yxbalancetwo 0\n");
    lines = answers(two.out);
    // One line more than yxbalanceone: the value line is still single, followed by a move for each
    // of the two stones.
    ASSERT_EQ(lines.size(), 4u) << two.out;
    const point a = move_of(lines[2]);
    const point b = move_of(lines[3]);
    EXPECT_TRUE(free_on_15(a, middle_game_stones)) << lines[2];
    EXPECT_TRUE(free_on_15(b, middle_game_stones)) << lines[3];
    // Both cells were compared only with the stones already on the board, so two equal moves would
    // have passed until here.
    EXPECT_FALSE(a == b);
}

TEST(gui_balance, extreme_targets_and_counts_are_answered) {
    // The ends of the 32-bit range, where taking the difference between a value and the target
    // could overflow. A legal move must still come back.
    for (const char* target : {"-2147483648", "2147483647"}) {
        const engine_run run = run_commands(strong + middle_game + "yxbalanceone " + target + "\n");
        const std::vector<std::string> lines = answers(run.out);
        ASSERT_EQ(lines.size(), 3u) << run.out;
        EXPECT_TRUE(free_on_15(move_of(lines[2]), middle_game_stones)) << lines[2];
    }
    const engine_run run = run_commands(strong +
                                        "start 15 15\nyxsoosorvstep4 2147483647\n7,7\n8,8\n"
                                        "7,9\n6,8\ndone\nyxsoosorvstep5 2147483647\n7,7\n8,8\n"
                                        "7,9\n6,8\ndone\n");
    const std::vector<std::string> lines = answers(run.out);
    // At least OK, the swap answer of step 4 and the closing line of step 5. The number of MOVE5
    // lines is left open: with four stones on 225 cells only 221 are free, far fewer than the
    // count asked for.
    ASSERT_GE(lines.size(), 3u) << run.out;
    EXPECT_TRUE(lines[1] == "MESSAGE SOOSORV SWAP2 YES" || lines[1] == "MESSAGE SOOSORV SWAP2 NO");
    EXPECT_EQ(lines.back(), "MESSAGE SOOSORV MOVE5 DONE");
}

TEST(gui_swap2, step_one_places_three_stones_from_the_centre) {
    for (const char* size : {"15", "20"}) {
        const engine_run run =
            run_commands(strong + "start " + size + " " + size + "\nyxswap2step1\n");
        const std::vector<std::string> lines = answers(run.out);
        ASSERT_EQ(lines.size(), 4u) << run.out;
        // Integer division: (15 - 1) / 2 = 7 and (20 - 1) / 2 = 9, so on the even board, which has
        // no middle cell, the lower of the two middle lines is meant.
        const int centre = (std::stoi(size) - 1) / 2;
        std::set<point> placed;
        // lines[0] is the OK of start, so stone k is on lines[k]. The limits come from the size
        // under test, as free_on_15 would be wrong for 20.
        for (int k = 1; k <= 3; ++k) {
            const point p = opening_move(lines[k], "MESSAGE SWAP2 MOVE" + std::to_string(k));
            EXPECT_TRUE(p.x >= 0 && p.x < std::stoi(size) && p.y >= 0 && p.y < std::stoi(size));
            EXPECT_TRUE(placed.insert(p).second) << lines[k];
        }
        EXPECT_EQ(opening_move(lines[1], "MESSAGE SWAP2 MOVE1"), (point{centre, centre}));
    }
}

TEST(gui_swap2, step_two_swaps_stays_or_puts_two_stones) {
    const engine_run run = run_commands(strong +
                                        "start 15 15\nyxboard\n7,7,1\n8,8,2\n7,9,1\ndone\n"
                                        "yxswap2step2\n");
    const std::vector<std::string> lines = answers(run.out);
    // Enough to read lines[1]; the exact count depends on which of the answers it holds.
    ASSERT_GE(lines.size(), 2u) << run.out;
    // Yes or no is a complete answer, so nothing may follow it. Otherwise the engine chose to put
    // two stones, and the checks below apply.
    if (lines[1] == "MESSAGE SWAP2 SWAP1 YES" || lines[1] == "MESSAGE SWAP2 SWAP1 NO") {
        EXPECT_EQ(lines.size(), 2u) << run.out;
        return;
    }
    ASSERT_EQ(lines.size(), 3u) << run.out;
    const std::set<point> stones = {{7, 7}, {8, 8}, {7, 9}};
    const point four = opening_move(lines[1], "MESSAGE SWAP2 MOVE4");
    const point five = opening_move(lines[2], "MESSAGE SWAP2 MOVE5");
    EXPECT_TRUE(free_on_15(four, stones));
    EXPECT_TRUE(free_on_15(five, stones));
    // Each stone was checked against the three on the board, not against the other new one.
    EXPECT_FALSE(four == five);
}

TEST(gui_swap2, step_three_chooses_a_colour) {
    const engine_run run = run_commands(
        strong + "start 15 15\nyxboard\n7,7,1\n8,8,2\n7,9,1\n6,8,2\n8,10,1\ndone\nyxswap2step3\n");
    const std::vector<std::string> lines = answers(run.out);
    // With five stones down only the choice of colour is left, so there is one answer and no
    // stone. Either choice is accepted, since it depends on the search.
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_TRUE(lines[1] == "MESSAGE SWAP2 SWAP2 YES" || lines[1] == "MESSAGE SWAP2 SWAP2 NO")
        << lines[1];
}

TEST(gui_soosorv, steps_answer_as_the_gui_reads_them) {
    // These commands take bare x,y cells, with no third field for the side as in a yxboard list.
    const std::string opening = "7,7\n8,8\n7,9\n";
    // Step 1: three stones, the second beside the centre, the third within
    // two of it.
    engine_run run = run_commands(strong + "start 15 15\nyxsoosorvstep1\n");
    std::vector<std::string> lines = answers(run.out);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_EQ(opening_move(lines[1], "MESSAGE SOOSORV MOVE1"), (point{7, 7}));
    const point second = opening_move(lines[2], "MESSAGE SOOSORV MOVE2");
    const point third = opening_move(lines[3], "MESSAGE SOOSORV MOVE3");
    // Distance is counted per axis, so the diagonal neighbour 8,8 counts as beside the centre 7,7,
    // and 9,9 as within two of it.
    EXPECT_TRUE(std::abs(second.x - 7) <= 1 && std::abs(second.y - 7) <= 1) << lines[2];
    EXPECT_TRUE(std::abs(third.x - 7) <= 2 && std::abs(third.y - 7) <= 2) << lines[3];
    EXPECT_FALSE(second == third);

    run = run_commands(strong + "start 15 15\nyxsoosorvstep2\n" + opening + "done\n");
    lines = answers(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_TRUE(lines[1] == "MESSAGE SOOSORV SWAP1 YES" || lines[1] == "MESSAGE SOOSORV SWAP1 NO");

    run = run_commands(strong + "start 15 15\nyxsoosorvstep3\n" + opening + "done\n");
    lines = answers(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    point four{};
    int offers = 0;
    // The third number is how many fifth moves are offered along with the fourth stone; it has to
    // be at least 1.
    ASSERT_EQ(
        std::sscanf(lines[1].c_str(), "MESSAGE SOOSORV MOVE4 %d %d %d", &four.x, &four.y, &offers),
        3)
        << lines[1];
    EXPECT_TRUE(free_on_15(four, {{7, 7}, {8, 8}, {7, 9}}));
    EXPECT_GE(offers, 1);

    const std::string four_stones = opening + "6,8\n";
    run = run_commands(strong + "start 15 15\nyxsoosorvstep4 2\n" + four_stones + "done\n");
    lines = answers(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_TRUE(lines[1] == "MESSAGE SOOSORV SWAP2 YES" || lines[1] == "MESSAGE SOOSORV SWAP2 NO");

    run = run_commands(strong + "start 15 15\nyxsoosorvstep5 3\n" + four_stones + "done\n");
    lines = answers(run.out);
    // The argument 3 asks for three fifth moves: OK, three MOVE5 lines and the DONE line that
    // closes the list.
    ASSERT_EQ(lines.size(), 5u) << run.out;
    std::set<point> offered;
    for (int i = 1; i <= 3; ++i) {
        const point p = opening_move(lines[i], "MESSAGE SOOSORV MOVE5");
        EXPECT_TRUE(free_on_15(p, {{7, 7}, {8, 8}, {7, 9}, {6, 8}})) << lines[i];
        EXPECT_TRUE(offered.insert(p).second) << lines[i];
    }
    EXPECT_EQ(lines[4], "MESSAGE SOOSORV MOVE5 DONE");

    // Six cells: the four stones, then the two offered fifth moves 9,9 and 5,5. The answer has to
    // be one of these two and may not be a move of the engine's own.
    run = run_commands(strong + "start 15 15\nyxsoosorvstep6\n" + four_stones + "9,9\n5,5\ndone\n");
    lines = answers(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    point chosen{};
    ASSERT_EQ(std::sscanf(lines[1].c_str(), "MESSAGE SOOSORV MOVE5C %d %d", &chosen.x, &chosen.y),
              2)
        << lines[1];
    EXPECT_TRUE(chosen == (point{9, 9}) || chosen == (point{5, 5})) << lines[1];
}

// ---------------------------------------------------------------------------
// The live output: only after show_detail 1, and in the form the GUI reads.

TEST(gui_realtime, lines_come_only_after_show_detail_1) {
    const std::string game = "start 15 15\nboard\n7,7,1\n8,8,2\n8,7,1\ndone\n";
    const engine_run quiet = run_commands(strong + game);
    EXPECT_EQ(quiet.out.find("REALTIME"), std::string::npos) << quiet.out;

    const engine_run shown = run_commands(strong + "info show_detail 1\n" + game);
    // split_lines and not answers(), which would remove the very lines this test is about.
    const std::vector<std::string> lines = split_lines(shown.out);
    int refreshes = 0;
    int bests = 0;
    std::string last_best;
    for (const std::string& line : lines) {
        if (line.rfind("MESSAGE REALTIME ", 0) != 0) continue;
        // 17 is the length of "MESSAGE REALTIME "; in the same way 5 below skips "BEST " and 4
        // skips "VAL ".
        const std::string tail = line.substr(17);
        if (tail == "REFRESH") {
            ++refreshes;
        } else if (tail.rfind("BEST ", 0) == 0) {
            ++bests;
            last_best = tail.substr(5);
            point p{};
            EXPECT_EQ(std::sscanf(last_best.c_str(), "%d,%d", &p.x, &p.y), 2) << line;
        } else if (tail.rfind("VAL ", 0) == 0) {
            int v = 0;
            EXPECT_EQ(std::sscanf(tail.c_str() + 4, "%d", &v), 1) << line;
        } else if (tail.rfind("PV ", 0) == 0 || tail.rfind("POS ", 0) == 0 ||
                   tail.rfind("DONE ", 0) == 0 || tail.rfind("LOSE ", 0) == 0) {
        } else {
            // The empty branch above accepts PV, POS, DONE and LOSE by their first word alone. A
            // new kind of REALTIME line fails here until it is added to the list.
            ADD_FAILURE() << "a line the GUI does not read: " << line;
        }
    }
    // Without these two counts the loop would also pass on an output with no REALTIME line at all.
    EXPECT_GT(refreshes, 0);
    EXPECT_GT(bests, 0);
    // The last best named is the move played, or a move the check of the
    // move replaced.
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(is_move_line(lines.back())) << lines.back();
    // Without the REALTIME lines the output is what it is without them.
    std::string filtered;
    for (const std::string& line : lines) {
        if (line.rfind("MESSAGE REALTIME ", 0) != 0) filtered += line + "\n";
    }
    // Shows that the live output only adds lines: the same search, with the same move, must lie
    // beneath it. Both sides go through without_depth_times, as elapsed times differ from run to
    // run.
    EXPECT_EQ(without_depth_times(filtered), without_depth_times(quiet.out));
}

}  // namespace

// ---------------------------------------------------------------------------
// hash_size bounds the strong search's table beside max_memory.

namespace {

// Plays a short game in this process and then measures the global table that the search left
// behind. The DONE is needed: it asks for a move, and so for a search that uses the table. The
// output is not looked at.
int64_t table_bytes_after(const std::string& keys) {
    run_commands(strong + keys + "START 15\nBOARD\n7,7,1\n8,8,2\nDONE\n");
    return static_cast<int64_t>(strong::table.bucket_count * sizeof(strong::tt_bucket));
}

TEST(gui_hash_size, bounds_the_table_and_the_smaller_bound_holds) {
    constexpr int64_t mib = int64_t{1} << 20;
    // The run without keys gives the size for a bound of 0, so 0 stands for no bound given.
    EXPECT_EQ(table_bytes_after(""), strong::table_bytes_for(0));
    // hash_size counts in KiB: 65536 * 1024 bytes are 64 MiB.
    EXPECT_EQ(table_bytes_after("INFO hash_size 65536\n"), strong::table_bytes_for(64 * mib));
    // max_memory counts in bytes: 41943040 is 40 MiB, below the 64 of hash_size, so it decides.
    // The next check turns both around: max_memory comes first with 128 MiB, and the 64 of
    // hash_size holds.
    EXPECT_EQ(table_bytes_after("INFO hash_size 65536\nINFO max_memory 41943040\n"),
              strong::table_bytes_for(40 * mib));
    EXPECT_EQ(table_bytes_after("INFO max_memory 134217728\nINFO hash_size 65536\n"),
              strong::table_bytes_for(64 * mib));
    // A later hash_size 0 lifts the earlier bound instead of asking for an empty table.
    EXPECT_EQ(table_bytes_after("INFO hash_size 65536\nINFO hash_size 0\n"),
              strong::table_bytes_for(0));
    // Gives the checks above their meaning: if 64 MiB led to the same size as no bound, they would
    // pass even with hash_size ignored.
    EXPECT_LT(strong::table_bytes_for(64 * mib), strong::table_bytes_for(0));
}

}  // namespace
