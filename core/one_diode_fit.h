#pragma once
// The fit of the one-diode cell (TExactCurve): its starts, read off the measured curve. Iph from
// the current at 0 V, G from the slope over the lower half of the voltages up to Voc, Rs and
// a = n Ns k T / q from a linear regression V = Rs I + a ln(I + Iph - G V) - a ln Io over the
// points where the diode carries the current, and Io such that the model's open-circuit voltage is
// the measured one. Three spread starts follow: no series resistance, and the ideality factor 2/3
// and 3/2 times the estimate (Io following it, Voc kept). A held variable keeps its value.

#include <vector>

#include "core/exact_curve.h"
#include "core/fit_model.h"

namespace ketrano {

class TOneDiodeFit final : public TFitModelOf<TExactCurve> {
 public:
  std::vector<TScaledValues> Starts(const std::vector<TIVPoint>& sorted,
                                    const TScaledValues& held,
                                    const TParameterMask& free) const override;
  // An ideal-diode switch (Jo at the lower end of its range, n for the measured Voc, no shunt,
  // a small Rs) and an ordinary diode (n = 1, a strong shunt): the optima wild points pull a
  // fit towards, from the median current of the three points nearest 0 V and the median of the
  // curve's zero crossings.
  std::vector<TScaledValues> WildPointStarts(const std::vector<TIVPoint>& sorted,
                                             const TScaledValues& held,
                                             const TParameterMask& free) const override;
};

}  // namespace ketrano
