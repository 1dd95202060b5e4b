#include "cli/curve_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/curve_input.h"
#include "formats/curve_headings.h"
#include "tests/support/curve_id.h"

namespace ketrano {
namespace {

using testing_support::CurveId;

// What a test sees of a run: its curve, its text, and where its lines are in the file.
struct TSeenRun {
  TSeenRun(std::string curve, std::string text, std::size_t headerLines, std::size_t firstLine,
           std::string refusal = "")
      : Curve(std::move(curve)),
        Text(std::move(text)),
        HeaderLines(headerLines),
        FirstLine(firstLine),
        Refusal(std::move(refusal)) {}
  std::string Curve;
  std::string Text;
  std::size_t HeaderLines = 0;
  std::size_t FirstLine = 0;
  std::string Refusal;
  bool operator==(const TSeenRun&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TSeenRun& run) {
  return out << "{" << run.Curve << ", \"" << run.Text << "\", " << run.HeaderLines << ", "
             << run.FirstLine << ", " << run.Refusal << "}";
}

TCurveReadOptions CurveColumn(const std::string& column) {
  TCurveReadOptions options;
  options.CurveColumn = ParseColumnRef(column);
  return options;
}

// The runs of `text` fed `piece` bytes at a time (all at once for 0).
std::vector<TSeenRun> RunsOf(const std::string& text, const TCurveReadOptions& options,
                             std::size_t piece = 0) {
  std::vector<TSeenRun> seen;
  const auto done = [&](TCurveRun run) {
    seen.emplace_back(run.Curve, run.Text, run.HeaderLines, run.FirstLine,
                      run.Refusal.value_or(""));
  };
  TCurveRuns runs("long.csv", options);
  const std::size_t step = piece == 0 ? text.size() : piece;
  bool going = true;
  for (std::size_t at = 0; going && at < text.size(); at += step) {
    going = runs.Feed(std::string_view(text).substr(at, step), done);
  }
  if (going) runs.Finish(done);
  return seen;
}

struct TRunsCase {
  const char* Name;
  std::string Text;
  std::vector<TSeenRun> Runs;
};

TEST(CurveRuns, CutAtTheCurveColumnEachRunWithItsBlocksHeader) {
  const std::vector<TRunsCase> cases = {
      {"two_curves",
       "curve,V,I\na,0,1\na,1,0\nb,0,2\nb,1,0\n",
       {{"a", "curve,V,I\na,0,1\na,1,0\n", 1, 2}, {"b", "curve,V,I\nb,0,2\nb,1,0\n", 1, 4}}},
      {"lines_after_a_run_go_with_it",
       "# made by a tracer\ncurve,V,I\na,0,1\n\n# end of a\nb,0,2\nEnd of data\n",
       {{"a", "# made by a tracer\ncurve,V,I\na,0,1\n\n# end of a\n", 2, 3},
        {"b", "# made by a tracer\ncurve,V,I\nb,0,2\nEnd of data\n", 2, 6}}},
      {"lines_within_a_curve_stay_within_it",
       "curve,V,I\na,0,1\n# a remark\na,x,y\na,1,0\n",
       {{"a", "curve,V,I\na,0,1\n# a remark\na,x,y\na,1,0\n", 1, 2}}},
      {"a_curve_that_comes_again_is_a_run_of_its_own",
       "curve,V,I\na,0,1\nb,0,2\na,1,0\n",
       {{"a", "curve,V,I\na,0,1\n", 1, 2},
        {"b", "curve,V,I\nb,0,2\n", 1, 3},
        {"a", "curve,V,I\na,1,0\n", 1, 4}}},
      {"a_header_after_data_starts_a_block",
       "curve,V,I\na,0,1\n\nVoltage (V),curve,Current (A)\n0,b,2\n",
       {{"a", "curve,V,I\na,0,1\n\n", 1, 2},
        {"b", "Voltage (V),curve,Current (A)\n0,b,2\n", 1, 5}}},
      {"a_header_after_data_with_the_same_columns",
       "curve,V,I\na,0,1\ncurve,V,I\nb,0,2\n",
       {{"a", "curve,V,I\na,0,1\n", 1, 2}, {"b", "curve,V,I\nb,0,2\n", 1, 4}}},
      {"line_ends_and_byte_order_mark",
       "\xEF\xBB\xBF" "curve;V;I\r\na;0;1\rb;0;2\r\n",
       {{"a", "curve;V;I\na;0;1\n", 1, 2}, {"b", "curve;V;I\nb;0;2\n", 1, 3}}},
      {"without_the_curve_column_the_rest_is_one_run",
       "V,I\n0,1\n1,0\n",
       {{"", "V,I\n0,1\n1,0\n", 1, 2}}},
      {"without_data_the_header_alone",
       "curve,V,I\n",
       {{"", "curve,V,I\n", 1, 2}}},
  };
  for (const TRunsCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(RunsOf(c.Text, CurveColumn("curve")), c.Runs);
    // Pieces of any size cut the same runs: a line end split from its line, a CRLF split.
    EXPECT_EQ(RunsOf(c.Text, CurveColumn("curve"), 1), c.Runs);
    EXPECT_EQ(RunsOf(c.Text, CurveColumn("curve"), 3), c.Runs);
  }
}

TEST(CurveRuns, FileLinesOfARunsText) {
  const std::vector<TSeenRun> runs =
      RunsOf("# note\ncurve,V,I\na,0,1\nb,0,2\nb,1,0\n", CurveColumn("curve"));
  ASSERT_EQ(runs.size(), 2u);
  TCurveRun b;
  b.HeaderLines = 2;
  b.HeaderLine = 1;
  b.FirstLine = runs[1].FirstLine;
  EXPECT_EQ(b.FileLine(1), 1u);  // the header's lines are the file's first two
  EXPECT_EQ(b.FileLine(2), 2u);
  EXPECT_EQ(b.FileLine(3), 4u);  // b's first row
  EXPECT_EQ(b.FileLine(4), 5u);
  EXPECT_EQ(b.FileLine(0), 0u);
}

// The caps of an input hold for each curve: a file of more lines than one input may hold is
// read whole when each curve is within them, and a curve past one ends the reading there.
TEST(CurveRuns, TheCapsHoldPerCurveNotPerFile) {
  std::string many = "curve,V,I\n";
  const std::size_t curves = kMaxCurveLines / 26 + 10;
  for (std::size_t c = 0; c < curves; ++c) {
    const std::string name = CurveId(c);
    for (int i = 0; i < 26; ++i) many.append(name).append(",0.5,0.1\n");
  }
  std::size_t runs = 0;
  std::size_t refused = 0;
  const TCurveReadOptions options = CurveColumn("curve");  // TCurveRuns keeps a reference
  TCurveRuns cut("long.csv", options);
  const auto done = [&](TCurveRun run) {
    ++runs;
    refused += run.Refusal.has_value();
  };
  ASSERT_TRUE(cut.Feed(many, done));
  cut.Finish(done);
  EXPECT_GT(curves * 26, kMaxCurveLines);
  EXPECT_EQ(runs, curves);
  EXPECT_EQ(refused, 0u);

  // A line past the cap ends the reading with its refusal in place of the curve it may belong
  // to; the curves ended before it are kept.
  std::string longLine = "b,0.5,";
  longLine.append(kMaxCurveLineBytes, '1').append(1, '\n');
  const std::vector<TSeenRun> seen =
      RunsOf(std::string("curve,V,I\na,0,1\nb,0,1\n").append(longLine).append("c,0,1\n"),
             CurveColumn("curve"), 1000);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], TSeenRun("a", "curve,V,I\na,0,1\n", 1, 2));
  EXPECT_EQ(seen[1], TSeenRun("", "", 0, 1, LineCapRefusal("long.csv", 4)));

  std::string tooLong = "curve,V,I\n";
  for (std::size_t i = 0; i < kMaxCurveLines; ++i) tooLong.append("a,0.5,0.1\n");
  const std::vector<TSeenRun> capped = RunsOf(tooLong.append("b,0,1\n"), CurveColumn("curve"));
  ASSERT_EQ(capped.size(), 1u);
  EXPECT_EQ(capped[0].Refusal, LinesCapRefusal("long.csv"));
}

}  // namespace
}  // namespace ketrano
