#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "core/cell_model.h"
#include "core/figure_table.h"
#include "core/float_faults.h"
#include "core/format_result.h"
#include "core/sweep.h"
#include "tests/support/default_cell.h"
#include "tests/support/sweep_recorder.h"

namespace ketrano {
namespace {

using testing_support::DefaultCell;

// The updates a point (or the end) caused, with their texts, as the window shows them.
std::vector<TResultUpdate> Updates(const TCellResults& results, const TResultChanges& changes) {
  std::vector<TResultUpdate> updates;
  for (const TResultKind kind : changes) updates.push_back(results.Update(kind));
  return updates;
}

std::string Describe(const std::vector<TResultUpdate>& updates) {
  std::string text;
  for (const TResultUpdate& u : updates) {
    text += std::string(ResultName(u.Kind)) + "=" + u.Text + ";";
  }
  return text;
}

// Takes a point and describes the updates it caused.
std::string AcceptAndDescribe(TCellResults& results, const TIVPoint& point) {
  return Describe(Updates(results, results.Accept(point)));
}

TEST(CellResults, UpdatesComeInStepOrderWithBlanksForMissingChords) {
  TCellResults results(TCellParameters{.S = 2});
  // Reverse bias: no Voc, no Isc yet; Roc and Rsc have no operands and are blank.
  EXPECT_EQ(AcceptAndDescribe(results, {-0.1, -0.02}), "Roc= ;Rsc= ;Pmax=0.002;eta=1;");
  // First positive voltage: Isc point; Rsc from the chord to the point at -0.1 V.
  EXPECT_EQ(AcceptAndDescribe(results, {0.1, -0.018}),
            "Roc= ;Isc=0.018;Rsc=100;Pmax=0.002;eta=1;");
  EXPECT_EQ(AcceptAndDescribe(results, {0.5, -0.01}), "Roc= ;Rsc=100;Pmax=0.005;eta=2.5;");
  // First positive current: Voc point; Roc from the chord to the last negative current.
  EXPECT_EQ(AcceptAndDescribe(results, {0.6, 0.01}),
            "Voc=0.6;Roc=5;Rsc=100;Pmax=0.005;eta=2.5;");
  EXPECT_EQ(AcceptAndDescribe(results, {0.7, 0.03}), "Roc=5;Rsc=100;Pmax=0.005;eta=2.5;");
  const std::vector<TResultUpdate> end = Updates(results, results.Finish());
  ASSERT_EQ(end.size(), 1u);
  const TResultUpdate& ff = end[0];
  EXPECT_EQ(ff.Kind, TResultKind::FF);
  ASSERT_TRUE(ff.Value.has_value());
  EXPECT_DOUBLE_EQ(*ff.Value, 0.005 / (0.6 * 0.018));
}

TEST(CellResults, BlankUpdatesCarryNoValue) {
  TCellResults results(DefaultCell());
  for (const TResultUpdate& u : Updates(results, results.Accept({-0.2, -0.005}))) {
    EXPECT_EQ(u.Value.has_value(), u.Text != " ") << Describe({u});
  }
  EXPECT_EQ(Describe(Updates(results, results.Finish())), "FF= ;");  // neither Voc nor Isc point
}

TEST(CellResults, EqualChordCurrentsYieldNoRsc) {
  TCellResults results(DefaultCell());
  results.Accept({-0.01, -0.005});
  EXPECT_EQ(AcceptAndDescribe(results, {0.01, -0.005}), "Roc= ;Isc=0.005;Pmax=0.00005;eta=0.1;");
}

TEST(CellResults, FirstPositiveVoltageWithPositiveCurrentIsBothVocAndIsc) {
  TCellResults results(DefaultCell());
  results.Accept({-0.01, -0.001});
  const std::string updates = AcceptAndDescribe(results, {0.01, 0.002});
  EXPECT_NE(updates.find("Voc=0.01;"), std::string::npos) << updates;
  EXPECT_NE(updates.find("Isc=-0.002;"), std::string::npos) << updates;
}

TEST(CellResults, DecimalSeparatorReachesEveryText) {
  TCellResults results(TCellParameters{.S = 2}, ",");
  EXPECT_EQ(AcceptAndDescribe(results, {-0.1, -0.025}), "Roc= ;Rsc= ;Pmax=0,0025;eta=1,25;");
}

// The record holds what the updates said: after every point, each kind an update has named
// reads back as the text and value of its last update, and no other kind is shown. A kind set
// without being named among the changes, or named without being set, fails this.
TEST(CellResults, RecordHoldsTheLastUpdateOfEachKind) {
  const testing_support::TSweepRecord record = testing_support::Record(RunSweep, DefaultCell());
  ASSERT_GT(record.Points.size(), 50u);
  TCellResults results(DefaultCell());
  std::map<TResultKind, TResultUpdate> shown;  // as the window's fields have it
  const auto check = [&](const TResultChanges& changes) {
    std::vector<TResultKind> seen;
    for (const TResultKind kind : changes) {
      ASSERT_EQ(std::count(seen.begin(), seen.end(), kind), 0) << ResultName(kind);
      seen.push_back(kind);
      shown.insert_or_assign(kind, results.Update(kind));
    }
    for (const TResultKind kind : kResultOrder) {
      const auto it = shown.find(kind);
      ASSERT_EQ(results.Result(kind).Shown, it != shown.end()) << ResultName(kind);
      if (it == shown.end()) continue;
      EXPECT_EQ(results.Result(kind).Value, it->second.Value) << ResultName(kind);
      EXPECT_EQ(results.Update(kind).Text, it->second.Text) << ResultName(kind);
    }
  };
  for (const TIVPoint& point : record.Points) check(results.Accept(point));
  check(results.Finish());
  EXPECT_EQ(shown.size(), kResultOrder.size());
}

// Every figure straight from its definition over the points taken so far, worked out afresh at
// each point; Rsc keeps its last value while its chord's currents are equal.
class TFiguresFromScratch {
 public:
  explicit TFiguresFromScratch(double S) : S_(S) {}

