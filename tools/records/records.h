// Game records: reading the three forms games come in, judging fives, and
// writing a game as SGF.
//
//   SGF    as c-gomoku-cli writes it, one or more games a file:
//          (;FF[4]GM[4]...RU[1]SZ[20];B[kk];W[mm]...). Letters from 'a' give
//          x then y, counted from 0. SZ gives the size (15 when missing),
//          RU the rule (0 five or more, 1 exactly five, 4 renju); a move whose node
//          has the comment C[opening move] (as c-gomoku-cli marks the stones
//          of the opening it was given) is the opening's; other properties
//          are skipped. Only the main line of a game (its first variations)
//          counts.
//   PSQ    the common Windows manager's file: "Piskvorky 20x20, 11:11, 0",
//          then a line "x,y,ms" per move counted from 1; the moves end at the
//          first line of another form.
//   plain  lines "x,y" counted from 0, as the engine writes its moves.
//
// The form is told from the text, not from a file name.
//
// Under renju (rule 4) black, the first player, wins only with exactly five
// and may not play a forbidden point (an overline, two fours, two open
// threes: the engine's test, strong/forbidden.h); a forbidden point played
// loses the game at once. White wins with five or more.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "strong/forbidden.h"

namespace mavik::records {

struct record_move {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(record_move, record_move) = default;
};

enum class record_format { sgf, psq, plain };

struct game_record {
    record_format format = record_format::plain;
    int32_t size = 15;
    bool size_given = false;  // the record says its size
    int32_t rule = 0;
    bool rule_given = false;         // the record says its rule
    std::vector<record_move> moves;  // black first, colours alternating
    // How many moves from the first the record marks as its opening: stones
    // set before the game, not chosen by either player.
    int32_t opening = 0;
    std::string black;  // player names, when known
    std::string white;
    std::string result;  // an SGF RE value, when known
};

// How a record is read: the game of a many-game file (from 1), and the size
// and rule for a record that does not give them (0 and -1: 15 and rule 0).
struct read_options {
    int32_t game = 1;
    int32_t size = 0;
    int32_t rule = -1;
};

// The comment c-gomoku-cli gives the opening's stones in its SGF records.
constexpr const char* opening_comment = "opening move";

constexpr int32_t renju_rule = 4;

// Whether a record may name `rule`: 0, 1 or 4.
bool is_rule(int32_t rule);

constexpr int32_t smallest_board = 15;
constexpr int32_t largest_board = 20;

// Reads one game of `text`. On failure returns false with `error` saying
// where ("line 4: ..." or "move 7 (line 4): ...") and why.
bool read_record(std::string_view text, const read_options& options, game_record& game,
                 std::string& error);

// A board for judging: cell (x, y) at x * size + y, 0 empty, 1 the first
// player's stone, 2 the other's.
struct record_board {
    int32_t size = 0;
    std::vector<int8_t> cells;
    explicit record_board(int32_t n) : size(n), cells(static_cast<std::size_t>(n * n), 0) {}
    bool inside(record_move m) const { return m.x >= 0 && m.y >= 0 && m.x < size && m.y < size; }
    int8_t& at(record_move m) { return cells[static_cast<std::size_t>(m.x * size + m.y)]; }
    int8_t at(record_move m) const { return cells[static_cast<std::size_t>(m.x * size + m.y)]; }
};

// Whether the stone on m completes five for its owner: five or more in a
// line under rule 0, exactly five under rule 1; under renju exactly five
// for the first player's stone, five or more for the other's.
bool makes_five(const record_board& board, record_move m, int32_t rule);

// What a black stone on the empty cell m would be under renju: allowed
// (none) or forbidden, and then why, by the engine's own test. None for a
// taken cell or a board over 20 lines.
using forbidden_kind = strong::forbidden_kind;

forbidden_kind forbidden_point(const record_board& board, record_move m);

// "overline", "four-four" or "three-three"; "" for none.
const char* forbidden_name(forbidden_kind kind);

// "x,y", counted from 0.
std::string move_text(record_move m);

// SGF text of a property value, with ] and \ escaped.
std::string sgf_escape(std::string_view text);

// One node of the main line as an SGF writer is given it: the move's comment
// and, when set, another move shown as a variation in its place.
struct sgf_move_note {
    std::string comment;
    bool has_alternative = false;
    record_move alternative;
    std::string alternative_comment;
};

// The game as one SGF game tree, FF[4]GM[4]SZ[n]RU[r] (PB, PW and RE when
// known), the moves as ;B[..] and ;W[..], the opening's marked with
// C[opening move] unless a note gives them a comment; `notes`, when not
// empty, holds a note per move. A move with an alternative opens two variations: the game
// going on from the move played, then the alternative alone.
std::string write_sgf(const game_record& game, const std::vector<sgf_move_note>& notes = {});

}  // namespace mavik::records
