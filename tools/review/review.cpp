/*
 * Values each move of a recorded game with the engine and turns the result into a text report, an
 * annotated SGF and an SVG picture. review_game walks the record and asks a position_judge for the
 * value before a move and, where the played move differs from the engine's, after it; classify
 * turns the two values into a verdict. The judge writes a command script for each position, runs
 * the engine on it, reads the reply and remembers it. Values are from the side to move, so they
 * change sign from one ply to the next. The writers only read the finished game_review.
 */
#include "tools/review/review.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "protocol/command_loop.h"
#include "protocol/engine_thread.h"

namespace mavik::review {

// The switch has no default, so a compiler can warn when a new verdict is left out; the "?" is for
// a value outside the enumeration.
const char* verdict_name(verdict v) {
    switch (v) {
        case verdict::engine:
            return "engine";
        case verdict::good:
            return "good";
        case verdict::inaccuracy:
            return "inaccuracy";
        case verdict::mistake:
            return "mistake";
        case verdict::blunder:
            return "blunder";
        case verdict::missed_win:
            return "missed win";
        case verdict::lost:
            return "lost";
    }
    return "?";
}

const char* search_name(search_kind k) {
    switch (k) {
        case search_kind::levels:
            return "levels";
        case search_kind::deep:
            return "deep";
        case search_kind::strong:
            return "strong";
    }
    return "?";
}

// The one place that ties a search to its scale. Judging and drawing both have to go through it,
// or the thresholds would not fit the values.
const value_scale& scale_of(search_kind k) {
    return k == search_kind::strong ? strong_scale : design_scale;
}

// `vb` is the worth of the position before the move and `vp` that of the move played, both from
// the mover's side. Proven results are tested before the difference, because a gap between a win
// and a static value is no measure of a loss. A move from a won to a lost position counts as a
// missed win, since that test comes first, and a side already lost cannot be judged lost again.
verdict classify(int32_t vb, int32_t vp, bool same_move, const value_scale& scale) {
    if (same_move) return verdict::engine;
    if (vb >= scale.won && vp < scale.won) return verdict::missed_win;
    if (vp <= -scale.won && vb > -scale.won) return verdict::lost;
    // With vb 50 and vp 20 the loss is 30, which is held against the scale's limits. A loss equal
    // to a limit gets the milder verdict, and a move worth as much as the engine's or more is
    // good.
    const int32_t loss = vb - vp;
    if (loss <= 0) return verdict::good;
    if (loss <= scale.inaccuracy) return verdict::inaccuracy;
    if (loss <= scale.mistake) return verdict::mistake;
    return verdict::blunder;
}

namespace {

// Carries one run through the void pointer that run_on_engine_stack passes on. `input` is
// borrowed, so the script must outlive the run.
struct engine_run {
    const std::string* input = nullptr;
    int status = -1;
    std::string out;
};

// Runs one whole session on string streams, with the engine reset before it reads a command. What
// it writes to the error stream is dropped; only `out` goes back to ask.
void run_engine_task(void* context) {
    engine_run* run = static_cast<engine_run*>(context);
    std::istringstream in(*run->input);
    std::ostringstream out;
    std::ostringstream err;
    mavik::reset_engine();
    run->status = mavik::run_engine(in, out, err);
    run->out = out.str();
}

// Colours follow from the order of the stones: even indexes are black and stored as 1, odd ones
// white and stored as 2. An empty cell is 0.
records::record_board board_of(int32_t size, const std::vector<record_move>& stones) {
    records::record_board board(size);
    for (std::size_t i = 0; i < stones.size(); ++i)
        board.at(stones[i]) = static_cast<int8_t>(i % 2 == 0 ? 1 : 2);
    return board;
}

// Searching backwards from position 0 can match at the start only, so the rest of the line is not
// scanned.
bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The plies of " win in N" or " loss in N" in a Depth line, 0 for none.
int32_t proven_plies(const std::string& line) {
    for (const char* mark : {" win in ", " loss in "}) {
        const std::size_t at = line.find(mark);
        // atoi stops at the first character after the digits, so " win in 7" gives 7 whatever
        // follows the number.
        if (at != std::string::npos) return std::atoi(line.c_str() + at + std::strlen(mark));
    }
    return 0;
}

// A proven value seen `plies` plies further from the five: a win or a loss
// that far weaker on a scale that counts plies.
int32_t farther(int32_t value, int32_t plies, const value_scale& scale) {
    // If a win were worth 10000, a value of 9995 would be a win in five; one ply farther it is
    // 9994, a win in six, and -9995 becomes -9994. Static values, and scales that do not count
    // plies, pass unchanged.
    if (!scale.counts_plies || (value < scale.won && value > -scale.won)) return value;
    return value > 0 ? value - plies : value + plies;
}

}  // namespace

// Writes a complete session for one position, from START to the DONE that ends the board and calls
// for a move. It depends on nothing but the judge's settings and the stones, which is what lets
// ask reuse an answer.
std::string position_judge::commands(const std::vector<record_move>& stones) const {
    const std::string rule = "INFO rule " + std::to_string(rule_) + "\n";
    // The engine plays renju in its strong search only: the rule comes once
    // the search is chosen.
    const bool renju = rule_ == records::renju_rule;
    std::string text = "START " + std::to_string(size_) + "\n" + (renju ? "" : rule);
    if (mode_.search == search_kind::levels) {
        // timeout_turn is the protocol's time for a move in milliseconds. The large value is about
        // 23 days and still fits a signed 32-bit number.
        text += mode_.level == 0 ? "INFO timeout_turn 0\n" : "INFO timeout_turn 2000000000\n";
    } else {
        text += std::string("INFO deep_search ") + (mode_.search == search_kind::deep ? "1" : "2") +
                "\nINFO max_node " + std::to_string(mode_.nodes) + "\n";
    }
    if (renju) text += rule;
    text += "BOARD\n";
    // Black's stones are sent as 1 and white's as 2 by their order, as in board_of, whichever side
    // is to move.
    for (std::size_t i = 0; i < stones.size(); ++i)
        text += records::move_text(stones[i]) + (i % 2 == 0 ? ",1\n" : ",2\n");
    return text + "DONE\n";
}

// Gets the engine's reply to one position, from memory if these stones were asked about before in
// this order. On failure `error` is set and nothing is remembered.
bool position_judge::ask(const std::vector<record_move>& stones, answer& reply,
                         std::string& error) {
    // One number for each stone, in order of play: on a 15 board, x 7 and y 8 give 113. The same
    // position reached by another order is another key and is asked anew.
    std::vector<int32_t> key;
    for (const record_move& m : stones)
        key.push_back(m.x * size_ + m.y);
    const auto known = answers_.find(key);
    if (known != answers_.end()) {
        reply = known->second;
        return true;
    }
    const std::string input = commands(stones);
    engine_run run;
    run.input = &input;
    // Counts real runs of the engine; answers from memory return above and are not counted.
    ++runs_;
    if (!mavik::run_on_engine_stack(run_engine_task, &run)) {
        error = "the engine's thread could not be started";
        return false;
    }
    std::istringstream lines(run.out);
    std::string line;
    // Clears what the caller's reply held, since the lines below set only the fields they speak
    // of.
    reply = answer{};
    bool moved = false;
    while (std::getline(lines, line)) {
        // Without this a carriage return after a move would be read by the %c below, and the move
        // would be refused.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (starts_with(line, "MESSAGE Level...")) {
            // Marks a reply without a value of its own; value() then plays the move and looks at
            // the next position. Of the Level and Value lines, the last one before the move
            // decides.
            reply.valued = false;
        } else if (starts_with(line, "MESSAGE Depth ")) {
            // Each Depth line overwrites the one before, so the distance kept is that of the last
            // iteration, and 0 if that one proved nothing.
            reply.plies = proven_plies(line);
        } else if (starts_with(line, "MESSAGE Value...")) {
            reply.valued = true;
            // 16 is the length of "MESSAGE Value...", so the number is read from right behind it.
            reply.value = std::atoi(line.c_str() + 16);
        } else if (starts_with(line, "MESSAGE Unknown value ") &&
                   line.find("'rule'") != std::string::npos) {
            // This test must stand before the one that skips other messages. Otherwise an engine
            // that turned the rule down would go on, and the game would be judged without the rule
            // it was played by.
            error = "the engine does not play rule " + std::to_string(rule_) + " in the " +
                    search_name(mode_.search) + " search: it wrote '" + line + "'";
            return false;
        } else if (starts_with(line, "MESSAGE") || line == "OK") {
            continue;
        } else {
            int32_t x = 0;
            int32_t y = 0;
            char end = 0;
            // The result is 2 only if nothing follows the second number: "7,8" is a move, while
            // "7,8x" also fills `end` and gives 3.
            if (std::sscanf(line.c_str(), "%d,%d%c", &x, &y, &end) == 2) {
                reply.move = {x, y};
                moved = true;
                break;
            }
            error = "the engine wrote '" + line + "' after " + std::to_string(stones.size()) +
                    " stones";
            return false;
        }
    }
    if (!moved) {
        error = "the engine wrote no move after " + std::to_string(stones.size()) + " stones";
        return false;
    }
    // Stored only once a move was read, so a failed run is tried again if the position comes up
    // again.
    answers_[key] = reply;
    return true;
}