  // The kinds the point updates and each one's value, in the record's form.
  std::vector<std::pair<TResultKind, std::optional<double>>> Take(const TIVPoint& point) {
    Points_.push_back(point);
    const auto first = [&](auto&& holds) -> const TIVPoint* {
      const auto it = std::find_if(Points_.begin(), Points_.end(), holds);
      return it == Points_.end() ? nullptr : &*it;
    };
    const auto last = [&](auto&& holds) -> const TIVPoint* {
      const auto it = std::find_if(Points_.rbegin(), Points_.rend(), holds);
      return it == Points_.rend() ? nullptr : &*it;
    };
    const auto quotient = [](const TIVPoint& a, const TIVPoint& b) {
      return static_cast<double>((static_cast<long double>(a.Voltage) - b.Voltage) /
                                 (static_cast<long double>(a.Current) - b.Current));
    };
    std::vector<std::pair<TResultKind, std::optional<double>>> updates;
    const TIVPoint* voc = first([](const TIVPoint& p) { return p.Current > 0; });
    if (voc == &Points_.back()) updates.emplace_back(TResultKind::Voc, voc->Voltage);
    const TIVPoint* negativeCurrent = last([](const TIVPoint& p) { return p.Current < 0; });
    updates.emplace_back(TResultKind::Roc, voc && negativeCurrent
                                               ? std::optional(quotient(*voc, *negativeCurrent))
                                               : std::nullopt);
    const TIVPoint* isc = first([](const TIVPoint& p) { return p.Voltage > 0; });
    if (isc == &Points_.back()) updates.emplace_back(TResultKind::Isc, -isc->Current);
    const TIVPoint* negativeVoltage = last([](const TIVPoint& p) { return p.Voltage < 0; });
    if (!isc || !negativeVoltage) {
      updates.emplace_back(TResultKind::Rsc, std::nullopt);
    } else if (isc->Current != negativeVoltage->Current) {
      updates.emplace_back(TResultKind::Rsc, quotient(*isc, *negativeVoltage));
    }
    double pmax = 0;
    for (const TIVPoint& p : Points_) {
      if (p.Current < 0) pmax = std::max(pmax, std::fabs(static_cast<double>(PowerProduct(p))));
    }
    updates.emplace_back(TResultKind::Pmax, pmax);
    const long double incident = static_cast<long double>(0.1) * S_;  // W, at 0.1 W/cm^2
    updates.emplace_back(TResultKind::Eta, static_cast<double>(pmax * 100.0L / incident));
    return updates;
  }

