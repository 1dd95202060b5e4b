// Feeds any bytes to the measured-curve reader. It must never crash or read outside the text; a
// curve it accepts must have what a fit needs (at least 5 finite points, 3 distinct voltages, a
// negative current at the point nearest 0 V and a current >= 0 elsewhere, the current higher at
// the highest voltage than at the lowest), and a refusal must be one line naming the file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "formats/measured_curve.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ketrano::TMeasuredCurve curve;
  try {
    curve = ketrano::ReadMeasuredCurve(text, "f");
  } catch (const ketrano::EMeasuredCurveError& error) {
    const std::string message = error.what();
    if (message.rfind("f:", 0) != 0 || message.find_first_of("\r\n") != std::string::npos) {
      std::abort();
    }
    return 0;
  }
  const auto& points = curve.Points;
  if (points.size() < ketrano::kMinMeasuredPoints) std::abort();
  std::set<double> voltages;
  for (const ketrano::TIVPoint& p : points) {
    if (!std::isfinite(p.Voltage) || !std::isfinite(p.Current)) std::abort();
    voltages.insert(p.Voltage);
  }
  if (voltages.size() < ketrano::kMinMeasuredVoltages) std::abort();
  const auto nearest = std::min_element(points.begin(), points.end(), [](auto& a, auto& b) {
    return std::fabs(a.Voltage) < std::fabs(b.Voltage);
  });
  if (!(nearest->Current < 0)) std::abort();
  if (std::none_of(points.begin(), points.end(), [](auto& p) { return p.Current >= 0; })) {
    std::abort();
  }
  const auto byVoltage = [](auto& a, auto& b) { return a.Voltage < b.Voltage; };
  // The first point of the lowest voltage and the last of the highest, as the reader takes them.
  const auto lowest = std::min_element(points.begin(), points.end(), byVoltage);
  auto highest = points.begin();
  for (auto it = points.begin(); it != points.end(); ++it) {
    if (it->Voltage >= highest->Voltage) highest = it;
  }
  if (!(highest->Current > lowest->Current)) std::abort();
  return 0;
}
