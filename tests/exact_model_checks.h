#pragma once
// Checks that hold for every exact model (core/exact_model.h), against the quad solution of its
// cell (quad_cell.h): the conductance alone is the slope by the voltage, and the open-circuit
// bracket holds Voc.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/exact_model.h"
#include "tests/quad_cell.h"

namespace ketrano::testing_support {

// The current and conductance alone, which the maximum power point is sought with, are the
// current and dI/dV of the full slopes.
template <CExactModel M>
void ExpectConductanceIsTheSlopeByVoltage(const M& model, const std::vector<double>& voltages) {
  for (const double v : voltages) {
    const TCurrentAndConductance alone = model.CurrentAndConductance(v);
    const auto slopes = model.Slopes(v);
    EXPECT_EQ(alone.Current, slopes.Current) << "V = " << v;
    EXPECT_EQ(alone.Conductance, slopes.Voltage) << "V = " << v;
  }
}

// Where the cell generates, the open-circuit bracket holds Voc: the quad current is negative at
// its low end and positive at its high end, and so is the open-circuit residual, which has the
// current's sign (the current is 0 where it is). Where it does not, there is no bracket.
template <CExactModel M>
void ExpectOpenCircuitBracketHoldsVoc(const M& model, const TQuadCell& quad, bool generates) {
  const std::optional<TBracket> bracket = model.OpenCircuitBracket();
  ASSERT_EQ(bracket.has_value(), generates);
  if (!bracket) return;
  EXPECT_EQ(bracket->Low, 0);
  EXPECT_LT(QuadCurrent(quad, bracket->Low), 0);
  EXPECT_GT(QuadCurrent(quad, bracket->High), 0) << bracket->High << " V";
  EXPECT_LT(model.OpenCircuitResidual(bracket->Low), 0);
  EXPECT_GT(model.OpenCircuitResidual(bracket->High), 0) << bracket->High << " V";
}

}  // namespace ketrano::testing_support
