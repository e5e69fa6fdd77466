/*
 * Turns the text of a game record into a checked list of moves, writes such a game back as SGF,
 * and judges fives and renju's forbidden points on a board. read_record tells the form from the
 * first non-blank line and passes the text to that form's reader, which yields moves together with
 * the lines they came from. Defaults are then filled in and the moves replayed on an empty board,
 * so range and duplicate checks are shared by the three forms. Reading asks for no judgement of
 * fives, so a record may run on past one. For judging, makes_five wants the stone already on the
 * board, while forbidden_point wants its cell still empty.
 */
#include "tools/records/records.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>

#include "core/board.h"
#include "strong/forbidden.h"

namespace mavik::records {

std::string move_text(record_move m) { return std::to_string(m.x) + "," + std::to_string(m.y); }

bool is_rule(int32_t rule) { return rule == 0 || rule == 1 || rule == renju_rule; }

namespace {

// One direction per line through a cell: along x, along y and the two diagonals. The opposite
// directions are left out because run_through walks both ways.
constexpr int32_t directions[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};

// The stones of m's owner in a row through m along direction d, m's own
// among them.
int32_t run_through(const record_board& board, record_move m, int32_t d) {
    // Needs a stone on m: with an empty cell the owner would be 0 and the walk would count empty
    // cells. With stones at x = 3 to 7 and m at 5, the count starts at 1, reaches 3 going down and
    // 5 going up.
    const int8_t owner = board.at(m);
    int32_t count = 1;
    for (int32_t sign = -1; sign <= 1; sign += 2) {
        record_move next{m.x + sign * directions[d][0], m.y + sign * directions[d][1]};
        while (board.inside(next) && board.at(next) == owner) {
            ++count;
            next = {next.x + sign * directions[d][0], next.y + sign * directions[d][1]};
        }
    }
    return count;
}

}  // namespace

bool makes_five(const record_board& board, record_move m, int32_t rule) {
    if (!board.inside(m) || board.at(m) == 0) return false;
    // Rule 1 binds both colours to exactly five, renju only black (1). A run of six then does not
    // win by itself, but the loop goes on, since another direction through the same stone may
    // still hold five.
    const bool exactly = rule == 1 || (rule == renju_rule && board.at(m) == 1);
    for (int32_t d = 0; d < 4; ++d) {
        const int32_t count = run_through(board, m, d);
        if (exactly ? count == 5 : count >= 5) return true;
    }
    return false;
}

forbidden_kind forbidden_point(const record_board& board, record_move m) {
    // The size check comes before the copy because the grid below has a fixed number of cells; a
    // larger board would not fit its layout.
    if (!board.inside(m) || board.at(m) != 0 || board.size > board_stride) {
        return forbidden_kind::none;
    }
    int32_t grid[board_cells] = {};
    for (int32_t x = 0; x < board.size; ++x) {
        for (int32_t y = 0; y < board.size; ++y) {
            const int8_t s = board.at(record_move{x, y});
            // The engine's test takes signed cells, black 1 and white -1, laid out by cell_index
            // and not by the record board's own x * size + y, so the cells are translated one by
            // one.
            grid[cell_index(x, y)] = s == 1 ? 1 : s == 2 ? -1 : 0;
        }
    }
    return strong::forbidden_kind_on_grid(grid, board.size, m.x, m.y);
}

const char* forbidden_name(forbidden_kind kind) {
    switch (kind) {
        case forbidden_kind::overline:
            return "overline";
        case forbidden_kind::four_four:
            return "four-four";
        case forbidden_kind::three_three:
            return "three-three";
        case forbidden_kind::none:
            break;
    }
    return "";
}

// The counterpart of sgf_reader::value, which drops the backslash again: the text a]b is written
// as a\]b and reads back as a]b. Without it a bracket in a player's name would end the value
// early.
std::string sgf_escape(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        if (c == ']' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

namespace {

// The text's lines, each without its line break (and a "\r" before it).
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string_view trimmed(std::string_view s) {
    // The cast matters: std::isspace is undefined for negative values, which bytes above 0x7f give
    // where char is signed.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// A decimal number (optional sign) filling all of `s`, saturated to 32 bits.
std::optional<int32_t> whole_number(std::string_view s) {
    s = trimmed(s);
    if (s.empty()) return std::nullopt;
    bool negative = false;
    if (s.front() == '-' || s.front() == '+') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        // Capping at 2^32 on each digit keeps the product within 64 bits however long the text is,
        // yet stays above INT32_MAX so that the final clamp saturates. "5000000000" is capped to
        // 4294967296 and comes out as 2147483647. Digits past the cap are still checked, so a
        // trailing letter is refused.
        value = std::min<int64_t>(value * 10 + (c - '0'), int64_t{1} << 32);
    }
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The comma-separated numbers of a line, when it is `count` of them.
std::optional<std::vector<int32_t>> numbers(std::string_view line, std::size_t count) {
    std::vector<int32_t> values;
    while (true) {
        const std::size_t comma = line.find(',');
        const std::optional<int32_t> value = whole_number(line.substr(0, comma));
        if (!value) return std::nullopt;
        values.push_back(*value);
        if (comma == std::string_view::npos) break;
        line.remove_prefix(comma + 1);
    }
    if (values.size() != count) return std::nullopt;
    return values;
}

// Text quoted in an error message: at most 40 bytes, with control characters and non-ASCII bytes
// turned into '?', so a broken line cannot upset the message's layout. A letter of two UTF-8 bytes
// shows as two marks.
std::string shown(std::string_view line) {
    std::string text;
    for (char c : line.substr(0, 40)) {
        const unsigned char u = static_cast<unsigned char>(c);
        text += u >= 0x20 && u < 0x7f ? c : '?';
    }
    return "'" + text + (line.size() > 40 ? "...'" : "'");
}

// A move of a record and the line it was read from.
struct read_move {
    record_move move;
    int32_t line;
    bool opening = false;  // its node's comment marks it as the opening's
};

// Blank lines are skipped but still counted in the line numbers. Any other line that is not a move
// fails the whole record, unlike in read_psq, where it ends the moves.
bool read_plain(const std::vector<std::string_view>& lines, std::vector<read_move>& moves,
                std::string& error) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (trimmed(lines[i]).empty()) continue;
        const auto xy = numbers(lines[i], 2);
        if (!xy) {
            error = "line " + std::to_string(i + 1) + ": " + shown(lines[i]) + " is not a move x,y";
            return false;
        }
        moves.push_back({{(*xy)[0], (*xy)[1]}, static_cast<int32_t>(i + 1)});
    }
    return true;
}

// Relies on read_record having seen "Piskvorky" at the start of the first line: the 9 cut off
// below is the length of that word.
bool read_psq(const std::vector<std::string_view>& lines, game_record& game,
              std::vector<read_move>& moves, std::string& error) {
    // "Piskvorky 20x20, 11:11, 0"
    std::string_view header = trimmed(lines[0]).substr(9);
    const std::size_t comma = header.find(',');
    const std::string_view dims = trimmed(header.substr(0, comma));
    const std::size_t cross = dims.find('x');
    const auto width = whole_number(dims.substr(0, cross));
    const auto height =
        cross == std::string_view::npos ? std::nullopt : whole_number(dims.substr(cross + 1));
    if (!width || !height || *width != *height) {
        error = "line 1: " + shown(lines[0]) + " gives no square board size";
        return false;
    }
    game.size = *width;
    game.size_given = true;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto xyt = numbers(lines[i], 3);
        // A blank line ends the moves too, as it holds no numbers. The third number must be there
        // for a line to count as a move, but its value is dropped.
        if (!xyt) break;
        // PSQ counts from 1 and the record from 0, so "11,11,0" becomes 10,10.
        moves.push_back({{(*xyt)[0] - 1, (*xyt)[1] - 1}, static_cast<int32_t>(i + 1)});
    }
    return true;
}

// Reads SGF game trees; the text's position and line are kept as it goes.
class sgf_reader {
   public:
    explicit sgf_reader(std::string_view text) : text_(text) {}

    // Skips to the start of the next game tree; false at the end.
    bool next_game() {
        skip_space();
        if (pos_ >= text_.size()) return false;
        // Something other than '(' after a tree stops the search just as the end of the text does;
        // read_sgf then reports the games counted so far.
        return text_[pos_] == '(';
    }

    // Skips one game tree whole.
    bool skip_tree(std::string& error) {
        int32_t depth = 0;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            // Values are read as units so that brackets inside them do not count: the ')' of a
            // comment like C[good :)] must not close the tree. next_game has made sure that the
            // first character is '(', so depth is at least 1 before a ')' is met.
            if (c == '[') {
                std::string ignored;
                if (!value(ignored, error)) return false;
                continue;
            }
            take();
            if (c == '(') ++depth;
            if (c == ')' && --depth == 0) return true;
        }
        error = "line " + std::to_string(line_) + ": the game does not end (no ')')";
        return false;
    }

    // Reads the main line of the game tree that starts here.
    bool read_game(game_record& game, std::vector<read_move>& moves, std::string& error) {
        take();  // '('
        int32_t depth = 1;
        bool main_line_over = false;
        while (true) {
            skip_space();
            if (pos_ >= text_.size()) {
                error = "line " + std::to_string(line_) + ": the game does not end (no ')')";
                return false;
            }
            const char c = text_[pos_];
            if (c == '(' || c == ')') {
                take();
                if (c == '(') ++depth;
                // The end of the first variation ends the main line.
                if (c == ')') {
                    // Moves played lie before the first ')' when each branch's first variation is
                    // followed. The flag is never reset, so later variations are still parsed, to
                    // find the closing bracket, but add nothing to the game.
                    main_line_over = true;
                    if (--depth == 0) return true;
                }
                continue;
            }
            if (c == ';') {
                take();
                // Kept so that a comment read later can tell whether this node has a move of its
                // own yet.
                node_first_move_ = moves.size();
                node_marked_ = false;
                continue;
            }
            if (c == '[') {
                error = "line " + std::to_string(line_) + ": a value without a property name";
                return false;
            }
            if (!std::isupper(static_cast<unsigned char>(c)) &&
                !std::islower(static_cast<unsigned char>(c))) {
                error = "line " + std::to_string(line_) + ": unexpected " +
                        shown(text_.substr(pos_, 1)) + " in the game";
                return false;
            }
            std::string name;
            while (pos_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[pos_])))
                name += take();
            skip_space();
            if (pos_ >= text_.size() || text_[pos_] != '[') {
                error = "line " + std::to_string(line_) + ": property " + name + " has no value";
                return false;
            }
            while (true) {
                // Noted before the value is read, since a value may span several lines and errors
                // should name the line it starts on.
                const int32_t at_line = line_;
                std::string v;
                if (!value(v, error)) return false;
                // A property may have several values in a row; each one is passed on separately
                // under the same name.
                if (!main_line_over && !property(name, v, at_line, game, moves, error))
                    return false;
                skip_space();
                if (pos_ >= text_.size() || text_[pos_] != '[') break;
            }
        }
    }

   private:
    bool property(const std::string& name, const std::string& v, int32_t at_line, game_record& game,
                  std::vector<read_move>& moves, std::string& error) {
        const std::string where = "line " + std::to_string(at_line) + ": ";
        if (name == "B" || name == "W") {
            const std::string move_name = "move " + std::to_string(moves.size() + 1) + " (" +
                                          where.substr(0, where.size() - 2) + "): ";
            // Colour is not stored with a move but follows from its place in the list, so the
            // record must alternate from black. With six moves read, the seventh has to be B; a W
            // there is an error, not a pass.
            const char expected = moves.size() % 2 == 0 ? 'B' : 'W';
            if (name[0] != expected) {
                error = move_name + name + " plays where " + expected + " is to move";
                return false;
            }
            // An empty value, SGF's pass, is refused as well. Letters beyond the board get through
            // here: "zz" becomes 25,25 and is turned down in read_record, once the size is
            // settled.
            if (v.size() != 2 || !std::islower(static_cast<unsigned char>(v[0])) ||
                !std::islower(static_cast<unsigned char>(v[1]))) {
                error = move_name + name + "[" + v + "] is not a move of two letters";
                return false;
            }
            moves.push_back({{v[0] - 'a', v[1] - 'a'}, at_line, node_marked_});
        } else if (name == "C" && trimmed(v) == opening_comment) {
            // The mark may stand before the node's move or after it.
            node_marked_ = true;
            // If the node has no move yet, the last move belongs to an earlier node and must stay
            // unmarked; node_marked_ then carries the mark to the move when it comes.
            if (moves.size() > node_first_move_) moves.back().opening = true;
        } else if (name == "SZ" || name == "RU") {
            // Only the form of SZ is checked here; its range is checked in read_record, together
            // with sizes that come from the options.
            const auto n = whole_number(v);
            if (!n) {
                error = where + name + "[" + v + "] is not a number";
                return false;
            }
            if (name == "SZ") {
                game.size = *n;
                game.size_given = true;
            } else {
                if (!is_rule(*n)) {
                    error = where + "RU[" + v + "] is none of rules 0, 1 and 4";
                    return false;
                }
                game.rule = *n;
                game.rule_given = true;
            }
        } else if (name == "PB") {
            game.black = v;
        } else if (name == "PW") {
            game.white = v;
        } else if (name == "RE") {
            game.result = v;
        }
        return true;
    }

    // Starts on the '[' and leaves the position just after the matching ']'. A backslash makes the
    // next character plain text, so "\]" does not end the value.
    bool value(std::string& v, std::string& error) {
        const int32_t start_line = line_;
        take();  // '['
        while (pos_ < text_.size()) {
            char c = take();
            if (c == '\\' && pos_ < text_.size()) {
                v += take();
                continue;
            }
            if (c == ']') return true;
            v += c;
        }
        error = "line " + std::to_string(start_line) + ": a value that does not end (no ']')";
        return false;
    }

    void skip_space() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            take();
    }

    // Every step through the text goes through here, which keeps line_ right for messages. Callers
    // check for the end of the text first.
    char take() {
        const char c = text_[pos_++];
        if (c == '\n') ++line_;
        return c;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int32_t line_ = 1;
    // The node being read: the count of moves before it, and whether its
    // comment marks its move as the opening's.
    std::size_t node_first_move_ = 0;
    bool node_marked_ = false;
};

