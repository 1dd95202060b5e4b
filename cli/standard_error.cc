#include "cli/standard_error.h"

#include <unistd.h>

#include <new>

#include "cli/io.h"
#include "cli/message_text.h"
#include "cli/terminal_charset.h"
#include "report/report_error.h"

namespace ketrano {

void WriteToStandardError(std::string_view text) {
  try {
    WriteAll(STDERR_FILENO, text, "standard error");
  } catch (const EIoError&) {
  }
}

void Complain(const std::string& line) {
  constexpr std::string_view kPrefix = "ketrano-cli: ";
  try {
    static const std::string charset = TerminalCharset();
    WriteToStandardError(InCharset(OneLine(std::string(kPrefix) + line), charset) + "\n");
  } catch (const std::bad_alloc&) {
    // ASCII, the same in every character set, written as it is: WriteAll's error would need
    // memory too.
    for (const std::string_view piece : {kPrefix, kOutOfMemoryMessage, std::string_view("\n")}) {
      if (::write(STDERR_FILENO, piece.data(), piece.size()) < 0) return;
    }
  }
}

}  // namespace ketrano
