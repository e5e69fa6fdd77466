// mavik-selfplay: plays the strong search against itself for training data,
// and reads the files it writes. Exit status: 0 done, 1 a failure while
// playing or reading, 2 bad arguments or a bad openings file.
//
// A set on several cores runs as one process per job (the search keeps a
// single transposition table): job k plays the games k, k + jobs, ... into
// a file of its own beside the output, and the parent joins them in game
// order, so that the file is the same whatever the number of jobs.
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "tools/match/openings.h"
#include "tools/train/game_file.h"
#include "tools/train/selfplay.h"

namespace {

using namespace mavik;

const char usage[] =
    "usage: mavik-selfplay [OPTION]... OUT      plays a set of games into OUT\n"
    "       mavik-selfplay --dump FILE          prints FILE's games, a line a ply\n"
    "       mavik-selfplay --stats FILE...      counts games, positions and results\n"
    "       mavik-selfplay --join OUT FILE...   writes the games of the FILEs, in order, to OUT\n"
    "       mavik-selfplay --net-values FILE    prints the trained network's value of every\n"
    "                                           searched position: game, ply, value\n"
    "       mavik-selfplay --static-values FILE the same by the fitted weights\n"
    "  --size N          board lines, 15 to 20 (15)\n"
    "  --rule R          0 five or more, 1 exactly five, 4 renju (0)\n"
    "  --games N         games to play (100)\n"
    "  --seed S          the first game's seed; game i plays seed S + i (1)\n"
    "  --nodes N         node budget of every searched move (20000)\n"
    "  --jobs N          processes playing at once, 1 to 256 (1); the file is the same\n"
    "                    whatever N\n"
    "  --stones MIN,MAX  stones of a random opening, 1 to 60 (2,6)\n"
    "  --spread D        random stones within D cells of the centre on each axis, 1 to 7 (3)\n"
    "  --balance V       keep a random opening whose first search gives a value within\n"
    "                    +-V, 0 to 28999 (150)\n"
    "  --openings FILE   play FILE's openings (dx,dy offsets from the centre, as\n"
    "                    tools/match/openings5.txt) instead of random ones, game i the i-th\n"
    "  --eval E          0: the search judges by the fitted weights, 1: by the trained\n"
    "                    network of the rule (0)\n"
    "  --relabel FILE    play no games: write FILE's games with the value of every\n"
    "                    searched, unproven ply searched again with --nodes and --eval\n"
    "                    (size and rule the games' own)\n"
    "  --quiet           no progress lines on standard error\n";

// Returns the exit status for bad arguments, so that callers can write return usage_error(...). An
// empty `why` prints the usage text alone.
int usage_error(const std::string& why) {
    if (!why.empty()) std::cerr << "mavik-selfplay: " << why << "\n";
    std::cerr << usage;
    return 2;
}

// The whole text has to be a number: strtoll stops at the first character it can't use, and
// anything left there refuses it, as in "12x". A number too long for 64 bits comes back from
// strtoll as the nearest limit, which the callers' ranges exclude. `value` is written on success
// only.
bool read_number(const std::string& text, int64_t low, int64_t high, int64_t& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

// What play_set and its jobs need to know of a run. play_games looks at `relabeled` first, then at
// `openings`, and draws random openings when both are empty; main refuses --relabel together with
// --openings.
struct set_options {
    train::selfplay_settings settings;
    int64_t games = 100;
    int64_t first_seed = 1;
    int64_t jobs = 1;
    bool quiet = false;
    std::vector<std::vector<match::stone_move>> openings;  // empty: random ones
    std::vector<train::game_record> relabeled;             // --relabel's games
    std::string out;
};

// Counts the jobs share as they play, for the progress lines.
struct progress {
    // Atomic because separate processes add to these through the mapping play_set makes, while the
    // parent reads them.
    std::atomic<int64_t> games{0};
    std::atomic<int64_t> positions{0};
};

using steady = std::chrono::steady_clock;

double seconds_since(steady::time_point start) {
    return std::chrono::duration<double>(steady::now() - start).count();
}

// `word` goes before the count: empty while playing, "played " on the last line. With 4 jobs, 1200
// positions in 60 s print as 20.0 positions/s and 5.0 a job; the tests of `s` avoid dividing by
// zero.
void report_progress(const set_options& o, const progress& p, steady::time_point start,
                     const char* word) {
    const double s = seconds_since(start);
    const int64_t positions = p.positions.load();
    std::fprintf(stderr,
                 "mavik-selfplay: %s%lld of %lld games, %lld positions, %.0f s, %.1f positions/s "
                 "(%.1f a job)\n",
                 word, static_cast<long long>(p.games.load()), static_cast<long long>(o.games),
                 static_cast<long long>(positions), s, s > 0 ? positions / s : 0.0,
                 s > 0 ? positions / s / static_cast<double>(o.jobs) : 0.0);
}

// Plays the games k, k + step, ... of the set into `out`; false (with a
// message written) when one has no opening.
bool play_games(const set_options& o, int64_t k, int64_t step, std::ostream& out, progress& p,
                bool report) {
    // Done here and not in main, so that each job sizes the table of its own process after the
    // fork.
    train::prepare_selfplay();
    const steady::time_point start = steady::now();
    steady::time_point last_report = start;
    // With 8 games and 3 jobs, job 1 plays the games 1, 4 and 7. A single process passes k = 0 and
    // step = 1 and plays them all.
    for (int64_t i = k; i < o.games; i += step) {
        // main has checked that the last seed to be played fits 32 bits. A relabeled game doesn't
        // use this seed and keeps the one in its record.
        const auto seed = static_cast<uint32_t>(o.first_seed + i);
        train::game_record game;
        if (!o.relabeled.empty()) {
            // The index is in range because main sets the number of games to the number of records
            // read.
            game = train::relabel_game(o.settings, o.relabeled[static_cast<size_t>(i)]);
        } else if (o.openings.empty()) {
            if (!train::play_random_game(o.settings, seed, game)) {
                std::fprintf(stderr,
                             "mavik-selfplay: game %lld (seed %u): no opening of %d draws has a "
                             "value within %d\n",
                             static_cast<long long>(i), seed, train::most_opening_draws,
                             o.settings.balance);
                return false;
            }
        } else {
            // main refuses more games than there are openings, so `i` always has one.
            game = train::play_from_opening(o.settings, seed, o.openings[i]);
        }
        train::write_game(out, game);
        if (!out) {
            std::fprintf(stderr, "mavik-selfplay: cannot write the games\n");
            return false;
        }
        // Counted only after the write, so the totals cover games handed to the stream and not the
        // one in play.
        p.games += 1;
        // Opening stones don't count as positions: a game of 60 plies with an opening of 4 adds
        // 56.
        p.positions += static_cast<int64_t>(game.plies.size() - game.opening);
        // Looked at between games only, so a long game can stretch the interval past 30 seconds.
        // Jobs pass false for `report`, since the parent prints for all of them.
        if (report && seconds_since(last_report) >= 30) {
            last_report = steady::now();
            report_progress(o, p, start, "");
        }
    }
    // Pushes out what is still buffered, so that the state returned covers the last games too.
    out.flush();
    return static_cast<bool>(out);
}

// The job that writes a part, the join that reads it and the clean-up in play_set all take the
// name from here, so they have to agree on `o.out` and `k`.
std::string part_path(const set_options& o, int64_t k) {
    return o.out + ".part" + std::to_string(k);
}

// Errors are dropped because some of the paths may not exist: the temporary is gone after its
// rename, and a job that failed early may have left no part.
void remove_files(const std::vector<std::string>& paths) {
    std::error_code ignored;
    for (const std::string& path : paths)
        std::filesystem::remove(path, ignored);
}

// The games the jobs wrote, joined in game order after the file header.
bool join_parts(const set_options& o, std::ostream& out) {
    // All parts stay open at once, each keeping its own read position, so the next unread game of
    // part i % jobs is game i. With 3 jobs, part 1 is read at i = 1, 4, 7, the order in which job
    // 1 wrote it.
    std::vector<std::ifstream> parts;
    for (int64_t k = 0; k < o.jobs; ++k)
        parts.emplace_back(part_path(o, k), std::ios::binary);
    for (int64_t i = 0; i < o.games; ++i) {
        train::game_record game;
        std::string error;
        // A part starts directly with a game: the jobs write no file header, which play_set puts
        // into the joined file once.
        if (train::read_game(parts[i % o.jobs], game, error) != train::read_status::game) {
            std::fprintf(stderr, "mavik-selfplay: job %lld's game %lld is missing: %s\n",
                         static_cast<long long>(i % o.jobs), static_cast<long long>(i),
                         error.c_str());
            return false;
        }
        train::write_game(out, game);
    }
    return static_cast<bool>(out);
}

// Runs the jobs as processes; true when every one played its games.
bool run_jobs(const set_options& o, progress& p, steady::time_point start) {
    // Text still buffered at the fork would be copied into every child and could come out more
    // than once.
    std::cout.flush();
    std::cerr.flush();
    std::vector<pid_t> running;
    for (int64_t k = 0; k < o.jobs; ++k) {
        const pid_t pid = fork();
        // The jobs already started are stopped and waited for before returning, so that none still
        // writes to its part when play_set removes the files.
        if (pid < 0) {
            std::perror("mavik-selfplay: fork");
            for (const pid_t child : running)
                kill(child, SIGTERM);
            for (const pid_t child : running)
                waitpid(child, nullptr, 0);
            return false;
        }
        if (pid == 0) {
            std::ofstream part(part_path(o, k), std::ios::binary | std::ios::trunc);
            // `o` is the child's own copy after the fork, but `p` lies in shared memory, so what
            // the child counts reaches the parent's progress lines.
            const bool done = part && play_games(o, k, o.jobs, part, p, false);
            // Closed before the status is worked out: _exit runs no destructors, so nothing else
            // would write out the buffer, and a failed close shows in `part` on the way out.
            part.close();
            std::fflush(stderr);
            // Ends the child on the spot. Returning would carry it on into the parent's loop and
            // play_set, where it would act as a second parent.
            _exit(done && part ? 0 : 1);
        }
        running.push_back(pid);
    }
    bool failed = false;
    steady::time_point last_report = start;
    while (!running.empty()) {
        int status = 0;
        // WNOHANG returns 0 at once while the jobs are still playing, which leaves the loop free
        // to print progress between checks.
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid > 0) {
            std::erase(running, pid);
            // A job ended by a signal counts as failed, just as one with a nonzero status does.
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                // Printed for the first failure only, because the jobs stopped below come back
                // through this branch as failures themselves.
                if (!failed) std::fprintf(stderr, "mavik-selfplay: a job failed; stopping\n");
                failed = true;
                // The set can't be joined with a game missing, so the remaining jobs are stopped
                // early. The loop goes on until they have been collected.
                for (const pid_t child : running)
                    kill(child, SIGTERM);
            }
            // Looks for another finished job straight away, without the sleep.
            continue;
        }
        if (pid < 0) break;
        // Keeps the polling from taking up a core that a job could use, at the cost of noticing a
        // finished job up to about a tenth of a second late.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!o.quiet && seconds_since(last_report) >= 30) {
            last_report = steady::now();
            report_progress(o, p, start, "");
        }
    }
    return !failed;
}

