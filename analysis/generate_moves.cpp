#include "analysis/generate_moves.h"

#include <algorithm>
#include <bit>

#include "analysis/rating_cache.h"
#include "analysis/threats.h"

namespace mavik {

int32_t rating_weight_index(const cell_rating& rating) {
    return 9 * (rating.best_run - 1) + 3 * rating.combination +
           (std::min(rating.run_windows, int32_t{3}) - 1);
}

namespace {

int32_t weight_sum(const ts& list, const int32_t (&weights)[27]) {
    int32_t sum = 0;
    const int32_t counted = std::min(list.count, int32_t{9});
    for (int32_t i = 0; i < counted; ++i) {
        const cell_rating& rating = list.entries[i].rating;
        // A five of the opponent takes its place among the nine but adds nothing.
        if (rating.best_run >= 1 && rating.best_run <= 3) {
            sum += weights[rating_weight_index(rating)];
        }
    }
    return sum;
}

bool is_threat(const cell_rating& rating) {
    return rating.best_run == 3 || (rating.best_run == 2 && rating.run_windows >= 2);
}

// The single candidate of a deep node without a fitting threat: the mover's
// strongest cell, else the opponent's strongest, else none.
int32_t first_candidate(const working_lists& lists, ts& output) {
    if (lists.own_moves.count > 0) {
        const move_entry& entry = lists.own_moves.entries[0];
        append_entry(output, entry, entry.move_tag);
    } else if (lists.opponent_moves.count > 0) {
        append_entry(output, lists.opponent_moves.entries[0], tag_quiet);
    }
    return output.count;
}

// The first cell in scan order where the mover completes five is the whole
// answer.
bool take_five(int32_t x, int32_t y, const cell_rating& own, ts& output, int32_t& score) {
    append_rated(output, x, y, own, tag_win);
    score = 1024;
    return true;
}

// Files one empty cell by its two ratings: a cell where the mover's rating
// comes first or ties goes to own_moves, any other to opponent_moves, and a
// cell where the mover makes a four goes to own_moves in either case.
void file_cell(int32_t x, int32_t y, const cell_rating& own, const cell_rating& opp,
               working_lists& lists) {
    if (own.best_run == 0 && opp.best_run == 0) return;
    if (own.best_run >= 1 && compare_ratings(own, opp) <= 0) {
        int32_t tag = tag_quiet;
        if (own.best_run == 3) {
            tag = tag_four;
            ++lists.own_four_count;
        } else if (own.best_run == 2 && own.run_windows >= 2) {
            tag = tag_three;
        }
        append_rated(lists.own_moves, x, y, own, tag);
    } else {
        append_rated(lists.opponent_moves, x, y, opp, tag_quiet);
        if (opp.best_run >= 3) ++lists.opponent_four_count;
        if (own.best_run == 3) {
            append_rated(lists.own_moves, x, y, own, tag_four);
            ++lists.own_four_count;
        }
    }
}

// The plain scan: every empty cell of the square rated for both players.
bool scan_every_cell(const position& p, int32_t player, working_lists& lists, ts& output,
                     int32_t& score) {
    for (int32_t x = 0; x < p.size; ++x) {
        for (int32_t y = 0; y < p.size; ++y) {
            if (p.cells[cell_index(x, y)] != 0) continue;
            cell_rating own;
            rate_cell(own, p, x, y, player);
            if (own.best_run == 4) return take_five(x, y, own, output, score);
            cell_rating opp;
            rate_cell(opp, p, x, y, opponent(player));
            file_cell(x, y, own, opp, lists);
        }
    }
    return false;
}

// The fast scan reads the candidates from the sets the position keeps: the
// strong cells of both players (best_run 2 or more for either) in scan
// order, filed as file_cell files them, with compare_ratings(own, opp) <= 0
// read as key(own) >= key(opp) (the keys order ratings as compare_ratings
// does, and tell best_run). A counting sort over the strong keys then writes
// each list in order, strongest key first and cells of equal key in scan
// order, as sorting the whole lists would. Weak cells (best_run 1 for both)
// come after every strong one.
//
// The lists need not be written out whole. The selection reads a list's
// count only as min(count, cap) with caps of twelve at most and as
// count > 0, and reads entries at most that far, except for the mover's
// threats (is_threat) and any entry before one of them, and the fours and
// fives of either player, which lead their lists. So own_moves holds its
// entries down to its last threat, opponent_moves its fours and fives, and
// each holds at least twelve entries where it has them; its count says how
// many were written.
constexpr int32_t written_entries = 12;
constexpr int32_t strong_key_count = rating_key_count - strong_key;

int32_t own_tag(const cell_rating& own) {
    if (own.best_run == 3) return tag_four;
    if (own.best_run == 2 && own.run_windows >= 2) return tag_three;
    return tag_quiet;
}

struct list_writer {
    ts& list;
    const position& p;
    int32_t slot;
    bool own;

