/*
 * Turns numbers and fields into CSV text. General lines pass each field through the quoting rule,
 * while the points table joins its numbers directly, because their shortest text holds no comma,
 * quote, space or line break. Decimals keep "." here whatever the locale, which leaves the comma
 * free to separate fields.
 */
#include "formats/csv_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ketrano {

std::string ShortestText(double value) {
  // Gives every NaN the same text, whatever its sign bit.
  if (std::isnan(value)) return "nan";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminating null, so result.ptr marks the end; the shortest text of a
  // double takes at most 24 characters, well within the buffer.
  return std::string(buffer, result.ptr);
}

// Quotes a field that holds a comma, quote or line break, or that starts or ends with a space: a"b
// becomes "a""b", while an empty field stays empty.
void AppendCsvField(std::string& line, std::string_view text) {
  // One pass over the bytes: find_first_of would search its set once for every byte.
  const bool quote =
      std::any_of(text.begin(), text.end(),
                  [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; }) ||
      (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) {
    line += text;
    return;
  }
  line += '"';
  for (const char c : text) {
    if (c == '"') line += '"';  // a quote inside is doubled
    line += c;
  }
  line += '"';
}

std::string CsvField(std::string_view text) {
  std::string field;
  AppendCsvField(field, text);
  return field;
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    AppendCsvField(line, fields[i]);
  }
  line += '\n';
  return line;
}

std::string PointsCsv(const std::vector<TIVPoint>& points, const TMeasuredColumns& measured) {
  const bool fitted = !measured.FittedCurrents.empty();
  std::string text = "voltage_V,current_A,power_W";
  if (!measured.Points.empty()) {
    text += fitted ? ",measured_voltage_V,measured_current_A,fitted_current_A"
                   : ",measured_voltage_V,measured_current_A";
  }
  text += "\n";
  const std::size_t rows = std::max(points.size(), measured.Points.size());
  for (std::size_t i = 0; i < rows; ++i) {
    if (i < points.size()) {
      const TIVPoint& point = points[i];
      text += ShortestText(point.Voltage) + "," + ShortestText(point.Current) + "," +
              ShortestText(static_cast<double>(PowerProduct(point)));
    } else {
      // Two commas leave three cells empty, as the row's first cell has no comma before it.
      text += ",,";
    }
    if (i < measured.Points.size()) {
      // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "," + a temporary.
      text += ',';
      text += ShortestText(measured.Points[i].Voltage);
      text += ',';
      text += ShortestText(measured.Points[i].Current);
      if (fitted) {
        text += ',';
        text += ShortestText(measured.FittedCurrents.at(i));
      }
    } else if (!measured.Points.empty()) {
      // Here every column needs its own comma, since these cells follow the power column.
      text += fitted ? ",,," : ",,";
    }
    text += "\n";
  }
  return text;
}

}  // namespace ketrano
