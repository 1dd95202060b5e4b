#pragma once
// The fit of a device's curves measured at several irradiances and temperatures (core/joint_fit.h)
// as data, the road that ketrano-cli and Python take: the curves with the texts of their G and T,
// the device's and the coefficients' texts, the held values' texts in; one report out, which each
// shows in its own way. A program's part is to read its curves (files, or one long file or frame
// with G and T columns: CurvesByConditions) and its options into a TJointFitInput, call
// FitConditions with the fit function, and print the report.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/decimal_separator.h"
#include "core/exact_figures.h"
#include "core/joint_fit.h"
#include "core/measured_figures.h"
#include "formats/measured_curve.h"
#include "report/fit_report.h"
#include "report/report_error.h"

namespace ketrano {

// One measured curve and its conditions' texts.
struct TJointCurveInput {
  std::string Source;  // what messages and outputs call it: its file's name
  TFitCurve Curve;     // its points, or the reader's refusal
  std::string IrradianceText;   // G [W/m^2]
  std::string TemperatureText;  // T [K]
};

// The values a joint fit is given besides its curves, in the order they are converted.
enum class TJointGiven {
  S,
  Ns,
  Np,
  ReferenceIrradiance,
  ReferenceTemperature,
  BandGap,
  BandGapSlope,
};

struct TJointGivenRow {
  TJointGiven Id;
  std::string_view Symbol;            // as messages and options name it: "G_ref"
  std::string_view Unit;              // in ASCII
  std::optional<TParameterId> Row;    // its row of the parameter table, if any
  // The value taken when no text is given; none for S, which must be given.
  std::optional<double> Default;
};

inline constexpr std::array<TJointGivenRow, 7> kJointGiven = {{
    {TJointGiven::S, "S", "cm^2", TParameterId::S, std::nullopt},
    {TJointGiven::Ns, "Ns", "", TParameterId::Ns, 1},
    {TJointGiven::Np, "Np", "", TParameterId::Np, 1},
    {TJointGiven::ReferenceIrradiance, "G_ref", "W/m^2", std::nullopt,
     kStandardTestConditions.Irradiance},
    {TJointGiven::ReferenceTemperature, "T_ref", "K", std::nullopt,
     kStandardTestConditions.Temperature},
    {TJointGiven::BandGap, "Eg", "eV", std::nullopt, kSiliconBandGap},
    {TJointGiven::BandGapSlope, "dEgdT", "1/K", std::nullopt, kSiliconBandGapSlope},
}};

static_assert(
    [] {
      for (std::size_t i = 0; i < kJointGiven.size(); ++i) {
        if (kJointGiven[i].Id != static_cast<TJointGiven>(i)) return false;
      }
      return true;
    }(),
    "kJointGiven is indexed by TJointGiven");

// A held value's text, as --fix alpha=2e-5 gives it.
struct TJointFixedText {
  TJointParameter Parameter = TJointParameter::Jo;
  std::string Text;
  bool operator==(const TJointFixedText&) const = default;
};

struct TJointFitInput {
  std::vector<TJointCurveInput> Curves;
  // By TJointGiven; an absent text takes the row's default.
  std::array<std::optional<std::string>, kJointGiven.size()> Given;
  bool FreeBandGap = false;
  std::vector<TJointFixedText> Fixed;  // in the order given
  TDecimalSeparator Separator;         // of every text
};

struct TJointCurveReport {
  std::string Source;
  std::optional<TSignConvention> Sign;  // absent where the curve came without one
  std::vector<TIVPoint> Points;         // Ketrano's convention
  std::optional<TConditions> Conditions;  // once their texts are converted
  // Read off the points, and of the reference's translation to the curve (absent where its
  // figures are not all finite): eta of both referred to the curve's G on the module's cells.
  TMeasuredFigures Measured;
  std::optional<TExactFigures> Exact;
};

struct TJointFitReport {
  std::vector<TJointCurveReport> Curves;  // every curve taken so far, in the input's order
  std::optional<TJointFitResult> Fit;     // absent when no fit was made
  TJointFlags Fixed{};
  std::optional<TReportError> Error;
};

// The joint fit itself: JointFit, or the module's entry in ketrano-cli, which keeps Ceres Solver
// out of every run that does not fit.
using TJointFitFunction = std::function<TJointFitResult(const TJointFitRequest&)>;

// Converts the given texts in TJointGiven's order, the held values' in theirs, then curve by
// curve its G and T, and takes its points (a reader's refusal: kind Input); then fits. A text
// that is no number is an error of kind Conversion, one above the double range of kind Overflow,
// both naming what the text was for (a curve's: its source, then "G" or "T"). Never throws for
// bad input: the first failure goes into Error and ends the report there. The fit's refusals
// (EFitError: a G that is not positive, say) are kind Fit, with the curve's source first; a fit
// that did not converge is kept, with an error of kind Convergence. Other exceptions of the fit
// function pass. `proceed` goes into the request (TJointFitRequest::Proceed).
TJointFitReport FitConditions(const TJointFitInput& input, const TJointFitFunction& fit,
                              std::function<bool()> proceed = {});

// What the user should know of a fit that is not an error, one line each: parameters the data do
// not determine, an ideality factor outside the window's 1 to 2, a shunt without a finite
// resistance, and the weighting.
std::vector<std::string> JointFitNotes(const TJointFitReport& report);

// A point of a long file or frame that holds every curve, with its curve's conditions.
struct TConditionPoint {
  TNumberedPoint Point;  // V [V], I [A] as the file gives them (either convention), its line
  double Irradiance = 0;   // G [W/m^2]
  double Temperature = 0;  // T [K]
};

// The points of one long file or frame as curves, one for each (G, T) in the order they first
// appear, each point in its curve in the rows' order: each curve read as a file's points are
// (MeasuredCurveOf: its own sign convention, its refusals), called "<source> at G <G> W/m^2,
// T <T> K", and its G and T written as the shortest texts that read back to them with
// `separator`.
std::vector<TJointCurveInput> CurvesByConditions(const std::vector<TConditionPoint>& rows,
                                                 std::string_view source,
                                                 const TDecimalSeparator& separator = {});

}  // namespace ketrano
