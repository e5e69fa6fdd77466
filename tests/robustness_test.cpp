// Whatever a manager sends, the engine ends its run cleanly and writes only
// lines of its own protocol. Command streams are built from fixed seeds: valid
// and broken commands, settings, words of raw bytes, byte soup, input cut off
// in the middle of a line. Every run must end with status 0 (input ran out) or
// 1 (END or "ERROR None move!"), write only known lines to standard output
// and only the help text to standard error. Well-formed games are also played
// against a model of the board, so every engine move is checked to land on an
// empty cell of the board in play.
//
// Every START and RESTART in these streams is followed by "INFO timeout_turn
// 0", so no move ever calibrates and every search runs at level 0.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"

using namespace mavik;

namespace {

// Draws by plain modulo on the generator's output, so every standard library
// builds the same streams from the same seed.
class draws {
   public:
    explicit draws(uint32_t seed) : engine_(seed) {}
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(engine_() % n); }
    int32_t between(int32_t low, int32_t high) {
        return low + static_cast<int32_t>(below(static_cast<uint32_t>(high - low + 1)));
    }
    bool chance(uint32_t percent) { return below(100) < percent; }
    template <class T, std::size_t N>
    const T& one_of(const T (&items)[N]) {
        return items[below(N)];
    }

   private:
    std::mt19937 engine_;
};

const char white_space[] = {' ', '\t', '\r', '\n', '\v', '\f'};

// Random text must never hold a START or RESTART (the next move would then
// calibrate at the full time per move) nor a timeout_turn key with a value
// of its own; the streams write those only where they want them.
void defuse(std::string& text) {
    for (std::size_t at = text.find("START"); at != std::string::npos;
         at = text.find("START", at + 1))
        text[at] = 's';
    for (std::size_t at = text.find("timeout_turn"); at != std::string::npos;
         at = text.find("timeout_turn", at + 1))
        text[at] = 'T';
}

// ---------------------------------------------------------------------------
// What the engine may write.

const char* const about_head = "name=\"mavik\", version=\"0\", author=\"Ivo Brandl\", email=\"";
const char* const about_tail = "\", country=\"CZ\"";

// Lines that the engine writes word for word. "ERROR i/o command" and
// "ERROR i/o key" are missing on purpose: the end of input ends the engine
// before a word is missing, so neither can ever be written.
const char* const fixed_lines[] = {
    "OK",
    "ERROR i/o size",
    "ERROR 15 <= dim <= 20",
    "ERROR Board isn't initialized. Use: 'START size'",
    "ERROR Board isn't free!",
    "ERROR i/o value",
    "ERROR bad values",
    "ERROR Unknown terminate. Use DONE.",
    "ERROR None move!",
    // Nothing calibrates, so level 0 is the only level ever installed.
    "MESSAGE Level...0",
};

bool starts_with(const std::string& text, const std::string& head) {
    return text.compare(0, head.size(), head) == 0;
}

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A number as "%d" writes a signed 32-bit value: no plus sign, no leading
// zero, no "-0", inside the 32-bit range.
bool parse_printed_int(const std::string& text, int64_t& value) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) i = 1;
    if (i == text.size() || text.size() - i > 10) return false;
    if (text[i] == '0' && text.size() - i > 1) return false;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        magnitude = magnitude * 10 + (text[i] - '0');
    }
    if (negative && magnitude == 0) return false;
    value = negative ? -magnitude : magnitude;
    return value >= std::numeric_limits<int32_t>::min() &&
           value <= std::numeric_limits<int32_t>::max();
}

// "x,y" with both numbers as "%d" writes them.
bool parse_pair(const std::string& text, int64_t& x, int64_t& y) {
    const std::size_t comma = text.find(',');
    return comma != std::string::npos && parse_printed_int(text.substr(0, comma), x) &&
           parse_printed_int(text.substr(comma + 1), y);
}

// `head`, a pair "x,y", then `tail`.
bool parse_framed_pair(const std::string& line, const std::string& head, const std::string& tail,
                       int64_t& x, int64_t& y) {
    return line.size() > head.size() + tail.size() && starts_with(line, head) &&
           ends_with(line, tail) &&
           parse_pair(line.substr(head.size(), line.size() - head.size() - tail.size()), x, y);
}

bool on_board(int64_t x, int64_t y, int32_t size) {
    return x >= 0 && x < size && y >= 0 && y < size;
}

