#pragma once
// A model as the fit sees it: the table rows it fits, its currents at the measured voltages with
// their derivatives by those rows' variables, and its starts. The fit's machinery (fit.cc: the
// checks and the change of variables, the Ceres problem and its bounds, the scout and the
// finish, the standard errors) is written against this interface and addresses every variable
// by its row. It calls a model once per evaluation of all points; the loop over the points is
// the exact model's own (TFitModelOf), with no virtual call per point.

#include <cmath>
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "core/cell_model.h"
#include "core/exact_model.h"
#include "core/fit.h"
#include "core/fit_scale.h"
#include "core/parameter_table.h"

namespace ketrano {

class TFitModel {
 public:
  virtual ~TFitModel() = default;

  // The fitted rows the model takes, in the order of its slopes.
  virtual std::span<const TParameterId> Variables() const = 0;

  // currents[i] = I(V_i) [A] of the cell at the points' voltages; with slopes, also
  // slopes[j][i] = dI(V_i)/d(variable of Variables()[j]) for every column j that is not null.
  // False when a current or, with slopes, a slope of any variable is not finite; every entry is
  // written all the same.
  virtual bool Currents(const TScaledValues& cell, std::span<const TIVPoint> points,
                        double* currents, double* const* slopes) const = 0;

  // The starts for points sorted by voltage (two voltages at least): `held` holds the given rows
  // (S, T) and the variables not in `free` at their values, all in the fit's scales. At least
  // one start; every start keeps held's values outside `free`.
  virtual std::vector<TScaledValues> Starts(const std::vector<TIVPoint>& sorted,
                                            const TScaledValues& held,
                                            const TParameterMask& free) const = 0;

  // Further starts for a curve whose best end shows wild points (fit_policy.h), read off scales
  // of the curve that a few wild points barely move; as Starts takes its arguments. None unless
  // a model has them.
  virtual std::vector<TScaledValues> WildPointStarts(const std::vector<TIVPoint>& sorted,
                                                     const TScaledValues& held,
                                                     const TParameterMask& free) const {
    static_cast<void>(sorted);
    static_cast<void>(held);
    static_cast<void>(free);
    return {};
  }
};

// The variables and currents of an exact model; its starts are for the fit of each model.
template <CExactModel M>
class TFitModelOf : public TFitModel {
 public:
  std::span<const TParameterId> Variables() const final { return M::kVariables; }

  bool Currents(const TScaledValues& cell, std::span<const TIVPoint> points, double* currents,
                double* const* slopes) const final {
    const M model(cell);
    bool finite = true;
    if (slopes == nullptr) {
      for (std::size_t i = 0; i < points.size(); ++i) {
        currents[i] = model.Current(points[i].Voltage);
        finite = finite && std::isfinite(currents[i]);
      }
      return finite;
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
      const auto s = model.Slopes(points[i].Voltage);
      currents[i] = s.Current;
      finite = finite && std::isfinite(s.Current);
      for (std::size_t j = 0; j < s.Variables.size(); ++j) {
        finite = finite && std::isfinite(s.Variables[j]);
        if (slopes[j] != nullptr) slopes[j][i] = s.Variables[j];
      }
    }
    return finite;
  }
};

// The fit of a model to a measured curve, as FitCurve (fit.h) does it for the one-diode cell:
// the same checks, messages and result, with the model's rows in place of the five. Fixed and
// freed values of rows the model does not take are ignored.
TFitResult FitModel(const TFitRequest& request, const TFitModel& model);

// The best of a model's fits from its own starts to points sorted by voltage (two voltages at
// least), in the fit's scales; `held` and `free` as TFitModel::Starts takes them, of which only
// the model's variables count. For the starts of a model that build on another's optimum (the
// two-diode fit on the one-diode one). `proceed` as TFitRequest::Proceed.
TScaledValues FitFromStarts(const TFitModel& model, const std::vector<TIVPoint>& sorted,
                            const TScaledValues& held, const TParameterMask& free,
                            const std::function<bool()>& proceed = {});

}  // namespace ketrano
