#include "analysis/generate_moves.h"

#include <algorithm>
#include <bit>

#include "analysis/raters.h"
#include "analysis/threats.h"

namespace mavik {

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

// The tag of a cell in the mover's list: a four, a three with two windows,
// or quiet.
constexpr int32_t own_tag(const cell_rating& own) {
    if (own.best_run == 3) return tag_four;
    if (own.best_run == 2 && own.run_windows >= 2) return tag_three;
    return tag_quiet;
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
        const int32_t tag = own_tag(own);
        if (tag == tag_four) ++lists.own_four_count;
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

// The fast scan meets the candidates by key, strongest first, from the cell
// sets the position keeps per player and key; within one key the cells come
// in scan order. That is the order of the sorted lists, so the lists are
// written in order as they are found. Filing follows file_cell: with the
// keys ordered as compare_ratings orders ratings, a cell of own key K goes
// to own_moves unless the opponent's key there is greater (a four goes there
// always), and a cell of opponent key K goes to opponent_moves when the own
// key there is smaller.
//
// The lists need not be written out whole. The static score weighs the
// first nine cells of each list, and the scan adds their weights as it meets
// them, written or not. Beyond that the selection reads a list's count only
// as min(count, cap) and as count > 0, and reads entries at most that far,
// except for these: the mover's threats (is_threat) and any entry before one
// of them, which only the quiet and defence selections read (to the defence
// depth), and the fours and fives of either player, which lead their lists.
// The caps are the quiet widths: twelve at most at depth 0, seven at most
// below it, none past the quiet depth, where only the first entry counts. So
// a list is written while it holds fewer entries than that, and on to the
// last key that can hold such an entry; then it is closed, and its count
// says how many were written. When the opponent has a five, the selection
// reads only the fives and the score: the opponent's list closes at two
// fives (one or more decides the tag) and the mover's is not written. When
// the score is not wanted for a single move, it is not taken: then with an
// opponent five, and below the defence depth with no four of either player
// (the one candidate is the first entry of a list, and each closes at one).
constexpr int32_t root_entries = 12;
constexpr int32_t quiet_entries = 7;
constexpr int32_t scored_entries = 9;
constexpr int32_t counted_fives = 2;

// The keys whose ratings are threats of the mover: best_run 3, and best_run
// 2 with two windows or more.
struct threat_key_set {
    uint64_t words[2];
    constexpr threat_key_set() : words() {
        for (int32_t key = strong_key; key < five_key; ++key) {
            if (key >= four_key || key % 6 >= 2) words[key >> 6] |= uint64_t{1} << (key & 63);
        }
    }
};

constexpr threat_key_set threat_keys;

// Whether the player in `slot` has a cell of a threat key at `key` or below.
bool threats_from(const position& p, int32_t slot, int32_t key) {
    const uint64_t low = key >= 63 ? ~uint64_t{0} : (uint64_t{2} << key) - 1;
    const uint64_t high = key < 64 ? 0 : (uint64_t{2} << (key - 64)) - 1;
    return ((p.key_present[slot][0] & threat_keys.words[0] & low) |
            (p.key_present[slot][1] & threat_keys.words[1] & high)) != 0;
}

// Whether the player in `slot` has a cell of `key` or above.
bool keys_from(const position& p, int32_t slot, int32_t key) {
    const uint64_t low = key >= 64 ? 0 : ~uint64_t{0} << key;
    const uint64_t high = key < 64 ? ~uint64_t{0} : ~uint64_t{0} << (key - 64);
    return ((p.key_present[slot][0] & low) | (p.key_present[slot][1] & high)) != 0;
}

// Per key, an entry with the rating the key stands for (direction 0) and
// the tag the mover's list gives it.
struct key_entry_table {
    move_entry entries[rating_key_count];
    int32_t weights[2][rating_key_count];  // in the mover's and the opponent's list
    constexpr key_entry_table() : entries(), weights() {
        for (int32_t key = 0; key < rating_key_count; ++key) {
            const cell_rating rating{key / 18, key % 6, key / 6 % 3, 0};
            entries[key] = move_entry{0, 0, rating, own_tag(rating)};
            // As weight_sum weighs: a five takes its place among the nine
            // but adds nothing; a key without windows stands for no rating.
            if (rating.best_run >= 1 && rating.best_run <= 3 && rating.run_windows >= 1) {
                weights[0][key] = own_weights[rating_weight_index(rating)];
                weights[1][key] = opponent_weights[rating_weight_index(rating)];
            }
        }
    }
};

constexpr key_entry_table key_entries;

// The coordinates of every cell index.
struct cell_coordinates {
    uint8_t x[board_cells];
    uint8_t y[board_cells];
    constexpr cell_coordinates() : x(), y() {
        for (int32_t k = 0; k < board_cells; ++k) {
            x[k] = static_cast<uint8_t>(k / board_stride);
            y[k] = static_cast<uint8_t>(k % board_stride);
        }
    }
};

constexpr cell_coordinates coordinates;

struct list_writer {
    ts& list;
    const position& p;
    int32_t slot;
    bool own;
    bool short_list;    // closes at `enough` whatever its keys
    bool threats_read;  // the mover's threats are read: its list holds them all
    int32_t enough;     // entries that close the list when it may close
    bool scoring;       // the score is taken
    int32_t& sum;       // the weights of the cells scored
    int32_t scored = 0;
    bool writing = true;
    bool open = true;

    // Whether nothing at `key` or below must be written once the list
    // holds enough entries.
    bool may_close(int32_t key) const {
        if (short_list) return true;
        if (own && threats_read) return !threats_from(p, slot, key);
        return key < four_key;
    }

    // Takes the cells of one key that belong to this list, those whose key
    // for the other player is below `other_below`, into the score and
    // appends them while the list is written. Returns how many it appended.
    // The cells of one key share their rating but for its direction, and so
    // their tag and weight.
    int32_t write(const cell_set& cells, int32_t key, int32_t other_below) {
        const bool closing = may_close(key);
        const int32_t weight = key_entries.weights[own ? 0 : 1][key];
        const int32_t other = 1 - slot;
        move_entry entry = key_entries.entries[key];
        if (!own) entry.move_tag = tag_quiet;
        int32_t count = list.count;
        const int32_t first = count;
        // The words that hold cells, found without a branch per word.
        uint32_t words = 0;
        for (int32_t word = 0; word < cell_words; ++word)
            words |= static_cast<uint32_t>(cells[word] != 0) << word;
        while (words != 0) {
            const int32_t word = std::countr_zero(words);
            words &= words - 1;
            uint64_t bits = cells[word];
            while (bits != 0) {
                const int32_t k = word * 64 + std::countr_zero(bits);
                bits &= bits - 1;
                if (p.rating_keys[k][other] >= other_below) continue;
                const bool scoring_now = scoring && scored < scored_entries;
                if (scoring_now) {
                    sum += weight;
                    ++scored;
                }
                if (writing && closing && count >= enough) writing = false;
                if (!writing) {
                    if (scoring_now) continue;
                    open = false;
                    list.count = count;
                    return count - first;
                }
                entry.x = coordinates.x[k];
                entry.y = coordinates.y[k];
                entry.rating.direction = static_cast<int32_t>(p.ratings[k][slot] >> 24) - 1;
                list.entries[count++] = entry;
            }
        }
        list.count = count;
        return count - first;
    }
};

bool scan_rated_cells(const position& p, int32_t player, int32_t depth, const depth_limits& limits,
                      score_use use, working_lists& lists, ts& output, int32_t& score) {
    const int32_t own_slot = player_slot(player);
    const int32_t opponent_slot = 1 - own_slot;

    // The mover's five: the first such cell in scan order.
    int32_t five = board_cells;
    static_assert(five_key >= 64, "the five keys lie in the second word of key_present");
    for (uint64_t keys = p.key_present[own_slot][1] >> (five_key - 64); keys != 0;
         keys &= keys - 1) {
        const cell_set& cells = p.key_cells[own_slot][five_key + std::countr_zero(keys)];
        for (int32_t word = 0; word < cell_words && word * 64 < five; ++word) {
            if (cells[word] != 0) {
                five = std::min(five, word * 64 + std::countr_zero(cells[word]));
                break;
            }
        }
    }
    if (five < board_cells) {
        return take_five(five / board_stride, five % board_stride,
                         unpack_rating(p.ratings[five][own_slot]), output, score);
    }

    const bool opponent_five = keys_from(p, opponent_slot, five_key);
    const bool single_candidate = depth > limits.defence_depth && !opponent_five &&
                                  !keys_from(p, own_slot, four_key) &&
                                  !keys_from(p, opponent_slot, four_key);
    const bool short_lists = opponent_five || single_candidate;
    const bool scoring = use == score_use::always || (!opponent_five && !single_candidate);
    int32_t own_enough = depth == 0                    ? root_entries
                         : depth <= limits.quiet_depth ? quiet_entries
                                                       : 1;
    int32_t opponent_enough = own_enough;
    if (opponent_five) {
        own_enough = 0;
        opponent_enough = counted_fives;
    }
    const bool threats_read = depth <= limits.defence_depth;
    list_writer own{.list = lists.own_moves,
                    .p = p,
                    .slot = own_slot,
                    .own = true,
                    .short_list = short_lists,
                    .threats_read = threats_read,
                    .enough = own_enough,
                    .scoring = scoring,
                    .sum = lists.own_sum};
    list_writer theirs{.list = lists.opponent_moves,
                       .p = p,
                       .slot = opponent_slot,
                       .own = false,
                       .short_list = short_lists,
                       .threats_read = false,
                       .enough = opponent_enough,
                       .scoring = scoring,
                       .sum = lists.opponent_sum};
    // No own key reaches five_key here; the opponent's fives lead its list.
    // Only keys that either player has are visited, from the top down.
    // Key 0 (no window) is no candidate.
    uint64_t keys_left[2] = {
        (p.key_present[own_slot][0] | p.key_present[opponent_slot][0]) & ~uint64_t{1},
        p.key_present[own_slot][1] | p.key_present[opponent_slot][1]};
    while ((keys_left[0] != 0 || keys_left[1] != 0) && (own.open || theirs.open)) {
        const int32_t word = keys_left[1] != 0 ? 1 : 0;
        const int32_t key = word * 64 + 63 - std::countl_zero(keys_left[word]);
        keys_left[word] &= ~(uint64_t{1} << (key & 63));
        if (own.open && has_key(p, own_slot, key)) {
            const cell_set& cells = p.key_cells[own_slot][key];
            if (key >= four_key) {
                lists.own_four_count += own.write(cells, key, rating_key_count);
            } else {
                own.write(cells, key, key + 1);
            }
        }
        if (theirs.open && has_key(p, opponent_slot, key)) {
            const int32_t written = theirs.write(p.key_cells[opponent_slot][key], key, key);
            if (key >= four_key) lists.opponent_four_count += written;
        }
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
    const int32_t own_sum = lists.own_sum;
    const int32_t opponent_sum = lists.opponent_sum;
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
    lists.own_sum = weight_sum(lists.own_moves, own_weights);
    lists.opponent_sum = weight_sum(lists.opponent_moves, opponent_weights);
    return select_candidates(plain_rater{p}, p, player, depth, limits, lists, output, score);
}

int32_t generate_moves_fast(const position& p, int32_t player, int32_t depth,
                            const depth_limits& limits, ts& output, int32_t& score, score_use use) {
    output.count = 0;
    working_lists lists;
    if (scan_rated_cells(p, player, depth, limits, use, lists, output, score)) return 1;
    const int32_t count =
        select_candidates(cached_rater{p}, p, player, depth, limits, lists, output, score);
    // Short lists give no static score.
    if (use == score_use::several_candidates && count == 1) score = 0;
    return count;
}

bool same_generation(int32_t count_a, const ts& a, int32_t score_a, int32_t count_b, const ts& b,
                     int32_t score_b, score_use use) {
    const bool scored = use == score_use::always || count_a != 1;
    if (count_a != count_b || (scored && score_a != score_b) || a.count != b.count) return false;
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

int32_t generate_moves(const position& p, int32_t player, int32_t depth, const depth_limits& limits,
                       ts& output, int32_t& score, score_use use) {
    if (generator.plain) return generate_moves_plain(p, player, depth, limits, output, score);
    if (!generator.check) return generate_moves_fast(p, player, depth, limits, output, score, use);
    ts fast;
    int32_t fast_score = 0;
    const int32_t fast_count = generate_moves_fast(p, player, depth, limits, fast, fast_score, use);
    const int32_t count = generate_moves_plain(p, player, depth, limits, output, score);
    ++generator.checked_calls;
    if (!same_generation(count, output, score, fast_count, fast, fast_score, use)) {
        ++generator.mismatched_calls;
    }
    return count;
}

}  // namespace mavik
