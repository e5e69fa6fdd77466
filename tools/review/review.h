// Reviewing a game with the engine: every move valued before and after it
// is played, and judged against the engine's own choice.
//
// The engine is run in this process, on in-memory streams, once per position:
// START, INFO rule, the search's INFO lines, the stones in a BOARD block (the
// first player's marked 1) and DONE; it moves for the side to move. Its value
// is that of its last MESSAGE Value line after the last MESSAGE Level line,
// and a win or loss it proves is "win in N" or "loss in N" of its last
// MESSAGE Depth line (the strong search writes them). A move written without
// a value is forced (a five, or a block of one): a five is a win, anything
// else the negated value of the position after it, following forced replies
// up to forced_plies plies (then 0).
//
// Wins are counted in plies from the position judged (a five made by the
// move is a win in 1), whether the review sees the five itself or the
// search proves it.
//
// Renju (rule 4) is reviewed by the strong search only, the engine's one
// search that plays it: INFO rule 4 follows the search's lines, and an
// engine that refuses it, or names a forbidden point for black, fails the
// review. Black's stone on a forbidden point loses at once: it is judged
// lost, its value a loss on the spot (-win), and the review ends there.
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

constexpr int32_t forced_plies = 40;

// The three ways the engine searches: the levels (at level 0 or 4), the deep
// search and the strong search, both bounded by a node budget.
enum class search_kind { levels, deep, strong };

const char* search_name(search_kind k);

// The budget a position of the deep and the strong search unless told
// otherwise: the strong search reviews a 91-move game on 15 lines in some
// 12 s on one core, the deep search a 60-move game in some 5 s.
constexpr int64_t default_nodes = 100000;

struct search_mode {
    search_kind search = search_kind::strong;
    int64_t nodes = default_nodes;  // deep and strong
    int32_t level = 4;              // levels: 0 or 4
};

// The values of a search, from the side to move, and what the verdicts read
// from them. The levels and the deep search write 1024 - d for a win found
// at depth d and d - 1024 for a loss, static values well inside +-512; the
// strong search writes 30000 - n for a win in n plies, n - 30000 for a loss,
// static values well inside +-20000, on a scale some ten times as fine.
struct value_scale {
    int32_t win;         // a five made this ply is win - 1
    int32_t won;         // a value at or beyond +-won is proven
    int32_t inaccuracy;  // the most an inaccuracy loses
    int32_t mistake;     // the most a mistake loses; more is a blunder
    int32_t chart;       // static values drawn within +-chart
    bool counts_plies;   // a win in n plies is worth win - n
};

constexpr value_scale design_scale{1024, 512, 20, 60, 200, false};
constexpr value_scale strong_scale{30000, 29000, 200, 600, 2000, true};

const value_scale& scale_of(search_kind k);

enum class verdict { engine, good, inaccuracy, mistake, blunder, missed_win, lost };

const char* verdict_name(verdict v);

// The verdict on a move: `vb` the value before it (of the engine's choice),
// `vp` the value after the move played, both from the mover's side;
// `same_move` when the move played is the engine's.
verdict classify(int32_t vb, int32_t vp, bool same_move, const value_scale& scale = design_scale);

// A position's value for the side to move and the engine's move there
// ((-1,-1) for none: the game is over). `plies`, when above 0: the value is
// a win or a loss by force, that many plies away.
struct judged_value {
    int32_t value = 0;
    int32_t plies = 0;
    record_move move{-1, -1};
};

struct reviewed_move {
    int32_t number = 0;  // from 1
    char colour = 'B';
    record_move played;
    // A stone of the record's opening: shown, not judged (no engine move,
    // values or verdict).
    bool opening = false;
    record_move engine;
    int32_t vp = 0;  // after the move played, from the mover's side
    int32_t vb = 0;  // before it: the engine's choice
    // Plies to the five, counted from before the move, of a proven vp or
    // vb; 0 where none is proven.
    int32_t vp_plies = 0;
    int32_t vb_plies = 0;
    verdict judged = verdict::good;
    // Under renju, black's move on a forbidden point: its kind.
    records::forbidden_kind forbidden = records::forbidden_kind::none;
};

struct game_review {
    std::vector<reviewed_move> moves;
    // The move that made a five when the record goes on after it, else 0.
    int32_t five_before_end = 0;
    // The same of black's move on a forbidden point under renju.
    int32_t forbidden_before_end = 0;
    // How many moves from the first are the record's opening.
    int32_t opening = 0;
};

// Runs the engine on positions, each a prefix of moves, and remembers its
// answers.
class position_judge {
   public:
    position_judge(int32_t size, int32_t rule, search_mode mode)
        : size_(size), rule_(rule), mode_(mode) {}

    // The engine's move on `stones` and its value for the side to move.
    // False when the engine failed (the reason in `error`). Under renju a
    // last black stone on a forbidden point has lost: the side to move has
    // won, worth `win` on the search's scale, and the engine is not asked.
    bool value(const std::vector<record_move>& stones, judged_value& judged, std::string& error);

    // The commands that ask the engine for a move on `stones`.
    std::string commands(const std::vector<record_move>& stones) const;

    int32_t engine_runs() const { return runs_; }

   private:
    struct answer {
        record_move move;
        bool valued = false;
        int32_t value = 0;
        int32_t plies = 0;  // of a win or loss the search proved
    };
    bool ask(const std::vector<record_move>& stones, answer& reply, std::string& error);

    int32_t size_;
    int32_t rule_;
    search_mode mode_;
    std::map<std::vector<int32_t>, answer> answers_;
    int32_t runs_ = 0;
};

// Reviews every move up to the first five, the opening's stones without
// asking the engine; `progress` is told (k, n) before move k of n. False when
// the engine failed.
bool review_game(const game_record& game, const search_mode& mode, game_review& review,
                 std::string& error,
                 const std::function<void(int32_t, int32_t)>& progress = nullptr);

// "win in 7" or "loss in 4" for a proven value, "" for another.
std::string proof_text(int32_t value, int32_t plies);

// One move's line: "%3d %c %5s %5s %6d %6d %s", the verdict followed by
// ", win in N" (or loss) when the value after the move is proven, or by
// ", forbidden point (KIND)" for black's forbidden move under renju, and,
// for a move other than the engine's, " (engine: win in N)" when the
// engine's is proven; an opening stone's
// "%3d %c %5s     -      -      - opening move".
std::string move_line(const reviewed_move& m);

// The header, a line per move, the opening and five notes, a blank line and
// the summary of both sides.
std::string review_text(const game_review& review);

// "black: N moves, A engine, ..." for colour 'B' or 'W': its judged moves.
std::string side_summary(const game_review& review, char colour);

// The game as SGF with each move's line as its comment (an opening stone's
// is "opening move", as c-gomoku-cli writes it) and the engine's choice as a
// variation where it differs.
std::string review_sgf(const game_record& game, const game_review& review);

// A picture: the value after every judged move from black's side on the
// search's scale, the verdicts marked, and the final board beside it.
std::string review_svg(const game_record& game, const game_review& review,
                       const value_scale& scale = design_scale);

}  // namespace mavik::review
