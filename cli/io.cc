#include "cli/io.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

namespace ketrano {

namespace {

[[noreturn]] void Fail(std::string_view verb, std::string_view what, int error) {
  throw EIoError("cannot " + std::string(verb) + " " + std::string(what) + ": " +
                 std::strerror(error));
}

// A descriptor that is non-blocking (set so by whoever shares it: a parent's pipe, a terminal
// left so) says EAGAIN when it would block; that is a wait, not an error.
bool WaitedUntilReady(int fd, int error, short events, std::string_view verb,
                      std::string_view what) {
  if (error != EAGAIN && error != EWOULDBLOCK) return false;
  pollfd ready{fd, events, 0};
  while (::poll(&ready, 1, -1) < 0) {
    if (errno != EINTR) Fail(verb, what, errno);
  }
  return true;  // readiness, a hang-up or an error: the next read or write tells which
}

// The file a save replaces: `path` with its symbolic links followed (a dangling one names the
// file to make), and whether it or a link on the way lies in /proc: a descriptor's link
// (/dev/stdout is /proc/self/fd/1) or a file of the kernel's, either written where it is.
struct TSaveTarget {
  std::filesystem::path File;
  bool ThroughProc = false;
};

TSaveTarget SaveTargetOf(const std::string& path) {
  namespace fs = std::filesystem;
  TSaveTarget target{path};
  // As many links as the kernel follows in one path (MAXSYMLINKS).
  for (int links = 0; links < 40; ++links) {
    std::error_code error;
    const fs::path folder = fs::canonical(fs::absolute(target.File, error).parent_path(), error);
    if (!error && (folder == "/proc" || folder.string().starts_with("/proc/"))) {
      target.ThroughProc = true;
    }
    struct stat status {};
    if (::lstat(target.File.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
    char link[PATH_MAX];
    const ssize_t size = ::readlink(target.File.c_str(), link, sizeof link);
    if (size <= 0 || static_cast<std::size_t>(size) >= sizeof link) break;
    const fs::path next(std::string(link, static_cast<std::size_t>(size)));
    target.File = next.is_absolute() ? next : target.File.parent_path() / next;
  }
  return target;
}

// ketrano-cli's cell mode, which alone saves files, runs one thread: reading the umask by setting
// it races with no other thread's file creation.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void WriteAll(int fd, std::string_view bytes, std::string_view what) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR || WaitedUntilReady(fd, errno, POLLOUT, "write", what)) continue;
      Fail("write", what, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::size_t ReadSome(int fd, char* buffer, std::size_t size, std::string_view what) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR && !WaitedUntilReady(fd, errno, POLLIN, "read", what)) {
      Fail("read", what, errno);
    }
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

void SaveWhole(const std::string& path, std::string_view bytes) {
  const TSaveTarget target = SaveTargetOf(path);
  struct stat old {};
  const bool exists = ::stat(target.File.c_str(), &old) == 0;
  if (target.ThroughProc || (exists && !S_ISREG(old.st_mode))) return WriteFile(path, bytes);
  if (exists && ::access(target.File.c_str(), W_OK) != 0) Fail("write", path, errno);
  // In the target's folder, so that the rename cannot cross file systems.
  std::string temporary = (target.File.parent_path() / ".ketrano-cli-XXXXXX").string();
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) Fail("write", path, errno);
  bool open = true;
  const auto discard = [&] {
    if (open) ::close(fd);
    ::unlink(temporary.c_str());
  };
  const auto fail = [&](int error) {
    discard();
    Fail("write", path, error);
  };
  if (::fchmod(fd, exists ? old.st_mode & 07777 : NewFileMode()) != 0) fail(errno);
  try {
    WriteAll(fd, bytes, path);
  } catch (...) {
    discard();
    throw;
  }
  // The bytes reach the disk before the name does, so that a crash leaves the old file or the
  // whole new one; a file system may report a failed write-back only at the sync or the close.
  if (::fsync(fd) != 0) fail(errno);
  open = false;
  if (::close(fd) != 0) fail(errno);
  if (::rename(temporary.c_str(), target.File.c_str()) != 0) fail(errno);
}

void RefuseDirectory(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) Fail("write", path, EISDIR);
}

bool SameRegularFile(int a, int b) {
  struct stat first {}, second {};
  return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && S_ISREG(first.st_mode) &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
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