// A word quoted back by a message: at most 15 bytes of the word as read,
// cut at a NUL byte, never white space.
bool is_quoted_word(const std::string& text) {
    if (text.size() > 15) return false;
    for (char c : text) {
        if (c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r')
            return false;
    }
    return true;
}

bool is_quoting_line(const std::string& line, const std::string& head, const std::string& tail) {
    return line.size() >= head.size() + tail.size() && starts_with(line, head) &&
           ends_with(line, tail) &&
           is_quoted_word(line.substr(head.size(), line.size() - head.size() - tail.size()));
}

bool is_move_on(const std::string& line, int32_t largest_board) {
    int64_t x = 0;
    int64_t y = 0;
    return parse_pair(line, x, y) && on_board(x, y, largest_board);
}

bool is_value_line(const std::string& line) {
    int64_t value = 0;
    const std::string head = "MESSAGE Value...";
    return starts_with(line, head) && parse_printed_int(line.substr(head.size()), value);
}

// Whether `line` is one of the engine's line forms. Cells that a message
// names as on the board, and moves, must lie on a board no larger than
// `largest_board`, the largest size that a START of the stream could set.
bool is_known_line(const std::string& line, int32_t largest_board) {
    for (const char* fixed : fixed_lines) {
        if (line == fixed) return true;
    }
    int64_t x = 0;
    int64_t y = 0;
    if (is_move_on(line, largest_board) || is_value_line(line)) return true;
    if (parse_framed_pair(line, "ERROR Position (", ") is out of board.", x, y)) return true;
    if (parse_framed_pair(line, "ERROR position (", ") isn't free.", x, y) ||
        parse_framed_pair(line, "ERROR Position (", ") isn't free.", x, y))
        return on_board(x, y, largest_board);
    if (is_quoting_line(line, "UNKNOWN command '", "'")) return true;
    if (is_quoting_line(line, "MESSAGE Unknown key '", "'")) return true;
    const std::string value_head = "MESSAGE Unknown value '";
    const std::string value_tail = "' in key 'rule'";
    if (line.size() > value_head.size() + value_tail.size() && starts_with(line, value_head) &&
        ends_with(line, value_tail)) {
        int64_t value = 0;
        return parse_printed_int(line.substr(value_head.size(),
                                             line.size() - value_head.size() - value_tail.size()),
                                 value) &&
               value != 0 && value != 1;
    }
    return starts_with(line, about_head) && ends_with(line, about_tail) &&
           line.size() > std::string(about_head).size() + std::string(about_tail).size();
}

// Input bytes shown as C escapes, so a failing stream can be replayed.
std::string escaped(const std::string& text) {
    const std::size_t shown_limit = 4000;
    std::string shown;
    for (std::size_t i = 0; i < text.size() && i < shown_limit; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            shown += "\\n\n";
        } else if (c == '\\') {
            shown += "\\\\";
        } else if (c >= 0x20 && c < 0x7f) {
            shown += static_cast<char>(c);
        } else {
            const char digits[] = "0123456789abcdef";
            shown += "\\x";
            shown += digits[c >> 4];
            shown += digits[c & 15];
        }
    }
    if (text.size() > shown_limit) shown += "... (" + std::to_string(text.size()) + " bytes)";
    return shown;
}

bool has_word(const std::string& text, const std::string& word) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool open_before =
            at == 0 || std::string(" \t\r\n\v\f").find(text[at - 1]) != std::string::npos;
        const std::size_t after = at + word.size();
        const bool open_after = after == text.size() ||
                                std::string(" \t\r\n\v\f").find(text[after]) != std::string::npos;
        if (open_before && open_after) return true;
    }
    return false;
}

// The properties every run must have, whatever its input.
::testing::AssertionResult ran_cleanly(const std::string& input, const engine_run& run,
                                       int32_t largest_board) {
    const auto failure = [&](const std::string& what) {
        return ::testing::AssertionFailure() << what << "\nstatus " << run.status << "\ninput:\n"
                                             << escaped(input) << "\noutput:\n"
                                             << escaped(run.out) << "\nerror output:\n"
                                             << escaped(run.err);
    };
    if (run.status != 0 && run.status != 1) return failure("exit status is neither 0 nor 1");
    if (!run.out.empty() && run.out.back() != '\n') return failure("last output line unfinished");
    const std::vector<std::string> lines = run.out_lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!is_known_line(lines[i], largest_board))
            return failure("unknown output line: " + escaped(lines[i]));
        if (is_value_line(lines[i]) &&
            (i + 1 == lines.size() || !is_move_on(lines[i + 1], largest_board)))
            return failure("a value line not followed by a move: " + escaped(lines[i]));
        if (lines[i] == "ERROR None move!" && i + 1 != lines.size())
            return failure("output goes on after \"ERROR None move!\"");
    }
    const bool no_move = !lines.empty() && lines.back() == "ERROR None move!";
    if (no_move && run.status != 1) return failure("\"ERROR None move!\" without status 1");
    if (run.status == 1 && !no_move && !has_word(input, "END"))
        return failure("status 1 without END or \"ERROR None move!\"");
    for (std::size_t at = 0; at < run.err.size(); at += help_text.size()) {
        if (run.err.compare(at, help_text.size(), help_text) != 0)
            return failure("error output that is not the help text");
    }
    return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------
