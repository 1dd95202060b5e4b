// The window's Japanese for the reader's refusals and the fit's messages, made from the real
// refusals and messages, so that a message reworded there shows up here.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/fit.h"
#include "core/desoto_translation.h"
#include "core/parameters.h"
#include "formats/measured_curve.h"
#include "formats/parameter_file.h"
#include "tests/support/parameter_files.h"
#include "ui/japanese_messages.h"

namespace ketrano {
namespace {

TEST(JapaneseMessages, EveryRefusalOfTheReaderIsWordedWithWhatItNames) {
  TCurveReadOptions columns;
  columns.Columns = ParseColumnChoice("V,Id");
  TCurveReadOptions curves;
  curves.CurveColumn = ParseColumnRef("c");
  std::string disagreeing = "c,a,b\n";
  for (int k = 0; k < 6; ++k) {  // a diode's bend, then the same with its columns swapped
    const std::string v = std::to_string(0.1 * k), i = std::to_string(-1 + std::exp(k - 3.0));
    disagreeing += "A," + v + "," + i + "\nB," + i + "," + v + "\n";
  }
  struct TRow {
    const char* Name;
    std::string Text;  // the file
    TCurveReadOptions Options;
    std::string Expected;
  };
  const std::vector<TRow> rows = {
      {"not_two_numbers", "0,-0.03\n0.3,-0.028\n0.5;abc\n0.6,0.02\n", {},
       "cell.txt:3: 電圧と電流の二つの数ではありません: '0.5;abc'"},
      {"too_few_points", "0,-0.03\n0.6,0.02\n", {},
       "cell.txt: 点が 2 個では合わせられません (少なくとも 5 個要ります)"},
      {"no_points", "V,I\n", {}, "cell.txt: 点が 0 個では合わせられません (少なくとも 5 個要ります)"},
      {"too_few_points_in_one_of_several_curves", "c,V,I\nA,0,-0.03\nA,0.6,0.02\n", curves,
       "cell.txt (A): 点が 2 個では合わせられません (少なくとも 5 個要ります)"},
      {"too_few_voltages", "0,-0.03\n0,-0.031\n0.6,0.02\n0.6,0.021\n0,-0.029\n", {},
       "cell.txt: 電圧が 2 通りでは合わせられません (少なくとも 3 通り要ります)"},
      {"sign_unclear", "-0.2,0.5\n0.01,-0.03\n0.3,-0.028\n0.5,-0.01\n0.6,-0.02\n", {},
       "cell.txt: 電圧が上がるにつれて電流が上がるとも下がるとも言えず、電流の符号の向きが決まり"
       "ません"},
      {"columns_unclear", disagreeing, curves,
       "cell.txt: どの列が電圧かについて曲線の形が食い違います。電圧と電流を名付けた見出しか、列"
       "の指定が要ります"},
      {"no_such_column", "V;I\n0;-0.03\n", columns, "cell.txt:1: 列 'Id' がありません: 'V;I'"},
      {"comma_ambiguous", "U,I\n0,5,-0,03\n", {},
       "cell.txt:2: 1 行目の見出しは 2 列ですが、この行は 4 列です: '0,5,-0,03' (小数点のコンマは、"
       "セミコロンかタブで区切った行でだけ読めます)"},
  };
  std::set<TCurveRefusal> kinds;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    try {
      ReadMeasuredCurves(row.Text, "cell.txt", row.Options);
      ADD_FAILURE() << "accepted";
    } catch (const EMeasuredCurveError& error) {
      EXPECT_EQ(CurveRefusalText(error.Detail()), row.Expected) << error.what();
      kinds.insert(error.Detail().Kind);
    }
  }
  EXPECT_EQ(kinds.size(), 7u) << "a row for every kind of refusal";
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

TEST(JapaneseMessages, EveryRefusalOfAParameterFileIsWordedWithWhatItNames) {
  const auto replaced = test::StartParameterFileWith;
  struct TRow {
    const char* Name;
    std::string Text;
    std::string Expected;
  };
  const std::vector<TRow> rows = {
      {"not_json", "{\"format\"", "set.json: JSON として読めません (10 バイト目)"},
      {"not_a_parameter_file", "{}", "set.json: Ketrano のパラメータファイルではありません"},
      {"no_version", replaced("\"version\": 1", "\"version\": \"1\""),
       "set.json: 版の番号がありません"},
      {"version_2", replaced("\"version\": 1", "\"version\": 2"),
       "set.json: 版 2 のパラメータファイルは読めません (読めるのは版 1)"},
      {"parameters_not_an_object",
       replaced("\"parameters\": {", "\"parameters\": \"none\", \"other\": {"),
       "set.json: パラメータがありません"},
      {"missing_text", replaced("\"Jo\": \"1e-13\",", ""), "set.json: Jo の値がありません"},
      {"not_text", replaced("\"T\": \"300\"", "\"T\": null"),
       "set.json: T の値が文字列ではありません"},
      {"unknown_name", replaced("\"S\"", "\"A\": \"1\", \"S\""),
       "set.json: A というパラメータはありません"},
  };
  std::set<TParameterFileRefusal> kinds;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    try {
      ReadParameterFile(row.Text, "set.json");
      ADD_FAILURE() << "read";
    } catch (const EParameterFileError& error) {
      EXPECT_EQ(ParameterFileRefusalText(error.Detail()), row.Expected) << error.what();
      kinds.insert(error.Detail().Kind);
    }
  }
  EXPECT_EQ(kinds.size(), 8u) << "a row for every kind of refusal";
}

TEST(JapaneseMessages, EveryRefusalOfTheTranslationIsWorded) {
  const TCellParameters cell{1, 1e-12, 0.035, 0.5, 5000, 1.3, 298};
  using TChange = std::function<void(TCellParameters&, TDeSotoCoefficients&, TConditions&)>;
  struct TRow {
    const char* Name;
    TChange Change;
    std::string Expected;
  };
  const double inf = HUGE_VAL;
  const std::vector<TRow> rows = {
      {"irradiance", [](auto&, auto&, TConditions& t) { t.Irradiance = 0; },
       "照度 G は正の有限な値でなければなりません"},
      {"temperature", [](auto&, auto&, TConditions& t) { t.Temperature = -1; },
       "温度 T は正の有限な値でなければなりません"},
      {"reference_irradiance", [](auto&, TDeSotoCoefficients& c, auto&) { c.ReferenceIrradiance = 0; },
       "基準の照度は正の有限な値でなければなりません"},
      {"reference_temperature", [](TCellParameters& r, auto&, auto&) { r.T = 0; },
       "基準のセルの T は正の有限な値でなければなりません"},
      {"reference_photocurrent", [inf](TCellParameters& r, auto&, auto&) { r.Jph = inf; },
       "基準のセルの Jph は有限な値でなければなりません"},
      {"reference_saturation_current", [](TCellParameters& r, auto&, auto&) { r.Jo = 0; },
       "基準のセルの Jo は正の有限な値でなければなりません"},
      {"reference_shunt", [](TCellParameters& r, auto&, auto&) { r.Rsh = 0; },
       "基準のセルの Rsh は正でなければなりません"},
      {"alpha", [inf](auto&, TDeSotoCoefficients& c, auto&) { c.Alpha = inf; },
       "係数 α は有限な値でなければなりません"},
      {"band_gap", [](auto&, TDeSotoCoefficients& c, auto&) { c.BandGap = 0; },
       "バンドギャップは正の有限な値でなければなりません"},
      {"band_gap_slope", [inf](auto&, TDeSotoCoefficients& c, auto&) { c.BandGapSlope = inf; },
       "バンドギャップの温度係数は有限な値でなければなりません"},
      {"photocurrent",
       [](TCellParameters& r, auto&, TConditions& t) {
         r.Jph = 1e308;
         t.Irradiance = 1e10;
       },
       "この条件での Jph が有限な値になりません"},
      {"saturation_current", [](auto&, auto&, TConditions& t) { t.Temperature = 1e-300; },
       "この条件での Jo が数の範囲を外れます"},
      {"shunt",
       [](TCellParameters& r, auto&, TConditions& t) {
         r.Rsh = 1e308;
         t.Irradiance = 1e-10;
       },
       "この条件での Rsh が数の範囲を外れます"},
  };
  std::set<TTranslationRefusal> kinds;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TCellParameters reference = cell;
    TDeSotoCoefficients coefficients;
    TConditions target = kStandardTestConditions;
    row.Change(reference, coefficients, target);
    const TTranslation translation = TranslateCell(reference, coefficients, target);
    ASSERT_FALSE(translation.Cell) << "translated";
    EXPECT_EQ(TranslationRefusalText(translation.Refusal), row.Expected)
        << RefusalMessage(translation.Refusal);
    kinds.insert(translation.Refusal);
  }
  EXPECT_EQ(kinds.size(), kTranslationRefusals.size()) << "a row for every kind of refusal";
}

}  // namespace
}  // namespace ketrano
