#include "core/jacobian_errors.h"

#include <cmath>

namespace ketrano {

std::vector<double> JacobianStandardErrors(const Eigen::MatrixXd& jacobian,
                                           long double sumOfSquares, long degreesOfFreedom) {
  const Eigen::Index columns = jacobian.cols();
  std::vector<double> errors(static_cast<std::size_t>(columns), HUGE_VAL);
  if (columns == 0 || !jacobian.allFinite()) return errors;
  const Eigen::VectorXd norms = jacobian.colwise().norm();
  Eigen::MatrixXd scaled = jacobian;
  for (Eigen::Index j = 0; j < columns; ++j) {
    if (norms(j) > 0) scaled.col(j) /= norms(j);
  }
  const Eigen::JacobiSVD<Eigen::MatrixXd> svd(scaled, Eigen::ComputeThinV);
  const Eigen::VectorXd& sigma = svd.singularValues();
  const Eigen::MatrixXd& v = svd.matrixV();
  const double variance =
      degreesOfFreedom > 0
          ? static_cast<double>(sumOfSquares / static_cast<long double>(degreesOfFreedom))
          : 0;
  for (Eigen::Index j = 0; j < columns; ++j) {
    if (!(norms(j) > 0)) continue;
    double share = 0;  // the diagonal entry of (scaled^T scaled)^-1
    bool determined = true;
    for (Eigen::Index k = 0; k < sigma.size() && determined; ++k) {
      if (sigma(k) <= kNegligibleSingularShare * sigma(0)) {
        determined = std::fabs(v(j, k)) <= kUndeterminedComponent;
      } else {
        share += v(j, k) * v(j, k) / (sigma(k) * sigma(k));
      }
    }
    if (determined) errors[static_cast<std::size_t>(j)] = std::sqrt(variance * share) / norms(j);
  }
  return errors;
}

}  // namespace ketrano
