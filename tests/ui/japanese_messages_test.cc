// The window's Japanese for the reader's refusals and the fit's messages, made from the real
// refusals and messages, so that a message reworded there shows up here.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/fit.h"
#include "formats/measured_curve.h"
#include "ui/japanese_messages.h"

namespace ketrano {
namespace {

TEST(JapaneseMessages, EveryRefusalOfTheReaderIsWordedWithWhatItNames) {
  struct TRow {
    const char* Name;
    std::string Text;  // the file
    std::string Expected;
  };
  const std::vector<TRow> rows = {
      {"not_two_numbers", "0,-0.03\n0.3,-0.028\n0.5;abc\n",
       "cell.txt:3: 電圧と電流の二つの数ではありません: '0.5;abc'"},
      {"too_few_points", "0,-0.03\n0.6,0.02\n",
       "cell.txt: 点が 2 個では合わせられません (少なくとも 5 個要ります)"},
      {"no_points", "V,I\n", "cell.txt: 点が 0 個では合わせられません (少なくとも 5 個要ります)"},
      {"too_few_voltages", "0,-0.03\n0,-0.031\n0.6,0.02\n0.6,0.021\n0,-0.029\n",
       "cell.txt: 電圧が 2 通りでは合わせられません (少なくとも 3 通り要ります)"},
      {"zero_current_nearest_zero_volts", "-0.1,-0.031\n0.3,-0.028\n0,0\n0.5,-0.01\n0.6,0.02\n",
       "cell.txt:3: 0 V に最も近い点の電流が 0 で、電流の符号の向きが決まりません"},
      {"no_open_circuit", "0,-0.03\n0.1,-0.03\n0.3,-0.028\n0.5,-0.01\n0.6,-0.001\n",
       "cell.txt: 電流の符号が変わらないため、開放電圧がデータにありません"},
      {"current_falls_in_the_load_convention",
       "-0.2,0.5\n0.01,-0.03\n0.3,-0.028\n0.5,-0.01\n0.6,-0.02\n",
       "cell.txt: 0 V に最も近い点 (2 行目) の電流で決まる向き (発電中の電流が負) では、電圧が"
       "上がるにつれて電流が下がります"},
      {"current_falls_in_the_generator_convention",
       "-0.2,-0.5\n0.01,0.03\n0.3,0.028\n0.5,0.01\n0.6,0.02\n",
       "cell.txt: 0 V に最も近い点 (2 行目) の電流で決まる向き (短絡電流が正) では、電圧が上がる"
       "につれて電流が下がります"},
  };
  std::set<TCurveRefusal> kinds;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    try {
      ReadMeasuredCurve(row.Text, "cell.txt");
      ADD_FAILURE() << "accepted";
    } catch (const EMeasuredCurveError& error) {
      EXPECT_EQ(CurveRefusalText(error.Detail()), row.Expected) << error.what();
      kinds.insert(error.Detail().Kind);
    }
  }
  EXPECT_EQ(kinds.size(), 6u) << "a row for every kind of refusal";
}

// A request the fit takes: a few points of a curve.
TFitRequest GoodRequest() {
  TFitRequest request;
  request.S = 1;
  request.T = 300;
  for (int i = 0; i < 8; ++i) request.Points.push_back({0.1 * i, -0.03 + 0.004 * i * i});
  return request;
}

TEST(JapaneseMessages, EveryRefusalOfTheFitIsWordedWithWhatItNames) {
  using TChange = std::function<void(TFitRequest&)>;
  struct TRow {
    const char* Name;
    TChange Change;
    std::string Expected;
  };
  const std::vector<TRow> rows = {
      {"no_area", [](TFitRequest& r) { r.S = 0; }, "S が正の有限な値ではありません: 0"},
      {"infinite_temperature", [](TFitRequest& r) { r.T = HUGE_VAL; },
       "T が正の有限な値ではありません: inf"},
      {"point_not_finite", [](TFitRequest& r) { r.Points[2] = {HUGE_VAL, 0.25}; },
       "有限でない点があります: inf V, 0.25 A"},
      {"fixed_outside_the_range",
       [](TFitRequest& r) { r.Fixed[static_cast<std::size_t>(TFitParameter::Rs)] = -1; },
       "固定した Rs = -1 が合わせ込みの範囲の外です: Rs from 0 to 1e9 ohm"},
      {"too_few_points", [](TFitRequest& r) { r.Points.resize(4); },
       "点が 4 個では、求める 5 個のパラメータに足りません"},
      {"one_voltage",
       [](TFitRequest& r) {
         for (TIVPoint& p : r.Points) p.Voltage = 0.3;
       },
       "点の電圧が一通りしかありません"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TFitRequest request = GoodRequest();
    row.Change(request);
    try {
      FitCurve(request);
      ADD_FAILURE() << "no refusal";
    } catch (const EFitError& error) {
      EXPECT_EQ(FitErrorText(error.what()), row.Expected) << error.what();
    }
  }
  // A message of no known pattern still reaches the window in Japanese.
  EXPECT_EQ(FitErrorText("a message the fit does not give yet"),
            "合わせ込みが要求を受け付けませんでした");
  EXPECT_EQ(FitErrorText("S must be positive and finite"),
            "合わせ込みが要求を受け付けませんでした")
      << "a pattern matches only whole";
}

TEST(JapaneseMessages, WhyTheFitStoppedIsWordedToo) {
  EXPECT_EQ(FitProblemText("no convergence in 200 iterations"), "反復 200 回で打ち切りました");
  // Ceres Solver's own reasons.
  EXPECT_EQ(FitProblemText("Residual and Jacobian evaluation failed."),
            "最適化の計算が途中で止まりました");
}

}  // namespace
}  // namespace ketrano
