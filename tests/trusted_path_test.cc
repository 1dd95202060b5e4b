#include "cli/trusted_path.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace ketrano {
namespace {

namespace fs = std::filesystem;

// A module at <base>/<case>/folder/module.so, with the folder's and the file's mode and owner
// set by the case. The base, in the build tree, must be trusted itself.
struct TTrustCase {
  // Also names the case's directory and the GoogleTest instance, so it must be unique and hold
  // only letters, digits and underscores.
  const char* Name;
  mode_t FolderMode;
  mode_t FileMode;
  bool FolderOfNobody;
  bool FileOfNobody;
  std::string Refusal;  // after the path of what is at fault ("folder" or "file"), or empty
  const char* AtFault;  // "folder" or "file"
};

class Trust : public testing::TestWithParam<TTrustCase> {
 protected:
  void SetUp() override {
    Base_ = fs::path(KETRANO_TEST_OUTPUT_DIR) / "trusted_path_test" / GetParam().Name;
    fs::remove_all(Base_);
    fs::create_directories(Base_);
    // A fatal failure in SetUp skips the test body, though TearDown still runs.
    ASSERT_EQ(CheckTrust(Base_).Refusal, "")
        << "the build tree must be trusted for this test; it is not";
  }
  void TearDown() override {
    // With an error code, remove_all reports a failed cleanup there instead of throwing a
    // filesystem error.
    std::error_code ignored;
    fs::remove_all(Base_, ignored);
  }

  // Gives `path` to nobody; only root can, and the test fails without it.
  static void GiveToNobody(const fs::path& path) {
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr) << "no user nobody";
    ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0)
        << "cannot give " << path << " to nobody: this test runs as root";
  }

  fs::path Base_;
};

TEST_P(Trust, FolderAndFileDecide) {
  const TTrustCase& c = GetParam();
  const fs::path folder = Base_ / "folder";
  const fs::path file = folder / "module.so";
  fs::create_directory(folder);
  std::ofstream(file) << "module";
  // Modes are set explicitly because the umask filters those given at creation: under 022 a new
  // file can't get 0664. The file is written first, since a 0555 folder would stop an ordinary
  // user from creating it.
  ASSERT_EQ(::chmod(folder.c_str(), c.FolderMode), 0);
  ASSERT_EQ(::chmod(file.c_str(), c.FileMode), 0);
  if (c.FolderOfNobody) GiveToNobody(folder);
  if (c.FileOfNobody) GiveToNobody(file);
  const TTrustCheck check = CheckTrust(file);
  if (c.Refusal.empty()) {
    EXPECT_EQ(check.Refusal, "");
    EXPECT_EQ(check.ResolvedPath, fs::canonical(file));
  } else {
    const fs::path atFault = std::string(c.AtFault) == "file" ? file : folder;
    // The refusal starts with the canonical path of the item at fault, so a folder's fault is
    // reported under the folder's path although the file was asked about.
    EXPECT_EQ(check.Refusal, fs::canonical(atFault).string() + c.Refusal);
    EXPECT_EQ(check.ResolvedPath, "");
  }
}

// Mode 01777 has both the group and the world write bits, yet the expected text is
// "world-writable": that wording takes precedence, and the sticky bit doesn't excuse the folder.
INSTANTIATE_TEST_SUITE_P(
    Modes, Trust,
    testing::Values(TTrustCase{"private", 0755, 0644, false, false, "", ""},
                    TTrustCase{"read_only", 0555, 0444, false, false, "", ""},
                    TTrustCase{"group_writable_file", 0755, 0664, false, false,
                               " is group-writable", "file"},
                    TTrustCase{"world_writable_file", 0755, 0646, false, false,
                               " is world-writable", "file"},
                    TTrustCase{"group_writable_folder", 0775, 0644, false, false,
                               " is group-writable", "folder"},
                    TTrustCase{"sticky_shared_folder", 01777, 0644, false, false,
                               " is world-writable", "folder"},
                    TTrustCase{"folder_of_another_user", 0755, 0644, true, false,
                               " is owned by nobody (uid 65534)", "folder"},
                    TTrustCase{"file_of_another_user", 0755, 0644, false, true,
                               " is owned by nobody (uid 65534)", "file"}),
    [](const testing::TestParamInfo<TTrustCase>& info) { return info.param.Name; });

class TrustOfLinks : public testing::Test {
 protected:
  void SetUp() override {
    // A folder of its own for each test: the tests of this fixture run side by side.
    Base_ = fs::path(KETRANO_TEST_OUTPUT_DIR) / "trusted_path_test" /
            testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(Base_);
    fs::create_directories(Base_ / "private");
    fs::create_directories(Base_ / "shared");
    ASSERT_EQ(CheckTrust(Base_).Refusal, "")
        << "the build tree must be trusted for this test; it is not";
    ASSERT_EQ(::chmod((Base_ / "shared").c_str(), 0777), 0);
    std::ofstream(Base_ / "private" / "module.so") << "module";
    std::ofstream(Base_ / "shared" / "module.so") << "module";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(Base_, ignored);
  }
  fs::path Base_;
};

// A link is judged by where it leads, and the module is then opened there, not through the
// link, which whoever can write its folder could point elsewhere meanwhile.
TEST_F(TrustOfLinks, AreJudgedAndOpenedWhereTheyLead) {
  fs::create_symlink(Base_ / "private" / "module.so", Base_ / "shared" / "link.so");
  const TTrustCheck toPrivate = CheckTrust(Base_ / "shared" / "link.so");
  EXPECT_EQ(toPrivate.Refusal, "");
  EXPECT_EQ(toPrivate.ResolvedPath, fs::canonical(Base_ / "private" / "module.so"));

  fs::create_symlink(Base_ / "shared" / "module.so", Base_ / "private" / "link.so");
  const TTrustCheck toShared = CheckTrust(Base_ / "private" / "link.so");
  // The text names the folder holding the link's target, not the link or its own folder.
  EXPECT_EQ(toShared.Refusal, fs::canonical(Base_ / "shared").string() + " is world-writable");
  EXPECT_EQ(toShared.ResolvedPath, "");
}

TEST_F(TrustOfLinks, MissingFileIsRefusedWithTheReason) {
  const std::string missing = (Base_ / "private" / "missing.so").string();
  // The path is expected as it was passed in; fs::canonical would throw for a file that doesn't
  // exist.
  EXPECT_EQ(CheckTrust(missing).Refusal, missing + ": No such file or directory");
}

}  // namespace
}  // namespace ketrano
