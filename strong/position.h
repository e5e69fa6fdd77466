// The strong engine's position: the stones, and for every cell and
// direction the line code around it, its patterns and its class for each
// side, kept up to date by play and undo, the only two places that change
// them.
//
// Cells live on a padded grid, stride cells a row, pad cells of margin on
// every side so that every line code of a board cell can be read and
// updated without a bounds check; padding cells hold wall stones.
//
// position
//   stone        per cell: 0 empty, 1 black (the first player), 2 white, 3 wall
//   cells        per cell, a cell_state:
//     key        per direction: the line code (strong/patterns.h)
//     code       per side: the four patterns (pattern_code); exact for empty
//                cells only (an occupied cell's are put back when it is freed)
//     value      per side: the worth of an empty cell to the side to
//                move (evaluation and move ordering)
//     waiting    per side: the same to the side waiting
//     cls        per side: the class of an empty cell, c_none otherwise
//   value_sum    per side: the sum of value over the empty cells
//   waiting_sum  per side: the sum of waiting over the empty cells
//   class_count  per side and class: the board cells of that class (an
//                occupied cell counts as c_none)
//   four_cells   per side: a bit per cell (bit c % 64 of word c / 64), set
//                for the empty cells whose class makes a four
//   near         per cell: stones within two cells (in the 5 x 5 square)
//   hash         Zobrist key of the stones and the side to move
//   stone_total  stones on the board
//   moves        the cells played since the position was set, in order
//   undo_log     the records of the cells whose patterns the stones played
//                changed, as they stood before (line codes aside: undo
//                takes the stone out of those), undo_start per move where
//                its records start, and counts_log the sums, counts and
//                four bits before it: undo puts them back
//   unsettled    renju only: a bit per cell (as four_cells) for black's
//                empty cells of two open threes or more that the lines do
//                not decide; after every stone the position reads each
//                from the stones (strong/forbidden.h): c_forbidden, worth
//                nothing, or allowed, its false threes read as closed ones
//   settle_log   the records of cells outside a stone's lines that
//                settling rewrote, as they stood before, and per move where
//                its records start and the unsettled bits before it
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/board.h"
#include "strong/evaluation.h"
#include "strong/grid.h"
#include "strong/network.h"
#include "strong/patterns.h"

