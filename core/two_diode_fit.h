#pragma once
// The fit of the two-diode cell (TTwoDiodeCurve): its starts build on the one-diode fit's optimum
// of the same points with the same held values (one_diode_fit.h), whose diode current the two
// diodes share. At the curve's highest junction voltage Vd = V - Rs I, where the diode carries
// the most current, the second diode takes 1 %, 10 % and 50 % of it and the first the rest, the
// first diode's ideality being the one-diode n and, where n is free, also 1 (the ideal diffusion
// diode); Iph, Rs and G as the one-diode optimum. A held variable keeps its value; where one
// saturation current is held, the other diode carries what it leaves.

#include <vector>

#include "core/fit_model.h"
#include "core/two_diode_curve.h"

namespace ketrano {

class TTwoDiodeFit final : public TFitModelOf<TTwoDiodeCurve> {
 public:
  std::vector<TScaledValues> Starts(const std::vector<TIVPoint>& sorted, const TScaledValues& held,
                                    const TParameterMask& free) const override;
};

}  // namespace ketrano
