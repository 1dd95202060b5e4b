#include "formats/measured_curve.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

namespace ketrano {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Bytes of a line quoted in a message, at most; a longer line is cut and ends in "...".
constexpr std::size_t kQuotedLineBytes = 60;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSeparator(char c) { return c == ',' || c == ';'; }

// The fields of a line without its line break, blanks around them removed; a comma or a
// semicolon with nothing before the next one (or the end) leaves an empty field.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t pos = 0;
  const auto skipBlanks = [&] {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
  };
  skipBlanks();
  while (pos < line.size()) {
    const std::size_t start = pos;
    while (pos < line.size() && !IsBlank(line[pos]) && !IsSeparator(line[pos])) ++pos;
    fields.push_back(line.substr(start, pos - start));
    skipBlanks();
    if (pos < line.size() && IsSeparator(line[pos])) {
      ++pos;
      skipBlanks();
      if (pos == line.size()) fields.push_back({});
    }
  }
  return fields;
}

// A finite number by std::from_chars, with an optional leading "+"; the whole field.
std::optional<double> Number(std::string_view field) {
  if (field.size() > 1 && field.front() == '+' && field[1] != '-' && field[1] != '+') {
    field.remove_prefix(1);
  }
  double value = 0;
  const char* end = field.data() + field.size();
  const auto [ptr, error] = std::from_chars(field.data(), end, value);
  if (error != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The line's point when it holds two or three numbers.
std::optional<TIVPoint> DataPoint(std::string_view line) {
  const std::vector<std::string_view> fields = Fields(line);
  if (fields.size() != 2 && fields.size() != 3) return std::nullopt;
  std::optional<double> values[3];
  for (std::size_t i = 0; i < fields.size(); ++i) {
    values[i] = Number(fields[i]);
    if (!values[i]) return std::nullopt;
  }
  return TIVPoint{*values[0], *values[1]};
}

// The line as a message quotes it: blanks around it removed, control characters as "?", at most
// kQuotedLineBytes bytes (cut at a character's start) and then "...".
std::string Quoted(std::string_view line) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  std::string text;
  bool cut = false;
  if (line.size() > kQuotedLineBytes) {
    std::size_t end = kQuotedLineBytes - 3;
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
    line = line.substr(0, end);
    cut = true;
  }
  for (const char c : line) {
    text += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  }
  return "'" + text + (cut ? "...'" : "'");
}

// The refusal of a curve named `file`.
EMeasuredCurveError Refused(std::string_view file, TCurveRefusalDetail detail) {
  detail.File = std::string(file);
  return EMeasuredCurveError(std::move(detail));
}

}  // namespace

std::string_view SignConventionName(TSignConvention sign) {
  return sign == TSignConvention::Generator ? "generator" : "load";
}

std::string CurveRefusalMessage(const TCurveRefusalDetail& d) {
  const auto counted = [](std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + (count == 1 ? one : many);
  };
  const std::string atLine = d.File + ":" + std::to_string(d.Line) + ": ";
  const std::string inFile = d.File + ": ";
  switch (d.Kind) {
    case TCurveRefusal::NotTwoNumbers:
      return atLine + "not two numbers: " + d.Quoted;
    case TCurveRefusal::TooFewPoints:
      return inFile + counted(d.Count, " point", " points") + "; a fit needs at least " +
             std::to_string(d.Needed);
    case TCurveRefusal::TooFewVoltages:
      return inFile + counted(d.Count, " distinct voltage", " distinct voltages") +
             "; a fit needs at least " + std::to_string(d.Needed);
    case TCurveRefusal::ZeroCurrentNearZero:
      return atLine + "the current nearest 0 V is 0, which tells neither sign convention";
    case TCurveRefusal::NoOpenCircuit:
      return inFile + "no open-circuit voltage in the data: the current never changes sign";
    case TCurveRefusal::CurrentFalls:
      return inFile + "the current falls as the voltage rises in the " +
             std::string(SignConventionName(d.Sign)) +
             " convention that the current nearest 0 V (line " + std::to_string(d.Line) +
             ") tells";
  }
  return inFile + "no measured curve";
}

