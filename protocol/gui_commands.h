// The commands of Yixin-Board (the GUI players use), answered while the
// strong search plays (deep_search 2). The command loop looks a word up here
// only when it is none of the tournament commands and the strong search is
// chosen; every other search answers these words with UNKNOWN, as before.
//
// Words are taken in the case the GUI sends them:
//   start W H, turn, board, info, begin, end, restart, about
//                  the tournament commands in lower case (start takes the
//                  board's width and height; only a square board is played)
//   yxboard        a position as BOARD gives it, without a move in answer
//   yxstop         stops a running search (see protocol/input_reader.h);
//                  read when nothing runs, it does nothing
//   yxhashclear    empties the strong search's table
//   yxshowforbid   FORBID, then black's forbidden points as XXYY digit pairs,
//                  then '.'; only under renju with black to move
//   yxshowinfo     MESSAGE INFO MAX_THREAD_NUM n, MESSAGE INFO MAX_HASH_SIZE n
//                  (the log2 of the largest hash_size in KB)
//   yxnbest N      the N best moves, each searched with the ones before it
//                  left out, each on a MESSAGE NBEST line with its value;
//                  the first is played and written as the move
//   yxbalanceone N / yxbalancetwo N
//                  the move (or the move and the answer) after which the
//                  search's value for the side to move now is nearest N;
//                  written as move lines and played
//   yxswap2step1..3, yxsoosorvstep1..6
//                  the opening steps of swap2 and soosorv, answered with the
//                  MESSAGE SWAP2 ... and MESSAGE SOOSORV ... lines the GUI
//                  reads
//   database, block and hash file commands
//                  read with their lines (through done) and answered with
//                  nothing: the engine keeps no database
#pragma once

#include <cstdint>
#include <string>

#include "protocol/command_loop.h"
#include "protocol/game_settings.h"

namespace mavik {

// The largest hash_size the GUI is offered, as a power of two of KB.
constexpr int32_t most_hash_size_log2 = 21;
static_assert(most_hash_size_kb == int32_t{1} << most_hash_size_log2);

// The GUI command for `word`, or nullptr.
const command* find_gui_command(const std::string& word);

// Around every strong search the protocol starts: input read meanwhile may
// stop it (protocol/input_reader.h), and with show_detail 1 its progress is
// written as MESSAGE REALTIME lines.
struct thinking_scope {
    thinking_scope();
    ~thinking_scope();
    thinking_scope(const thinking_scope&) = delete;
    thinking_scope& operator=(const thinking_scope&) = delete;
};

}  // namespace mavik
