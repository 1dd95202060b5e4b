#pragma once
// Folders and limits that make a save fail, made in the test itself so that they hold on every
// machine, also for root, whom permissions do not stop.

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace ketrano::test {

// While it lives, the calling thread writes as an ordinary user would: the capabilities that let
// root write into any folder (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) are taken out of its
// effective set, and put back afterwards (they stay in the permitted set). Without them a folder
// of mode 0555 is read-only for its owner, root included. Nothing changes for another user.
class TWithoutFileOverride {
 public:
  TWithoutFileOverride() {
    Header_.version = _LINUX_CAPABILITY_VERSION_3;
    Header_.pid = 0;  // this thread
    if (syscall(SYS_capget, &Header_, Saved_) != 0) return;
    __user_cap_data_struct lowered[2];
    std::memcpy(lowered, Saved_, sizeof lowered);
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    Lowered_ = syscall(SYS_capset, &Header_, lowered) == 0;
  }
  ~TWithoutFileOverride() {
    if (Lowered_) syscall(SYS_capset, &Header_, Saved_);
  }
  TWithoutFileOverride(const TWithoutFileOverride&) = delete;
  TWithoutFileOverride& operator=(const TWithoutFileOverride&) = delete;

 private:
  __user_cap_header_struct Header_{};
  __user_cap_data_struct Saved_[2]{};
  bool Lowered_ = false;
};

// Whether a new file can be made in the folder now (a probe made and removed again).
inline bool CanCreateIn(const QString& folder) {
  const std::string probe = (folder + "/probe").toStdString();
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

// The names in a folder, hidden ones included.
inline QStringList Listing(const QString& folder) {
  return QDir(folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A folder of mode 0555 inside `parent`; ASSERTs that nothing can be created in it while a
// TWithoutFileOverride lives (the caller keeps one alive around the save).
inline QString ReadOnlyFolder(const QTemporaryDir& parent) {
  const QString folder = parent.filePath("read-only");
  EXPECT_TRUE(QDir().mkdir(folder));
  EXPECT_EQ(::chmod(folder.toStdString().c_str(), 0555), 0);
  return folder;
}

// Puts the folder back to mode 0755, so that QTemporaryDir can remove it.
inline void MakeWritable(const QString& folder) { ::chmod(folder.toStdString().c_str(), 0755); }

// A file-size limit of `bytes` for the process while it lives; a write past it fails with EFBIG
// instead of raising SIGXFSZ.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &Saved_);
    OldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = Saved_;
    limit.rlim_cur = bytes;
    Set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &Saved_);
    std::signal(SIGXFSZ, OldHandler_);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
  bool IsSet() const { return Set_; }

 private:
  rlimit Saved_{};
  void (*OldHandler_)(int) = SIG_DFL;
  bool Set_ = false;
};

inline QByteArray FileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

inline bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

}  // namespace ketrano::test
