// Reviewing a game with the engine: every move valued before and after it
// is played, and judged against the engine's own choice.
//
// The engine is run in this process, on in-memory streams, once per position:
// START, INFO rule, the mode's INFO lines, the stones in a BOARD block (the
// first player's marked 1) and DONE; it moves for the side to move. Its value
// is that of its last MESSAGE Value line after the last MESSAGE Level line.
// A move written without one is forced (one candidate only): a five is worth
// 1023, anything else the negated value of the position after it, following
// forced replies up to forced_plies plies (then 0).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/records/records.h"

namespace mavik::review {

using records::game_record;
using records::record_move;

// Values as the engine writes them, from the side to move: 1024 - d a win
// found at depth d, d - 1024 a loss; static scores stay well inside +-512.
constexpr int32_t win_value = 1023;
constexpr int32_t won_threshold = 512;
constexpr int32_t forced_plies = 40;

enum class verdict { engine, good, inaccuracy, mistake, blunder, missed_win, lost };

const char* verdict_name(verdict v);

// The verdict on a move: `vb` the value before it (of the engine's choice),
// `vp` the value after the move played, both from the mover's side;
// `same_move` when the move played is the engine's.
verdict classify(int32_t vb, int32_t vp, bool same_move);

// The deep search's budget a position unless told otherwise: a 60-move game
// on 15 lines takes some 5 s on one core.
constexpr int64_t default_nodes = 100000;

// How the engine searches: the deep search with a node budget, or a level
// (0 or 4) of the levels mode.
struct search_mode {
    bool deep = true;
    int64_t nodes = default_nodes;
    int32_t level = 0;
};

struct reviewed_move {
    int32_t number = 0;  // from 1
    char colour = 'B';
    record_move played;
    record_move engine;
    int32_t vp = 0;  // after the move played, from the mover's side
    int32_t vb = 0;  // before it: the engine's choice
    verdict judged = verdict::good;
};

struct game_review {
    std::vector<reviewed_move> moves;
    // The move that made a five when the record goes on after it, else 0.
    int32_t five_before_end = 0;
};

// Runs the engine on positions, each a prefix of moves, and remembers its
// answers.
class position_judge {
   public:
    position_judge(int32_t size, int32_t rule, search_mode mode)
        : size_(size), rule_(rule), mode_(mode) {}

    // The engine's move on `stones` and its value for the side to move.
    // False when the engine failed (the reason in `error`).
    bool value(const std::vector<record_move>& stones, int32_t& value, record_move& move,
               std::string& error);

    // The commands that ask the engine for a move on `stones`.
    std::string commands(const std::vector<record_move>& stones) const;

    int32_t engine_runs() const { return runs_; }

   private:
    struct answer {
        record_move move;
        bool valued = false;
        int32_t value = 0;
    };
    bool ask(const std::vector<record_move>& stones, answer& reply, std::string& error);

    int32_t size_;
    int32_t rule_;
    search_mode mode_;
    std::map<std::vector<int32_t>, answer> answers_;
    int32_t runs_ = 0;
};

// Reviews every move up to the first five; `progress` is told (k, n) before
// move k of n. False when the engine failed.
bool review_game(const game_record& game, const search_mode& mode, game_review& review,
                 std::string& error,
                 const std::function<void(int32_t, int32_t)>& progress = nullptr);

// One move's line: "%3d %c %5s %5s %6d %6d %s".
std::string move_line(const reviewed_move& m);

// The header, a line per move, the five note, a blank line and the summary
// of both sides.
std::string review_text(const game_review& review);

// "black: N moves, A engine, ..." for colour 'B' or 'W'.
std::string side_summary(const game_review& review, char colour);

// The game as SGF with each move's line as its comment and the engine's
// choice as a variation where it differs.
std::string review_sgf(const game_record& game, const game_review& review);

// A picture: the value after every move from black's side, the verdicts
// marked, and the final board beside it.
std::string review_svg(const game_record& game, const game_review& review);

}  // namespace mavik::review