namespace mavik::strong {

constexpr int32_t max_moves = board_cells;

// What the position keeps of one cell beside its stone and line codes, in
// one record, so that a stone's update touches one cache line a cell.
struct alignas(32) cell_state {
    std::array<line_key, 4> key;
    std::array<pattern_code, 2> code;
    std::array<int16_t, 2> value;
    std::array<int16_t, 2> waiting;
    std::array<uint8_t, 2> cls;
    int16_t spare;  // the record's last bytes; a saved record keeps its cell there
};

// The cells a stone rewrites: its own and five a side on each line.
constexpr int32_t cells_per_stone = 1 + 4 * 2 * 5;

// A cell's record without its line codes, as it stood before a change:
// the last sixteen bytes of its cell_state, laid out as they are there, so
// that they are saved and put back in one move.
struct alignas(16) saved_cell {
    std::array<pattern_code, 2> code;
    std::array<int16_t, 2> value;
    std::array<int16_t, 2> waiting;
    std::array<uint8_t, 2> cls;
    int16_t c;
};
static_assert(sizeof(saved_cell) == 16 && offsetof(cell_state, code) == 16 &&
                  offsetof(cell_state, spare) == 30 && sizeof(cell_state) == 32,
              "a saved record is the last sixteen bytes of a cell's");

// The position's totals over its cells, as they stood before a move.
struct saved_counts {
    std::array<int32_t, 2> value_sum;
    std::array<int32_t, 2> waiting_sum;
    std::array<std::array<int16_t, class_kinds>, 2> class_count;
    std::array<std::array<uint64_t, cell_words>, 2> four_cells;
};

struct position {
    int32_t size = 0;
    int32_t rule = 0;
    int32_t side_to_move = 0;
    int32_t move_count = 0;
    int32_t stone_total = 0;
    uint64_t hash = 0;
    const rule_tables* tables = nullptr;
    std::array<uint8_t, padded_cells> stone;
    game_phase phase = later_phase;
    const eval_weights* weights = nullptr;
    std::array<const code_facts*, 2> facts = {nullptr, nullptr};
    std::array<cell_state, padded_cells> cells;
    std::array<int32_t, 2> value_sum;
    std::array<int32_t, 2> waiting_sum;
    std::array<std::array<int16_t, class_kinds>, 2> class_count;
    std::array<std::array<uint64_t, cell_words>, 2> four_cells;
    std::array<uint8_t, padded_cells> near;
    std::array<int16_t, max_moves> moves;
    std::array<saved_cell, max_moves * cells_per_stone> undo_log;
    int32_t undo_top = 0;
    std::array<int32_t, max_moves> undo_start;
    std::array<saved_counts, max_moves> counts_log;
    std::array<uint64_t, cell_words> unsettled;
    std::vector<saved_cell> settle_log;
    std::array<int32_t, max_moves> settle_start;
    std::array<std::array<uint64_t, cell_words>, max_moves> unsettled_log;
    // The network that judges the position, or nullptr (the weights above
    // do), and what it keeps of the stones.
    const network* net = nullptr;
    net_state net_kept;
};

// Called after every play and undo when set: the benchmark's comparison and
// tests check the kept state against the plain computation through it.
using position_observer = void (*)(const position&);
extern position_observer after_change;

// An empty board of `size` (15..20) under `rule` (0, 1 or 4), black to move,
// judged by the weights of `phase`.
void set_empty(position& pos, int32_t size, int32_t rule, game_phase phase = later_phase);

// The position of a game grid (20 x 20, +1 black, -1 white, as the game
// record holds it), `player` (+1 or -1) to move, judged by the weights of
// the phase its stones are in.
void set_from_grid(position& pos, const int32_t* grid, int32_t size, int32_t rule, int32_t player);

// Has the network `net` judge the position from now on (nullptr: the
// weights of its rule and phase); set_empty and set_from_grid leave it to
// the weights.
void use_network(position& pos, const network* net);

// Places a stone of the side to move on the empty board cell `c`; the
// other side is then to move.
void play(position& pos, int32_t c);

// Takes back the last stone played.
void undo(position& pos);

// A null move: the other side to move, no stone placed.
void pass(position& pos);

inline bool on_board(const position& pos, int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < pos.size && y < pos.size;
}

inline uint8_t pattern_at(const position& pos, int32_t c, int32_t d, int32_t side) {
    return pattern_in(pos.cells[c].code[side], d);
}

inline bool has(const position& pos, int32_t side, cell_class c) {
    return pos.class_count[side][c] > 0;
}

// Whether `side` may not play the empty cell `c` (black under renju).
inline bool forbidden_for(const position& pos, int32_t c, int32_t side) {
    return pos.cells[c].cls[side] == c_forbidden;
}

// An empty cell where `side` makes five, or -1: one on the lines through
// `hint` (a cell, or -1) if there is one, else the first in x-major order.
int32_t find_five_point(const position& pos, int32_t side, int32_t hint);

// Calls `f(c)` for every empty cell where `side` makes a four, in cell order.
template <typename F>
inline void for_each_four_cell(const position& pos, int32_t side, F f) {
    for (int32_t w = 0; w < cell_words; ++w) {
        for (uint64_t bits = pos.four_cells[side][w]; bits != 0; bits &= bits - 1)
            f(w * 64 + __builtin_ctzll(bits));
    }
}

// The first empty board cell, in x-major order, for which `f(c)` holds, or -1.
template <typename F>
inline int32_t first_cell_where(const position& pos, F f) {
    for (int32_t x = 0; x < pos.size; ++x) {
        for (int32_t y = 0; y < pos.size; ++y) {
            const int32_t c = cell_at(x, y);
            if (pos.stone[c] == empty_stone && f(c)) return c;
        }
    }
    return -1;
}

// The first empty cell the side to move may play, near a stone if one is;
// the first empty cell if it may play none (the board is not full).
int32_t first_allowed_cell(const position& pos);

// The last cell played since the position was set, or -1.
inline int32_t last_move(const position& pos) {
    return pos.move_count > 0 ? pos.moves[pos.move_count - 1] : -1;
}

// The Zobrist keys, drawn once from a fixed seed.
uint64_t zobrist(int32_t side, int32_t c);
uint64_t side_key();

}  // namespace mavik::strong
