#pragma once
// Reading measured current-voltage curves from a text as instruments write them.
//
// Lines and fields
//  - Lines end in LF, CRLF or CR; a UTF-8 byte-order mark is skipped; lines starting with "#"
//    (after blanks) are comments and blank lines are skipped.
//  - Fields are split as formats/curve_fields.h says: at commas, semicolons or blanks with "." as
//    the decimal point; at semicolons, or at tabs in a line with commas and no ".", with decimal
//    commas ("0,5;-0,03"); or with decimal commas on every line when asked. A separator at the
//    end of a line adds no field. Numbers are read by std::from_chars, whatever the locale (a
//    leading "+" is allowed; no infinities, NaNs or hexadecimal).
//
// Columns and units
//  - The voltage and the current are the columns chosen (by number or header name), else those
//    whose headings name a voltage and a current (formats/curve_headings.h), else the first two;
//    other columns are ignored, whatever they hold.
//  - The header is the last line before the data that names the columns (formats/curve_layout.h),
//    else the last line there; a line of units alone ("V;mA") under it gives the units of the
//    headings above.
//  - Units are those asked for, else the headings' ("Voltage (mV)", "J (mA/cm2)"), else V and A.
//    Voltages come out in V; currents in A, or in A/cm² for a current density (TMeasuredCurve::
//    PerArea): the caller multiplies those by the area S [cm²], which a file with a curve column
//    may give per curve (as text, for the caller to read by its own rules).
//
// Data and curves
//  - A data line has numbers in the voltage's and the current's columns. Lines before the first
//    data line are the header and whatever comes before it. Once data have begun, lines that are
//    not data are an error naming the first of them when data follow, unless a header (naming a
//    voltage and a current, or the columns chosen) is among them: that starts another curve. Lines
//    that are not data at the end are skipped, and a note names the first; after fewer points
//    than a curve needs, the first of them is refused instead, as a broken file's.
//  - In a comma-separated line under a header, more fields than the header names (and more than
//    3) are refused: decimal commas there cannot be told from separators.
//  - With a curve column, the rows make one curve per name in that column, in the order the names
//    first appear; the columns headed S, T and G (case-blind, units allowed) give each curve its
//    texts of S, T and G from its first row.
//  - A sweep whose voltage turns back (a forward and a reverse scan) gives a curve for each scan,
//    named "cell.txt (forward)" and "cell.txt (reverse)" (curve_shape.h's Scans).
//  - Every curve needs kMinMeasuredPoints points and kMinMeasuredVoltages distinct voltages.
//
// The sign convention and the curve's kind
//  - In Ketrano's convention (the load's: the current negative while the cell delivers power) a
//    cell's current rises with the voltage. The convention is told by the whole curve: the sign of
//    the rank correlation of current with voltage (curve_shape.h); where TellsSign says it tells
//    none, the file is refused. The points come out in Ketrano's convention.
//  - Without a choice of columns or a header that names them, the bend of the curves that rise
//    clearly (kShapeRankCorrelation) tells whether the columns are swapped (a diode's current is
//    convex in the voltage in Ketrano's convention); if the curves disagree, the file is refused. A swapped file in the generator's convention bends
//    as a diode's does and cannot be told by its shape: a header or a choice of columns tells.
//  - A curve need not reach its open-circuit voltage (a note says its measured Voc and FF are then
//    absent). A dark curve (curve_shape.h's IsDark) is marked so.
// Every refusal is one EMeasuredCurveError whose message names the file and, where one line is
// at fault, the line: "rtc.csv:12: not two numbers: '0.5;abc'". It carries the refusal's kind
// and what the message names too, so that a program may word it in its own language; notes are
// kept likewise.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cell_model.h"
#include "formats/curve_headings.h"
#include "formats/curve_units.h"

