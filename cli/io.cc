#include "cli/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace ketrano {

namespace {

[[noreturn]] void Fail(std::string_view verb, std::string_view what, int error) {
  throw EIoError("cannot " + std::string(verb) + " " + std::string(what) + ": " +
                 std::strerror(error));
}

}  // namespace

void WriteAll(int fd, std::string_view bytes, std::string_view what) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail("write", what, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::size_t ReadSome(int fd, char* buffer, std::size_t size, std::string_view what) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) Fail("read", what, errno);
  }
}

std::string ReadAll(int fd, std::string_view what) {
  std::string bytes;
  char buffer[65536];
  while (const std::size_t got = ReadSome(fd, buffer, sizeof buffer, what)) bytes.append(buffer, got);
  return bytes;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) Fail("write", path, errno);
  try {
    WriteAll(fd, bytes, path);
  } catch (...) {
    ::close(fd);
    throw;
  }
  // A file system may report a failed write-back only here (NFS, a full quota).
  if (::close(fd) != 0) Fail("write", path, errno);
}

int OpenForReading(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("read", path, errno);
  return fd;
}

std::uint64_t RegularFileSize(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace ketrano
