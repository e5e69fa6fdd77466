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
// The deep section searches every position again in the deep mode
// (INFO deep_search 1) with a fixed budget of expanded nodes (INFO max_node),
// which makes its move, value, deepest level and node count depend on the
// position alone too: they go into a second signature line. The deep mode
// does not calibrate, so nothing is subtracted there.
//
// The strong section does the same for the strong search (INFO deep_search
// 2) at its own node budget, with a third signature line. Its --compare runs
// each position twice, once as usual and once with a check of the strong
// position's incremental state against the plain computation after every
// play and undo: the checks must all pass and the two runs agree.
//
// The renju positions (rule 4) run in the strong section only, since no
// other search plays renju; the engine takes INFO rule 4 only once INFO
// deep_search 2 has come. Their runs have their own totals and signature
// line, and a run in which black plays a forbidden point fails.
//
// --threads N runs the strong section on N threads (INFO thread_num N): its
// nodes, the speeds included, are then every thread's, and its moves and
// node counts vary from run to run, so it prints no strong signature.
//
// --eval 1 has the strong section judge its positions by the trained
// network (INFO strong_eval 1) where the rule has one; its signature lines
// are then the network's.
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
#include "core/board.h"
#include "protocol/command_loop.h"
#include "protocol/engine_thread.h"
#include "search/levels.h"
#include "strong/forbidden.h"
#include "strong/plain_patterns.h"
#include "strong/position.h"

