#pragma once
// The one-diode solar cell: its parameters, the points of its current-voltage characteristic, the
// receiver of a sweep's output, and the figures of merit derived from the points.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/decimal_separator.h"
#include "core/physical_constants.h"

namespace ketrano {

// The seven inputs, in the units the window labels them with.
struct TCellParameters {
  double S = 0;    // cell area [cm^2]
  double Jo = 0;   // diode saturation current density [A/cm^2]
  double Jph = 0;  // photocurrent density [A/cm^2]
  double Rs = 0;   // series resistance [ohm]
  double Rsh = 0;  // shunt resistance [ohm]
  double n = 0;    // diode ideality factor [1]
  double T = 0;    // cell temperature [K]
};

// One accepted point. The current is negative while the cell delivers power.
struct TIVPoint {
  double Voltage = 0;  // V
  double Current = 0;  // A
};

// The power at a point, I*V [W] (negative while the cell delivers power), formed at extended
// precision; the figures of merit store it as a double before taking its magnitude.
inline long double PowerProduct(const TIVPoint& point) {
  return static_cast<long double>(point.Current) * point.Voltage;
}

// Receives a sweep's output, synchronously and in sweep order.
class TSweepListener {
 public:
  virtual ~TSweepListener() = default;
  // Once at the start of every voltage step: (V + 0.2) * 1000 truncated toward zero, unless
  // WantsProgress said no at the start of the sweep.
  virtual void OnProgress(int value) = 0;
  // Asked once a sweep. A listener that drops the progress values (a batch, which prints only
  // the figures) spares the sweep a call at each of its 180 steps.
  virtual bool WantsProgress() const { return true; }
  // Once for every accepted point, after its step's OnProgress; at most one per step.
  virtual void OnPoint(const TIVPoint& point) = 0;
  // The exponential's argument was out of range ("exp", "OVERFLOW"); the sweep goes on afterwards.
  virtual void OnMathError(std::string_view function, std::string_view kind) = 0;
  // The sweep has spent its work limit (only pathological parameters reach it): from here on
  // every search ends without a point. Called at most once per sweep.
  virtual void OnWorkLimit() {}
};

// The seven results, in the order every list of them follows (figure_table.h names them): the
// window's fields from top to bottom, the clipboard, ketrano-cli's JSON, summary and batch columns.
enum class TResultKind { Voc, Isc, Pmax, FF, Eta, Roc, Rsc };

// One update of a displayed value. Text is what the value's field shows; Value is the double it
// was made from, absent when the text is the blank " " of a value this run cannot compute.
struct TResultUpdate {
  TResultKind Kind = TResultKind::Voc;
  std::string Text;
  std::optional<double> Value;
};

// The results one accepted point (or the end of a sweep) updates, in the order they are to be
// shown. Fixed size, so that following the points allocates nothing: a point updates at most six
// kinds (every one but FF, each once), the end of a sweep FF alone.
class TResultChanges {
 public:
  void Add(TResultKind kind) { Kinds_[Count_++] = kind; }
  const TResultKind* begin() const { return Kinds_.data(); }
  const TResultKind* end() const { return Kinds_.data() + Count_; }
  std::size_t size() const { return Count_; }

 private:
  std::array<TResultKind, 6> Kinds_{};
  std::size_t Count_ = 0;
};

// A displayed result as its last update left it.
struct TResultValue {
  bool Shown = false;           // some update has set it
  std::optional<double> Value;  // absent for the blank " " of a value the run cannot compute
};

// The figures of merit of one run: a fixed-size record of each result's last update and of the
// maximum power point, brought up to date point by point while the sweep runs, and turned into
// texts only when a caller asks (Update). Faults in the arithmetic raise EMathError and leave the
// record as the point before the faulting one left it.
class TCellResults {
 public:
  // Only S is used, with the incident power density [W/cm^2] that η is referred to. The
  // separator goes into every text.
  explicit TCellResults(const TCellParameters& parameters, TDecimalSeparator separator = {},
                        double incidentPowerDensity = kStandardPowerDensity);

  // Takes the next accepted point (in sweep order); returns the results it updated, in the order
  // they are to be shown.
  TResultChanges Accept(const TIVPoint& point);

  // Takes the next accepted point as Accept does, for a caller that reads the record only after
  // the points: the results of Pmax and η are brought up to date by Settle (Finish and Accept
  // settle first), not at each point. A point faults where Accept's would, with the same fault,
  // and changes nothing.
  void Take(const TIVPoint& point);
  // Brings the results of Pmax and η up to date after points taken by Take. Cannot fault.
  void Settle();

  // After the sweep: the fill factor, or a blank when the Voc or the Isc point was never found.
  TResultChanges Finish();

  const TResultValue& Result(TResultKind kind) const {
    return State_.Results[static_cast<std::size_t>(kind)];
  }
  // The last update of a shown result with its text, as the window's field shows it.
  TResultUpdate Update(TResultKind kind) const;

  // The maximum power point: the accepted point whose |I*V| set Pmax, the first one where points
  // tie; absent until a point with negative current has been accepted. Its voltage is Vmp [V]
  // and |I| is Imp [A]. Not one of the displayed values; the window shows no field for it.
  const std::optional<TIVPoint>& MaximumPowerPoint() const { return State_.MaximumPower; }

 private:
  // Everything a point changes, so that a point is taken whole or, at a fault, not at all.
  struct TState {
    std::array<TResultValue, 7> Results;  // indexed by TResultKind
    bool VocPending = true;
    bool IscPending = true;
    bool HasNegativeCurrent = false;
    bool HasNegativeVoltage = false;
    TIVPoint Voc;
    TIVPoint Isc;
    TIVPoint LastNegativeCurrent;
    TIVPoint LastNegativeVoltage;
    double Pmax = 0.0;  // W
    std::optional<TIVPoint> MaximumPower;
    // Quotients kept from the point that last changed their operands.
    bool RocWorkedOut = false;  // Roc's chord has been divided out since its operands last changed
    bool RscWorkedOut = false;  // likewise Rsc's
    bool RscChordSets = false;  // Rsc's chord had unequal currents and set Rsc
    bool EtaWorkedOut = false;
    double Eta = 0.0;  // % from Pmax as it stands
    bool Unsettled = false;  // Take has changed Pmax since its and η's results were last set
  };

  // η [%] of a Pmax [W]; raises the fault of its quotient.
  double EtaOf(double pmax) const;

  // W, the light falling on S: the power density times S, formed in extended precision as the
  // stepping sweep's run forms it (η's arithmetic depends on it to the last bit).
  long double Incident_;
  // W. A Pmax up to this gives an η far inside the double range, so Take leaves η to be worked
  // out when the record is settled; below zero when η's divisor is not positive.
  double SafePmax_;
  TDecimalSeparator Separator_;
  TState State_;
};

}  // namespace ketrano
