// The threat searches: a win by continuous fours (VCF) for the side to
// move, and a win by fours and open threes (VCT).
//
// The attacker plays only fours; the defender's reply to each is forced (the
// one point that blocks it), so the search is narrow and deep. A win is
// proven when the attacker makes five, or makes an open four or two fours
// at once while the defender has no five to make. When the defender has a
// four of its own, the attacker must block it, and goes on only if the
// block is itself a four.
//
// threat_search
//   nodes       attacker nodes expanded, shared with the caller's count
//   node_limit  nodes after which the search gives up (no win found)
//   stop_tick   clock reading at which it gives up likewise
//   cut         the last search gave up at the limit: its failure proves
//               nothing and is not stored
//   vct_depth   the threats the search by threes allows in its current pass
//   depth_limited  that pass stopped a line for want of threats (or met a
//               failure stored at a depth): a deeper pass may read on
//   table       failures already proven, by hash and depth; emptied for
//               each move by a new age
//   line        the winning sequence of the last search that found one:
//               attacker and defender moves in turn, ending at the attacker's
//               five or its double threat
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "strong/position.h"

namespace mavik::strong {

// Attacker moves a threat search follows at most.
constexpr int32_t vcf_most_fours = 40;
constexpr int32_t threat_table_bits = 16;

struct threat_entry {
    uint64_t key = 0;
    uint8_t depth = 0;
    uint8_t age = 0;
};

struct threat_search {
    int64_t* nodes = nullptr;
    int64_t node_limit = 0;
    int64_t stop_tick = INT64_MAX;
    int64_t next_clock_check = 0;
    bool cut = false;
    uint8_t age = 1;
    std::vector<threat_entry> table = std::vector<threat_entry>(size_t{1} << threat_table_bits);
    int32_t vct_depth = 0;
    bool depth_limited = false;
    int32_t line_length = 0;
    std::array<int16_t, 2 * vcf_most_fours + 4> line{};
};

// Forgets every proven failure (a new move).
void new_threat_age(threat_search& ts);

// The plies to the win (1, 3, 5, ...) if the side to move wins by
// continuous fours, following at most `fours` of its fours, else 0. The
// position is as before on return.
int32_t find_vcf(position& pos, threat_search& ts, int32_t fours);

// The plies to the win (against the longest defence) if the side to move
// wins by fours and open threes, making at most `threats` of them, else 0;
// line[0] is then the first move (line_length 1). The threats allowed grow
// one at a time, so the win found needs the fewest threats.
int32_t find_vct(position& pos, threat_search& ts, int32_t threats);

// The defender's answers to `attacker`'s open three (or double four point),
// the defender to move: with `with_fours` its own fours first, then the
// cells where the attacker makes a four that, taken, leave the attacker no
// open four to make. Returns how many were written to `out`.
int32_t three_answers(position& pos, int32_t attacker, bool with_fours, int16_t* out);

// Whether the side to move has a four to make (a threat search can start).
inline bool can_make_four(const position& pos) {
    const auto& n = pos.class_count[pos.side_to_move];
    return n[c_four] + n[c_four_plus] + n[c_four_three] + n[c_flex_four] + n[c_five] > 0;
}

// Whether a threat search is worth its cost at a leaf: a four that also
// builds, or fours enough to chain.
inline bool fours_promise_win(const position& pos) {
    const auto& n = pos.class_count[pos.side_to_move];
    return n[c_four_three] + n[c_flex_four] + n[c_five] > 0 || n[c_four] + n[c_four_plus] >= 3 ||
           n[c_four_plus] >= 2;
}

}  // namespace mavik::strong
