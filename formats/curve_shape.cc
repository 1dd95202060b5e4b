#include "formats/curve_shape.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace ketrano {

namespace {

// Multiples of the current's span below which a least-squares intercept is rounding, not
// current: the fit's sums lose about this much to double precision.
constexpr double kRoundingFraction = 1e-12;

// A key whose unsigned order is the order of the doubles, -0 and 0 alike.
std::uint64_t OrderKey(double value) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value == 0 ? 0.0 : value);
  return bits >> 63 != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

using TMember = double TIVPoint::*;

// The indices of the points ordered by `member` and, among equal values, by index (a stable
// order): a sweep already in order costs one pass, any other a radix sort of the keys, eight
// stable passes of a byte.
std::vector<std::size_t> OrderBy(const std::vector<TIVPoint>& points, TMember member) {
  const std::size_t n = points.size();
  std::vector<std::size_t> order(n);
  bool sorted = true;
  for (std::size_t i = 0; i < n; ++i) {
    order[i] = i;
    sorted = sorted && (i == 0 || !(points[i].*member < points[i - 1].*member));
  }
  if (sorted) return order;
  constexpr int kDigitBits = 8;
  constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;
  std::vector<std::pair<std::uint64_t, std::size_t>> keys(n), swap(n);
  for (std::size_t i = 0; i < n; ++i) keys[i] = {OrderKey(points[i].*member), i};
  std::size_t counts[kDigits];
  for (int shift = 0; shift < 64; shift += kDigitBits) {
    std::fill(std::begin(counts), std::end(counts), 0);
    for (const auto& k : keys) ++counts[(k.first >> shift) & (kDigits - 1)];
    std::size_t start = 0;
    for (std::size_t& c : counts) start += std::exchange(c, start);
    for (const auto& k : keys) swap[counts[(k.first >> shift) & (kDigits - 1)]++] = k;
    keys.swap(swap);
  }
  for (std::size_t i = 0; i < n; ++i) order[i] = keys[i].second;
  return order;
}

// Ranks from 1 of the points by `member`, equal values taking the mean of theirs.
std::vector<double> Ranks(const std::vector<TIVPoint>& points, TMember member) {
  const std::vector<std::size_t> order = OrderBy(points, member);
  std::vector<double> ranks(points.size());
  for (std::size_t first = 0; first < order.size();) {
    std::size_t last = first;
    while (last + 1 < order.size() &&
           points[order[last + 1]].*member == points[order[first]].*member) {
      ++last;
    }
    const double rank = 0.5 * static_cast<double>(first + last) + 1;
    for (std::size_t k = first; k <= last; ++k) ranks[order[k]] = rank;
    first = last + 1;
  }
  return ranks;
}

std::vector<double> Voltages(const std::vector<TIVPoint>& points) {
  std::vector<double> v(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) v[i] = points[i].Voltage;
  return v;
}

// The least-squares line I = Intercept + Slope V and its residuals' standard deviation.
struct TLine {
  double Intercept = 0;
  double Slope = 0;
  double Scatter = 0;
};

TLine LeastSquaresLine(const std::vector<TIVPoint>& points) {
  const double n = static_cast<double>(points.size());
  double meanV = 0, meanI = 0;
  for (const TIVPoint& p : points) {
    meanV += p.Voltage / n;
    meanI += p.Current / n;
  }
  double svv = 0, svi = 0;
  for (const TIVPoint& p : points) {
    svv += (p.Voltage - meanV) * (p.Voltage - meanV);
    svi += (p.Voltage - meanV) * (p.Current - meanI);
  }
  TLine line;
  line.Slope = svv > 0 ? svi / svv : 0;
  line.Intercept = meanI - line.Slope * meanV;
  double squares = 0;
  for (const TIVPoint& p : points) {
    const double r = p.Current - line.Intercept - line.Slope * p.Voltage;
    squares += r * r;
  }
  line.Scatter = std::sqrt(squares / std::max(n - 2, 1.0));
  return line;
}

}  // namespace

double RankCorrelation(const std::vector<TIVPoint>& points) {
  const std::vector<double> rv = Ranks(points, &TIVPoint::Voltage);
  const std::vector<double> ri = Ranks(points, &TIVPoint::Current);
  // Mean ranks keep the mean of ranks 1..n.
  const double mean = 0.5 * static_cast<double>(points.size() + 1);
  double cross = 0, vv = 0, ii = 0;
  for (std::size_t k = 0; k < points.size(); ++k) {
    cross += (rv[k] - mean) * (ri[k] - mean);
    vv += (rv[k] - mean) * (rv[k] - mean);
    ii += (ri[k] - mean) * (ri[k] - mean);
  }
  if (vv == 0 || ii == 0) return 0;
  return cross / std::sqrt(vv * ii);
}

