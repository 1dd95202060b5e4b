#include "cli/io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "cli/chart_png_loader.h"
#include "cli/fit_loader.h"
#include "cli/module_loader.h"

namespace ketrano {
namespace {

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
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = old;
  limited.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  ExpectIoError([&] { WriteFile(path, std::string(10'000, 'x')); },
                "cannot write " + path + ": File too large");
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  ::unlink(path.c_str());
}

TEST(ChartModule, LookedUpBesideTheProgramThenInTheInstalledLibraryDirectory) {
  const std::vector<std::string> paths = ChartModulePaths("/opt/k/bin/ketrano-cli");
  ASSERT_GE(paths.size(), 2u);
  ASSERT_LE(paths.size(), 3u);
  EXPECT_EQ(paths[0], "/opt/k/bin/" + ChartModuleName());
  EXPECT_EQ(paths[1], "/opt/k/lib/ketrano/" + ChartModuleName());
  if (paths.size() == 3) {
    EXPECT_TRUE(paths[2].starts_with("/opt/k/lib")) << paths[2];
    EXPECT_TRUE(paths[2].ends_with("/ketrano/" + ChartModuleName())) << paths[2];
  }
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

}  // namespace
}  // namespace ketrano
