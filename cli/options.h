#pragma once
// ketrano-cli's command line: what a run asks for, the text to print instead (help, version), or
// why the arguments cannot be used.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/conditions_options.h"
#include "cli/curve_output.h"
#include "core/diode_model.h"
#include "core/fit.h"
#include "formats/measured_curve.h"
#include "report/exact_rows.h"
#include "report/fixed_text.h"

namespace ketrano {

enum class TOutputMode { Summary, Json, Csv };

struct TPixelSize {
  int Width = 400;   // px
  int Height = 321;  // px
  bool operator==(const TPixelSize&) const = default;
};

inline constexpr int kMaxPixels = 16384;  // px, per side

// --size: "WxH", decimal digits only, each side 1 to kMaxPixels; nothing for any other text.
std::optional<TPixelSize> ParsePixelSize(std::string_view text);

// The file name that stands for a standard stream (--batch -, --png -).
inline constexpr std::string_view kStandardStreamName = "-";

// --fix's NAME=VALUE: NAME the symbol of a fitted parameter (the parameter table's fitted rows),
// and everything after the first "=" the value's text; nothing for any other text.
std::optional<TFixedText> ParseFixedText(std::string_view text);

struct TCommand {
  TRowTexts Texts;  // every row's; the start texts where none is given
  TOutputMode Mode = TOutputMode::Summary;
  std::optional<std::string> Png;  // a file name, or "-" for standard output
  TPixelSize Size;
  std::optional<std::string> Batch;  // a file name, or "-" for standard input
  std::optional<std::string> Fit;    // a measured curve's file, or "-" for standard input
  std::vector<std::string> MoreFits;  // --fit's files after the first, in the order given
  TCurveReadOptions Reading;         // --columns, --units, --decimal-comma, --curve-column
  std::vector<TFixedText> Fixed;     // --fix, in the order given
  TDiodeModel Model = TDiodeModel::OneDiode;  // --model
  TFitFlags Freed{};                 // --free, by TFitParameter
  bool Exact = false;                // --exact: the cell's exact figures as well
  bool ExactOnly = false;            // --exact-only: a batch of the exact road alone
  // --curve's range or --curve-file's file ("-" for standard input): the exact curve of the
  // cell of every row's text.
  std::optional<TVoltageRange> Curve;
  std::optional<std::string> CurveFile;
  TConditionsCommand Conditions;  // --at, --matrix and their options
};

// Whether --fit fits many curves, one row each: several files, or a long file cut at its curve
// column. (A single file of several curves is told only once it is read.)
bool FitsMany(const TCommand& command);

// Help or version: printed on standard output, exit status 0.
struct TInformation {
  std::string Text;
};

// Bad usage: one line (after "ketrano-cli: ") and exit status 2.
struct TUsageError {
  std::string Message;
};

using TParsedArguments = std::variant<TCommand, TInformation, TUsageError>;

TParsedArguments ParseArguments(int argc, const char* const* argv);

}  // namespace ketrano
