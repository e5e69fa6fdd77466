#include "strong/patterns.h"

#include <memory>
#include <vector>

namespace mavik::strong {

namespace {

constexpr int32_t line_cells = 11;
constexpr int32_t middle = 5;
constexpr uint8_t empty_cell = 0;
constexpr uint8_t own = 1;
constexpr uint8_t blocked = 2;

using line = std::array<uint8_t, line_cells>;

int32_t run_through_middle(const line& l) {
    int32_t run = 1;
    for (int32_t i = middle - 1; i >= 0 && l[i] == own; --i)
        ++run;
    for (int32_t i = middle + 1; i < line_cells && l[i] == own; ++i)
        ++run;
    return run;
}

// Under rule 0 six or more in a row also count as five; under rule 1 and
// for black under renju only exactly five.
bool is_five(int32_t run, int32_t rule) { return rule == 0 ? run >= 5 : run == 5; }

// A stone a step further from five: what the best next stone makes, less one.
pattern one_step_back(pattern p) {
    switch (p) {
        case open_four:
            return open_three;
        case closed_four:
            return closed_three;
        case open_three:
            return open_two;
        case closed_three:
            return closed_two;
        case open_two:
            return open_one;
        case closed_two:
        case open_one:
        case closed_one:
            return closed_one;
        default:
            return dead;
    }
}

// What the line is worth to the side with its stone in the middle (which
// must be own), memoised over the ten other cells in base 3.
class line_reader {
   public:
    explicit line_reader(int32_t rule) : rule_(rule), memo_(59049, 0xff) {}

    pattern read(line& l) {
        const int32_t index = index_of(l);
        if (memo_[index] != 0xff) return static_cast<pattern>(memo_[index]);
        const pattern p = compute(l);
        memo_[index] = p;
        return p;
    }

   private:
    static int32_t index_of(const line& l) {
        int32_t index = 0;
        for (int32_t i = line_cells - 1; i >= 0; --i)
            if (i != middle) index = index * 3 + l[i];
        return index;
    }

    pattern compute(line& l) {
        const int32_t run = run_through_middle(l);
        if (is_five(run, rule_)) return five;
        if (run >= 6) return overline;
        int32_t five_points = 0;
        int32_t first_point = -1;
        int32_t last_point = -1;
        for (int32_t i = 0; i < line_cells; ++i) {
            if (l[i] != empty_cell) continue;
            l[i] = own;
            if (is_five(run_through_middle(l), rule_)) {
                ++five_points;
                if (first_point < 0) first_point = i;
                last_point = i;
            }
            l[i] = empty_cell;
        }
        // Black under renju: two fives that share no four stones are two
        // fours on one line, forbidden as an overline is. Only the two ends
        // of a straight four, five cells apart, share them.
        if (rule_ == renju_rule && five_points >= 2 &&
            (five_points > 2 || last_point - first_point != 5))
            return overline;
        if (five_points >= 2) return open_four;
        if (five_points == 1) return closed_four;
        pattern best = dead;
        for (int32_t i = 0; i < line_cells; ++i) {
            if (l[i] != empty_cell) continue;
            l[i] = own;
            const pattern p = read(l);
            l[i] = empty_cell;
            if (p > best && p != overline) best = p;
        }
        return one_step_back(best);
    }

