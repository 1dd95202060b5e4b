// The window's Japanese for the reader's refusals and the fit's messages, made from the real
// refusals and messages, so that a message reworded there shows up here.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <algorithm>
#include <set>
#include <string>
#include <utility>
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

// Feeds tables of faulty or unusual input to the curve reader, the fit, the parameter file reader
// and the cell translation, and compares the Japanese for each outcome with a complete expected
// sentence. The two readers throw errors whose Detail() carries a kind and the named values, and
// the wording is made from those. The fit's errors are worded from their English what() text, so
// that text is part of what these tests hold fixed. The translation throws nothing here: its
// refusal comes back in the result. Where outcomes have kinds, a set gathers the ones met, and its
// size at the end shows whether the table covers them.
TEST(JapaneseMessages, EveryRefusalOfTheReaderIsWordedWithWhatItNames) {
  TCurveReadOptions columns;
  // Asks for a column Id that the no_such_column row's header "V;I" does not have.
  columns.Columns = ParseColumnChoice("V,Id");
  TCurveReadOptions curves;
  curves.CurveColumn = ParseColumnRef("c");
  std::string disagreeing = "c,a,b\n";
  // Under the header c,a,b no name tells voltage from current, so only the shape can. Curve A
  // holds (v, i) and curve B the same pairs as (i, v), for example k = 3 gives
  // "A,0.300000,0.000000" and "B,0.000000,0.300000". Each curve then points to the opposite column
  // as the voltage.
  for (int k = 0; k < 6; ++k) {  // a diode's bend, then the same with its columns swapped
    const std::string v = std::to_string(0.1 * k), i = std::to_string(-1 + std::exp(k - 3.0));
    disagreeing += "A," + v + "," + i + "\nB," + i + "," + v + "\n";
  }
  struct TRow {
    const char* Name;
    std::string Text;  // the file
    // Empty options leave the reader to find the columns itself.
    TCurveReadOptions Options;
    std::string Expected;
  };
  // Each text must get past the other checks to reach its own. The too_few_voltages row has five
  // points, enough for the minimum, but only the voltages 0 and 0.6. In comma_ambiguous,
  // "0,5,-0,03" splits into four cells under a header of two. A refusal about one line names it,
  // as in "cell.txt:3:", while one about a whole curve gives the file alone, or the file and the
  // curve's name.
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
      // Not fatal, so the remaining rows still run when one file is accepted.
      ADD_FAILURE() << "accepted";
    } catch (const EMeasuredCurveError& error) {
      // The reader's own message is printed only on a mismatch, to show which refusal really came.
      EXPECT_EQ(CurveRefusalText(error.Detail()), row.Expected) << error.what();
      kinds.insert(error.Detail().Kind);
    }
  }
  // Nine rows give seven kinds, since three of them are the same refusal of too few points. The
  // number is written by hand: a new kind needs both a row and a higher count here.
  EXPECT_EQ(kinds.size(), 7u) << "a row for every kind of refusal";
}

// A request the fit takes: a few points of a curve.
TFitRequest GoodRequest() {
  TFitRequest request;
  request.S = 1;
  request.T = 300;
  // Eight points from 0 to 0.7 V, with the current crossing zero between i = 2 (-0.014) and i = 3
  // (0.006). That is more than the five parameters need, so a row that breaks something else is
  // not refused for its number of points.
  for (int i = 0; i < 8; ++i) request.Points.push_back({0.1 * i, -0.03 + 0.004 * i * i});
  return request;
}

