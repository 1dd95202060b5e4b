#pragma once
// The standard errors of least-squares variables from the Jacobian of the residuals at the
// optimum: sqrt of the diagonal of s^2 (J^T J)^-1, s^2 = sum of squares / degrees of freedom, by
// the singular value decomposition of J with its columns scaled to unit length (so that the
// variables' units do not decide which direction counts as negligible). A variable that takes
// part in a direction of negligible singular value, or whose column is 0, is one the data do not
// determine: its error is +inf.

#include <vector>

namespace ketrano {

// A singular value below this share of the largest is a direction the data do not determine.
inline constexpr double kNegligibleSingularShare = 1e-10;
// A variable takes part in such a direction where its component in it exceeds this.
inline constexpr double kUndeterminedComponent = 1e-3;

// A Jacobian as its columns d residual_i / d variable_j [unit of residual per unit of variable],
// all of one length.
using TJacobianColumns = std::vector<std::vector<double>>;

// One error per column, in the variables' units; `degreesOfFreedom` > 0 (residuals minus
// columns) for finite errors, else 0 where the column is determined. All +inf when the Jacobian
// is not finite.
std::vector<double> JacobianStandardErrors(const TJacobianColumns& jacobian,
                                           long double sumOfSquares, long degreesOfFreedom);

}  // namespace ketrano
