#pragma once
// Spearman's rank correlation the plain way, as an independent reference for the reader's: ranks
// by counting (1 + the values below + half the others equal), then Pearson's correlation of the
// ranks from its sums. Quadratic in the points: for small sets.

#include <cmath>
#include <vector>

#include "core/cell_model.h"

namespace ketrano::testing_support {

inline std::vector<double> CountedRanks(const std::vector<double>& values) {
  std::vector<double> ranks;
  for (const double v : values) {
    double below = 0, equal = 0;
    for (const double w : values) {
      below += w < v;
      equal += w == v;
    }
    ranks.push_back(1 + below + (equal - 1) / 2);
  }
  return ranks;
}

// 0 when either the voltages or the currents are all equal.
inline double CountedRankCorrelation(const std::vector<TIVPoint>& points) {
  std::vector<double> v, i;
  for (const TIVPoint& p : points) {
    v.push_back(p.Voltage);
    i.push_back(p.Current);
  }
  const std::vector<double> a = CountedRanks(v), b = CountedRanks(i);
  double sa = 0, sb = 0, sab = 0, saa = 0, sbb = 0;
  for (std::size_t k = 0; k < a.size(); ++k) {
    sa += a[k];
    sb += b[k];
    sab += a[k] * b[k];
    saa += a[k] * a[k];
    sbb += b[k] * b[k];
  }
  const double n = static_cast<double>(a.size());
  const double spreads = (n * saa - sa * sa) * (n * sbb - sb * sb);
  return spreads > 0 ? (n * sab - sa * sb) / std::sqrt(spreads) : 0;
}

}  // namespace ketrano::testing_support
