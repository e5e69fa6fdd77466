// mavik-bench: the engine's speed record.
//
// Every position is searched through the engine's own command loop, exactly as
// a tournament manager reaches it: START, INFO rule, INFO timeout_turn, the
// stones in a BOARD block, DONE. timeout_turn 0 fixes level 0; a timeout that
// no time check can reach lets calibration pick level 4 and nothing demotes
// it. Under both, the move, value and node count depend on the position
// alone, so the signature line (total nodes and a checksum of every move and
// value) is the same on every machine; only the times and speeds vary.
//
// A level-4 run calibrates first. Its nodes and time are taken out by running
// the same settings with BEGIN (calibration, then the centre without a
// search) just before, and subtracting: the calibration searches a scratch
// board that depends only on the board size and the rule.
//
// Progress goes to standard error, results to standard output.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#endif

#include "analysis/generate_moves.h"
#include "bench/positions.h"
#include "protocol/command_loop.h"
#include "protocol/engine_thread.h"
#include "search/levels.h"

namespace mavik_bench {
namespace {

// The benchmark levels, and the timeout_turn that fixes each.
constexpr int32_t bench_levels[] = {0, 4};
constexpr const char* level_timeout[] = {"0", "", "", "", "2000000000"};

// Switches the engine between its fast rating and generation code and the
// plain reference code, for the run that follows. Set after reset_engine in
// every run, so that no run inherits the switch from the one before.
void use_plain_code(bool plain) { mavik::generator.plain = plain; }

// One run of the command loop on in-memory streams.
struct engine_run {
    const std::string* input = nullptr;
    bool plain = false;
    int status = -1;
    std::string out;
    int64_t nodes = 0;  // expanded nodes of every move choice in the run
    double seconds = 0.0;
};

void run_engine_task(void* context) {
    engine_run* run = static_cast<engine_run*>(context);
    std::istringstream in(*run->input);
    std::ostringstream out;
    std::ostringstream err;
    mavik::reset_engine();
    use_plain_code(run->plain);
    const auto start = std::chrono::steady_clock::now();
    run->status = mavik::run_engine(in, out, err);
    const auto stop = std::chrono::steady_clock::now();
    run->seconds = std::chrono::duration<double>(stop - start).count();
    run->nodes = mavik::counters.nodes_searched;
    run->out = out.str();
}

bool run_stream(const std::string& input, bool plain, engine_run& run) {
    run.input = &input;
    run.plain = plain;
    return mavik::run_on_engine_stack(run_engine_task, &run) && run.status == 0;
}

int32_t board_size(const bench_position& p) { return static_cast<int32_t>(p.rows.size()); }

// The stones of both sides alternating, the first side's first, each side's
// in column order; the engine then moves for the side to move.
std::string board_block(const bench_position& p) {
    const int32_t size = board_size(p);
    std::vector<std::string> first;
    std::vector<std::string> second;
    for (int32_t x = 0; x < size; ++x) {
        for (int32_t y = 0; y < size; ++y) {
            const std::string cell = std::to_string(x) + "," + std::to_string(y);
            if (p.rows[y][x] == 'x') first.push_back(cell + ",1");
            if (p.rows[y][x] == 'o') second.push_back(cell + ",2");
        }
    }
    std::string block = "BOARD\n";
    for (std::size_t i = 0; i < first.size() || i < second.size(); ++i) {
        if (i < first.size()) block += first[i] + "\n";
        if (i < second.size()) block += second[i] + "\n";
    }
    return block + "DONE\n";
}

// Empty when the drawing is sound, else what is wrong with it.
std::string drawing_fault(const bench_position& p) {
    const int32_t size = board_size(p);
    if (size < 15 || size > 20) return "has " + std::to_string(size) + " rows";
    if (p.rule != 0 && p.rule != 1) return "has rule " + std::to_string(p.rule);
    std::size_t first = 0;
    std::size_t second = 0;
    for (int32_t y = 0; y < size; ++y) {
        if (static_cast<int32_t>(std::strlen(p.rows[y])) != size) {
            return "row " + std::to_string(y) + " is not " + std::to_string(size) + " long";
        }
        for (int32_t x = 0; x < size; ++x) {
            const char c = p.rows[y][x];
            if (c == 'x') ++first;
            if (c == 'o') ++second;
            if (c != 'x' && c != 'o' && c != '.') return std::string("has a '") + c + "'";
        }
    }
    if (first != second && first != second + 1) {
        return std::to_string(first) + " x against " + std::to_string(second) + " o";
    }
    return "";
}

// What the engine answered, read from its output.
struct answer {
    bool played = false;
    std::string move;    // "x,y"
    std::string value;   // of the move; "-" for a move played without a search
    int32_t level = -1;  // of the last Level notice: the level in force at the move
};

// The move is the last line; its value, if it was searched, the Value notice
// after the last Level notice (the calibration prints one before).
answer read_answer(const std::string& out) {
    answer a;
    std::istringstream lines(out);
    std::string line;
    const std::string value_notice = "MESSAGE Value...";
    const std::string level_notice = "MESSAGE Level...";
    while (std::getline(lines, line)) {
        int x = 0;
        int y = 0;
        char rest = 0;
        if (line.compare(0, level_notice.size(), level_notice) == 0) {
            a.level = std::atoi(line.c_str() + level_notice.size());
            a.value.clear();
        } else if (line.compare(0, value_notice.size(), value_notice) == 0) {
            a.value = line.substr(value_notice.size());
        } else if (std::sscanf(line.c_str(), "%d,%d%c", &x, &y, &rest) == 2) {
            a.played = true;
            a.move = line;
        }
    }
    if (a.value.empty()) a.value.push_back('-');
    return a;
}

struct bench_job {
    const bench_position* position;
    int32_t level;       // 0 or 4; -1 for a run at timeout_ms
    int64_t timeout_ms;  // for level -1
};

struct job_result {
    bool ok = false;
    std::string fault;  // when not ok
    answer move;
    int64_t nodes = 0;  // of the move choice, the calibration's excluded
    double seconds = 0.0;
};

job_result run_job(const bench_job& job, bool plain) {
    const bench_position& p = *job.position;
    const std::string timeout =
        job.level < 0 ? std::to_string(job.timeout_ms) : level_timeout[job.level];
    const std::string settings = "START " + std::to_string(board_size(p)) + "\nINFO rule " +
                                 std::to_string(p.rule) + "\nINFO timeout_turn " + timeout + "\n";
    const std::string calibration_input = settings + "BEGIN\n";
    const std::string input = settings + board_block(p);
    job_result r;
    engine_run calibration;
    engine_run search;
    if (!run_stream(calibration_input, plain, calibration) ||
        !read_answer(calibration.out).played) {
        r.fault = "the calibration run failed: status " + std::to_string(calibration.status);
        return r;
    }
    if (!run_stream(input, plain, search)) {
        r.fault = "the engine ended with status " + std::to_string(search.status);
        return r;
    }
    r.move = read_answer(search.out);
    r.nodes = search.nodes - calibration.nodes;
    r.seconds = std::max(0.0, search.seconds - calibration.seconds);
    if (!r.move.played) {
        r.fault = "the engine played no move";
    } else if (job.level >= 0 && r.move.level != job.level) {
        r.fault = "the move was searched at level " + std::to_string(r.move.level);
    } else {
        r.ok = true;
    }
    return r;
}

double nodes_per_second(int64_t nodes, double seconds) {
    return seconds > 0 ? static_cast<double>(nodes) / seconds : 0.0;
}

// FNV-1a over the text of every move and value, in run order.
struct checksum {
    uint64_t hash = 14695981039346656037ull;
    void add(const std::string& text) {
        for (const char c : text) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
    }
};

// Nodes and times of one group of runs; seconds[0] plain, seconds[1] fast
// (or the only code run).
struct tally {
    int64_t nodes = 0;
    double seconds[2] = {0.0, 0.0};
    int32_t runs = 0;
};

// Peak resident memory of the process in kilobytes; -1 where unknown.
long peak_resident_kb() {
#if defined(__unix__) || defined(__APPLE__)
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
#if defined(__APPLE__)
    return usage.ru_maxrss / 1024;
#else
    return usage.ru_maxrss;
#endif
#else
    return -1;
#endif
}

enum class code_choice { fast, plain, compare };

struct options {
    code_choice code = code_choice::fast;
    std::vector<std::string> only;
    int32_t level = -1;       // -1: both benchmark levels
    int64_t timeout_ms = -1;  // -1: no timed run
};

const char* const usage_line =
    "usage: mavik-bench [--plain | --compare] [--only NAME]... [--level 0|4 | --timeout-turn MS]";

void print_help() {
    std::printf("%s\n", usage_line);
    std::printf(
        "Searches the benchmark positions at level 0 and level 4 through the engine's\n"
        "command loop and prints move, value, nodes, time and speed of each, then totals,\n"
        "peak resident memory and a signature line that is the same on every machine.\n"
        "  --plain            use the plain reference rating and generation code\n"
        "  --compare          run plain and fast code, interleaved; print both speeds and\n"
        "                     their ratio; fail when moves, values or node counts differ\n"
        "  --only NAME        run only this position (repeatable)\n"
        "  --level N          run only level N (0 or 4)\n"
        "  --timeout-turn MS  run each position once with INFO timeout_turn MS and\n"
        "                     default settings otherwise (no signature: time decides)\n"
        "  --help             print this text\n"
        "Positions:\n");
    for (const bench_position& p : bench_positions)
        std::printf("  %s\n", p.name);
    std::printf("Positions for --timeout-turn only:\n");
    for (const bench_position& p : long_positions)
        std::printf("  %s\n", p.name);
}

bool parse_number(const char* text, int64_t& n) {
    char* end = nullptr;
    n = std::strtoll(text, &end, 10);
    return end != text && *end == '\0';
}

bool reject(std::string& error, const std::string& reason) {
    error = reason;
    return false;
}

// False for arguments that make no run; the reason is in `error`.
bool parse_options(int argc, char** argv, options& o, bool& help, std::string& error) {
    bool code_given = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        int64_t n = 0;
        if (a == "--help") {
            help = true;
        } else if (a == "--plain" || a == "--compare") {
            if (code_given) return reject(error, "--plain and --compare exclude each other");
            code_given = true;
            o.code = a == "--plain" ? code_choice::plain : code_choice::compare;
        } else if (a == "--only" && has_value) {
            o.only.push_back(argv[++i]);
        } else if (a == "--level" && has_value) {
            if (!parse_number(argv[++i], n) || (n != 0 && n != 4)) {
                return reject(error, "--level takes 0 or 4");
            }
            o.level = static_cast<int32_t>(n);
        } else if (a == "--timeout-turn" && has_value) {
            if (!parse_number(argv[++i], n) || n < 0 || n > 2147483647) {
                return reject(error, "--timeout-turn takes milliseconds");
            }
            o.timeout_ms = n;
        } else {
            return reject(error, "bad argument '" + a + "'");
        }
    }
    if (o.timeout_ms >= 0 && o.level >= 0) {
        return reject(error, "--level and --timeout-turn exclude each other");
    }
    if (o.timeout_ms >= 0 && o.code == code_choice::compare) {
        return reject(error, "--compare needs the fixed levels, not --timeout-turn");
    }
    for (const std::string& name : o.only) {
        const auto named = [&](const bench_position& p) { return name == p.name; };
        const bool known = std::any_of(bench_positions.begin(), bench_positions.end(), named);
        const bool long_one = std::any_of(long_positions.begin(), long_positions.end(), named);
        if (long_one && o.timeout_ms < 0) {
            return reject(error, "position '" + name + "' runs only with --timeout-turn");
        }
        if (!known && !long_one) return reject(error, "no position '" + name + "'");
    }
    return true;
}

std::vector<bench_job> make_jobs(const options& o) {
    std::vector<const bench_position*> chosen;
    for (const bench_position& p : bench_positions) {
        if (o.only.empty() || std::find(o.only.begin(), o.only.end(), p.name) != o.only.end()) {
            chosen.push_back(&p);
        }
    }
    for (const bench_position& p : long_positions) {
        if (std::find(o.only.begin(), o.only.end(), p.name) != o.only.end()) chosen.push_back(&p);
    }
    std::vector<bench_job> jobs;
    if (o.timeout_ms >= 0) {
        for (const bench_position* p : chosen)
            jobs.push_back({p, -1, o.timeout_ms});
        return jobs;
    }
    for (const int32_t level : bench_levels) {
        if (o.level >= 0 && level != o.level) continue;
        for (const bench_position* p : chosen)
            jobs.push_back({p, level, 0});
    }
    return jobs;
}

std::string level_label(int32_t level) {
    return level < 0 ? std::string("timed") : "level " + std::to_string(level);
}

std::string size_label(int32_t size) { return std::to_string(size) + "x" + std::to_string(size); }

void print_totals(const std::map<std::pair<int32_t, int32_t>, tally>& groups, bool compare) {
    // Totals per level and board size, per level, and over all runs.
    std::vector<std::pair<std::string, tally>> rows;
    std::map<int32_t, tally> per_level;
    tally all;
    auto add = [](tally& t, const tally& g) {
        t.nodes += g.nodes;
        t.seconds[0] += g.seconds[0];
        t.seconds[1] += g.seconds[1];
        t.runs += g.runs;
    };
    for (const auto& [key, g] : groups) {
        add(per_level[key.first], g);
        add(all, g);
    }
    for (const auto& [level, t] : per_level) {
        for (const auto& [key, g] : groups) {
            if (key.first == level)
                rows.push_back({level_label(level) + " " + size_label(key.second), g});
        }
        rows.push_back({level_label(level), t});
    }
    rows.push_back({"all", all});

    std::printf("\n");
    if (compare) {
        std::printf("%-20s %5s %11s %10s %10s %11s %11s %7s\n", "totals", "runs", "nodes",
                    "plain s", "fast s", "plain n/s", "fast n/s", "ratio");
        for (const auto& [label, t] : rows) {
            const double ratio = t.seconds[1] > 0 ? t.seconds[0] / t.seconds[1] : 0.0;
            std::printf("%-20s %5d %11" PRId64 " %10.3f %10.3f %11.0f %11.0f %7.2f\n",
                        label.c_str(), t.runs, t.nodes, t.seconds[0], t.seconds[1],
                        nodes_per_second(t.nodes, t.seconds[0]),
                        nodes_per_second(t.nodes, t.seconds[1]), ratio);
        }
    } else {
        std::printf("%-20s %5s %11s %10s %11s\n", "totals", "runs", "nodes", "seconds", "nodes/s");
        for (const auto& [label, t] : rows) {
            std::printf("%-20s %5d %11" PRId64 " %10.3f %11.0f\n", label.c_str(), t.runs, t.nodes,
                        t.seconds[1], nodes_per_second(t.nodes, t.seconds[1]));
        }
    }
}

int run_bench(const options& o) {
    const bool compare = o.code == code_choice::compare;
    const std::vector<bench_job> jobs = make_jobs(o);
    const char* code_name = compare                        ? "plain and fast code, interleaved"
                            : o.code == code_choice::plain ? "plain code"
                                                           : "fast code";
    std::printf("mavik-bench: %s, %zu run%s\n", code_name, jobs.size(),
                jobs.size() == 1 ? "" : "s");
    if (compare) {
        std::printf("%-28s %4s %4s %5s %7s %6s %9s %9s %9s %9s %9s %6s\n", "position", "size",
                    "rule", "level", "move", "value", "nodes", "plain ms", "fast ms", "plain n/s",
                    "fast n/s", "ratio");
    } else {
        std::printf("%-28s %4s %4s %5s %7s %6s %9s %9s %9s\n", "position", "size", "rule", "level",
                    "move", "value", "nodes", "time ms", "nodes/s");
    }
    std::fflush(stdout);

    std::map<std::pair<int32_t, int32_t>, tally> groups;
    checksum sum;
    int64_t total_nodes = 0;
    int32_t failures = 0;
    int32_t mismatches = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const bench_job& job = jobs[i];
        const bench_position& p = *job.position;
        std::fprintf(stderr, "mavik-bench: [%zu/%zu] %s %s\n", i + 1, jobs.size(), p.name,
                     job.level < 0 ? ("timeout_turn " + std::to_string(job.timeout_ms)).c_str()
                                   : level_label(job.level).c_str());
        // Plain first, then fast, so that both meet the same machine load.
        job_result r[2];
        if (o.code != code_choice::fast) r[0] = run_job(job, true);
        if (o.code != code_choice::plain) r[1] = run_job(job, false);
        const job_result& shown = o.code == code_choice::plain ? r[0] : r[1];
        bool failed = false;
        for (int k = 0; k < 2; ++k) {
            const bool ran = k == 0 ? o.code != code_choice::fast : o.code != code_choice::plain;
            if (ran && !r[k].ok) {
                std::printf("FAILED %s %s (%s code): %s\n", p.name, level_label(job.level).c_str(),
                            k == 0 ? "plain" : "fast", r[k].fault.c_str());
                std::fprintf(stderr, "mavik-bench: FAILED %s: %s\n", p.name, r[k].fault.c_str());
                failed = true;
            }
        }
        if (failed) {
            ++failures;
            std::fflush(stdout);
            continue;
        }
        const int32_t level = job.level < 0 ? shown.move.level : job.level;
        if (compare) {
            const double ratio = r[1].seconds > 0 ? r[0].seconds / r[1].seconds : 0.0;
            std::printf("%-28s %4d %4d %5d %7s %6s %9" PRId64 " %9.1f %9.1f %9.0f %9.0f %6.2f\n",
                        p.name, board_size(p), p.rule, level, shown.move.move.c_str(),
                        shown.move.value.c_str(), shown.nodes, r[0].seconds * 1000.0,
                        r[1].seconds * 1000.0, nodes_per_second(r[0].nodes, r[0].seconds),
                        nodes_per_second(r[1].nodes, r[1].seconds), ratio);
            if (r[0].move.move != r[1].move.move || r[0].move.value != r[1].move.value ||
                r[0].nodes != r[1].nodes) {
                ++mismatches;
                char text[256];
                std::snprintf(text, sizeof text,
                              "MISMATCH %s level %d: plain move %s value %s nodes %" PRId64
                              ", fast move %s value %s nodes %" PRId64,
                              p.name, level, r[0].move.move.c_str(), r[0].move.value.c_str(),
                              r[0].nodes, r[1].move.move.c_str(), r[1].move.value.c_str(),
                              r[1].nodes);
                std::printf("%s\n", text);
                std::fprintf(stderr, "mavik-bench: %s\n", text);
            }
        } else {
            std::printf("%-28s %4d %4d %5d %7s %6s %9" PRId64 " %9.1f %9.0f\n", p.name,
                        board_size(p), p.rule, level, shown.move.move.c_str(),
                        shown.move.value.c_str(), shown.nodes, shown.seconds * 1000.0,
                        nodes_per_second(shown.nodes, shown.seconds));
        }
        std::fflush(stdout);
        tally& t = groups[{job.level, board_size(p)}];
        t.nodes += shown.nodes;
        t.seconds[0] += r[0].seconds;
        t.seconds[1] += shown.seconds;
        ++t.runs;
        total_nodes += shown.nodes;
        sum.add(std::string(p.name) + " " + std::to_string(level) + " " + shown.move.move + " " +
                shown.move.value + "\n");
    }

