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
// at fault, the line: "rtc.csv:12: not two numbers: '0.5;abc'". It carries the refusal's kind
// and what the message names too, so that a program may word it in its own language.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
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

// Why a text is no measured curve.
enum class TCurveRefusal {
  NotTwoNumbers,       // a line after the first data line holds no point (Line, Quoted)
  TooFewPoints,        // Count points, Needed at least
  TooFewVoltages,      // Count distinct voltages, Needed at least
  ZeroCurrentNearZero, // the current nearest 0 V (on Line) is 0, which tells no convention
  NoOpenCircuit,       // the current never changes sign
  CurrentFalls,        // the current falls as the voltage rises in Sign, told by Line
};

// A refusal and what its message names.
struct TCurveRefusalDetail {
  TCurveRefusal Kind = TCurveRefusal::NoOpenCircuit;
  std::string File;       // the name the reader was given
  std::size_t Line = 0;   // the line the message names (1 for the first), 0 for none
  std::size_t Count = 0;  // points or distinct voltages read
  std::size_t Needed = 0; // the least a fit needs
  std::string Quoted;     // the line at fault as the message quotes it, "'0.5;abc'"
  TSignConvention Sign = TSignConvention::Load;  // the convention the current near 0 V tells
};

// The refusal's message in English: "rtc.csv:12: not two numbers: '0.5;abc'".
std::string CurveRefusalMessage(const TCurveRefusalDetail& detail);

class EMeasuredCurveError : public std::runtime_error {
 public:
  explicit EMeasuredCurveError(TCurveRefusalDetail detail)
      : std::runtime_error(CurveRefusalMessage(detail)), Detail_(std::move(detail)) {}
  const TCurveRefusalDetail& Detail() const { return Detail_; }

 private:
  TCurveRefusalDetail Detail_;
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
