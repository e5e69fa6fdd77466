/*
 * Prints boards and the transposition tree as text, and names cells. The tree functions recurse
 * through both children and stop at null, so their stack use grows with the height of the tree.
 * The running count and the name buffer live in one shared record that outlasts each call.
 */
#include "diagnostics/printers.h"

#include <cstdio>

#include "core/board.h"
#include "core/engine_exit.h"
#include "core/output.h"
#include "search/trans_tree.h"

namespace mavik {

diagnostics_state diagnostics;

void tisk(const int32_t* board, int32_t size, char notation) {
    if (notation != 's' && notation != 'n') {
        write_err("tisk: neznamy priznak %c\n", notation);
        stop_engine(1);
    }
    constexpr char stone_chars[] = "o.x";
    // The highest y goes first, so row 0 ends up at the bottom.
    for (int32_t y = size - 1; y >= 0; --y) {
        write_out("%2d", notation == 's' ? y + 1 : y);
        for (int32_t x = 0; x < size; ++x) {
            const int32_t v = board[cell_index(x, y)];
            // Adding 1 turns -1, 0 and 1 into the indexes of 'o', '.' and 'x'; a corrupt cell
            // shows as '?'.
            write_out("%2c", v >= -1 && v <= 1 ? stone_chars[v + 1] : '?');
        }
        write_out("\n");
    }
    write_out("  ");
    for (int32_t x = 0; x < size; ++x) {
        if (notation == 's') {
            write_out("%2c", 'a' + x);
        } else {
            write_out("%2d", x);
        }
    }
    write_out("\n");
}

const char* move_name(int32_t x, int32_t y) {
    std::snprintf(diagnostics.move_name_buffer, sizeof diagnostics.move_name_buffer, "%c%d",
                  'a' + x, y + 1);
    return diagnostics.move_name_buffer;
}

void trans_dump(const trans_node* node) {
    if (node == nullptr) return;
    trans_dump(trans_smaller(node));
    trans_dump(trans_greater(node));
    write_out("h0=%ld, h1=%ld, cena=%d,  adr=%p\n", static_cast<long>(node->h0),
              static_cast<long>(node->h1), node->cena, static_cast<const void*>(node));
}

int32_t trans_count(const trans_node* root, const trans_node* node) {
    // Tested before the null check, so an empty tree, with both arguments null, resets the total
    // and returns 0.
    if (node == root) diagnostics.trans_count_total = 0;
    if (node == nullptr) return diagnostics.trans_count_total;
    ++diagnostics.trans_count_total;
    trans_count(root, trans_smaller(node));
    trans_count(root, trans_greater(node));
    return diagnostics.trans_count_total;
}

}  // namespace mavik