// Stream building.

// A number token and the board size it sets when START reads it (0 when it
// sets none).
struct size_token {
    const char* text;
    int32_t size;
};

const size_token size_tokens[] = {
    {"15", 15},
    {"16", 16},
    {"17", 17},
    {"18", 18},
    {"19", 19},
    {"20", 20},
    {"+17", 17},
    {"0020", 20},
    {"14", 0},
    {"21", 0},
    {"0", 0},
    {"-0", 0},
    {"-15", 0},
    {"2147483647", 0},
    {"-2147483648", 0},
    {"99999999999", 0},
    {"-99999999999", 0},
    // 2^32 + 15 and 2^64 + 16: a reader that wraps instead of saturating
    // would take these for 15 and 16.
    {"4294967311", 0},
    {"18446744073709551632", 0},
    {"999999999999999999999999999999999999999", 0},
    {"abc", 0},
    {"-", 0},
    {"+", 0},
    {"- 15", 0},
    {"x15", 0},
    {"", 0},
};

// Characters glued behind a command that can never spell a command word nor
// a digit that would lengthen the number before them.
const char* const safe_glue[] = {"", "", "", "abc", ",", ",7", ".5", ";", "x", " foo", " ,1,2"};

// Coordinate and value tokens: cells on and off every board, signs, leading
// zeros, saturating numbers and things that are no number at all.
const char* const number_tokens[] = {
    "0",
    "1",
    "7",
    "9",
    "14",
    "15",
    "19",
    "20",
    "21",
    "-1",
    "-7",
    "+3",
    "007",
    "-0",
    "2147483647",
    "2147483648",
    "-2147483648",
    "-2147483649",
    "4294967303",
    "99999999999",
    "-99999999999",
    "a",
    "",
    "-",
};

class stream_maker {
   public:
    explicit stream_maker(uint32_t seed) : d_(seed) {}

    std::string text;
    // The largest board a START of this stream can set; moves must lie on it.
    int32_t largest_board = 0;

    draws& d() { return d_; }

    void line_end() { text += d_.chance(15) ? "\r\n" : "\n"; }

    void start() {
        // Half the STARTs take one of the first eight tokens, the valid
        // sizes, so most streams reach a game.
        const size_token& size = d_.chance(50) ? size_tokens[d_.below(8)] : d_.one_of(size_tokens);
        if (size.size > largest_board) largest_board = size.size;
        text += "START";
        text += d_.chance(10) ? "\t" : " ";
        text += size.text;
        if (size.size != 0) text += d_.one_of(safe_glue);
        line_end();
        fast();
        if (d_.chance(95)) opening();
    }

    void restart() {
        text += "RESTART";
        text += d_.one_of(safe_glue);
        line_end();
        fast();
        if (d_.chance(95)) opening();
    }

    // A BOARD block of distinct stones on the 15 x 15 square that every
    // board holds. A search on a board of a few scattered stones takes a
    // hundred milliseconds or more even at level 0, one on a crowded board
    // next to nothing, so most games begin from a crowded board.
    void opening() {
        text += "BOARD";
        if (d_.chance(10)) text += " 7,7,1 ignored";
        line_end();
        std::vector<int32_t> cells;
        for (int32_t k = 0; k < 15 * 15; ++k)
            cells.push_back(k);
        const int32_t stones = d_.between(80, 160);
        for (int32_t i = 0; i < stones; ++i) {
            if (d_.chance(3)) line_end();
            if (d_.chance(8)) stone_line();
            const uint32_t pick = d_.below(static_cast<uint32_t>(cells.size()));
            text += std::to_string(cells[pick] / 15) + "," + std::to_string(cells[pick] % 15) +
                    (i % 2 == 0 ? ",1" : ",2");
            line_end();
            cells[pick] = cells.back();
            cells.pop_back();
        }
        terminator(d_.chance(85));
    }

