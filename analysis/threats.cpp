/*
 * Picks forcing moves out of the presorted working lists and appends them to the caller's output.
 * The two checks for the mover filter the own fours by their stored rating, and the double-threat
 * check also rates cells along the four's line. The reply check picks one opponent threat, walks
 * one or two lines through it and gathers the cells that answer it. Board and lists are only read,
 * so results pass on through `output` and the returned flag alone.
 */
#include "analysis/threats.h"

#include "analysis/raters.h"

namespace mavik {

namespace {

// Calls visit(x, y) for every cell of the line of `direction` centred on
// (x, y) that lies on the board and is empty, in line order.
template <typename Visit>
void walk_line(const position& p, int32_t x, int32_t y, int32_t direction, Visit visit) {
    const direction_step step = direction_steps[direction];
    for (int32_t i = 0; i < line_length; ++i) {
        // Index 5 is the centre cell itself, so the walk starts five steps before it: with x = 7
        // and dx = 1, i = 0 gives column 2.
        const int32_t cx = x + (i - 5) * step.dx;
        const int32_t cy = y + (i - 5) * step.dy;
        // The bounds test must come first, since its short circuit keeps coordinates off the board
        // from indexing `cells`.
        if (in_square(p, cx, cy) && p.cells[cell_index(cx, cy)] == 0) visit(cx, cy);
    }
}

// Of the three directions other than `first`, the one whose line through the
// cell gives the opponent the most stones in a window, then the most such
// windows, then the lowest index.
template <typename Rater>
int32_t second_direction(const Rater& rater, const move_entry& cell, int32_t threat_player,
                         int32_t& second_k) {
    int32_t best = -1;
    int32_t best_windows = 0;
    second_k = -1;
    for (int32_t d = 0; d < 4; ++d) {
        if (d == cell.rating.direction) continue;
        int32_t windows = 0;
        const int32_t k = rater.line_windows(cell.x, cell.y, d, threat_player, windows);
        // `best < 0` accepts the first direction tried whatever its k, so the result is never -1.
        // Strict comparisons leave a full tie with the lower index: with direction 0 skipped and
        // (k, windows) of (2, 1), (2, 3), (2, 3) for 1 to 3, direction 2 wins.
        if (best < 0 || k > second_k || (k == second_k && windows > best_windows)) {
            best = d;
            second_k = k;
            best_windows = windows;
        }
    }
    return best;
}

}  // namespace

bool own_open_fours(const working_lists& lists, ts& output) {
    const int32_t before = output.count;
    for (int32_t i = 0; i < lists.own_four_count; ++i) {
        const move_entry& entry = lists.own_moves.entries[i];
        // A best run that occurs in at least two windows marks the four as open; a single window
        // does not qualify.
        if (entry.rating.run_windows >= 2) append_entry(output, entry, tag_four);
    }
    return output.count > before;
}

template <typename Rater>
bool own_double_threats(const Rater& rater, const position& p, int32_t player,
                        const working_lists& lists, ts& output) {
    const int32_t before = output.count;
    for (int32_t i = 0; i < lists.own_four_count; ++i) {
        const move_entry& entry = lists.own_moves.entries[i];
        if (entry.rating.combination != 2) continue;
        // The cells of the four's line where the mover can make a four; the
        // double threat holds only if the opponent can make a four at none.
        cell_list fours;
        // The walk includes the entry's own cell while it is empty, so an opponent four there
        // rejects the entry too.
        walk_line(p, entry.x, entry.y, entry.rating.direction, [&](int32_t x, int32_t y) {
            if (rater.rate(x, y, player).best_run == 3) uloz_tah_t(x, y, fours.cells, fours.count);
        });
        bool rejected = false;
        for (int32_t j = 0; j < fours.count && !rejected; ++j) {
            rejected =
                rater.rate(fours.cells[j].x, fours.cells[j].y, opponent(player)).best_run == 3;
        }
        if (!rejected) append_entry(output, entry, tag_four);
    }
    return output.count > before;
}

template <typename Rater>
bool reply_to_threats(const Rater& rater, const position& p, int32_t player,
                      const working_lists& lists, ts& output) {
    const int32_t threat_player = opponent(player);

    // Selection: an open-four cell of the opponent, else a double-threat cell.
    int32_t chosen = -1;
    // How many lines through the chosen cell are searched for defences.
    int32_t lines = 0;
    int32_t first_double = -1;
    int32_t double_count = 0;
    for (int32_t i = 0; i < lists.opponent_four_count; ++i) {
        const move_entry& entry = lists.opponent_moves.entries[i];
        if (entry.rating.combination == 2) {
            if (first_double < 0) first_double = i;
            ++double_count;
        }
        if (entry.rating.run_windows >= 2) {
            chosen = i;
            lines = 1;
            // An open four outranks any double threat, so the doubles counted so far no longer
            // matter.
            break;
        }
    }
    if (chosen < 0) {
        // With several double threats only the first one's main line is searched; a lone one has
        // both its lines searched.
        if (double_count >= 2) {
            chosen = first_double;
            lines = 1;
        } else if (double_count == 1) {
            chosen = first_double;
            lines = 2;
        } else {
            return false;
        }
    }
    const move_entry& threat_cell = lists.opponent_moves.entries[chosen];

    ts open_four_cells;
    ts four_cells;
    ts three_cells;
    auto collect = [&](int32_t direction, bool take_threes) {
        walk_line(p, threat_cell.x, threat_cell.y, direction, [&](int32_t x, int32_t y) {
            const cell_rating theirs = rater.rate(x, y, threat_player);
            // A cell goes into one list at most per walk, the strongest class first.
            if (theirs.best_run == 3 && theirs.run_windows >= 2) {
                append_rated(open_four_cells, x, y, theirs, tag_defence);
            } else if (theirs.best_run == 3 && theirs.run_windows == 1) {
                append_rated(four_cells, x, y, theirs, tag_defence);
            } else if (take_threes && theirs.best_run == 2 && theirs.run_windows >= 2) {
                append_rated(three_cells, x, y, theirs, tag_defence);
            }
        });
    };
    collect(threat_cell.rating.direction, false);
    if (lines == 2) {
        int32_t second_k = 0;
        const int32_t second = second_direction(rater, threat_cell, threat_player, second_k);
        // Cells that only make an open three count as defences just when the second line holds at
        // most two stones in a window; at k = 3 that line is itself a four and only four cells are
        // taken.
        collect(second, second_k <= 2);
    }

    // Two open-four cells suffice: further ones, and all plain fours, are left out. With one, the
    // plain fours join it; with none, the fours come first and then the threes.
    if (open_four_cells.count >= 2) {
        append_entry(output, open_four_cells.entries[0], tag_defence);
        append_entry(output, open_four_cells.entries[1], tag_defence);
    } else if (open_four_cells.count == 1) {
        append_entry(output, open_four_cells.entries[0], tag_defence);
        for (int32_t i = 0; i < four_cells.count; ++i) {
            append_entry(output, four_cells.entries[i], tag_defence);
        }
    } else {
        for (int32_t i = 0; i < four_cells.count; ++i) {
            append_entry(output, four_cells.entries[i], tag_defence);
        }
        for (int32_t i = 0; i < three_cells.count; ++i) {
            append_entry(output, three_cells.entries[i], tag_defence);
        }
    }
    // The mover's own fours follow the defences in every case, as counter-threats the opponent has
    // to answer.
    for (int32_t i = 0; i < lists.own_four_count; ++i) {
        append_entry(output, lists.own_moves.entries[i], tag_four);
    }
    return true;
}

// The template bodies are visible only in this source file, so other files link against these
// instantiations. A new rater type needs its own pair here.
template bool own_double_threats(const plain_rater&, const position&, int32_t, const working_lists&,
                                 ts&);
template bool own_double_threats(const cached_rater&, const position&, int32_t,
                                 const working_lists&, ts&);
template bool reply_to_threats(const plain_rater&, const position&, int32_t, const working_lists&,
                               ts&);
template bool reply_to_threats(const cached_rater&, const position&, int32_t, const working_lists&,
                               ts&);

}  // namespace mavik
