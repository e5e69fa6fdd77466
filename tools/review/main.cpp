// mavik-review: goes through a recorded game with the engine and judges every
// move against the engine's own choice. Exit status: 0 after a review, 1 when
// the engine failed, 2 on bad arguments or a bad record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "tools/records/records.h"
#include "tools/review/review.h"

namespace {

const char usage[] =
    "usage: mavik-review [--game K] [--rule R] [--size N] [--search levels|deep|strong] "
    "[--level 0|4 | --nodes N] [--sgf OUT.sgf] [--svg OUT.svg] RECORD\n"
    "  RECORD      a game as SGF (c-gomoku-cli), PSQ (Piskvorky header, x,y,ms from 1) or\n"
    "              x,y lines from 0; told apart by content\n"
    "  --game K    the K-th game of a many-game SGF file (default 1)\n"
    "  --rule R    0: five or more win, 1: exactly five, 4: renju (the strong search\n"
    "              only); for a record without a rule (default 0)\n"
    "  --size N    board size 15 to 20 for a record without one (default 15)\n"
    "  --search S  the search that judges: strong (default), deep, or levels\n"
    "  --nodes N   expanded nodes a position of the deep or strong search (default 100000)\n"
    "  --level L   the levels at level 0 or 4 (default 4); implies --search levels\n"
    "  --sgf FILE  write the game as SGF, each move's line its comment, the engine's\n"
    "              choices as variations\n"
    "  --svg FILE  write a picture of the values and the final board\n";

// Hands back exit status 2, so that main can report and leave in a single return. With an empty
// `why` the usage stands alone, as when no record was named.
int usage_error(const std::string& why) {
    if (!why.empty()) std::cerr << "mavik-review: " << why << "\n";
    std::cerr << usage;
    return 2;
}

// The whole text has to be one decimal number: "12x" stops the parse at the x and is refused, as
// is an empty text. strtoll clamps what overflows to the ends of long long, which lie outside the
// bounds passed by main, so the range test catches that too. `value` is left alone on failure.
bool read_number(const char* text, int64_t low, int64_t high, int64_t& value) {
    if (*text == '\0') return false;
    char* end = nullptr;
    const long long parsed = std::strtoll(text, &end, 10);
    if (*end != '\0' || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

// Writes `text` to a file beside `path` and renames it over `path`, so that
// `path` is never left with part of it.
bool write_whole(const std::string& path, const std::string& text, std::string& error) {
    // The part file lies in the same directory as the target, so the rename does not have to cross
    // file systems.
    const std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing flushes the buffer, so a write that fails late, as on a full disk, shows in the
        // stream's state only after this. The test has to come after the close.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(part, ignored);
            error = "cannot write " + path;
            return false;
        }
    }
    std::error_code failed;
    std::filesystem::rename(part, path, failed);
    if (failed) {
        // A failure to remove the part file is dropped: the error worth reporting is that of the
        // rename.
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        error = "cannot write " + path + ": " + failed.message();
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace mavik;
    records::read_options options;
    review::search_mode mode;
    std::string sgf_path;
    std::string svg_path;
    std::string record_path;
    // These three only note what was typed. How the options fit together is settled after the
    // loop, so their order on the command line does not matter.
    bool nodes_given = false;
    bool level_given = false;
    bool search_given = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        const bool takes_value = word == "--game" || word == "--rule" || word == "--size" ||
                                 word == "--level" || word == "--nodes" || word == "--search" ||
                                 word == "--sgf" || word == "--svg";
        if (takes_value) {
            if (i + 1 == argc) return usage_error(std::string(word) + " needs a value");
            // The next word is taken as the value whatever it looks like, and the extra step of
            // `i` keeps the loop from reading it again as an option or a record.
            const char* value = argv[++i];
            int64_t n = 0;
            if (word == "--game") {
                // The bounds given to read_number also keep the narrowing casts below them free of
                // loss.
                if (!read_number(value, 1, 1000000, n))
                    return usage_error("--game takes 1 or more");
                options.game = static_cast<int32_t>(n);
            } else if (word == "--rule") {
                // The range alone would let 2 and 3 through, so is_rule has the last word.
                if (!read_number(value, 0, 4, n) || !records::is_rule(static_cast<int32_t>(n)))
                    return usage_error("--rule takes 0, 1 or 4");
                options.rule = static_cast<int32_t>(n);
            } else if (word == "--size") {
                if (!read_number(value, 15, 20, n)) return usage_error("--size takes 15 to 20");
                options.size = static_cast<int32_t>(n);
            } else if (word == "--level") {
                if (!read_number(value, 0, 4, n) || (n != 0 && n != 4))
                    return usage_error("--level takes 0 or 4");
                mode.level = static_cast<int32_t>(n);
                level_given = true;
            } else if (word == "--nodes") {
                if (!read_number(value, 1, 1000000000, n))
                    return usage_error("--nodes takes 1 or more");
                mode.nodes = n;
                nodes_given = true;
            } else if (word == "--search") {
                const std::string_view name = value;
                if (name == "levels") {
                    mode.search = review::search_kind::levels;
                } else if (name == "deep") {
                    mode.search = review::search_kind::deep;
                } else if (name == "strong") {
                    mode.search = review::search_kind::strong;
                } else {
                    return usage_error("--search takes levels, deep or strong");
                }
                search_given = true;
            } else if (word == "--sgf") {
                sgf_path = value;
            } else {
                svg_path = value;
            }
        } else if (word.substr(0, 2) == "--" || !record_path.empty()) {
            // Two cases meet here. The test for the dashes decides the message, so an unknown
            // option after the record is still named as an option.
            return usage_error(word.substr(0, 2) == "--" ? "unknown option " + std::string(word)
                                                         : "one record only");
        } else {
            record_path = argv[i];
        }
    }
    if (record_path.empty()) return usage_error("");
    // From here on the options are checked against each other; nothing has been read or written
    // yet.
    if (nodes_given && level_given) return usage_error("--level and --nodes exclude each other");
    // A level alone picks the levels. A search named by the user is not overridden: "--level 4
    // --search deep" goes on to the error below.
    if (level_given && !search_given) mode.search = review::search_kind::levels;
    if (level_given && mode.search != review::search_kind::levels)
        return usage_error("--level goes with the levels, not the " +
                           std::string(review::search_name(mode.search)) + " search");
    if (nodes_given && mode.search == review::search_kind::levels)
        return usage_error("--nodes goes with the deep or strong search, not the levels");
    // Built once for two checks: the rule asked for here, and the rule the game turns out to have
    // once its record is read.
    const std::string renju_refused =
        "renju (rule 4) is reviewed by the strong search only, not the " +
        std::string(mode.search == review::search_kind::levels ? "levels" : "deep search");
    // Refuses --rule 4 with another search before the file is opened, even if the record would
    // bring a rule of its own.
    if (options.rule == records::renju_rule && mode.search != review::search_kind::strong)
        return usage_error(renju_refused);
    // write_whole replaces its target, so an output named like the record would take the record's
    // place, and two outputs of one name would leave only the picture.
    if ((!sgf_path.empty() && (sgf_path == record_path || sgf_path == svg_path)) ||
        (!svg_path.empty() && svg_path == record_path)) {
        return usage_error("the record and the output files must differ");
    }

    // Binary mode hands the parser the file's bytes without newline translation.
    std::ifstream file(record_path, std::ios::binary);
    std::ostringstream contents;
    if (file) contents << file.rdbuf();
    // Inserting an empty file sets the fail bit of `contents`, not of `file`, so an empty record
    // passes here and is left for read_record to judge.
    if (!file || file.bad()) {
        std::cerr << "mavik-review: " << record_path << ": cannot read the file\n";
        return 2;
    }
    records::game_record game;
    std::string error;
    if (!records::read_record(contents.str(), options, game, error)) {
        std::cerr << "mavik-review: " << record_path << ": " << error << "\n";
        return 2;
    }
    // The rule is final only now, since the record may carry its own. Without this second check a
    // renju record would reach a search that is refused above for --rule 4.
    if (game.rule == records::renju_rule && mode.search != review::search_kind::strong) {
        std::cerr << "mavik-review: " << record_path << ": " << renju_refused << "\n";
        return 2;
    }

    review::game_review result;
    // Progress goes to the error stream, so that standard output holds the report and nothing
    // else.
    const bool reviewed = review::review_game(game, mode, result, error, [](int32_t k, int32_t n) {
        std::cerr << "review: move " << k << " of " << n << "\n";
    });
    if (!reviewed) {
        std::cerr << "mavik-review: " << record_path << ": " << error << "\n";
        return 1;
    }
    // The files are written before the report is printed: if one fails, the status is 1 and
    // standard output stays empty. An SGF already written stays in place when the picture fails
    // after it.
    if (!sgf_path.empty() && !write_whole(sgf_path, review::review_sgf(game, result), error)) {
        std::cerr << "mavik-review: " << error << "\n";
        return 1;
    }
    // The picture needs the scale of the search that judged, since the values in `result` are
    // measured on it.
    if (!svg_path.empty() &&
        !write_whole(svg_path, review::review_svg(game, result, review::scale_of(mode.search)),
                     error)) {
        std::cerr << "mavik-review: " << error << "\n";
        return 1;
    }
    std::cout << review::review_text(result);
    return 0;
}