namespace ketrano {

enum class TSignConvention { Generator, Load };

// "generator" or "load".
std::string_view SignConventionName(TSignConvention sign);

// How to read a file; the defaults read every file the way its header and shape tell. Each
// member is what one of ketrano-cli's options gives: --columns (ParseColumnChoice), --units
// (ParseUnitChoice), --decimal-comma, --curve-column (ParseColumnRef).
struct TCurveReadOptions {
  std::optional<TColumnChoice> Columns;
  std::optional<TUnit> VoltageUnit;  // a voltage unit
  std::optional<TUnit> CurrentUnit;  // a current or current-density unit
  bool DecimalComma = false;         // a comma is a decimal mark on every line
  std::optional<TColumnRef> CurveColumn;
};

// The texts of S, T and G that a file with a curve column gives a curve, as written.
struct TCurveConditions {
  std::optional<std::string> S;
  std::optional<std::string> T;
  std::optional<std::string> G;
};

struct TMeasuredCurve {
  std::vector<TIVPoint> Points;  // in the file's order, currents in Ketrano's convention
  TSignConvention Sign = TSignConvention::Load;  // the convention the file was read in
  // The file's name alone, or with what tells this curve from the file's others:
  // "cell.txt (forward)", "cell.txt (A1)", "cell.txt (2, reverse)".
  std::string Name;
  bool PerArea = false;             // currents in A/cm² (times S [cm²] for amperes)
  bool Dark = false;                // no photocurrent (curve_shape.h's IsDark)
  bool ReachesOpenCircuit = true;   // the current turns from negative to >= 0 somewhere
  TCurveConditions Conditions;
};

// The curve's name: the file's, with `label` in parentheses when there is one.
std::string CurveName(std::string_view file, std::string_view label);

// What a reader should know of how the file was read.
enum class TCurveNoteKind {
  SkippedAfterData,  // the lines from Line on are not data and were skipped (Quoted: the first)
  DecimalCommas,     // numbers were read with decimal commas, first on Line
  ColumnsFromHeader, // the voltage and current from VoltageColumn and CurrentColumn, by Line
  ColumnsSwapped,    // the voltage from CurrentColumn... read the other way round by the shape
  Units,             // VoltageUnit and CurrentUnit, not V and A, converted
  NewCurve,          // a header after data on Line started another curve
  TurnsBack,         // the voltage turns back on Line: a curve for each scan
  NoOpenCircuit,     // the curve does not reach its open-circuit voltage: no measured Voc, FF
  Dark,              // the curve is dark
  ConditionVaries,   // Condition's text on Line (Quoted) differs from the curve's first (Value)
};

struct TCurveNote {
  TCurveNoteKind Kind = TCurveNoteKind::Dark;
  std::string File;
  std::string Curve;           // the label that tells the curve from the file's others, or empty
  std::size_t Line = 0;        // 1 for the first, 0 for none
  std::string Quoted;          // the line, or the text, as the note quotes it
  std::size_t VoltageColumn = 0;  // 1 for the first
  std::size_t CurrentColumn = 0;
  TUnit VoltageUnit = TUnit::V;
  TUnit CurrentUnit = TUnit::A;
  std::string Condition;       // "S", "T" or "G"
  std::string Value;           // the text kept
};

// The note in English: "cell.txt:28: not data, skipped with every line after it: 'T = 25.1'".
std::string CurveNoteMessage(const TCurveNote& note);

struct TMeasuredCurves {
  std::vector<TMeasuredCurve> Curves;  // one at least, in the file's order
  std::vector<TCurveNote> Notes;       // in the order the reader made them
};

// Why a text is no measured curve.
enum class TCurveRefusal {
  NotTwoNumbers,   // a line between data lines holds no point (Line, Quoted)
  TooFewPoints,    // Count points, Needed at least (Curve)
  TooFewVoltages,  // Count distinct voltages, Needed at least (Curve)
  SignUnclear,     // the current neither clearly rises nor falls with the voltage (Curve)
  ColumnsUnclear,  // the curves' shapes disagree on which column is the voltage
  NoSuchColumn,    // Column is not in the header or the line (Line, Quoted)
  CommaAmbiguous,  // a comma-separated line of Count fields under a header (on HeaderLine) of
                   // Needed (Line, Quoted)
};

// A refusal and what its message names.
struct TCurveRefusalDetail {
  TCurveRefusal Kind = TCurveRefusal::TooFewPoints;
  std::string File = {};    // the name the reader was given
  std::size_t Line = 0;     // the line the message names (1 for the first), 0 for none
  std::size_t Count = 0;    // points, distinct voltages or fields read
  std::size_t Needed = 0;   // the least a fit needs, or the header's fields
  std::string Quoted = {};  // the line at fault as the message quotes it, "'0.5;abc'"
  std::string Curve = {};   // the label of the curve at fault among several, or empty
  std::string Column = {};  // the column missing, as TColumnRef::Quoted names it
  std::size_t HeaderLine = 0;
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

// The curves in `text`; `name` is what messages call the file.
TMeasuredCurves ReadMeasuredCurves(std::string_view text, std::string_view name,
                                   const TCurveReadOptions& options = {});

// The first curve ReadMeasuredCurves reads with the default options; the notes and any other
// curves are dropped.
TMeasuredCurve ReadMeasuredCurve(std::string_view text, std::string_view name);

// The curve with its currents in A: those of a current density times S [cm²].
void MultiplyByArea(TMeasuredCurve& curve, double S);

// A point as a file gives it, before the sign convention is decided, with the number of its line
// (from 1), which messages name.
struct TNumberedPoint {
  TIVPoint Point;
  std::size_t Line = 0;
};

// The curve of points already read, in their order: the checks ReadMeasuredCurves makes of a curve's
// points (the counts, the sign convention from the whole curve), with its messages, and what it
// tells of them (dark, reaching Voc). The columns are taken as given: no swap by the shape.
TMeasuredCurve MeasuredCurveOf(const std::vector<TNumberedPoint>& points, std::string_view name);

}  // namespace ketrano
