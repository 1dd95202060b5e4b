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

// One line of fields, ending in "\n".
std::string CsvLine(const std::vector<std::string>& fields);

// The accepted points with the header voltage_V,current_A,power_W; the power is I*V as the
// figures of merit form it.
std::string PointsCsv(const std::vector<TIVPoint>& points);

}  // namespace ketrano
