#include <cmath>
#include <utility>

#include "core/cell_model.h"
#include "core/float_faults.h"
#include "core/format_result.h"

namespace ketrano {

namespace {

// The text a field gets for a value this run has no operands for: what the clear command writes.
constexpr const char* kBlankText = " ";

// Sets a result and notes the change in the order the updates are shown.
void Set(std::array<TResultValue, 7>& results, TResultChanges& changes, TResultKind kind,
         std::optional<double> value) {
  results[static_cast<std::size_t>(kind)] = {true, value};
  changes.Add(kind);
}

}  // namespace

TCellResults::TCellResults(const TCellParameters& parameters, TDecimalSeparator separator)
    : S_(parameters.S), Separator_(std::move(separator)) {}

TResultUpdate TCellResults::Update(TResultKind kind) const {
  const TResultValue& result = Result(kind);
  if (!result.Value) return {kind, kBlankText, std::nullopt};
  return {kind, FormatResult(*result.Value, Separator_), result.Value};
}

TResultChanges TCellResults::Accept(const TIVPoint& point) {
  const double v = point.Voltage;
  const double i = point.Current;
  TState next = State_;  // taken over only when no fault interrupts the point
  TResultChanges changes;

  // Voc: the voltage of the first point with positive current (no interpolation).
  if (i > 0 && next.VocPending) {
    next.Voc = point;
    next.VocPending = false;
    Set(next.Results, changes, TResultKind::Voc, v);
  }
  if (i < 0) {
    next.LastNegativeCurrent = point;
    next.HasNegativeCurrent = true;
  }
  // Roc: inverse slope of the chord across the zero crossing of the current. Its currents differ
  // in sign, so the divisor is never zero; a tiny divisor can still overflow.
  if (!next.VocPending && next.HasNegativeCurrent) {
    const long double dv =
        static_cast<long double>(next.Voc.Voltage) - next.LastNegativeCurrent.Voltage;
    const long double di =
        static_cast<long double>(next.Voc.Current) - next.LastNegativeCurrent.Current;
    Set(next.Results, changes, TResultKind::Roc, StoreQuotient(dv, di));
  } else {
    Set(next.Results, changes, TResultKind::Roc, std::nullopt);
  }

  // Isc: the negated current at the first voltage above zero.
  if (v > 0 && next.IscPending) {
    next.Isc = point;
    next.IscPending = false;
    Set(next.Results, changes, TResultKind::Isc, -i);
  }
  if (v < 0) {
    next.LastNegativeVoltage = point;
    next.HasNegativeVoltage = true;
  }
  // Rsc: inverse slope of the chord across zero voltage; skipped while its currents are equal.
  if (!next.IscPending && next.HasNegativeVoltage) {
    const long double di =
        static_cast<long double>(next.Isc.Current) - next.LastNegativeVoltage.Current;
    if (di != 0) {
      const long double dv =
          static_cast<long double>(next.Isc.Voltage) - next.LastNegativeVoltage.Voltage;
      Set(next.Results, changes, TResultKind::Rsc, StoreQuotient(dv, di));
    }
  } else {
    Set(next.Results, changes, TResultKind::Rsc, std::nullopt);
  }

  // Pmax: the largest |I*V| at points with negative current, reverse-biased points included.
  if (i < 0) {
    const double power = std::fabs(StoreFinite(PowerProduct(point)));  // W
    if (!(next.Pmax >= power)) {
      next.Pmax = power;
      next.MaximumPower = point;
    } else if (!next.MaximumPower) {
      next.MaximumPower = point;  // |I*V| = 0 at V = 0: Pmax stays 0 and this point sets it
    }
  }
  Set(next.Results, changes, TResultKind::Pmax, next.Pmax);

  // Efficiency in percent: Pmax over the light falling on S. The divisor is positive.
  const long double incident = static_cast<long double>(kIncidentPowerDensity) * S_;  // W
  Set(next.Results, changes, TResultKind::Eta, StoreQuotient(next.Pmax * 100.0L, incident));
  State_ = next;
  return changes;
}

TResultChanges TCellResults::Finish() {
  TResultChanges changes;
  std::optional<double> ff;  // a blank without both points
  if (!State_.VocPending && !State_.IscPending) {
    const double product =
        StoreFinite(static_cast<long double>(State_.Voc.Voltage) * State_.Isc.Current);  // W
    ff = StoreQuotient(State_.Pmax, std::fabs(product));
  }
  Set(State_.Results, changes, TResultKind::FF, ff);
  return changes;
}

}  // namespace ketrano
