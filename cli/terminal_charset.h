#pragma once
// The character set of the user's terminal for ketrano-cli's messages. Messages (stderr) are
// written in it; data outputs (the summary, JSON, CSV, PNG) stay UTF-8 whatever the locale.

#include <string>
#include <string_view>

namespace ketrano {

// The character set the environment's locale names for text (LC_ALL, else LC_CTYPE, else LANG:
// nl_langinfo(CODESET) of that locale), read without switching the program's own locale. Empty
// where messages stay UTF-8: a UTF-8 locale, and the C and POSIX locales, which name no terminal's
// character set (their ASCII is a default, not a choice; Python and glibc's C.UTF-8 take them for
// UTF-8 the same way); also a locale the C library does not have.
std::string TerminalCharset();

// UTF-8 text in the character set `charset` (empty: unchanged), with "?" for each character it
// cannot hold. Text that is not UTF-8 (see OneLine) and a character set iconv does not know are
// passed through unchanged.
std::string InCharset(std::string_view utf8, const std::string& charset);

}  // namespace ketrano