bool TellsSign(double correlation, std::size_t n) {
  const double size = std::fabs(correlation);
  return n >= 2 && (size >= kMinRankCorrelation ||
                     size * std::sqrt(static_cast<double>(n - 1)) >= kSignStandardErrors);
}

double SignTrend(const std::vector<TIVPoint>& points) {
  const double correlation = RankCorrelation(points);
  if (TellsSign(correlation, points.size()) || correlation == 0) return correlation;
  if (points.size() < 4) return correlation;
  std::vector<TIVPoint> sorted = points;
  std::ranges::sort(sorted, {}, &TIVPoint::Voltage);
  const auto [least, most] = std::ranges::minmax(sorted, {}, &TIVPoint::Current);
  // Each end as the mean of its two points, so that no one point decides.
  const std::size_t n = sorted.size();
  const double rise = 0.5 * ((sorted[n - 1].Current + sorted[n - 2].Current) -
                             (sorted[0].Current + sorted[1].Current));
  const bool clear = std::fabs(rise) > kEndsFraction * (most.Current - least.Current);
  if (!clear || (rise > 0) != (correlation > 0)) return correlation;
  return std::copysign(kMinRankCorrelation, correlation);
}

double Bow(const std::vector<TIVPoint>& points) {
  if (points.empty()) return 0;
  const auto [lowV, highV] = std::minmax_element(
      points.begin(), points.end(), [](auto& a, auto& b) { return a.Voltage < b.Voltage; });
  const auto [lowI, highI] = std::minmax_element(
      points.begin(), points.end(), [](auto& a, auto& b) { return a.Current < b.Current; });
  const double half = 0.5 * (highV->Voltage - lowV->Voltage);
  const double spanI = highI->Current - lowI->Current;
  if (!(half > 0) || !(spanI > 0)) return 0;
  const double mid = lowV->Voltage + half;
  // x in [-1, 1]; q = x^2 less its least-squares line in x, so that the quadratic's coefficient
  // is the projection of the currents on q alone.
  const double n = static_cast<double>(points.size());
  std::vector<double> x(points.size());
  double meanX = 0, meanXX = 0;
  for (std::size_t k = 0; k < points.size(); ++k) {
    x[k] = (points[k].Voltage - mid) / half;
    meanX += x[k] / n;
    meanXX += x[k] * x[k] / n;
  }
  double sxx = 0, sxq = 0;
  for (const double xk : x) {
    sxx += (xk - meanX) * (xk - meanX);
    sxq += (xk - meanX) * (xk * xk - meanXX);
  }
  const double beta = sxx > 0 ? sxq / sxx : 0;
  double qi = 0, qq = 0, lowQ = 0, highQ = 0;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const double q = x[k] * x[k] - meanXX - beta * (x[k] - meanX);
    qi += q * points[k].Current;
    qq += q * q;
    lowQ = std::min(lowQ, q);
    highQ = std::max(highQ, q);
  }
  // Three distinct voltages at least, or q is 0 everywhere up to rounding.
  if (!(qq > 1e-12 * n)) return 0;
  return qi / qq * (highQ - lowQ) / spanI;
}

TBend BendOf(const std::vector<TIVPoint>& points) {
  const double bow = Bow(points);
  if (bow >= kClearBow) return TBend::Diode;
  if (bow > -kClearBow) return TBend::Unclear;
  std::vector<double> v = Voltages(points);
  const auto middle = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), middle, v.end());
  const double median = *middle;
  std::vector<TIVPoint> low, high;
  for (const TIVPoint& p : points) {
    if (p.Voltage <= median) low.push_back(p);
    if (p.Voltage >= median) high.push_back(p);
  }
  if (Bow(low) >= kClearBow || Bow(high) >= kClearBow) return TBend::Unclear;
  return TBend::Swapped;
}

