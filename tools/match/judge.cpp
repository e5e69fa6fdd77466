/*
 * Judges moves and replies in an engine match. Board functions share one flat array in which 0 is
 * an empty cell and a positive number a side; judge_stone tries a stone on a copy and reports a
 * five or a forbidden point. The line readers turn engine output into moves, messages or depth
 * levels, and the time functions apply the turn and match limits, with 0 switching a limit off.
 */
#include "tools/match/judge.h"

#include <algorithm>
#include <limits>

namespace mavik::match {

match_board make_board(int32_t size) {
    match_board board;
    board.size = size;
    board.cells.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0);
    return board;
}

bool inside(const match_board& board, stone_move m) {
    return m.x >= 0 && m.y >= 0 && m.x < board.size && m.y < board.size;
}

// Cells are stored by x: on a board of size 15, (7,3) is index 7 * 15 + 3 = 108. The -1 for
// outside equals neither an empty cell nor a side, so callers can step over the edge without a
// test.
int32_t stone_at(const match_board& board, stone_move m) {
    if (!inside(board, m)) return -1;
    return board.cells[static_cast<std::size_t>(m.x) * board.size + m.y];
}

bool is_legal(const match_board& board, stone_move m) { return stone_at(board, m) == 0; }

// Checks nothing: the point must have passed is_legal, since writing over a stone would still
// raise the count is_full relies on.
void place_stone(match_board& board, stone_move m, int32_t side) {
    board.cells[static_cast<std::size_t>(m.x) * board.size + m.y] = static_cast<int8_t>(side);
    ++board.stones;
}

bool is_full(const match_board& board) { return board.stones == board.size * board.size; }

// The stone must already be on the board. Runs are counted outwards from it both ways: with x from
// 3 to 7 filled and m at 5, that is 1 + 2 + 2 = 5.
bool makes_five(const match_board& board, stone_move m, int32_t rule) {
    const int32_t side = stone_at(board, m);
    if (side <= 0) return false;
    constexpr int32_t directions[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    for (const auto& d : directions) {
        int32_t run = 1;
        for (int32_t sign = -1; sign <= 1; sign += 2) {
            stone_move next{m.x + sign * d[0], m.y + sign * d[1]};
            while (stone_at(board, next) == side) {
                ++run;
                next = stone_move{next.x + sign * d[0], next.y + sign * d[1]};
            }
        }
        const bool exactly = rule == 1 || (rule == records::renju_rule && side == 1);
        // Six in a row fails where exactly five is needed, but the other directions are still
        // tried, so a five elsewhere counts.
        if (exactly ? run == 5 : run >= 5) return true;
    }
    return false;
}

stone_verdict judge_stone(const match_board& board, stone_move m, int32_t side, int32_t rule) {
    stone_verdict verdict;
    if (!is_legal(board, m)) return verdict;
    match_board placed = board;
    place_stone(placed, m, side);
    // Tested before the forbidden check, so a stone that makes five wins even where the point
    // would otherwise be forbidden.
    if (makes_five(placed, m, rule)) {
        verdict.outcome = stone_outcome::five;
        return verdict;
    }
    if (rule == records::renju_rule && side == 1) {
        records::record_board cells(board.size);
        // Copied from the board before the stone was placed, so the point asked about is still
        // empty. The straight copy needs both boards to use the same cell order and values.
        cells.cells.assign(board.cells.begin(), board.cells.end());
        verdict.forbidden = records::forbidden_point(cells, {m.x, m.y});
        if (verdict.forbidden != records::forbidden_kind::none) {
            verdict.outcome = stone_outcome::forbidden;
        }
    }
    return verdict;
}

bool refuses_rule(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line.substr(0, 22) == "MESSAGE Unknown value " &&
           line.find("'rule'") != std::string_view::npos;
}

namespace {

// Reads an optionally signed decimal number at `at`, saturated to 32 bits;
// false when no digit stands there.
bool read_number(std::string_view text, std::size_t& at, int32_t& value) {
    bool negative = false;
    if (at < text.size() && text[at] == '-') {
        negative = true;
        ++at;
    }
    const std::size_t first_digit = at;
    int64_t magnitude = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        // The cap keeps a long digit string from overflowing: 99999999999 stops at 4294967296 and
        // is then clamped to 2147483647.
        magnitude = std::min<int64_t>(magnitude * 10 + (text[at] - '0'), int64_t{1} << 32);
        ++at;
    }
    if (at == first_digit) return false;
    const int64_t signed_value = negative ? -magnitude : magnitude;
    value = static_cast<int32_t>(std::clamp<int64_t>(
        signed_value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    return true;
}

}  // namespace

engine_line read_engine_line(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, 8) == "MESSAGE " || line == "MESSAGE") return {line_kind::message, {}};
    std::size_t at = 0;
    stone_move m{};
    // The whole line must be the move: "7,8" is one, "7,8 " is not. Coordinates are not checked
    // against a board, so "-1,20" also reads as a move and is left to is_legal.
    if (read_number(line, at, m.x) && at < line.size() && line[at] == ',' &&
        read_number(line, ++at, m.y) && at == line.size()) {
        return {line_kind::move, m};
    }
    return {line_kind::other, {}};
}

std::optional<int32_t> read_depth_level(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    constexpr std::string_view prefix = "MESSAGE Depth ";
    if (line.substr(0, prefix.size()) != prefix) return std::nullopt;
    std::size_t at = prefix.size();
    int32_t level = 0;
    // A level has no sign.
    if (at == line.size() || line[at] == '-' || !read_number(line, at, level)) return std::nullopt;
    // "MESSAGE Depth 12 ..." gives 12, while "MESSAGE Depth 12-14" gives nothing.
    if (at < line.size() && line[at] != ' ') return std::nullopt;
    // A level stopped part-way names its move but was not completed.
    constexpr std::string_view partial = " partial";
    for (std::size_t mark = line.find(partial, at); mark != std::string_view::npos;
         mark = line.find(partial, mark + 1)) {
        const std::size_t end = mark + partial.size();
        // Only the whole word counts: " partial" at the end or before a space rejects the line, "
        // partially" does not.
        if (end == line.size() || line[end] == ' ') return std::nullopt;
    }
    return level;
}

// The turn limit is tested first and has a grace; the match clock has none: with 300 ms left, a
// reply after 300 is in time and one after 301 is not.
time_verdict judge_reply_time(const time_rules& rules, int64_t time_left_ms, int64_t elapsed_ms) {
    if (rules.turn_ms > 0 && elapsed_ms > rules.turn_ms + turn_grace_ms) {
        return time_verdict::turn_limit_passed;
    }
    if (rules.match_ms > 0 && elapsed_ms > time_left_ms) return time_verdict::match_clock_run_out;
    return time_verdict::in_time;
}

// The smallest limit wins: with no turn limit, 1200 ms on the match clock and no_limit_ms at
// 60000, the wait is 1200. An overdrawn clock gives 0.
int64_t reply_wait_ms(const time_rules& rules, int64_t time_left_ms, int64_t no_limit_ms) {
    int64_t wait = no_limit_ms;
    if (rules.turn_ms > 0) wait = std::min(wait, rules.turn_ms + turn_grace_ms);
    if (rules.match_ms > 0) wait = std::min(wait, std::max<int64_t>(time_left_ms, 0));
    return wait;
}

// Writes the same "x,y" form that read_engine_line accepts.
std::string move_text(stone_move m) { return std::to_string(m.x) + "," + std::to_string(m.y); }

}  // namespace mavik::match
