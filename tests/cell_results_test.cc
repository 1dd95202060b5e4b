#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/cell_model.h"
#include "core/float_faults.h"
#include "core/format_result.h"
#include "core/sweep.h"
#include "sweep_recorder.h"

namespace ketrano {
namespace {

using testing_support::DefaultCell;

std::string Describe(const std::vector<TResultUpdate>& updates) {
  std::string text;
  for (const TResultUpdate& u : updates) {
    text += std::string(ResultName(u.Kind)) + "=" + u.Text + ";";
  }
  return text;
}

TEST(CellResults, UpdatesComeInStepOrderWithBlanksForMissingChords) {
  TCellResults results(TCellParameters{.S = 2});
  // Reverse bias: no Voc, no Isc yet; Roc and Rsc have no operands and are blank.
  EXPECT_EQ(Describe(results.Accept({-0.1, -0.02})), "Roc= ;Rsc= ;Pmax=0.002;eta=1;");
  // First positive voltage: Isc point; Rsc from the chord to the point at -0.1 V.
  EXPECT_EQ(Describe(results.Accept({0.1, -0.018})), "Roc= ;Isc=0.018;Rsc=100;Pmax=0.002;eta=1;");
  EXPECT_EQ(Describe(results.Accept({0.5, -0.01})), "Roc= ;Rsc=100;Pmax=0.005;eta=2.5;");
  // First positive current: Voc point; Roc from the chord to the last negative current.
  EXPECT_EQ(Describe(results.Accept({0.6, 0.01})), "Voc=0.6;Roc=5;Rsc=100;Pmax=0.005;eta=2.5;");
  EXPECT_EQ(Describe(results.Accept({0.7, 0.03})), "Roc=5;Rsc=100;Pmax=0.005;eta=2.5;");
  const TResultUpdate ff = results.Finish();
  EXPECT_EQ(ff.Kind, TResultKind::FF);
  ASSERT_TRUE(ff.Value.has_value());
  EXPECT_DOUBLE_EQ(*ff.Value, 0.005 / (0.6 * 0.018));
}

TEST(CellResults, BlankUpdatesCarryNoValue) {
  TCellResults results(DefaultCell());
  for (const TResultUpdate& u : results.Accept({-0.2, -0.005})) {
    EXPECT_EQ(u.Value.has_value(), u.Text != " ") << Describe({u});
  }
  EXPECT_EQ(results.Finish().Text, " ");  // neither Voc nor Isc point
}

TEST(CellResults, EqualChordCurrentsYieldNoRsc) {
  TCellResults results(DefaultCell());
  results.Accept({-0.01, -0.005});
  EXPECT_EQ(Describe(results.Accept({0.01, -0.005})), "Roc= ;Isc=0.005;Pmax=0.00005;eta=0.1;");
}

TEST(CellResults, FirstPositiveVoltageWithPositiveCurrentIsBothVocAndIsc) {
  TCellResults results(DefaultCell());
  results.Accept({-0.01, -0.001});
  const std::string updates = Describe(results.Accept({0.01, 0.002}));
  EXPECT_NE(updates.find("Voc=0.01;"), std::string::npos) << updates;
  EXPECT_NE(updates.find("Isc=-0.002;"), std::string::npos) << updates;
}

TEST(CellResults, DecimalSeparatorReachesEveryText) {
  TCellResults results(TCellParameters{.S = 2}, ",");
  EXPECT_EQ(Describe(results.Accept({-0.1, -0.025})), "Roc= ;Rsc= ;Pmax=0,0025;eta=1,25;");
}

// Without texts the updates are the same kinds, values and blanks in the same order; only the
// texts of values are left out.
TEST(CellResults, ValuesOnlyUpdatesMatchTheFormattedOnes) {
  const std::vector<TIVPoint> points = {{-0.1, -0.02}, {0.1, -0.018}, {0.5, -0.01}, {0.6, 0.01},
                                        {0.7, 0.03}};
  TCellResults formatted(TCellParameters{.S = 2});
  TCellResults valuesOnly(TCellParameters{.S = 2}, ".", TCellResults::TTexts::ValuesOnly);
  const auto expectSame = [](const TResultUpdate& f, const TResultUpdate& v) {
    EXPECT_EQ(v.Kind, f.Kind);
    EXPECT_EQ(v.Value, f.Value);
    EXPECT_EQ(v.Text, f.Value ? "" : f.Text) << Describe({f});
  };
  for (const TIVPoint& point : points) {
    const auto f = formatted.Accept(point);
    const auto v = valuesOnly.Accept(point);
    ASSERT_EQ(v.size(), f.size());
    for (std::size_t i = 0; i < f.size(); ++i) expectSame(f[i], v[i]);
  }
  expectSame(formatted.Finish(), valuesOnly.Finish());
  TCellResults blankFf(DefaultCell(), ".", TCellResults::TTexts::ValuesOnly);
  EXPECT_EQ(blankFf.Finish().Text, " ");
}

struct TFaultCase {
  const char* Name;
  std::vector<TIVPoint> Points;
  bool FaultInFinish;
  TFaultKind Kind;
};

class ResultFault : public testing::TestWithParam<TFaultCase> {};

TEST_P(ResultFault, RaisesTheFault) {
  const TFaultCase& c = GetParam();
  TCellResults results(DefaultCell());
  try {
    for (std::size_t i = 0; i < c.Points.size(); ++i) {
      results.Accept(c.Points[i]);
      ASSERT_TRUE(i + 1 < c.Points.size() || c.FaultInFinish) << "no fault at the last point";
    }
    results.Finish();
    FAIL() << "no fault";
  } catch (const EMathError& error) {
    EXPECT_EQ(error.Kind(), c.Kind);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ResultFault,
    testing::Values(
        // Chord currents 1e-320 apart: the inverse slope leaves the double range.
        TFaultCase{"roc_overflow", {{0.5, -1e-320}, {0.6, 0.0}, {0.7, 4e-320}}, false,
                   TFaultKind::Overflow},
        TFaultCase{"rsc_overflow", {{-0.01, -1e-320}, {0.01, 0.0}}, false,
                   TFaultKind::Overflow},
        TFaultCase{"ff_isc_current_zero", {{-0.01, -0.001}, {0.01, 0.0}, {0.5, 0.001}}, true,
                   TFaultKind::ZeroDivide},
        // Pmax is 0 too: 0 / 0 is the invalid operation, not a division by zero.
        TFaultCase{"ff_zero_over_zero", {{0.01, 0.0}, {0.5, 0.001}}, true, TFaultKind::InvalidOp},
        TFaultCase{"power_overflow", {{1.5, -1.7e308}}, false, TFaultKind::Overflow}),
    [](const testing::TestParamInfo<TFaultCase>& info) { return info.param.Name; });

// Runs a whole sweep through TCellResults the way the window does and keeps the last text of
// each kind.
std::map<TResultKind, std::string> LastTexts(const TCellParameters& p) {
  struct TListener final : TSweepListener {
    TCellResults Results;
    std::map<TResultKind, std::string> Texts;
    explicit TListener(const TCellParameters& p) : Results(p) {}
    void OnProgress(int) override {}
    void OnPoint(const TIVPoint& point) override {
      for (const TResultUpdate& u : Results.Accept(point)) Texts[u.Kind] = u.Text;
    }
    void OnMathError(std::string_view, std::string_view) override {}
  } listener(p);
  RunSweep(p, listener);
  const TResultUpdate ff = listener.Results.Finish();
  listener.Texts[ff.Kind] = ff.Text;
  return listener.Texts;
}

double Number(const std::string& text) { return std::stod(text); }

TEST(CellResults, DefaultCellFiguresOfMerit) {
  auto texts = LastTexts(DefaultCell());
  EXPECT_EQ(texts[TResultKind::Voc], "0.66");
  EXPECT_NEAR(Number(texts[TResultKind::Isc]), 5.0e-3, 0.01e-3);
  EXPECT_NEAR(Number(texts[TResultKind::Pmax]), 2.5e-3, 0.05e-3);
  EXPECT_NEAR(Number(texts[TResultKind::Eta]), 5.0, 0.1);
  EXPECT_NEAR(Number(texts[TResultKind::Roc]), 15, 0.5);
  EXPECT_NEAR(Number(texts[TResultKind::Rsc]), 50000, 100);
  EXPECT_NEAR(Number(texts[TResultKind::FF]), 0.76, 0.005);
}

TEST(CellResults, DarkCellTakesPmaxFromReverseBias) {
  TCellParameters p = DefaultCell();
  p.Jph = 0;
  auto texts = LastTexts(p);
  // |I*V| is largest at -0.2 V, where the cell consumes power.
  EXPECT_NEAR(Number(texts[TResultKind::FF]), 2000, 50);
}

TEST(CellResults, HugeShuntStopsRscUpdatesAtTheIscPoint) {
  TCellParameters p = DefaultCell();
  p.Rsh = 1e12;
  auto texts = LastTexts(p);
  EXPECT_EQ(texts[TResultKind::Rsc], " ");
  EXPECT_EQ(texts[TResultKind::Voc], "0.66");
}

TEST(CellResults, ColdCellShowsNegativeIsc) {
  TCellParameters p = DefaultCell();
  p.T = 10;
  auto texts = LastTexts(p);
  EXPECT_LT(Number(texts[TResultKind::Isc]), 0);
}

// The maximum power point against a scan of the sweep's points made here: Pmax is the largest
// |I*V| (the product stored as a double) over the points with negative current, and the point is
// the first of them to reach it.
struct TPowerPointRow {
  const char* Name;
  TCellParameters Cell;
};

class MaximumPowerPoint : public testing::TestWithParam<TPowerPointRow> {};

TEST_P(MaximumPowerPoint, IsTheFirstPointThatReachesPmax) {
  const TCellParameters& cell = GetParam().Cell;
  const testing_support::TSweepRecord record = testing_support::Record(RunSweep, cell);
  ASSERT_FALSE(record.Fault);
  TCellResults results(cell);
  for (const TIVPoint& point : record.Points) results.Accept(point);

  const auto powerAt = [](const TIVPoint& p) { return std::fabs(static_cast<double>(PowerProduct(p))); };
  double pmax = 0;
  for (const TIVPoint& p : record.Points) {
    if (p.Current < 0) pmax = std::max(pmax, powerAt(p));
  }
  const auto first = std::find_if(record.Points.begin(), record.Points.end(), [&](const TIVPoint& p) {
    return p.Current < 0 && powerAt(p) == pmax;
  });
  ASSERT_NE(first, record.Points.end());
  ASSERT_TRUE(results.MaximumPowerPoint().has_value());
  EXPECT_EQ(results.MaximumPowerPoint()->Voltage, first->Voltage);
  EXPECT_EQ(results.MaximumPowerPoint()->Current, first->Current);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, MaximumPowerPoint,
    testing::Values(TPowerPointRow{"default_cell", DefaultCell()},
                    TPowerPointRow{"bright_square_centimetre", {1, 1e-13, 0.03, 10, 50000, 1, 300}},
                    TPowerPointRow{"wafer", {243, 1e-12, 0.04, 0.005, 1000, 1.2, 300}},
                    TPowerPointRow{"dark_cell_reverse_bias", {0.5, 1e-13, 0, 10, 50000, 1, 300}},
                    TPowerPointRow{"low_shunt", {0.5, 1e-13, 0.01, 10, 100, 1, 300}}),
    [](const testing::TestParamInfo<TPowerPointRow>& info) { return info.param.Name; });

TEST(MaximumPowerPoint, DefaultCellIsAt530MillivoltsAnd474Microamperes) {
  const testing_support::TSweepRecord record = testing_support::Record(RunSweep, DefaultCell());
  TCellResults results(DefaultCell());
  for (const TIVPoint& point : record.Points) results.Accept(point);
  ASSERT_TRUE(results.MaximumPowerPoint().has_value());
  EXPECT_EQ(FormatResult(results.MaximumPowerPoint()->Voltage), "0.53");
  EXPECT_EQ(FormatResult(-results.MaximumPowerPoint()->Current), "0.00474");
}

TEST(MaximumPowerPoint, OnlyPointsWithNegativeCurrentCount) {
  TCellResults positiveOnly(DefaultCell());
  EXPECT_FALSE(positiveOnly.MaximumPowerPoint().has_value());
  positiveOnly.Accept({0.7, 0.001});
  EXPECT_FALSE(positiveOnly.MaximumPowerPoint().has_value());

  TCellResults zeroPower(DefaultCell());
  zeroPower.Accept({0.0, -0.002});  // |I*V| = 0: the point that leaves Pmax at 0
  zeroPower.Accept({0.7, 0.001});
  ASSERT_TRUE(zeroPower.MaximumPowerPoint().has_value());
  EXPECT_EQ(zeroPower.MaximumPowerPoint()->Current, -0.002);
}

}  // namespace
}  // namespace ketrano
