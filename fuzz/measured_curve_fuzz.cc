// Feeds any bytes to the measured-curve reader, with the default options and with each of a few
// others (decimal commas, chosen columns, a curve column, units). It must never crash or read
// outside the text; every curve it accepts must have what a fit needs (at least 5 finite points,
// 3 distinct voltages, a current that rises with the voltage: a rank correlation, counted here
// afresh, that is positive and tells the sign, or that the current's ends tell), and every
// refusal and note must be one line
// naming the file.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "formats/curve_shape.h"
#include "formats/measured_curve.h"
#include "tests/support/counted_ranks.h"

namespace {

using namespace ketrano;

void Require(bool condition) {
  if (!condition) std::abort();
}

bool OneLineNamingTheFile(const std::string& message) {
  return message.rfind("f", 0) == 0 && message.find_first_of("\r\n") == std::string::npos;
}

std::vector<TCurveReadOptions> OptionRows() {
  std::vector<TCurveReadOptions> rows(7);
  rows[1].DecimalComma = true;
  rows[2].Columns = ParseColumnChoice("2,1");
  rows[3].Columns = ParseColumnChoice("V,I");
  rows[4].CurveColumn = ParseColumnRef("1");
  rows[5].CurveColumn = ParseColumnRef("curve");
  rows[5].Columns = ParseColumnChoice("1,3");
  const TUnitChoice units = ParseUnitChoice("mV,mA/cm2");
  rows[6].VoltageUnit = units.Voltage;
  rows[6].CurrentUnit = units.Current;
  return rows;
}

void Check(std::string_view text, const TCurveReadOptions& options) {
  TMeasuredCurves read;
  try {
    read = ReadMeasuredCurves(text, "f", options);
  } catch (const EMeasuredCurveError& error) {
    Require(OneLineNamingTheFile(error.what()));
    return;
  }
  Require(!read.Curves.empty());
  for (const TMeasuredCurve& curve : read.Curves) {
    Require(curve.Name.rfind("f", 0) == 0);
    const auto& points = curve.Points;
    Require(points.size() >= kMinMeasuredPoints);
    std::set<double> voltages;
    for (const TIVPoint& p : points) {
      Require(std::isfinite(p.Voltage) && std::isfinite(p.Current));
      voltages.insert(p.Voltage);
    }
    Require(voltages.size() >= kMinMeasuredVoltages);
    // Units scale after the reader's count (a factor may flush the least currents to 0, which
    // ties them), so the count is made only without them.
    if (points.size() <= 200 && !options.VoltageUnit && !options.CurrentUnit) {
      // Where the ranks tell no sign, the current's ends tell it (SignTrend), in their direction.
      const double correlation = testing_support::CountedRankCorrelation(points);
      Require(correlation > 0 && (TellsSign(correlation, points.size()) ||
                                  SignTrend(points) == kMinRankCorrelation));
    }
  }
  for (const TCurveNote& note : read.Notes) Require(OneLineNamingTheFile(CurveNoteMessage(note)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<TCurveReadOptions> kOptions = OptionRows();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const TCurveReadOptions& options : kOptions) Check(text, options);
  return 0;
}
