// The input reader on its own: words, numbers, commas, the rest of a line,
// and the end of input, which ends the engine with status 0.
#include "protocol/io.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "test_support.h"

using namespace mavik;

namespace {

// The two ends of the range at which read_int saturates.
constexpr int32_t int_max = std::numeric_limits<int32_t>::max();
constexpr int32_t int_min = std::numeric_limits<int32_t>::min();

// The status the engine ends with while running `read`, or -1 when it goes on.
int exit_status_of(const std::function<void()>& read) {
    // An exit of the engine shows up here as a thrown engine_exit, so its status can be compared
    // while the test program runs on. Only that type is caught; other exceptions pass through to
    // the test.
    try {
        read();
    } catch (const engine_exit& exit) {
        return exit.status;
    }
    return -1;
}

class reader_test : public engine_test {
   protected:
    // Everything the reader has not consumed yet, the pushed-back byte first.
    std::string unread() {
        // Filled through a reference because the loop has no end of its own: read_char throws at
        // the end of input, and the bytes gathered until then must outlive the lambda. The call
        // uses the input up, so a test that goes on afterwards feeds new text first.
        std::string rest;
        exit_status_of([&rest] {
            while (true)
                rest.push_back(read_char());
        });
        return rest;
    }
};

TEST_F(reader_test, word_skips_white_space_and_leaves_the_next_blank_unread) {
    // The '\r' that ends START is left for read_char, and the '\n' after it is skipped as leading
    // white space of the next word.
    feed(" \t\r\n\v\f START\r\n15");
    EXPECT_EQ(read_word(15), "START");
    EXPECT_EQ(read_char(), '\r');
    EXPECT_EQ(read_word(15), "15");
    EXPECT_EQ(unread(), "");
}

TEST_F(reader_test, word_of_exactly_the_capacity_is_kept_whole) {
    feed("ABCDEFGHIJKLMNO next");
    EXPECT_EQ(read_word(15), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(unread(), " next");
}

TEST_F(reader_test, overlong_word_is_read_whole_and_cut_to_the_capacity) {
    // The word has 33 bytes: the first 15 are returned and the other 18 dropped. Were they left
    // unread, the next call would return the tail instead of ABOUT.
    feed("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123END\tABOUT");
    EXPECT_EQ(read_word(15), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(read_word(15), "ABOUT");

    feed("DONEDONEDONEDONEDONEDONE\n");
    EXPECT_EQ(read_word(19), "DONEDONEDONEDONEDON");
    EXPECT_EQ(unread(), "\n");
}

TEST_F(reader_test, word_keeps_a_nul_byte) {
    // The length 8 is given because a plain string literal would be taken to end at the NUL.
    feed(std::string("AB\0OUT x", 8));
    EXPECT_EQ(read_word(15), std::string("AB\0OUT", 6));
    EXPECT_EQ(unread(), " x");
}

TEST_F(reader_test, word_ends_at_the_end_of_input) {
    feed("ABOUT");
    EXPECT_EQ(read_word(15), "ABOUT");
    // The end of input may close a word already begun, but a read that finds no byte of a word
    // ends the engine.
    EXPECT_EQ(exit_status_of([] { read_word(15); }), 0);
}

struct int_case {
    const char* name;
    const char* input;
    bool read;
    int32_t value;  // only when read
    // What unread() gives after the call, which shows how far read_int went.
    const char* rest;
};

class read_int_test : public reader_test, public ::testing::WithParamInterface<int_case> {};

TEST_P(read_int_test, reads_the_number_and_leaves_the_rest) {
    const int_case& c = GetParam();
    feed(c.input);
    // A start value that no case expects, so a call that returns true without storing a number is
    // noticed. After a failed read the value is left unchecked.
    int32_t value = 12345;
    EXPECT_EQ(read_int(value), c.read);
    if (c.read) {
        EXPECT_EQ(value, c.value);
    }
    EXPECT_EQ(unread(), c.rest);
}

// A failed read does not put everything back: skipped white space and one sign are gone. So " ,5"
// leaves ",5" and "--5" leaves "-5". Digits beyond the range are still consumed, which is why the
// thirty-digit number leaves only its line feed.
const int_case int_cases[] = {
    {"plain", "42\n", true, 42, "\n"},
    {"white_space_and_line_ends_skipped", " \r\n\t 42 7", true, 42, " 7"},
    {"plus_sign", "+7,", true, 7, ","},
    {"minus_sign", "-13 x", true, -13, " x"},
    {"glued_letters_stay_unread", "15abc\n", true, 15, "abc\n"},
    {"decimal_point_stays_unread", "1.5\n", true, 1, ".5\n"},
    {"leading_zeros", "0007,", true, 7, ","},
    {"minus_zero", "-000", true, 0, ""},
    {"largest", "2147483647", true, int_max, ""},
    {"smallest", "-2147483648", true, int_min, ""},
    {"one_above_largest_saturates", "2147483648", true, int_max, ""},
    {"one_below_smallest_saturates", "-2147483649", true, int_min, ""},
    {"eleven_digits_saturate", "99999999999 ", true, int_max, " "},
    {"eleven_negative_digits_saturate", "-99999999999,", true, int_min, ","},
    {"thirty_digits_saturate", "123456789012345678901234567890\n", true, int_max, "\n"},
    {"letter_is_no_number", "x12", false, 0, "x12"},
    {"comma_is_no_number", " ,5", false, 0, ",5"},
    {"sign_without_digit", "-x", false, 0, "x"},
    {"sign_then_blank", "+ 5", false, 0, " 5"},
    {"two_signs", "--5", false, 0, "-5"},
};

// The case name becomes part of the test name, so it must be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(reader, read_int_test, ::testing::ValuesIn(int_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(reader_test, comma_must_be_the_very_next_byte) {
    feed(",5");
    EXPECT_TRUE(read_comma());
    EXPECT_EQ(unread(), "5");

    // A refused comma consumes nothing, not even the blank before it.
    feed(" ,5");
    EXPECT_FALSE(read_comma());
    EXPECT_EQ(unread(), " ,5");

    feed("\n,");
    EXPECT_FALSE(read_comma());
    EXPECT_EQ(unread(), "\n,");
}

TEST_F(reader_test, discard_line_drops_through_the_line_feed) {
    feed("rest of the line 7,7\nnext\n");
    discard_line();
    EXPECT_EQ(unread(), "next\n");

    feed("\n\nnext");
    discard_line();
    EXPECT_EQ(unread(), "\nnext");
}

TEST_F(reader_test, discard_line_drops_a_pushed_back_line_feed) {
    // To know that 7 is complete, read_int has to look at the line feed and push it back. If
    // discard_line missed that pushed-back byte, it would drop "next" as well.
    feed("7\nnext");
    int32_t value = 0;
    ASSERT_TRUE(read_int(value));
    discard_line();
    EXPECT_EQ(unread(), "next");
}

TEST_F(reader_test, discard_line_stops_at_the_end_of_input_and_the_next_read_ends) {
    feed("no line feed");
    // Running into the end is a normal return for discard_line, the second time too; it is the
    // read_char in between that ends the engine.
    EXPECT_EQ(exit_status_of([] { discard_line(); }), -1);
    EXPECT_EQ(exit_status_of([] { read_char(); }), 0);
    EXPECT_EQ(exit_status_of([] { discard_line(); }), -1);
}

TEST_F(reader_test, number_ends_at_the_end_of_input) {
    feed("12");
    int32_t value = 0;
    EXPECT_TRUE(read_int(value));
    EXPECT_EQ(value, 12);
}

struct end_case {
    const char* name;
    const char* input;
    std::function<void()> read;
};

class end_of_input_test : public reader_test, public ::testing::WithParamInterface<end_case> {};

TEST_P(end_of_input_test, ends_the_engine_with_status_0_writing_nothing) {
    feed(GetParam().input);
    EXPECT_EQ(exit_status_of(GetParam().read), 0);
    EXPECT_EQ(out(), "");
    EXPECT_EQ(err(), "");
}

void read_one_int() {
    int32_t value = 0;
    read_int(value);
}

// A lone sign followed by the end of input ends the engine, whereas "-x" in int_cases makes
// read_int return false: there a byte was present to refuse.
const end_case end_cases[] = {
    {"char_on_empty_input", "", [] { read_char(); }},
    {"word_on_empty_input", "", [] { read_word(15); }},
    {"word_after_white_space_only", " \t\r\n \n", [] { read_word(15); }},
    {"number_on_empty_input", "", read_one_int},
    {"number_after_white_space_only", " \r\n\n", read_one_int},
    {"number_after_a_lone_minus", "-", read_one_int},
    {"number_after_a_lone_plus", " +", read_one_int},
    {"comma_on_empty_input", "", [] { read_comma(); }},
};

INSTANTIATE_TEST_SUITE_P(reader, end_of_input_test, ::testing::ValuesIn(end_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