// Values a position for the side to move. Where the engine replies with a move but no value, that
// move is played and the next position asked, until a value, a five, a full board or the limit of
// forced plies ends the line. `judged.move` is left at its default if the game is already over at
// the start.
bool position_judge::value(const std::vector<record_move>& stones, judged_value& judged,
                           std::string& error) {
    const value_scale& scale = scale_of(mode_.search);
    const bool renju = rule_ == records::renju_rule;
    std::vector<record_move> line = stones;
    judged = judged_value{};
    if (renju && line.size() % 2 == 1) {
        // Black moved last: on a forbidden point it has lost.
        records::record_board before = board_of(size_, line);
        // The stone is taken off again because the point has to be tested as it was before black
        // played there.
        before.at(line.back()) = 0;
        if (records::forbidden_point(before, line.back()) != records::forbidden_kind::none) {
            // White is to move and has won, hence the positive sign.
            judged.value = scale.counts_plies ? scale.win : scale.win - 1;
            return true;
        }
    }
    // The value of the position reached, negated once for every forced ply
    // on the way there.
    int32_t sign = 1;
    // `ply` counts the forced moves added to `line` so far, and `sign` is 1 whenever the side to
    // move is the one that was asked about.
    for (int32_t ply = 0;; ++ply) {
        const records::record_board board = board_of(size_, line);
        if (!line.empty() && records::makes_five(board, line.back(), rule_)) {
            // The last stone made the five, so the side now to move has lost. At ply 0 a scale
            // that counts plies gives -win; at ply 1 the sign has turned once and gives win - 1, a
            // win in one.
            judged.value = -sign * (scale.counts_plies ? scale.win - ply : scale.win - 1);
            judged.plies = ply;
            return true;
        }
        // A full board is a draw, and a line that stays forced for too long is valued as even. The
        // five is tested first, so one made by the last stone still wins.
        if (line.size() == board.cells.size() || ply > forced_plies) {
            judged.value = 0;
            return true;
        }
        answer reply;
        if (!ask(line, reply, error)) return false;
        // With an even number of stones black is to move. The inside test comes first because the
        // board may only be asked about its own points.
        if (renju && line.size() % 2 == 0 && board.inside(reply.move) &&
            records::forbidden_point(board, reply.move) != records::forbidden_kind::none) {
            error = "the engine named the forbidden point " + records::move_text(reply.move) +
                    " for black after " + std::to_string(line.size()) + " stones";
            return false;
        }
        // Only the first reply is the engine's choice in the position asked about; later ones are
        // forced moves further down the line.
        if (ply == 0) judged.move = reply.move;
        if (reply.valued) {
            judged.value = sign * farther(reply.value, ply, scale);
            // A proven value whose search wrote no distance (a move chosen
            // without an iteration) tells it on a scale that counts plies.
            int32_t plies = reply.plies;
            if (plies == 0 && scale.counts_plies && std::abs(reply.value) >= scale.won)
                plies = scale.win - std::abs(reply.value);
            // The distance is counted from the position asked about: a win in 5 found after two
            // forced plies is told as 7.
            if (plies > 0) judged.plies = plies + ply;
            return true;
        }
        // The move is about to be placed by board_of, where a point off the board or a taken cell
        // would spoil the line.
        if (!board.inside(reply.move) || board.at(reply.move) != 0) {
            error = "the engine played " + records::move_text(reply.move) + " after " +
                    std::to_string(line.size()) + " stones, not an empty cell";
            return false;
        }
        // The next round values the forced move: a five it makes, or the
        // position after it.
        line.push_back(reply.move);
        // The other side is to move now, and its gain is the first side's loss.
        sign = -sign;
    }
}