bool IsDark(const std::vector<TIVPoint>& points) {
  double largest = 0, delivered = 0, lowV = HUGE_VAL, highV = -HUGE_VAL;
  double lowI = HUGE_VAL, highI = -HUGE_VAL;
  for (const TIVPoint& p : points) {
    const double power = p.Voltage * p.Current;
    largest = std::max(largest, std::fabs(power));
    delivered = std::max(delivered, -power);
    lowV = std::min(lowV, p.Voltage);
    highV = std::max(highV, p.Voltage);
    lowI = std::min(lowI, p.Current);
    highI = std::max(highI, p.Current);
  }
  if (!(largest > 0) || delivered > kDarkPowerFraction * largest) return false;
  if (lowV > 0 || highV < 0) return true;
  std::vector<TIVPoint> nearest = points;
  const std::size_t m = std::min(kZeroNeighbours, nearest.size());
  std::nth_element(nearest.begin(), nearest.begin() + static_cast<std::ptrdiff_t>(m - 1),
                   nearest.end(), [](const TIVPoint& a, const TIVPoint& b) {
                     return std::fabs(a.Voltage) < std::fabs(b.Voltage);
                   });
  nearest.resize(m);
  const TLine line = LeastSquaresLine(nearest);
  return std::fabs(line.Intercept) <=
         kNoiseSigmas * line.Scatter + kRoundingFraction * (highI - lowI);
}

bool ReachesOpenCircuit(const std::vector<TIVPoint>& points) {
  const std::vector<std::size_t> order = OrderBy(points, &TIVPoint::Voltage);
  for (std::size_t k = 1; k < order.size(); ++k) {
    if (points[order[k - 1]].Current < 0 && points[order[k]].Current >= 0) {
      return true;
    }
  }
  return false;
}

std::vector<TScan> Scans(const std::vector<double>& voltages, std::size_t minPoints,
                         std::size_t minVoltages) {
  if (voltages.size() < 2) return {};
  const auto [low, high] = std::minmax_element(voltages.begin(), voltages.end());
  const double tolerance = kTurnFraction * (*high - *low);
  if (!(tolerance > 0)) return {};
  std::vector<TScan> scans;
  std::size_t begin = 0;
  int direction = 0;        // +1 rising, -1 falling, 0 not yet told
  std::size_t farthest = 0;  // the scan's farthest point in its direction
  std::size_t lowest = 0, highest = 0;  // while the direction is not yet told
  for (std::size_t i = 1; i < voltages.size(); ++i) {
    const double v = voltages[i];
    if (direction == 0) {
      if (v < voltages[lowest]) lowest = i;
      if (v > voltages[highest]) highest = i;
      if (voltages[highest] - voltages[begin] > tolerance) {
        direction = 1;
        farthest = highest;
      } else if (voltages[begin] - voltages[lowest] > tolerance) {
        direction = -1;
        farthest = lowest;
      }
      continue;
    }
    if (direction * (v - voltages[farthest]) > 0) {
      farthest = i;
    } else if (direction * (voltages[farthest] - v) > tolerance) {
      scans.push_back({begin, direction > 0});
      begin = farthest + 1;
      direction = -direction;
      farthest = begin;
      for (std::size_t k = begin; k <= i; ++k) {
        if (direction * (voltages[k] - voltages[farthest]) > 0) farthest = k;
      }
    }
  }
  if (scans.empty()) return {};
  scans.push_back({begin, direction > 0});
  for (std::size_t s = 0; s < scans.size(); ++s) {
    const std::size_t end = s + 1 < scans.size() ? scans[s + 1].Begin : voltages.size();
    const std::vector<double> part(voltages.begin() + static_cast<std::ptrdiff_t>(scans[s].Begin),
                                   voltages.begin() + static_cast<std::ptrdiff_t>(end));
    if (part.size() < minPoints || DistinctCount(part) < minVoltages) return {};
    // A scan runs its way, from its first voltage to its last, by more than the tolerance even
    // without its largest step: a single wild voltage makes two turns, the points after it run
    // on the old way, and its own step is no scan.
    const double way = scans[s].Rising ? 1 : -1;
    double largest = 0;
    for (std::size_t k = 1; k < part.size(); ++k) {
      largest = std::max(largest, way * (part[k] - part[k - 1]));
    }
    if (!(way * (part.back() - part.front()) - largest > tolerance)) return {};
  }
  return scans;
}

std::size_t DistinctCount(std::vector<double> values) {
  if (!std::is_sorted(values.begin(), values.end())) std::sort(values.begin(), values.end());
  return static_cast<std::size_t>(std::unique(values.begin(), values.end()) - values.begin());
}

}  // namespace ketrano
