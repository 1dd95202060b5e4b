#pragma once
// CSV text of ketrano-cli's outputs (RFC 4180: comma-separated, CRLF-free "\n" lines, a field
// quoted only when it must be).

#include <string>
#include <string_view>
#include <vector>

#include "core/cell_model.h"

namespace ketrano {

// The shortest text that reads back to the same double ("inf", "-inf", "nan" outside the range).
std::string ShortestText(double value);

// One field, quoted when it holds a comma, a quote, a line break or a leading or trailing space.
std::string CsvField(std::string_view text);
// The same field appended to a line being built.
void AppendCsvField(std::string& line, std::string_view text);

// One line of fields, ending in "\n".
std::string CsvLine(const std::vector<std::string>& fields);

// A measured curve that the window shows beside the accepted points.
struct TMeasuredColumns {
  std::vector<TIVPoint> Points;        // in the file's order, currents in Ketrano's convention
  std::vector<double> FittedCurrents;  // empty, or the fitted cell's current [A] at each point
};

// The accepted points with the header voltage_V,current_A,power_W; the power is I*V as the
// figures of merit form it. With measured points, three or four more columns stand beside them:
// measured_voltage_V,measured_current_A and, after a fit, fitted_current_A; where one side has
// fewer rows than the other its fields stay empty.
std::string PointsCsv(const std::vector<TIVPoint>& points,
                      const TMeasuredColumns& measured = TMeasuredColumns());

}  // namespace ketrano
