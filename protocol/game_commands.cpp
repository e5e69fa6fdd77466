#include "protocol/game_commands.h"

#include <cstdio>
#include <string>

#include "analysis/position.h"
#include "core/settings.h"
#include "protocol/game_record.h"
#include "protocol/gui_commands.h"
#include "protocol/io.h"
#include "search/calibration.h"
#include "search/choose_move.h"
#include "search/deepening.h"
#include "search/levels.h"
#include "strong/strong_search.h"

namespace mavik {

const char* const init_error = "ERROR Board isn't initialized. Use: 'START size'\n";

namespace {

constexpr std::size_t start_line_capacity = 32;

// The deep mode and the strong engine plan their moves from the clock as
// they go and need no calibration; the speed stays unmeasured for the levels.
void calibrate_if_due() {
    if (settings.deep_search != search_by_levels) return;
    // Zero stands for a speed not yet measured; reset_game puts it back, so a new game measures
    // again.
    if (levels.nodes_per_second == 0) levels.max_level = calibrate_level(game.board_size);
}

// The one place where the settings pick the engine that chooses a move.
cell engine_move() {
    if (settings.deep_search == search_strong) {
        const thinking_scope thinking;
        return strong::strong_choose_move(game.board, game.board_size,
                                          settings.renju ? rule_renju : settings.rule,
                                          game.engine_stone);
    }
    position engine_position;
    load_position(engine_position, game.board, game.board_size, settings.rule);
    return settings.deep_search == search_deep
               ? deep_choose_move(engine_position, game.engine_stone)
               : choose_move(engine_position, game.engine_stone);
}

}  // namespace

void engine_reply() {
    calibrate_if_due();
    const cell move = engine_move();
    place_stone(move.x, move.y, game.engine_stone);
    write_out("%d,%d\n", move.x, move.y);
}

void reset_game() {
    clear_board(game.board);
    game.move_count = 0;
    game.game_phase = 1;
    levels.nodes_per_second = 0;
    levels.match_demotion = 0;
    write_out("OK\n");
}

int32_t cmd_start() {
    int32_t n = 0;
    if (!read_int(n)) {
        write_out("ERROR i/o size\n");
        discard_line();
        return -1;
    }
    // The strong search takes the GUI's "START width height" and its line
    // whole: a height other than the width is a board it does not play.
    if (settings.deep_search == search_strong) {
        const std::string rest = read_rest_of_line(start_line_capacity);
        int height = 0;
        if (std::sscanf(rest.c_str(), "%d", &height) == 1 && height != n) {
            write_out("ERROR only square boards are supported, not %dx%d\n", n, height);
            return -1;
        }
    }
    if (n < min_board_size || n > max_board_size) {
        write_out("ERROR 15 <= dim <= %d\n", max_board_size);
        return -1;
    }
    game.board_size = n;
    settings.renju_refused = false;
    reset_game();
    return 0;
}

int32_t cmd_restart() {
    settings.renju_refused = false;
    reset_game();
    return 0;
}

int32_t cmd_begin() {
    if (game.game_phase != 1) {
        write_out("%s", init_error);
        return -1;
    }
    // The centre move needs no search; measuring here has the speed ready for the first TURN.
    calibrate_if_due();
    // A board without cells (RESTART before any START) has no centre to play.
    if (game.board_size == 0) {
        write_out("%s", init_error);
        return -1;
    }
    game.engine_stone = 1;
    game.game_phase = 2;
    // Size 15 gives 14 / 2 = 7, the exact centre; size 20 gives 19 / 2 = 9, the lower of the two
    // middle lines.
    const int32_t c = (game.board_size - 1) / 2;
    if (game.board[cell_index(c, c)] != 0) {
        write_out("ERROR Board isn't free!\n");
        return -1;
    }
    place_stone(c, c, 1);
    write_out("%d,%d\n", c, c);
    return 0;
}

int32_t cmd_turn() {
    // A TURN straight after a reset means the opponent opened the game, so the engine takes the
    // second side.
    if (game.game_phase == 1) {
        game.engine_stone = -1;
        game.game_phase = 3;
    } else if (game.game_phase != 2 && game.game_phase != 3) {
        write_out("%s", init_error);
        discard_line();
        return -1;
    }
    int32_t x = 0;
    int32_t y = 0;
    // Reading stops at the first part that fails, and the rest of the line is dropped so that it
    // is not taken for a command.
    if (!read_int(x) || !read_comma() || !read_int(y)) {
        write_out("ERROR i/o value\n");
        discard_line();
        return -1;
    }
    if (x < 0 || x >= game.board_size || y < 0 || y >= game.board_size) {
        write_out("ERROR Position (%d,%d) is out of board.\n", x, y);
        return -1;
    }
    if (game.board[cell_index(x, y)] != 0) {
        write_out("ERROR position (%d,%d) isn't free.\n", x, y);
        return -1;
    }
    // The opponent's stone is the engine's negated: -1 in phase 2, +1 in phase 3.
    place_stone(x, y, -game.engine_stone);
    engine_reply();
    return 0;
}

}  // namespace mavik
