// mavik-match: plays a match between two engines as a tournament manager
// does, and reports wins, losses, draws, every fault, the latest reply and
// the peak memory of each engine. Exit status: 0 without faults, 1 after
// any fault, 2 on bad arguments or a bad openings file.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/match/match.h"

namespace {

const char usage[] =
    "usage: mavik-match ENGINE1 ENGINE2 SIZE RULE TURN_MS MATCH_MS OPENINGS GAMES\n"
    "  ENGINE1, ENGINE2  engine command lines (run by /bin/sh), e.g. 'build/pbrain-mavik'\n"
    "  SIZE              board lines, 5 to 100 (engines take 15 to 20)\n"
    "  RULE              0: five or more in a row win; 1: exactly five\n"
    "  TURN_MS           time per move in ms (0: no limit, engines play fast)\n"
    "  MATCH_MS          time per game and engine in ms (0: no match clock)\n"
    "  OPENINGS          openings file (tools/match/openings.txt)\n"
    "  GAMES             number of games; each opening is played twice, colours swapped\n";

bool read_number(const char* text, int64_t low, int64_t high, int64_t& value) {
    if (*text == '\0') return false;
    char* end = nullptr;
    const long long parsed = std::strtoll(text, &end, 10);
    if (*end != '\0' || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

std::string share_text(int64_t reply_ms, int64_t limit_ms) {
    if (limit_ms <= 0 || reply_ms < 0) return "";
    return " (" + std::to_string(reply_ms * 100 / limit_ms) + " % of the turn limit)";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace mavik::match;
    int64_t size = 0;
    int64_t rule = 0;
    int64_t turn_ms = 0;
    int64_t match_ms = 0;
    int64_t games = 0;
    if (argc != 9 || !read_number(argv[3], 5, 100, size) || !read_number(argv[4], 0, 1, rule) ||
        !read_number(argv[5], 0, 2147483647, turn_ms) ||
        !read_number(argv[6], 0, 2147483647, match_ms) ||
        !read_number(argv[8], 1, 1000000, games) || *argv[1] == '\0' || *argv[2] == '\0') {
        std::cerr << usage;
        return 2;
    }
    match_settings settings;
    settings.commands[0] = argv[1];
    settings.commands[1] = argv[2];
    settings.size = static_cast<int32_t>(size);
    settings.rule = static_cast<int32_t>(rule);
    settings.times = time_rules{turn_ms, match_ms};
    settings.games = static_cast<int32_t>(games);

    std::ifstream file(argv[7]);
    if (!file) {
        std::cerr << "mavik-match: cannot read " << argv[7] << "\n";
        return 2;
    }
    std::string error;
    if (!read_openings(file, settings.openings, error)) {
        std::cerr << "mavik-match: " << argv[7] << ": " << error << "\n";
        return 2;
    }
    for (const opening& o : settings.openings) {
        std::vector<stone_move> stones;
        if (!place_opening(o, settings.size, settings.rule, stones, error)) {
            std::cerr << "mavik-match: " << argv[7] << ": " << error << "\n";
            return 2;
        }
    }

    const match_result result = play_match(settings, std::cout);
    for (int32_t e = 0; e < 2; ++e) {
        const engine_record& r = result.engines[e];
        std::cout << "engine " << e + 1 << ": " << r.wins << " wins, " << r.losses << " losses, "
                  << r.draws << " draws, " << r.faults << " faults, latest reply "
                  << r.latest_reply_ms << " ms" << share_text(r.latest_reply_ms, turn_ms)
                  << ", peak memory " << r.peak_kib << " KiB: " << settings.commands[e] << " ["
                  << r.name << "]\n";
    }
    if (result.faults.empty()) {
        std::cout << "faults: none\n";
        return 0;
    }
    std::cout << "faults: " << result.faults.size() << "\n";
    for (const fault_record& f : result.faults) {
        std::cout << "  " << (f.game > 0 ? "game " + std::to_string(f.game) : std::string("match"))
                  << ", engine " << f.engine + 1 << ": " << f.what << "\n";
    }
    return 1;
}
