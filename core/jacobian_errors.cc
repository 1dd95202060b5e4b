/*
 * Copies the columns into one matrix, scales each nonzero one to unit length and sums each
 * variable's variance over the singular directions, so J^T J is never formed or inverted.
 */
#include "core/jacobian_errors.h"

#include <Eigen/Dense>
#include <cmath>

namespace ketrano {

std::vector<double> JacobianStandardErrors(const TJacobianColumns& columnsOf,
                                           long double sumOfSquares, long degreesOfFreedom) {
  const auto columns = static_cast<Eigen::Index>(columnsOf.size());
  // Errors start at +inf, so an early return or a skipped column reports its variable as
  // undetermined.
  std::vector<double> errors(columnsOf.size(), HUGE_VAL);
  if (columns == 0) return errors;
  Eigen::MatrixXd jacobian(static_cast<Eigen::Index>(columnsOf[0].size()), columns);
  for (Eigen::Index j = 0; j < columns; ++j) {
    jacobian.col(j) = Eigen::Map<const Eigen::VectorXd>(
        columnsOf[static_cast<std::size_t>(j)].data(), jacobian.rows());
  }
  if (!jacobian.allFinite()) return errors;
  const Eigen::VectorXd norms = jacobian.colwise().norm();
  Eigen::MatrixXd scaled = jacobian;
  for (Eigen::Index j = 0; j < columns; ++j) {
    // A zero column stays as it is, since 0/0 would put NaN into the decomposition.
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
      // Singular values come in decreasing order, so sigma(0) is the largest. Two identical
      // columns give sqrt(2) and about 0, with components near 0.707 in the second direction, so
      // both errors stay +inf.
      if (sigma(k) <= kNegligibleSingularShare * sigma(0)) {
        determined = std::fabs(v(j, k)) <= kUndeterminedComponent;
      } else {
        share += v(j, k) * v(j, k) / (sigma(k) * sigma(k));
      }
    }
    // Dividing by the norm undoes the scaling: a single column (3, 4) with variance 4 has norm 5
    // and share 1, giving 2 / 5 = 0.4.
    if (determined) errors[static_cast<std::size_t>(j)] = std::sqrt(variance * share) / norms(j);
  }
  return errors;
}

}  // namespace ketrano
