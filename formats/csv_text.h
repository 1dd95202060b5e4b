#pragma once
// CSV text of ketrano-cli's outputs (RFC 4180: comma-separated, CRLF-free "\n" lines, a field
// quoted only when it must be).

#include <string>
#include <string_view>
#include <vector>

#include "core/cell_model.h"
#include "formats/curve_columns.h"

namespace ketrano {

// The shortest text that reads back to the same double ("inf", "-inf", "nan" outside the range).
std::string ShortestText(double value);
// The same text appended to a line being built.
void AppendShortestText(std::string& line, double value);

// One field, quoted when it holds a comma, a quote, a line break or a leading or trailing space.
std::string CsvField(std::string_view text);
// The same field appended to a line being built.
void AppendCsvField(std::string& line, std::string_view text);

// One line of fields, ending in "\n".
std::string CsvLine(const std::vector<std::string>& fields);

// The accepted points with the header voltage_V,current_A,power_W; the power is I*V as the
// figures of merit form it. With measured points, three or four more columns stand beside them:
// measured_voltage_V,measured_current_A and, after a fit, fitted_current_A; where one side has
// fewer rows than the other its fields stay empty.
std::string PointsCsv(const std::vector<TIVPoint>& points,
                      const TMeasuredColumns& measured = TMeasuredColumns());
// The same with any number of curves beside the points, each in its columns (curve_columns.h),
// named by their curves when there are two or more.
std::string PointsCsv(const std::vector<TIVPoint>& points,
                      const std::vector<TCurveColumns>& curves);

}  // namespace ketrano