// Each kind of the reader's notes, with the fields it names; made from real files where one
// file shows the kind, so that a note whose fields change shows up here.
TEST(JapaneseMessages, EveryNoteOfTheReaderIsWordedWithWhatItNames) {
  struct TRow {
    const char* Name;
    std::string Text;  // the file
    TCurveNoteKind Kind;
    std::string Expected;
  };
  std::string dark = "V,I\n";
  for (int k = 0; k < 6; ++k) {
    const double v = 0.1 * k;
    // A diode without photocurrent: no current is negative, so no point delivers power.
    // std::to_string keeps six decimals, so the rows at 0 and 0.1 V both read 0.000000 and the
    // last, at 0.5 V, is about 0.225.
    dark += std::to_string(v) + "," + std::to_string(1e-9 * (std::exp(v / 0.026) - 1)) + "\n";
  }
  const std::vector<TRow> rows = {
      {"skipped_after_data", "0,-0.03\n0.2,-0.029\n0.4,-0.02\n0.5,-0.01\n0.6,0.02\nT = 25.1\n",
       TCurveNoteKind::SkippedAfterData,
       "cell.txt:6: データではない行を、その後の行とともに読み飛ばしました: 'T = 25.1'"},
      {"decimal_commas", "0;-0,03\n0,2;-0,029\n0,4;-0,02\n0,5;-0,01\n0,6;0,02\n",
       TCurveNoteKind::DecimalCommas, "cell.txt:1: この行から、数を小数点のコンマで読みました"},
      {"columns_from_header",
       "t,V,I\n0,0,-0.03\n1,0.2,-0.029\n2,0.4,-0.02\n3,0.5,-0.01\n4,0.6,0.02\n",
       TCurveNoteKind::ColumnsFromHeader,
       "cell.txt:1: 見出しのとおり、電圧を 2 列目、電流を 3 列目から読みました"},
      {"units", "V (mV),I (mA/cm2)\n0,-30\n200,-29\n400,-20\n500,-10\n600,20\n",
       TCurveNoteKind::Units,
       "cell.txt:1: 電圧を mV、電流を mA/cm² として読みました (電流は 1 cm² あたりで、S を掛けて "
       "A にします)"},
      {"turns_back",
       "0,-0.03\n0.2,-0.029\n0.4,-0.02\n0.5,-0.01\n0.6,0.02\n0.5,-0.01\n0.4,-0.02\n0.2,-0.029\n"
       "0.1,-0.03\n0,-0.03\n",
       TCurveNoteKind::TurnsBack,
       "cell.txt:6: 電圧が折り返すので、掃引ごとに別の曲線として読みました"},
      {"no_open_circuit", "0,-0.03\n0.1,-0.0299\n0.2,-0.029\n0.3,-0.025\n0.4,-0.02\n",
       TCurveNoteKind::NoOpenCircuit,
       "cell.txt: 電流が負から 0 以上に変わらず、曲線が開放電圧に届かないので、測定の Voc と FF は"
       "ありません"},
      {"dark", dark, TCurveNoteKind::Dark,
       "cell.txt: 暗状態の曲線です (電力を出す点がなく、0 V での電流は雑音の範囲で 0 です)"},
  };
  std::set<TCurveNoteKind> seen;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const TMeasuredCurves read = ReadMeasuredCurves(row.Text, "cell.txt");
    const std::vector<TCurveNote>& notes = read.Notes;
    // Looks the note up by its kind, so other notes the same file may give do not disturb the row.
    const auto note = std::ranges::find(notes, row.Kind, &TCurveNote::Kind);
    // Fatal, because the next line dereferences the iterator and must not do so at the end of the
    // list.
    ASSERT_NE(note, notes.end()) << "the file gives no note of this kind";
    EXPECT_EQ(CurveNoteText(*note), row.Expected) << CurveNoteMessage(*note);
    seen.insert(row.Kind);
  }
  // The kinds no small file shows alone, from their fields.
  const auto note = [](TCurveNoteKind kind, std::string file, std::size_t line) {
    TCurveNote n;
    n.Kind = kind;
    n.File = std::move(file);
    n.Line = line;
    return n;
  };
  TCurveNote swapped = note(TCurveNoteKind::ColumnsSwapped, "cell.txt", 0);
  swapped.VoltageColumn = 2;
  swapped.CurrentColumn = 1;
  EXPECT_EQ(CurveNoteText(swapped),
            "cell.txt: 電圧を 2 列目、電流を 1 列目から読みました (逆に読むと、電流がどのダイオードに"
            "もない曲がり方をします)");
  const TCurveNote block = note(TCurveNoteKind::NewCurve, "cell.txt", 9);
  EXPECT_EQ(CurveNoteText(block), "cell.txt:9: データの後の見出しから、別の曲線として読みました");
  TCurveNote varies = note(TCurveNoteKind::ConditionVaries, "long.csv", 14);
  varies.Curve = "c2";
  // Quoted brings its own quotation marks, while Value is given bare and gets its marks from the
  // wording.
  varies.Quoted = "'310'";
  varies.Condition = "T";
  varies.Value = "300";
  EXPECT_EQ(CurveNoteText(varies),
            "long.csv (c2):14: T の値 '310' が曲線の最初の値 '300' と違います。最初の値を使います");
  // Notes built by hand are not entered by the loop above, so their kinds are added here; seven
  // from files and these three make ten.
  for (const TCurveNoteKind kind : {TCurveNoteKind::ColumnsSwapped, TCurveNoteKind::NewCurve,
                                    TCurveNoteKind::ConditionVaries}) {
    seen.insert(kind);
  }
  EXPECT_EQ(seen.size(), 10u) << "every kind of note has its row";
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
         // All eight points stay, so the refusal is for the single voltage and not for too few
         // points.
         for (TIVPoint& p : r.Points) p.Voltage = 0.3;
       },
       "点の電圧が一通りしかありません"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // A fresh request for each row, so that one row's change cannot cause the next row's refusal.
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
  // Without a value after it, as in the no_area row's ": 0", the text gets the general sentence
  // and not one with a gap where the value belongs.
  EXPECT_EQ(FitErrorText("S must be positive and finite"),
            "合わせ込みが要求を受け付けませんでした")
      << "a pattern matches only whole";
}