    int32_t rule_;
    std::vector<uint8_t> memo_;
};

std::unique_ptr<rule_tables> build_tables(int32_t rule) {
    auto t = std::make_unique<rule_tables>();
    std::array<line_reader, 2> readers = {line_reader(line_rule_of(rule, 0)),
                                          line_reader(line_rule_of(rule, 1))};
    // The code of five slots in base 3 for each side, so that a line code's
    // reading is found from its two halves.
    std::array<std::array<int32_t, 1024>, 2> half{};
    for (int32_t side = 0; side < 2; ++side) {
        for (uint32_t code = 0; code < 1024; ++code) {
            int32_t index = 0;
            for (int32_t s = 4; s >= 0; --s) {
                const uint32_t v = (code >> (2 * s)) & 3;
                const uint32_t mine = static_cast<uint32_t>(side) + 1;
                index = index * 3 + (v == 0 ? empty_cell : v == mine ? own : blocked);
            }
            half[side][code] = index;
        }
    }
    // Memo indexes run over the ten cells without the middle, lowest cell
    // first, which is the slot order.
    std::array<std::vector<uint8_t>, 2> reading;
    for (int32_t side = 0; side < 2; ++side) {
        reading[side].resize(59049);
        for (int32_t index = 0; index < 59049; ++index) {
            line l{};
            int32_t rest = index;
            for (int32_t i = 0; i < line_cells; ++i) {
                if (i == middle) continue;
                l[i] = static_cast<uint8_t>(rest % 3);
                rest /= 3;
            }
            l[middle] = own;
            reading[side][index] = readers[side].read(l);
        }
    }
    // Black's fives under renju are exact: its table reads every slot.
    t->shift = rule == 0 ? 2 : 0;
    t->mask = rule == 0 ? 0xffff : line_key_count - 1;
    t->line.resize(size_t{t->mask} + 1);
    for (uint32_t index = 0; index <= t->mask; ++index) {
        const line_key key = index << t->shift;
        for (int32_t side = 0; side < 2; ++side) {
            const int32_t reading_index = half[side][key & 1023] + 243 * half[side][key >> 10];
            t->line[index].side[side] = reading[side][reading_index];
        }
    }
    return t;
}

}  // namespace

pattern line_pattern(const std::array<uint8_t, 11>& cells, int32_t line_rule) {
    // The reading's memo is all it keeps, so one reader serves every call.
    thread_local line_reader five_or_more(0);
    thread_local line_reader exactly_five(1);
    thread_local line_reader renju_black(renju_rule);
    line l = cells;
    l[middle] = own;
    if (line_rule == renju_rule) return renju_black.read(l);
    return (line_rule == 0 ? five_or_more : exactly_five).read(l);
}

bool maybe_double_three(const uint8_t p[4]) {
    int32_t threes = 0;
    for (int32_t d = 0; d < 4; ++d) {
        if (p[d] == five || p[d] == overline) return false;
        threes += p[d] == open_three;
    }
    return threes >= 2 && renju_class(p) != c_forbidden;
}

cell_class renju_class(const uint8_t p[4]) {
    int32_t fours = 0;
    bool over = false;
    for (int32_t d = 0; d < 4; ++d) {
        if (p[d] == five) return c_five;
        over = over || p[d] == overline;
        fours += p[d] == open_four || p[d] == closed_four;
    }
    if (over || fours >= 2) return c_forbidden;
    return combine_patterns(p);
}

cell_class combine_patterns(const uint8_t p[4]) {
    int32_t n[pattern_kinds] = {};
    for (int32_t d = 0; d < 4; ++d)
        ++n[p[d]];
    const int32_t fours = n[open_four] + n[closed_four];
    if (n[five] > 0) return c_five;
    if (n[open_four] > 0 || fours >= 2) return c_flex_four;
    const bool more = n[closed_three] > 0 || n[open_two] > 0;
    if (fours == 1) {
        if (n[open_three] > 0) return c_four_three;
        return more ? c_four_plus : c_four;
    }
    if (n[open_three] >= 2) return c_three_three;
    if (n[open_three] == 1) return more ? c_three_plus : c_three;
    if (n[closed_three] >= 2 || (n[closed_three] == 1 && n[open_two] > 0))
        return c_closed_three_two;
    if (n[open_two] >= 2) return c_two_two;
    if (n[closed_three] == 1) return c_closed_three;
    if (n[open_two] == 1) return c_two;
    return c_none;
}

namespace {

// The class of every pattern code by `combine` (a code with a nibble past
// the pattern kinds never occurs on a board: c_none).
std::unique_ptr<std::array<uint8_t, pattern_code_count>> classes_by(
    cell_class (*combine)(const uint8_t p[4])) {
    auto t = std::make_unique<std::array<uint8_t, pattern_code_count>>();
    for (int32_t code = 0; code < pattern_code_count; ++code) {
        uint8_t p[4];
        bool valid = true;
        for (int32_t d = 0; d < 4; ++d) {
            p[d] = pattern_in(static_cast<pattern_code>(code), d);
            valid = valid && p[d] < pattern_kinds;
        }
        (*t)[code] = valid ? combine(p) : c_none;
    }
    return t;
}

}  // namespace

const std::array<uint8_t, pattern_code_count>& class_of_code() {
    static const auto table = classes_by(combine_patterns);
    return *table;
}

const std::array<uint8_t, pattern_code_count>& renju_black_class_of_code() {
    static const auto table = classes_by(renju_class);
    return *table;
}

const rule_tables& tables_for(int32_t rule) {
    if (rule == 0) {
        static const std::unique_ptr<rule_tables> five_or_more = build_tables(0);
        return *five_or_more;
    }
    if (rule == renju_rule) {
        static const std::unique_ptr<rule_tables> renju = build_tables(renju_rule);
        return *renju;
    }
    static const std::unique_ptr<rule_tables> exactly_five = build_tables(1);
    return *exactly_five;
}

}  // namespace mavik::strong
