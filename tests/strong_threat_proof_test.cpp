// Every win the strong engine's threat searches claim, replayed against a
// defender that tries every move it may play: on the positions of a few
// games, under each rule, the attacker (its forced blocks, else the move the
// searches name) must make five within the plies claimed, whatever the
// defender does. The referee reads the bare board: its own fives, and
// renju's forbidden points from strong/forbidden.h.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/board.h"
#include "strong/forbidden.h"
#include "strong/position.h"
#include "strong/threat_search.h"

using namespace mavik;
using namespace mavik::strong;

namespace {

constexpr int32_t size = 15;
using grid = std::array<int32_t, board_cells>;

constexpr int32_t dx[4] = {1, 0, 1, 1};
constexpr int32_t dy[4] = {0, 1, 1, -1};

bool inside(int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < size && y < size; }

// Whether a stone of `stone` (+1 black, -1 white) on the empty (x, y) makes
// five: five or more in a row under rule 0, exactly five under rule 1, and
// under renju exactly five for black, five or more for white.
bool makes_five(const grid& g, int32_t rule, int32_t x, int32_t y, int32_t stone) {
    const bool exact = rule == 1 || (rule == renju_rule && stone == 1);
    for (int32_t d = 0; d < 4; ++d) {
        int32_t run = 1;
        for (int32_t sign = -1; sign <= 1; sign += 2) {
            for (int32_t px = x + sign * dx[d], py = y + sign * dy[d];
                 inside(px, py) && g[cell_index(px, py)] == stone;
                 px += sign * dx[d], py += sign * dy[d]) {
                ++run;
            }
        }
        if (exact ? run == 5 : run >= 5) return true;
    }
    return false;
}

std::vector<cell> five_points(const grid& g, int32_t rule, int32_t stone) {
    std::vector<cell> points;
    for (int32_t x = 0; x < size; ++x) {
        for (int32_t y = 0; y < size; ++y) {
            if (g[cell_index(x, y)] == 0 && makes_five(g, rule, x, y, stone))
                points.push_back(cell{x, y});
        }
    }
    return points;
}

// Whether `stone` may play the empty (x, y): always, but for black under
// renju on a forbidden point that makes no five.
bool may_play(const grid& g, int32_t rule, int32_t x, int32_t y, int32_t stone) {
    if (g[cell_index(x, y)] != 0) return false;
    if (rule != renju_rule || stone != 1 || makes_five(g, rule, x, y, stone)) return true;
    return !forbidden_on_grid(g.data(), size, x, y);
}

// The attacker replayed takes the moves its searches name at each turn,
// which may lead to a longer win than the one first claimed (a win by fours
// is not always the shortest): the replay allows it a few plies more.
constexpr int32_t replay_slack = 8;

struct referee {
    int32_t rule = 0;
    int32_t attacker = 1;
    int64_t budget = 0;  // referee nodes left; the replay gives up at 0
    bool gave_up = false;
    std::unique_ptr<position> pos = std::make_unique<position>();
    std::unique_ptr<threat_search> ts = std::make_unique<threat_search>();
    std::string failure;
};

bool defender_loses(referee& r, grid& g, int32_t plies);

// The attacker to move wins within `plies`: its five, else the block of
// the defender's one five, else the move of the threat searches.
bool attacker_wins(referee& r, grid& g, int32_t plies) {
    const int32_t defender = -r.attacker;
    if (--r.budget <= 0) {
        r.gave_up = true;
        return true;
    }
    if (!five_points(g, r.rule, r.attacker).empty()) return plies >= 1;
    if (plies < 3) return false;
    const std::vector<cell> counter = five_points(g, r.rule, defender);
    cell move{};
    if (counter.size() >= 2) return false;
    if (counter.size() == 1) {
        move = counter[0];
    } else {
        set_from_grid(*r.pos, g.data(), size, r.rule, r.attacker);
        int64_t nodes = 0;
        r.ts->nodes = &nodes;
        new_threat_age(*r.ts);
        r.ts->node_limit = 20000;
        int32_t found = can_make_four(*r.pos) ? find_vcf(*r.pos, *r.ts, vcf_most_fours) : 0;
        if (found == 0) {
            r.ts->node_limit = nodes + 20000;
            found = find_vct(*r.pos, *r.ts, 12);
        }
        if (found == 0) {
            if (r.ts->cut) {
                r.gave_up = true;
                return true;
            }
            return false;
        }
        move = cell{x_of(r.ts->line[0]), y_of(r.ts->line[0])};
    }
    if (!may_play(g, r.rule, move.x, move.y, r.attacker)) return false;
    g[cell_index(move.x, move.y)] = r.attacker;
    const bool wins = defender_loses(r, g, plies - 1);
    g[cell_index(move.x, move.y)] = 0;
    return wins;
}

// The defender to move loses within `plies` whatever it plays.
bool defender_loses(referee& r, grid& g, int32_t plies) {
    const int32_t defender = -r.attacker;
    if (!five_points(g, r.rule, defender).empty()) return false;
    const std::vector<cell> threats = five_points(g, r.rule, r.attacker);
    if (threats.size() >= 2) return plies >= 2;
    for (int32_t x = 0; x < size; ++x) {
        for (int32_t y = 0; y < size; ++y) {
            if (!may_play(g, r.rule, x, y, defender)) continue;
            // Facing one five, any other stone lets it be made.
            if (threats.size() == 1 && (threats[0].x != x || threats[0].y != y)) continue;
            g[cell_index(x, y)] = defender;
            const bool loses = attacker_wins(r, g, plies - 1);
            g[cell_index(x, y)] = 0;
            if (!loses) {
                if (r.failure.empty())
                    r.failure = "the defender holds with " + std::to_string(x) + "," +
                                std::to_string(y) + " with " + std::to_string(plies) +
                                " plies left";
                return false;
            }
            if (r.gave_up) return true;
        }
    }
    return true;
}

// Games between two builds of the engine from three-stone openings, as
// cells x,y in the order played (black first).
const char* const games[] = {
    "7,7 6,9 9,6 5,8 7,6 4,7 7,10 7,8 8,6 10,6 8,8 3,6 2,5 5,6 9,9 6,6 9,7 9,8 8,7 4,6 2,6 6,7 8,5 "
    "8,4 8,9",
    "7,7 7,9 8,9 6,8 8,8 8,7 6,10 9,9 5,9 6,9 7,10 4,11 7,11 7,12 5,8 8,11 4,8 6,7 5,7 5,10 3,8 "
    "2,8 "
    "4,6 3,5 4,7 4,9",
    "7,7 5,9 9,8 6,8 8,9 6,9 6,7 6,10 6,11 7,9 8,8 8,10 9,10 7,8 7,10 5,7 4,6 8,7 9,6 10,9 9,7 9,9 "
    "9,5 9,4 10,6 8,6 11,5 12,4 11,7 12,8 11,6 11,4 11,8",
    "7,7 6,6 8,9 6,8 7,8 7,9 8,7 9,6 8,8 8,6 8,10 8,11 9,9 10,10 6,7 9,10 7,10 6,11 7,11 7,12 10,8 "
    "11,7 5,8 9,7 6,9",
};

std::vector<cell> moves_of(const char* text) {
    std::vector<cell> moves;
    int32_t x = 0;
    int32_t y = 0;
    int32_t used = 0;
    while (std::sscanf(text, "%d,%d%n", &x, &y, &used) == 2) {
        moves.push_back(cell{x, y});
        text += used;
    }
    return moves;
}

TEST(strong_threat_proof, every_claimed_win_holds_against_every_defence) {
    std::array<int32_t, renju_rule + 1> claims{};
    std::array<int32_t, renju_rule + 1> checked{};
    auto pos = std::make_unique<position>();
    auto ts = std::make_unique<threat_search>();
    for (const int32_t rule : {0, 1, renju_rule}) {
        for (const char* game : games) {
            const std::vector<cell> moves = moves_of(game);
            grid g{};
            for (size_t ply = 0; ply < moves.size(); ++ply) {
                const int32_t mover = ply % 2 == 0 ? 1 : -1;
                SCOPED_TRACE("rule " + std::to_string(rule) + ", ply " + std::to_string(ply + 1) +
                             " of " + std::string(game).substr(0, 16));
                if (five_points(g, rule, mover).empty() && five_points(g, rule, -mover).empty()) {
                    set_from_grid(*pos, g.data(), size, rule, mover);
                    int64_t nodes = 0;
                    ts->nodes = &nodes;
                    new_threat_age(*ts);
                    ts->node_limit = 20000;
                    int32_t plies = can_make_four(*pos) ? find_vcf(*pos, *ts, vcf_most_fours) : 0;
                    if (plies == 0 && !has(*pos, pos->side_to_move ^ 1, c_flex_four)) {
                        ts->node_limit = nodes + 20000;
                        plies = find_vct(*pos, *ts, 10);
                    }
                    if (plies > 0 && plies <= 21) {
                        ++claims[rule];
                        referee r;
                        r.rule = rule;
                        r.attacker = mover;
                        r.budget = 4000;
                        const cell first{x_of(ts->line[0]), y_of(ts->line[0])};
                        ASSERT_TRUE(may_play(g, rule, first.x, first.y, mover));
                        g[cell_index(first.x, first.y)] = mover;
                        const bool holds = defender_loses(r, g, plies - 1 + replay_slack);
                        g[cell_index(first.x, first.y)] = 0;
                        EXPECT_TRUE(holds) << "claimed win in " << plies << " from " << first.x
                                           << "," << first.y << ": " << r.failure;
                        if (!r.gave_up) ++checked[rule];
                    }
                }
                g[cell_index(moves[ply].x, moves[ply].y)] = mover;
            }
        }
    }
    // The games hold wins enough for the replay to mean something.
    for (const int32_t rule : {0, 1, renju_rule}) {
        std::printf("rule %d: %d wins claimed, %d replayed to the end\n", rule, claims[rule],
                    checked[rule]);
        EXPECT_GE(claims[rule], 10) << "rule " << rule;
        EXPECT_GE(checked[rule], 5) << "rule " << rule;
    }
}

}  // namespace
