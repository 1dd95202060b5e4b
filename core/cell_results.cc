#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/cell_model.h"
#include "core/float_faults.h"
#include "core/format_result.h"

namespace ketrano {

namespace {

// The text a field gets for a value this run has no operands for: what the clear command writes.
constexpr const char* kBlankText = " ";

// Sets a result and notes the change in the order the updates are shown. Member by member: a
// whole TResultValue built on the stack was written in two parts and read back as one, which
// stalled every point (store forwarding cannot join two stores).
void Set(std::array<TResultValue, 7>& results, TResultChanges& changes, TResultKind kind,
         double value) {
  TResultValue& result = results[static_cast<std::size_t>(kind)];
  result.Shown = true;
  result.Value = value;
  changes.Add(kind);
}

// The same for the blank of a value this run has no operands for.
void SetBlank(std::array<TResultValue, 7>& results, TResultChanges& changes, TResultKind kind) {
  TResultValue& result = results[static_cast<std::size_t>(kind)];
  result.Shown = true;
  result.Value.reset();
  changes.Add(kind);
}

}  // namespace

TCellResults::TCellResults(const TCellParameters& parameters, TDecimalSeparator separator,
                           double incidentPowerDensity)
    : Incident_(static_cast<long double>(incidentPowerDensity) * parameters.S),
      Separator_(std::move(separator)) {
  // η = Pmax * 100 / Incident_ stays below a quarter of the largest double up to this Pmax: the
  // margin covers the roundings of this bound and of the quotient.
  const long double largest = std::numeric_limits<double>::max();
  SafePmax_ = Incident_ > 0
                  ? static_cast<double>(std::min(largest / 4 * Incident_ / 100, largest))
                  : -1;
}

double TCellResults::EtaOf(double pmax) const {
  // Efficiency in percent: Pmax over the light falling on S.
  return StoreQuotient(pmax * 100.0L, Incident_);
}

TResultUpdate TCellResults::Update(TResultKind kind) const {
  const TResultValue& result = Result(kind);
  if (!result.Value) return {kind, kBlankText, std::nullopt};
  return {kind, FormatResult(*result.Value, Separator_), result.Value};
}

TResultChanges TCellResults::Accept(const TIVPoint& point) {
  Settle();
  const double v = point.Voltage;
  const double i = point.Current;
  TState& s = State_;
  // Everything that can fault is worked out before the record changes, so that a point that
  // faults changes nothing. A quotient is worked out again only when one of its operands
  // changed: the same operands give the same double, and a fault on them would have ended the
  // run the first time.

  const bool vocNow = i > 0 && s.VocPending;  // Voc: the first point with positive current
  const TIVPoint& vocPoint = vocNow ? point : s.Voc;
  const bool hasNegativeCurrent = s.HasNegativeCurrent || i < 0;
  const TIVPoint& lastNegativeCurrent = i < 0 ? point : s.LastNegativeCurrent;
  // Roc: inverse slope of the chord across the zero crossing of the current. Its currents differ
  // in sign, so the divisor is never zero; a tiny divisor can still overflow.
  const bool rocShown = (vocNow || !s.VocPending) && hasNegativeCurrent;
  // Held from the last time Roc was worked out, when it is shown.
  double roc = s.Results[static_cast<std::size_t>(TResultKind::Roc)].Value.value_or(0);
  if (rocShown && (vocNow || i < 0 || !s.RocWorkedOut)) {
    const long double dv = static_cast<long double>(vocPoint.Voltage) - lastNegativeCurrent.Voltage;
    const long double di = static_cast<long double>(vocPoint.Current) - lastNegativeCurrent.Current;
    roc = StoreQuotient(dv, di);
  }

  const bool iscNow = v > 0 && s.IscPending;  // Isc: the first point at a positive voltage
  const TIVPoint& iscPoint = iscNow ? point : s.Isc;
  const bool hasNegativeVoltage = s.HasNegativeVoltage || v < 0;
  const TIVPoint& lastNegativeVoltage = v < 0 ? point : s.LastNegativeVoltage;
  // Rsc: inverse slope of the chord across zero voltage; skipped while its currents are equal.
  const bool rscChord = (iscNow || !s.IscPending) && hasNegativeVoltage;
  double rsc = s.Results[static_cast<std::size_t>(TResultKind::Rsc)].Value.value_or(0);
  bool rscSet = s.RscChordSets;
  if (rscChord && (iscNow || v < 0 || !s.RscWorkedOut)) {
    const long double di = static_cast<long double>(iscPoint.Current) - lastNegativeVoltage.Current;
    rscSet = di != 0;
    if (rscSet) {
      const long double dv =
          static_cast<long double>(iscPoint.Voltage) - lastNegativeVoltage.Voltage;
      rsc = StoreQuotient(dv, di);
    }
  }

  // Pmax: the largest |I*V| at points with negative current, reverse-biased points included.
  // The product in double arithmetic and the extended product stored as a double are each one
  // of the two doubles around the true |I*V|, so a double product below Pmax means the extended
  // one cannot exceed Pmax (and is finite): only the points that may set Pmax, and those while
  // Pmax is 0, form the extended product.
  double pmax = s.Pmax;  // W
  bool newMaximum = false;
  if (i < 0 && !(std::fabs(v * i) < pmax)) {
    const double power = std::fabs(StoreFinite(PowerProduct(point)));  // W
    newMaximum = !(pmax >= power);
    if (newMaximum) pmax = power;
  }
  double eta = s.Eta;
  if (!s.EtaWorkedOut || pmax != s.Pmax) eta = EtaOf(pmax);

  // Nothing below can fault: the point is taken.
  TResultChanges changes;
  if (vocNow) {
    s.Voc = point;
    s.VocPending = false;
    Set(s.Results, changes, TResultKind::Voc, v);
  }
  if (i < 0) s.LastNegativeCurrent = point;
  s.HasNegativeCurrent = hasNegativeCurrent;
  if (rocShown) {
    s.RocWorkedOut = true;
    Set(s.Results, changes, TResultKind::Roc, roc);
  } else {
    SetBlank(s.Results, changes, TResultKind::Roc);
  }

  if (iscNow) {
    s.Isc = point;
    s.IscPending = false;
    Set(s.Results, changes, TResultKind::Isc, -i);
  }
  if (v < 0) s.LastNegativeVoltage = point;
  s.HasNegativeVoltage = hasNegativeVoltage;
  if (rscChord) {
    s.RscWorkedOut = true;
    s.RscChordSets = rscSet;
    if (rscSet) Set(s.Results, changes, TResultKind::Rsc, rsc);
  } else {
    SetBlank(s.Results, changes, TResultKind::Rsc);
  }

  if (newMaximum) {
    s.Pmax = pmax;
    s.MaximumPower = point;
  } else if (i < 0 && !s.MaximumPower) {
    s.MaximumPower = point;  // |I*V| = 0 at V = 0: Pmax stays 0 and this point sets it
  }
  Set(s.Results, changes, TResultKind::Pmax, s.Pmax);
  s.Eta = eta;
  s.EtaWorkedOut = true;
  Set(s.Results, changes, TResultKind::Eta, eta);
  return changes;
}

void TCellResults::Take(const TIVPoint& point) {
  const double v = point.Voltage;
  const double i = point.Current;
  TState& s = State_;
  // After the first point, a point that is neither the Voc nor the Isc point and changes neither
  // chord's operands (a negative current after Voc, a negative voltage after Isc) sets every
  // result but Pmax and η to what it already is (see Accept): only those can change here.
  const bool others = !s.Results[static_cast<std::size_t>(TResultKind::Pmax)].Shown ||
                      (i > 0 && s.VocPending) || (v > 0 && s.IscPending) ||
                      (i < 0 && !s.VocPending) || (v < 0 && !s.IscPending);
  if (others) {
    Accept(point);
    return;
  }
  // As in Accept; η is worked out at the point only where it might leave the double range.
  bool newMaximum = false;
  double power = 0;  // W
  double eta = 0;    // %
  if (i < 0 && !(std::fabs(v * i) < s.Pmax)) {
    power = std::fabs(StoreFinite(PowerProduct(point)));
    newMaximum = !(s.Pmax >= power);
    if (newMaximum && !(power <= SafePmax_)) eta = EtaOf(power);
  }
  // Nothing below can fault.
  if (newMaximum) {
    s.Pmax = power;
    s.MaximumPower = point;
    s.EtaWorkedOut = !(power <= SafePmax_);
    s.Eta = eta;
    s.Unsettled = true;
  } else if (i < 0 && !s.MaximumPower) {
    s.MaximumPower = point;
  }
  if (i < 0) {
    s.LastNegativeCurrent = point;
    s.HasNegativeCurrent = true;
  }
  if (v < 0) {
    s.LastNegativeVoltage = point;
    s.HasNegativeVoltage = true;
  }
}

void TCellResults::Settle() {
  TState& s = State_;
  if (!s.Unsettled) return;
  if (!s.EtaWorkedOut) {
    s.Eta = EtaOf(s.Pmax);  // within SafePmax_: no fault
    s.EtaWorkedOut = true;
  }
  TResultChanges unused;
  Set(s.Results, unused, TResultKind::Pmax, s.Pmax);
  Set(s.Results, unused, TResultKind::Eta, s.Eta);
  s.Unsettled = false;
}

TResultChanges TCellResults::Finish() {
  Settle();
  TResultChanges changes;
  if (State_.VocPending || State_.IscPending) {  // a blank without both points
    SetBlank(State_.Results, changes, TResultKind::FF);
    return changes;
  }
  const double product =
      StoreFinite(static_cast<long double>(State_.Voc.Voltage) * State_.Isc.Current);  // W
  Set(State_.Results, changes, TResultKind::FF, StoreQuotient(State_.Pmax, std::fabs(product)));
  return changes;
}

}  // namespace ketrano
