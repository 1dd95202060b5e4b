#pragma once
// The curves the window shows beside its run, as plain values (no widget): the measured curves
// opened from files, the runs kept on the chart, and the family of exact curves; which measured
// curve the fit works on; and from these the chart's curves (TChartCurves) and the exports'
// columns.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "chart/chart_curves.h"
#include "core/cell_model.h"
#include "core/parameters.h"
#include "formats/curve_columns.h"
#include "ui/curve_family.h"

namespace ketrano {

// A measured curve as read from its file.
struct TOpenedCurve {
  // Absolute, with the curve's label among its file's: a file opened again replaces its curves.
  std::string Path;
  std::string Name;  // the legend's: the file's name, with the curve's label
  std::vector<TIVPoint> Points;  // V [V], I [A] in Ketrano's convention
  bool Dark = false;             // the reader's: a fit holds Jph at 0
};

struct TShownMeasured {
  std::string Path;
  std::string Name;
  TMeasuredColumns Columns;           // the points and, after a fit, the fitted currents
  std::vector<TIVPoint> FittedLine;   // the fitted cell's curve; empty until a fit
  std::size_t Style = 0;              // kept while it is shown, so that its look never changes
  bool Dark = false;                  // the reader's: a fit holds Jph at 0
};

struct TKeptRun {
  std::vector<TIVPoint> Points;
  TParameterTexts Texts;  // the run's input texts
};

inline constexpr std::size_t kMostMeasuredCurves = kCurveStyleCount;
inline constexpr std::size_t kMostKeptRuns = kCurveStyleCount;
// The kept runs' and the family's first colour: blue, so that the first of them is not taken for
// the first measured curve's green fitted line.
inline constexpr std::size_t kLineStyleOffset = 1;

// The red line's legend while kept runs stand beside it.
inline constexpr const char* kRunLegend = "今の曲線";

// A kept run's legend: its number, and the texts of the parameters in which it differs from the
// run of the red line ("残した曲線 1: Rs = 0.5、n = 1.2"); a number text longer than
// kLegendDigits significant digits is shown rounded to them (a fit's "1.3994899864084702" as
// "1.39949"), so that the legend's line stays readable.
inline constexpr int kLegendDigits = 6;
std::string KeptRunLegend(std::size_t number, const TParameterTexts& kept,
                          const TParameterTexts& run, const TDecimalSeparator& separator);

class TCurveSet {
 public:
  const std::vector<TShownMeasured>& Measured() const { return Measured_; }
  const std::vector<TKeptRun>& Kept() const { return Kept_; }
  const std::vector<TFamilyCurve>& Family() const { return Family_; }

  // Adds the curves in their order, after those shown; a file shown already is replaced and
  // becomes the last opened, in its style. Raises std::runtime_error with the Japanese reason,
  // and changes nothing, when more than kMostMeasuredCurves would be shown.
  void AddMeasured(const std::vector<TOpenedCurve>& curves);
  // A click on a measured curve's legend line: chooses it, or takes back the choice of it.
  void Choose(std::size_t index);
  std::optional<std::size_t> Chosen() const { return Chosen_; }
  // The curve the fit works on: the chosen one, else the last opened.
  std::optional<std::size_t> Target() const;
  // A fit of a curve: the fitted current at each of its points, and the fitted cell's curve.
  void SetFit(std::size_t index, std::vector<double> fittedCurrents,
              std::vector<TIVPoint> fittedLine);
  // "測定データを消す": the chosen curve, or every curve when none is chosen.
  void RemoveMeasured();

  // "この曲線を残す": keeps a run beside the next ones. Raises std::runtime_error with the
  // Japanese reason, and keeps nothing, beyond kMostKeptRuns.
  void Keep(std::vector<TIVPoint> points, const TParameterTexts& texts);
  // A family in place of the one shown.
  void SetFamily(std::vector<TFamilyCurve> family) { Family_ = std::move(family); }
  // "残した曲線と曲線群を消す".
  void RemoveKeptAndFamily();
  // "クリア": everything.
  void Clear();

  // What the chart draws; `run` is the red line's input texts, which the kept runs' legends are
  // told apart from, written with `separator`.
  TChartCurves ChartCurves(const TParameterTexts& run, const TDecimalSeparator& separator) const;
  // The exports' columns, in the chart's order: the measured curves, the kept runs, the family.
  std::vector<TCurveColumns> Columns(const TParameterTexts& run,
                                     const TDecimalSeparator& separator) const;

 private:
  std::vector<TShownMeasured> Measured_;
  std::optional<std::size_t> Chosen_;
  std::vector<TKeptRun> Kept_;
  std::vector<TFamilyCurve> Family_;
};

}  // namespace ketrano