    // The end of a BOARD block: DONE in one of the forms that end it, or
    // something that does not.
    void terminator(bool ends) {
        if (ends) {
            switch (d_.below(6)) {
                case 0:  // a lone D, its ONE on the next line
                    text += "D";
                    line_end();
                    text += "ONE";
                    break;
                case 1:
                    text += "D ONE";
                    break;
                case 2:
                    text += "  DONE";
                    break;
                default:
                    text += "DONE";
                    text += d_.one_of(safe_glue);
                    break;
            }
        } else {
            switch (d_.below(5)) {
                case 0:  // a lone D takes the next word as its terminator
                    text += "D";
                    break;
                case 1:
                    text += "DONEX";
                    break;
                case 2:
                    text += "done";
                    break;
                case 3:
                    text += "D" + random_bytes(d_.between(1, 30));
                    break;
                default:
                    break;  // no terminator: the block goes on into what follows
            }
        }
        line_end();
    }

    void fast() {
        text += "INFO timeout_turn 0";
        line_end();
    }

    void begin() {
        text += "BEGIN";
        text += d_.one_of(safe_glue);
        line_end();
    }

    std::string coordinate() {
        if (d_.chance(60)) return std::to_string(d_.between(0, 19));
        return d_.one_of(number_tokens);
    }

    void turn() {
        text += "TURN ";
        const std::string x = coordinate();
        const std::string y = coordinate();
        switch (d_.below(12)) {
            case 0:
                text += x + ", " + y;
                break;
            case 1:
                text += x + " ," + y;
                break;
            case 2:
                text += x + ",," + y;
                break;
            case 3:
                text += x;
                break;
            case 4:
                text += x + ",";
                break;
            case 5:
                text += "," + y;
                break;
            case 6:
                text += x + ";" + y;
                break;
            case 7:
                text += x + "," + y + "," + coordinate();
                break;
            case 8:
                text += x + "," + y + random_bytes(d_.between(1, 8));
                break;
            default:
                text += x + "," + y;
                break;
        }
        line_end();
    }

    void stone_line() {
        const std::string x = coordinate();
        const std::string y = coordinate();
        const char* const fields[] = {"1", "2", "1", "2", "5", "9", "0", "-1", "99999999999"};
        const std::string v = d_.one_of(fields);
        if (d_.chance(10)) text += d_.chance(50) ? "  " : "\t";
        switch (d_.below(14)) {
            case 0:
                text += x + "," + y;
                break;
            case 1:
                text += x + "," + y + ",";
                break;
            case 2:
                text += x + " ," + y + "," + v;
                break;
            case 3:
                text += x + "," + y + "," + v + " trailing words";
                break;
            case 4:
                text += "done";
                break;
            case 5:
                text += random_bytes(d_.between(1, 20));
                break;
            case 6:
                break;  // a blank line
            default:
                text += x + "," + y + "," + v;
                break;
        }
        line_end();
    }

    void board_block() {
        text += "BOARD";
        if (d_.chance(20)) text += " 7,7,1 ignored";
        line_end();
        const int32_t stones = d_.chance(10) ? d_.between(100, 300) : d_.between(0, 12);
        for (int32_t i = 0; i < stones; ++i) {
            if (d_.chance(5)) line_end();
            stone_line();
        }
        terminator(d_.chance(70));
    }

    void info() {
        const char* const keys[] = {
            "timeout_turn",
            "timeout_match",
            "max_memory",
            "time_left",
            "game_type",
            "rule",
            "folder",
            "rule",
            "time_left",
            "TIMEOUT_TURN",
            "timeout",
            "rules",
            "",
            "max_memory_bytes",
            "a_key_far_longer_than_the_buffer",
        };
        const char* const key = d_.one_of(keys);
        const std::string key_text = key;
        text += "INFO ";
        if (key_text == "timeout_turn") {
            // Only 0 or a value that is no number, read as -1 ms: both keep
            // the engine at level 0.
            const char* const values[] = {"0", "+0", "-0", "000", "abc", "-x", ".5", "x1", "-"};
            text += key_text + " " + d_.one_of(values);
        } else if (key_text == "folder" || key_text == "game_type") {
            text += key_text + " " + random_bytes(d_.between(0, 30));
        } else {
            text += key_text;
            if (d_.chance(10)) text += std::string(1, '\0') + "tail";
            const char* const values[] = {
                "0",          "1",   "2",  "-1",   "5000",        "180000",       "2500",
                "1.5",        "abc", "+7", "0x10", "99999999999", "-99999999999", "-2147483648",
                "2147483647", ""};
            text += " ";
            text += d_.one_of(values);
        }
        line_end();
    }

    // Bytes of any value, white space and NUL included.
    std::string random_bytes(int32_t length) {
        std::string bytes;
        for (int32_t i = 0; i < length; ++i)
            bytes += static_cast<char>(d_.below(256));
        defuse(bytes);
        return bytes;
    }

