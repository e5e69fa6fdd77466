#include "protocol/position_entry.h"

#include <string>

#include "core/settings.h"
#include "protocol/game_commands.h"
#include "protocol/game_record.h"
#include "protocol/io.h"

namespace mavik {

namespace {

// The chain stops at the first part that fails. A line feed found where a comma should be stays
// unread, so discard_line stops there and keeps the following line.
bool read_stone_line(int32_t& x, int32_t& y, int32_t& v) {
    return read_int(x) && read_comma() && read_int(y) && read_comma() && read_int(v);
}

}  // namespace

namespace {

// BOARD and yxboard: the position, then the engine's move when `reply`.
// The strong search also takes the terminator in lower case (done), as the
// GUI sends it.
int32_t board_block(bool reply) {
    const bool lower_case_done = settings.deep_search == search_strong;
    if (game.game_phase != 1) {
        write_out("%s", init_error);
        discard_line();
        return -1;
    }
    bool first_stone = true;
    int32_t first_stone_value = 1;
    discard_line();
    while (true) {
        char c = read_char();
        while (is_white_space(c))
            c = read_char();
        if (c == 'D' || (c == 'd' && lower_case_done)) {
            // read_word ends the engine at the end of input, so a "D" is
            // always followed by a word here.
            const std::string word = read_word(terminator_capacity);
            if (c == 'D' ? word == "ONE" : word == "one") {
                // BOARD: the engine plays the side to move. yxboard leaves
                // that side to the other player, so that a TURN after it
                // places the stone of the side to move.
                const bool white_to_move = game.move_count % 2 != 0;
                if (white_to_move == reply) {
                    game.engine_stone = -1;
                    game.game_phase = 3;
                } else {
                    game.engine_stone = 1;
                    game.game_phase = 2;
                }
                if (reply) engine_reply();
                return 0;
            }
            write_out("ERROR Unknown terminate. Use DONE.\n");
            discard_line();
            continue;
        }
        unread_char(c);
        int32_t x = 0;
        int32_t y = 0;
        int32_t v = 0;
        if (!read_stone_line(x, y, v)) {
            write_out("ERROR bad values\n");
        } else if (x < 0 || x >= game.board_size || y < 0 || y >= game.board_size) {
            write_out("ERROR Position (%d,%d) is out of board.\n", x, y);
        } else if (game.board[cell_index(x, y)] != 0) {
            write_out("ERROR Position (%d,%d) isn't free.\n", x, y);
        } else {
            int32_t stone = 1;
            if (first_stone) {
                first_stone_value = v;
            } else if (v != first_stone_value) {
                stone = -1;
            }
            place_stone(x, y, stone);
            first_stone = false;
        }
        discard_line();
    }
}

}  // namespace

int32_t cmd_board() { return board_block(true); }

int32_t cmd_yxboard() { return board_block(false); }

}  // namespace mavik
