#pragma once
// Texts made fit for one line of a message on a terminal. A message echoes names, values and file
// names that came from outside (a CSV header, a command line, Qt): whatever bytes they hold, the
// line stays one line of valid UTF-8 that a terminal shows as it is.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ketrano {

// Characters an echoed value keeps; a longer one is cut and ends in "…".
inline constexpr std::size_t kMaxEchoedCharacters = 120;

// The text as one clean line: each sequence of bytes that is not UTF-8 becomes U+FFFD (one per
// maximal ill-formed subpart, as Unicode recommends), and control characters are escaped: "\n",
// "\r", "\t", "\xHH" for the other C0 controls and DEL, "\u00HH" for the C1 controls. Everything
// else, backslashes included, stays as it is, so that a clean line is its own result.
std::string OneLine(std::string_view text);

// OneLine, cut after `maxCharacters` characters (an escape counts as one) with "…".
std::string Echoed(std::string_view text, std::size_t maxCharacters = kMaxEchoedCharacters);

// "1 row", "2 rows": the count and the noun that goes with it.
std::string Counted(std::uint64_t count, std::string_view singular, std::string_view plural);

}  // namespace ketrano