    print_totals(groups, compare);
    const long peak = peak_resident_kb();
    if (peak >= 0) {
        std::printf("peak resident memory %.1f MB\n", static_cast<double>(peak) / 1024.0);
    } else {
        std::printf("peak resident memory unknown on this platform\n");
    }
    if (compare) {
        if (mismatches == 0) {
            std::printf("plain and fast code agree on every move, value and node count\n");
        } else {
            std::printf("MISMATCH: plain and fast code differ in %d of %zu runs\n", mismatches,
                        jobs.size());
        }
    }
    if (failures != 0) std::printf("FAILED: %d of %zu runs\n", failures, jobs.size());
    // A timed run's nodes, move and value depend on the machine's speed.
    if (o.timeout_ms < 0) {
        std::printf("signature nodes %" PRId64 " checksum %016" PRIx64 "\n", total_nodes, sum.hash);
    }
    return failures == 0 && mismatches == 0 ? 0 : 1;
}

}  // namespace
}  // namespace mavik_bench

int main(int argc, char** argv) {
    using namespace mavik_bench;
    for (const bench_position& p : bench_positions) {
        std::string fault = drawing_fault(p);
        for (const bench_position& q : bench_positions) {
            if (&q < &p && std::strcmp(q.name, p.name) == 0) fault = "is named twice";
        }
        if (!fault.empty()) {
            std::fprintf(stderr, "mavik-bench: position %s %s\n", p.name, fault.c_str());
            return 1;
        }
    }
    options o;
    bool help = false;
    std::string error;
    if (!parse_options(argc, argv, o, help, error)) {
        std::fprintf(stderr, "mavik-bench: %s\n%s\n", error.c_str(), usage_line);
        return 2;
    }
    if (help) {
        print_help();
        return 0;
    }
    return run_bench(o);
}
