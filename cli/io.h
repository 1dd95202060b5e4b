#pragma once
// Checked reads and writes on file descriptors. Every failure becomes one EIoError whose message
// is the line ketrano-cli prints: "cannot write standard output: No space left on device".

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ketrano {

class EIoError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What the messages call the standard streams.
inline constexpr std::string_view kStandardInputName = "standard input";
inline constexpr std::string_view kStandardOutputName = "standard output";

// Writes every byte (retrying short writes and interruptions) or raises
// "cannot write <what>: <reason>".
void WriteAll(int fd, std::string_view bytes, std::string_view what);

// Reads at most `size` bytes: how many, 0 at the end of the input. Raises
// "cannot read <what>: <reason>".
std::size_t ReadSome(int fd, char* buffer, std::size_t size, std::string_view what);

// Reads until the end of the input: every byte. Raises "cannot read <what>: <reason>".
std::string ReadAll(int fd, std::string_view what);

// Creates or truncates `path` and writes the bytes to it; the close is checked too.
void WriteFile(const std::string& path, std::string_view bytes);

// Opens `path` for reading; raises "cannot read <path>: <reason>".
int OpenForReading(const std::string& path);

// The size of a regular file open at fd; 0 for anything else (a pipe, a terminal).
std::uint64_t RegularFileSize(int fd);

}  // namespace ketrano