// The set is built in a temporary file and renamed to the output only when complete, so a failed
// run leaves an output file from before as it was.
int play_set(const set_options& o) {
    const std::string temporary = o.out + ".tmp";
    std::vector<std::string> leftovers{temporary};
    // A single job writes straight into the temporary and has no parts to clean up.
    for (int64_t k = 0; o.jobs > 1 && k < o.jobs; ++k)
        leftovers.push_back(part_path(o, k));

    // Shared with the jobs, which count into it as they play.
    void* shared =
        mmap(nullptr, sizeof(progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        std::perror("mavik-selfplay: mmap");
        return 1;
    }
    // Constructed in the mapping before any fork, so that the counts start at 0 once and every job
    // inherits the same object.
    progress& p = *new (shared) progress;
    const steady::time_point start = steady::now();

    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::fprintf(stderr, "mavik-selfplay: cannot write %s\n", temporary.c_str());
        return 1;
    }
    train::write_file_header(out);
    bool done = false;
    if (o.jobs == 1) {
        done = play_games(o, 0, 1, out, p, !o.quiet);
    } else {
        // The join runs only when every job has succeeded; until then the parts may be short.
        done = run_jobs(o, p, start) && join_parts(o, out);
    }
    // The last buffered bytes may be written only at the close, so the stream is tested after it
    // and before the rename.
    out.close();
    done = done && static_cast<bool>(out);
    if (done) {
        std::error_code error;
        std::filesystem::rename(temporary, o.out, error);
        if (error) {
            std::fprintf(stderr, "mavik-selfplay: cannot write %s: %s\n", o.out.c_str(),
                         error.message().c_str());
            done = false;
        }
    }
    // Runs whether or not the set was completed, so no part or temporary is meant to stay behind.
    remove_files(leftovers);
    if (done) report_progress(o, p, start, "played ");
    return done ? 0 : 1;
}

