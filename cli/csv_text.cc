/*
 * Turns numbers, fields and measured points into CSV text, with fields quoted only where needed
 * and each line ended by "\n". PointsCsv joins its numbers directly, since their texts hold
 * nothing that needs quotes.
 */
#include "csv_text.h"

#include <csv.h>

#include <charconv>
#include <cmath>

namespace ketrano {

std::string ShortestText(double value) {
  // to_chars would write "-nan" for a NaN with its sign bit set; other values get the shortest
  // text that reads back as the same double.
  if (std::isnan(value)) return "nan";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string CsvField(std::string_view text) {
  const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return std::string(text);
  // csv_write doubles the quotes and wraps the field; it needs at most 2 * size + 2 bytes.
  std::string quoted(2 * text.size() + 2, '\0');
  // Cuts the unused room: a"b gets 8 bytes and keeps the 6 of "a""b".
  quoted.resize(csv_write(quoted.data(), quoted.size(), text.data(), text.size()));
  return quoted;
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += CsvField(fields[i]);
  }
  line += '\n';
  return line;
}

std::string PointsCsv(const std::vector<TIVPoint>& points) {
  std::string text = "voltage_V,current_A,power_W\n";
  for (const TIVPoint& point : points) {
    text += ShortestText(point.Voltage) + "," + ShortestText(point.Current) + "," +
            ShortestText(static_cast<double>(PowerProduct(point))) + "\n";
  }
  return text;
}

}  // namespace ketrano