    // Words of raw bytes between runs of white space: short words, words just
    // around the 15-byte buffer and words far longer than any buffer.
    void random_words() {
        const int32_t count = d_.between(1, 6);
        for (int32_t i = 0; i < count; ++i) {
            int32_t length = d_.between(1, 20);
            if (d_.chance(15)) length = d_.between(14, 21);
            if (d_.chance(5)) length = d_.between(100, 20000);
            std::string word;
            for (int32_t j = 0; j < length; ++j) {
                char c = static_cast<char>(d_.below(256));
                if (d_.chance(50)) c = static_cast<char>(d_.between(0x80, 0xff));
                if (d_.chance(5)) c = '\0';
                word += c;
            }
            if (d_.chance(20)) word = d_.one_of(command_words) + word;
            defuse(word);
            text += word;
            text += d_.one_of(white_space);
        }
        line_end();
    }

    // Protocol words, numbers and bytes in random order. The byte alphabet
    // has no 'S', so it cannot spell START or RESTART.
    void soup() {
        const char* const tokens[] = {
            "BEGIN",
            "TURN",
            "BOARD",
            "DONE",
            "D",
            "ONE",
            "INFO",
            "ABOUT",
            "help",
            "rule",
            "max_memory",
            "time_left",
            "timeout_match",
            "folder",
            "game_type",
            "7,7",
            "7,",
            "3,4,1",
            "-1,5",
            ",",
            "0",
            "15",
            "20",
            "99999999999",
            "x",
            "\r",
            "D\nONE",
            "TURN 7,7",
            "BOARD\n",
            "DONE\n",
            "1,1,1\n",
        };
        const char alphabet[] = "0123456789,,,---+  \t\r\n\n\nDONEBGIUTRAHLPF\x80\xff";
        const int32_t count = d_.between(1, 40);
        for (int32_t i = 0; i < count; ++i) {
            if (d_.chance(50)) {
                text += d_.one_of(tokens);
            } else {
                const int32_t length = d_.between(1, 12);
                for (int32_t j = 0; j < length; ++j) {
                    text += d_.chance(3) ? '\0' : alphabet[d_.below(sizeof alphabet - 1)];
                }
            }
            text += d_.one_of(white_space);
            if (d_.chance(1)) text += "END ";
        }
        line_end();
    }

    void blank_lines() {
        const int32_t count = d_.between(1, 3);
        for (int32_t i = 0; i < count; ++i) {
            if (d_.chance(50)) text += d_.one_of(white_space);
            line_end();
        }
    }

    // Cuts the stream at a random byte and drops a line feed left at the
    // end, so the last command lacks its line feed.
    void truncate() {
        if (text.empty()) return;
        text.resize(d_.below(static_cast<uint32_t>(text.size())) + 1);
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
    }

   private:
    static constexpr const char* command_words[] = {"START", "BEGIN", "INFO",    "BOARD", "TURN",
                                                    "END",   "ABOUT", "RESTART", "help"};
    draws d_;
};

// A stream of commands of every kind, valid and broken, mixed with raw words,
// soup and blank lines, and in some streams cut off at a random byte.
stream_maker mixed_stream(uint32_t seed) {
    stream_maker m(seed);
    draws& d = m.d();
    if (d.chance(85)) m.start();
    const int32_t fragments = d.between(5, 40);
    for (int32_t i = 0; i < fragments; ++i) {
        switch (d.below(20)) {
            case 0:
                m.start();
                break;
            case 1:
                m.restart();
                break;
            case 2:
                m.begin();
                break;
            case 3:
            case 4:
            case 5:
            case 6:
                m.turn();
                break;
            case 7:
            case 8:
                m.board_block();
                break;
            case 9:
            case 10:
                m.info();
                break;
            case 11:
            case 12:
                m.random_words();
                break;
            case 13:
                m.soup();
                break;
            case 14:
                m.blank_lines();
                break;
            case 15:
                m.text += "ABOUT" + m.random_bytes(d.between(0, 6)) + "\n";
                break;
            case 16:
                m.text += "help\n";
                break;
            case 17:
                if (d.chance(15)) {
                    m.text += "END\n";
                } else {
                    m.turn();
                }
                break;
            default:
                m.turn();
                break;
        }
    }
    if (d.chance(30)) m.truncate();
    return m;
}

// Mostly soup, with the resets that let its moves reach a game.
stream_maker soup_stream(uint32_t seed) {
    stream_maker m(seed);
    draws& d = m.d();
    m.start();
    const int32_t fragments = d.between(3, 25);
    for (int32_t i = 0; i < fragments; ++i) {
        if (d.chance(8)) {
            m.restart();
        } else if (d.chance(8)) {
            m.start();
        } else {
            m.soup();
        }
    }
    if (d.chance(50)) m.truncate();
    return m;
}