namespace mavik_bench {
namespace {

// The benchmark levels, and the timeout_turn that fixes each.
constexpr int32_t bench_levels[] = {0, 4};
constexpr const char* level_timeout[] = {"0", "", "", "", "2000000000"};

// The deep section's budget of expanded nodes a position, unless --max-node
// sets another.
constexpr int64_t deep_node_budget = 100000;
// The strong section's, unless --max-node sets another.
constexpr int64_t strong_node_budget = 200000;

// The check of the strong position after every play and undo (--compare):
// how many checks ran and the first that failed.
struct pattern_check {
    const char* position = nullptr;  // the benchmark position being searched
    int64_t checks = 0;
    int64_t failed_at = 0;  // 0: none failed
    std::string failure;    // where and what, of the first failed check
};

pattern_check pattern_checks;

void check_strong_position(const mavik::strong::position& pos) {
    ++pattern_checks.checks;
    std::string why;
    if (pattern_checks.failed_at != 0 || mavik::strong::matches_plain(pos, why)) return;
    pattern_checks.failed_at = pattern_checks.checks;
    const int32_t last = mavik::strong::last_move(pos);
    const std::string cell = last < 0 ? std::string("none")
                                      : std::to_string(mavik::strong::x_of(last)) + "," +
                                            std::to_string(mavik::strong::y_of(last));
    pattern_checks.failure = std::string("in ") + pattern_checks.position + ", " +
                             std::to_string(pos.move_count) + " moves into the search, last " +
                             cell + ": " + why;
}

// Switches the engine between its fast rating and generation code and the
// plain reference code, for the run that follows. Set after reset_engine in
// every run, so that no run inherits the switch from the one before.
void use_plain_code(bool plain) { mavik::generator.plain = plain; }

// One run of the command loop on in-memory streams.
struct engine_run {
    const std::string* input = nullptr;
    bool plain = false;
    bool check_patterns = false;  // check the strong position at every play and undo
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
    mavik::strong::after_change = run->check_patterns ? check_strong_position : nullptr;
    const auto start = std::chrono::steady_clock::now();
    run->status = mavik::run_engine(in, out, err);
    const auto stop = std::chrono::steady_clock::now();
    mavik::strong::after_change = nullptr;
    run->seconds = std::chrono::duration<double>(stop - start).count();
    run->nodes = mavik::counters.nodes_searched;
    run->out = out.str();
}

bool run_stream(const std::string& input, bool plain, engine_run& run,
                bool check_patterns = false) {
    run.input = &input;
    run.plain = plain;
    run.check_patterns = check_patterns;
    return mavik::run_on_engine_stack(run_engine_task, &run) && run.status == 0;
}

int32_t board_size(const bench_position& p) { return static_cast<int32_t>(p.rows.size()); }

constexpr int32_t renju_rule = 4;

bool is_renju(const bench_position& p) { return p.rule == renju_rule; }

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

// Empty when the drawing is sound, else what is wrong with it. `renju`: the
// position is from the renju list, which holds rule 4 on 15x15 alone.
std::string drawing_fault(const bench_position& p, bool renju) {
    const int32_t size = board_size(p);
    if (size < 15 || size > 20 || (renju && size != 15)) {
        return "has " + std::to_string(size) + " rows";
    }
    if (renju ? p.rule != renju_rule : p.rule != 0 && p.rule != 1) {
        return "has rule " + std::to_string(p.rule);
    }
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
    // The deep mode's Depth notices: the last completed level (-1: none),
    // the last notice's nodes, whether a level stopped part-way wrote one
    // (" partial", the last notice of a move), and what is wrong with them
    // (levels not 0, 1, 2, ... in turn, nodes going down, a notice after a
    // partial one, a line that does not read), empty when nothing is.
    int32_t depth = -1;
    int64_t depth_nodes = 0;
    bool partial = false;
    std::string depth_fault;
    // The strong search's: its Depth notices, and the move of the last.
    int32_t depth_lines = 0;
    std::string depth_move;
};

bool starts_with(const std::string& text, std::size_t at, const std::string& prefix) {
    return text.compare(at, prefix.size(), prefix) == 0;
}

// Reads the digits at `at` into `n`; false when there are none.
bool read_digits(const std::string& text, std::size_t& at, long long& n) {
    const std::size_t first = at;
    n = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - first < 12)
        n = n * 10 + (text[at++] - '0');
    return at > first;
}

// The strong search's Depth notice: the deep mode's fields, then " partial"
// for an iteration stopped part-way, " win in N" or " loss in N" once the
// value is proven, and " pv" with the principal variation, which starts
// with the notice's move. Its first notice is of depth 1, or of depth 0 when
// the threat search chose the move before any iteration (then the only
// one); each later one is one deeper, or, on more than one thread
// (`threaded`), deeper: a helper thread's deeper iteration may decide the
// move.
void read_strong_depth_notice(const std::string& line, answer& a, bool threaded) {
    int depth = 0;
    int value = 0;
    int x = 0;
    int y = 0;
    long long nodes = 0;
    long long ms = 0;
    int used = 0;
    const int fields =
        std::sscanf(line.c_str(), "MESSAGE Depth %d value %d move %d,%d nodes %lld time %lld ms%n",
                    &depth, &value, &x, &y, &nodes, &ms, &used);
    const std::string move = std::to_string(x) + "," + std::to_string(y);
    std::size_t at = static_cast<std::size_t>(used);
    bool readable = fields == 6 && used > 0;
    const bool partial = readable && starts_with(line, at, " partial");
    if (partial) at += std::strlen(" partial");
    for (const char* proven : {" win in ", " loss in "}) {
        long long distance = 0;
        if (readable && starts_with(line, at, proven)) {
            at += std::strlen(proven);
            readable = read_digits(line, at, distance) && distance > 0;
            break;
        }
    }
    readable = readable && starts_with(line, at, " pv");
    at += 3;
    int32_t pv_moves = 0;
    while (readable && at < line.size()) {
        long long px = 0;
        long long py = 0;
        readable = line[at++] == ' ' && read_digits(line, at, px) && at < line.size() &&
                   line[at++] == ',' && read_digits(line, at, py);
        if (readable && pv_moves++ == 0)
            readable = std::to_string(px) + "," + std::to_string(py) == move;
    }
    readable = readable && pv_moves > 0;
    const bool in_turn = a.depth_lines == 0 ? depth == 0 || depth == 1
                                            : a.depth >= 1 && (depth == a.depth + 1 ||
                                                               (threaded && depth > a.depth));
    if (!readable) {
        if (a.depth_fault.empty()) a.depth_fault = "unreadable line '" + line + "'";
    } else if (a.partial || !in_turn || nodes < a.depth_nodes) {
        if (a.depth_fault.empty())
            a.depth_fault = "'" + line + "' after depth " + std::to_string(a.depth) +
                            (a.partial ? " and a partial one" : "") + " nodes " +
                            std::to_string(a.depth_nodes);
    }
    if (!partial) a.depth = depth;
    a.partial = a.partial || partial;
    a.depth_nodes = nodes;
    a.depth_move = move;
    ++a.depth_lines;
}

// The move is the last line; its value, if it was searched, the Value notice
// after the last Level notice (the calibration prints one before). `strong`:
// the Depth notices are the strong search's; `threaded`: on more than one
// thread.
answer read_answer(const std::string& out, bool strong = false, bool threaded = false) {
    answer a;
    std::istringstream lines(out);
    std::string line;
    const std::string value_notice = "MESSAGE Value...";
    const std::string level_notice = "MESSAGE Level...";
    const std::string depth_notice = "MESSAGE Depth ";
    while (std::getline(lines, line)) {
        int x = 0;
        int y = 0;
        char rest = 0;
        if (line.compare(0, level_notice.size(), level_notice) == 0) {
            a.level = std::atoi(line.c_str() + level_notice.size());
            a.value.clear();
        } else if (strong && line.compare(0, depth_notice.size(), depth_notice) == 0) {
            read_strong_depth_notice(line, a, threaded);
        } else if (line.compare(0, depth_notice.size(), depth_notice) == 0) {
            const std::string partial_mark = " partial";
            const bool partial = line.size() > partial_mark.size() &&
                                 line.compare(line.size() - partial_mark.size(),
                                              partial_mark.size(), partial_mark) == 0;
            const std::string notice =
                partial ? line.substr(0, line.size() - partial_mark.size()) : line;
            int depth = 0;
            int value = 0;
            long long nodes = 0;
            long long ms = 0;
            if (std::sscanf(notice.c_str(),
                            "MESSAGE Depth %d value %d move %d,%d nodes %lld time %lld ms%c",
                            &depth, &value, &x, &y, &nodes, &ms, &rest) != 6) {
                if (a.depth_fault.empty()) a.depth_fault = "unreadable line '" + line + "'";
            } else if (a.partial || depth != a.depth + 1 || nodes < a.depth_nodes) {
                if (a.depth_fault.empty())
                    a.depth_fault = "'" + line + "' after depth " + std::to_string(a.depth) +
                                    (a.partial ? " and a partial one" : "") + " nodes " +
                                    std::to_string(a.depth_nodes);
            }
            // A partial level is not completed: the row and the signature
            // keep the deepest completed one.
            if (!partial) a.depth = depth;
            a.partial = a.partial || partial;
            a.depth_nodes = nodes;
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

// A fixed level (0 or 4), a run at a timeout_turn, a deep run with a node
// budget, a deep run at a timeout_turn, and the same two of the strong search.
enum class run_kind { level, timed, deep, deep_timed, strong, strong_timed };

struct bench_job {
    const bench_position* position;
    run_kind kind;
    int32_t level;       // for run_kind::level
    int64_t timeout_ms;  // for the timed kinds
    int64_t max_node;    // for run_kind::deep and run_kind::strong
    int64_t max_memory;  // INFO max_memory; -1: not sent
    int32_t threads;     // INFO thread_num of the strong runs; 1: not sent
    int32_t eval;        // INFO strong_eval of the strong runs; 0: not sent
};

bool is_deep(const bench_job& job) {
    return job.kind == run_kind::deep || job.kind == run_kind::deep_timed;
}

bool is_strong(const bench_job& job) {
    return job.kind == run_kind::strong || job.kind == run_kind::strong_timed;
}

// The levels' runs and the timed runs at the levels.
bool is_levels(const bench_job& job) { return !is_deep(job) && !is_strong(job); }

struct job_result {
    bool ok = false;
    std::string fault;  // when not ok
    answer move;
    int64_t nodes = 0;  // of the move choice, the calibration's excluded
    double seconds = 0.0;
};

// The engine takes rule 4 only while the strong search plays: a renju game
// asks for the strong search first.
std::string game_settings(const bench_job& job) {
    const bench_position& p = *job.position;
    const std::string strong_search = "INFO deep_search 2\n";
    const std::string first_strong = is_renju(p) ? strong_search : "";
    const std::string then_strong = is_renju(p) ? "" : strong_search;
    std::string settings = "START " + std::to_string(board_size(p)) + "\n" + first_strong +
                           "INFO rule " + std::to_string(p.rule) + "\n";
    if (job.max_memory >= 0) settings += "INFO max_memory " + std::to_string(job.max_memory) + "\n";
    if (is_strong(job) && job.threads != 1)
        settings += "INFO thread_num " + std::to_string(job.threads) + "\n";
    if (is_strong(job) && job.eval != 0)
        settings += "INFO strong_eval " + std::to_string(job.eval) + "\n";
    switch (job.kind) {
        case run_kind::level:
            return settings + "INFO timeout_turn " + level_timeout[job.level] + "\n";
        case run_kind::timed:
            return settings + "INFO timeout_turn " + std::to_string(job.timeout_ms) + "\n";
        case run_kind::deep:
            return settings + "INFO deep_search 1\nINFO max_node " + std::to_string(job.max_node) +
                   "\n";
        case run_kind::deep_timed:
            return settings + "INFO deep_search 1\nINFO timeout_turn " +
                   std::to_string(job.timeout_ms) + "\n";
        case run_kind::strong:
            return settings + then_strong + "INFO max_node " + std::to_string(job.max_node) + "\n";
        case run_kind::strong_timed:
            return settings + then_strong + "INFO timeout_turn " + std::to_string(job.timeout_ms) +
                   "\n";
    }
    return settings;
}

// A deep run: no calibration, so the move choice's nodes and time are the
// run's. A searched move completes level 0 at least, so a Value notice comes
// with Depth notices or not at all.
job_result run_deep_job(const bench_job& job, bool plain) {
    const std::string input = game_settings(job) + board_block(*job.position);
    job_result r;
    engine_run search;
    if (!run_stream(input, plain, search)) {
        r.fault = "the engine ended with status " + std::to_string(search.status);
        return r;
    }
    r.move = read_answer(search.out);
    r.nodes = search.nodes;
    r.seconds = search.seconds;
    const bool searched = r.move.value != "-";
    if (!r.move.played) {
        r.fault = "the engine played no move";
    } else if (r.move.level >= 0) {
        r.fault = "the deep mode wrote a Level notice";
    } else if (!r.move.depth_fault.empty()) {
        r.fault = "Depth notices out of order: " + r.move.depth_fault;
    } else if (searched != (r.move.depth >= 0)) {
        r.fault = searched ? "a Value notice without a Depth notice"
                           : "Depth notices without a Value notice";
    } else if (r.nodes < r.move.depth_nodes) {
        r.fault = "the node counter (" + std::to_string(r.nodes) + ") is below the last Depth " +
                  "notice's nodes (" + std::to_string(r.move.depth_nodes) + ")";
    } else {
        r.ok = true;
    }
    return r;
}

// Whether black ('x', the side that moved first) is to move.
bool black_to_move(const bench_position& p) {
    int32_t black = 0;
    int32_t white = 0;
    for (const char* row : p.rows) {
        for (const char* c = row; *c != '\0'; ++c) {
            if (*c == 'x') ++black;
            if (*c == 'o') ++white;
        }
    }
    return black == white;
}

// What is wrong with a renju run, empty when nothing is: the engine did not
// take rule 4 (it says so), or black, to move, played a forbidden point.
std::string renju_fault(const bench_position& p, const std::string& out, const std::string& move) {
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (starts_with(line, 0, "MESSAGE Unknown value") ||
            starts_with(line, 0, "MESSAGE Renju is played"))
            return "the engine did not take rule 4: '" + line + "'";
    }
    int x = 0;
    int y = 0;
    if (!black_to_move(p) || std::sscanf(move.c_str(), "%d,%d", &x, &y) != 2) return "";
    std::vector<int32_t> grid(mavik::board_cells, 0);
    for (int32_t row = 0; row < board_size(p); ++row) {
        for (int32_t column = 0; column < board_size(p); ++column) {
            const char c = p.rows[row][column];
            grid[mavik::cell_index(column, row)] = c == 'x' ? 1 : c == 'o' ? -1 : 0;
        }
    }
    if (!mavik::strong::forbidden_on_grid(grid.data(), board_size(p), x, y)) return "";
    return "black played " + move + ", a forbidden point";
}

// A strong run: no calibration either. The node count is the engine's
// where it counts more than the last Depth notice reports, else that
// notice's: the strong search keeps its own count, which its notices give.
// A move played without a search (a five, the block of one, the centre)
// writes no notice; a search writes a Value notice, and Depth notices
// unless it found no move to search and took a loss. A renju run fails
// also as renju_fault says.
job_result run_strong_job(const bench_job& job, bool check_patterns) {
    const std::string input = game_settings(job) + board_block(*job.position);
    job_result r;
    engine_run search;
    pattern_checks.position = job.position->name;
    if (!run_stream(input, false, search, check_patterns)) {
        r.fault = "the engine ended with status " + std::to_string(search.status);
        return r;
    }
    r.move = read_answer(search.out, true, job.threads != 1);
    r.nodes = std::max(search.nodes, r.move.depth_nodes);
    r.seconds = search.seconds;
    const bool searched = r.move.value != "-";
    if (!r.move.played) {
        r.fault = "the engine played no move";
    } else if (r.move.level >= 0) {
        r.fault = "the strong search wrote a Level notice";
    } else if (!r.move.depth_fault.empty()) {
        r.fault = "Depth notices out of order: " + r.move.depth_fault;
    } else if (r.move.depth_lines > 0 && !searched) {
        r.fault = "Depth notices without a Value notice";
    } else if (r.move.depth_lines > 0 && r.move.depth_move != r.move.move) {
        r.fault = "the last Depth notice names " + r.move.depth_move + ", the move played is " +
                  r.move.move;
    } else if (is_renju(*job.position)) {
        r.fault = renju_fault(*job.position, search.out, r.move.move);
        r.ok = r.fault.empty();
    } else {
        r.ok = true;
    }
    return r;
}

job_result run_job(const bench_job& job, bool plain) {
    if (is_strong(job)) return run_strong_job(job, plain);
    if (is_deep(job)) return run_deep_job(job, plain);
    const bench_position& p = *job.position;
    const std::string settings = game_settings(job);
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
    } else if (job.kind == run_kind::level && r.move.level != job.level) {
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
    bool deep = false;        // the deep section alone (with `strong`, both)
    bool strong = false;      // the strong section alone (with `deep`, both)
    int64_t max_node = -1;    // -1: each section's own budget
    int64_t max_memory = -1;  // -1: no INFO max_memory
    int32_t threads = 1;      // the strong runs' threads
    int32_t eval = 0;         // the strong runs' INFO strong_eval
};

const char* const usage_line =
    "usage: mavik-bench [--plain | --compare] [--only NAME]... [--max-memory BYTES]\n"
    "         [--level 0|4 | --timeout-turn MS |\n"
    "          [--deep] [--strong] [--max-node N | --timeout-turn MS]] [--threads N]\n"
    "         [--eval 0|1]";

void print_help() {
    std::printf("%s\n", usage_line);
    std::printf(
        "Searches the benchmark positions at level 0 and level 4, then in the deep mode with\n"
        "a budget of %" PRId64
        " expanded nodes each, then in the strong search with a budget of\n"
        "%" PRId64
        " nodes each, with the renju positions after them, through the engine's\n"
        "command loop, and prints move, value, nodes, time and speed of each (and the\n"
        "deepest completed level or iteration of a deep or strong run), then totals, peak\n"
        "resident memory and four signature lines, of the levels, of the deep runs, of the\n"
        "strong runs and of the strong renju runs, the same on every machine.\n"
        "  --plain            use the plain reference rating and generation code (the\n"
        "                     strong search has none: no strong runs)\n"
        "  --compare          run plain and fast code, interleaved; print both speeds and\n"
        "                     their ratio; fail when moves, values, node counts or deepest\n"
        "                     levels differ (no strong runs). With --strong: each strong\n"
        "                     run once with the strong position checked against the plain\n"
        "                     pattern computation at every play and undo, once without;\n"
        "                     fail on a failed check or on runs that differ\n"
        "  --only NAME        run only this position (repeatable)\n"
        "  --level N          run only level N (0 or 4), no deep or strong runs\n"
        "  --timeout-turn MS  run each position once with INFO timeout_turn MS and\n"
        "                     default settings otherwise (no signature: time decides);\n"
        "                     with --deep or --strong, in that search without a node budget\n"
        "  --deep             run only the deep section\n"
        "  --strong           run only the strong section (with --deep: both)\n"
        "  --max-node N       the deep and strong runs' node budget (INFO max_node N)\n"
        "  --max-memory BYTES send INFO max_memory BYTES in every run\n"
        "  --threads N        run the strong search on N threads (1 to 64; INFO\n"
        "                     thread_num N): nodes and speeds count every thread's\n"
        "                     nodes; above 1, no strong signature (runs vary)\n"
        "  --eval 0|1         judge the strong runs' positions by the fitted weights (0)\n"
        "                     or the trained network (1; INFO strong_eval 1)\n"
        "  --help             print this text\n"
        "Positions:\n",
        deep_node_budget, strong_node_budget);
    for (const bench_position& p : bench_positions)
        std::printf("  %s\n", p.name);
    std::printf("Positions for --timeout-turn, --deep and --strong only:\n");
    for (const bench_position& p : long_positions)
        std::printf("  %s\n", p.name);
    std::printf("Renju positions, for the strong search only:\n");
    for (const bench_position& p : renju_positions)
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

// The engine reads its INFO values as 32-bit numbers.
constexpr int64_t largest_info_value = 2147483647;

// False for arguments that make no run; the reason is in `error`.
bool parse_options(int argc, char** argv, options& o, bool& help, std::string& error) {
    bool code_given = false;
    bool max_node_given = false;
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
            if (!parse_number(argv[++i], n) || n < 0 || n > largest_info_value) {
                return reject(error, "--timeout-turn takes milliseconds");
            }
            o.timeout_ms = n;
        } else if (a == "--deep") {
            o.deep = true;
        } else if (a == "--strong") {
            o.strong = true;
        } else if (a == "--max-node" && has_value) {
            // max_node 0 is no budget at all, which leaves the deep mode to the clock.
            if (!parse_number(argv[++i], n) || n < 1 || n > largest_info_value) {
                return reject(error, "--max-node takes a number of nodes from 1 to 2147483647");
            }
            o.max_node = n;
            max_node_given = true;
        } else if (a == "--max-memory" && has_value) {
            if (!parse_number(argv[++i], n) || n < 0 || n > largest_info_value) {
                return reject(error, "--max-memory takes bytes from 0 to 2147483647");
            }
            o.max_memory = n;
        } else if (a == "--threads" && has_value) {
            if (!parse_number(argv[++i], n) || n < 1 || n > 64) {
                return reject(error, "--threads takes a number of threads from 1 to 64");
            }
            o.threads = static_cast<int32_t>(n);
        } else if (a == "--eval" && has_value) {
            if (!parse_number(argv[++i], n) || n < 0 || n > 1) {
                return reject(error, "--eval takes 0 or 1");
            }
            o.eval = static_cast<int32_t>(n);
        } else {
            return reject(error, "bad argument '" + a + "'");
        }
    }
    if (o.timeout_ms >= 0 && o.level >= 0) {
        return reject(error, "--level and --timeout-turn exclude each other");
    }
    if (o.deep && o.level >= 0) return reject(error, "--deep and --level exclude each other");
    if (o.strong && o.level >= 0) return reject(error, "--strong and --level exclude each other");
    if (o.strong && o.code == code_choice::plain) {
        return reject(error, "--plain is for the design's code, which --strong leaves out");
    }
    if (o.threads != 1 && o.level >= 0) {
        return reject(error, "--threads is for the strong runs, which --level leaves out");
    }
    if (o.eval != 0 && (o.level >= 0 || (o.deep && !o.strong))) {
        return reject(error, "--eval is for the strong runs, which this run leaves out");
    }
    if (o.threads != 1 && o.deep && !o.strong) {
        return reject(error, "--threads is for the strong runs, which --deep alone leaves out");
    }
    // The check of the strong position is one record for the whole process.
    if (o.threads != 1 && o.code == code_choice::compare) {
        return reject(error, "--compare checks the strong search on one thread only");
    }
    if (max_node_given && o.timeout_ms >= 0) {
        return reject(error, "--max-node and --timeout-turn exclude each other");
    }
    if (max_node_given && o.level >= 0) {
        return reject(error,
                      "--max-node is for the deep and strong runs, which --level leaves out");
    }
    if (o.timeout_ms >= 0 && o.code == code_choice::compare) {
        return reject(error,
                      "--compare needs the fixed levels or a node budget, not --timeout-turn");
    }
    // A deep run's node budget bounds the long positions' searches too.
    const bool long_allowed = o.timeout_ms >= 0 || o.deep || o.strong;
    // The runs that have a strong section: --strong, and the full run.
    const bool renju_allowed =
        o.strong || (!o.deep && o.level < 0 && o.timeout_ms < 0 && o.code == code_choice::fast);
    for (const std::string& name : o.only) {
        const auto named = [&](const bench_position& p) { return name == p.name; };
        const bool known = std::any_of(bench_positions.begin(), bench_positions.end(), named);
        const bool long_one = std::any_of(long_positions.begin(), long_positions.end(), named);
        const bool renju_one = std::any_of(renju_positions.begin(), renju_positions.end(), named);
        if (long_one && !long_allowed) {
            return reject(
                error, "position '" + name + "' runs only with --timeout-turn, --deep or --strong");
        }
        if (renju_one && !renju_allowed) {
            return reject(error, "position '" + name +
                                     "' is renju, which only the strong section plays (--strong)");
        }
        if (!known && !long_one && !renju_one) return reject(error, "no position '" + name + "'");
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
    std::vector<const bench_position*> chosen_renju;
    for (const bench_position& p : renju_positions) {
        if (o.only.empty() || std::find(o.only.begin(), o.only.end(), p.name) != o.only.end()) {
            chosen_renju.push_back(&p);
        }
    }
    std::vector<bench_job> jobs;
    const auto add = [&](run_kind kind, int32_t level) {
        const int64_t budget = o.max_node >= 0            ? o.max_node
                               : kind == run_kind::strong ? strong_node_budget
                                                          : deep_node_budget;
        for (const bench_position* p : chosen)
            jobs.push_back({p, kind, level, o.timeout_ms, budget, o.max_memory, o.threads, o.eval});
        // Renju, which only the strong search plays, after the others.
        if (kind != run_kind::strong && kind != run_kind::strong_timed) return;
        for (const bench_position* p : chosen_renju)
            jobs.push_back({p, kind, level, o.timeout_ms, budget, o.max_memory, o.threads, o.eval});
    };
    const bool timed = o.timeout_ms >= 0;
    if (o.deep || o.strong) {
        if (o.deep) add(timed ? run_kind::deep_timed : run_kind::deep, -1);
        if (o.strong) add(timed ? run_kind::strong_timed : run_kind::strong, -1);
        return jobs;
    }
    if (timed) {
        add(run_kind::timed, -1);
        return jobs;
    }
    for (const int32_t level : bench_levels) {
        if (o.level < 0 || level == o.level) add(run_kind::level, level);
    }
    if (o.level < 0) add(run_kind::deep, -1);
    // The strong search has no plain code to run, and its check (--compare
    // --strong) takes a hundred times its search: it is asked for alone.
    if (o.level < 0 && o.code == code_choice::fast) add(run_kind::strong, -1);
    return jobs;
}

// The groups of the totals: a level, the timed runs, the deep runs with a
// node budget and those at a timeout_turn, and the strong runs likewise,
// those of the renju positions apart.
constexpr int32_t timed_group = -1;
constexpr int32_t deep_group = 100;
constexpr int32_t deep_timed_group = 101;
constexpr int32_t strong_group = 102;
constexpr int32_t strong_timed_group = 103;
constexpr int32_t renju_group = 104;
constexpr int32_t renju_timed_group = 105;

int32_t group_of(const bench_job& job) {
    switch (job.kind) {
        case run_kind::level:
            return job.level;
        case run_kind::timed:
            return timed_group;
        case run_kind::deep:
            return deep_group;
        case run_kind::deep_timed:
            return deep_timed_group;
        case run_kind::strong:
            return is_renju(*job.position) ? renju_group : strong_group;
        case run_kind::strong_timed:
            return is_renju(*job.position) ? renju_timed_group : strong_timed_group;
    }
    return timed_group;
}

std::string group_label(int32_t group) {
    if (group == timed_group) return "timed";
    if (group == deep_group) return "deep";
    if (group == deep_timed_group) return "deep timed";
    if (group == strong_group) return "strong";
    if (group == strong_timed_group) return "strong timed";
    if (group == renju_group) return "renju";
    if (group == renju_timed_group) return "renju timed";
    return "level " + std::to_string(group);
}

std::string size_label(int32_t size) { return std::to_string(size) + "x" + std::to_string(size); }

using group_map = std::map<std::pair<int32_t, int32_t>, tally>;

// The names of the two runs --compare makes of a position, as the tables
// head their columns: the plain and the fast code, or the strong search with
// its position checked and without.
struct run_names {
    const char* first;
    const char* second;
};
constexpr run_names code_runs = {"plain", "fast"};
constexpr run_names checked_runs = {"check", "fast"};

// Totals per group and board size, per group and, with `with_all`, over all
// runs.
void print_totals(const group_map& groups, bool compare, const char* title, bool with_all,
                  const run_names& names = code_runs) {
    std::vector<std::pair<std::string, tally>> rows;
    std::map<int32_t, tally> per_group;
    tally all;
    auto add = [](tally& t, const tally& g) {
        t.nodes += g.nodes;
        t.seconds[0] += g.seconds[0];
        t.seconds[1] += g.seconds[1];
        t.runs += g.runs;
    };
    for (const auto& [key, g] : groups) {
        add(per_group[key.first], g);
        add(all, g);
    }
    for (const auto& [group, t] : per_group) {
        for (const auto& [key, g] : groups) {
            if (key.first == group)
                rows.push_back({group_label(group) + " " + size_label(key.second), g});
        }
        rows.push_back({group_label(group), t});
    }
    if (with_all) rows.push_back({"all", all});

    std::printf("\n");
    if (compare) {
        const std::string first = names.first;
        const std::string second = names.second;
        std::printf("%-20s %5s %11s %10s %10s %11s %11s %7s\n", title, "runs", "nodes",
                    (first + " s").c_str(), (second + " s").c_str(), (first + " n/s").c_str(),
                    (second + " n/s").c_str(), "ratio");
        for (const auto& [label, t] : rows) {
            const double ratio = t.seconds[1] > 0 ? t.seconds[0] / t.seconds[1] : 0.0;
            std::printf("%-20s %5d %11" PRId64 " %10.3f %10.3f %11.0f %11.0f %7.2f\n",
                        label.c_str(), t.runs, t.nodes, t.seconds[0], t.seconds[1],
                        nodes_per_second(t.nodes, t.seconds[0]),
                        nodes_per_second(t.nodes, t.seconds[1]), ratio);
        }
    } else {
        std::printf("%-20s %5s %11s %10s %11s\n", title, "runs", "nodes", "seconds", "nodes/s");
        for (const auto& [label, t] : rows) {
            std::printf("%-20s %5d %11" PRId64 " %10.3f %11.0f\n", label.c_str(), t.runs, t.nodes,
                        t.seconds[1], nodes_per_second(t.nodes, t.seconds[1]));
        }
    }
}

// The level column of a row: the fixed level, the level in force at a timed
// move, or the deepest completed level (iteration) of a deep (strong) run;
// "-" for none (a move played without a search).
std::string level_column(const bench_job& job, const answer& a) {
    if (job.kind == run_kind::level) return std::to_string(job.level);
    const int32_t level = is_levels(job) ? a.level : a.depth;
    return level < 0 ? std::string("-") : std::to_string(level);
}

std::string job_label(const bench_job& job) {
    switch (job.kind) {
        case run_kind::level:
            return "level " + std::to_string(job.level);
        case run_kind::timed:
            return "timeout_turn " + std::to_string(job.timeout_ms);
        case run_kind::deep:
            return "deep max_node " + std::to_string(job.max_node);
        case run_kind::deep_timed:
            return "deep timeout_turn " + std::to_string(job.timeout_ms);
        case run_kind::strong:
            return "strong max_node " + std::to_string(job.max_node);
        case run_kind::strong_timed:
            return "strong timeout_turn " + std::to_string(job.timeout_ms);
    }
    return "";
}

void print_header(bool compare, const char* level_name, const run_names& names = code_runs) {
    if (compare) {
        const std::string first = names.first;
        const std::string second = names.second;
        std::printf("%-28s %4s %4s %5s %7s %6s %9s %9s %9s %9s %9s %6s\n", "position", "size",
                    "rule", level_name, "move", "value", "nodes", (first + " ms").c_str(),
                    (second + " ms").c_str(), (first + " n/s").c_str(), (second + " n/s").c_str(),
                    "ratio");
    } else {
        std::printf("%-28s %4s %4s %5s %7s %6s %9s %9s %9s\n", "position", "size", "rule",
                    level_name, "move", "value", "nodes", "time ms", "nodes/s");
    }
}

int run_bench(const options& o) {
    const bool compare = o.code == code_choice::compare;
    const std::vector<bench_job> jobs = make_jobs(o);
    const bool strong_only = !jobs.empty() && std::all_of(jobs.begin(), jobs.end(), is_strong);
    const char* code_name = compare && strong_only         ? "checked and fast runs, interleaved"
                            : compare                      ? "plain and fast code, interleaved"
                            : o.code == code_choice::plain ? "plain code"
                                                           : "fast code";
    std::printf("mavik-bench: %s, %zu run%s", code_name, jobs.size(), jobs.size() == 1 ? "" : "s");
    if (o.max_memory >= 0) std::printf(", max_memory %" PRId64, o.max_memory);
    std::printf("\n");
    if (jobs.empty() || is_levels(jobs.front())) print_header(compare, "level");
    std::fflush(stdout);

    group_map level_groups;
    group_map deep_groups;
    group_map strong_groups;
    checksum sum;
    checksum deep_sum;
    checksum strong_sum;
    checksum renju_sum;
    int64_t total_nodes = 0;
    int64_t deep_nodes = 0;
    int64_t strong_nodes = 0;
    int64_t renju_nodes = 0;
    // The sections of the run: the levels' (or the timed runs'), the deep
    // one and the strong one.
    const bool level_section = std::any_of(jobs.begin(), jobs.end(), is_levels);
    const bool deep_section = std::any_of(jobs.begin(), jobs.end(), is_deep);
    const bool strong_section = std::any_of(jobs.begin(), jobs.end(), is_strong);
    // The strong runs of rule 0 and 1, and those of renju: a signature line each.
    const auto has_strong_runs = [&](bool renju) {
        return std::any_of(jobs.begin(), jobs.end(), [&](const bench_job& job) {
            return is_strong(job) && is_renju(*job.position) == renju;
        });
    };
    const bool strong_rules = has_strong_runs(false);
    const bool strong_renju = has_strong_runs(true);
    const std::size_t code_runs_made = static_cast<std::size_t>(std::count_if(
        jobs.begin(), jobs.end(), [](const bench_job& job) { return !is_strong(job); }));
    pattern_checks = pattern_check{};
    long peak_before_strong = -1;
    int32_t failures = 0;
    int32_t mismatches = 0;         // plain and fast code
    int32_t strong_mismatches = 0;  // the checked and the unchecked strong runs
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const bench_job& job = jobs[i];
        const bench_position& p = *job.position;
        const bool deep = is_deep(job);
        const bool strong = is_strong(job);
        if (deep && (i == 0 || !is_deep(jobs[i - 1]))) {
            if (i > 0) std::printf("\n");
            std::printf("deep mode, %s\n",
                        job.kind == run_kind::deep
                            ? ("max_node " + std::to_string(job.max_node)).c_str()
                            : ("timeout_turn " + std::to_string(job.timeout_ms)).c_str());
            print_header(compare, "depth");
        }
        if (strong && (i == 0 || !is_strong(jobs[i - 1]))) {
            // The strong table, hundreds of megabytes, would hide the peak of
            // the sections before.
            peak_before_strong = peak_resident_kb();
            if (i > 0) std::printf("\n");
            std::printf(
                "strong search, %s%s\n",
                job.kind == run_kind::strong
                    ? ("max_node " + std::to_string(job.max_node)).c_str()
                    : ("timeout_turn " + std::to_string(job.timeout_ms)).c_str(),
                compare ? ", checked against the plain patterns at every play and undo" : "");
            print_header(compare, "depth", checked_runs);
        }
        std::fprintf(stderr, "mavik-bench: [%zu/%zu] %s %s\n", i + 1, jobs.size(), p.name,
                     job_label(job).c_str());
        // Plain (checked) first, then fast, so that both meet the same
        // machine load.
        job_result r[2];
        const int64_t checks_before = pattern_checks.checks;
        if (o.code != code_choice::fast) r[0] = run_job(job, true);
        const int64_t checks = pattern_checks.checks - checks_before;
        if (o.code != code_choice::plain) r[1] = run_job(job, false);
        const job_result& shown = o.code == code_choice::plain ? r[0] : r[1];
        if (strong && compare && r[0].ok && r[0].move.value != "-" && checks == 0) {
            r[0].ok = false;
            r[0].fault = "the search never checked its position";
        }
        bool failed = false;
        for (int k = 0; k < 2; ++k) {
            const bool ran = k == 0 ? o.code != code_choice::fast : o.code != code_choice::plain;
            const char* run_name = strong ? (k == 0 ? "checked run" : "fast run")
                                          : (k == 0 ? "plain code" : "fast code");
            if (ran && !r[k].ok) {
                std::printf("FAILED %s %s (%s): %s\n", p.name, job_label(job).c_str(), run_name,
                            r[k].fault.c_str());
                std::fprintf(stderr, "mavik-bench: FAILED %s: %s\n", p.name, r[k].fault.c_str());
                failed = true;
            }
        }
        if (failed) {
            ++failures;
            std::fflush(stdout);
            continue;
        }
        const std::string level = level_column(job, shown.move);
        if (compare) {
            const double ratio = r[1].seconds > 0 ? r[0].seconds / r[1].seconds : 0.0;
            std::printf("%-28s %4d %4d %5s %7s %6s %9" PRId64 " %9.1f %9.1f %9.0f %9.0f %6.2f\n",
                        p.name, board_size(p), p.rule, level.c_str(), shown.move.move.c_str(),
                        shown.move.value.c_str(), shown.nodes, r[0].seconds * 1000.0,
                        r[1].seconds * 1000.0, nodes_per_second(r[0].nodes, r[0].seconds),
                        nodes_per_second(r[1].nodes, r[1].seconds), ratio);
            const std::string plain_level = level_column(job, r[0].move);
            if (r[0].move.move != r[1].move.move || r[0].move.value != r[1].move.value ||
                r[0].nodes != r[1].nodes || plain_level != level) {
                ++(strong ? strong_mismatches : mismatches);
                char text[320];
                if (deep || strong) {
                    std::snprintf(text, sizeof text,
                                  "MISMATCH %s %s: %s move %s value %s nodes %" PRId64
                                  " depth %s, fast move %s value %s nodes %" PRId64 " depth %s",
                                  p.name, deep ? "deep" : "strong", deep ? "plain" : "checked",
                                  r[0].move.move.c_str(), r[0].move.value.c_str(), r[0].nodes,
                                  plain_level.c_str(), r[1].move.move.c_str(),
                                  r[1].move.value.c_str(), r[1].nodes, level.c_str());
                } else {
                    std::snprintf(text, sizeof text,
                                  "MISMATCH %s level %s: plain move %s value %s nodes %" PRId64
                                  ", fast move %s value %s nodes %" PRId64,
                                  p.name, level.c_str(), r[0].move.move.c_str(),
                                  r[0].move.value.c_str(), r[0].nodes, r[1].move.move.c_str(),
                                  r[1].move.value.c_str(), r[1].nodes);
                }
                std::printf("%s\n", text);
                std::fprintf(stderr, "mavik-bench: %s\n", text);
            }
        } else {
            std::printf("%-28s %4d %4d %5s %7s %6s %9" PRId64 " %9.1f %9.0f\n", p.name,
                        board_size(p), p.rule, level.c_str(), shown.move.move.c_str(),
                        shown.move.value.c_str(), shown.nodes, shown.seconds * 1000.0,
                        nodes_per_second(shown.nodes, shown.seconds));
        }
        std::fflush(stdout);
        group_map& groups = strong ? strong_groups : deep ? deep_groups : level_groups;
        tally& t = groups[{group_of(job), board_size(p)}];
        t.nodes += shown.nodes;
        t.seconds[0] += r[0].seconds;
        t.seconds[1] += shown.seconds;
        ++t.runs;
        const std::string entry = std::string(p.name) + " " + level + " " + shown.move.move + " " +
                                  shown.move.value + "\n";
        if (job.kind == run_kind::level) {
            total_nodes += shown.nodes;
            sum.add(entry);
        } else if (job.kind == run_kind::deep) {
            deep_nodes += shown.nodes;
            deep_sum.add(entry);
        } else if (job.kind == run_kind::strong && is_renju(p)) {
            renju_nodes += shown.nodes;
            renju_sum.add(entry);
        } else if (job.kind == run_kind::strong) {
            strong_nodes += shown.nodes;
            strong_sum.add(entry);
        }
    }

    if (level_section) print_totals(level_groups, compare, "totals", true);
    if (deep_section) print_totals(deep_groups, compare, "deep totals", false);
    if (strong_section) print_totals(strong_groups, compare, "strong totals", false, checked_runs);
    const auto print_peak = [](const char* label, long peak) {
        if (peak >= 0) {
            std::printf("%s %.1f MB\n", label, static_cast<double>(peak) / 1024.0);
        } else {
            std::printf("%s unknown on this platform\n", label);
        }
    };
    if (!strong_section) peak_before_strong = peak_resident_kb();
    if (level_section || deep_section) print_peak("peak resident memory", peak_before_strong);
    if (strong_section) print_peak("strong peak resident memory", peak_resident_kb());
    if (compare && (level_section || deep_section)) {
        const char* what = deep_section ? "move, value, node count and deepest level"
                                        : "move, value and node count";
        if (mismatches == 0) {
            std::printf("plain and fast code agree on every %s\n", what);
        } else {
            std::printf("MISMATCH: plain and fast code differ in %d of %zu runs\n", mismatches,
                        code_runs_made);
        }
    }
    if (compare && strong_section) {
        if (pattern_checks.failed_at == 0) {
            std::printf("plain and incremental pattern codes agree at every play and undo (%" PRId64
                        " checks)\n",
                        pattern_checks.checks);
        } else {
            std::printf("MISMATCH: plain and incremental pattern codes differ at check %" PRId64
                        " of %" PRId64 ", %s\n",
                        pattern_checks.failed_at, pattern_checks.checks,
                        pattern_checks.failure.c_str());
        }
        if (strong_mismatches != 0) {
            std::printf("MISMATCH: the checked and the fast strong runs differ in %d of %zu runs\n",
                        strong_mismatches, jobs.size() - code_runs_made);
        }
    }
    if (failures != 0) std::printf("FAILED: %d of %zu runs\n", failures, jobs.size());
    // A timed run's nodes, move and value depend on the machine's speed.
    if (level_section && o.timeout_ms < 0) {
        std::printf("signature nodes %" PRId64 " checksum %016" PRIx64 "\n", total_nodes, sum.hash);
    }
    if (deep_section && o.timeout_ms < 0) {
        std::printf("deep signature nodes %" PRId64 " checksum %016" PRIx64 "\n", deep_nodes,
                    deep_sum.hash);
    }
    if (strong_section && o.threads != 1) {
        std::printf("strong search on %d threads: no strong signature\n", o.threads);
    }
    if (strong_rules && o.timeout_ms < 0 && o.threads == 1) {
        std::printf("strong%s signature nodes %" PRId64 " checksum %016" PRIx64 "\n",
                    o.eval == 1 ? " network" : "", strong_nodes, strong_sum.hash);
    }
    if (strong_renju && o.timeout_ms < 0 && o.threads == 1) {
        std::printf("strong%s renju signature nodes %" PRId64 " checksum %016" PRIx64 "\n",
                    o.eval == 1 ? " network" : "", renju_nodes, renju_sum.hash);
    }
    const bool patterns_agree = pattern_checks.failed_at == 0;
    return failures == 0 && mismatches == 0 && strong_mismatches == 0 && patterns_agree ? 0 : 1;
}

}  // namespace
}  // namespace mavik_bench

int main(int argc, char** argv) {
    using namespace mavik_bench;
    // Every drawing, each name once over all the lists.
    const std::vector<const std::vector<bench_position>*> lists = {
        &bench_positions, &long_positions, &renju_positions};
    std::vector<const char*> names;
    for (const std::vector<bench_position>* list : lists) {
        for (const bench_position& p : *list) {
            std::string fault = drawing_fault(p, list == &renju_positions);
            for (const char* name : names) {
                if (std::strcmp(name, p.name) == 0) fault = "is named twice";
            }
            names.push_back(p.name);
            if (!fault.empty()) {
                std::fprintf(stderr, "mavik-bench: position %s %s\n", p.name, fault.c_str());
                return 1;
            }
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
