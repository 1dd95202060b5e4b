// The constants rounded to four digits, as the program computes with them, and every road
// taking the same ones.
#include "core/physical_constants.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/cell_equation.h"
#include "core/exact_curve.h"

namespace ketrano {
namespace {

TEST(PhysicalConstants, AreRoundedToFourDigits) {
  EXPECT_EQ(kElementaryCharge, 1.602e-19);    // C
  EXPECT_EQ(kBoltzmannConstant, 1.381e-23);   // J/K
  EXPECT_EQ(kStandardPowerDensity, 0.1);      // W/cm^2
}

// The sweep's q/(nkT) and the exact curve's nkT/q come from the same two constants: their
// product is 1 within the rounding of the double a (2^-53) and of the extended quotient. With
// the CODATA values (q = 1.602176634e-19 C, k = 1.380649e-23 J/K) on one road only, the product
// would be off by 2e-4.
TEST(PhysicalConstants, TheSweepAndTheExactCurveShareThem) {
  for (const TCellParameters& cell : {TCellParameters{0.5, 1e-13, 0.01, 10, 50000, 1, 300},
                                      TCellParameters{4, 1e-12, 0.035, 0.5, 5000, 1.3, 298},
                                      TCellParameters{1, 1e-9, 0.02, 0, 100, 2, 350}}) {
    const long double perVolt = TCellEquation(cell).InverseThermalVoltage();
    const double a = TExactCurve(CircuitOf(cell)).ThermalVoltage();
    EXPECT_LE(std::fabs(static_cast<double>(perVolt * a - 1)), 0x1p-52) << "n = " << cell.n;
  }
}

}  // namespace
}  // namespace ketrano