// What a corpus of runs reached, so a generator that stopped reaching games
// or errors would not go unnoticed.
struct reached {
    int32_t moves = 0;
    int32_t unknown_words = 0;
    int32_t off_board = 0;
    int32_t occupied = 0;
    int32_t bad_stone_lines = 0;
    int32_t ended_with_1 = 0;
    int32_t ended_with_0 = 0;

    void count(const engine_run& run) {
        for (const std::string& line : run.out_lines()) {
            if (is_move_line(line)) ++moves;
            if (starts_with(line, "UNKNOWN command")) ++unknown_words;
            if (ends_with(line, "is out of board.")) ++off_board;
            if (ends_with(line, "isn't free.")) ++occupied;
            if (line == "ERROR bad values") ++bad_stone_lines;
        }
        ++(run.status == 1 ? ended_with_1 : ended_with_0);
    }
};

TEST(robustness, mixed_command_streams_end_cleanly_with_known_lines) {
    reached corpus;
    for (uint32_t seed = 1; seed <= 500; ++seed) {
        const stream_maker m = mixed_stream(seed);
        const engine_run run = run_commands(m.text);
        ASSERT_TRUE(ran_cleanly(m.text, run, m.largest_board)) << "seed " << seed;
        corpus.count(run);
    }
    EXPECT_GT(corpus.moves, 100);
    EXPECT_GT(corpus.unknown_words, 100);
    EXPECT_GT(corpus.off_board, 20);
    EXPECT_GT(corpus.occupied, 20);
    EXPECT_GT(corpus.bad_stone_lines, 20);
    EXPECT_GT(corpus.ended_with_1, 5);
    EXPECT_GT(corpus.ended_with_0, 100);
}

TEST(robustness, byte_soup_ends_cleanly_with_known_lines) {
    reached corpus;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        const stream_maker m = soup_stream(seed + 100000);
        const engine_run run = run_commands(m.text);
        ASSERT_TRUE(ran_cleanly(m.text, run, m.largest_board)) << "seed " << seed;
        corpus.count(run);
    }
    EXPECT_GT(corpus.moves, 50);
    EXPECT_GT(corpus.unknown_words, 100);
}

TEST(robustness, the_same_stream_gives_the_same_output) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        const stream_maker m = mixed_stream(seed + 200000);
        const engine_run first = run_commands(m.text);
        const engine_run second = run_commands(m.text);
        EXPECT_EQ(first.status, second.status) << "seed " << seed;
        EXPECT_EQ(first.out, second.out) << "seed " << seed << "\ninput:\n" << escaped(m.text);
        EXPECT_EQ(first.err, second.err) << "seed " << seed;
    }
}

// ---------------------------------------------------------------------------
// Well-formed games, checked move by move against a model of the board.

// A cell as a stream names it: x is written as x_text when that is given
// (numbers beyond 32 bits, signs, leading zeros), else as the plain number.
struct named_cell {
    int32_t x;
    int32_t y;
    std::string x_text = "";

    std::string text() const {
        return (x_text.empty() ? std::to_string(x) : x_text) + "," + std::to_string(y);
    }
};

struct game_step {
    enum class kind { start, restart, fast, rule, begin, turn, board };
    kind what;
    int32_t size_or_rule = 0;
    named_cell move = {0, 0};
    std::vector<named_cell> stones = {};
    std::vector<int32_t> third_fields = {};
};

// Columns off every board, as a stream may write them and as the engine reads
// them: numbers beyond 32 bits saturate.
struct far_column {
    const char* text;
    int32_t x;
};

const far_column far_columns[] = {
    {"-1", -1},
    {"20", 20},
    {"+21", 21},
    {"0020", 20},
    {"-2147483648", std::numeric_limits<int32_t>::min()},
    {"2147483647", std::numeric_limits<int32_t>::max()},
    {"99999999999", std::numeric_limits<int32_t>::max()},
    {"-99999999999", std::numeric_limits<int32_t>::min()},
    // 2^32 + 7 and 2^64 + 7: a reader that wraps would take them for 7.
    {"4294967303", std::numeric_limits<int32_t>::max()},
    {"18446744073709551623", std::numeric_limits<int32_t>::max()},
};

std::string step_text(const game_step& step) {
    using kind = game_step::kind;
    switch (step.what) {
        case kind::start:
            return "START " + std::to_string(step.size_or_rule) + "\n";
        case kind::restart:
            return "RESTART\n";
        case kind::fast:
            return "INFO timeout_turn 0\n";
        case kind::rule:
            return "INFO rule " + std::to_string(step.size_or_rule) + "\n";
        case kind::begin:
            return "BEGIN\n";
        case kind::turn:
            return "TURN " + step.move.text() + "\n";
        case kind::board: {
            std::string text = "BOARD\n";
            for (std::size_t i = 0; i < step.stones.size(); ++i)
                text += step.stones[i].text() + "," + std::to_string(step.third_fields[i]) + "\n";
            return text + "DONE\n";
        }
    }
    return "";
}