TMeasuredCurve ReadMeasuredCurve(std::string_view text, std::string_view name) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  std::vector<TNumberedPoint> points;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
      text = {};
    } else {
      const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
      text.remove_prefix(end + (crlf ? 2 : 1));
    }
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    if (const auto point = DataPoint(line)) {
      points.push_back({*point, lineNumber});
    } else if (!points.empty()) {
      TCurveRefusalDetail detail;
      detail.Kind = TCurveRefusal::NotTwoNumbers;
      detail.Line = lineNumber;
      detail.Quoted = Quoted(line);
      throw Refused(name, std::move(detail));
    }
  }
  return MeasuredCurveOf(points, name);
}

TMeasuredCurve MeasuredCurveOf(const std::vector<TNumberedPoint>& points, std::string_view name) {
  if (points.size() < kMinMeasuredPoints) {
    TCurveRefusalDetail detail;
    detail.Kind = TCurveRefusal::TooFewPoints;
    detail.Count = points.size();
    detail.Needed = kMinMeasuredPoints;
    throw Refused(name, std::move(detail));
  }
  std::vector<double> voltages;
  for (const TNumberedPoint& p : points) voltages.push_back(p.Point.Voltage);
  std::sort(voltages.begin(), voltages.end());
  const auto distinct = static_cast<std::size_t>(
      std::unique(voltages.begin(), voltages.end()) - voltages.begin());
  if (distinct < kMinMeasuredVoltages) {
    TCurveRefusalDetail detail;
    detail.Kind = TCurveRefusal::TooFewVoltages;
    detail.Count = distinct;
    detail.Needed = kMinMeasuredVoltages;
    throw Refused(name, std::move(detail));
  }

  const TNumberedPoint& nearest = *std::min_element(
      points.begin(), points.end(), [](const TNumberedPoint& a, const TNumberedPoint& b) {
        return std::fabs(a.Point.Voltage) < std::fabs(b.Point.Voltage);
      });
  if (nearest.Point.Current == 0) {
    TCurveRefusalDetail detail;
    detail.Kind = TCurveRefusal::ZeroCurrentNearZero;
    detail.Line = nearest.Line;
    throw Refused(name, std::move(detail));
  }
  TMeasuredCurve curve;
  curve.Sign = nearest.Point.Current > 0 ? TSignConvention::Generator : TSignConvention::Load;
  for (const TNumberedPoint& p : points) {
    TIVPoint point = p.Point;
    if (curve.Sign == TSignConvention::Generator) point.Current = -point.Current;
    curve.Points.push_back(point);
  }

  // The point nearest 0 V now has a negative current, so a current >= 0 elsewhere is a change of
  // sign.
  if (std::none_of(curve.Points.begin(), curve.Points.end(),
                   [](const TIVPoint& p) { return p.Current >= 0; })) {
    TCurveRefusalDetail detail;
    detail.Kind = TCurveRefusal::NoOpenCircuit;
    throw Refused(name, std::move(detail));
  }
  // With the lowest voltage's current below the highest's, a negative current and one >= 0, some
  // neighbours in voltage order go from negative to >= 0: the open-circuit voltage.
  std::vector<TIVPoint> sorted = curve.Points;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TIVPoint& a, const TIVPoint& b) { return a.Voltage < b.Voltage; });
  if (!(sorted.back().Current > sorted.front().Current)) {
    TCurveRefusalDetail detail;
    detail.Kind = TCurveRefusal::CurrentFalls;
    detail.Line = nearest.Line;
    detail.Sign = curve.Sign;
    throw Refused(name, std::move(detail));
  }
  return curve;
}

}  // namespace ketrano
