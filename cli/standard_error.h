#pragma once
// ketrano-cli's messages on stderr.

#include <string>
#include <string_view>

namespace ketrano {

// Writes the bytes to stderr; a stderr that cannot take them has nowhere to complain to.
void WriteToStandardError(std::string_view text);

// "ketrano-cli: " and the line, one clean line (message_text.h) in the terminal's character set
// (terminal_charset.h). With no memory left for that, "ketrano-cli: out of memory".
void Complain(const std::string& line);

}  // namespace ketrano