// Stops at the first file that can't be read. The result is an exit status, 0 or 1, and not a
// truth value: callers compare it with 0.
int read_files(const std::vector<std::string>& paths, std::vector<train::game_record>& games) {
    for (const std::string& path : paths) {
        std::string error;
        if (!train::read_game_file(path, games, error)) {
            std::cerr << "mavik-selfplay: " << error << "\n";
            return 1;
        }
    }
    return 0;
}

// The inputs are read completely before anything is written, and the writing goes to a temporary,
// so OUT may also be one of the FILEs. All games are in memory at once.
int join_files(const std::string& out_path, const std::vector<std::string>& paths) {
    std::vector<train::game_record> games;
    if (read_files(paths, games) != 0) return 1;
    const std::string temporary = out_path + ".tmp";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    train::write_file_header(out);
    for (const train::game_record& game : games)
        train::write_game(out, game);
    out.close();
    std::error_code error;
    // Skipped when writing failed; `error` then stays clear, which is why the next test looks at
    // the stream as well.
    if (out) std::filesystem::rename(temporary, out_path, error);
    if (!out || error) {
        std::cerr << "mavik-selfplay: cannot write " << out_path << "\n";
        remove_files({temporary});
        return 1;
    }
    return 0;
}

// Places the openings for the size and rule in `o`, so both must be settled before the call. On
// failure `error` names the file.
bool load_openings(const std::string& path, set_options& o, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::vector<match::opening> list;
    if (!match::read_openings(in, list, error)) {
        error = path + ": " + error;
        return false;
    }
    for (const match::opening& opening : list) {
        std::vector<match::stone_move> stones;
        if (!match::place_opening(opening, o.settings.size, o.settings.rule, stones, error)) {
            error = path + ": " + error;
            return false;
        }
        // The record keeps the opening's length in one byte, and at least one cell has to stay
        // empty for the first move. On a 15-line board (225 cells) the limit is 224 stones, on a
        // 20-line board it is 255.
        if (stones.size() > 255 ||
            static_cast<int32_t>(stones.size()) >= o.settings.size * o.settings.size) {
            error = path + ": the opening on line " + std::to_string(opening.line) +
                    " leaves no move to play";
            return false;
        }
        o.openings.push_back(stones);
    }
    return true;
}

}  // namespace

