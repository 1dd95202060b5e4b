#pragma once
// The monotone search: the current search for sweeps where the residual rises with the current
// and no candidate can fault, which every realistic cell is. It decides candidates by the
// residual evaluated in plain double arithmetic and its bound, and evaluates in extended
// precision only where that bound leaves a candidate undecided (monotone_search.cc).

#include <cmath>
#include <cstdint>
#include <optional>

#include "core/cell_equation.h"
#include "core/cell_model.h"
#include "core/current_candidates.h"
#include "core/work_limit.h"

namespace ketrano {

class TMonotoneSearch {
 public:
  TMonotoneSearch(const TCellParameters& parameters, TWorkLimit& limit)
      : Equation_(parameters),
        Double_(parameters),
        Limit_(limit),
        StepGrowth_(std::exp(kVoltageStep * Double_.InverseThermalVoltage())) {}

  // Whether every search of voltages in [voltageLow, voltageHigh] from `start` or above may use
  // this search.
  bool Covers(double voltageLow, double voltageHigh, double start) const {
    return Double_.Covers(voltageLow, voltageHigh, start, kCurrentLimit);
  }

  // A search's outcome: the accepted current, no point, or undecided where the double
  // evaluation's bound is too wide near the band to tell candidates apart (only with extreme
  // parameters), for the general search to take. Sixteen bytes of plain data, so that it comes
  // back in registers: a larger outcome came back through memory and stalled every step.
  struct TOutcome {
    enum class TKind { NoPoint, Accepted, Undecided };
    TKind Kind = TKind::NoPoint;
    double Current = 0;  // A, when Kind is Accepted
    bool Decided() const { return Kind != TKind::Undecided; }
    std::optional<double> Accepted() const {
      return Kind == TKind::Accepted ? std::optional(Current) : std::nullopt;
    }
  };

  // One voltage step's search from `start`, the start of an earlier search or a candidate an
  // earlier search accepted.
  TOutcome Search(double voltage, double start);

  // The evaluation of the candidate the last search accepted, the start of the next.
  struct TAcceptedLook {
    bool Known = false;
    double Voltage = 0;  // V
    TDoubleEvaluation Ev;
  };

 private:
  TCellEquation Equation_;
  TDoubleEquation Double_;
  TWorkLimit& Limit_;
  TCurrentCandidates Candidates_;
  // exp(a * 0.01 V): how much the diode term grows from one voltage step to the next, for the
  // aim; the same at every voltage, so computed once per sweep.
  double StepGrowth_;
  std::int64_t Start_ = 0;  // index of the candidate the next search is expected to start on
  TAcceptedLook Accepted_;
  // A search from Start_ proved every candidate rejected below the band, which every later
  // voltage's search from there then is too (monotone_search.cc).
  bool AllBelow_ = false;
};

}  // namespace ketrano
