#pragma once
// Reading a measured current-voltage curve: a text of two columns, voltage [V] then current [A].
//  - Fields are separated by a comma or a semicolon (with blanks around it or not), or by blanks
//    (spaces, tabs). A third column is allowed and ignored, so that ketrano-cli's --csv output
//    (voltage_V,current_A,power_W) reads too.
//  - Lines starting with "#" (after blanks) are comments; blank lines are skipped; lines may end in
//    LF, CRLF or CR; a UTF-8 byte-order mark is skipped.
//  - A data line holds two or three numbers (std::from_chars, whatever the locale: "." is the
//    decimal point; a leading "+" is allowed; no infinities or NaNs). Lines before the first data
//    line are headers and skipped; after it, every other line is an error.
//  - The sign convention is decided from the current of the point nearest 0 V (the first such
//    point): positive is the generator's convention (current positive at short circuit), negative
//    the load's, Ketrano's own (current negative while the cell delivers power). The points come
//    out in Ketrano's convention; a curve whose current then falls as the voltage rises is refused.
//  - At least 5 points, 3 distinct voltages, and a change of the current's sign (an open-circuit
//    voltage) are needed.
// Every refusal is one EMeasuredCurveError whose message names the file and, where one line is
// at fault, the line: "rtc.csv:12: not two numbers: '0.5;abc'".

#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/cell_model.h"

namespace ketrano {

enum class TSignConvention { Generator, Load };

// "generator" or "load".
std::string_view SignConventionName(TSignConvention sign);

struct TMeasuredCurve {
  std::vector<TIVPoint> Points;  // in the file's order, currents in Ketrano's convention
  TSignConvention Sign = TSignConvention::Load;  // the convention the file was read in
};

class EMeasuredCurveError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kMinMeasuredPoints = 5;
inline constexpr std::size_t kMinMeasuredVoltages = 3;

// The curve in `text`; `name` is what messages call the file.
TMeasuredCurve ReadMeasuredCurve(std::string_view text, std::string_view name);

// A point as a file gives it, before the sign convention is decided, with the number of its line
// (from 1), which messages name.
struct TNumberedPoint {
  TIVPoint Point;
  std::size_t Line = 0;
};

// The curve of points already read, in their order: what ReadMeasuredCurve does after it has read
// the data lines (the counts, the sign convention, the open-circuit voltage), with its messages.
TMeasuredCurve MeasuredCurveOf(const std::vector<TNumberedPoint>& points, std::string_view name);

}  // namespace ketrano
