// mavik-match: plays a match between two engines as a tournament manager
// does, and reports wins, losses, draws, every fault, the latest reply and
// the peak memory of each engine, and the median depth of an engine that
// writes MESSAGE Depth lines. Exit status: 0 without faults, 1 after
// any fault, 2 on bad arguments or a bad openings file.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/match/match.h"
#include "tools/records/records.h"

namespace {

// The ranges given here are enforced separately, by the read_number calls and the renju test in
// main, so a limit that changes has to change in both places.
const char usage[] =
    "usage: mavik-match [--info1 TEXT]... [--info2 TEXT]... [--sgf OUT.sgf] ENGINE1 ENGINE2 SIZE "
    "RULE TURN_MS MATCH_MS OPENINGS GAMES\n"
    "  ENGINE1, ENGINE2  engine command lines (run by /bin/sh), e.g. 'build/pbrain-mavik'\n"
    "  SIZE              board lines, 5 to 100 (engines take 15 to 20; renju 15 to 20)\n"
    "  RULE              0: five or more in a row win; 1: exactly five; 4: renju (black wins\n"
    "                    with exactly five and loses on a forbidden point, white with five\n"
    "                    or more)\n"
    "  TURN_MS           time per move in ms (0: no limit, engines play fast)\n"
    "  MATCH_MS          time per game and engine in ms (0: no match clock)\n"
    "  OPENINGS          openings file (tools/match/openings.txt)\n"
    "  GAMES             number of games; each opening is played twice, colours swapped\n"
    "  --info1, --info2  'KEY VALUE', sent as INFO KEY VALUE to engine 1 or 2 at the start\n"
    "                    of every game, after the driver's own INFO lines (so it may override\n"
    "                    them), e.g. --info1 'deep_search 1'; repeatable, anywhere; under\n"
    "                    renju INFO rule 4 follows them (pbrain-mavik: --info1 'deep_search 2')\n"
    "  --sgf OUT.sgf     write the games to OUT.sgf\n";

// Returns the exit status for bad arguments, so main can leave with `return usage_error(...)`; an
// empty `why` prints the usage alone.
int usage_error(const std::string& why) {
    if (!why.empty()) std::cerr << "mavik-match: " << why << "\n";
    std::cerr << usage;
    return 2;
}

// Leaves `value` untouched unless the whole text is a number within [low, high]. strtoll stops at
// the first character it cannot use, so "12x" leaves `end` on the x and is refused. A number too
// long for 64 bits saturates, which puts it outside the ranges main passes.
bool read_number(const char* text, int64_t low, int64_t high, int64_t& value) {
    // An empty text would otherwise pass as 0: strtoll converts nothing and leaves `end` on the
    // terminator.
    if (*text == '\0') return false;
    char* end = nullptr;
    const long long parsed = std::strtoll(text, &end, 10);
    if (*end != '\0' || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

// Whole percent, rounded down: 1999 ms of a 3000 ms limit gives 66. The figure can pass 100, as a
// reply may use the grace second: 5400 ms of 5000 gives 108.
std::string share_text(int64_t reply_ms, int64_t limit_ms) {
    if (limit_ms <= 0 || reply_ms < 0) return "";
    return " (" + std::to_string(reply_ms * 100 / limit_ms) + " % of the turn limit)";
}

// The match's games as SGF, black the engine that played the first stone.
std::string games_sgf(const mavik::match::match_settings& settings,
                      const mavik::match::match_result& result) {
    std::string text;
    for (const mavik::match::game_log& log : result.games) {
        mavik::records::game_record game;
        game.size = settings.size;
        game.rule = settings.rule;
        // `log.black` is the index, 0 or 1, of the engine with the first stone, so 1 - black is
        // its opponent.
        game.black = settings.commands[log.black];
        game.white = settings.commands[1 - log.black];
        game.result = log.result;
        for (const mavik::match::stone_move& m : log.stones)
            game.moves.push_back({m.x, m.y});
        game.opening = log.opening;
        // A forbidden point that lost the game is its last stone, so noted.
        std::vector<mavik::records::sgf_move_note> notes;
        if (log.forbidden != mavik::records::forbidden_kind::none) {
            // One note per move, so that the last note belongs to the last stone. back() needs at
            // least one move, which holds because play_game sets `forbidden` only after it has
            // added the losing stone. For other games `notes` stays empty.
            notes.resize(game.moves.size());
            notes.back().comment = std::string("forbidden point (") +
                                   mavik::records::forbidden_name(log.forbidden) + ")";
        }
        if (!text.empty()) text += "\n";
        text += mavik::records::write_sgf(game, notes);
    }
    return text;
}

// Writes `text` beside `path` and renames it over `path`, so that `path`
// never holds part of it.
bool write_whole(const std::string& path, const std::string& text) {
    // In the same directory as `path`, so the rename does not have to cross file systems.
    const std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing flushes what is still buffered, so the stream is tested only afterwards; a test
        // before it could miss a disk that filled up on the last block.
        out.close();
        if (!out) return false;
    }
    std::error_code failed;
    std::filesystem::rename(part, path, failed);
    return !failed;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace mavik::match;
    match_settings settings;
    std::vector<const char*> arguments;
    std::string sgf_path;
    // Options may stand before, between or after the eight positional words, which are collected
    // in order. Only a leading "--" marks an option; a word such as "-5" is kept as positional and
    // left to read_number to refuse.
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--info1" || word == "--info2") {
            if (i + 1 == argc) return usage_error(std::string(word) + " needs a text");
            const char* text = argv[++i];
            // game_settings puts this text unchanged between "INFO " and a line end, so a line
            // break inside it would reach the engine as a second command.
            if (!is_info_text(text)) {
                return usage_error(std::string(word) + " " + quoted(text) +
                                   " is not a key and a value");
            }
            // The order given is the order sent.
            settings.infos[word == "--info1" ? 0 : 1].push_back(text);
        } else if (word == "--sgf") {
            if (i + 1 == argc || *argv[i + 1] == '\0') return usage_error("--sgf needs a file");
            sgf_path = argv[++i];
        } else if (word.substr(0, 2) == "--") {
            return usage_error("unknown option " + quoted(argv[i]));
        } else {
            arguments.push_back(argv[i]);
        }
    }
    int64_t size = 0;
    int64_t rule = 0;
    int64_t turn_ms = 0;
    int64_t match_ms = 0;
    int64_t games = 0;
    // The count is tested first, because the later tests index `arguments`. The range test on the
    // rule comes before the cast to 32 bits, and is_rule then refuses the numbers between 0 and 4
    // that are no rule.
    if (arguments.size() != 8 || !read_number(arguments[2], 5, 100, size) ||
        !read_number(arguments[3], 0, 4, rule) ||
        !mavik::records::is_rule(static_cast<int32_t>(rule)) ||
        !read_number(arguments[4], 0, 2147483647, turn_ms) ||
        !read_number(arguments[5], 0, 2147483647, match_ms) ||
        !read_number(arguments[7], 1, 1000000, games) || *arguments[0] == '\0' ||
        *arguments[1] == '\0') {
        return usage_error("");
    }
    if (rule == mavik::records::renju_rule && (size < 15 || size > 20)) {
        return usage_error("renju is played on 15 to 20 lines");
    }
    const char* const openings_path = arguments[6];
    settings.commands[0] = arguments[0];
    settings.commands[1] = arguments[1];
    settings.size = static_cast<int32_t>(size);
    settings.rule = static_cast<int32_t>(rule);
    settings.times = time_rules{turn_ms, match_ms};
    settings.games = static_cast<int32_t>(games);

