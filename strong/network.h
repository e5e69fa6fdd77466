// The strong engine's learned evaluation: a small network over the line
// shapes of every cell, trained on the engine's own games
// (tools/train/README.md) and embedded in the build
// (strong/network_weights.h).
//
// Every board cell, seen by one side (its perspective: its stones "own",
// the other side's "opponent"), has a feature vector: a learned vector for
// the cell's own state (empty, own, opponent) and, for each of its four
// lines, a learned vector for the shape of the eight cells around it (four
// on each side, off the board a wall). A shape and its mirror image share
// their vector, and so do the four directions, so the value is the same on
// every symmetric board. The vectors are clipped to 0..1 and averaged over
// the board; a small layer of hidden units reads the average and gives the
// side to move's odds of winning, scaled to the units of the static value.
//
// All in integers, so that every build gives the same values:
//   h     per cell, perspective and feature: int16, 256 = 1.0
//   a     clamp(h, 0, 256)
//   pool  per perspective and feature: int32, the sum of a over the board
//   z     W1 pool / cells, rounded down, + b1 (W1 at 64 = 1.0, b1 at
//         16384 = 1.0): the hidden unit at 16384, exact to the last unit
//         (a single cell's share of the mean would be lost in coarser ones)
//   u     clamp(z, 0, 16384)
//   out   (W2 u >> 6) + b2 (W2 at 64, b2 at 16384): the logit at 16384
//   value (out * scale) >> 14, within the heuristic bound
//
// The position keeps h and pool for both perspectives (net_state) and
// brings them up to date in play and undo: a stone changes its own cell's
// state and one line shape of each of the 32 cells up to four away on its
// lines. The arithmetic is done by plain loops or, where the processor has
// AVX2, by vector instructions that give the same integers.
#pragma once

#include <array>
#include <cstdint>

#include "strong/grid.h"

namespace mavik::strong {

struct position;

constexpr int32_t net_features = 32;
constexpr int32_t net_hidden = 32;
// The shapes of eight cells that occur on a board, a shape and its mirror
// once: 121 ways for each side (up to four cells of three states before
// the wall), less the mirror images.
constexpr int32_t net_shapes = (121 * 121 + 121) / 2;
// The states of a cell seen by one side: empty, own, opponent.
constexpr int32_t net_cell_states = 3;

// One trained network: `tables` sets of vectors (1: both sides see the
// board alike, 2: the first player's and the second's apart, for renju).
struct network {
    int32_t tables;
    const int16_t* shape;  // [table][shape][feature]
    const int16_t* state;  // [table][state][feature]
    const int16_t* w1;     // [hidden][feature]
    const int32_t* b1;
    const int16_t* w2;
    int32_t b2;
    int32_t scale;
    // 1: the network gives a correction to the fitted weights' value, which
    // it adds to; 0: the value itself.
    int32_t residual;
};

// The network of rule 0, 1 or 4 (renju), or nullptr when none is trained.
const network* network_for(int32_t rule);

using net_vector = std::array<int16_t, net_features>;

// What a position keeps for its network, per perspective (0 the first
// player's): h of every cell (board cells only are read) and the pool.
struct alignas(32) net_state {
    std::array<std::array<net_vector, padded_cells>, 2> h;
    std::array<std::array<int32_t, net_features>, 2> pool;
};

// The shape number of an eight-cell line code (two bits a cell, the cells
// at offsets -4..-1 and 1..4 in slots 0..7; 0 empty, 1 own, 2 opponent,
// 3 wall), or net_shapes for a code no board holds.
int32_t shape_of_code(uint32_t code);

// The same code seen by the other side: own and opponent swapped.
constexpr uint32_t swap_sides(uint32_t code) {
    const uint32_t low = code & 0x5555u;
    const uint32_t high = (code >> 1) & 0x5555u;
    return (low << 1) | high;
}

// Sets `state` from the stones of `pos` for the network `net`.
void compute_net_state(const position& pos, const network& net, net_state& state);

// Brings the kept state up to date for a stone of `side` put on `c`
// (sign 1; the line codes already hold it) or about to be taken off it
// (sign -1; they still hold it).
void update_net_state(const position& pos, const network& net, net_state& state, int32_t c,
                      int32_t side, int32_t sign);

// The network's value of `pos` for the side to move, from the kept pool:
// its correction alone when it is residual (evaluate adds the weights').
int32_t net_value(const position& pos, const network& net, const net_state& state);

// Whether the vector instructions are used (the processor has them, and
// the build knows them); tests may turn them off to compare both paths.
bool net_uses_vectors();
void set_net_vectors(bool on);

}  // namespace mavik::strong
