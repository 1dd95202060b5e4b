// The real window through a thousand runs of random cells, mixed with クリア, texts that are no
// number, and the chart's zoom and scroll; every box is closed as a user closes it. Under the
// sanitizers any report ends the program; here the heap in use after the 1000th run must be
// within kHeapMargin of that after the 100th, by which time Qt's caches (glyphs, styles, the
// boxes' layouts) have filled.

#include <malloc.h>

#include <QApplication>
#include <QFile>
#include <QTest>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <random>
#include <string>

#include "tests/ui/window_test_support.h"
#include "ui/application.h"

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizers' allocator interface; GCC's libasan has it, but only clang installs the
// header (sanitizer/allocator_interface.h).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace ketrano::test {
namespace {

constexpr int kRuns = 1000;          // clicks on "実行" with numbers in every field
constexpr int kFirstMeasure = 100;   // the run after which the caches are taken as warm
constexpr std::uint64_t kSeed = 20261215;
// bytes: a leak of 300 bytes a run, less than one run's points (about 100 of 16 bytes), shows.
constexpr long long kHeapMargin = 256 * 1024;

// Bytes the program holds on the heap. AddressSanitizer's allocator replaces malloc, so glibc's
// mallinfo2 would see none of it; its own count leaves out the freed blocks it keeps in
// quarantine.
long long HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
  return static_cast<long long>(mallinfo2().uordblks);
#endif
}

// The resident set in bytes, from /proc/self/status; a figure for the report, not a check, since
// AddressSanitizer's quarantine keeps freed memory resident up to its size.
long long ResidentBytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) {
      return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
  }
  return -1;
}

std::string Shortest(double value) {
  std::array<char, 32> text{};
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(error, std::errc());
  return std::string(text.data(), end);
}

// Texts that are no number, with the error box's text.
struct TBadText {
  const char* Text;
  const char* Message;
};
const std::array<TBadText, 4> kBadTexts = {{
    {"abc", "'abc' は浮動小数点数ではありません."},
    {"", "'' は浮動小数点数ではありません."},
    {" 3,5 ", "' 3,5 ' は浮動小数点数ではありません."},
    {"1e309", "浮動小数点数のオーバーフロー."},
}};

class SoakTest : public TWindowTest {
 protected:
  std::mt19937_64 Random{kSeed};

  double Uniform(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(Random);
  }
  double LogUniform(double low, double high) {
    return std::pow(10.0, Uniform(std::log10(low), std::log10(high)));
  }
  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(Random); }

  // A cell like those measured in a laboratory (S, Jo, Jph, Rs, Rsh, n, T), or, with
  // `rangeError`, one so cold that exp overflows within the sweep.
  void EnterCell(bool rangeError) {
    const std::array<double, 7> values = {
        Uniform(0.1, 4.0),                                   // cm^2
        LogUniform(1e-14, 1e-9),                             // A/cm^2
        Uniform(0.005, 0.04),                                // A/cm^2
        Uniform(0.0, 20.0),                                  // Ω
        LogUniform(100.0, 1e5),                              // Ω
        Uniform(1.0, 2.0),
        rangeError ? Uniform(5.0, 10.0) : Uniform(250.0, 350.0),  // K
    };
    const std::array<QLineEdit*, 7> fields = Form.InputFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      fields[i]->setText(QString::fromStdString(Shortest(values[i])));
    }
  }

  std::vector<TModalRecord> ClickRun() {
    TModalCloser closer;
    QTest::mouseClick(Form.Button1, Qt::LeftButton);
    return closer.Records();
  }

  // A point inside the plot, in pixels of the chart.
  QPoint PlotPoint() {
    const TPixelRect plot = Form.Chart1->Layout().Plot;
    return {plot.Left + 1 + Pick(plot.Width() - 2), plot.Top + 1 + Pick(plot.Height() - 2)};
  }

  void Drag(Qt::MouseButton button, QPoint from, QPoint to) {
    QTest::mousePress(Form.Chart1, button, {}, from);
    QTest::mouseMove(Form.Chart1, (from + to) / 2);
    QTest::mouseMove(Form.Chart1, to);
    QTest::mouseRelease(Form.Chart1, button, {}, to);
  }
};