enum class game_kind { crowded, sparse_start, full_end };

// Games of one to three rounds: a board, an opening, then the opponent's
// moves on cells it has not used yet. Some of those the engine has taken
// meanwhile, some lie off the board, and some rounds go on until the board
// is full. Rounds open with a BOARD block that crowds the board, where
// searches are quick; a sparse_start game opens its first round with BEGIN, a
// first TURN or a small block and plays only a few moves there (searches on a
// nearly empty board are slow); a full_end game ends with a block that fills
// every cell.
std::vector<game_step> game_script(uint32_t seed, game_kind kind_of_game) {
    using kind = game_step::kind;
    draws d(seed);
    std::vector<game_step> steps;
    int32_t size = 0;
    const int32_t rounds = d.between(1, 3);
    for (int32_t round = 0; round < rounds; ++round) {
        if (size == 0 || d.chance(50)) {
            size = d.between(15, 20);
            steps.push_back({kind::start, size});
        } else {
            steps.push_back({kind::restart});
        }
        steps.push_back({kind::fast});
        if (d.chance(30)) steps.push_back({kind::rule, d.between(0, 1)});

        const bool sparse = kind_of_game == game_kind::sparse_start && round == 0;
        const bool full = kind_of_game == game_kind::full_end && round == rounds - 1;
        // Cells the opponent (or a BOARD block) has not named yet.
        std::vector<int32_t> free_cells;
        for (int32_t k = 0; k < size * size; ++k)
            free_cells.push_back(k);
        const auto take_free = [&]() {
            const uint32_t i = d.below(static_cast<uint32_t>(free_cells.size()));
            const int32_t k = free_cells[i];
            free_cells[i] = free_cells.back();
            free_cells.pop_back();
            return named_cell{k / size, k % size};
        };
        const auto off_board = [&]() {
            const int32_t y = d.between(0, size - 1);
            if (d.chance(30)) return named_cell{size, y};
            const far_column& far = d.one_of(far_columns);
            return named_cell{far.x, y, far.text};
        };

        const uint32_t opening = sparse ? d.below(3) : 2;
        if (opening == 0) {
            steps.push_back({kind::begin});
            const int32_t c = (size - 1) / 2;
            free_cells.erase(std::find(free_cells.begin(), free_cells.end(), c * size + c));
        } else if (opening == 1) {
            steps.push_back({kind::turn, 0, take_free()});
        } else {
            game_step block{kind::board};
            const int32_t first_field = d.between(1, 9);
            const int32_t other_field = first_field == 1 ? 2 : 1;
            const auto add = [&](const named_cell& stone) {
                block.third_fields.push_back(block.stones.size() % 2 == 0 ? first_field
                                                                          : other_field);
                block.stones.push_back(stone);
            };
            const int32_t area = size * size;
            const int32_t count = full     ? area
                                  : sparse ? d.between(0, 6)
                                           : d.between(area * 2 / 5, area * 3 / 4);
            for (int32_t i = 0; i < count; ++i) {
                if (d.chance(4)) add(off_board());
                if (d.chance(4) && !block.stones.empty()) {
                    add(d.chance(50) ? block.stones.back() : block.stones.front());
                }
                add(take_free());
            }
            steps.push_back(block);
            // A full board ends the run with "ERROR None move!".
            if (full) return steps;
        }

        int32_t turns = sparse ? d.between(1, 3) : d.between(5, 40);
        if (!sparse && d.chance(15)) turns = size * size;
        for (int32_t i = 0; i < turns && !free_cells.empty(); ++i) {
            const named_cell move = d.chance(4) ? off_board() : take_free();
            steps.push_back({kind::turn, 0, move});
        }
    }
    return steps;
}

class board_model {
   public:
    int32_t size = 0;

    void clear() {
        for (int32_t& cell : cells_)
            cell = 0;
    }
    bool on(int32_t x, int32_t y) const { return on_board(x, y, size); }
    bool empty(int32_t x, int32_t y) const { return cells_[x * 20 + y] == 0; }
    void place(int32_t x, int32_t y) { cells_[x * 20 + y] = 1; }
    bool has_empty_cell() const {
        for (int32_t x = 0; x < size; ++x)
            for (int32_t y = 0; y < size; ++y)
                if (empty(x, y)) return true;
        return false;
    }

   private:
    int32_t cells_[400] = {};
};