// Judges the moves in order and stops early at a five or at a forbidden point, so review.moves may
// be shorter than the game. On failure it returns false with `error` set, and `review` holds the
// moves done so far. `progress` may be empty; otherwise it is called before each move.
bool review_game(const game_record& game, const search_mode& mode, game_review& review,
                 std::string& error, const std::function<void(int32_t, int32_t)>& progress) {
    review = game_review{};
    const value_scale& scale = scale_of(mode.search);
    // One judge serves the whole game: the position after a move is the one before the next, so
    // its second valuation is answered from memory.
    position_judge judge(game.size, game.rule, mode);
    const int32_t n = static_cast<int32_t>(game.moves.size());
    // Kept within the number of moves, so an opening longer than the record counts as the whole
    // record.
    review.opening = std::min(game.opening, n);
    std::vector<record_move> stones;
    records::record_board board(game.size);
    for (int32_t k = 0; k < n; ++k) {
        if (progress) progress(k + 1, n);
        reviewed_move m;
        m.number = k + 1;
        m.colour = k % 2 == 0 ? 'B' : 'W';
        m.played = game.moves[static_cast<std::size_t>(k)];
        m.opening = k < review.opening;
        if (!m.opening) {
            judged_value before;
            // `stones` holds the moves before this one, so the value is that of the side about to
            // play.
            if (!judge.value(stones, before, error)) return false;
            m.engine = before.move;
            m.vb = before.value;
            m.vb_plies = before.plies;
        }
        // `board` does not have the stone yet, as forbidden_point needs it. The restriction binds
        // black alone.
        if (!m.opening && game.rule == records::renju_rule && m.colour == 'B') {
            m.forbidden = records::forbidden_point(board, m.played);
        }
        if (m.forbidden != records::forbidden_kind::none) {
            // Lost on the spot, whatever the position was worth.
            m.vp = -scale.win;
            m.judged = verdict::lost;
            review.moves.push_back(m);
            // Set only if the record goes on after this move; a game that ends here needs no
            // remark. The five below is treated the same way.
            if (k + 1 < n) review.forbidden_before_end = k + 1;
            break;
        }
        // The list and the board have to change together: the judge reads the one, the tests for
        // fives and forbidden points the other.
        stones.push_back(m.played);
        board.at(m.played) = static_cast<int8_t>(k % 2 == 0 ? 1 : 2);
        // Tested for opening stones as well, so a five among them ends the review too.
        const bool five = records::makes_five(board, m.played, game.rule);
        if (m.opening) {
            // Shown as played, not judged.
        } else if (m.played == m.engine) {
            // The engine's own move is worth what the position was, so no second search is needed.
            m.vp = m.vb;
            m.vp_plies = m.vb_plies;
            m.judged = verdict::engine;
        } else {
            if (five) {
                // The five is on the board, so there is nothing to ask. This is the value that
                // value() gives for a five one ply ahead, which keeps the two comparable.
                m.vp = scale.win - 1;
                m.vp_plies = 1;
            } else {
                judged_value after;
                if (!judge.value(stones, after, error)) return false;
                // The opponent's value is moved one ply away and then negated. If a win were worth
                // 10000, the opponent's -9996, a loss in 4, becomes -9995 and then 9995, the
                // mover's win in 5.
                m.vp = -farther(after.value, 1, scale);
                if (after.plies > 0) m.vp_plies = after.plies + 1;
            }
            m.judged = classify(m.vb, m.vp, false, scale);
        }
        review.moves.push_back(m);
        if (five) {
            if (k + 1 < n) review.five_before_end = k + 1;
            break;
        }
    }
    return true;
}

