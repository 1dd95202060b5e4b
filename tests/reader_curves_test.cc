// Each kind of file the reader takes (tests/data/reader_curves/), read with ketrano-cli's options
// for it and fitted on the fit's road, against SciPy's least-squares optimum of the same points
// (tests/data/reader_curves_optimum.csv, made by make_reader_curves.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/fit_output.h"
#include "report/fit_report.h"

namespace ketrano {
namespace {

std::string FileText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The fields of a line of the reference table: split at commas outside double quotes.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

struct TOptimum {
  std::string File, Curve, Options, S, T, Held;
  std::map<std::string, double> Values, Errors;
  double Rmse = 0;
};

constexpr TParameterId kFitted[] = {TParameterId::Jo, TParameterId::Jph, TParameterId::Rs,
                                    TParameterId::Rsh, TParameterId::n};
constexpr const char* kSymbols[] = {"Jo", "Jph", "Rs", "Rsh", "n"};

std::vector<TOptimum> Optima() {
  std::istringstream table(FileText(KETRANO_TEST_DATA_DIR "/reader_curves_optimum.csv"));
  std::vector<TOptimum> optima;
  std::string line;
  bool header = true;
  while (std::getline(table, line)) {
    if (line.starts_with("#")) continue;
    if (std::exchange(header, false)) continue;
    const std::vector<std::string> f = Fields(line);
    if (f.size() != 17) ADD_FAILURE() << "a row of 17 fields: " << line;
    if (f.size() != 17) continue;
    TOptimum o{f[0], f[1], f[2], f[3], f[4], f[5], {}, {}, std::stod(f[16])};
    for (std::size_t k = 0; k < 5; ++k) {
      o.Values[kSymbols[k]] = std::stod(f[6 + k]);
      o.Errors[kSymbols[k]] = f[11 + k].empty() ? 0 : std::stod(f[11 + k]);
    }
    optima.push_back(std::move(o));
  }
  return optima;
}

// The command of `ketrano-cli --fit FILE OPTIONS --S S --T T`.
TCommand CommandOf(const TOptimum& o) {
  std::vector<std::string> words = {"ketrano-cli", "--fit", o.File, "--S", o.S, "--T", o.T};
  std::istringstream options(o.Options);
  for (std::string word; options >> word;) words.push_back(word);
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  const TParsedArguments parsed = ParseArguments(static_cast<int>(argv.size()), argv.data());
  const TCommand* command = std::get_if<TCommand>(&parsed);
  if (!command) ADD_FAILURE() << "the options are refused: " << o.Options;
  return command ? *command : TCommand{};
}

TEST(ReaderCurves, EachKindOfFileIsReadAndFittedAtTheIndependentOptimum) {
  const std::vector<TOptimum> optima = Optima();
  // Every kind, each scan of the file of two.
  ASSERT_EQ(optima.size(), 13u);
  for (const TOptimum& o : optima) {
    SCOPED_TRACE(o.Curve);
    const TCommand command = CommandOf(o);
    const std::string text = FileText(KETRANO_TEST_DATA_DIR "/reader_curves/" + o.File);
    ASSERT_FALSE(text.empty());
    const std::vector<TFitCurve> curves = FitCurvesOfText(text, o.File, command.Reading);
    const auto curve = std::ranges::find(curves, o.Curve, &TFitCurve::Name);
    ASSERT_NE(curve, curves.end()) << "no curve of that name";
    ASSERT_FALSE(curve->Refusal) << *curve->Refusal;
    EXPECT_EQ(curve->Dark, o.Held == "Jph");
    const TFitReport report = FitMeasuredCurve(*curve, o.File, FitAskedBy(command), FitCurve);
    ASSERT_TRUE(report.Fit) << report.Error->Message;
    ASSERT_FALSE(report.Error) << report.Error->Message;
    EXPECT_EQ(report.DarkHeld, o.Held == "Jph");
    // As low a sum of squares as SciPy's, to the solvers' last digits.
    EXPECT_LE(report.Fit->Rmse, o.Rmse * (1 + 1e-7));
    EXPECT_GE(report.Fit->Rmse, o.Rmse * (1 - 1e-7));
    // The same optimum: each parameter within a hundredth of its standard error (a held one
    // exactly).
    const TParameterValues& values = report.Fit->Values;
    for (std::size_t k = 0; k < std::size(kSymbols); ++k) {
      EXPECT_NEAR(values[kFitted[k]], o.Values.at(kSymbols[k]), 0.01 * o.Errors.at(kSymbols[k]))
          << kSymbols[k];
    }
  }
}

}  // namespace
}  // namespace ketrano
