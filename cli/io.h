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

// Writes every byte (retrying short writes and interruptions, and waiting with poll while a
// non-blocking descriptor is full) or raises "cannot write <what>: <reason>".
void WriteAll(int fd, std::string_view bytes, std::string_view what);

// Reads at most `size` bytes: how many, 0 at the end of the input; waits with poll while a
// non-blocking descriptor has nothing yet. Raises "cannot read <what>: <reason>".
std::size_t ReadSome(int fd, char* buffer, std::size_t size, std::string_view what);

// Reads until the end of the input: every byte. Raises "cannot read <what>: <reason>".
std::string ReadAll(int fd, std::string_view what);

// Creates or truncates `path` and writes the bytes to it; the close is checked too.
void WriteFile(const std::string& path, std::string_view bytes);

// Writes the bytes to `path` whole or not at all. A regular file, or a name that does not exist
// yet, gets a new temporary file in the same folder that is synced and renamed over it once every
// byte is written; when anything fails the temporary file goes and the old file stays as it was.
// The new file keeps the old one's permissions (a new name gets 0666 less the umask); a symbolic
// link is followed, so that the file it names is replaced. Anything else (a FIFO, a device, a
// descriptor's name such as /dev/stdout, a file in /proc) is written directly, as WriteFile does.
// Raises "cannot write <path>: <reason>".
void SaveWhole(const std::string& path, std::string_view bytes);

// Raises "cannot write <path>: Is a directory" for a directory, so that a save into one fails
// before its bytes are made.
void RefuseDirectory(const std::string& path);

// Whether two descriptors are open on the same regular file (the same device and inode).
bool SameRegularFile(int a, int b);

// Opens `path` for reading; raises "cannot read <path>: <reason>".
int OpenForReading(const std::string& path);

// The size of a regular file open at fd; 0 for anything else (a pipe, a terminal).
std::uint64_t RegularFileSize(int fd);

}  // namespace ketrano