    void write(int32_t at, int32_t k) {
        const cell_rating rating = unpack_rating(p.ratings[k][slot]);
        list.entries[at] = move_entry{k / board_stride, k % board_stride, rating,
                                      own ? own_tag(rating) : tag_quiet};
    }
};

// The strong cells filed to one list, in scan order, with a count per key.
struct strong_filing {
    int32_t count = 0;
    uint16_t cells[board_cells];
    uint8_t keys[board_cells];
    int32_t per_key[strong_key_count] = {};

    void add(int32_t k, int32_t key) {
        cells[count] = static_cast<uint16_t>(k);
        keys[count++] = static_cast<uint8_t>(key - strong_key);
        ++per_key[key - strong_key];
    }

    // How many entries the sorted list holds down to its last threat of the
    // mover (best_run 3, or best_run 2 with two windows or more).
    int32_t through_last_threat() const {
        int32_t below = 0;
        for (int32_t key = 0; key < strong_key_count; ++key) {
            const int32_t rating_key = key + strong_key;
            if (per_key[key] != 0 && (rating_key >= four_key || rating_key % 6 >= 2)) {
                return count - below;
            }
            below += per_key[key];
        }
        return 0;
    }

    // Writes the first `limit` entries in sorted order; the list's count is
    // then min(count, limit).
    void write_sorted(list_writer& writer, int32_t limit) {
        int32_t starts[strong_key_count];
        int32_t next = 0;
        for (int32_t key = strong_key_count - 1; key >= 0; --key) {
            starts[key] = next;
            next += per_key[key];
        }
        const int32_t end = std::min(count, limit);
        for (int32_t i = 0; i < count; ++i) {
            const int32_t at = starts[keys[i]]++;
            if (at < end) writer.write(at, cells[i]);
        }
        writer.list.count = end;
    }
};

// Fills a list up to twelve entries from the weak cells of its player: of
// the cells it files (`files(k)`), the strongest keys first and cells of one
// key in scan order, found through a count per weak key.
template <typename Files>
void write_weak(list_writer& writer, Files files) {
    constexpr int32_t lowest = 1 * 3 * 6;
    constexpr int32_t weak_key_count = strong_key - lowest;
    ts& list = writer.list;
    const position& p = writer.p;
    const cell_set& weak = p.weak_cells[writer.slot];
    int32_t starts[weak_key_count] = {};
    for (int32_t word = 0; word < cell_words; ++word) {
        for (uint64_t bits = weak[word]; bits != 0; bits &= bits - 1) {
            const int32_t k = word * 64 + std::countr_zero(bits);
            if (files(k)) ++starts[p.rating_keys[k][writer.slot] - lowest];
        }
    }
    int32_t next = list.count;
    for (int32_t key = weak_key_count - 1; key >= 0; --key) {
        const int32_t size = starts[key];
        starts[key] = next;
        next += size;
    }
    const int32_t end = std::min(next, written_entries);
    if (end <= list.count) return;
    for (int32_t word = 0; word < cell_words; ++word) {
        for (uint64_t bits = weak[word]; bits != 0; bits &= bits - 1) {
            const int32_t k = word * 64 + std::countr_zero(bits);
            if (!files(k)) continue;
            const int32_t at = starts[p.rating_keys[k][writer.slot] - lowest]++;
            if (at < end) writer.write(at, k);
        }
    }
    list.count = end;
}

bool scan_rated_cells(const position& p, int32_t player, working_lists& lists, ts& output,
                      int32_t& score) {
    const int32_t own_slot = player_slot(player);
    const int32_t opponent_slot = 1 - own_slot;
    strong_filing own_filing;
    strong_filing opponent_filing;
    for (int32_t word = 0; word < cell_words; ++word) {
        uint64_t bits = p.strong_cells[own_slot][word] | p.strong_cells[opponent_slot][word];
        while (bits != 0) {
            const int32_t k = word * 64 + std::countr_zero(bits);
            bits &= bits - 1;
            const int32_t own_key = p.rating_keys[k][own_slot];
            if (own_key >= five_key) {
                return take_five(k / board_stride, k % board_stride,
                                 unpack_rating(p.ratings[k][own_slot]), output, score);
            }
            const int32_t opponent_key = p.rating_keys[k][opponent_slot];
            // Here one of the two keys is strong; a weak own key never
            // reaches a strong opponent key.
            if (own_key >= strong_key && (own_key >= opponent_key || own_key >= four_key)) {
                own_filing.add(k, own_key);
                lists.own_four_count += own_key >= four_key;
            }
            if (opponent_key > own_key) {
                opponent_filing.add(k, opponent_key);
                lists.opponent_four_count += opponent_key >= four_key;
            }
        }
    }
    list_writer own{lists.own_moves, p, own_slot, true};
    list_writer theirs{lists.opponent_moves, p, opponent_slot, false};
    own_filing.write_sorted(own, std::max(written_entries, own_filing.through_last_threat()));
    opponent_filing.write_sorted(theirs, std::max(written_entries, lists.opponent_four_count));
    if (lists.own_moves.count < written_entries) {
        write_weak(own, [&](int32_t k) {
            return p.rating_keys[k][opponent_slot] <= p.rating_keys[k][own_slot];
        });
    }
    if (lists.opponent_moves.count < written_entries) {
        write_weak(theirs, [&](int32_t k) {
            return p.rating_keys[k][own_slot] < p.rating_keys[k][opponent_slot];
        });
    }
    return false;
}

// Everything after the scan and the sort: the static score, the opponent's five, the
// forcing checks and the quiet selection, on the sorted working lists.
template <typename Rater>
int32_t select_candidates(const Rater& rater, const position& p, int32_t player, int32_t depth,
                          const depth_limits& limits, working_lists& lists, ts& output,
                          int32_t& score) {
    // The static score.
    const int32_t own_sum = weight_sum(lists.own_moves, own_weights);
    const int32_t opponent_sum = weight_sum(lists.opponent_moves, opponent_weights);
    score = own_sum - opponent_sum;

    // The opponent's five: block it, or the game is lost.
    int32_t fives = 0;
    while (fives < lists.opponent_moves.count &&
           lists.opponent_moves.entries[fives].rating.best_run == 4) {
        ++fives;
    }
    if (fives > 0) {
        append_entry(output, lists.opponent_moves.entries[0], fives == 1 ? tag_block : tag_lost);
        return 1;
    }

    // Forcing moves: own open fours, own double threats, replies to threats.
    if (lists.own_four_count != 0) {
        if (own_open_fours(lists, output)) return output.count;
        if (own_double_threats(rater, p, player, lists, output)) return output.count;
    }
    if (lists.opponent_four_count != 0 && reply_to_threats(rater, p, player, lists, output)) {
        return output.count;
    }

    // The quiet selection, narrower with the depth.
    ts threat_moves;
    for (int32_t i = 0; i < lists.own_moves.count; ++i) {
        const move_entry& entry = lists.own_moves.entries[i];
        if (entry.rating.best_run < 2) break;
        if (is_threat(entry.rating)) append_entry(threat_moves, entry, entry.move_tag);
    }
    const bool ahead =
        lists.own_moves.count > 0 && lists.opponent_moves.count > 0 && own_sum >= opponent_sum;

    if (depth <= limits.quiet_depth) {
        const width_cap cap = width_caps[std::min(depth, int32_t{2})][ahead ? 1 : 0];
        const int32_t own_kept =
            std::max(std::min(lists.own_moves.count, cap.own), threat_moves.count);
        const int32_t opponent_kept = std::min(lists.opponent_moves.count, cap.opponent);
        for (int32_t i = 0; i < own_kept; ++i) {
            const move_entry& entry = lists.own_moves.entries[i];
            append_entry(output, entry, entry.move_tag);
        }
        for (int32_t i = 0; i < opponent_kept; ++i) {
            append_entry(output, lists.opponent_moves.entries[i], tag_quiet);
        }
        return output.count;
    }
    if (depth <= limits.defence_depth) {
        if (threat_moves.count == 0) return first_candidate(lists, output);
        for (int32_t i = 0; i < threat_moves.count; ++i) {
            const move_entry& entry = threat_moves.entries[i];
            append_entry(output, entry, entry.move_tag);
        }
        return output.count;
    }
    if (lists.own_four_count == 0) return first_candidate(lists, output);
    for (int32_t i = 0; i < lists.own_four_count; ++i) {
        append_entry(output, lists.own_moves.entries[i], tag_four);
    }
    return output.count;
}

}  // namespace

generator_choice generator;

int32_t generate_moves_plain(const position& p, int32_t player, int32_t depth,
                             const depth_limits& limits, ts& output, int32_t& score) {
    output.count = 0;
    working_lists lists;
    if (scan_every_cell(p, player, lists, output, score)) return 1;
    sort_moves(lists.own_moves);
    sort_moves(lists.opponent_moves);
    return select_candidates(plain_rater{p}, p, player, depth, limits, lists, output, score);
}

int32_t generate_moves_fast(position& p, int32_t player, int32_t depth, const depth_limits& limits,
                            ts& output, int32_t& score) {
    output.count = 0;
    working_lists lists;
    if (scan_rated_cells(p, player, lists, output, score)) return 1;
    return select_candidates(cached_rater{p}, p, player, depth, limits, lists, output, score);
}

bool same_generation(int32_t count_a, const ts& a, int32_t score_a, int32_t count_b, const ts& b,
                     int32_t score_b) {
    if (count_a != count_b || score_a != score_b || a.count != b.count) return false;
    for (int32_t i = 0; i < a.count; ++i) {
        const move_entry& x = a.entries[i];
        const move_entry& y = b.entries[i];
        if (x.x != y.x || x.y != y.y || x.move_tag != y.move_tag ||
            x.rating.best_run != y.rating.best_run ||
            x.rating.run_windows != y.rating.run_windows ||
            x.rating.combination != y.rating.combination ||
            x.rating.direction != y.rating.direction) {
            return false;
        }
    }
    return true;
}

int32_t generate_moves(position& p, int32_t player, int32_t depth, const depth_limits& limits,
                       ts& output, int32_t& score) {
    if (generator.plain) return generate_moves_plain(p, player, depth, limits, output, score);
    if (!generator.check) return generate_moves_fast(p, player, depth, limits, output, score);
    ts fast;
    int32_t fast_score = 0;
    const int32_t fast_count = generate_moves_fast(p, player, depth, limits, fast, fast_score);
    const int32_t count = generate_moves_plain(p, player, depth, limits, output, score);
    ++generator.checked_calls;
    if (!same_generation(count, output, score, fast_count, fast, fast_score)) {
        ++generator.mismatched_calls;
    }
    return count;
}

}  // namespace mavik