bool read_sgf(std::string_view text, int32_t wanted, game_record& game,
              std::vector<read_move>& moves, std::string& error) {
    sgf_reader reader(text);
    int32_t games = 0;
    while (reader.next_game()) {
        // Games before the wanted one are only skipped, so a bad move in game 1 does not stop game
        // 2 from being read; an unclosed bracket does. Games after it are not looked at.
        if (++games == wanted) return reader.read_game(game, moves, error);
        if (!reader.skip_tree(error)) return false;
    }
    error = "there is no game " + std::to_string(wanted) + ": the file holds " +
            std::to_string(games) + (games == 1 ? " game" : " games");
    return false;
}

}  // namespace

bool read_record(std::string_view text, const read_options& options, game_record& game,
                 std::string& error) {
    // Clears what an earlier read left behind. When the read fails, the game may be partly filled
    // and only `error` is meaningful.
    game = game_record{};
    // A UTF-8 byte order mark would otherwise stand before the first character and hide the
    // record's form.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    const std::vector<std::string_view> lines = split_lines(text);
    std::size_t first = 0;
    while (first < lines.size() && trimmed(lines[first]).empty())
        ++first;
    if (first == lines.size()) {
        error = "the file is empty";
        return false;
    }
    const std::string_view head = trimmed(lines[first]);
    std::vector<read_move> moves;
    bool read = false;
    if (head.front() == '(' && trimmed(head.substr(1)).substr(0, 1) == ";") {
        game.format = record_format::sgf;
        read = read_sgf(text, options.game, game, moves, error);
    } else if (first == 0 && head.substr(0, 9) == "Piskvorky") {
        game.format = record_format::psq;
        read = read_psq(lines, game, moves, error);
    } else if (numbers(head, 2)) {
        game.format = record_format::plain;
        read = read_plain(lines, moves, error);
    } else {
        error = "line " + std::to_string(first + 1) + ": " + shown(head) +
                " starts no known record (SGF, PSQ or x,y lines)";
        return false;
    }
    if (!read) return false;
    if (game.format != record_format::sgf && options.game != 1) {
        error = "there is no game " + std::to_string(options.game) + ": the file holds one game";
        return false;
    }
    // What the record says wins over the options, and these win over the defaults 15 and 0 that
    // game_record starts with. The range check has to follow, as it covers all three sources, and
    // it also bounds the board allocated below.
    if (!game.size_given && options.size > 0) game.size = options.size;
    if (!game.rule_given && options.rule >= 0) game.rule = options.rule;
    if (game.size < smallest_board || game.size > largest_board) {
        error = "board size " + std::to_string(game.size) + " is not within " +
                std::to_string(smallest_board) + " to " + std::to_string(largest_board);
        return false;
    }
    if (moves.empty()) {
        error = "the game has no moves";
        return false;
    }
    record_board board(game.size);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const record_move m = moves[i].move;
        const std::string where =
            "move " + std::to_string(i + 1) + " (line " + std::to_string(moves[i].line) + "): ";
        if (!board.inside(m)) {
            error = where + move_text(m) + " is off the " + std::to_string(game.size) + "x" +
                    std::to_string(game.size) + " board";
            return false;
        }
        if (board.at(m) != 0) {
            error = where + move_text(m) + " is already taken";
            return false;
        }
        board.at(m) = static_cast<int8_t>(i % 2 == 0 ? 1 : 2);
        game.moves.push_back(m);
        // Counts only an unbroken run of marks from the first move: with moves 1, 2 and 4 marked,
        // the count stops at 2.
        if (moves[i].opening && game.opening == static_cast<int32_t>(i)) ++game.opening;
    }
    return true;
}

