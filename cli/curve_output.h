#pragma once
// ketrano-cli --curve and --curve-file: the exact curve of the cell given by the options, every
// row of the parameter table's exact road, at chosen voltages, as CSV: voltage_V,current_A, each
// the shortest text that reads back to its double. The voltages are a range START:STOP:STEP or
// a file of one voltage a line.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/cell_curve.h"
#include "core/parameter_table.h"
#include "core/parameters.h"
#include "report/exact_rows.h"

namespace ketrano {

// Voltages a curve may have: a million lines of CSV are some 40 MB.
inline constexpr std::size_t kMaxCurveVoltages = 10'000'000;
// The bytes a file of voltages may hold: far more than kMaxCurveVoltages short lines.
inline constexpr std::size_t kMaxCurveFileBytes = std::size_t{1} << 30;

// START, START + STEP, START + 2 STEP, ... up to STOP (STOP itself where it lies on the grid to
// within a billionth of a step), each voltage formed from START and its index, so that no
// rounding accumulates. Where START and STEP are decimals of at most 15 places whose digits
// fit a double's integers, as typed ranges are, each voltage is the double nearest the decimal
// START + k STEP: -0.2:0.8:0.25 gives 0.05, not the 0.04999999999999999 of -0.2 + 0.25.
struct TVoltageRange {
  double Start = 0;  // V
  double Stop = 0;   // V
  double Step = 0;   // V, nonzero, of the sign of STOP - START
  std::size_t Count = 0;
  // 10^d for the decimal places d, 0 where there is none; START and STEP in units of 10^-d V.
  double Scale = 0;
  double StartUnits = 0;
  double StepUnits = 0;
  double operator[](std::size_t k) const;
};

// "START:STOP:STEP", three numbers read as the window reads its fields with "." as separator;
// the one-line message of a text that is no such range otherwise: not three numbers, a number
// that is not finite, a step of 0 or one leading away from STOP, or more than kMaxCurveVoltages
// voltages.
std::variant<TVoltageRange, std::string> ParseVoltageRange(std::string_view text);

// The voltages of a file's text, one a line (blank lines skipped, a CR before the line break
// allowed), each read as the window reads its fields; the message of the first line that holds
// no finite number, "NAME:LINE: ...", or of more than kMaxCurveVoltages voltages otherwise.
std::variant<std::vector<double>, std::string> ParseVoltageLines(std::string_view text,
                                                                 std::string_view name);

// The cell of the options' texts, every row's: its values, or the one-line message of the first
// text, in table order, that is no number (as a run names it) or of the first row that breaks
// the curve's rules.
std::variant<TParameterValues, std::string> CurveCell(const TRowTexts& texts);

// The CSV of the curve at `count` voltages, voltage(k) the k-th: the header, then one line a
// voltage, handed to `write` in pieces of whole lines.
void WriteCurveCsv(const TCellCurve& curve, std::size_t count,
                   const std::function<double(std::size_t)>& voltage,
                   const std::function<void(std::string_view)>& write);

}  // namespace ketrano
