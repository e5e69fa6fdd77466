// Judging a game as a tournament manager does: the board the manager keeps,
// what a line from an engine is, whether a stone ends the game and whether a
// reply came in time.
//
//   match_board   size x size cells, cell (x, y) at x * size + y; 0 empty,
//                 1 a stone of the side that moved first, 2 of the other;
//                 `stones` counts the cells that are not 0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/records/records.h"

namespace mavik::match {

struct stone_move {
    int32_t x;
    int32_t y;
};

struct match_board {
    int32_t size = 0;
    std::vector<int8_t> cells;
    int32_t stones = 0;
};

match_board make_board(int32_t size);
bool inside(const match_board& board, stone_move m);
// 0 empty, 1 or 2 a stone; -1 off the board.
int32_t stone_at(const match_board& board, stone_move m);
bool is_legal(const match_board& board, stone_move m);
void place_stone(match_board& board, stone_move m, int32_t side);
bool is_full(const match_board& board);

// Whether the stone on m wins: a line through it of five or more stones of
// its side under rule 0, of exactly five under rule 1 (six or more do not
// count, in that direction); under renju (rule 4) exactly five for the
// first side, five or more for the second.
bool makes_five(const match_board& board, stone_move m, int32_t rule);

// What a stone of `side` on the empty cell m does under `rule`: nothing
// that ends the game, a five that wins it, or, under renju, a forbidden
// point of the first side (black), which loses it at once; `forbidden`
// names the point's kind. The test is the engine's (strong/forbidden.h),
// on boards of up to 20 lines; a five is never forbidden.
enum class stone_outcome { plays_on, five, forbidden };

struct stone_verdict {
    stone_outcome outcome = stone_outcome::plays_on;
    records::forbidden_kind forbidden = records::forbidden_kind::none;
};

stone_verdict judge_stone(const match_board& board, stone_move m, int32_t side, int32_t rule);

// Whether an engine's line says that it does not play the rule it was
// sent: a notice "MESSAGE Unknown value ..." naming the key 'rule' (as
// pbrain-mavik answers renju outside its strong search). Such an engine
// would play another game than the match's.
bool refuses_rule(std::string_view line);

// A line an engine writes: a notice the manager skips, a move "x,y" (decimal
// numbers, either may be negative, saturated to 32 bits; the move may still
// be off the board), or anything else, which is a fault. A trailing "\r" (an
// engine that ends its lines in "\r\n") is no part of the line.
enum class line_kind { message, move, other };

struct engine_line {
    line_kind kind;
    stone_move move;
};

engine_line read_engine_line(std::string_view line);

// The level of "MESSAGE Depth <level> ...", the notice an engine in deep
// mode writes per completed level (the level a decimal number, followed by
// a space or the end of the line; a trailing "\r" is dropped); nothing for
// any other line, nor for the notice of a level stopped part-way (marked by
// the word "partial", at its end or before more words).
std::optional<int32_t> read_depth_level(std::string_view line);

// The time rules, in milliseconds; 0 sets no limit. A reply is late when it
// comes more than a second after the turn limit, or after the match time the
// engine had left when it was asked.
struct time_rules {
    int64_t turn_ms = 0;
    int64_t match_ms = 0;
};

constexpr int64_t turn_grace_ms = 1000;

enum class time_verdict { in_time, turn_limit_passed, match_clock_run_out };

time_verdict judge_reply_time(const time_rules& rules, int64_t time_left_ms, int64_t elapsed_ms);

// How long the manager waits for a reply before it gives up on it: the
// first limit it would pass, or `no_limit_ms` when the rules set none.
int64_t reply_wait_ms(const time_rules& rules, int64_t time_left_ms, int64_t no_limit_ms);

std::string move_text(stone_move m);

}  // namespace mavik::match
