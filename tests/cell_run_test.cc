#include "core/cell_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/figure_table.h"
#include "core/float_faults.h"
#include "core/format_result.h"
#include "core/sweep.h"

namespace ketrano {
namespace {

std::string Exact(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::hex);
  return std::string(buffer, result.ptr);
}

std::string Exact(const TIVPoint& point) { return Exact(point.Voltage) + " " + Exact(point.Current); }

// Every call a run makes, one line each, in order.
class TRunLog final : public TCellRunListener {
 public:
  std::vector<std::string> Lines;

  void OnRuleFailed(const std::string& message) override { Lines.push_back("rule" + message); }
  void OnProgress(int value) override { Lines.push_back("progress " + std::to_string(value)); }
  void OnPoint(const TIVPoint& point) override { Lines.push_back("point " + Exact(point)); }
  // Each change with its text, then the maximum power point as it stands.
  void OnResults(const TCellResults& results, const TResultChanges& changes) override {
    for (const TResultKind kind : changes) Lines.push_back(ResultLine(results.Update(kind)));
    if (results.MaximumPowerPoint()) Lines.push_back("mpp " + Exact(*results.MaximumPowerPoint()));
  }
  static std::string ResultLine(const TResultUpdate& update) {
    return "result " + std::string(ResultName(update.Kind)) + " '" + update.Text + "' " +
           (update.Value ? Exact(*update.Value) : "blank");
  }
  void OnMathError(std::string_view function, std::string_view kind) override {
    Lines.push_back("math " + std::string(function) + " " + std::string(kind));
  }
  void OnWorkLimit() override { Lines.push_back("work limit"); }
  void OnRunEnd() override { Lines.push_back("end"); }
};

// The log a run must give, put together from its parts by hand: RunSweep's calls, each accepted
// point followed by what a TCellResults of its own makes of it, then FF and the end; a fault
// ends it.
std::vector<std::string> ComposedLog(const TParameterTexts& texts,
                                     const TDecimalSeparator& separator) {
  class TComposer final : public TSweepListener {
   public:
    TComposer(TRunLog& log, TCellResults& results) : Log_(log), Results_(results) {}
    void OnProgress(int value) override { Log_.OnProgress(value); }
    void OnPoint(const TIVPoint& point) override {
      Log_.OnPoint(point);
      Log_.OnResults(Results_, Results_.Accept(point));
    }
    void OnMathError(std::string_view function, std::string_view kind) override {
      Log_.OnMathError(function, kind);
    }
    void OnWorkLimit() override { Log_.OnWorkLimit(); }

   private:
    TRunLog& Log_;
    TCellResults& Results_;
  };
  const TCellParameters parameters = ParseParameters(texts, separator);
  TCellResults results(parameters, separator);
  TRunLog log;
  TComposer composer(log, results);
  try {
    RunSweep(parameters, composer);
    log.OnResults(results, results.Finish());
    log.OnRunEnd();
  } catch (const EMathError& fault) {
    log.Lines.push_back(std::string("fault ") + fault.what());
  }
  return log.Lines;
}

TParameterTexts With(TParameterTexts texts, std::size_t index, std::string text) {
  texts[index] = std::move(text);
  return texts;
}

struct TSweptRow {
  const char* Name;
  TParameterTexts Texts;
  TDecimalSeparator Separator;
  const char* Passes;    // a line the run passes through, "" for none
  const char* LastLine;  // how the run ends
};

void PrintTo(const TSweptRow& row, std::ostream* out) { *out << row.Name; }

class RunCellFromTextsSwept : public testing::TestWithParam<TSweptRow> {};

TEST_P(RunCellFromTextsSwept, TellsTheSweepWithEachPointsResultsThenFFAndTheEnd) {
  const TSweptRow& row = GetParam();
  TRunLog log;
  try {
    RunCellFromTexts(row.Texts, row.Separator, log);
  } catch (const EMathError& fault) {
    log.Lines.push_back(std::string("fault ") + fault.what());
  }
  ASSERT_FALSE(log.Lines.empty());
  EXPECT_EQ(log.Lines.back(), row.LastLine);
  if (*row.Passes != '\0') {
    EXPECT_NE(std::find(log.Lines.begin(), log.Lines.end(), row.Passes), log.Lines.end());
  }
  EXPECT_EQ(log.Lines, ComposedLog(row.Texts, row.Separator));
}

// The record a caller keeps (TCellRunOptions::Results) ends as the updates told it, also when a
// fault ends the run: each kind shown reads as its last "result" line, and the maximum power point
// as the last "mpp" line.
TEST_P(RunCellFromTextsSwept, KeepsTheRecordAsTheUpdatesLeftIt) {
  const TSweptRow& row = GetParam();
  TRunLog log;
  std::optional<TCellResults> results;
  try {
    RunCellFromTexts(row.Texts, row.Separator, log, {nullptr, &results});
  } catch (const EMathError&) {
  }
  ASSERT_TRUE(results.has_value());
  for (const TResultKind kind : kResultOrder) {
    const std::string prefix = "result " + std::string(ResultName(kind)) + " ";
    const auto last = std::find_if(log.Lines.rbegin(), log.Lines.rend(), [&](const std::string& l) {
      return l.starts_with(prefix);
    });
    ASSERT_EQ(results->Result(kind).Shown, last != log.Lines.rend()) << ResultName(kind);
    if (last != log.Lines.rend()) {
      EXPECT_EQ(TRunLog::ResultLine(results->Update(kind)), *last);
    }
  }
  const auto mpp = std::find_if(log.Lines.rbegin(), log.Lines.rend(),
                                [](const std::string& l) { return l.starts_with("mpp "); });
  ASSERT_EQ(results->MaximumPowerPoint().has_value(), mpp != log.Lines.rend());
  if (results->MaximumPowerPoint()) {
    EXPECT_EQ("mpp " + Exact(*results->MaximumPowerPoint()), *mpp);
  }
}

// A run for its figures alone tells only what has no place in the record (a range error, the work
// limit, the end), and leaves the record as the whole run leaves it, also at a fault.
TEST_P(RunCellFromTextsSwept, ForTheFiguresAloneHearsNoProgressPointsOrChanges) {
  const TSweptRow& row = GetParam();
  TRunLog whole;
  TRunLog alone;
  std::optional<TCellResults> wholeResults;
  std::optional<TCellResults> aloneResults;
  std::string wholeFault;
  std::string aloneFault;
  try {
    RunCellFromTexts(row.Texts, row.Separator, whole, {.Results = &wholeResults});
  } catch (const EMathError& fault) {
    wholeFault = fault.what();
  }
  try {
    RunCellFromTexts(row.Texts, row.Separator, alone,
                     {.Results = &aloneResults, .FiguresOnly = true});
  } catch (const EMathError& fault) {
    aloneFault = fault.what();
  }
  EXPECT_EQ(aloneFault, wholeFault);
  std::vector<std::string> told;
  for (const std::string& line : whole.Lines) {
    if (line.starts_with("math ") || line == "work limit" || line == "end") told.push_back(line);
  }
  EXPECT_EQ(alone.Lines, told);
  ASSERT_TRUE(aloneResults && wholeResults);
  for (const TResultKind kind : kResultOrder) {
    EXPECT_EQ(aloneResults->Result(kind).Shown, wholeResults->Result(kind).Shown);
    EXPECT_EQ(aloneResults->Result(kind).Value, wholeResults->Result(kind).Value);
  }
  EXPECT_EQ(aloneResults->MaximumPowerPoint().has_value(),
            wholeResults->MaximumPowerPoint().has_value());
}

const TParameterTexts kStart = StartTexts(".");

INSTANTIATE_TEST_SUITE_P(
    Rows, RunCellFromTextsSwept,
    testing::Values(
        TSweptRow{"default_cell", kStart, ".", "", "end"},
        TSweptRow{"comma_texts", StartTexts(","), ",", "", "end"},
        TSweptRow{"range_error_then_complete", With(kStart, 6, "10"), ".", "math exp OVERFLOW",
                  "end"},
        TSweptRow{"huge_shunt_keeps_rsc", With(kStart, 4, "1e12"), ".", "", "end"},
        TSweptRow{"invalid_operation_ends_the_run", With(With(kStart, 1, "0"), 6, "10"), ".",
                  "math exp OVERFLOW", "fault 不正な浮動小数点数演算命令"},
        TSweptRow{"work_limit",
                  With(With(With(kStart, 1, "-1e289"), 3, "1e259"), 6, "1e275"), ".",
                  "work limit", "end"}),
    [](const testing::TestParamInfo<TSweptRow>& info) { return std::string(info.param.Name); });

// The texts of a run are FormatResult's, with the run's separator, and " " for a blank.
TEST(RunCellFromTexts, ResultTextsCarryTheRunsSeparator) {
  class TTextCheck final : public TCellRunListener {
   public:
    int Checked = 0;
    void OnRuleFailed(const std::string&) override { ADD_FAILURE(); }
    void OnProgress(int) override {}
    void OnPoint(const TIVPoint&) override {}
    void OnMathError(std::string_view, std::string_view) override {}
    void OnResults(const TCellResults& results, const TResultChanges& changes) override {
      for (const TResultKind kind : changes) {
        const TResultUpdate update = results.Update(kind);
        ++Checked;
        if (!update.Value) {
          EXPECT_EQ(update.Text, " ");
        } else {
          EXPECT_EQ(update.Text, FormatResult(*update.Value, ","));
          EXPECT_EQ(update.Text.find('.'), std::string::npos) << update.Text;
        }
      }
    }
  };
  TTextCheck check;
  RunCellFromTexts(StartTexts(","), ",", check);
  EXPECT_GT(check.Checked, 99 * 4);  // at least four updates per point
}

// Runs that end before the sweep: a failed rule is told and nothing else; a text that is no
// number, or a number above the double range, raises before the listener hears anything, with
// the values converted before it recorded.
struct TEarlyRow {
  const char* Name;
  TParameterTexts Texts;
  std::vector<std::string> Lines;
  std::string Raised;  // the exception's message, "" when the run returns
  std::size_t Converted;
};

void PrintTo(const TEarlyRow& row, std::ostream* out) { *out << row.Name; }

class RunCellFromTextsEarly : public testing::TestWithParam<TEarlyRow> {};

TEST_P(RunCellFromTextsEarly, EndsBeforeTheSweep) {
  const TEarlyRow& row = GetParam();
  TRunLog log;
  std::array<std::optional<double>, 7> converted;
  std::optional<TCellResults> results;
  std::string raised;
  try {
    RunCellFromTexts(row.Texts, ".", log, {&converted, &results});
  } catch (const EConvertError& error) {
    raised = error.Message();
  } catch (const EMathError& error) {
    raised = error.what();
  }
  EXPECT_EQ(raised, row.Raised);
  EXPECT_EQ(log.Lines, row.Lines);
  EXPECT_FALSE(results.has_value());  // no sweep, no figures
  for (std::size_t i = 0; i < converted.size(); ++i) {
    EXPECT_EQ(converted[i].has_value(), i < row.Converted) << kParameterNames[i];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RunCellFromTextsEarly,
    testing::Values(
        TEarlyRow{"ideality_rule", With(kStart, 5, "3"), {"rule n エラー　"}, "", 7},
        TEarlyRow{"first_rule_wins", With(With(kStart, 4, "0"), 6, "0"), {"rule Rsh エラー　"}, "",
                  7},
        TEarlyRow{"text_no_number", With(With(kStart, 3, "abc"), 5, "3"), {},
                  "'abc' は浮動小数点数ではありません", 3},
        TEarlyRow{"above_double_range", With(kStart, 6, "1e309"), {}, "浮動小数点数のオーバーフロー",
                  6}),
    [](const testing::TestParamInfo<TEarlyRow>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace ketrano
