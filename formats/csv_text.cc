/*
 * Writes numbers and text fields as CSV. AppendShortestText and AppendCsvField do the work on a
 * line being built, and ShortestText and CsvField wrap them for a new string. PointsCsv lays the
 * points and the curves side by side and runs to the end of the longer side.
 */
#include "formats/csv_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ketrano {

std::string ShortestText(double value) {
  std::string text;
  AppendShortestText(text, value);
  return text;
}

void AppendShortestText(std::string& line, double value) {
  // std::to_chars may keep a NaN's sign ("-nan"), so every NaN gets the same text here.
  if (std::isnan(value)) {
    line += "nan";
    return;
  }
  // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308, so
  // the buffer cannot run out and the error code needs no test.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  line.append(buffer, result.ptr);
}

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
  return PointsCsv(points, CurveColumnsOf(measured));
}

std::string PointsCsv(const std::vector<TIVPoint>& points,
                      const std::vector<TCurveColumns>& curves) {
  std::string text = "voltage_V,current_A,power_W";
  for (const std::string& cell : CurveHeaderCells(curves, TColumnWords::Csv)) {
    text += ',';
    // A header cell can end in a curve's name, which may hold a comma or a quote, so it goes
    // through the quoting; the row cells are numbers or empty and need none.
    AppendCsvField(text, cell);
  }
  text += "\n";
  const auto number = [](double value) { return ShortestText(value); };
  const std::size_t rows = std::max(points.size(), CurveRows(curves));
  for (std::size_t i = 0; i < rows; ++i) {
    if (i < points.size()) {
      const TIVPoint& point = points[i];
      text += ShortestText(point.Voltage) + "," + ShortestText(point.Current) + "," +
              ShortestText(static_cast<double>(PowerProduct(point)));
    } else {
      // Two commas make three empty fields (voltage, current, power), which keeps the curves'
      // cells under their headers.
      text += ",,";
    }
    if (!curves.empty()) {
      for (const std::string& cell : CurveRowCells(curves, i, number)) {
        // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "," + a temporary.
        text += ',';
        text += cell;
      }
    }
    text += "\n";
  }
  return text;
}

}  // namespace ketrano
