// Self-play games as training data: the records of a set and their file.
//
// A file is a header of 8 bytes, then the games one after another to its
// end; numbers are little-endian.
//
//   file header   "MVSP" (4 bytes), the format's version (u32, 1)
//   game header   16 bytes:
//     0  u32  seed       the game's seed
//     4  u8   size       board lines (15..20)
//     5  u8   rule       0 five or more, 1 exactly five, 4 renju
//     6  i8   result     +1 black (the first player) won, -1 white, 0 draw
//     7  u8   end        0 a five, 1 the board full, 2 a forbidden point
//                        played by black under renju (never by the engine)
//     8  u8   opening    stones of the opening: the first plies
//     9  u8   reserved   0
//    10  u16  plies      stones on the board at the end, opening included
//    12  u32  nodes      the node budget of every searched move
//   then `plies` records of 8 bytes, in the order played (black first,
//   colours alternating):
//     0  u8   x, y       the stone played
//     2  i16  value      the search's value for the side to move (the
//                        stone's side), in the strong search's units:
//                        30000 - n a win in n plies, n - 30000 a loss
//     4  u8   x, y       the search's move (255, 255: none)
//     6  u8   depth      the deepest iteration the search completed (0: a
//                        threat search at the root decided)
//     7  u8   flags      ply_flag bits
//
// A ply's position is the stones of the plies before it, its side to move
// the colour of its own stone.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace mavik::train {

constexpr std::array<char, 4> file_magic = {'M', 'V', 'S', 'P'};
constexpr uint32_t file_version = 1;
constexpr int32_t file_header_bytes = 8;
constexpr int32_t game_header_bytes = 16;
constexpr int32_t ply_bytes = 8;
constexpr uint8_t no_cell = 255;

enum ply_flag : uint8_t {
    flag_opening = 1,   // a stone of the opening: no search, no value
    flag_searched = 2,  // value, move and depth are the search's
    flag_proven = 4,    // the value is a win or a loss proven by force
    flag_forced = 8,    // a five made, or the other side's five blocked, with no search
};

enum class game_end : uint8_t { five, full_board, forbidden };

struct ply_record {
    uint8_t x = 0;
    uint8_t y = 0;
    int16_t value = 0;
    uint8_t move_x = no_cell;
    uint8_t move_y = no_cell;
    uint8_t depth = 0;
    uint8_t flags = 0;
    friend bool operator==(const ply_record&, const ply_record&) = default;
};

struct game_record {
    uint32_t seed = 0;
    uint8_t size = 15;
    uint8_t rule = 0;
    int8_t result = 0;
    game_end end = game_end::five;
    uint8_t opening = 0;
    uint32_t nodes = 0;
    std::vector<ply_record> plies;
    friend bool operator==(const game_record&, const game_record&) = default;
};

// 0 for black (the first player), 1 for white: the side of ply `ply`.
constexpr int32_t side_of_ply(int32_t ply) { return ply % 2; }

// The game's result from the view of the side to move at `ply`: +1 it won,
// -1 it lost, 0 a draw.
constexpr int32_t result_for_mover(const game_record& game, int32_t ply) {
    return side_of_ply(ply) == 0 ? game.result : -game.result;
}

void write_file_header(std::ostream& out);
void write_game(std::ostream& out, const game_record& game);

// Reads and checks the file header; false (with `error` set) when it is not one.
bool read_file_header(std::istream& in, std::string& error);

// Reads the next game: `game` when one was read, `end` at the end of the
// stream, `bad` (with `error` set) when the bytes are no game: cut short,
// a size, rule, result or end out of range, a cell off the board or taken
// twice, more opening stones than plies.
enum class read_status { game, end, bad };
read_status read_game(std::istream& in, game_record& game, std::string& error);

// A whole file's games; false (with `error` naming the game) on a bad one.
bool read_game_file(const std::string& path, std::vector<game_record>& games, std::string& error);

// The games as text, one header line a game and one line a ply:
//
//   game 3 seed 4 size 15 rule 0 result white end five opening 4 plies 31 nodes 20000
//   4 black 7,9 value -35 move 7,9 depth 7 result loss searched
//
// (a ply's number, its side, its stone, then for a searched or forced ply
// the value, the search's move and depth, then the game's result for the
// side to move and the flags' names). The Python reader writes the same.
std::string dump_text(const std::vector<game_record>& games);

// Counts of a set by size and rule, a line each and one for all: games,
// plies, positions (the plies after the opening), searched positions,
// results by colour (black's share counting a draw half), mean plies a
// game, the share of searched positions with a proven value, games lost
// on a forbidden point.
std::string stats_text(const std::vector<game_record>& games);

}  // namespace mavik::train
