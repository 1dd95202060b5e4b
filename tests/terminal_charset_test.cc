#include "cli/terminal_charset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace ketrano {
namespace {

struct TCharsetCase {
  const char* Name;
  std::string Utf8;
  std::string Charset;
  std::string Bytes;  // from the character sets' tables (EUC-JP: JIS X 0208 row 4 + 0x80)
};

class InCharsetOf : public testing::TestWithParam<TCharsetCase> {};

TEST_P(InCharsetOf, IsTheseBytes) {
  const TCharsetCase& c = GetParam();
  EXPECT_EQ(InCharset(c.Utf8, c.Charset), c.Bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, InCharsetOf,
    testing::Values(
        TCharsetCase{"utf8_unchanged", "S: 'は'", "", "S: 'は'"},
        TCharsetCase{"euc_jp", "S: 'は'", "EUC-JP", "S: '\xA4\xCF'"},
        TCharsetCase{"hangul_not_in_euc_jp", "a한b", "EUC-JP", "a?b"},
        TCharsetCase{"euro_not_in_latin1", "é€", "ISO-8859-1", "\xE9?"},
        TCharsetCase{"japanese_in_ascii", "はは", "ANSI_X3.4-1968", "??"},
        // A stateful encoding returns to ASCII before "?" and at the end.
        TCharsetCase{"iso_2022_jp", "aは한", "ISO-2022-JP", "a\x1B$B$O\x1B(B?"},
        TCharsetCase{"unknown_charset_unchanged", "é", "NO-SUCH-CHARSET", "é"},
        TCharsetCase{"long_text", std::string(10000, 'x') + "は", "EUC-JP",
                     std::string(10000, 'x') + "\xA4\xCF"}),
    [](const testing::TestParamInfo<TCharsetCase>& info) { return info.param.Name; });

// Sets the locale variables for one test and puts them back after it.
class LocaleEnvironment : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      Saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      if (Saved_[i]) {
        ::setenv(kNames[i], Saved_[i]->c_str(), 1);
      } else {
        ::unsetenv(kNames[i]);
      }
    }
  }
  static void Set(const char* lcAll, const char* lcCtype, const char* lang) {
    const char* values[] = {lcAll, lcCtype, lang};
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      if (values[i]) {
        ::setenv(kNames[i], values[i], 1);
      } else {
        ::unsetenv(kNames[i]);
      }
    }
  }

 private:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::vector<std::optional<std::string>> Saved_;
};

// The C and POSIX locales (named, or by default) and UTF-8 leave messages in UTF-8; the first
// variable set decides, as it does for the C library. A non-UTF-8 locale is tested on the program
// with a locale made by localedef (tests/cli_hostile.sh).
TEST_F(LocaleEnvironment, CAndUtf8LocalesKeepUtf8) {
  Set(nullptr, nullptr, nullptr);
  EXPECT_EQ(TerminalCharset(), "");
  Set("C", nullptr, nullptr);
  EXPECT_EQ(TerminalCharset(), "");
  Set(nullptr, "POSIX", "ja_JP.EUC-JP");
  EXPECT_EQ(TerminalCharset(), "");
  Set("C.UTF-8", "POSIX", nullptr);
  EXPECT_EQ(TerminalCharset(), "");
  Set(nullptr, nullptr, "xx_NOWHERE.ISO-8859-1");  // a locale the C library does not have
  EXPECT_EQ(TerminalCharset(), "");
}

}  // namespace
}  // namespace ketrano