// The sign of the value picks the word, so both arguments must come from the same side. Without a
// distance the text is empty, which callers take to mean that there is no proof to show.
std::string proof_text(int32_t value, int32_t plies) {
    if (plies <= 0) return "";
    return (value > 0 ? "win in " : "loss in ") + std::to_string(plies);
}

// Gives one row of the report with its line break. Opening moves get dashes where the numbers
// would stand, which keeps the columns in line.
std::string move_line(const reviewed_move& m) {
    char line[160];
    if (m.opening) {
        std::snprintf(line, sizeof line, "%3d %c %5s %5s %6s %6s %s\n", m.number, m.colour,
                      records::move_text(m.played).c_str(), "-", "-", "-",
                      records::opening_comment);
        return line;
    }
    std::snprintf(line, sizeof line, "%3d %c %5s %5s %6d %6d %s", m.number, m.colour,
                  records::move_text(m.played).c_str(), records::move_text(m.engine).c_str(), m.vp,
                  m.vb, verdict_name(m.judged));
    // The fixed buffer holds the columns only; the optional parts are added to a string, where
    // their length does not matter.
    std::string text = line;
    if (m.vp_plies > 0) text += ", " + proof_text(m.vp, m.vp_plies);
    if (m.forbidden != records::forbidden_kind::none)
        text += std::string(", forbidden point (") + records::forbidden_name(m.forbidden) + ")";
    // Left out for the engine's own move, where it would repeat the distance just written.
    if (m.judged != verdict::engine && m.vb_plies > 0)
        text += " (engine: " + proof_text(m.vb, m.vb_plies) + ")";
    return text + "\n";
}