namespace {

// Coordinates 0 to 25 map to a to z, so 10,10 gives "kk", the reverse of the subtraction in
// sgf_reader::property.
std::string sgf_point(record_move m) {
    return std::string(1, static_cast<char>('a' + m.x)) + static_cast<char>('a' + m.y);
}

}  // namespace

std::string write_sgf(const game_record& game, const std::vector<sgf_move_note>& notes) {
    std::string text =
        "(;FF[4]GM[4]SZ[" + std::to_string(game.size) + "]RU[" + std::to_string(game.rule) + "]";
    if (!game.black.empty()) text += "PB[" + sgf_escape(game.black) + "]";
    if (!game.white.empty()) text += "PW[" + sgf_escape(game.white) + "]";
    if (!game.result.empty()) text += "RE[" + sgf_escape(game.result) + "]";
    text += "\n";
    // The variations of the engine's choices close after the game's end, the
    // latest first.
    std::vector<std::string> alternatives;
    for (std::size_t i = 0; i < game.moves.size(); ++i) {
        const char colour = i % 2 == 0 ? 'B' : 'W';
        const sgf_move_note* note = i < notes.size() ? &notes[i] : nullptr;
        if (note != nullptr && note->has_alternative) {
            text += "(";
            // The alternative has the colour of the move played, as it stands in its place.
            std::string alternative =
                std::string("(;") + colour + "[" + sgf_point(note->alternative) + "]";
            if (!note->alternative_comment.empty())
                alternative += "C[" + sgf_escape(note->alternative_comment) + "]";
            alternatives.push_back(alternative + ")");
        }
        text += std::string(";") + colour + "[" + sgf_point(game.moves[i]) + "]";
        if (note != nullptr && !note->comment.empty())
            text += "C[" + sgf_escape(note->comment) + "]";
        else if (static_cast<int32_t>(i) < game.opening)
            text += std::string("C[") + opening_comment + "]";
        text += "\n";
    }
    while (!alternatives.empty()) {
        text += ")" + alternatives.back() + "\n";
        alternatives.pop_back();
    }
    return text + ")\n";
}

}  // namespace mavik::records
