#include "strong/search.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/output.h"
#include "core/stack_thread.h"
#include "search/clock.h"
#include "search/search_budget.h"
#include "strong/evaluation.h"
#include "strong/search_threads.h"
#include "strong/search_watch.h"
#include "strong/threat_search.h"
#include "strong/trans_table.h"

namespace mavik::strong {

namespace {

// Move ordering: what a stone on the cell makes for the mover, and what it
// takes from the other side.
constexpr std::array<int32_t, class_kinds> attack_score = {
    // none two closed_three two_two closed_three_two three three_plus
    0, 30, 40, 100, 120, 250, 400,
    // four four_plus three_three four_three flex_four five
    300, 600, 1000, 2000, 5000, 10000};
constexpr std::array<int32_t, class_kinds> defence_score = {0,   20,  25,  60,   80,   200, 300,
                                                            150, 300, 800, 1500, 3000, 8000};

constexpr int32_t leaf_vcf_nodes = 15;
constexpr int32_t leaf_vcf_fours = 12;
// From this depth a node first asks whether the other side wins by fours.
constexpr int32_t defence_depth = 2;
constexpr int32_t defence_vcf_nodes = 30;
constexpr int32_t root_vcf_nodes = 40000;
constexpr int32_t root_vcf_fours = 30;
constexpr int32_t root_vct_nodes = 20000;
constexpr int32_t root_vct_threats = 10;
constexpr int32_t safe_move_tries = 4;
constexpr int64_t safe_move_nodes = 20000;
constexpr int32_t deepest_quiescence = -4;
constexpr int32_t aspiration_delta = 40;
constexpr int32_t futility_depth = 3;
constexpr int32_t threat_prune_depth = 3;
constexpr int32_t threat_moves = 4;
constexpr int32_t futility_margin = 120;
constexpr double reduction_divisor = 1.2;
constexpr int32_t min_reduction_depth = 2;
constexpr int32_t null_move_depth = 3;
constexpr int32_t root_reduction_depth = 3;
constexpr int32_t root_reduction_index = 4;
constexpr int64_t clock_check_nodes = 1024;
constexpr int64_t iteration_start_share = 100;  // percent of the optimum
// Nodes between two looks at the stop asked for from outside and at the
// watch's tick.
constexpr int64_t watch_poll_nodes = 256;

struct searcher {
    position* pos = nullptr;
    search_limits limits{};
    int64_t nodes = 0;
    int64_t next_clock_check = clock_check_nodes;
    bool stoppable = false;  // the first iteration always completes
    bool stop = false;
    // A helper's: set when the calling thread's search stops, the helper's
    // only stop (it has no limits of its own).
    const std::atomic<bool>* halt = nullptr;
    threat_search threats;
    std::array<std::array<int32_t, padded_cells>, 2> history{};
    std::array<std::array<int16_t, 2>, max_ply + 1> killer{};
    std::array<std::array<int16_t, max_ply + 1>, max_ply + 1> pv{};
    std::array<int32_t, max_ply + 1> pv_length{};
    // What the watch is told: the running iteration, the root move being
    // searched and the best move so far with its line.
    bool watched = false;
    int64_t next_poll = watch_poll_nodes;
    int64_t next_tick = 0;
    int32_t iteration = 0;
    int32_t root_move = -1;
    int32_t root_index = -1;
    int32_t root_count = 0;
    int32_t best_move = -1;
    int32_t best_value = 0;
    int32_t best_pv_length = 0;
    std::array<int16_t, watch_pv_most> best_pv{};
};

void report(const searcher& s, watch_event event, int32_t move_value = 0, bool move_exact = false) {
    watch_report r;
    r.event = event;
    r.depth = s.iteration;
    if (s.best_move >= 0) {
        r.best_x = x_of(s.best_move);
        r.best_y = y_of(s.best_move);
    }
    r.value = s.best_value;
    r.pv_length = s.best_pv_length;
    for (int32_t i = 0; i < s.best_pv_length; ++i) {
        r.pv[i].x = static_cast<int8_t>(x_of(s.best_pv[i]));
        r.pv[i].y = static_cast<int8_t>(y_of(s.best_pv[i]));
    }
    r.nodes = s.nodes;
    r.elapsed_ms = read_clock() - s.limits.start_tick;
    if (s.root_move >= 0) {
        r.move_x = x_of(s.root_move);
        r.move_y = y_of(s.root_move);
    }
    r.move_index = s.root_index;
    r.move_count = s.root_count;
    r.move_value = move_value;
    r.move_exact = move_exact;
    watch.hook(watch.context, r);
}

// Records the best move so far for the watch; its line is the root's
// principal variation when that begins with the move.
void set_watch_best(searcher& s, int32_t move, int32_t value) {
    s.best_move = move;
    s.best_value = value;
    if (s.pv_length[0] > 0 && s.pv[0][0] == move) {
        s.best_pv_length = std::min(s.pv_length[0], watch_pv_most);
        for (int32_t i = 0; i < s.best_pv_length; ++i)
            s.best_pv[i] = s.pv[0][i];
    } else {
        s.best_pv_length = 1;
        s.best_pv[0] = static_cast<int16_t>(move);
    }
}

// The look at the stop from outside (honoured once the first iteration
// is done) and at the watch's tick.
[[gnu::noinline]] void poll_watch(searcher& s) {
    s.next_poll = s.nodes + watch_poll_nodes;
    if (s.stoppable && search_stop_requested()) s.stop = true;
    if (s.watched && watch.tick_ms > 0) {
        const int64_t now = read_clock();
        if (now >= s.next_tick) {
            s.next_tick = now + watch.tick_ms;
            report(s, watch_event::tick);
        }
    }
}

void check_stop(searcher& s) {
    if (s.nodes >= s.next_poll) [[unlikely]]
        poll_watch(s);
    if (!s.stoppable) return;
    if (s.halt != nullptr) {
        if (s.halt->load(std::memory_order_relaxed)) s.stop = true;
        return;
    }
    if (s.nodes >= s.limits.node_limit) s.stop = true;
    if (s.limits.stop_tick != no_deadline && s.nodes >= s.next_clock_check) {
        s.next_clock_check = s.nodes + clock_check_nodes;
        if (read_clock() >= s.limits.stop_tick) s.stop = true;
    }
}

// A move that makes a four, an open three or two open twos, or takes a
// point where the other side would make an open three, an open four or a
// five, is searched in full: threat sequences are read through them. Any
// other may be reduced or pruned late in the list.
bool is_quiet(const position& pos, int32_t c, int32_t me) {
    const uint8_t mine = pos.cells[c].cls[me];
    const uint8_t theirs = pos.cells[c].cls[me ^ 1];
    return !makes_four(mine) && !makes_three(mine) && mine != c_two_two && mine != c_five &&
           !makes_three(theirs) && theirs != c_flex_four && theirs != c_five;
}

// A move that makes a four or five, or takes the other side's five or open
// four point.
bool is_forcing(const position& pos, int32_t c, int32_t me) {
    const uint8_t mine = pos.cells[c].cls[me];
    const uint8_t theirs = pos.cells[c].cls[me ^ 1];
    return makes_four(mine) || mine == c_five || theirs == c_flex_four || theirs == c_five;
}

// Whether `side` has a cell where a stone makes an open three or more.
bool can_make_three(const position& pos, int32_t side) {
    for (int32_t k = 0; k < class_kinds; ++k) {
        if (makes_three(static_cast<uint8_t>(k)) && pos.class_count[side][k] > 0) return true;
    }
    return false;
}

int32_t move_score(const searcher& s, int32_t c, int32_t me, int32_t ply, int32_t tt_move) {
    const position& pos = *s.pos;
    if (c == tt_move) return 1 << 30;
    int32_t score = attack_score[pos.cells[c].cls[me]] + defence_score[pos.cells[c].cls[me ^ 1]] +
                    (pos.cells[c].value[me] + pos.cells[c].value[me ^ 1]) / 2;
    if (c == s.killer[ply][0] || c == s.killer[ply][1]) score += 150;
    return score + std::min(s.history[me][c] / 64, 400);
}

struct move_list {
    int32_t n = 0;
    std::array<int16_t, board_cells> cell;
    std::array<int32_t, board_cells> score;
};

void sort_moves(searcher& s, move_list& list, int32_t ply, int32_t tt_move);

// The moves of a node; `with_fours`: facing an open three, also the fours
// that answer it with a threat of their own (the quiescence leaves them to
// the threat search).
void generate(searcher& s, move_list& list, int32_t ply, int32_t tt_move, bool with_fours) {
    position& pos = *s.pos;
    const int32_t me = pos.side_to_move;
    list.n = 0;
    if (has(pos, me ^ 1, c_flex_four)) {
        list.n = three_answers(pos, me ^ 1, with_fours, list.cell.data());
    } else {
        for (int32_t x = 0; x < pos.size; ++x) {
            for (int32_t y = 0; y < pos.size; ++y) {
                const int32_t c = cell_at(x, y);
                if (pos.stone[c] == empty_stone && pos.near[c] > 0 && !forbidden_for(pos, c, me))
                    list.cell[list.n++] = static_cast<int16_t>(c);
            }
        }
    }
    sort_moves(s, list, ply, tt_move);
}

// Orders the list best first; equal scores keep their order.
void sort_moves(searcher& s, move_list& list, int32_t ply, int32_t tt_move) {
    const int32_t me = s.pos->side_to_move;
    for (int32_t i = 0; i < list.n; ++i)
        list.score[i] = move_score(s, list.cell[i], me, ply, tt_move);
    for (int32_t i = 1; i < list.n; ++i) {
        const int16_t c = list.cell[i];
        const int32_t v = list.score[i];
        int32_t j = i;
        for (; j > 0 && list.score[j - 1] < v; --j) {
            list.cell[j] = list.cell[j - 1];
            list.score[j] = list.score[j - 1];
        }
        list.cell[j] = c;
        list.score[j] = v;
    }
}

// Whether the side waiting would win by fours if the mover passed; its
// winning line is then in the threat search's line.
bool other_wins_by_fours(searcher& s) {
    position& pos = *s.pos;
    pass(pos);
    bool wins = false;
    if (fours_promise_win(pos)) {
        s.threats.node_limit = std::min(s.nodes + defence_vcf_nodes, s.limits.node_limit);
        wins = find_vcf(pos, s.threats, leaf_vcf_fours) > 0;
    }
    pass(pos);
    return wins;
}

// The moves that may stop the other side's win by fours: the mover's own
// fours and the cells of the winning line (its fours and their blocks).
void generate_vcf_defences(searcher& s, move_list& list, int32_t ply, int32_t tt_move) {
    position& pos = *s.pos;
    const int32_t me = pos.side_to_move;
    list.n = 0;
    std::array<bool, padded_cells> listed{};
    for_each_four_cell(pos, me, [&](int32_t c) {
        listed[c] = true;
        list.cell[list.n++] = static_cast<int16_t>(c);
    });
    for (int32_t i = 0; i < s.threats.line_length; ++i) {
        const int32_t c = s.threats.line[i];
        if (pos.stone[c] != empty_stone || listed[c] || forbidden_for(pos, c, me)) continue;
        listed[c] = true;
        list.cell[list.n++] = static_cast<int16_t>(c);
    }
    sort_moves(s, list, ply, tt_move);
}

// Appends to the defences of a line the node's other moves, in order.
void append_other_moves(searcher& s, move_list& list, int32_t ply, int32_t tt_move) {
    move_list others;
    generate(s, others, ply, tt_move, true);
    std::array<bool, padded_cells> listed{};
    for (int32_t i = 0; i < list.n; ++i)
        listed[list.cell[i]] = true;
    for (int32_t i = 0; i < others.n; ++i) {
        if (listed[others.cell[i]]) continue;
        list.cell[list.n] = others.cell[i];
        list.score[list.n++] = others.score[i];
    }
}

void set_pv(searcher& s, int32_t ply, int32_t move) {
    s.pv[ply][0] = static_cast<int16_t>(move);
    const int32_t n = std::min(s.pv_length[ply + 1], max_ply - ply - 1);
    for (int32_t i = 0; i < n; ++i)
        s.pv[ply][i + 1] = s.pv[ply + 1][i];
    s.pv_length[ply] = n + 1;
}

// Late moves are searched less deep, the later and the deeper the more:
// log(depth) * log(index) / reduction_divisor plies for a quiet move.
struct reduction_table {
    std::array<std::array<int8_t, 64>, 64> plies{};
    reduction_table() {
        for (int32_t d = 1; d < 64; ++d) {
            for (int32_t i = 1; i < 64; ++i)
                plies[d][i] =
                    static_cast<int8_t>(std::log(d) * std::log(i) / reduction_divisor + 0.5);
        }
    }
};

// How far a move may be reduced: a four, or a block of a four or five, is
// never reduced; a move that makes or stops an open three (and a killer or
// the table's move) a ply less than a quiet one, and every move of a
// principal-variation node a ply less again. A reduced move that raises
// alpha is searched again at full depth.
enum class move_kind { forcing, threat, quiet };

move_kind kind_of(const position& pos, int32_t c, int32_t me) {
    if (is_forcing(pos, c, me)) return move_kind::forcing;
    const uint8_t mine = pos.cells[c].cls[me];
    const uint8_t theirs = pos.cells[c].cls[me ^ 1];
    if (makes_three(mine) || mine == c_two_two || makes_three(theirs)) return move_kind::threat;
    return move_kind::quiet;
}

int32_t reduction(int32_t depth, int32_t index, move_kind kind, bool pv_node) {
    static const reduction_table table;
    if (kind == move_kind::forcing || depth < min_reduction_depth || index < 2) return 0;
    int32_t r = table.plies[std::min(depth, 63)][std::min(index, 63)];
    if (kind == move_kind::threat) --r;
    if (pv_node) --r;
    return std::clamp(r, 0, depth - 1);
}

int32_t search(searcher& s, int32_t depth, int32_t alpha, int32_t beta, int32_t ply, bool pv_node) {
    position& pos = *s.pos;
    s.pv_length[ply] = 0;
    if (s.stop) return 0;
    ++s.nodes;
    check_stop(s);
    if (s.stop) return 0;
    const int32_t me = pos.side_to_move;
    const int32_t other = me ^ 1;
    if (has(pos, me, c_five)) return win_in(ply + 1);
    if (has(pos, other, c_five)) {
        if (pos.class_count[other][c_five] >= 2) return loss_in(ply + 2);
        if (ply >= max_ply - 2) return evaluate(pos);
        const int32_t block = find_five_point(pos, other, last_move(pos));
        if (forbidden_for(pos, block, me)) return loss_in(ply + 2);
        play(pos, block);
        const int32_t v = -search(s, depth, -beta, -alpha, ply + 1, pv_node);
        undo(pos);
        if (!s.stop) set_pv(s, ply, block);
        return v;
    }
    if (has(pos, me, c_flex_four)) return win_in(ply + 3);
    if (pos.stone_total >= pos.size * pos.size) return 0;
    if (ply >= max_ply - 4) return evaluate(pos);
    alpha = std::max(alpha, loss_in(ply));
    beta = std::min(beta, win_in(ply + 1));
    if (alpha >= beta) return alpha;

    const bool threatened = has(pos, other, c_flex_four);
    if (depth <= 0) {
        // A leaf that holds beta as it stands needs no search for a win by
        // fours: the bound holds either way (most of the leaves' threat
        // nodes went to such proofs). Not when facing an open three, which
        // the evaluation cannot answer.
        const int32_t stand = evaluate(pos);
        if (!pv_node && !threatened && stand >= beta) return stand;
        if (fours_promise_win(pos)) {
            s.threats.node_limit = std::min(s.nodes + leaf_vcf_nodes, s.limits.node_limit);
            const int32_t r = find_vcf(pos, s.threats, leaf_vcf_fours);
            if (r > 0) return win_in(ply + r);
        }
        if (!threatened || depth <= deepest_quiescence) return stand;
    }

    int32_t tt_move = -1;
    if (depth > 0) {
        tt_entry e;
        if (probe(pos.hash, e)) {
            tt_move = e.move;
            const int32_t v = value_from_table(e.value, ply);
            if (!pv_node && e.depth >= depth &&
                (e.bound == exact_bound || (e.bound == lower_bound && v >= beta) ||
                 (e.bound == upper_bound && v <= alpha))) {
                return v;
            }
        }
    }

    const int32_t static_value = depth > 0 && !pv_node ? evaluate(pos) : 0;
    // A stone never hurts its side: if passing still holds beta, so does a
    // move. Not while the other side can make an open three: after a pass
    // the shallower search would miss the threats it starts.
    if (!pv_node && !threatened && depth >= null_move_depth && !is_proven(beta) &&
        static_value >= beta && !can_make_three(pos, other)) {
        pass(pos);
        const int32_t v = -search(s, depth - 1 - depth / 3 - 1, -beta, -beta + 1, ply + 1, false);
        pass(pos);
        if (s.stop) return 0;
        if (v >= beta && !is_proven(v)) return v;
    }

    move_list list;
    bool only_defences = depth >= defence_depth && !threatened && other_wins_by_fours(s);
    if (only_defences) {
        generate_vcf_defences(s, list, ply, tt_move);
    } else {
        generate(s, list, ply, tt_move, depth > 0);
    }
    if (list.n == 0) {
        if (depth <= 0 && threatened) return evaluate(pos);  // only fours might answer
        return threatened ? loss_in(ply + 4) : 0;
    }

    const int32_t alpha_in = alpha;
    int32_t best = -win_value - 1;
    int32_t best_move = -1;
    for (int32_t i = 0; i < list.n; ++i) {
        const int32_t m = list.cell[i];
        const bool quiet = !threatened && m != tt_move && m != s.killer[ply][0] &&
                           m != s.killer[ply][1] && is_quiet(pos, m, me);
        // Moves are left out only beside one that escapes a proven loss:
        // a loss proven over some of the moves is no proof.
        if (quiet && !pv_node && depth > 0 && i > 0 && best > -proven_value) {
            if (i >= 5 + depth * depth) continue;
            if (depth <= futility_depth && static_value + futility_margin * depth <= alpha)
                continue;
        }
        // Near the horizon only the first few of the other moves that are
        // not forcing (threes, blocks of threes, killers), in order, are
        // searched: most of the tree went to them. Left out only beside a
        // move that escapes a proven loss, as above.
        if (!quiet && !threatened && !pv_node && depth > 0 && depth <= threat_prune_depth &&
            i >= threat_moves + 2 * depth && best > -proven_value && m != tt_move &&
            !is_forcing(pos, m, me))
            continue;
        // The answers to an open three are few: they cost no depth, so the
        // search reads threat sequences twice as far.
        const int32_t next = threatened && depth > 0 ? depth : depth - 1;
        // Killers and the table's move are reduced as threats.
        const move_kind kind = quiet                                       ? move_kind::quiet
                               : kind_of(pos, m, me) == move_kind::forcing ? move_kind::forcing
                                                                           : move_kind::threat;
        const int32_t r =
            depth > 0 && !threatened && i > 0 ? reduction(depth, i, kind, pv_node) : 0;
        play(pos, m);
        int32_t v;
        if (i == 0) {
            v = -search(s, next, -beta, -alpha, ply + 1, pv_node);
        } else {
            v = -search(s, next - r, -alpha - 1, -alpha, ply + 1, false);
            if (v > alpha && r > 0) v = -search(s, next, -alpha - 1, -alpha, ply + 1, false);
            if (v > alpha && v < beta && pv_node)
                v = -search(s, next, -beta, -alpha, ply + 1, true);
        }
        undo(pos);
        if (s.stop) return 0;
        if (v > best) {
            best = v;
            best_move = m;
            if (v > alpha) {
                alpha = v;
                set_pv(s, ply, m);
                if (v >= beta) {
                    if (quiet && depth > 0) {
                        s.history[me][m] += depth * depth;
                        if (s.killer[ply][0] != m) {
                            s.killer[ply][1] = s.killer[ply][0];
                            s.killer[ply][0] = static_cast<int16_t>(m);
                        }
                    }
                    break;
                }
            }
        }
        if (only_defences && i + 1 == list.n && best <= -proven_value) {
            // Every move on the line lost; one elsewhere may still stop it
            // (a stone that turns one of the forced blocks into a four).
            only_defences = false;
            append_other_moves(s, list, ply, tt_move);
        }
    }
    // Below the horizon the side facing an open three tries only its blocks:
    // when every block loses, its fours, left out, may still save it, so the
    // loss is not proven.
    if (depth <= 0 && best <= -proven_value && can_make_four(pos)) best = -heuristic_bound;
    if (depth > 0) {
        const uint8_t bound = best >= beta      ? lower_bound
                              : best > alpha_in ? exact_bound
                                                : upper_bound;
        store(pos.hash, value_to_table(best, ply), best_move, depth, bound);
    }
    return best;
}

struct root_state {
    move_list list;
    int32_t best_index = 0;
    int32_t completed = 0;
};

// One iteration at the root in the window (alpha, beta); the best move is
// moved to the front of the list.
int32_t search_root(searcher& s, root_state& root, int32_t depth, int32_t alpha, int32_t beta) {
    position& pos = *s.pos;
    const int32_t alpha_in = alpha;
    int32_t best = -win_value - 1;
    root.best_index = 0;
    root.completed = 0;
    s.pv_length[0] = 0;
    for (int32_t i = 0; i < root.list.n; ++i) {
        const int32_t m = root.list.cell[i];
        if (s.watched) {
            s.root_move = m;
            s.root_index = i;
            s.root_count = root.list.n;
            report(s, watch_event::root_move_started);
        }
        // Late quiet moves at the root are searched a ply less first, and
        // again at full depth if they rise above alpha.
        const bool facing_three = has(pos, pos.side_to_move ^ 1, c_flex_four);
        const int32_t r = depth >= root_reduction_depth && i >= root_reduction_index &&
                                  !facing_three && is_quiet(pos, m, pos.side_to_move)
                              ? 1
                              : 0;
        play(pos, m);
        int32_t v;
        if (i == 0) {
            v = -search(s, depth - 1, -beta, -alpha, 1, true);
        } else {
            v = -search(s, depth - 1 - r, -alpha - 1, -alpha, 1, false);
            if (v > alpha && r > 0 && !s.stop)
                v = -search(s, depth - 1, -alpha - 1, -alpha, 1, false);
            if (v > alpha && v < beta && !s.stop) v = -search(s, depth - 1, -beta, -alpha, 1, true);
        }
        undo(pos);
        if (s.stop) break;
        ++root.completed;
        const int32_t alpha_before = alpha;
        if (v > best) {
            best = v;
            root.best_index = i;
            if (v > alpha) {
                alpha = v;
                set_pv(s, 0, m);
                if (s.watched) set_watch_best(s, m, v);
            }
        }
        if (s.watched) {
            report(s,
                   v <= -proven_value && v < beta ? watch_event::root_move_lost
                                                  : watch_event::root_move_done,
                   v, v > alpha_before && v < beta);
        }
        if (v >= beta) break;
    }
    // A move goes to the front only if it rose above the window: when every
    // move failed low, their values are bounds, none better than the first.
    const int32_t b = best > alpha_in ? root.best_index : 0;
    std::rotate(root.list.cell.begin(), root.list.cell.begin() + b, root.list.cell.begin() + b + 1);
    std::rotate(root.list.score.begin(), root.list.score.begin() + b,
                root.list.score.begin() + b + 1);
    return best;
}

// One iteration: from depth 4 in a window around `guess` (the previous
// iteration's value) unless that is proven, widened as the value falls
// outside it, until the value falls inside or the search stops.
int32_t search_iteration(searcher& s, root_state& root, int32_t depth, int32_t guess) {
    int32_t alpha = -win_value - 1;
    int32_t beta = win_value + 1;
    int32_t delta = aspiration_delta;
    if (depth >= 4 && !is_proven(guess)) {
        alpha = guess - delta;
        beta = guess + delta;
    }
    int32_t v = 0;
    for (;;) {
        v = search_root(s, root, depth, alpha, beta);
        if (s.stop) break;
        if (v <= alpha) {
            alpha = std::max(-win_value - 1, alpha - delta);
            delta *= 2;
        } else if (v >= beta) {
            beta = std::min(win_value + 1, beta + delta);
            delta *= 2;
        } else {
            break;
        }
        if (delta > 2000) {
            alpha = -win_value - 1;
            beta = win_value + 1;
        }
    }
    return v;
}

// The helpers of one search and what they share beside the table: the
// stop, and the depth each thread is searching (0 for the calling thread,
// 1 on for the helpers), by which a helper picks its next.
struct helper_pool {
    std::atomic<bool> halt{false};
    int32_t threads = 1;
    std::vector<std::atomic<int32_t>> depth;
    // The deepest iteration a helper completed (done_depth 0: none yet):
    // its move, value and line, which the calling thread plays when it
    // completed no iteration as deep itself.
    std::mutex done_lock;
    int32_t done_depth = 0;
    int32_t done_move = -1;
    int32_t done_value = 0;
    int32_t done_pv_length = 0;
    std::array<int16_t, max_ply + 1> done_pv{};
};

void record_done(helper_pool& pool, int32_t depth, int32_t move, int32_t value, const searcher& s) {
    const std::lock_guard<std::mutex> lock(pool.done_lock);
    if (depth <= pool.done_depth) return;
    pool.done_depth = depth;
    pool.done_move = move;
    pool.done_value = value;
    pool.done_pv_length = s.pv_length[0];
    std::copy(s.pv[0].begin(), s.pv[0].begin() + s.pv_length[0], pool.done_pv.begin());
}

// Whether a helper proved the move's value deeper than `depth`.
bool helper_proved(helper_pool& pool, int32_t depth) {
    const std::lock_guard<std::mutex> lock(pool.done_lock);
    return pool.done_depth > depth && is_proven(pool.done_value);
}

// A helper's own memory beside its stack: the table's sizing sets aside
// strong_helper_bytes a helper for it and the megabyte of stack the search
// uses at most (about 6 KB a ply at max_ply plies in a release build).
static_assert(sizeof(position) + sizeof(searcher) +
                      (size_t{1} << threat_table_bits) * sizeof(threat_entry) + (size_t{1} << 20) <=
                  static_cast<size_t>(strong_helper_bytes),
              "a helper's memory exceeds its share");

struct helper {
    helper_pool* pool = nullptr;
    int32_t index = 0;
    int32_t last_depth = 0;
    std::unique_ptr<position> pos;
    std::unique_ptr<searcher> s;
    root_state root;
    stack_thread thread;
};

// A helper's next depth after `last`: the next one that fewer than half of
// the other threads already search or pass, so that the threads spread
// over two or three depths and each fills the table a little ahead of the
// calling thread.
int32_t next_helper_depth(const helper_pool& pool, int32_t index, int32_t last) {
    for (int32_t d = last + 1;; ++d) {
        int32_t deeper = 0;
        for (int32_t t = 0; t < pool.threads; ++t) {
            if (t != index && pool.depth[t].load(std::memory_order_relaxed) >= d) ++deeper;
        }
        if (2 * deeper < pool.threads) return d;
    }
}

void run_helper(void* argument) {
    helper& h = *static_cast<helper*>(argument);
    int32_t value = 0;
    int32_t depth = 0;
    for (;;) {
        depth = next_helper_depth(*h.pool, h.index, depth);
        if (depth > h.last_depth) break;
        h.pool->depth[h.index].store(depth, std::memory_order_relaxed);
        const int32_t v = search_iteration(*h.s, h.root, depth, value);
        if (h.s->stop) break;
        record_done(*h.pool, depth, h.root.list.cell[0], v, *h.s);
        if (is_proven(v)) break;
        value = v;
    }
}

// The helpers of a search, from start to the join: stopped and joined when
// the search ends, however it ends.
struct helper_group {
    helper_pool pool;
    std::vector<std::unique_ptr<helper>> helpers;

