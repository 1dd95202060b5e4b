#include "cli/fit_fleet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "cli/fit_output.h"
#include "cli/io.h"
#include "core/exact_curve.h"
#include "formats/csv_text.h"
#include "formats/curve_headings.h"
#include "tests/support/curve_id.h"

namespace ketrano {
namespace {

using testing_support::CurveId;

// An input whose bytes are `text`, handed to the reader `piece` bytes at a time.
TFleetInput TextInput(const std::string& name, std::string text, std::size_t piece) {
  TFleetInput input;
  input.Name = name;
  input.Open = [text = std::move(text), piece](const TConsumeInput& consume) {
    std::size_t at = 0;
    consume(
        [&](char* buffer, std::size_t size) {
          const std::size_t n = std::min({size, piece, text.size() - at});
          text.copy(buffer, n, at);
          at += n;
          return n;
        },
        0);
  };
  return input;
}

// The rows of a curve named `name` of a 4 cm² cell at 300 K, 26 points from -0.1 V to 0.9 V,
// with a noise of ±0.1 % that differs from curve to curve; as curve,V,I lines.
std::string CurveLines(const std::string& name, int seed) {
  const TCellParameters cell = {4, 2e-11, 0.036, 0.06, 400, 1.35 + 0.01 * seed, 300};
  const TExactCurve curve(CircuitOf(cell));
  std::string lines;
  for (int i = 0; i < 26; ++i) {
    const double v = -0.1 + 1.0 * i / 25;
    const double current = curve.Current(v) * (1 + 1e-3 * std::sin(7.0 * i + seed));
    lines += CsvLine({name, ShortestText(v), ShortestText(current)});
  }
  return lines;
}

constexpr const char* kHeader = "curve,V,I\n";

TFleetOptions Options(unsigned threads, bool json) {
  TFleetOptions options;
  options.Reading.CurveColumn = ParseColumnRef("curve");
  options.Asked.Texts = StartRowTexts(TDecimalSeparator());
  options.Asked.Texts[static_cast<std::size_t>(TParameterId::S)] = "4";
  options.Asked.Texts[static_cast<std::size_t>(TParameterId::T)] = "300";
  options.Json = json;
  options.Threads = threads;
  options.Fit = FitCurve;
  return options;
}

std::string Fleet(const std::vector<TFleetInput>& inputs, const TFleetOptions& options,
                  TFleetSummary& summary) {
  std::string written;
  std::mutex mutex;
  TBatchOutput output([&](std::string_view lines) {
    const std::lock_guard lock(mutex);
    written.append(lines);
  });
  summary = FitFleet(inputs, output, options);
  EXPECT_EQ(summary.Rows, output.Rows());
  return written;
}

// The fit of one curve alone, as --fit of a file holding nothing else reports it.
TFitReport SingleFit(const std::string& file, const std::string& curveLines) {
  TCurveReadOptions reading;
  reading.CurveColumn = ParseColumnRef("curve");
  std::vector<TFitCurve> curves = FitCurvesOfText(kHeader + curveLines, file, reading);
  EXPECT_EQ(curves.size(), 1u);
  TFitInput input;
  input.Source = curves.front().Name;
  input.Curve = std::move(curves.front());
  input.Texts = StartRowTexts(TDecimalSeparator());
  input.Texts[static_cast<std::size_t>(TParameterId::S)] = "4";
  input.Texts[static_cast<std::size_t>(TParameterId::T)] = "300";
  return FitPoints(input, FitCurve);
}

// A long file with a bad curve in the middle, a file that cannot be read, then a file of one
// curve: a row each in input order, every good row that of its curve fitted alone, whatever the
// threads and the pieces the input comes in.
TEST(FitFleet, OneRowPerCurveInInputOrderWithTheBadOnesAsRows) {
  std::vector<std::string> curves;
  for (int c = 0; c < 12; ++c) curves.push_back(CurveLines(CurveId(c), c));
  // c5 holds a line that is not two numbers: its reader refuses it, and it alone.
  curves[5].insert(curves[5].find('\n') + 1, "c5,0.1,abc\n");
  std::string longText = kHeader;
  for (const std::string& lines : curves) longText += lines;
  const std::string single = CurveLines("d", 20);

  // c5's row names its line in the long file: the header, 5 curves, its first row, then it.
  std::string refusal = "long.csv:";
  refusal.append(std::to_string(1 + 5 * 26 + 2)).append(": not two numbers: 'c5,0.1,abc'");
  std::string expected = FitRowsHeader();
  for (std::size_t c = 0; c < curves.size(); ++c) {
    expected += c == 5 ? FitRowCsv(FailedFitReport("long.csv (c5)", {TErrorKind::Input, refusal}))
                       : FitRowCsv(SingleFit("long.csv", curves[c]));
  }
  expected += FitRowCsv(
      FailedFitReport("missing.csv", {TErrorKind::Input, "cannot read missing.csv: gone"}));
  expected += FitRowCsv(SingleFit("one.csv", single));

  for (const unsigned threads : {1u, 4u}) {
    for (const std::size_t piece : {std::size_t{7}, std::size_t{65536}}) {
      std::string trace = std::to_string(threads);
      trace.append(" threads, pieces of ").append(std::to_string(piece));
      SCOPED_TRACE(trace);
      TFleetInput missing;
      missing.Name = "missing.csv";
      missing.Open = [](const TConsumeInput&) { throw EIoError("cannot read missing.csv: gone"); };
      const std::vector<TFleetInput> inputs = {TextInput("long.csv", longText, piece), missing,
                                               TextInput("one.csv", kHeader + single, piece)};
      TFleetSummary summary;
      const std::string rows = Fleet(inputs, Options(threads, false), summary);
      EXPECT_EQ(rows, expected);
      EXPECT_EQ(summary.Rows, curves.size() + 2);
      EXPECT_EQ(summary.Unread, 2u);  // c5 and missing.csv
      EXPECT_EQ(summary.FirstUnread, "long.csv (c5)");
      EXPECT_FALSE(summary.Sealed);
    }
  }
}

// A curve that cannot be fitted (its own S is no number) is a row with its error and counts as
// read; JSON lines are the single fit's objects.
TEST(FitFleet, ACurveThatCannotBeFittedIsARowAndJsonLinesAreTheSingleFitsObjects) {
  std::string text = "curve,S,V,I\n";
  std::vector<std::string> lines;
  for (int c = 0; c < 3; ++c) {
    std::string curve = CurveLines(CurveId(c), c);
    const std::string s = c == 1 ? "abc" : "4";
    for (std::size_t at = 0; at < curve.size(); at = curve.find('\n', at) + 1) {
      curve.insert(curve.find(',', at) + 1, std::string(s).append(1, ','));
    }
    text += curve;
  }
  TFleetSummary summary;
  const std::string rows = Fleet({TextInput("s.csv", text, 100)}, Options(3, true), summary);
  EXPECT_EQ(summary.Rows, 3u);
  EXPECT_EQ(summary.Unread, 0u);
  std::vector<std::string> objects;
  for (std::size_t at = 0; at < rows.size(); at = rows.find('\n', at) + 1) {
    objects.push_back(rows.substr(at, rows.find('\n', at) - at));
  }
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_NE(objects[0].find("\"source\":\"s.csv (c0)\""), std::string::npos);
  EXPECT_NE(objects[0].find("\"error\":null"), std::string::npos);
  EXPECT_NE(objects[1].find("\"kind\":\"conversion\",\"message\":\"S: 'abc'"), std::string::npos)
      << objects[1];
  EXPECT_NE(objects[2].find("\"source\":\"s.csv (c2)\""), std::string::npos);
  EXPECT_NE(objects[2].find("\"S\":4.0"), std::string::npos);
}

// Output sealed (a signal, a closed pipe) while curves are fitted: the fleet stops, and says
// so; a write that fails passes its error on.
TEST(FitFleet, ASealedOutputEndsTheFleetAndAFailedWriteRaises) {
  std::string text = kHeader;
  for (int c = 0; c < 200; ++c) text += CurveLines(CurveId(c), c % 7);
  TBatchOutput output([](std::string_view) {});
  std::atomic<int> steps{0};
  TFleetOptions options = Options(2, false);
  options.Proceed = [&] {
    if (++steps == 300) output.Seal();
    return true;
  };
  const TFleetSummary summary = FitFleet({TextInput("long.csv", text, 4096)}, output, options);
  EXPECT_TRUE(summary.Sealed);
  EXPECT_LT(summary.Rows, 200u);

  TBatchOutput failing([](std::string_view lines) {
    if (lines.starts_with("c") || lines.starts_with("long")) throw EIoError("disk full");
  });
  EXPECT_THROW(FitFleet({TextInput("long.csv", text, 4096)}, failing, Options(2, false)),
               EIoError);
}

}  // namespace
}  // namespace ketrano
