/*
 * Checks the functions that make text fit for a one-line message: OneLine escapes control
 * characters and replaces ill-formed UTF-8, Echoed also cuts the result after a number of
 * characters, and Counted puts a number before a singular or plural noun. The first two run over
 * tables whose case names become test names, so a name must be unique in its table and hold just
 * letters, digits and underscores.
 */
#include "cli/message_text.h"

#include <gtest/gtest.h>

#include <string>

namespace ketrano {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";  // U+FFFD, the replacement character

struct TLineCase {
  const char* Name;
  // A std::string rather than a C string, so that the nul case can carry a zero byte by giving its
  // length of 3.
  std::string Text;
  std::string Line;
};

class OneLineOf : public testing::TestWithParam<TLineCase> {};

// The expected lines follow Unicode's table of well-formed UTF-8 (3-7) and its advice of one
// U+FFFD per maximal ill-formed subpart; a clean line is left as it is.
TEST_P(OneLineOf, IsThisLine) {
  const TLineCase& c = GetParam();
  EXPECT_EQ(OneLine(c.Text), c.Line);
  // This works only while backslashes stay unescaped: a line feed becomes a backslash and n, and a
  // second pass must not double that backslash.
  EXPECT_EQ(OneLine(c.Line), c.Line) << "a clean line changes again";
}

// E3 81 begins a valid character, so cut short it gives one U+FFFD; ED A0 begins none, so ED, A0
// and 80 give one each. Literals are split before a letter such as b, which would otherwise be
// read as a further hex digit of the escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, OneLineOf,
    testing::Values(
        TLineCase{"ascii", "S: 'abc'", "S: 'abc'"},
        TLineCase{"japanese", "は浮動小数点数", "は浮動小数点数"},
        TLineCase{"four_byte_character", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        TLineCase{"no_break_space_is_no_control", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
        TLineCase{"backslash_kept", "a\\nb", "a\\nb"},
        TLineCase{"newline", "S\nX", "S\\nX"},
        TLineCase{"carriage_return_and_tab", "\r\t", "\\r\\t"},
        TLineCase{"terminal_escape", "\x1B[31mred", "\\x1b[31mred"},
        TLineCase{"nul", std::string("S\0T", 3), "S\\x00T"},
        TLineCase{"delete", "\x7F", "\\x7f"},
        TLineCase{"c1_controls", "\xC2\x85|\xC2\x9B", "\\u0085|\\u009b"},
        TLineCase{"utf16_byte_order_mark", "\xFF\xFES", kFffd + kFffd + "S"},
        TLineCase{"cut_sequence", "\xE3\x81x", kFffd + "x"},
        TLineCase{"cut_at_the_end", "ok\xF0\x9F\x98", "ok" + kFffd},
        TLineCase{"overlong_slash", "\xC0\xAF", kFffd + kFffd},
        TLineCase{"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
        TLineCase{"beyond_u10ffff", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
        TLineCase{"lone_continuation", "a\x80" "b", "a" + kFffd + "b"}),
    [](const testing::TestParamInfo<TLineCase>& info) { return info.param.Name; });

struct TEchoCase {
  const char* Name;
  std::string Text;
  // Counted in characters of the text, not in bytes or in the length of the escapes; the ellipsis
  // comes on top.
  std::size_t Limit;
  std::string Echo;
};

class EchoedText : public testing::TestWithParam<TEchoCase> {};

TEST_P(EchoedText, IsCutAfterTheLimit) {
  EXPECT_EQ(Echoed(GetParam().Text, GetParam().Limit), GetParam().Echo);
}

// Six line feeds with a limit of 5 keep five escapes, ten printed characters, and then the
// ellipsis. The last case also fixes kMaxEchoedCharacters at 120.
INSTANTIATE_TEST_SUITE_P(
    Texts, EchoedText,
    testing::Values(TEchoCase{"at_the_limit", "abcde", 5, "abcde"},
                    TEchoCase{"one_past_the_limit", "abcdef", 5, "abcde…"},
                    TEchoCase{"escape_counts_as_one", "\n\n\n\n\n\n", 5, "\\n\\n\\n\\n\\n…"},
                    TEchoCase{"character_counts_as_one", "ははははは", 3, "ははは…"},
                    TEchoCase{"replacement_counts_as_one", "\xFF\xFF\xFF", 2,
                              kFffd + kFffd + "…"},
                    TEchoCase{"default_limit", std::string(500, 'a'), kMaxEchoedCharacters,
                              std::string(120, 'a') + "…"}),
    [](const testing::TestParamInfo<TEchoCase>& info) { return info.param.Name; });

TEST(Counted, SingularForOneOnly) {
  EXPECT_EQ(Counted(0, "row", "rows"), "0 rows");
  EXPECT_EQ(Counted(1, "row", "rows"), "1 row");
  EXPECT_EQ(Counted(2, "field", "fields"), "2 fields");
  // Too large for a signed 32-bit integer, so a count narrowed to one would fail here.
  EXPECT_EQ(Counted(3'000'000'000, "line", "lines"), "3000000000 lines");
}

}  // namespace
}  // namespace ketrano