    bool running() const { return !helpers.empty(); }

    // Starts threads - 1 helpers on the root of `main` (whose root threat
    // searches are done); a helper whose thread the system refuses is left
    // out.
    void start(const searcher& main, const root_state& root, int32_t threads, int32_t last_depth) {
        pool.threads = threads;
        pool.depth = std::vector<std::atomic<int32_t>>(static_cast<size_t>(threads));
        for (int32_t i = 1; i < threads; ++i) {
            auto h = std::make_unique<helper>();
            h->pool = &pool;
            h->index = i;
            h->last_depth = last_depth;
            h->pos = std::make_unique<position>(*main.pos);
            h->s = std::make_unique<searcher>();
            searcher& s = *h->s;
            s.pos = h->pos.get();
            s.limits = main.limits;
            s.limits.node_limit = no_node_limit;
            s.limits.stop_tick = no_deadline;
            s.limits.notices = false;
            s.limits.threads = 1;
            s.stoppable = true;
            s.halt = &pool.halt;
            s.threats.nodes = &s.nodes;
            h->root = root;
            if (start_stack_thread(h->thread, helper_stack_bytes, run_helper, h.get()))
                helpers.push_back(std::move(h));
        }
    }

    // Stops and joins the helpers; their nodes.
    int64_t stop() {
        pool.halt.store(true, std::memory_order_relaxed);
        int64_t nodes = 0;
        for (const auto& h : helpers) {
            join_stack_thread(h->thread);
            nodes += h->s->nodes;
        }
        helpers.clear();
        return nodes;
    }

