#pragma once
// ketrano-cli --fit-conditions: one long file of curves measured at several irradiances and
// temperatures (a curve column naming each curve; columns G [W/m^2] and T [K] giving each its
// conditions, as formats/measured_curve.h reads them) fitted by one reference cell and the De
// Soto coefficients (report/joint_fit_report.h), and the report as a summary or JSON.

#include <string>
#include <string_view>

#include "report/joint_fit_report.h"

namespace ketrano {

// The curve column --fit-conditions reads.
inline constexpr std::string_view kConditionsCurveColumn = "curve";

// The curves of a long file's text, each with the texts of its G and T as the file gives them
// (empty where it gives none, which the fit's conversion then refuses); a file the reader
// refuses is one curve with the refusal.
std::vector<TJointCurveInput> ConditionCurvesOfText(std::string_view text, std::string_view name);

// The fitted reference cell and coefficients with standard errors, the weighting, the joint and
// weighted RMSE, and each curve's conditions and RMSE; the error last.
std::string FitConditionsSummary(const TJointFitReport& report);

// One JSON object, without a trailing newline: "reference" (the seven with T = T_ref, and
// alpha, Eg, dEgdT, G_ref), "standard_errors", "undetermined", "weighting", "rmse",
// "weighted_rmse", "points", "iterations", "converged", "curves" (each "source", "G", "T",
// "rmse", "points") and "error".
std::string FitConditionsJson(const TJointFitReport& report);

}  // namespace ketrano
