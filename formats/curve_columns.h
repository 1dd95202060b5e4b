#pragma once
// The curves the window's exports carry beside the accepted points (the clipboard's text and the
// CSV): measured curves with their fitted currents, kept runs and a family of exact curves, each
// as columns of voltage and current. The words of their headers, in ASCII for the CSV and in
// Japanese for the clipboard, are one table by the kind of curve.

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_model.h"

namespace ketrano {

// A measured curve that the window shows beside the accepted points.
struct TMeasuredColumns {
  std::vector<TIVPoint> Points;        // in the file's order, currents in Ketrano's convention
  std::vector<double> FittedCurrents;  // empty, or the fitted cell's current [A] at each point
};

enum class TCurveKind { Measured, Kept, Family };

// One curve beside the accepted points.
struct TCurveColumns {
  TCurveKind Kind = TCurveKind::Measured;
  // UTF-8, as the legend names the curve; the headers carry it when two or more curves stand
  // beside the points, so that each column tells its curve.
  std::string Name;
  std::vector<TIVPoint> Points;
  std::vector<double> FittedCurrents;  // a measured curve's after a fit: one per point
};

// The columns of one measured curve without a name; none when it has no points.
std::vector<TCurveColumns> CurveColumnsOf(const TMeasuredColumns& measured);

// The header words of a kind's columns: voltage, current and the fitted current.
struct TCurveColumnWords {
  TCurveKind Kind;
  std::array<std::string_view, 3> Csv;
  std::array<std::string_view, 3> Clipboard;
};
inline constexpr std::array<TCurveColumnWords, 3> kCurveColumnWords = {{
    {TCurveKind::Measured,
     {"measured_voltage_V", "measured_current_A", "fitted_current_A"},
     {"測定電圧 [V]", "測定電流 [A]", "合わせた電流 [A]"}},
    {TCurveKind::Kept,
     {"kept_voltage_V", "kept_current_A", ""},
     {"残した曲線の電圧 [V]", "残した曲線の電流 [A]", ""}},
    {TCurveKind::Family,
     {"family_voltage_V", "family_current_A", ""},
     {"曲線群の電圧 [V]", "曲線群の電流 [A]", ""}},
}};

enum class TColumnWords { Csv, Clipboard };

// Every curve's header cells in order: its kind's words, followed by " (name)" when there are two
// or more curves.
std::vector<std::string> CurveHeaderCells(const std::vector<TCurveColumns>& curves,
                                          TColumnWords words);
// Row `row` of every curve's columns, its numbers written by `number`: empty cells past a
// curve's last point.
std::vector<std::string> CurveRowCells(const std::vector<TCurveColumns>& curves, std::size_t row,
                                       const std::function<std::string(double)>& number);
// The most points of any curve.
std::size_t CurveRows(const std::vector<TCurveColumns>& curves);

}  // namespace ketrano
