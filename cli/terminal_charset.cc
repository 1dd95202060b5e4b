#include "cli/terminal_charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace ketrano {

namespace {

// The bytes of the UTF-8 sequence that `lead` begins (1 for a byte that begins none).
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The locale name the C library takes for LC_CTYPE from the environment.
std::string_view EnvironmentLocale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

}  // namespace

std::string TerminalCharset() {
  const std::string_view name = EnvironmentLocale();
  if (name == "C" || name == "POSIX") return {};
  const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return {};
  std::string charset = ::nl_langinfo_l(CODESET, locale);
  ::freelocale(locale);
  if (charset == "UTF-8") return {};
  return charset;
}

std::string InCharset(std::string_view utf8, const std::string& charset) {
  if (charset.empty()) return std::string(utf8);
  const iconv_t converter = ::iconv_open(charset.c_str(), "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string(utf8);
  std::string out;
  // Room for the longest encodings: 4 bytes a character, and a stateful one's shift sequences.
  std::vector<char> buffer(4 * utf8.size() + 16);
  // A null input returns a stateful encoding (ISO-2022-JP) to its initial shift, where "?" and
  // the end of the text are plain ASCII.
  const auto toInitialShift = [&] {
    char* target = buffer.data();
    std::size_t room = buffer.size();
    ::iconv(converter, nullptr, nullptr, &target, &room);
    out.append(buffer.data(), buffer.size() - room);
  };
  char* in = const_cast<char*>(utf8.data());  // iconv's signature; it does not write the input
  std::size_t inLeft = utf8.size();
  bool converted = true;
  while (inLeft > 0) {
    char* target = buffer.data();
    std::size_t room = buffer.size();
    const std::size_t done = ::iconv(converter, &in, &inLeft, &target, &room);
    const int error = errno;
    out.append(buffer.data(), buffer.size() - room);
    if (done != static_cast<std::size_t>(-1) || error == E2BIG) continue;
    if (error != EILSEQ && error != EINVAL) {
      converted = false;
      break;
    }
    // A character the character set cannot hold (or a broken sequence, which OneLine leaves none
    // of).
    toInitialShift();
    out += '?';
    const std::size_t skip = std::min(SequenceLength(static_cast<unsigned char>(*in)), inLeft);
    in += skip;
    inLeft -= skip;
  }
  if (converted) toInitialShift();
  ::iconv_close(converter);
  return converted ? out : std::string(utf8);
}

}  // namespace ketrano
