#include "cli/io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "cli/chart_png_loader.h"
#include "cli/fit_loader.h"
#include "cli/module_loader.h"

namespace ketrano {
namespace {

// A file-size limit on this process while it lives, as a full disk would stop a write part-way;
// SIGXFSZ is ignored meanwhile so that the write fails with EFBIG instead of ending the test.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) : Handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    if (::getrlimit(RLIMIT_FSIZE, &Old_) != 0) throw std::runtime_error("getrlimit failed");
    rlimit limited = Old_;
    limited.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limited) != 0) throw std::runtime_error("setrlimit failed");
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &Old_);
    std::signal(SIGXFSZ, Handler_);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  void (*Handler_)(int);
  rlimit Old_{};
};

void ExpectIoError(const std::function<void()>& action, const std::string& message) {
  try {
    action();
    FAIL() << "no error, expected: " << message;
  } catch (const EIoError& error) {
    EXPECT_EQ(std::string(error.what()), message);
  }
}

TEST(Io, WriteFailuresNameTheFileAndTheReason) {
  ExpectIoError([] { WriteFile("/nonexistent-directory/x.png", "png"); },
                "cannot write /nonexistent-directory/x.png: No such file or directory");
  ExpectIoError([] { WriteFile("/dev/full", "png"); },
                "cannot write /dev/full: No space left on device");
  const int readOnly = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(readOnly, 0);
  ExpectIoError([readOnly] { WriteAll(readOnly, "x", "standard output"); },
                "cannot write standard output: Bad file descriptor");
  ::close(readOnly);
}

TEST(Io, ReadFailuresNameTheFileAndTheReason) {
  char buffer[16];
  const int directory = OpenForReading("/");
  ExpectIoError([&] { ReadSome(directory, buffer, sizeof buffer, "/"); },
                "cannot read /: Is a directory");
  ::close(directory);
  ExpectIoError([] { OpenForReading("/nonexistent-directory/cells.csv"); },
                "cannot read /nonexistent-directory/cells.csv: No such file or directory");
}

// A file-size limit, as a full disk would, stops a write part-way: the rest is an error.
TEST(Io, FileSizeLimitIsAWriteError) {
  const std::string path = std::string(KETRANO_TEST_OUTPUT_DIR) + "/io_test_limited.txt";
  const TFileSizeLimit limit(4096);
  ExpectIoError([&] { WriteFile(path, std::string(10'000, 'x')); },
                "cannot write " + path + ": File too large");
  ::unlink(path.c_str());
}

// Two places only: beside the program, and the library folder the build was configured with,
// which is absolute and the same wherever the program lies (nothing relative to a parent folder,
// which whoever can write to it could fill).
TEST(ChartModule, LookedUpBesideTheProgramThenInTheConfiguredLibraryFolder) {
  const std::vector<std::string> paths = ChartModulePaths("/opt/k/bin/ketrano-cli");
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0], "/opt/k/bin/" + ChartModuleName());
  EXPECT_TRUE(paths[1].starts_with("/")) << paths[1];
  EXPECT_TRUE(paths[1].ends_with("/ketrano/" + ChartModuleName())) << paths[1];
  EXPECT_EQ(paths[1].find(".."), std::string::npos) << paths[1];
  const std::vector<std::string> elsewhere = ChartModulePaths("/tmp/x/ketrano-cli");
  ASSERT_EQ(elsewhere.size(), 2u);
  EXPECT_EQ(elsewhere[0], "/tmp/x/" + ChartModuleName());
  EXPECT_EQ(elsewhere[1], paths[1]);
  EXPECT_EQ(ChartModuleName(), "ketrano_chart_png.so");
}

TEST(FitModule, LookedUpWhereTheChartModuleIs) {
  EXPECT_EQ(FitModuleName(), "ketrano_fit.so");
  std::vector<std::string> chart = ChartModulePaths("/opt/k/bin/ketrano-cli");
  for (std::string& path : chart) path.replace(path.rfind('/') + 1, std::string::npos, FitModuleName());
  EXPECT_EQ(ModulePaths("/opt/k/bin/ketrano-cli", FitModuleName()), chart);
}

TEST(ReadAll, ReadsEveryByteOfALongInput) {
  const std::string path = std::string(KETRANO_TEST_OUTPUT_DIR) + "/read_all_test.txt";
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>('a' + i % 26);
  WriteFile(path, bytes);
  const int fd = OpenForReading(path);
  EXPECT_EQ(ReadAll(fd, path), bytes);
  ::close(fd);
  ::unlink(path.c_str());
  ExpectIoError([&] { OpenForReading(path); }, "cannot read " + path + ": No such file or directory");
}

// Whether thread `tid` of this process is waiting in poll: its system call, from /proc.
bool WaitsInPoll(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  in >> number;
#ifdef SYS_poll
  if (number == SYS_poll) return true;
#endif
  return number == SYS_ppoll;
}

// A failure a helper thread caught, reported as the test's own.
void ExpectNoFailure(const std::exception_ptr& failure) {
  if (!failure) return;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    FAIL() << error.what();
  }
}