    std::ifstream file(openings_path);
    if (!file) {
        std::cerr << "mavik-match: cannot read " << openings_path << "\n";
        return 2;
    }
    std::string error;
    if (!read_openings(file, settings.openings, error)) {
        std::cerr << "mavik-match: " << openings_path << ": " << error << "\n";
        return 2;
    }
    // Tries every opening on this board and rule before any engine starts, and throws the stones
    // away. play_game places them again without looking at the answer, so it depends on this loop.
    for (const opening& o : settings.openings) {
        std::vector<stone_move> stones;
        if (!place_opening(o, settings.size, settings.rule, stones, error)) {
            std::cerr << "mavik-match: " << openings_path << ": " << error << "\n";
            return 2;
        }
    }

    const match_result result = play_match(settings, std::cout);
    // The games are written only once the match is over. If that fails, the status is 2 and the
    // summary below is not printed, though the progress log already is.
    if (!sgf_path.empty() && !write_whole(sgf_path, games_sgf(settings, result))) {
        std::cerr << "mavik-match: cannot write " << sgf_path << "\n";
        std::error_code ignored;
        // write_whole may leave its partial file behind when it fails; an error in removing it
        // changes nothing about the status.
        std::filesystem::remove(sgf_path + ".part", ignored);
        return 2;
    }
    for (int32_t e = 0; e < 2; ++e) {
        const engine_record& r = result.engines[e];
        std::cout << "engine " << e + 1 << ": " << r.wins << " wins, " << r.losses << " losses, "
                  << r.draws << " draws, " << r.faults << " faults, latest reply "
                  << r.latest_reply_ms << " ms" << share_text(r.latest_reply_ms, turn_ms)
                  << ", peak memory " << r.peak_kib << " KiB: " << settings.commands[e] << " ["
                  << r.name << "]\n";
    }
    for (int32_t e = 0; e < 2; ++e) {
        const std::string depths = depth_summary(result.engines[e].depths);
        if (!depths.empty()) std::cout << "engine " << e + 1 << ": " << depths << "\n";
    }
    // The status depends on faults, not on who won: a lost game, even one lost on a forbidden
    // point, still gives 0.
    if (result.faults.empty()) {
        std::cout << "faults: none\n";
        return 0;
    }
    std::cout << "faults: " << result.faults.size() << "\n";
    for (const fault_record& f : result.faults) {
        // Game 0 stands for a fault outside any game, at the first start of an engine or after
        // END.
        std::cout << "  " << (f.game > 0 ? "game " + std::to_string(f.game) : std::string("match"))
                  << ", engine " << f.engine + 1 << ": " << f.what << "\n";
    }
    return 1;
}