// The commands that read or join files are recognised only as the first argument. Anything else is
// taken as options and an output file for a set of games.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage_error("");
    const std::string& command = args[0];
    if (command == "--dump" || command == "--stats") {
        if (args.size() < 2 || (command == "--dump" && args.size() != 2))
            return usage_error(command + " takes " +
                               (command == "--dump" ? "one file" : "one file or more"));
        std::vector<train::game_record> games;
        if (read_files({args.begin() + 1, args.end()}, games) != 0) return 1;
        std::cout << (command == "--dump" ? train::dump_text(games) : train::stats_text(games));
        return std::cout ? 0 : 1;
    }
    if (command == "--net-values" || command == "--static-values") {
        if (args.size() != 2) return usage_error(command + " takes one file");
        const int32_t eval = command == "--net-values" ? 1 : 0;
        std::vector<train::game_record> games;
        if (read_files({args[1]}, games) != 0) return 1;
        for (size_t g = 0; g < games.size(); ++g) {
            // False comes back only when the rule has no network, hence the message. Lines of
            // earlier games may already be printed by then.
            if (!train::write_static_values(games[g], static_cast<int64_t>(g), eval, std::cout)) {
                std::cerr << "mavik-selfplay: no network is trained for rule "
                          << int32_t{games[g].rule} << "\n";
                return 1;
            }
        }
        return std::cout ? 0 : 1;
    }
    if (command == "--join") {
        if (args.size() < 3) return usage_error("--join takes an output and a file or more");
        return join_files(args[1], {args.begin() + 2, args.end()});
    }

    set_options o;
    std::string openings_path;
    std::string relabel_path;
    // The file options only store their paths here. The files are loaded after the loop, when
    // --size and --rule are known wherever they stand on the command line.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The one option without a value, so it is handled before the next argument is taken as
        // one.
        if (a == "--quiet") {
            o.quiet = true;
            continue;
        }
        if (a.rfind("--", 0) != 0) {
            if (!o.out.empty()) return usage_error("one output file only");
            o.out = a;
            continue;
        }
        if (i + 1 >= args.size()) return usage_error(a + " takes a value");
        const std::string& v = args[++i];
        int64_t n = 0;
        // A value out of range makes its branch fail and falls through to the last else: "--size
        // 21" matches no other name and is reported there as a bad option or value.
        const auto number = [&](int64_t low, int64_t high) { return read_number(v, low, high, n); };
        if (a == "--size" && number(15, 20)) {
            o.settings.size = static_cast<int32_t>(n);
        } else if (a == "--rule" && number(0, 4) && (n == 0 || n == 1 || n == 4)) {
            o.settings.rule = static_cast<int32_t>(n);
        } else if (a == "--games" && number(1, int64_t{1} << 31)) {
            o.games = n;
        } else if (a == "--seed" && number(0, UINT32_MAX)) {
            o.first_seed = n;
        } else if (a == "--nodes" && number(1, UINT32_MAX)) {
            o.settings.nodes = n;
        } else if (a == "--jobs" && number(1, 256)) {
            o.jobs = n;
        } else if (a == "--spread" && number(1, 7)) {
            o.settings.spread = static_cast<int32_t>(n);
        } else if (a == "--balance" && number(0, 28999)) {
            o.settings.balance = static_cast<int32_t>(n);
        } else if (a == "--stones") {
            // MIN is read first and becomes the lower bound for MAX, so "6,2" is refused. So is
            // "2,6,8", because "6,8" isn't a whole number.
            const size_t comma = v.find(',');
            int64_t least = 0;
            int64_t most = 0;
            if (comma == std::string::npos || !read_number(v.substr(0, comma), 1, 60, least) ||
                !read_number(v.substr(comma + 1), least, 60, most))
                return usage_error("--stones takes MIN,MAX, 1 <= MIN <= MAX <= 60");
            o.settings.least_stones = static_cast<int32_t>(least);
            o.settings.most_stones = static_cast<int32_t>(most);
        } else if (a == "--eval" && number(0, 1)) {
            o.settings.eval = static_cast<int32_t>(n);
        } else if (a == "--openings") {
            openings_path = v;
        } else if (a == "--relabel") {
            relabel_path = v;
        } else {
            return usage_error("bad option or value: " + a + " " + v);
        }
    }
    if (o.out.empty()) return usage_error("no output file");
    // The sum is taken in 64 bits and can't wrap. A first seed of 4294967290 allows 6 games, the
    // last with seed 4294967295, and refuses 7.
    if (o.first_seed + o.games - 1 > UINT32_MAX)
        return usage_error("the last game's seed passes 4294967295");
    // Random stones fall on distinct cells of a square around the centre. A spread of 3 gives 7 by
    // 7 cells, so MAX may be 48 at most.
    const int32_t width = 2 * o.settings.spread + 1;
    if (o.settings.most_stones >= width * width)
        return usage_error("--stones: MAX must be below the cells within --spread");
    if (!openings_path.empty()) {
        std::string error;
        if (!load_openings(openings_path, o, error)) {
            std::cerr << "mavik-selfplay: " << error << "\n";
            return 2;
        }
        // An opening fixes its game, the seed being only recorded, so going round the list again
        // would just repeat games.
        if (o.games > static_cast<int64_t>(o.openings.size()))
            return usage_error("--games " + std::to_string(o.games) + " passes the " +
                               std::to_string(o.openings.size()) +
                               " openings of the file (a game played twice is the same game)");
    }
    if (!relabel_path.empty()) {
        if (!openings_path.empty()) return usage_error("--relabel takes no --openings");
        if (read_files({relabel_path}, o.relabeled) != 0) return 1;
        if (o.relabeled.empty())
            return usage_error("--relabel: " + relabel_path + " holds no game");
        // The file decides how many games there are; a --games value has no effect here.
        o.games = static_cast<int64_t>(o.relabeled.size());
    }
    // Leaves no job without a game: 8 jobs for 3 games become 3, and a single game is played
    // without forking. Both counts are at least 1, so the remainders in join_parts are defined.
    o.jobs = std::min(o.jobs, o.games);
    return play_set(o);
}
