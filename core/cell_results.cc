#include <cmath>
#include <utility>

#include "core/cell_model.h"
#include "core/float_faults.h"
#include "core/format_result.h"

namespace ketrano {

namespace {

// The text a field gets for a value this run has no operands for: what the clear command writes.
constexpr const char* kBlankText = " ";

}  // namespace

TCellResults::TCellResults(const TCellParameters& parameters, TDecimalSeparator separator,
                           TTexts texts)
    : S_(parameters.S), Separator_(std::move(separator)), Texts_(texts) {}

TResultUpdate TCellResults::Make(TResultKind kind, double value) const {
  if (Texts_ == TTexts::ValuesOnly) return {kind, {}, value};
  return {kind, FormatResult(value, Separator_), value};
}

TResultUpdate TCellResults::Blank(TResultKind kind) const { return {kind, kBlankText, std::nullopt}; }

std::vector<TResultUpdate> TCellResults::Accept(const TIVPoint& point) {
  const double v = point.Voltage;
  const double i = point.Current;
  std::vector<TResultUpdate> updates;
  updates.reserve(6);

  // Voc: the voltage of the first point with positive current (no interpolation).
  if (i > 0 && VocPending_) {
    Voc_ = point;
    VocPending_ = false;
    updates.push_back(Make(TResultKind::Voc, v));
  }
  if (i < 0) {
    LastNegativeCurrent_ = point;
    HasNegativeCurrent_ = true;
  }
  // Roc: inverse slope of the chord across the zero crossing of the current. Its currents differ
  // in sign, so the divisor is never zero; a tiny divisor can still overflow.
  if (!VocPending_ && HasNegativeCurrent_) {
    const long double dv = static_cast<long double>(Voc_.Voltage) - LastNegativeCurrent_.Voltage;
    const long double di = static_cast<long double>(Voc_.Current) - LastNegativeCurrent_.Current;
    updates.push_back(Make(TResultKind::Roc, StoreQuotient(dv, di)));
  } else {
    updates.push_back(Blank(TResultKind::Roc));
  }

  // Isc: the negated current at the first voltage above zero.
  if (v > 0 && IscPending_) {
    Isc_ = point;
    IscPending_ = false;
    updates.push_back(Make(TResultKind::Isc, -i));
  }
  if (v < 0) {
    LastNegativeVoltage_ = point;
    HasNegativeVoltage_ = true;
  }
  // Rsc: inverse slope of the chord across zero voltage; skipped while its currents are equal.
  if (!IscPending_ && HasNegativeVoltage_) {
    const long double di = static_cast<long double>(Isc_.Current) - LastNegativeVoltage_.Current;
    if (di != 0) {
      const long double dv = static_cast<long double>(Isc_.Voltage) - LastNegativeVoltage_.Voltage;
      updates.push_back(Make(TResultKind::Rsc, StoreQuotient(dv, di)));
    }
  } else {
    updates.push_back(Blank(TResultKind::Rsc));
  }

  // Pmax: the largest |I*V| at points with negative current, reverse-biased points included.
  if (i < 0) {
    const double power = std::fabs(StoreFinite(PowerProduct(point)));  // W
    if (!(Pmax_ >= power)) {
      Pmax_ = power;
      MaximumPower_ = point;
    } else if (!MaximumPower_) {
      MaximumPower_ = point;  // |I*V| = 0 at V = 0: Pmax stays 0 and this point sets it
    }
  }
  updates.push_back(Make(TResultKind::Pmax, Pmax_));

  // Efficiency in percent: Pmax over the light falling on S. The divisor is positive.
  const long double incident = static_cast<long double>(kIncidentPowerDensity) * S_;  // W
  updates.push_back(Make(TResultKind::Eta, StoreQuotient(Pmax_ * 100.0L, incident)));
  return updates;
}

TResultUpdate TCellResults::Finish() {
  if (VocPending_ || IscPending_) {
    return Blank(TResultKind::FF);
  }
  const double product = StoreFinite(static_cast<long double>(Voc_.Voltage) * Isc_.Current);  // W
  return Make(TResultKind::FF, StoreQuotient(Pmax_, std::fabs(product)));
}

}  // namespace ketrano