std::string side_summary(const game_review& review, char colour) {
    // One slot for each verdict, indexed by the enumerator's value, so a new verdict needs a
    // longer array.
    int32_t counts[7] = {};
    int32_t moves = 0;
    int32_t lost_at = 0;
    for (const reviewed_move& m : review.moves) {
        if (m.colour != colour || m.opening) continue;
        ++moves;
        ++counts[static_cast<int32_t>(m.judged)];
        // Keeps the first such move. A side can be judged lost more than once if the opponent lets
        // a win slip in between.
        if (m.judged == verdict::lost && lost_at == 0) lost_at = m.number;
    }
    const auto count = [&](verdict v) { return std::to_string(counts[static_cast<int32_t>(v)]); };
    std::string text =
        std::string(colour == 'B' ? "black" : "white") + ": " + std::to_string(moves) + " moves, " +
        count(verdict::engine) + " engine, " + count(verdict::good) + " good, " +
        count(verdict::inaccuracy) + " inaccuracies, " + count(verdict::mistake) + " mistakes, " +
        count(verdict::blunder) + " blunders, " + count(verdict::missed_win) + " missed wins";
    if (lost_at > 0) text += ", lost at move " + std::to_string(lost_at);
    return text + "\n";
}

std::string review_text(const game_review& review) {
    std::string text = "move colour played engine value engine-value verdict\n";
    for (const reviewed_move& m : review.moves)
        text += move_line(m);
    if (review.opening > 0) {
        text += review.opening == 1 ? std::string("move 1 is")
                                    : "moves 1 to " + std::to_string(review.opening) + " are";
        text += " the record's opening: not judged\n";
    }
    if (review.five_before_end > 0) {
        text += "game goes on after a five at move " + std::to_string(review.five_before_end) +
                ": reviewed up to it\n";
    }
    if (review.forbidden_before_end > 0) {
        text += "game goes on after a forbidden point at move " +
                std::to_string(review.forbidden_before_end) + ": reviewed up to it\n";
    }
    return text + "\n" + side_summary(review, 'B') + side_summary(review, 'W');
}

