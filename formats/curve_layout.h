#pragma once
// Where the reader of measured curves finds a block's header (the lines before its data) and
// which columns hold what under it, by the options or by the header's headings.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/curve_headings.h"
#include "formats/curve_units.h"
#include "formats/measured_curve.h"

namespace ketrano {

// A line of the text, without its line break.
struct TLine {
  std::string_view Text;
  std::size_t Number = 0;  // 1 for the first
};

// The headings of the texts of S, T and G that a file with a curve column gives each curve.
inline constexpr std::string_view kConditionHeadings[] = {"S", "T", "G"};

// Where a block of rows (the data under one header) keeps its values; indices from 0.
struct TLayout {
  std::size_t Voltage = 0;
  std::size_t Current = 1;
  std::optional<std::size_t> Curve = {};
  std::optional<std::size_t> Conditions[3] = {};  // of kConditionHeadings
  std::optional<TUnit> VoltageUnit = {};          // from the headings
  std::optional<TUnit> CurrentUnit = {};
  bool Told = false;           // by the options or the headings: no shape decides
  bool ByHeadings = false;     // by the headings' names or units
  std::size_t HeaderLine = 0;  // the header the columns come from, 0 for none
  std::size_t HeaderFields = 0;
};

// A column the options name that the header lacks.
struct TMissingColumn {
  std::string Column;     // as TColumnRef::Quoted names it
  TLine Where;            // the header, or the last line before the data
  bool OfCurves = false;  // the curve column, not the voltage's or the current's
};

// Whether headings name the voltage and the current: the options' names, else their own.
bool NameColumns(const std::vector<THeading>& headings, const TCurveReadOptions& options);

// The lines before a block's data, one by one: the last that names the columns is its header,
// with the units of a line of units alone just below it.
class THeaderSearch {
 public:
  explicit THeaderSearch(const TCurveReadOptions& options) : Options_(options) {}

  void Add(TLine line);

  // The layout; with the column the options name that the header lacks, if any (the header is
  // then the last line before the data).
  TLayout Layout(std::optional<TMissingColumn>& missing) const;

 private:
  struct THeader {
    TLine Line;
    std::vector<THeading> Headings;
  };

  const TCurveReadOptions& Options_;
  std::optional<THeader> Best_;  // the last line that names the columns
  bool BestIsLast_ = false;
  THeader Last_;                 // the last line
};

}  // namespace ketrano
