#pragma once
// What the fit minimises: the sum of squares of one residual per measured point, of the current
// itself, of the current relative to the measured one, or of its logarithm, and optionally each
// through a robust loss of Ceres Solver, under which a point far off weighs less. With f the
// current floor (kCurrentFloorShare of the largest measured |I|) and I(V) the model's current:
//   absolute  r = I(V) - I [A]: the default, ordinary least squares of the currents;
//   relative  r = (I(V) - I) / max(|I|, f) [1]: every point weighs by its own size;
//   log       r = asinh(I(V) / 2f) - asinh(I / 2f) [1], which is ln(I(V) / I) where both currents
//             have one sign and lie far above f, and (I(V) - I) / 2f near 0 A: for dark curves,
//             whose currents span decades, where absolute residuals see only the top decade and
//             leave a second diode undetermined.
// A robust loss rho(r^2) of scale a (in the residuals' unit) gives a point the weight
// rho'(r^2) <= 1: Huber's a / |r| beyond a, Cauchy's 1 / (1 + r^2 / a^2). Its default scale is
// kLossScaleShare of the largest measured |I| for absolute residuals and kLossScaleShare itself
// for the others: above the noise of a tracer (0.1 to 1 % of the current), far below a point
// that is wild. The points whose residual ends beyond the scale are the ones it down-weighted.

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "core/cell_model.h"

namespace ketrano {

enum class TFitResiduals { Absolute, Relative, Log };
enum class TFitLoss { None, Huber, Cauchy };

struct TFitObjective {
  TFitResiduals Residuals = TFitResiduals::Absolute;
  TFitLoss Loss = TFitLoss::None;
  // The robust loss's scale a in the residuals' unit; absent: the default (above).
  std::optional<double> LossScale;
  bool operator==(const TFitObjective&) const = default;
};

inline constexpr double kCurrentFloorShare = 1e-9;  // [1] of the largest measured |I|
inline constexpr double kLossScaleShare = 0.01;     // [1]

// The names the front ends' options take ("--objective relative", "--loss cauchy") and the
// reports write, once.
struct TFitResidualsRow {
  TFitResiduals Residuals;
  std::string_view Name;         // "relative"
  std::string_view Description;  // in words, lower case: "relative current residuals"
};
inline constexpr std::array<TFitResidualsRow, 3> kFitResidualsRows = {{
    {TFitResiduals::Absolute, "absolute", "absolute current residuals"},
    {TFitResiduals::Relative, "relative", "current residuals relative to the measured current"},
    {TFitResiduals::Log, "log", "residuals of the logarithm of the current"},
}};

struct TFitLossRow {
  TFitLoss Loss;
  std::string_view Name;         // "huber"
  std::string_view Description;  // "Huber's loss"
};
inline constexpr std::array<TFitLossRow, 3> kFitLossRows = {{
    {TFitLoss::None, "none", "no robust loss"},
    {TFitLoss::Huber, "huber", "Huber's loss"},
    {TFitLoss::Cauchy, "cauchy", "Cauchy's loss"},
}};

static_assert(
    [] {
      for (std::size_t i = 0; i < kFitResidualsRows.size(); ++i) {
        if (kFitResidualsRows[i].Residuals != static_cast<TFitResiduals>(i)) return false;
      }
      for (std::size_t i = 0; i < kFitLossRows.size(); ++i) {
        if (kFitLossRows[i].Loss != static_cast<TFitLoss>(i)) return false;
      }
      return true;
    }(),
    "the rows are indexed by their enums");

constexpr const TFitResidualsRow& FitResidualsRow(TFitResiduals residuals) {
  return kFitResidualsRows[static_cast<std::size_t>(residuals)];
}
constexpr const TFitLossRow& FitLossRow(TFitLoss loss) {
  return kFitLossRows[static_cast<std::size_t>(loss)];
}
// The residuals or the loss of that name, if any.
std::optional<TFitResiduals> FitResidualsNamed(std::string_view name);
std::optional<TFitLoss> FitLossNamed(std::string_view name);

// The residuals of one kind for one set of measured points: for each point the residual of a
// model's current and its slope by that current.
class TResidualForm {
 public:
  TResidualForm(TFitResiduals residuals, std::span<const TIVPoint> points);

  TFitResiduals Residuals() const { return Residuals_; }
  double Floor() const { return Floor_; }  // f [A]
  // The residual of the model's current at a point of the measured current `measured`, and
  // d residual / d current [1/A].
  struct TResidual {
    double Value;
    double Slope;
  };
  TResidual Of(double current, double measured) const;
  // The loss's scale when the request gives none.
  double DefaultLossScale() const;

 private:
  TFitResiduals Residuals_;
  double Floor_;
  double Largest_;  // the largest measured |I| [A]
};

}  // namespace ketrano