// Replays the script on the model and reads the engine's output along: every
// reply must be the one the model predicts, and every engine move must land on
// an empty cell of the board in play.
::testing::AssertionResult played_as_modelled(const std::vector<game_step>& steps,
                                              const std::string& input, const engine_run& run) {
    using kind = game_step::kind;
    const std::vector<std::string> lines = run.out_lines();
    std::size_t next = 0;
    board_model model;
    bool ended = false;
    std::size_t step_index = 0;

    const auto failure = [&](const std::string& what) {
        return ::testing::AssertionFailure()
               << what << " (step " << step_index << ", output line " << next + 1 << ")\nstatus "
               << run.status << "\ninput:\n"
               << escaped(input) << "\noutput:\n"
               << escaped(run.out);
    };
    std::string problem;
    const auto expect = [&](const std::string& line) {
        if (!problem.empty()) return;
        if (next >= lines.size()) {
            problem = "missing line \"" + line + "\"";
        } else if (lines[next] != line) {
            problem = "expected \"" + line + "\", got \"" + escaped(lines[next]) + "\"";
        } else {
            ++next;
        }
    };
    const auto reply = [&]() {
        if (!problem.empty()) return;
        if (!model.has_empty_cell()) {
            expect("ERROR None move!");
            ended = true;
            return;
        }
        if (next < lines.size() && is_value_line(lines[next])) ++next;
        int64_t x = 0;
        int64_t y = 0;
        if (next >= lines.size() || !parse_pair(lines[next], x, y)) {
            problem = "expected a move";
        } else if (!model.on(static_cast<int32_t>(x), static_cast<int32_t>(y))) {
            problem = "the engine moved off the board: " + lines[next];
        } else if (!model.empty(static_cast<int32_t>(x), static_cast<int32_t>(y))) {
            problem = "the engine moved on an occupied cell: " + lines[next];
        } else {
            model.place(static_cast<int32_t>(x), static_cast<int32_t>(y));
            ++next;
        }
    };
    // The engine's answer to a cell that TURN or a stone line names.
    const auto refusal = [&](const named_cell& c, const char* occupied_head) {
        const std::string pair = "(" + std::to_string(c.x) + "," + std::to_string(c.y) + ")";
        if (!model.on(c.x, c.y)) return "ERROR Position " + pair + " is out of board.";
        if (!model.empty(c.x, c.y)) return occupied_head + pair + " isn't free.";
        return std::string();
    };

    for (; step_index < steps.size() && !ended && problem.empty(); ++step_index) {
        const game_step& step = steps[step_index];
        switch (step.what) {
            case kind::start:
            case kind::restart:
                if (step.what == kind::start) model.size = step.size_or_rule;
                model.clear();
                expect("OK");
                break;
            case kind::fast:
                expect("MESSAGE Level...0");
                break;
            case kind::rule:
                break;
            case kind::begin: {
                const int32_t c = (model.size - 1) / 2;
                model.place(c, c);
                expect(std::to_string(c) + "," + std::to_string(c));
                break;
            }
            case kind::turn: {
                const std::string refused = refusal(step.move, "ERROR position ");
                if (!refused.empty()) {
                    expect(refused);
                } else {
                    model.place(step.move.x, step.move.y);
                    reply();
                }
                break;
            }
            case kind::board:
                for (const named_cell& stone : step.stones) {
                    const std::string refused = refusal(stone, "ERROR Position ");
                    if (!refused.empty()) {
                        expect(refused);
                    } else {
                        model.place(stone.x, stone.y);
                    }
                }
                reply();
                break;
        }
    }
    if (!problem.empty()) return failure(problem);
    if (next != lines.size()) return failure("unexpected output: " + escaped(lines[next]));
    if (run.status != (ended ? 1 : 0)) return failure("wrong exit status");
    if (!run.err.empty()) return failure("error output: " + escaped(run.err));
    return ::testing::AssertionSuccess();
}

TEST(robustness, well_formed_games_play_only_empty_cells) {
    int32_t full_boards = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        const game_kind kind_of_game = seed % 8 == 0   ? game_kind::sparse_start
                                       : seed % 8 == 4 ? game_kind::full_end
                                                       : game_kind::crowded;
        const std::vector<game_step> steps = game_script(seed + 300000, kind_of_game);
        std::string input;
        for (const game_step& step : steps)
            input += step_text(step);
        const engine_run run = run_commands(input);
        ASSERT_TRUE(played_as_modelled(steps, input, run)) << "seed " << seed;
        ASSERT_TRUE(ran_cleanly(input, run, 20)) << "seed " << seed;
        if (run.status == 1) ++full_boards;
    }
    EXPECT_GT(full_boards, 0);
}

}  // namespace