// Builds one note for each move reviewed and leaves the format to write_sgf.
std::string review_sgf(const game_record& game, const game_review& review) {
    game_record shown = game;
    // Cuts off the moves after the point where the review stopped, so that moves and notes pair up
    // by index.
    shown.moves.resize(review.moves.size());
    std::vector<records::sgf_move_note> notes;
    for (const reviewed_move& m : review.moves) {
        records::sgf_move_note note;
        if (m.opening) {
            note.comment = records::opening_comment;
            notes.push_back(note);
            continue;
        }
        note.comment = move_line(m);
        // Drops the line break that move_line puts at the end of each row.
        note.comment.pop_back();
        // A variation is worth showing only where the engine chose another move. A negative x is
        // no point on the board, so there is nothing to show.
        if (!(m.played == m.engine) && m.engine.x >= 0) {
            note.has_alternative = true;
            note.alternative = m.engine;
            note.alternative_comment = "engine's choice, value " + std::to_string(m.vb);
            if (m.vb_plies > 0) note.alternative_comment += ", " + proof_text(m.vb, m.vb_plies);
        }
        notes.push_back(note);
    }
    return records::write_sgf(shown, notes);
}

namespace {

// nullptr means that the verdict gets no mark: the chart then draws no dot, and the board falls
// back to a plain number.
const char* verdict_colour(verdict v) {
    switch (v) {
        case verdict::inaccuracy:
            return "#e0b000";
        case verdict::mistake:
            return "#f07000";
        case verdict::blunder:
            return "#d01010";
        case verdict::missed_win:
            return "#9020c0";
        case verdict::lost:
            return "#606060";
        default:
            return nullptr;
    }
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

}  // namespace

// Draws the chart on the left and the final board on the right as one SVG text. Later elements
// cover earlier ones, so backgrounds come first, then guide lines, the curve and its dots. `scale`
// must be the one the review was judged by.
std::string review_svg(const game_record& game, const game_review& review,
                       const value_scale& scale) {
    // The chart: values from black's side, static ones clamped to +-chart on
    // the inner band, wins and losses on the lines at the top and bottom.
    const double chart_left = 80;
    const double chart_top = 30;
    const double chart_width = 560;
    const double chart_height = 360;
    const double middle = chart_top + chart_height / 2;
    const double band = chart_height / 2 - 30;  // +-chart on the band
    // SVG's y grows downwards, so good values for black get small numbers. The middle is 210 and
    // the band 150: +chart lands on 60 and -chart on 360, while proven wins and losses go to 40
    // and 380, clear of the static values.
    const auto y_of = [&](int32_t v) {
        if (v >= scale.won) return chart_top + 10;
        if (v <= -scale.won) return chart_top + chart_height - 10;
        return middle - band * std::clamp(v, -scale.chart, scale.chart) / double(scale.chart);
    };
    const std::size_t n = review.moves.size();
    // Five moves stand at 80, 220, 360, 500 and 640. A single move goes to the centre, which also
    // avoids dividing by zero.
    const auto x_of = [&](std::size_t i) {
        return chart_left + (n <= 1 ? chart_width / 2 : chart_width * i / double(n - 1));
    };
    const double board_left = chart_left + chart_width + 40;
    // The board is 360 wide at any size, so a 15 board has cells of 24.
    const double cell = 360.0 / game.size;
    const double width = board_left + 360 + 20;
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << number(width)
        << "\" height=\"470\" viewBox=\"0 0 " << number(width)
        << " 470\" font-family=\"sans-serif\" font-size=\"12\">\n";
    svg << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    svg << "<text x=\"" << chart_left << "\" y=\"18\">value after each move, from black's side ("
        << n << " moves)</text>\n";
    svg << "<rect x=\"" << chart_left << "\" y=\"" << chart_top << "\" width=\"" << chart_width
        << "\" height=\"" << chart_height << "\" fill=\"#f8f8f8\" stroke=\"#999\"/>\n";
    const std::string full = std::to_string(scale.chart);
    const std::string half = std::to_string(scale.chart / 2);
    const struct {
        int32_t v;
        std::string label;
    } guides[] = {{scale.won, "black wins"},      {scale.chart, "+" + full},
                  {scale.chart / 2, "+" + half},  {0, "0"},
                  {-scale.chart / 2, "-" + half}, {-scale.chart, "-" + full},
                  {-scale.won, "white wins"}};
    if (review.opening > 0) {
        // The opening's stones were set, not played: no values there.
        const double end = x_of(static_cast<std::size_t>(review.opening) - 1);
        svg << "<rect x=\"" << chart_left << "\" y=\"" << chart_top << "\" width=\""
            << number(end - chart_left) << "\" height=\"" << chart_height
            << "\" fill=\"#e4e4e4\"/>\n<text x=\"" << chart_left + 4 << "\" y=\""
            << number(middle + 4) << "\" font-size=\"10\" fill=\"#666\">opening</text>\n";
    }
    for (const auto& g : guides) {
        const double y = y_of(g.v);
        svg << "<line x1=\"" << chart_left << "\" y1=\"" << number(y) << "\" x2=\""
            << chart_left + chart_width << "\" y2=\"" << number(y)
            << "\" stroke=\"#ccc\" stroke-dasharray=\"" << (g.v == 0 ? "none" : "4 3")
            << "\"/>\n<text x=\"" << chart_left - 4 << "\" y=\"" << number(y + 4)
            << "\" text-anchor=\"end\" font-size=\"10\">" << g.label << "</text>\n";
    }
    std::string points;
    for (std::size_t i = 0; i < n; ++i) {
        const reviewed_move& m = review.moves[i];
        if (m.opening) continue;
        // `vp` is the mover's view; white's values are turned round so that the whole curve is
        // black's.
        const int32_t black = m.colour == 'B' ? m.vp : -m.vp;
        points += number(x_of(i)) + "," + number(y_of(black)) + " ";
    }
    // Takes off the last separator. If all moves were opening there is none, and pop_back on an
    // empty string is undefined.
    if (!points.empty()) points.pop_back();
    svg << "<polyline fill=\"none\" stroke=\"#2060c0\" stroke-width=\"1.5\" points=\"" << points
        << "\"/>\n";
    bool proven_before = false;
    for (std::size_t i = 0; i < n; ++i) {
        const reviewed_move& m = review.moves[i];
        if (m.opening) continue;
        const int32_t black = m.colour == 'B' ? m.vp : -m.vp;
        const std::string proof = proof_text(m.vp, m.vp_plies);
        // A forced win is labelled where the chart first reaches it.
        if (!proof.empty() && !proven_before) {
            // Text goes below a point on the top line and above one on the bottom line, which
            // keeps it inside the frame. In the right half it ends at the point instead of
            // starting there, for the same reason.
            const bool top = black > 0;
            svg << "<text x=\"" << number(x_of(i)) << "\" y=\""
                << number(y_of(black) + (top ? 14 : -6)) << "\" text-anchor=\""
                << (x_of(i) > chart_left + chart_width / 2 ? "end" : "start")
                << "\" font-size=\"10\">" << m.number << " " << m.colour << ": " << proof
                << "</text>\n";
        }
        // Has to be set before the skip below, so that moves without a dot count too. Once a move
        // comes without a proof, the next proven one is labelled again.
        proven_before = !proof.empty();
        const char* colour = verdict_colour(m.judged);
        if (colour == nullptr) continue;
        svg << "<circle cx=\"" << number(x_of(i)) << "\" cy=\"" << number(y_of(black))
            << "\" r=\"4\" fill=\"" << colour << "\"><title>" << m.number << " " << m.colour << " "
            << records::move_text(m.played) << " " << verdict_name(m.judged)
            << (proof.empty() ? "" : ", " + proof)
            << (m.forbidden == records::forbidden_kind::none ? "" : ", forbidden point")
            << "</title></circle>\n";
    }
    // The legend under the chart.
    double legend_x = chart_left;
    // Only verdicts that have a colour may be listed here, because a null pointer must not be
    // streamed as text.
    for (verdict v : {verdict::inaccuracy, verdict::mistake, verdict::blunder, verdict::missed_win,
                      verdict::lost}) {
        svg << "<circle cx=\"" << legend_x + 5 << "\" cy=\"415\" r=\"4\" fill=\""
            << verdict_colour(v) << "\"/><text x=\"" << legend_x + 13 << "\" y=\"419\">"
            << verdict_name(v) << "</text>\n";
        legend_x += 100;
    }
    svg << "<text x=\"" << chart_left << "\" y=\"445\" font-size=\"10\">static values clamped to +-"
        << scale.chart
        << "; wins and losses found by force drawn on the top and bottom lines</text>\n";
    // The final board.
    svg << "<text x=\"" << board_left << "\" y=\"18\">final position, " << game.size << "x"
        << game.size << ", rule " << game.rule << "</text>\n";
    svg << "<rect x=\"" << board_left << "\" y=\"" << chart_top << "\" width=\"360\" "
        << "height=\"360\" fill=\"#e8c27a\"/>\n";
    for (int32_t i = 0; i < game.size; ++i) {
        // Lines run through the middle of the cells, where the stones sit. On a 15 board the first
        // is 12 from the edge and the last 348.
        const double at = cell * (i + 0.5);
        svg << "<line x1=\"" << number(board_left + cell / 2) << "\" y1=\""
            << number(chart_top + at) << "\" x2=\"" << number(board_left + 360 - cell / 2)
            << "\" y2=\"" << number(chart_top + at) << "\" stroke=\"#7a5a20\"/>\n";
        svg << "<line x1=\"" << number(board_left + at) << "\" y1=\""
            << number(chart_top + cell / 2) << "\" x2=\"" << number(board_left + at) << "\" y2=\""
            << number(chart_top + 360 - cell / 2) << "\" stroke=\"#7a5a20\"/>\n";
    }
    for (std::size_t i = 0; i < n; ++i) {
        const record_move m = review.moves[i].played;
        const bool black = i % 2 == 0;
        // The centre of the cell: x 7 and y 7 on a 15 board come to 860 and 210.
        const double cx = board_left + cell * (m.x + 0.5);
        const double cy = chart_top + cell * (m.y + 0.5);
        svg << "<circle cx=\"" << number(cx) << "\" cy=\"" << number(cy) << "\" r=\""
            << number(cell * 0.44) << "\" fill=\"" << (black ? "#111" : "#fafafa")
            << "\" stroke=\"#111\"/>\n";
        // Grey numbers mark the opening. Other stones take the verdict's colour or, without one,
        // whichever of white and dark stands out on the stone.
        const char* colour =
            review.moves[i].opening ? "#999" : verdict_colour(review.moves[i].judged);
        svg << "<text x=\"" << number(cx) << "\" y=\"" << number(cy + cell * 0.15)
            << "\" text-anchor=\"middle\" font-size=\"" << number(cell * 0.42) << "\" fill=\""
            << (colour != nullptr ? colour
                : black           ? "#fff"
                                  : "#111")
            << "\">" << i + 1 << "</text>\n";
    }
    svg << "</svg>\n";
    return svg.str();
}

}  // namespace mavik::review