    ~helper_group() { stop(); }
};

// The tail of an iteration's line: partial, the win or loss distance, the
// principal variation (from `move`, which leads it unless the line is
// the move alone).
std::string describe(const searcher& s, int32_t move, int32_t value, bool partial) {
    std::string text;
    const auto add_cell = [&](int32_t c) {
        text += ' ';
        text += std::to_string(x_of(c));
        text += ',';
        text += std::to_string(y_of(c));
    };
    if (partial) text += " partial";
    if (value >= proven_value) text += " win in " + std::to_string(win_value - value);
    if (value <= -proven_value) text += " loss in " + std::to_string(value + win_value);
    text += " pv";
    if (s.pv_length[0] == 0 || s.pv[0][0] != move) {
        add_cell(move);
    } else {
        for (int32_t i = 0; i < s.pv_length[0]; ++i)
            add_cell(s.pv[0][i]);
    }
    return text;
}

void write_depth(const searcher& s, int32_t depth, int32_t value, int32_t move,
                 const std::string& tail) {
    if (!s.limits.notices) return;
    write_out("MESSAGE Depth %d value %d move %d,%d nodes %lld time %lld ms%s\n", depth, value,
              x_of(move), y_of(move), static_cast<long long>(s.nodes),
              static_cast<long long>(read_clock() - s.limits.start_tick), tail.c_str());
    flush_out();
}

// Whether the side to move wins by threats, within `nodes`.
bool wins_by_threats(searcher& s, int64_t nodes) {
    position& pos = *s.pos;
    s.threats.node_limit = s.nodes + nodes / 2;
    if (can_make_four(pos) && find_vcf(pos, s.threats, root_vcf_fours) > 0) return true;
    s.threats.node_limit = s.nodes + nodes / 2;
    return find_vct(pos, s.threats, root_vct_threats) > 0;
}

// The move to play: the search's choice, unless the other side then wins by
// threats the search did not read to the end; then the next in the root's
// order that leaves no such win, if one is found among the first few.
int32_t safe_move(searcher& s, root_state& root, int32_t chosen) {
    if (search_stop_requested()) return chosen;
    position& pos = *s.pos;
    int32_t tried = 0;
    for (int32_t i = -1; i < root.list.n && tried < safe_move_tries; ++i) {
        const int32_t m = i < 0 ? chosen : root.list.cell[i];
        if (i >= 0 && m == chosen) continue;
        ++tried;
        play(pos, m);
        const bool loses = wins_by_threats(s, safe_move_nodes);
        undo(pos);
        if (!loses) return m;
    }
    return chosen;
}

}  // namespace

int32_t root_candidates(position& pos, int16_t* out, int32_t most) {
    auto s = std::make_unique<searcher>();
    s->pos = &pos;
    root_state root;
    generate(*s, root.list, 0, -1, true);
    const int32_t n = std::min(root.list.n, most);
    std::copy(root.list.cell.begin(), root.list.cell.begin() + n, out);
    return n;
}

search_result search_position(position& pos, const search_limits& limits) {
    return search_position(pos, limits, nullptr, 0);
}

search_result search_position(position& pos, const search_limits& limits, const int16_t* excluded,
                              int32_t excluded_count) {
    auto s = std::make_unique<searcher>();
    s->pos = &pos;
    s->limits = limits;
    s->threats.nodes = &s->nodes;
    s->threats.stop_tick = limits.stop_tick;
    s->watched = watch.hook != nullptr;
    if (s->watched) s->next_tick = limits.start_tick + watch.tick_ms;
    new_table_age();

    root_state root;
    generate(*s, root.list, 0, -1, true);
    if (root.list.n == 0) {
        // Facing an open three (or a double four point) with no answer: the
        // loss is proven; block one of its points, or (black under renju,
        // whose every such point is forbidden) play the first allowed cell.
        const int32_t me = pos.side_to_move;
        const int32_t move = first_cell_where(pos, [&](int32_t c) {
            return pos.cells[c].cls[me ^ 1] == c_flex_four && !forbidden_for(pos, c, me);
        });
        const int32_t fallback = move >= 0 ? move : first_allowed_cell(pos);
        write_depth(*s, 0, loss_in(4), fallback, describe(*s, fallback, loss_in(4), false));
        if (s->watched) {
            set_watch_best(*s, fallback, loss_in(4));
            report(*s, watch_event::iteration_done);
        }
        return search_result{fallback, loss_in(4), 0, 0};
    }
    if (excluded_count > 0) {
        const int16_t* excluded_end = excluded + excluded_count;
        const auto left_out = [&](int32_t c) {
            return std::find(excluded, excluded_end, c) != excluded_end;
        };
        int32_t kept = 0;
        for (int32_t i = 0; i < root.list.n; ++i) {
            if (left_out(root.list.cell[i])) continue;
            root.list.cell[kept] = root.list.cell[i];
            root.list.score[kept++] = root.list.score[i];
        }
        root.list.n = kept;
        if (kept == 0) return search_result{-1, 0, 0, 0};
    }
    const auto at_root = [&](int32_t c) {
        return std::find(root.list.cell.begin(), root.list.cell.begin() + root.list.n, c) !=
               root.list.cell.begin() + root.list.n;
    };

    // A win by threats found at the root is played at once.
    int32_t threat_plies = 0;
    if (can_make_four(pos)) {
        s->threats.node_limit = std::min<int64_t>(root_vcf_nodes, limits.node_limit);
        threat_plies = find_vcf(pos, s->threats, root_vcf_fours);
    }
    if (threat_plies == 0 && !has(pos, pos.side_to_move ^ 1, c_flex_four)) {
        s->threats.node_limit = s->nodes + std::min<int64_t>(root_vct_nodes, limits.node_limit);
        threat_plies = find_vct(pos, s->threats, root_vct_threats);
    }
    if (threat_plies > 0 && (excluded_count == 0 || at_root(s->threats.line[0]))) {
        const int32_t move = s->threats.line[0];
        s->pv_length[0] = s->threats.line_length;
        for (int32_t i = 0; i < s->threats.line_length; ++i)
            s->pv[0][i] = s->threats.line[i];
        const int32_t v = win_in(threat_plies);
        write_depth(*s, 0, v, move, describe(*s, move, v, false));
        if (s->watched) {
            set_watch_best(*s, move, v);
            report(*s, watch_event::iteration_done);
        }
        return search_result{move, v, 0, s->nodes};
    }

    search_result result{root.list.cell[0], 0, 0, 0};
    bool changed_part_way = false;
    depth_history history;
    const int32_t last_depth = std::min(limits.max_depth, deepest_iteration);
    helper_group helpers;
    if (search_threads_built && limits.threads > 1 && last_depth > 1)
        helpers.start(*s, root, limits.threads, last_depth);
    for (int32_t depth = 1; depth <= last_depth; ++depth) {
        if (depth > 1) {
            if (is_proven(result.value) || search_stop_requested()) break;
            if (helpers.running() && helper_proved(helpers.pool, result.depth)) break;
            // A depth is begun while the move has used less than a share of
            // its optimum: a depth cut short still counts if it completed
            // the best move so far.
            const int64_t optimum = adjusted_optimum(limits.plan, history);
            const int64_t elapsed = read_clock() - limits.start_tick;
            if (optimum != no_time_limit && elapsed * 100 > optimum * iteration_start_share) break;
        }
        const int32_t previous_move = root.list.cell[0];
        s->stoppable = depth > 1;
        if (s->watched) {
            s->iteration = depth;
            s->root_move = -1;
            s->root_index = -1;
            s->root_count = root.list.n;
            report(*s, watch_event::iteration_started);
        }
        if (helpers.running()) helpers.pool.depth[0].store(depth, std::memory_order_relaxed);
        const int32_t v = search_iteration(*s, root, depth, result.value);
        if (s->stop) {
            // A stopped iteration counts if it completed the previous best
            // move; a move found better after it is proven better.
            if (root.completed > 0 && root.list.cell[0] != previous_move) {
                result.move = root.list.cell[0];
                result.value = v;
                changed_part_way = true;
            }
            break;
        }
        if (depth > 1) record_depth(history, root.list.cell[0] != result.move, v - result.value);
        result = search_result{root.list.cell[0], v, depth, s->nodes};
        write_depth(*s, depth, v, result.move, describe(*s, result.move, v, false));
        if (s->watched) {
            set_watch_best(*s, result.move, v);
            s->root_move = -1;
            s->root_index = -1;
            report(*s, watch_event::iteration_done);
        }
    }
    const int64_t helper_nodes = helpers.stop();
    // A helper that completed a deeper iteration than this thread decides
    // the move, unless this thread proved its value; its line names it.
    helper_pool& pool = helpers.pool;
    if (pool.done_depth > result.depth && !is_proven(result.value) && at_root(pool.done_move)) {
        result.move = pool.done_move;
        result.value = pool.done_value;
        result.depth = pool.done_depth;
        s->pv_length[0] = pool.done_pv_length;
        std::copy(pool.done_pv.begin(), pool.done_pv.begin() + pool.done_pv_length,
                  s->pv[0].begin());
        write_depth(*s, result.depth, result.value, result.move,
                    describe(*s, result.move, result.value, false));
        if (s->watched) {
            set_watch_best(*s, result.move, result.value);
            report(*s, watch_event::iteration_done);
        }
        changed_part_way = false;
    }
    const int64_t check_tick = limits.plan.deadline == no_time_limit
                                   ? no_deadline
                                   : limits.start_tick + limits.plan.deadline;
    if (!is_proven(result.value) && (check_tick == no_deadline || read_clock() < check_tick)) {
        s->threats.stop_tick = check_tick;
        const int32_t chosen = safe_move(*s, root, result.move);
        changed_part_way = changed_part_way || chosen != result.move;
        result.move = chosen;
    }
    // A move other than the last completed iteration's, from the iteration
    // stopped part-way or from the check, is named by one partial line of
    // the depth after the last completed, the last line of the move.
    if (changed_part_way) {
        write_depth(*s, result.depth + 1, result.value, result.move,
                    describe(*s, result.move, result.value, true));
    }
    result.nodes = s->nodes;
    result.helper_nodes = helper_nodes;
    return result;
}

}  // namespace mavik::strong
