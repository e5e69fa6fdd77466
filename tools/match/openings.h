// Openings: short sequences of stones that games start from.
//
// The file holds one opening per line: its stones in the order played, as
// "dx,dy" offsets from the centre cell ((size - 1) / 2 on both axes),
// separated by spaces; the word `empty` stands for a game from an empty
// board. Blank lines and lines starting with '#' are skipped.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "tools/match/judge.h"

namespace mavik::match {

struct opening {
    int32_t line;                     // line number in the file
    std::vector<stone_move> offsets;  // from the centre, in the order played
};

// Reads the openings; on a malformed line returns false and names the line
// in `error`.
bool read_openings(std::istream& in, std::vector<opening>& openings, std::string& error);

// The opening's stones on a board of `size` lines; false (with `error` set)
// when a stone falls off the board or on another, the opening already
// holds five in a row under `rule`, or, under renju, a black stone stands
// on a forbidden point.
bool place_opening(const opening& o, int32_t size, int32_t rule, std::vector<stone_move>& stones,
                   std::string& error);

}  // namespace mavik::match
