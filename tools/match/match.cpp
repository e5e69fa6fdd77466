/*
 * Plays a match by exchanging text lines with two engine processes: play_match starts both, runs
 * play_game once per game number, then sends END and checks how each exited. The helpers share one
 * match_state, which holds the processes, the flags and the growing result. Each wait for an
 * answer goes through wait_for_line, which also reads what the other engine writes; stray lines
 * and rule refusals found there are only flagged, and idle_forfeit or refusal_forfeit settles them
 * later. A failure is first recorded with add_fault, then scored with forfeit, which stops the
 * loser; the next play_game starts it again.
 */
#include "tools/match/match.h"

#include <sys/wait.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "tools/match/engine_process.h"

namespace mavik::match {

// The full position for an engine that has not yet moved in this game. The mark after each stone
// is relative to the engine asked: 1 its own, 2 the opponent's. With three stones down, to_move is
// 1, so stone 1 is marked 1 and stones 0 and 2 are marked 2.
std::string first_move_request(const std::vector<stone_move>& stones) {
    if (stones.empty()) return "BEGIN\n";
    std::string request = "BOARD\n";
    const std::size_t to_move = stones.size() % 2;
    for (std::size_t i = 0; i < stones.size(); ++i) {
        request += move_text(stones[i]) + (i % 2 == to_move ? ",1\n" : ",2\n");
    }
    return request + "DONE\n";
}

std::string game_settings(const match_settings& settings, int32_t engine) {
    const std::string rule = "INFO rule " + std::to_string(settings.rule) + "\n";
    const bool renju = settings.rule == records::renju_rule;
    std::string text = (renju ? "" : rule) + "INFO timeout_turn " +
                       std::to_string(settings.times.turn_ms) + "\nINFO timeout_match " +
                       std::to_string(settings.times.match_ms) + "\nINFO max_memory " +
                       std::to_string(settings.max_memory) + "\n";
    for (const std::string& info : settings.infos[engine])
        text += "INFO " + info + "\n";
    // An engine may play renju in one of its modes only (pbrain-mavik in its
    // strong search): the rule comes once its own lines have chosen it.
    return renju ? text + rule : text;
}

// Accepts a non-empty key, one space and a value that neither starts nor ends with a space, all
// printable ASCII. "deep_search 1" passes; "deep_search", " a 1" and "a  1" do not. Spaces inside
// the value are allowed.
bool is_info_text(std::string_view text) {
    const auto printable = [](char c) { return c >= 0x20 && c < 0x7f; };
    const std::size_t space = text.find(' ');
    if (space == 0 || space == std::string_view::npos) return false;
    const std::string_view value = text.substr(space + 1);
    return std::all_of(text.begin(), text.end(), printable) && !value.empty() &&
           value.front() != ' ' && value.back() != ' ';
}

// Takes a copy because it sorts. Levels 3, 4, 8, 9 give twice = 12 and "6"; levels 3, 4 give 7 and
// "3.5". The ".5" is right only for levels that are not negative, which play_game ensures by
// storing none below 0.
std::string depth_summary(std::vector<int32_t> depths) {
    if (depths.empty()) return "";
    const std::size_t n = depths.size();
    std::sort(depths.begin(), depths.end());
    // Twice the median, so that the mean of two middle levels stays exact.
    const int64_t twice =
        n % 2 == 1 ? 2 * int64_t{depths[n / 2]} : int64_t{depths[n / 2 - 1]} + depths[n / 2];
    const std::string median = std::to_string(twice / 2) + (twice % 2 != 0 ? ".5" : "");
    return "median depth " + median + " over " + std::to_string(n) + " searched move" +
           (n == 1 ? "" : "s");
}

// The test is on the rule, not on the time left: without a match clock play_game still subtracts
// each reply, so its count falls below zero and means nothing.
int64_t time_left_value(const time_rules& times, int64_t time_left_ms) {
    if (times.match_ms <= 0) return std::numeric_limits<int32_t>::max();
    return std::max<int64_t>(time_left_ms, 0);
}

// Makes engine output fit for one log line: bytes outside printable ASCII become \xNN, so a tab
// shows as \x09. The cut at 80 counts bytes before escaping, so the result can be longer than 80
// characters.
std::string quoted(const std::string& line) {
    std::string shown;
    // Unsigned, as a negative char would pass for neither range and would index `digits` below its
    // start.
    for (unsigned char c : line.substr(0, 80)) {
        if (c >= 0x20 && c < 0x7f) {
            shown += static_cast<char>(c);
        } else {
            static const char digits[] = "0123456789abcdef";
            shown += "\\x";
            shown += digits[c >> 4];
            shown += digits[c & 15];
        }
    }
    return "'" + shown + (line.size() > 80 ? "...'" : "'");
}

namespace {

struct match_state {
    const match_settings& settings;
    std::ostream& log;
    match_result result;
    engine_process engines[2];
    // True from a successful start_engine until stop_player; only running engines are read, waited
    // for or stopped.
    bool running[2] = {false, false};
    // Number of the game being played, from 1; 0 before the first game and after the last, which
    // add_fault and check_refusal both rely on.
    int32_t game = 0;
    // A fault of the engine that was not asked, found while the other one
    // thought; it forfeits the game once the other's reply is in.
    bool idle_fault[2] = {false, false};
    // The engine said that it does not play the game's rule; it forfeits
    // the game before a move of it counts.
    bool refused_rule[2] = {false, false};
};

// Records and logs only. Ending the game and stopping the engine are left to the caller, and the
// per-engine counter is kept in step with the list here.
void add_fault(match_state& state, int32_t engine, const std::string& what) {
    state.result.faults.push_back({state.game, engine, what});
    ++state.result.engines[engine].faults;
    state.log << (state.game > 0 ? "game " + std::to_string(state.game) + ", " : std::string())
              << "engine " << engine + 1 << " fault: " << what << "\n";
}

void stop_player(match_state& state, int32_t e, int64_t wait_ms) {
    // Lets forfeit be called after fault_no_line, which has already stopped the engine.
    if (!state.running[e]) return;
    end_engine(state.engines[e], wait_ms);
    engine_record& record = state.result.engines[e];
    // An engine may be started several times in a match; the record keeps the highest peak of all
    // its runs.
    if (state.engines[e].peak_kib > record.peak_kib) record.peak_kib = state.engines[e].peak_kib;
    state.running[e] = false;
}

// Notes a refusal of the game's rule in engine e's MESSAGE `line`.
void check_refusal(match_state& state, int32_t e, const std::string& line) {
    // Before the first game no rule has been sent, so nothing can be refused. The flag limits the
    // fault to one per game, however often the engine repeats its notice.
    if (state.game == 0 || state.refused_rule[e] || !refuses_rule(line)) return;
    state.refused_rule[e] = true;
    const std::string rule = std::to_string(state.settings.rule);
    add_fault(state, e,
              "it does not play rule " + rule + ": it answered INFO rule " + rule + " with " +
                  quoted(line));
}

// Whatever the waiting engine wrote: MESSAGE lines are dropped (a refusal
// of the rule noted), anything else is a fault.
void check_idle(match_state& state, int32_t idle) {
    if (!state.running[idle]) return;
    // Each stray line is a fault of its own, but they set one flag, so together they cost a single
    // game.
    while (std::optional<std::string> line = take_line(state.engines[idle])) {
        if (read_engine_line(*line).kind == line_kind::message) {
            check_refusal(state, idle, *line);
            continue;
        }
        add_fault(state, idle, "wrote " + quoted(*line) + " when nothing was asked");
        state.idle_fault[idle] = true;
    }
}

// `ended` means the output closed with no line left to take, `silent` that the time ran out.
// `refused` comes only from a wait with `until_refusal`, so the other callers need not handle it.
enum class wait_end { line, ended, silent, refused };

// Waits for engine e's next line that is not a MESSAGE, at most wait_ms
// after `asked`; raises `deepest`, when given, to the level of each MESSAGE
// Depth line on the way. With `until_refusal`, a refusal of the rule by e
// ends the wait: its move would be of another game.
wait_end wait_for_line(match_state& state, int32_t e, int64_t asked, int64_t wait_ms,
                       std::string& line, int32_t* deepest = nullptr, bool until_refusal = false) {
    engine_process& engine = state.engines[e];
    // Both running engines are pumped, not just the one asked, so that stray output is noticed
    // while the other thinks.
    std::vector<engine_process*> all;
    for (int32_t i = 0; i < 2; ++i) {
        if (state.running[i]) all.push_back(&state.engines[i]);
    }
    while (true) {
        check_idle(state, 1 - e);
        // Lines already received are used up before the closed output is looked at, so an engine
        // that answers and exits at once still has its answer counted.
        while (std::optional<std::string> next = take_line(engine)) {
            if (read_engine_line(*next).kind == line_kind::message) {
                check_refusal(state, e, *next);
                if (until_refusal && state.refused_rule[e]) return wait_end::refused;
                const std::optional<int32_t> level = read_depth_level(*next);
                if (deepest != nullptr && level) *deepest = std::max(*deepest, *level);
                continue;
            }
            // A trailing "\r" is still on the line; callers that compare or keep the text remove
            // it themselves.
            line = *next;
            return wait_end::line;
        }
        if (output_closed(engine)) return wait_end::ended;
        // Counted from `asked` on every pass, so MESSAGE lines do not extend the wait. With asked
        // = 1000 and wait_ms = 500, time 1501 gives left = -1 and one more pump of 1 ms; time 1502
        // gives -2 and ends the wait.
        const int64_t left = asked + wait_ms - now_ms();
        // A reply is late only once it passes the limit, so the wait runs
        // a millisecond beyond it.
        if (left < -1) return wait_end::silent;
        pump(all, left + 2);
    }
}

// Reports why engine e gave no line and stops it.
void fault_no_line(match_state& state, int32_t e, wait_end end, int64_t waited_ms,
                   const std::string& asked_for) {
    if (end == wait_end::ended) {
        // Stopped before the fault is worded, because ending_text reports how the process ended.
        // The second gives an engine that has closed its output time to exit; a silent one, below,
        // gets none.
        stop_player(state, e, 1000);
        std::string what = asked_for + ": the engine " + ending_text(state.engines[e]);
        const std::string& tail = state.engines[e].error_tail;
        if (!tail.empty()) what += "; its last error output: " + quoted(tail);
        add_fault(state, e, what);
    } else {
        add_fault(state, e, asked_for + ": no reply within " + std::to_string(waited_ms) + " ms");
        stop_player(state, e, 0);
    }
}

// Starts engine e and reads its ABOUT line; false after a fault.
bool start_player(match_state& state, int32_t e) {
    std::string error;
    if (!start_engine(state.engines[e], state.settings.commands[e], error)) {
        add_fault(state, e, error);
        return false;
    }
    state.running[e] = true;
    // A new process does not answer for stray lines of the one before it.
    state.idle_fault[e] = false;
    send_text(state.engines[e], "ABOUT\n");
    std::string line;
    const int64_t asked = now_ms();
    const wait_end end = wait_for_line(state, e, asked, start_up_ms, line);
    if (end != wait_end::line) {
        fault_no_line(state, e, end, start_up_ms, "ABOUT");
        return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The name comes from the first start that answered with a non-empty line; later restarts
    // leave it alone.
    if (state.result.engines[e].name.empty()) state.result.engines[e].name = line;
    return true;
}

// `winner` is an engine index, or negative for a draw. play_game adds its game_log before anything
// can end the game, so back() is the current game.
void record_result(match_state& state, int32_t winner, const std::string& how) {
    engine_record* records = state.result.engines;
    if (!state.result.games.empty()) {
        game_log& log = state.result.games.back();
        // The wording decides the SGF result: forfeit() puts "forfeits:" in its text, which turns
        // "B+" into "B+F". A reason for an ordinary win must not contain that word.
        const bool forfeited = how.find("forfeit") != std::string::npos;
        log.result = winner < 0            ? "0"
                     : winner == log.black ? (forfeited ? "B+F" : "B+")
                                           : (forfeited ? "W+F" : "W+");
    }
    if (winner < 0) {
        ++records[0].draws;
        ++records[1].draws;
        state.log << "game " << state.game << ": draw, " << how << "\n";
        return;
    }
    ++records[winner].wins;
    ++records[1 - winner].losses;
    state.log << "game " << state.game << ": engine " << winner + 1 << " wins, " << how << "\n";
}

// Adds no fault; callers have recorded theirs already. The loser's process is stopped even if it
// still works, so it begins the next game afresh.
void forfeit(match_state& state, int32_t loser, const std::string& how) {
    stop_player(state, loser, 0);
    record_result(state, 1 - loser, "engine " + std::to_string(loser + 1) + " forfeits: " + how);
}

// Ends the game when an engine faulted while it waited; true if so. Both
// faulting at once forfeit both: a draw.
bool idle_forfeit(match_state& state) {
    const bool faulted[2] = {state.idle_fault[0], state.idle_fault[1]};
    if (!faulted[0] && !faulted[1]) return false;
    // Cleared so that the same stray lines do not cost a second game.
    state.idle_fault[0] = state.idle_fault[1] = false;
    if (faulted[0] && faulted[1]) {
        stop_player(state, 0, 0);
        stop_player(state, 1, 0);
        record_result(state, -1, "both engines forfeit: they wrote when nothing was asked");
    } else {
        forfeit(state, faulted[0] ? 0 : 1, "it wrote when nothing was asked");
    }
    return true;
}

// Ends the game when an engine refused the rule; true if so. Both refusing
// forfeit both: a draw.
bool refusal_forfeit(match_state& state) {
    // The flags stay set here, which keeps check_refusal quiet for the rest of the game; play_game
    // clears them at the start of the next.
    const bool refused[2] = {state.refused_rule[0], state.refused_rule[1]};
    if (!refused[0] && !refused[1]) return false;
    const std::string rule = "rule " + std::to_string(state.settings.rule);
    if (refused[0] && refused[1]) {
        stop_player(state, 0, 0);
        stop_player(state, 1, 0);
        record_result(state, -1, "both engines forfeit: neither plays " + rule);
    } else {
        forfeit(state, refused[0] ? 0 : 1, "it does not play " + rule);
    }
    return true;
}

void play_game(match_state& state) {
    const match_settings& settings = state.settings;
    const std::size_t count = settings.openings.size();
    // Games 1 and 2 share opening 0, games 3 and 4 opening 1, and with two openings game 5 is back
    // at opening 0. `count` is the divisor, so at least one opening is required.
    const opening& o = settings.openings[static_cast<std::size_t>((state.game - 1) / 2) % count];
    // The engine that plays the opening's first stone; colours swap every game.
    const int32_t first = (state.game - 1) % 2;
    state.result.games.push_back({{}, 0, first, ""});
    // A reference into the result, so each stone played below goes straight into the record. It
    // stays valid because no other game is added while this one runs.
    std::vector<stone_move>& stones = state.result.games.back().stones;
    std::string error;
    place_opening(o, settings.size, settings.rule, stones, error);
    state.result.games.back().opening = static_cast<int32_t>(stones.size());
    match_board board = make_board(settings.size);
    for (std::size_t i = 0; i < stones.size(); ++i)
        place_stone(board, stones[i], i % 2 == 0 ? 1 : 2);
    state.log << "game " << state.game << ": opening of line " << o.line << " (" << stones.size()
              << " stones), engine " << first + 1 << " plays the first stone\n";
    state.refused_rule[0] = state.refused_rule[1] = false;

    for (int32_t e = 0; e < 2; ++e) {
        // Starts an engine again after a forfeit stopped it. A failed start loses this game only;
        // the next one tries again.
        if (!state.running[e] && !start_player(state, e)) {
            forfeit(state, e, "it did not start");
            return;
        }
    }
    for (int32_t e = 0; e < 2; ++e) {
        send_text(state.engines[e], "START " + std::to_string(settings.size) + "\n");
        std::string line;
        // The wait is measured against the full match time, but the answer to START is not
        // charged: the clocks are set up only after both engines are ready.
        const int64_t wait = reply_wait_ms(settings.times, settings.times.match_ms, no_limit_ms);
        const wait_end end = wait_for_line(state, e, now_ms(), wait, line);
        if (end != wait_end::line) {
            fault_no_line(state, e, end, wait, "START");
            forfeit(state, e, "no answer to START");
            return;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line != "OK") {
            add_fault(state, e, "answered START with " + quoted(line));
            forfeit(state, e, "a wrong answer to START");
            return;
        }
    }
    // No reply is awaited. A refusal of the rule arrives later as a MESSAGE line and is met in the
    // waits for moves.
    for (int32_t e = 0; e < 2; ++e)
        send_text(state.engines[e], game_settings(settings, e));
    if (idle_forfeit(state)) return;

    int64_t time_left[2] = {settings.times.match_ms, settings.times.match_ms};
    bool asked_before[2] = {false, false};
    int32_t moves = 0;
    while (true) {
        // Found from the number of stones, so an opening of odd length lets the second side move
        // first. In game 1, `first` is 0; after three opening stones the side is 2 and engine
        // index 1 is asked.
        const int32_t side = stones.size() % 2 == 0 ? 1 : 2;
        const int32_t e = side == 1 ? first : 1 - first;
        engine_process& engine = state.engines[e];
        send_text(engine, "INFO time_left " +
                              std::to_string(time_left_value(settings.times, time_left[e])) + "\n");
        // After its first request an engine is told only the opponent's latest stone, which is
        // stones.back() because the sides alternate.
        send_text(engine, asked_before[e] ? "TURN " + move_text(stones.back()) + "\n"
                                          : first_move_request(stones));
        asked_before[e] = true;
        ++moves;
        // Counts requests to both engines from 1, without the opening's stones, so it differs from
        // the stone number given in the results.
        const std::string asked_for = "move " + std::to_string(moves);
        const int64_t asked = now_ms();
        const int64_t wait = reply_wait_ms(settings.times, time_left[e], no_limit_ms);
        std::string line;
        // Stays -1 when the engine writes no depth notice, and then no level is stored for this
        // move.
        int32_t deepest = -1;
        const wait_end end = wait_for_line(state, e, asked, wait, line, &deepest, true);
        if (end == wait_end::refused) {
            refusal_forfeit(state);
            return;
        }
        if (end != wait_end::line) {
            fault_no_line(state, e, end, wait, asked_for);
            forfeit(state, e, end == wait_end::ended ? "it ended" : "no move in time");
            return;
        }
        // Either engine's refusal came before this reply: the asked one's
        // precedes its move, the other's was read while it waited.
        if (refusal_forfeit(state)) return;
        const int64_t elapsed = now_ms() - asked;
        // Sampled before the reply is judged, since a forfeit would stop the process.
        sample_memory(engine);
        engine_record& record = state.result.engines[e];
        if (engine.peak_kib > record.peak_kib) record.peak_kib = engine.peak_kib;
        const engine_line reply = read_engine_line(line);
        if (reply.kind != line_kind::move) {
            add_fault(state, e, asked_for + ": wrote " + quoted(line) + " instead of a move");
            forfeit(state, e, "a line that is not a move");
            return;
        }
        if (deepest >= 0) record.depths.push_back(deepest);
        // Noted before the time is judged, so a reply that came too late also counts as the
        // latest.
        if (elapsed > record.latest_reply_ms) record.latest_reply_ms = elapsed;
        const time_verdict verdict = judge_reply_time(settings.times, time_left[e], elapsed);
        if (verdict != time_verdict::in_time) {
            const std::string limit =
                verdict == time_verdict::turn_limit_passed
                    ? "the turn limit of " + std::to_string(settings.times.turn_ms) +
                          " ms and a second"
                    : "the " + std::to_string(time_left[e]) + " ms left on its match clock";
            add_fault(state, e,
                      asked_for + " came after " + std::to_string(elapsed) + " ms, past " + limit);
            forfeit(state, e, "a move too late");
            return;
        }
        time_left[e] -= elapsed;
        // Has to come before judge_stone, which expects an empty cell on the board.
        if (!is_legal(board, reply.move)) {
            add_fault(state, e,
                      asked_for + ": " + move_text(reply.move) +
                          (inside(board, reply.move) ? " is taken" : " is off the board"));
            forfeit(state, e, "an illegal move");
            return;
        }
        const stone_verdict judged = judge_stone(board, reply.move, side, settings.rule);
        place_stone(board, reply.move, side);
        stones.push_back(reply.move);
        // Comes after the stone is recorded but before its outcome counts: if the waiting engine
        // wrote out of turn, it loses even when this stone is a forbidden one.
        if (idle_forfeit(state)) return;
        if (judged.outcome == stone_outcome::forbidden) {
            // Not a fault: the rule's loss, which the record shows as played.
            state.result.games.back().forbidden = judged.forbidden;
            record_result(state, 1 - e,
                          "black played a forbidden point (" +
                              std::string(records::forbidden_name(judged.forbidden)) + ") at " +
                              move_text(reply.move) + ", stone " + std::to_string(stones.size()));
            return;
        }
        if (judged.outcome == stone_outcome::five) {
            record_result(state, e,
                          "five in a row after " + std::to_string(stones.size()) + " stones");
            return;
        }
        // Tested after the five, so a stone on the last empty cell can still win.
        if (is_full(board)) {
            record_result(state, -1, "the board is full");
            return;
        }
    }
}

}  // namespace

match_result play_match(const match_settings& settings, std::ostream& log) {
    match_state state{settings, log, {}, {}, {}, 0, {}};
    // A failure here is a fault of the match, not of a game; play_game then tries the engine again
    // for game 1.
    for (int32_t e = 0; e < 2; ++e)
        start_player(state, e);
    for (state.game = 1; state.game <= settings.games; ++state.game)
        play_game(state);
    // The loop leaves the number one past the last game; 0 makes faults after END count for the
    // match.
    state.game = 0;
    // Both engines get END before either is waited for, so they can shut down side by side.
    for (int32_t e = 0; e < 2; ++e) {
        if (!state.running[e]) continue;
        send_text(state.engines[e], "END\n");
        pump({&state.engines[e]}, 0);
    }
    for (int32_t e = 0; e < 2; ++e) {
        if (!state.running[e]) continue;
        stop_player(state, e, exit_wait_ms);
        const engine_process& engine = state.engines[e];
        // Death by a signal, or an exit that did not come by itself, is a fault. The exit code is
        // not looked at, so leaving with a non-zero code is none.
        if (!WIFEXITED(engine.wait_status) || !engine.exited_by_itself) {
            add_fault(state, e, "after END the engine " + ending_text(engine));
        }
    }
    return state.result;
}

}  // namespace mavik::match