TEST_F(SoakTest, AThousandRunsKeepTheHeapFlat) {
  int runs = 0;
  int rangeErrors = 0;
  int badTexts = 0;
  int clears = 0;
  int zooms = 0;
  int scrolls = 0;
  long long heapAfterFirst = 0;
  long long residentAfterFirst = 0;
  const auto measure = [](long long& heap, long long& resident) {
    // The boxes closed so far are deleted once control is back in the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    heap = HeapInUse();
    resident = ResidentBytes();
  };
  while (runs < kRuns) {
    const int action = Pick(100);
    if (action < 70) {
      const bool rangeError = action < 6;
      EnterCell(rangeError);
      const std::vector<TModalRecord> boxes = ClickRun();
      ++runs;
      if (rangeError) {
        ++rangeErrors;
        ASSERT_EQ(boxes.size(), 1u) << "run " << runs;
        EXPECT_EQ(boxes[0].Text, "exp: OVERFLOW error") << "run " << runs;
      } else {
        ASSERT_TRUE(boxes.empty()) << "run " << runs << ": " << boxes[0].Text.toStdString();
        EXPECT_GT(Form.Series1->Count(), 0u) << "run " << runs;
      }
      EXPECT_EQ(Form.ProgressBar1->value(), 0) << "run " << runs;
      if (runs == kFirstMeasure) measure(heapAfterFirst, residentAfterFirst);
    } else if (action < 78) {
      ++badTexts;
      const auto which = static_cast<std::size_t>(Pick(static_cast<int>(kBadTexts.size())));
      const TBadText& bad = kBadTexts[which];
      QLineEdit* field = Form.InputFields()[static_cast<std::size_t>(Pick(7))];
      const QString kept = field->text();
      field->setText(QString::fromUtf8(bad.Text));
      const std::vector<TModalRecord> boxes = ClickRun();
      ASSERT_EQ(boxes.size(), 1u) << "bad text " << badTexts;
      EXPECT_EQ(boxes[0].Text.toStdString(), bad.Message);
      EXPECT_EQ(Form.Series1->Count(), 0u);
      field->setText(kept);
    } else if (action < 84) {
      ++clears;
      QTest::mouseClick(Form.Button2, Qt::LeftButton);
      EXPECT_EQ(Form.Series1->Count(), 0u);
      EXPECT_EQ(Form.Edit8->text(), " ");
    } else if (action < 92) {
      ++zooms;
      // One zoom in three drags up and to the left, which restores the fixed ranges.
      const QPoint a = PlotPoint();
      const QPoint b = PlotPoint();
      const bool restore = Pick(3) == 0;
      const QPoint topLeft(std::min(a.x(), b.x()), std::min(a.y(), b.y()));
      const QPoint bottomRight(std::max(a.x(), b.x()), std::max(a.y(), b.y()));
      if (restore) {
        Drag(Qt::LeftButton, bottomRight, topLeft);
        if (bottomRight.x() - topLeft.x() > kZoomThreshold &&
            bottomRight.y() - topLeft.y() > kZoomThreshold) {
          EXPECT_EQ(Form.Chart1->Zoom().Ranges(), kFixedRanges) << "zoom " << zooms;
        }
      } else {
        Drag(Qt::LeftButton, topLeft, bottomRight);
      }
    } else {
      ++scrolls;
      const QPoint from = PlotPoint();
      Drag(Qt::RightButton, from, from + QPoint(Pick(81) - 40, Pick(81) - 40));
    }
  }
  long long heapAfterLast = 0;
  long long residentAfterLast = 0;
  measure(heapAfterLast, residentAfterLast);
  std::printf(
      "soak: seed %llu, %d runs (%d with the range error), %d texts that are no number, "
      "%d clears, %d zooms, %d scrolls\n"
      "soak: heap in use after run %d: %lld bytes, after run %d: %lld bytes (%+lld)\n"
      "soak: VmRSS after run %d: %lld bytes, after run %d: %lld bytes (%+lld)\n",
      static_cast<unsigned long long>(kSeed), runs, rangeErrors, badTexts, clears, zooms, scrolls,
      kFirstMeasure, heapAfterFirst, kRuns, heapAfterLast, heapAfterLast - heapAfterFirst,
      kFirstMeasure, residentAfterFirst, kRuns, residentAfterLast,
      residentAfterLast - residentAfterFirst);
  EXPECT_GT(rangeErrors, 0);
  EXPECT_GT(badTexts, 0);
  EXPECT_GT(clears, 0);
  EXPECT_GT(zooms, 0);
  EXPECT_GT(scrolls, 0);
  ASSERT_GT(heapAfterFirst, 0);
  EXPECT_LE(heapAfterLast - heapAfterFirst, kHeapMargin);
}

}  // namespace
}  // namespace ketrano::test
