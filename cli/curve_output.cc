#include "cli/curve_output.h"

#include <cmath>

#include "cli/message_text.h"
#include "core/float_faults.h"
#include "core/text_to_float.h"
#include "formats/csv_text.h"
#include "report/exact_road.h"
#include "report/report_error.h"

namespace ketrano {

namespace {

// A grid's last voltage counts where it lies this part of a step beyond STOP, so that a STOP
// meant to lie on the grid is not lost to the rounding of (STOP - START) / STEP.
constexpr double kStopTolerance = 1e-9;
// The most decimal places of a range's grid (10^15), and the integers a double holds exactly.
constexpr double kMaxDecimalScale = 1e15;
constexpr double kExactIntegers = 0x1p53;
// Bytes of CSV handed to the writer at a time.
constexpr std::size_t kWriteBytes = 64 * 1024;

std::optional<double> FiniteNumber(std::string_view text) {
  const TConversion conversion = TryTextToFloat(text, TDecimalSeparator());
  if (conversion.Status != TConversionStatus::Ok || !std::isfinite(conversion.Value)) {
    return std::nullopt;
  }
  return conversion.Value;
}

std::string TooMany() {
  return "more than " + std::to_string(kMaxCurveVoltages) + " voltages";
}

}  // namespace

double TVoltageRange::operator[](std::size_t k) const {
  // Exact integers below 2^53, and a division by an exact power of ten: correctly rounded.
  if (Scale > 0) return (StartUnits + static_cast<double>(k) * StepUnits) / Scale;
  const double v = Start + static_cast<double>(k) * Step;
  // The last voltage is STOP itself where the grid meets it to within the tolerance.
  const bool onStop = k + 1 == Count && std::fabs(v - Stop) <= kStopTolerance * std::fabs(Step);
  return onStop ? Stop : v;
}

std::variant<TVoltageRange, std::string> ParseVoltageRange(std::string_view text) {
  const std::string wanted =
      "--curve wants START:STOP:STEP, three finite numbers in volts, not '" + Echoed(text) + "'";
  const std::size_t first = text.find(':');
  const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
  if (second == std::string_view::npos || text.find(':', second + 1) != std::string_view::npos) {
    return wanted;
  }
  const std::optional<double> start = FiniteNumber(text.substr(0, first));
  const std::optional<double> stop = FiniteNumber(text.substr(first + 1, second - first - 1));
  const std::optional<double> step = FiniteNumber(text.substr(second + 1));
  if (!start || !stop || !step) return wanted;
  if (*step == 0) return "--curve: the step must not be 0";
  const double steps = (*stop - *start) / *step;  // >= 0 where the step leads to STOP
  if (!(steps >= 0)) {
    return "--curve: the step " + Echoed(text.substr(second + 1)) + " leads away from " +
           Echoed(text.substr(first + 1, second - first - 1));
  }
  if (!(steps + kStopTolerance < static_cast<double>(kMaxCurveVoltages))) {
    return "--curve: " + TooMany();
  }
  TVoltageRange range{*start, *stop, *step,
                      static_cast<std::size_t>(std::floor(steps + kStopTolerance)) + 1};
  // The fewest decimal places that hold START and STEP exactly, if their grid's integers stay
  // below 2^53; 10^15 and the products below it are exact doubles.
  for (double scale = 1; scale <= kMaxDecimalScale; scale *= 10) {
    const double startUnits = std::nearbyint(range.Start * scale);
    const double stepUnits = std::nearbyint(range.Step * scale);
    const double last = std::fabs(startUnits) +
                        static_cast<double>(range.Count - 1) * std::fabs(stepUnits);
    if (startUnits / scale == range.Start && stepUnits / scale == range.Step &&
        last < kExactIntegers) {
      range.Scale = scale;
      range.StartUnits = startUnits;
      range.StepUnits = stepUnits;
      break;
    }
  }
  return range;
}

std::variant<std::vector<double>, std::string> ParseVoltageLines(std::string_view text,
                                                                 std::string_view name) {
  std::vector<double> voltages;
  std::size_t line = 0;
  while (!text.empty()) {
    ++line;
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view content = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (content.ends_with('\r')) content.remove_suffix(1);
    if (content.find_first_not_of(' ') == std::string_view::npos) continue;
    const std::optional<double> voltage = FiniteNumber(content);
    if (!voltage) {
      return std::string(name) + ":" + std::to_string(line) + ": '" + Echoed(content) +
             "' is no finite voltage";
    }
    if (voltages.size() == kMaxCurveVoltages) return std::string(name) + ": " + TooMany();
    voltages.push_back(*voltage);
  }
  return voltages;
}

std::variant<TParameterValues, std::string> CurveCell(const TRowTexts& texts) {
  TParameterValues values;
  const auto read = [&](TParameterId id, const std::string& text) -> std::optional<std::string> {
    const TConversion conversion = TryTextToFloat(text, TDecimalSeparator());
    if (conversion.Status == TConversionStatus::Ok) {
      values[id] = conversion.Value;
      return std::nullopt;
    }
    return ErrorLine(conversion.Status == TConversionStatus::Overflow
                         ? TReportError{TErrorKind::Overflow, kOverflowMessage, id}
                         : TReportError{TErrorKind::Conversion, EConvertError(text).Message(), id});
  };
  for (const TParameter& row : kParameters) {
    if (auto error = read(row.Id, texts[static_cast<std::size_t>(row.Id)])) {
      return std::move(*error);
    }
  }
  if (const std::optional<TParameterId> broken = BrokenExactRule(values, TExactUse::Curve)) {
    return ExactRuleMessage(*broken, TExactUse::Curve);
  }
  return values;
}

void WriteCurveCsv(const TCellCurve& curve, std::size_t count,
                   const std::function<double(std::size_t)>& voltage,
                   const std::function<void(std::string_view)>& write) {
  std::string lines = "voltage_V,current_A\n";
  for (std::size_t k = 0; k < count; ++k) {
    const double v = voltage(k);
    AppendShortestText(lines, v);
    lines += ',';
    AppendShortestText(lines, curve.Current(v));
    lines += '\n';
    if (lines.size() >= kWriteBytes) {
      write(lines);
      lines.clear();
    }
  }
  write(lines);
}

}  // namespace ketrano
