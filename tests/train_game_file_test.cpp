// The self-play game file: written and read back, its bytes where the
// format puts them, results from each side's view, damaged files refused,
// and the text dump.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/train/game_file.h"

namespace {

using namespace mavik::train;

// Carries hand-built games through the writer and reader in memory and checks bytes, errors and
// printed text. Small builders make opening, searched and forced plies, sample_games gathers them
// into four games, file_bytes turns games into a file's bytes, and read_bytes turns bytes back
// into games and an error. The round trip, damage, dump and stats tests start from those same four
// games, so their offsets and expected texts rest on the order and the plies given there.
ply_record opening_stone(uint8_t x, uint8_t y) {
    return {x, y, 0, no_cell, no_cell, 0, flag_opening};
}

// The stone played is also written as the search's move, so a test that needs the two to differ
// must set move_x and move_y itself.
ply_record searched(uint8_t x, uint8_t y, int16_t value, uint8_t depth, bool proven = false) {
    return {
        x, y, value, x, y, depth, static_cast<uint8_t>(flag_searched | (proven ? flag_proven : 0))};
}

// The flag alone tells this from a searched ply of depth 0, such as the last ply of white_wins.
ply_record forced(uint8_t x, uint8_t y, int16_t value, bool proven) {
    return {x, y, value, x, y, 0, static_cast<uint8_t>(flag_forced | (proven ? flag_proven : 0))};
}

// Games of every kind the format holds: each result, each end, both sizes,
// every rule, values on both sides of zero and at the proven extremes.
std::vector<game_record> sample_games() {
    // Result 1 fits five plies, since black makes plies 0, 2 and 4. The stones form no five,
    // though: the reader takes result and end as stored, so these games test the format and not
    // the rules.
    game_record black_wins{7, 15, 0, 1, game_end::five, 2, 20000, {}};
    black_wins.plies = {opening_stone(7, 7), opening_stone(8, 8), searched(7, 8, 35, 6),
                        searched(9, 9, -29990, 3, true), forced(7, 9, 29999, true)};
    // The seed is the largest that four bytes hold, and the stones reach the corners 0 and 19 of a
    // board of 20.
    game_record white_wins{4294967295u, 20, 1, -1, game_end::five, 1, 500, {}};
    white_wins.plies = {opening_stone(0, 0), searched(19, 19, -150, 12), forced(0, 19, 0, false),
                        searched(19, 0, 30000, 0, true)};
    // The opening has no stones here, so the very first ply is a searched one.
    game_record drawn{3, 15, 4, 0, game_end::full_board, 0, 1, {}};
    drawn.plies = {searched(14, 14, 0, 1), searched(0, 14, -1, 60)};
    game_record forbidden{9, 15, 4, -1, game_end::forbidden, 3, 20000, {}};
    forbidden.plies = {opening_stone(7, 7), opening_stone(6, 6), opening_stone(8, 8),
                       searched(5, 5, -29998, 2, true)};
    return {black_wins, white_wins, drawn, forbidden};
}

std::string file_bytes(const std::vector<game_record>& games) {
    std::ostringstream out;
    write_file_header(out);
    for (const game_record& game : games)
        write_game(out, game);
    return out.str();
}

// Reads a file's games from its bytes; the error of the first bad game.
std::vector<game_record> read_bytes(const std::string& bytes, std::string& error) {
    std::istringstream in(bytes);
    std::vector<game_record> games;
    // With a bad file header no game is read, and the header's error is what the caller gets.
    if (!read_file_header(in, error)) return games;
    game_record game;
    read_status status;
    // Each game is copied into the list before the next read, so the games ahead of a bad one are
    // still returned.
    while ((status = read_game(in, game, error)) == read_status::game)
        games.push_back(game);
    if (status == read_status::end) error.clear();
    return games;
}

TEST(game_file, games_read_back_as_written) {
    const std::vector<game_record> games = sample_games();
    const std::string bytes = file_bytes(games);
    // For the samples this comes to 8 + 4 * 16 + 15 * 8 = 192 bytes.
    size_t expected_size = file_header_bytes;
    for (const game_record& game : games)
        expected_size += game_header_bytes + ply_bytes * game.plies.size();
    EXPECT_EQ(bytes.size(), expected_size);
    std::string error;
    EXPECT_EQ(read_bytes(bytes, error), games);
    EXPECT_EQ(error, "");
}

TEST(game_file, bytes_stand_where_the_format_puts_them) {
    game_record game{0x01020304u, 20, 4, -1, game_end::forbidden, 1, 0x0a0b0c0du, {}};
    game.plies = {opening_stone(3, 17), searched(12, 5, -2, 9, false)};
    // The move is set apart from the stone, 13,6 against 12,5, so a writer that mixed up the two
    // pairs would be caught.
    game.plies[1].move_x = 13;
    game.plies[1].move_y = 6;
    const std::string bytes = file_bytes({game});
    // The lengths are passed because the bytes hold zeros, at which a string made from a bare
    // literal would stop.
    const std::string expected = std::string("MVSP\x01\x00\x00\x00", 8) +
                                 // seed, size, rule, result, end, opening, reserved
                                 std::string("\x04\x03\x02\x01\x14\x04\xff\x02\x01\x00", 10) +
                                 // plies, nodes
                                 std::string("\x02\x00\x0d\x0c\x0b\x0a", 6) +
                                 // the opening stone: no value, no move
                                 std::string("\x03\x11\x00\x00\xff\xff\x00\x01", 8) +
                                 // a searched ply: value -2, its move, depth 9
                                 std::string("\x0c\x05\xfe\xff\x0d\x06\x09\x02", 8);
    EXPECT_EQ(bytes, expected);
}

TEST(game_file, results_read_from_each_side) {
    struct case_row {
        const char* name;
        int8_t result;
        int32_t ply;
        int32_t for_mover;
    };
    const case_row cases[] = {
        {"black won, black to move", 1, 0, 1},   {"black won, white to move", 1, 1, -1},
        {"white won, black to move", -1, 4, -1}, {"white won, white to move", -1, 7, 1},
        {"a draw for black", 0, 2, 0},           {"a draw for white", 0, 3, 0},
    };
    for (const case_row& c : cases) {
        // The game holds no plies, so the answer can come only from the result and the parity of
        // the ply: white's win, -1, is 1 at ply 7 and -1 at ply 4.
        game_record game;
        game.result = c.result;
        EXPECT_EQ(result_for_mover(game, c.ply), c.for_mover) << c.name;
    }
}

TEST(game_file, damaged_files_are_refused) {
    const std::string good = file_bytes(sample_games());
    // The first game's header starts at byte 8, its plies at 24, 8 bytes each.
    struct case_row {
        const char* name;
        std::vector<std::pair<size_t, char>> changes;  // bytes set to new values
        size_t length;                                 // the file cut to; 0: whole
        const char* why;                               // a word of the error
    };
    // Offsets read as a start plus a place in the record: 24 + 8 is the x of ply 1, and 24 + 2 * 8
    // + 4 the move_x of ply 2. Cells run from 0 to 14 here, so 15 is the first off the board, and
    // 7,7 repeats the stone of ply 0.
    const case_row cases[] = {
        {"another file's magic", {{0, 'X'}}, 0, "MVSP"},
        {"a later version", {{4, 2}}, 0, "version"},
        {"a header cut short", {}, 8 + 5, "header"},
        {"plies cut short", {}, 24 + 3 * 8 + 2, "ends inside"},
        {"a board of 14 lines", {{8 + 4, 14}}, 0, "size"},
        {"a board of 21 lines", {{8 + 4, 21}}, 0, "size"},
        {"rule 2", {{8 + 5, 2}}, 0, "rule"},
        {"a result of 2", {{8 + 6, 2}}, 0, "result"},
        {"an end of 3", {{8 + 7, 3}}, 0, "end"},
        {"more opening stones than plies", {{8 + 8, 6}}, 0, "opening"},
        {"a stone off the board", {{24 + 8, 15}}, 0, "off the board"},
        {"a cell taken twice", {{24 + 8, 7}, {24 + 8 + 1, 7}}, 0, "taken"},
        {"the search's move off the board", {{24 + 2 * 8 + 4, 16}}, 0, "move off the board"},
    };
    for (const case_row& c : cases) {
        std::string bytes = good;
        for (const auto& [at, value] : c.changes)
            bytes[at] = value;
        // The cut to 24 + 3 * 8 + 2 = 50 bytes leaves two bytes of ply 3.
        if (c.length > 0) bytes.resize(c.length);
        std::string error;
        read_bytes(bytes, error);
        EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
    }
}

TEST(game_file, dump_names_every_field) {
    const std::vector<game_record> games = sample_games();
    // Games are numbered by their place in the list given, so games[3] prints as game 1.
    const std::string text = dump_text({games[0], games[3]});
    EXPECT_EQ(text,
              "game 0 seed 7 size 15 rule 0 result black end five opening 2 plies 5 nodes 20000\n"
              "0 black 7,7 result win opening\n"
              "1 white 8,8 result loss opening\n"
              "2 black 7,8 value 35 move 7,8 depth 6 result win searched\n"
              "3 white 9,9 value -29990 move 9,9 depth 3 result loss searched proven\n"
              "4 black 7,9 value 29999 move 7,9 depth 0 result win proven forced\n"
              "game 1 seed 9 size 15 rule 4 result white end forbidden opening 3 plies 4 nodes "
              "20000\n"
              "0 black 7,7 result loss opening\n"
              "1 white 6,6 result win opening\n"
              "2 black 8,8 result loss opening\n"
              "3 white 5,5 value -29998 move 5,5 depth 2 result win searched proven\n");
}

TEST(game_file, stats_count_by_size_and_rule) {
    // Rows are ordered by size, then rule, not as the games come. Positions leave out the opening:
    // 5 - 2 = 3. A draw is half a win in black_share, so rule 4 has 0.5 / 2 = 0.250. In
    // proven_share only searched plies count: the first row has 1 of 2, its proven forced ply left
    // out. The last row is worked out from the totals, 3 / 7 = 0.429, not from the shares above.
    const std::string text = stats_text(sample_games());
    EXPECT_EQ(text,
              "15x15 rule 0 games 1 plies 5 positions 3 searched 2 black 1 white 0 draws 0 "
              "black_share 1.000 mean_plies 5.0 proven_share 0.500 forbidden_ends 0\n"
              "15x15 rule 4 games 2 plies 6 positions 3 searched 3 black 0 white 1 draws 1 "
              "black_share 0.250 mean_plies 3.0 proven_share 0.333 forbidden_ends 1\n"
              "20x20 rule 1 games 1 plies 4 positions 3 searched 2 black 0 white 1 draws 0 "
              "black_share 0.000 mean_plies 4.0 proven_share 0.500 forbidden_ends 0\n"
              "all games 4 plies 15 positions 9 searched 7 black 1 white 2 draws 1 "
              "black_share 0.375 mean_plies 3.8 proven_share 0.429 forbidden_ends 1\n");
}

}  // namespace
