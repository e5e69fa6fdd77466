#include "protocol/gui_commands.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/board.h"
#include "core/settings.h"
#include "protocol/game_commands.h"
#include "protocol/game_record.h"
#include "protocol/game_settings.h"
#include "protocol/input_reader.h"
#include "protocol/io.h"
#include "protocol/position_entry.h"
#include "strong/search_watch.h"
#include "strong/strong_search.h"

namespace mavik {

namespace {

// ---------------------------------------------------------------------------
// The search's progress as the GUI shows it: the root move being searched
// (POS, then DONE), the moves proven lost (LOSE), and the best move so far
// with its value and line (BEST, VAL, PV) after each iteration and every
// half second. POS lines come at most every pos_gap_ms, so that a quick
// iteration does not flood the GUI, which redraws its board for each.

constexpr int64_t realtime_tick_ms = 500;
constexpr int64_t pos_gap_ms = 20;

struct realtime_state {
    int64_t last_pos_ms = -pos_gap_ms;
    int32_t shown_x = -1;
    int32_t shown_y = -1;
};

realtime_state realtime;

void write_best(const strong::watch_report& r) {
    if (r.best_x < 0) return;
    write_out("MESSAGE REALTIME BEST %d,%d\n", r.best_x, r.best_y);
    write_out("MESSAGE REALTIME VAL %d\n", r.value);
    std::string line;
    for (int32_t i = 0; i < r.pv_length; ++i) {
        if (i > 0) line += ' ';
        line += std::to_string(r.pv[i].x) + ',' + std::to_string(r.pv[i].y);
    }
    write_out("MESSAGE REALTIME PV %s\n", line.c_str());
}

void realtime_hook(void*, const strong::watch_report& r) {
    using strong::watch_event;
    const bool shown = r.move_x == realtime.shown_x && r.move_y == realtime.shown_y;
    switch (r.event) {
        case watch_event::iteration_started:
            write_out("MESSAGE REALTIME REFRESH\n");
            realtime.shown_x = realtime.shown_y = -1;
            break;
        case watch_event::root_move_started:
            if (r.elapsed_ms - realtime.last_pos_ms < pos_gap_ms) return;
            realtime.last_pos_ms = r.elapsed_ms;
            realtime.shown_x = r.move_x;
            realtime.shown_y = r.move_y;
            write_out("MESSAGE REALTIME POS %d,%d\n", r.move_x, r.move_y);
            break;
        case watch_event::root_move_done:
            if (!shown) return;
            write_out("MESSAGE REALTIME DONE %d,%d\n", r.move_x, r.move_y);
            break;
        case watch_event::root_move_lost:
            if (shown) write_out("MESSAGE REALTIME DONE %d,%d\n", r.move_x, r.move_y);
            write_out("MESSAGE REALTIME LOSE %d,%d\n", r.move_x, r.move_y);
            break;
        case watch_event::iteration_done:
        case watch_event::tick:
            write_best(r);
            break;
    }
    flush_out();
}

// ---------------------------------------------------------------------------
// Positions and searches.

using grid = std::array<int32_t, board_cells>;

int32_t rule_in_play() { return settings.renju ? rule_renju : settings.rule; }

// The side to move on the game board: +1 (the side that moved first) after
// an even number of stones.
int32_t side_to_move(const int32_t* board, int32_t size) {
    int32_t stones = 0;
    for (int32_t x = 0; x < size; ++x) {
        for (int32_t y = 0; y < size; ++y)
            stones += board[cell_index(x, y)] != 0;
    }
    return stones % 2 == 0 ? 1 : -1;
}

grid game_grid() {
    grid g{};
    std::copy(game.board, game.board + board_cells, g.begin());
    return g;
}

// A position set by yxboard (or BOARD, or a game) with a move to choose.
bool position_ready() {
    if (game.game_phase == 2 || game.game_phase == 3) return true;
    write_out("%s", init_error);
    return false;
}

bool board_started() {
    if (game.board_size > 0) return true;
    write_out("%s", init_error);
    return false;
}

struct valued_move {
    cell move{-1, -1};
    int32_t value = 0;
    bool found = false;
};

// The search's choice for `player` on `g`, the moves in `excluded` left out.
valued_move search_on(const grid& g, int32_t player, const cell* excluded, int32_t excluded_count,
                      int32_t share) {
    const strong::strong_choice c =
        strong::strong_search_move(g.data(), game.board_size, rule_in_play(), player,
                                   strong::strong_request{excluded, excluded_count, share});
    valued_move v;
    v.move = c.move;
    v.found = c.found;
    // A forced move is a five or the block of one: its value is a win, or
    // unknown and so taken as even.
    v.value = c.searched ? c.value : 0;
    return v;
}

// The value for `player`, to move on `g`; none when the position is decided
// without a search (a five to make or to block).
bool value_on(const grid& g, int32_t player, int32_t share, int32_t& value) {
    const strong::strong_choice c =
        strong::strong_search_move(g.data(), game.board_size, rule_in_play(), player,
                                   strong::strong_request{nullptr, 0, share});
    value = c.value;
    return c.found && c.searched;
}

// Whether a move is the position's own image under a symmetry of the
// board that maps the stones onto themselves: such moves are the same move.
cell transformed(cell c, int32_t t, int32_t size) {
    const int32_t n = size - 1;
    int32_t x = c.x;
    int32_t y = c.y;
    if (t & 4) std::swap(x, y);
    if (t & 1) x = n - x;
    if (t & 2) y = n - y;
    return cell{x, y};
}

int32_t position_symmetries(const grid& g, int32_t size, std::array<int32_t, 8>& out) {
    int32_t n = 0;
    for (int32_t t = 1; t < 8; ++t) {
        bool same = true;
        for (int32_t x = 0; x < size && same; ++x) {
            for (int32_t y = 0; y < size && same; ++y) {
                const cell image = transformed(cell{x, y}, t, size);
                same = g[cell_index(x, y)] == g[cell_index(image.x, image.y)];
            }
        }
        if (same) out[n++] = t;
    }
    return n;
}

// The `count` best moves for `player` on `g`, each searched with the ones
// before it left out (and, with `distinct_images`, their images under the
// position's symmetries), sharing one move's budget. Stops early at a stop
// from outside or when no move is left.
int32_t best_moves(const grid& g, int32_t player, int32_t count, bool distinct_images,
                   valued_move* out) {
    std::array<int32_t, 8> symmetries{};
    const int32_t symmetry_count =
        distinct_images ? position_symmetries(g, game.board_size, symmetries) : 0;
    std::array<cell, board_cells * 8> excluded{};
    int32_t excluded_count = 0;
    int32_t found = 0;
    for (int32_t i = 0; i < count; ++i) {
        const valued_move m = search_on(g, player, excluded.data(), excluded_count, count);
        if (!m.found) break;
        out[found++] = m;
        excluded[excluded_count++] = m.move;
        for (int32_t s = 0; s < symmetry_count; ++s)
            excluded[excluded_count++] = transformed(m.move, symmetries[s], game.board_size);
        if (strong::search_stop_requested()) break;
    }
    return found;
}

constexpr int32_t balance_candidates = 10;
constexpr int32_t balance_two_first = 6;
constexpr int32_t balance_two_second = 6;
// A value this far from even is a clear edge for one side (swap choices).
constexpr int32_t clear_edge = 80;

using cell_filter = bool (*)(cell c, int32_t size, int32_t order);

bool any_cell(cell, int32_t, int32_t) { return true; }

// The candidates for `player` on `g` that `allowed` keeps (`order`: which
// stone of the opening is placed), at most `most`.
int32_t candidates(const grid& g, int32_t player, int32_t most, cell_filter allowed, int32_t order,
                   cell* out) {
    std::array<cell, board_cells> all{};
    const int32_t n = strong::strong_candidates(g.data(), game.board_size, rule_in_play(), player,
                                                all.data(), board_cells);
    int32_t kept = 0;
    for (int32_t i = 0; i < n && kept < most; ++i) {
        if (allowed(all[i], game.board_size, order)) out[kept++] = all[i];
    }
    return kept;
}

struct balanced {
    cell first{-1, -1};
    cell second{-1, -1};
    int32_t value = 0;
    bool found = false;
};

// The move for `player` after which the search's value for `player` is
// nearest `bias`.
balanced balance_one(const grid& g, int32_t player, int32_t bias, int32_t share,
                     cell_filter allowed, int32_t order) {
    std::array<cell, balance_candidates> moves{};
    const int32_t n = candidates(g, player, balance_candidates, allowed, order, moves.data());
    balanced best;
    int64_t best_distance = 0;
    for (int32_t i = 0; i < n; ++i) {
        grid next = g;
        next[cell_index(moves[i].x, moves[i].y)] = player;
        int32_t value = 0;
        if (!value_on(next, -player, share * n, value)) continue;
        const int32_t mine = -value;
        const int64_t distance = std::llabs(int64_t{mine} - bias);
        if (!best.found || distance < best_distance) {
            best = balanced{moves[i], cell{-1, -1}, mine, true};
            best_distance = distance;
        }
        if (strong::search_stop_requested()) break;
    }
    if (!best.found && n > 0) best = balanced{moves[0], cell{-1, -1}, 0, true};
    return best;
}

// The move for `player` and the answer of the other side after which the
// search's value for `player`, to move again, is nearest `bias`.
balanced balance_two(const grid& g, int32_t player, int32_t bias, int32_t share,
                     cell_filter allowed, int32_t order) {
    std::array<cell, balance_two_first> firsts{};
    const int32_t n = candidates(g, player, balance_two_first, allowed, order, firsts.data());
    balanced best;
    int64_t best_distance = 0;
    for (int32_t i = 0; i < n; ++i) {
        grid next = g;
        next[cell_index(firsts[i].x, firsts[i].y)] = player;
        std::array<cell, balance_two_second> seconds{};
        const int32_t m =
            candidates(next, -player, balance_two_second, allowed, order + 1, seconds.data());
        for (int32_t j = 0; j < m; ++j) {
            grid after = next;
            after[cell_index(seconds[j].x, seconds[j].y)] = -player;
            int32_t value = 0;
            if (!value_on(after, player, share * n * m, value)) continue;
            const int64_t distance = std::llabs(int64_t{value} - bias);
            if (!best.found || distance < best_distance) {
                best = balanced{firsts[i], seconds[j], value, true};
                best_distance = distance;
            }
            if (strong::search_stop_requested()) break;
        }
        if (strong::search_stop_requested()) break;
    }
    if (!best.found && n > 0) {
        grid next = g;
        next[cell_index(firsts[0].x, firsts[0].y)] = player;
        std::array<cell, 1> second{};
        if (candidates(next, -player, 1, allowed, order + 1, second.data()) == 1)
            best = balanced{firsts[0], second[0], 0, true};
    }
    return best;
}

// Soosorv's openings: the second stone beside the centre, the third within
// two of it.
bool soosorv_cell(cell c, int32_t size, int32_t order) {
    const int32_t centre = (size - 1) / 2;
    const int32_t reach = order <= 2 ? 1 : 2;
    return std::abs(c.x - centre) <= reach && std::abs(c.y - centre) <= reach;
}

// Three stones (black, white, black) from the centre, as balanced as the
// search finds for white to move.
balanced opening_three(grid& g, cell_filter allowed) {
    const int32_t centre = (game.board_size - 1) / 2;
    g.fill(0);
    g[cell_index(centre, centre)] = 1;
    return balance_two(g, -1, 0, 1, allowed, 2);
}

// ---------------------------------------------------------------------------
// Reading the GUI's lists: "x,y" lines through done.

bool is_done(const std::string& line) {
    std::size_t b = 0;
    std::size_t e = line.size();
    while (b < e && is_white_space(static_cast<unsigned char>(line[b])))
        ++b;
    while (e > b && is_white_space(static_cast<unsigned char>(line[e - 1])))
        --e;
    const std::string word = line.substr(b, e - b);
    return word == "done" || word == "DONE";
}

bool parse_cell(const std::string& line, cell& c) {
    int x = 0;
    int y = 0;
    if (std::sscanf(line.c_str(), " %d , %d", &x, &y) != 2) return false;
    c = cell{x, y};
    return true;
}

constexpr std::size_t list_line_capacity = 64;

// A line of a list; the end of input inside a list ends the engine, as it
// does inside BOARD.
std::string read_list_line() {
    bool ended = false;
    std::string line = read_rest_of_line(list_line_capacity, &ended);
    if (ended && !is_done(line)) stop_engine(0);
    return line;
}

// The cells of a list, in order; lines that name no cell of the board are
// passed over.
int32_t read_cell_list(std::array<cell, board_cells>& out) {
    int32_t n = 0;
    for (;;) {
        const std::string line = read_list_line();
        if (is_done(line)) return n;
        cell c{};
        if (!parse_cell(line, c) || c.x < 0 || c.x >= game.board_size || c.y < 0 ||
            c.y >= game.board_size || n >= board_cells)
            continue;
        out[n++] = c;
    }
}

// A game's moves in order, black first; false (after an error) when a
// move repeats a cell.
bool grid_of_moves(const std::array<cell, board_cells>& moves, int32_t n, grid& g) {
    g.fill(0);
    for (int32_t i = 0; i < n; ++i) {
        int32_t& stone = g[cell_index(moves[i].x, moves[i].y)];
        if (stone != 0) {
            write_out("ERROR position (%d,%d) isn't free.\n", moves[i].x, moves[i].y);
            return false;
        }
        stone = i % 2 == 0 ? 1 : -1;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The commands.

int32_t cmd_yxstop() {
    discard_line();
    return 0;
}

int32_t cmd_yxhashclear() {
    discard_line();
    strong::clear_strong_table();
    return 0;
}

int32_t cmd_yxshowforbid() {
    discard_line();
    std::string line = "FORBID ";
    if (game.board_size > 0) {
        std::array<cell, board_cells> points{};
        const int32_t n = strong::strong_forbidden_points(
            game.board, game.board_size, rule_in_play(), side_to_move(game.board, game.board_size),
            points.data());
        for (int32_t i = 0; i < n; ++i) {
            char pair[8];
            std::snprintf(pair, sizeof pair, "%02d%02d", points[i].x, points[i].y);
            line += pair;
        }
    }
    write_out("%s.\n", line.c_str());
    return 0;
}

int32_t cmd_yxshowinfo() {
    discard_line();
    write_out("MESSAGE INFO MAX_THREAD_NUM %d\n", most_search_threads);
    write_out("MESSAGE INFO MAX_HASH_SIZE %d\n", most_hash_size_log2);
    return 0;
}

constexpr int32_t most_nbest = 32;

// A count after a command word: false (after an error) when there is none.
bool read_count(const char* what, int32_t least, int32_t& n) {
    if (!read_int(n)) {
        write_out("ERROR i/o value\n");
        discard_line();
        return false;
    }
    if (n < least) {
        write_out("ERROR %s takes %d or more, not %d\n", what, least, n);
        return false;
    }
    return true;
}

// The engine's move for `player`, placed and written; the engine then plays
// that side, so a TURN after it is the other side's stone.
void play_move(cell m, int32_t player) {
    place_stone(m.x, m.y, player);
    game.engine_stone = player;
    game.game_phase = player == 1 ? 2 : 3;
    write_out("%d,%d\n", m.x, m.y);
}

int32_t game_side_to_move() { return side_to_move(game.board, game.board_size); }

int32_t cmd_yxnbest() {
    int32_t n = 0;
    if (!read_count("yxnbest", 1, n) || !position_ready()) return -1;
    n = std::min(n, most_nbest);
    const thinking_scope thinking;
    std::array<valued_move, most_nbest> moves{};
    const int32_t player = game_side_to_move();
    const int32_t found = best_moves(game_grid(), player, n, settings.nbestsym == 1, moves.data());
    for (int32_t i = 0; i < found; ++i) {
        write_out("MESSAGE NBEST %d %d,%d %d\n", i + 1, moves[i].move.x, moves[i].move.y,
                  moves[i].value);
    }
    if (found == 0) {
        write_out("ERROR None move!\n");
        return -1;
    }
    play_move(moves[0].move, player);
    return 0;
}

int32_t balance_command(bool two) {
    int32_t bias = 0;
    if (!read_int(bias)) {
        write_out("ERROR i/o value\n");
        discard_line();
        return -1;
    }
    if (!position_ready()) return -1;
    const thinking_scope thinking;
    const grid g = game_grid();
    const int32_t player = game_side_to_move();
    const balanced b = two ? balance_two(g, player, bias, 1, any_cell, 0)
                           : balance_one(g, player, bias, 1, any_cell, 0);
    if (!b.found) {
        write_out("ERROR None move!\n");
        return -1;
    }
    write_out("MESSAGE BALANCE value %d\n", b.value);
    play_move(b.first, player);
    if (two) play_move(b.second, -player);
    return 0;
}

int32_t cmd_yxbalanceone() { return balance_command(false); }
int32_t cmd_yxbalancetwo() { return balance_command(true); }

void write_opening_move(const char* rule, int32_t number, cell c) {
    write_out("MESSAGE %s MOVE%d %d %d\n", rule, number, c.x, c.y);
}

// The first three stones (swap2 and soosorv step 1).
int32_t opening_three_command(const char* rule, cell_filter allowed) {
    discard_line();
    if (!board_started()) return -1;
    const thinking_scope thinking;
    grid g{};
    const balanced b = opening_three(g, allowed);
    const int32_t centre = (game.board_size - 1) / 2;
    write_opening_move(rule, 1, cell{centre, centre});
    write_opening_move(rule, 2, b.first);
    write_opening_move(rule, 3, b.second);
    return 0;
}

int32_t cmd_yxswap2step1() { return opening_three_command("SWAP2", any_cell); }

// Three stones: take black (SWAP1 YES) when white stands clearly worse,
// stay white (NO) when it stands clearly better, else put two more stones
// as balanced as the search finds and leave the choice to the other side.
int32_t cmd_yxswap2step2() {
    discard_line();
    if (!position_ready()) return -1;
    const thinking_scope thinking;
    const grid g = game_grid();
    const int32_t white = side_to_move(g.data(), game.board_size);
    int32_t value = 0;
    const bool searched = value_on(g, white, 4, value);
    if (searched && value <= -clear_edge) {
        write_out("MESSAGE SWAP2 SWAP1 YES\n");
        return 0;
    }
    if (searched && value >= clear_edge) {
        write_out("MESSAGE SWAP2 SWAP1 NO\n");
        return 0;
    }
    const balanced b = balance_two(g, white, 0, 2, any_cell, 0);
    if (!b.found) {
        write_out("MESSAGE SWAP2 SWAP1 NO\n");
        return 0;
    }
    write_opening_move("SWAP2", 4, b.first);
    write_opening_move("SWAP2", 5, b.second);
    return 0;
}

// Five stones: white when white, to move, stands no worse.
int32_t cmd_yxswap2step3() {
    discard_line();
    if (!position_ready()) return -1;
    const thinking_scope thinking;
    const grid g = game_grid();
    int32_t value = 0;
    const bool searched = value_on(g, side_to_move(g.data(), game.board_size), 1, value);
    write_out("MESSAGE SWAP2 SWAP2 %s\n", searched && value >= 0 ? "NO" : "YES");
    return 0;
}

int32_t cmd_yxsoosorvstep1() { return opening_three_command("SOOSORV", soosorv_cell); }

// The moves of a soosorv step's list; false (after an error) when there
// is no board or they do not make a position.
// The stones of a soosorv step as read, and the side to move after them
// (+1 black after an even count).
struct soosorv_stones {
    std::array<cell, board_cells> moves{};
    int32_t n = 0;
    grid g{};
    int32_t to_move() const { return n % 2 == 0 ? 1 : -1; }
};

bool soosorv_position(soosorv_stones& p) {
    p.n = read_cell_list(p.moves);
    if (!board_started()) return false;
    return grid_of_moves(p.moves, p.n, p.g);
}

// Three stones: take black (SWAP1 YES) when white, to move, stands worse.
int32_t cmd_yxsoosorvstep2() {
    discard_line();
    soosorv_stones p;
    if (!soosorv_position(p)) return -1;
    const thinking_scope thinking;
    int32_t value = 0;
    const bool searched = value_on(p.g, p.to_move(), 1, value);
    write_out("MESSAGE SOOSORV SWAP1 %s\n", searched && value < 0 ? "YES" : "NO");
    return 0;
}

// The fifth-move offers white asks for with its fourth move.
constexpr int32_t soosorv_offers = 2;

// Three stones, white to move: its fourth stone and the offers it asks for.
int32_t cmd_yxsoosorvstep3() {
    discard_line();
    soosorv_stones p;
    if (!soosorv_position(p)) return -1;
    const thinking_scope thinking;
    const valued_move m = search_on(p.g, p.to_move(), nullptr, 0, 1);
    if (!m.found) {
        write_out("ERROR None move!\n");
        return -1;
    }
    write_out("MESSAGE SOOSORV MOVE4 %d %d %d\n", m.move.x, m.move.y, soosorv_offers);
    return 0;
}

// Four stones, black to move with N offers to make: take white (SWAP2 YES)
// when black stands worse than the offers need (white picks the worst).
int32_t cmd_yxsoosorvstep4() {
    int32_t offers = 0;
    if (!read_count("yxsoosorvstep4", 1, offers)) return -1;
    discard_line();
    soosorv_stones p;
    if (!soosorv_position(p)) return -1;
    const thinking_scope thinking;
    int32_t value = 0;
    const bool searched = value_on(p.g, p.to_move(), 1, value);
    const int32_t needed = (std::min(offers, most_nbest) - 1) * clear_edge / 4;
    write_out("MESSAGE SOOSORV SWAP2 %s\n", searched && value < needed ? "YES" : "NO");
    return 0;
}

// Four stones: black's N best fifth moves, no two the same under the
// position's symmetries.
int32_t cmd_yxsoosorvstep5() {
    int32_t offers = 0;
    if (!read_count("yxsoosorvstep5", 1, offers)) return -1;
    discard_line();
    soosorv_stones p;
    if (!soosorv_position(p)) return -1;
    const thinking_scope thinking;
    std::array<valued_move, most_nbest> best{};
    const int32_t found =
        best_moves(p.g, p.to_move(), std::min(offers, most_nbest), true, best.data());
    for (int32_t i = 0; i < found; ++i)
        write_out("MESSAGE SOOSORV MOVE5 %d %d\n", best[i].move.x, best[i].move.y);
    write_out("MESSAGE SOOSORV MOVE5 DONE\n");
    return 0;
}

// Four stones and black's offers after them: white takes the offer after
// which it stands best.
int32_t cmd_yxsoosorvstep6() {
    discard_line();
    std::array<cell, board_cells> moves{};
    const int32_t n = read_cell_list(moves);
    if (!board_started()) return -1;
    constexpr int32_t opening_stones = 4;
    grid g{};
    if (n <= opening_stones) {
        write_out("ERROR soosorv step 6 needs the four stones and the offers\n");
        return -1;
    }
    if (!grid_of_moves(moves, opening_stones, g)) return -1;
    const thinking_scope thinking;
    const int32_t offers = n - opening_stones;
    cell chosen = moves[opening_stones];
    int32_t chosen_value = 0;
    bool any = false;
    for (int32_t i = opening_stones; i < n; ++i) {
        if (g[cell_index(moves[i].x, moves[i].y)] != 0) continue;
        grid next = g;
        next[cell_index(moves[i].x, moves[i].y)] = 1;
        // A decided position (a five to make or to block) counts as even.
        int32_t value = 0;
        if (!value_on(next, -1, offers, value)) value = 0;
        if (!any || value > chosen_value) {
            chosen = moves[i];
            chosen_value = value;
            any = true;
        }
        if (strong::search_stop_requested()) break;
    }
    write_out("MESSAGE SOOSORV MOVE5C %d %d\n", chosen.x, chosen.y);
    return 0;
}

// Commands the engine has no use for, read with what follows them.
int32_t quiet_line() {
    discard_line();
    return 0;
}

int32_t quiet_list() {
    discard_line();
    for (;;) {
        if (is_done(read_list_line())) return 0;
    }
}

// A command and one line after it (a file name).
int32_t quiet_two_lines() {
    discard_line();
    discard_line();
    return 0;
}

// The tournament commands in the GUI's lower case; start also takes the
// height (START does too while the strong search plays).
const command gui_commands[] = {
    {"start", cmd_start},
    {"turn", cmd_turn},
    {"board", cmd_board},
    {"info", cmd_info},
    {"begin", cmd_begin},
    {"end", cmd_end},
    {"restart", cmd_restart},
    {"about", cmd_about},
    {"yxboard", cmd_yxboard},
    {"yxstop", cmd_yxstop},
    {"yxhashclear", cmd_yxhashclear},
    {"yxshowforbid", cmd_yxshowforbid},
    {"yxshowinfo", cmd_yxshowinfo},
    {"yxnbest", cmd_yxnbest},
    {"yxbalanceone", cmd_yxbalanceone},
    {"yxbalancetwo", cmd_yxbalancetwo},
    {"yxswap2step1", cmd_yxswap2step1},
    {"yxswap2step2", cmd_yxswap2step2},
    {"yxswap2step3", cmd_yxswap2step3},
    {"yxsoosorvstep1", cmd_yxsoosorvstep1},
    {"yxsoosorvstep2", cmd_yxsoosorvstep2},
    {"yxsoosorvstep3", cmd_yxsoosorvstep3},
    {"yxsoosorvstep4", cmd_yxsoosorvstep4},
    {"yxsoosorvstep5", cmd_yxsoosorvstep5},
    {"yxsoosorvstep6", cmd_yxsoosorvstep6},
    {"yxquerydatabaseall", quiet_list},
    {"yxquerydatabaseone", quiet_list},
    {"yxquerydatabasetext", quiet_list},
    {"yxdeletedatabaseall", quiet_list},
    {"yxdeletedatabaseone", quiet_list},
    {"yxsetbestmovedatabase", quiet_list},
    {"yxclearbestmovedatabase", quiet_list},
    {"yxblock", quiet_list},
    {"yxblockundo", quiet_list},
    {"yxblockpath", quiet_list},
    {"yxblockpathundo", quiet_list},
    {"yxblockreset", quiet_line},
    {"yxblockpathreset", quiet_line},
    {"yxforbid", quiet_line},
    {"yxdraw", quiet_line},
    {"yxresign", quiet_line},
    {"yxsearchdefend", quiet_line},
    {"yxshowhashusage", quiet_line},
    {"yxprintfeature", quiet_line},
    {"yxdbcheck", quiet_line},
    {"yxdbfix", quiet_line},
    {"yxsetdatabase", quiet_two_lines},
    {"yxtxttodb", quiet_two_lines},
    {"yxdbtotxt", quiet_two_lines},
    {"yxdbtopos", quiet_two_lines},
    {"yxhashdump", quiet_two_lines},
    {"yxhashload", quiet_two_lines},
};

}  // namespace

const command* find_gui_command(const std::string& word) {
    for (const command& entry : gui_commands) {
        if (word == entry.word) return &entry;
    }
    return nullptr;
}

thinking_scope::thinking_scope() {
    begin_thinking();
    if (settings.show_detail == 1) {
        realtime = realtime_state{};
        strong::set_watch_hook(realtime_hook, nullptr, realtime_tick_ms);
    }
}

thinking_scope::~thinking_scope() {
    strong::clear_watch_hook();
    end_thinking();
}

}  // namespace mavik
