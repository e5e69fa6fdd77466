// The plain computation of the strong position's line codes, patterns,
// classes, values and sums from the bare board: the reference that tests
// and the benchmark compare the incremental state with.
#pragma once

#include <cstdint>
#include <string>

#include "strong/position.h"

namespace mavik::strong {

// The line code of cell `c` along direction `d`, read from the stones.
line_key plain_line_key(const position& pos, int32_t c, int32_t d);

// The pattern of empty cell `c` for `side` along `d`, read from the stones
// by the plain reading of the line (not the tables).
uint8_t plain_pattern(const position& pos, int32_t c, int32_t d, int32_t side);

// The class of empty cell `c` for `side`, from its plain patterns.
uint8_t plain_class(const position& pos, int32_t c, int32_t side);

// Black's point `c` (empty) under renju, read from the stones by the plain
// reading of its lines, stone by stone.
struct renju_verdict {
    bool forbidden;
    uint8_t false_threes;  // a bit per direction whose open three is false
};
renju_verdict plain_renju_point(const position& pos, int32_t c);

// Whether every kept code, pattern, class, value, count, sum, near count
// and the hash agree with the plain computation; if not, what differs
// first, in `why`.
bool matches_plain(const position& pos, std::string& why);

}  // namespace mavik::strong