// A descriptor left non-blocking by whoever shares it (a parent's pipe) says EAGAIN instead of
// waiting: the write waits for the reader, who reads only once the writer has met the full pipe.
TEST(Io, WriteToAFullNonBlockingPipeWaitsForTheReader) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
  const std::string filler(65536, 'f');
  std::size_t filled = 0;
  for (ssize_t n; (n = ::write(fds[1], filler.data(), filler.size())) > 0;) filled += n;
  ASSERT_EQ(errno, EAGAIN) << "the pipe could not be filled";
  const std::string bytes(std::size_t{1} << 20, 'x');
  std::atomic<pid_t> writer{0};
  std::atomic<bool> done{false};
  std::exception_ptr failure;
  std::thread thread([&] {
    writer = ::gettid();
    try {
      WriteAll(fds[1], bytes, "the pipe");
    } catch (...) {
      failure = std::current_exception();
    }
    done = true;
  });
  while (!done && (writer == 0 || !WaitsInPoll(writer))) std::this_thread::yield();
  std::string got;
  char buffer[65536];
  while (got.size() < filled + bytes.size()) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n > 0) {
      got.append(buffer, static_cast<std::size_t>(n));
    } else if (done) {
      break;
    } else {
      std::this_thread::yield();
    }
  }
  thread.join();
  ::close(fds[0]);
  ::close(fds[1]);
  ExpectNoFailure(failure);
  ASSERT_EQ(got.size(), filled + bytes.size());
  EXPECT_EQ(got.substr(filled), bytes);
}

TEST(Io, ReadFromAnEmptyNonBlockingPipeWaitsForTheWriter) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
  std::atomic<pid_t> reader{0};
  std::atomic<bool> done{false};
  std::string got;
  std::exception_ptr failure;
  std::thread thread([&] {
    reader = ::gettid();
    char buffer[16];
    try {
      got.assign(buffer, ReadSome(fds[0], buffer, sizeof buffer, "the pipe"));
    } catch (...) {
      failure = std::current_exception();
    }
    done = true;
  });
  while (!done && (reader == 0 || !WaitsInPoll(reader))) std::this_thread::yield();
  ASSERT_EQ(::write(fds[1], "abc", 3), 3);
  thread.join();
  ::close(fds[0]);
  ::close(fds[1]);
  ExpectNoFailure(failure);
  EXPECT_EQ(got, "abc");
}

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A folder of the build tree for one test's files, emptied before and removed after.
class Save : public testing::Test {
 protected:
  void SetUp() override {
    Folder = fs::path(KETRANO_TEST_OUTPUT_DIR) / "io_test_save" /
             testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    std::ofstream(Folder / "f.png") << "old";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(Folder, ignored);
  }
  // The names in the folder, sorted: a save leaves no temporary file behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder)) {
      names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path Folder;
};

// Written in place, the old file's other name would show the new bytes, and a failure would leave
// it cut short: a new file renamed over it leaves the other name the old bytes.
TEST_F(Save, ReplacesTheFileByANewOneWithItsMode) {
  const fs::path file = Folder / "f.png";
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  fs::create_hard_link(file, Folder / "old.png");
  SaveWhole(file, "new");
  EXPECT_EQ(Contents(file), "new");
  EXPECT_EQ(Contents(Folder / "old.png"), "old");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
  EXPECT_EQ(Names(), (std::vector<std::string>{"f.png", "old.png"}));
}

TEST_F(Save, NewFileGetsTheModeTheUmaskLeaves) {
  const mode_t old = ::umask(027);
  SaveWhole((Folder / "new.png").string(), "new");
  ::umask(old);
  EXPECT_EQ(Contents(Folder / "new.png"), "new");
  EXPECT_EQ(fs::status(Folder / "new.png").permissions(), fs::perms(0640));
}

TEST_F(Save, FailedWriteLeavesTheOldFileAndNoOther) {
  const std::string file = (Folder / "f.png").string();
  const TFileSizeLimit limit(4096);
  ExpectIoError([&] { SaveWhole(file, std::string(10'000, 'x')); },
                "cannot write " + file + ": File too large");
  EXPECT_EQ(Contents(file), "old");
  EXPECT_EQ(Names(), (std::vector<std::string>{"f.png"}));
}

TEST_F(Save, LinkIsFollowedToTheFileItNames) {
  fs::create_symlink("f.png", Folder / "link.png");
  SaveWhole((Folder / "link.png").string(), "new");
  EXPECT_TRUE(fs::is_symlink(Folder / "link.png"));
  EXPECT_EQ(Contents(Folder / "f.png"), "new");
  EXPECT_EQ(Names(), (std::vector<std::string>{"f.png", "link.png"}));
}

// A FIFO, like a device or /dev/stdout, is no file to replace: its reader gets the bytes.
TEST_F(Save, FifoIsWrittenDirectly) {
  const fs::path fifo = Folder / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] { got = Contents(fifo); });
  SaveWhole(fifo.string(), "png");
  reader.join();
  EXPECT_EQ(got, "png");
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(Save, DirectoryIsRefusedBeforeAnythingIsWritten) {
  ExpectIoError([&] { RefuseDirectory(Folder.string()); },
                "cannot write " + Folder.string() + ": Is a directory");
  RefuseDirectory((Folder / "f.png").string());
  RefuseDirectory((Folder / "missing.png").string());
  EXPECT_EQ(Names(), (std::vector<std::string>{"f.png"}));
}

TEST_F(Save, SameRegularFileIsTheSameDeviceAndInode) {
  const std::string file = (Folder / "f.png").string();
  std::ofstream(Folder / "g.png") << "other";
  const int a = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  const int b = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  const int c = ::open((Folder / "g.png").c_str(), O_RDONLY | O_CLOEXEC);
  const int null1 = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int null2 = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  EXPECT_TRUE(SameRegularFile(a, b));
  EXPECT_FALSE(SameRegularFile(a, c));
  EXPECT_FALSE(SameRegularFile(null1, null2)) << "a device is not a regular file";
  for (const int fd : {a, b, c, null1, null2}) ::close(fd);
}

}  // namespace
}  // namespace ketrano
