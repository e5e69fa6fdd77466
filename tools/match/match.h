// A match between two engines under a tournament manager's rules.
//
// Both engines are started once and kept for all their games (one that
// faults is restarted for the next game). Each is sent ABOUT once, then for
// every game START, INFO rule, timeout_turn, timeout_match and max_memory,
// then the INFO lines given for that engine (which may override those), and
// INFO time_left before each of its moves. Under renju (rule 4) INFO rule
// comes after the engine's own lines instead. Its first move of a game is
// asked for with BEGIN on an empty board and otherwise with a BOARD block of
// every stone in the order played; each later move with TURN. Game g (from
// 1) starts from opening (g - 1) / 2 of the list, repeated as needed; in
// even games the engines swap colours. After the last game both get END.
//
// A fault forfeits the game: a line that is neither a move nor a MESSAGE
// (from the engine asked, or from the other one while it waits), a move off
// the board or on a stone, a reply later than the time rules allow, an
// engine that ends, or a refusal of the rule (refuses_rule), which forfeits
// before a move of the engine counts. The match clock runs per
// game: each engine starts every game with the whole match time and spends
// what its replies take.
//
// Under renju black's stone on a forbidden point loses the game at once
// (the stone stays in the game's record); that is no fault.
//
// MESSAGE lines are skipped but for one kind: the deepest "MESSAGE Depth"
// level an engine writes before a move is kept for that move.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/match/judge.h"
#include "tools/match/openings.h"

namespace mavik::match {

struct match_settings {
    std::string commands[2];
    // Per engine, "key value" texts sent as INFO lines at the start of every
    // game, after the driver's own.
    std::vector<std::string> infos[2];
    int32_t size = 15;
    int32_t rule = 1;
    time_rules times;
    int64_t max_memory = 367001600;  // 350 MiB, what public match runners send
    std::vector<opening> openings;
    int32_t games = 2;
};

// How long an engine may take to start and answer ABOUT, and to answer
// anything when the time rules set no limit.
constexpr int64_t start_up_ms = 30000;
constexpr int64_t no_limit_ms = 60000;
// How long an engine may take to exit after END.
constexpr int64_t exit_wait_ms = 5000;

struct engine_record {
    std::string name;  // its ABOUT line
    int32_t wins = 0;
    int32_t losses = 0;
    int32_t draws = 0;
    int32_t faults = 0;
    int64_t latest_reply_ms = -1;  // the slowest move, -1 before any
    int64_t peak_kib = 0;
    // Per move that wrote MESSAGE Depth lines, the deepest level among them.
    std::vector<int32_t> depths;
};

struct fault_record {
    int32_t game;    // 0 outside any game
    int32_t engine;  // 0 or 1
    std::string what;
};

// A game as played: every stone in order (the opening's first) and its
// result as SGF gives it: "B+" or "W+" for a five, "W+" for a forbidden
// point of black (the last stone, its kind in `forbidden`), "B+F" or "W+F"
// for a forfeit, "0" for a draw; `black` is the engine (0 or 1) that moved
// first.
struct game_log {
    std::vector<stone_move> stones;
    int32_t opening = 0;  // the first stones, the opening's
    int32_t black = 0;
    std::string result;
    records::forbidden_kind forbidden = records::forbidden_kind::none;
};

struct match_result {
    engine_record engines[2];
    std::vector<fault_record> faults;
    std::vector<game_log> games;
};

// Plays the match, writing a line per game (and per fault) to `log`.
match_result play_match(const match_settings& settings, std::ostream& log);

// The command that asks for the first move of a game on `stones` (in the
// order played): BEGIN on an empty board, else a BOARD block with the
// stones of the side to move marked 1 and the others 2.
std::string first_move_request(const std::vector<stone_move>& stones);

// The commands that open a game for engine 0 or 1 after START has been
// answered: the driver's INFO lines, then the engine's own.
std::string game_settings(const match_settings& settings, int32_t engine);

// Whether `text` may follow "INFO " on a line of its own: a key of printable
// ASCII characters other than space, one space, and a value of printable
// ASCII characters that neither starts nor ends with a space. Line breaks and
// other control characters are refused, as they would end the line and
// start a command of their own.
bool is_info_text(std::string_view text);

// A line as reports show it: in quotes, cut after 80 characters, bytes
// other than printable ASCII as \xNN.
std::string quoted(const std::string& line);

// "median depth <m> over <n> searched moves" for the deepest levels of an
// engine's moves (m the mean of the two middle levels for an even n), or
// "" when there are none.
std::string depth_summary(std::vector<int32_t> depths);

// time_left as sent to an engine: its match time left, or the largest value
// when the match has no clock.
int64_t time_left_value(const time_rules& times, int64_t time_left_ms);

}  // namespace mavik::match