 private:
  double S_;
  std::vector<TIVPoint> Points_;
};

// The record works a quotient out again only when its operands change. Points in any order,
// from a few voltages and currents so that signs, zeros and equal chord currents recur, must
// update the same kinds to the same values as the figures worked out afresh.
TEST(CellResults, CarriedOverFiguresEqualFiguresWorkedOutAfresh) {
  const std::vector<double> voltages = {-0.2, -0.1, -0.03, 0.0, 0.03, 0.1, 0.45, 0.6};
  const std::vector<double> currents = {-0.02, -0.01, -0.007, -1e-9, 0.0, 3e-9, 0.004, 0.01};
  std::mt19937 random(20261216);
  for (int sequence = 0; sequence < 800; ++sequence) {
    const double area = sequence % 2 == 0 ? 3 : 1e-4;  // cm^2
    TCellResults results(TCellParameters{.S = area});
    TFiguresFromScratch scratch(area);
    std::string points;
    for (int k = 0; k < 12; ++k) {
      const TIVPoint point{voltages[random() % voltages.size()],
                           currents[random() % currents.size()]};
      points.append("(").append(std::to_string(point.Voltage)).append(",");
      points.append(std::to_string(point.Current)).append(")");
      std::vector<std::pair<TResultKind, std::optional<double>>> got;
      for (const TResultKind kind : results.Accept(point)) {
        got.emplace_back(kind, results.Result(kind).Value);
      }
      ASSERT_EQ(got, scratch.Take(point)) << points;
    }
  }
}

// A record that takes its points for the figures alone (Take, then Settle) must fault at the same
// point with the same fault, and read the same as one that followed every point (Accept). The
// tiny area puts η's overflow within reach: Pmax of 20 W leaves η to the settling, 1e5 W works it
// out at the point, 1e6 W overflows it; 1e150 V at 1e200 A overflows the power itself.
TEST(CellResults, PointsTakenForTheFiguresAloneSettleAsAcceptedPointsLeaveThem) {
  const std::vector<double> voltages = {-0.2, -0.1, 0.0, 0.1, 0.6, -1e3, 1e3, 1e150};
  const std::vector<double> currents = {-0.02, -1e-9, 0.0, 3e-9, 0.01, -100, -1e3, -1e200};
  std::mt19937 random(20261217);
  int faults = 0;
  for (int sequence = 0; sequence < 3000; ++sequence) {
    const double area = std::array{3.0, 1e-4, 1e-300}[sequence % 3];  // cm^2
    // Half the sequences settle only at the end, where the left-over η matters.
    const bool settleEachPoint = sequence % 2 == 0;
    TCellResults accepted(TCellParameters{.S = area});
    TCellResults taken(TCellParameters{.S = area});
    std::string points;
    const auto same = [&] {
      for (const TResultKind kind : kResultOrder) {
        ASSERT_EQ(taken.Result(kind).Shown, accepted.Result(kind).Shown)
            << ResultName(kind) << points;
        ASSERT_EQ(taken.Result(kind).Value, accepted.Result(kind).Value)
            << ResultName(kind) << points;
      }
      ASSERT_EQ(taken.MaximumPowerPoint().has_value(), accepted.MaximumPowerPoint().has_value());
      if (accepted.MaximumPowerPoint()) {
        ASSERT_EQ(taken.MaximumPowerPoint()->Voltage, accepted.MaximumPowerPoint()->Voltage);
        ASSERT_EQ(taken.MaximumPowerPoint()->Current, accepted.MaximumPowerPoint()->Current);
      }
    };
    const auto faultOf = [](auto&& step) -> std::optional<TFaultKind> {
      try {
        step();
      } catch (const EMathError& error) {
        return error.Kind();
      }
      return std::nullopt;
    };
    std::optional<TFaultKind> fault;
    for (int k = 0; k < 12 && !fault; ++k) {
      const TIVPoint point{voltages[random() % voltages.size()],
                           currents[random() % currents.size()]};
      points.append(" (").append(std::to_string(point.Voltage)).append(",");
      points.append(std::to_string(point.Current)).append(")");
      fault = faultOf([&] { accepted.Accept(point); });
      ASSERT_EQ(faultOf([&] { taken.Take(point); }), fault) << points;
      if (settleEachPoint || fault) {
        taken.Settle();
        same();
      }
    }
    if (fault) {
      ++faults;
      continue;
    }
    const std::optional<TFaultKind> finish = faultOf([&] { accepted.Finish(); });
    ASSERT_EQ(faultOf([&] { taken.Finish(); }), finish) << points;
    same();
  }
  EXPECT_GT(faults, 100);  // the faults were reached, not only the plain points
}

// Points whose true |I*V| rounds to one double in double arithmetic and to the next one when
// rounded to extended first: the record must decide by the extended product. Where rounding twice
// lands above the double product and Pmax equals the double product, the point sets Pmax; where it
// lands below, onto Pmax itself, the point only ties it and the first point to reach it stays.
struct TDoubleRoundingRow {
  const char* Name;
  bool TwiceAbove;  // rounding twice lands above rounding once
};

class DoubleRounding : public testing::TestWithParam<TDoubleRoundingRow> {};

TEST_P(DoubleRounding, TheExtendedProductDecides) {
  const bool twiceAbove = GetParam().TwiceAbove;
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> volts(0.01, 1.5), amperes(1e-3, 1.0);
  for (int found = 0; found < 20;) {
    const TIVPoint point{volts(random), -amperes(random)};
    const double once = std::fabs(point.Voltage * point.Current);
    const double twice = std::fabs(static_cast<double>(PowerProduct(point)));
    if (twiceAbove ? !(once < twice) : !(once > twice)) continue;
    ++found;
    TCellResults results(DefaultCell());
    results.Accept({-1.0, twiceAbove ? -once : -twice});  // Pmax set by V = -1 V, exactly
    results.Accept(point);
    ASSERT_EQ(results.Result(TResultKind::Pmax).Value, twice)
        << point.Voltage << " " << point.Current;
    EXPECT_EQ(results.MaximumPowerPoint()->Voltage, twiceAbove ? point.Voltage : -1.0)
        << point.Voltage << " " << point.Current;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Products, DoubleRounding,
    testing::Values(TDoubleRoundingRow{"twice_above_sets_pmax", true},
                    TDoubleRoundingRow{"twice_onto_pmax_only_ties", false}),
    [](const testing::TestParamInfo<TDoubleRoundingRow>& info) { return info.param.Name; });

struct TFaultCase {
  const char* Name;
  std::vector<TIVPoint> Points;
  bool FaultInFinish;
  TFaultKind Kind;
};

class ResultFault : public testing::TestWithParam<TFaultCase> {};

// The fault is raised, and the record stays as the points before it left it: a point that faults
// changes nothing, though some of its results (Voc before Roc, Isc before Rsc) come before the
// fault.
TEST_P(ResultFault, RaisesTheFaultAndKeepsTheRecordOfTheWholePoints) {
  const TFaultCase& c = GetParam();
  TCellResults results(DefaultCell());
  TCellResults whole(DefaultCell());  // takes the points that did not fault
  try {
    for (std::size_t i = 0; i < c.Points.size(); ++i) {
      results.Accept(c.Points[i]);
      whole.Accept(c.Points[i]);
      ASSERT_TRUE(i + 1 < c.Points.size() || c.FaultInFinish) << "no fault at the last point";
    }
    results.Finish();
    FAIL() << "no fault";
  } catch (const EMathError& error) {
    EXPECT_EQ(error.Kind(), c.Kind);
  }
  for (const TResultKind kind : kResultOrder) {
    EXPECT_EQ(results.Result(kind).Shown, whole.Result(kind).Shown) << ResultName(kind);
    EXPECT_EQ(results.Result(kind).Value, whole.Result(kind).Value) << ResultName(kind);
  }
  EXPECT_EQ(results.MaximumPowerPoint().has_value(), whole.MaximumPowerPoint().has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ResultFault,
    testing::Values(
        // Chord currents 1e-320 apart: the inverse slope leaves the double range, at the point
        // that also sets Voc (Roc) and Isc (Rsc).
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

// Runs a whole sweep, puts its points through TCellResults in order as the window does, and keeps
// the last text of each kind.
std::map<TResultKind, std::string> LastTexts(const TCellParameters& p) {
  const testing_support::TSweepRecord record = testing_support::Record(RunSweep, p);
  EXPECT_FALSE(record.Fault.has_value());
  TCellResults results(p);
  std::map<TResultKind, std::string> texts;
  for (const TIVPoint& point : record.Points) {
    for (const TResultUpdate& u : Updates(results, results.Accept(point))) texts[u.Kind] = u.Text;
  }
  for (const TResultUpdate& u : Updates(results, results.Finish())) texts[u.Kind] = u.Text;
  return texts;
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

TEST(MaximumPowerPoint, DefaultCellIsAt530MillivoltsAnd4740Microamperes) {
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
