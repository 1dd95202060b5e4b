// What the chart's menu does besides the clipboard, without a display: the place on a page, and a
// file written whole or not at all.

#include "ui/chart_export.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "tests/ui/file_conditions.h"

namespace ketrano::test {
namespace {

// --- The chart on a page ------------------------------------------------------------------------

TEST(PlaceOnPage, FillsTheNarrowerSideKeepsTheAspectAndCentresAcross) {
  struct TRow {
    const char* Name;
    int Width, Height;                  // chart px
    double PageWidth, PageHeight;       // device px
    double Left, Top, Scale;
  };
  const std::vector<TRow> rows = {
      // A4 portrait at 1200 dpi less margins: the width decides.
      {"portrait_page", 400, 321, 9000, 13000, 0, 0, 22.5},
      // A wide page: the height decides and the chart stands in the middle.
      {"landscape_page", 400, 321, 20000, 3210, 8000, 0, 10},
      {"exact_fit", 400, 321, 800, 642, 0, 0, 2},
      {"smaller_than_the_chart", 400, 321, 200, 1000, 0, 0, 0.5},
      {"empty_chart", 0, 321, 9000, 13000, 0, 0, 0},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const TPagePlacement place = PlaceOnPage(row.Width, row.Height, row.PageWidth, row.PageHeight);
    EXPECT_DOUBLE_EQ(place.Left, row.Left);
    EXPECT_DOUBLE_EQ(place.Top, row.Top);
    EXPECT_DOUBLE_EQ(place.Scale, row.Scale);
    if (row.Width > 0) {
      EXPECT_LE(place.Left + place.Scale * row.Width, row.PageWidth + 1e-9);
      EXPECT_LE(place.Top + place.Scale * row.Height, row.PageHeight + 1e-9);
    }
  }
}

// --- Saving whole -------------------------------------------------------------------------------

TEST(SaveWhole, WritesANewFileAndReplacesAnOldOneWhole) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath("ketrano.csv");
  SaveWhole(path, "a,b\n1,2\n");
  EXPECT_EQ(FileBytes(path), "a,b\n1,2\n");
  // A longer file before: nothing of its tail may remain.
  ASSERT_TRUE(WriteFileBytes(path, QByteArray(100000, 'x')));
  SaveWhole(path, "short\n");
  EXPECT_EQ(FileBytes(path), "short\n");
  EXPECT_EQ(Listing(folder.path()), QStringList{"ketrano.csv"}) << "no temporary file is left";
}

// The message of a failed save, which the window's error box shows.
std::string SaveError(const QString& path, std::string_view bytes) {
  try {
    SaveWhole(path, bytes);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(saved)";
}

// The message for a save that fails with the system's error `code`.
std::string SaveMessage(const QString& path, int code) {
  // Appended: GCC 12 at -O3 warns falsely (-Wrestrict) on a "literal" + std::string chain.
  std::string message = "'";
  message.append(path.toStdString()).append("' に保存できません: ");
  return message.append(std::generic_category().message(code));
}

TEST(SaveWhole, IntoAReadOnlyFolderFailsAndLeavesNoFile) {
  QTemporaryDir parent;
  ASSERT_TRUE(parent.isValid());
  const QString folder = ReadOnlyFolder(parent);
  {
    TWithoutFileOverride asUser;
    ASSERT_FALSE(CanCreateIn(folder)) << "the folder could not be made read-only";
    const QString path = folder + "/ketrano.csv";
    EXPECT_EQ(SaveError(path, "a,b\n"), SaveMessage(path, EACCES));
  }
  EXPECT_TRUE(Listing(folder).isEmpty());
  MakeWritable(folder);
}

TEST(SaveWhole, UnderARegularFileFails) {
  QTemporaryDir parent;
  ASSERT_TRUE(parent.isValid());
  const QString file = parent.filePath("plain");
  ASSERT_TRUE(WriteFileBytes(file, "plain\n"));
  const QString path = file + "/ketrano.csv";
  EXPECT_EQ(SaveError(path, "a,b\n"), SaveMessage(path, ENOTDIR));
  EXPECT_EQ(Listing(parent.path()), QStringList{"plain"});
  EXPECT_EQ(FileBytes(file), "plain\n");
}

TEST(SaveWhole, AWriteThatFailsHalfwayLeavesTheOldFileAsItWas) {
  struct TRow {
    const char* Name;
    rlim_t Limit;      // bytes a file may hold
    std::size_t Size;  // bytes saved
  };
  const std::vector<TRow> rows = {
      {"large_write", 4096, 100000},
      // Small enough for a file buffer: the tail would fail only when flushed at the end.
      {"buffered_tail", 100, 1000},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("ketrano.png");
    ASSERT_TRUE(WriteFileBytes(path, "the old picture\n"));
    std::string message;
    {
      TFileSizeLimit limit(row.Limit);
      ASSERT_TRUE(limit.IsSet()) << "no file-size limit could be set";
      message = SaveError(path, std::string(row.Size, 'p'));
    }
    EXPECT_EQ(message, SaveMessage(path, EFBIG));
    EXPECT_EQ(FileBytes(path), "the old picture\n");
    EXPECT_EQ(Listing(folder.path()), QStringList{"ketrano.png"}) << "no temporary file is left";
  }
}

}  // namespace
}  // namespace ketrano::test
