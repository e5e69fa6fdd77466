/*
 * Reads a list of openings as offsets from the centre, and later turns one of them into stones on
 * a board of a given size. Because only offsets are stored, the same list serves boards of
 * different sizes, and whether an opening fits is known only once place_opening replays it stone
 * by stone.
 */
#include "tools/match/openings.h"

#include <sstream>

namespace mavik::match {

bool read_openings(std::istream& in, std::vector<opening>& openings, std::string& error) {
    std::string text;
    int32_t line_number = 0;
    while (std::getline(in, text)) {
        ++line_number;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        std::istringstream words(text);
        std::string word;
        if (!(words >> word) || word[0] == '#') continue;
        opening o{line_number, {}};
        if (word == "empty") {
            // Reuses `word` to look for a second word, so "empty 0,0" is refused rather than read
            // as an opening without stones.
            if (words >> word) {
                error = "line " + std::to_string(line_number) + ": 'empty' stands alone";
                return false;
            }
            openings.push_back(o);
            continue;
        }
        do {
            const engine_line stone = read_engine_line(word);
            if (stone.kind != line_kind::move) {
                error = "line " + std::to_string(line_number) + ": '" + word +
                        "' is not an offset dx,dy";
                return false;
            }
            o.offsets.push_back(stone.move);
        } while (words >> word);
        openings.push_back(o);
    }
    if (openings.empty()) error = "no opening in the file";
    return !openings.empty();
}

bool place_opening(const opening& o, int32_t size, int32_t rule, std::vector<stone_move>& stones,
                   std::string& error) {
    // Size 15 gives 7 and size 20 gives 9, the lower of the two middle lines. On 15 lines the
    // offset -2,1 lands on 5,8.
    const int32_t centre = (size - 1) / 2;
    match_board board = make_board(size);
    stones.clear();
    for (const stone_move& offset : o.offsets) {
        const stone_move m{centre + offset.x, centre + offset.y};
        const std::string where = "opening on line " + std::to_string(o.line) + ": " +
                                  move_text(offset) + " (" + move_text(m) + ")";
        if (!is_legal(board, m)) {
            error = where + (inside(board, m) ? " is taken" : " is off the board");
            return false;
        }
        // Stones placed so far decide the colour: none or an even count means black (1).
        const int32_t side = stones.size() % 2 == 0 ? 1 : 2;
        // Judged while the cell is still empty and before place_stone, one stone at a time, so a
        // five anywhere in the opening is caught, not just at its last stone.
        const stone_verdict judged = judge_stone(board, m, side, rule);
        if (judged.outcome == stone_outcome::five) {
            error = where + " completes five";
            return false;
        }
        if (judged.outcome == stone_outcome::forbidden) {
            error = where + " is a forbidden point for black (" +
                    records::forbidden_name(judged.forbidden) + ")";
            return false;
        }
        place_stone(board, m, side);
        stones.push_back(m);
    }
    return true;
}

}  // namespace mavik::match