TEST(JapaneseMessages, WhyTheFitStoppedIsWordedToo) {
  // The count in the English text is carried over into the Japanese.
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
  // Apart from the first two, each row changes one place in a start file and leaves it valid JSON;
  // parameters_not_an_object moves the old object under "other" for that reason. The text of
  // not_json is 9 bytes long, so byte 10 is where its end was met.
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
  // The values go by position, in the order S, Jo, Jph, Rs, Rsh, n, T.
  const TCellParameters cell{1, 1e-12, 0.035, 0.5, 5000, 1.3, 298};
  using TChange = std::function<void(TCellParameters&, TDeSotoCoefficients&, TConditions&)>;
  struct TRow {
    const char* Name;
    TChange Change;
    std::string Expected;
  };
  const double inf = HUGE_VAL;
  // The first ten rows spoil one input each; the last three pass the input checks with positive,
  // finite values and fail only in the computed result. The wording for the reference Rsh asks
  // only that it be positive, unlike those for T and Jo, which also ask for a finite value.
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
         // The photocurrent grows with the irradiance, so two finite inputs give a product beyond
         // the largest double, about 1.8e308.
         r.Jph = 1e308;
         t.Irradiance = 1e10;
       },
       "この条件での Jph が有限な値になりません"},
      {"saturation_current", [](auto&, auto&, TConditions& t) { t.Temperature = 1e-300; },
       "この条件での Jo が数の範囲を外れます"},
      {"shunt",
       [](TCellParameters& r, auto&, TConditions& t) {
         // The shunt resistance goes inversely with the irradiance, so a tiny irradiance drives it
         // past the range of a double.
         r.Rsh = 1e308;
         t.Irradiance = 1e-10;
       },
       "この条件での Rsh が数の範囲を外れます"},
  };
  std::set<TTranslationRefusal> kinds;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // Copies, so each row starts again from the same cell, default coefficients and standard
    // conditions.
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
  // Compared with the list of refusals itself, so a kind added to that list fails here until it
  // has a row.
  EXPECT_EQ(kinds.size(), kTranslationRefusals.size()) << "a row for every kind of refusal";
}

}  // namespace
}  // namespace ketrano
