#pragma once
// The monotone search: the current search for sweeps where the residual rises with the current
// and no candidate can fault, which every realistic cell is. It decides candidates by the
// residual evaluated in plain double arithmetic and its bound, and evaluates in extended
// precision only where that bound leaves a candidate undecided (monotone_search.cc).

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
      : Equation_(parameters), Double_(parameters), Limit_(limit) {}

  // Whether every search of voltages in [voltageLow, voltageHigh] from `start` or above may use
  // this search.
  bool Covers(double voltageLow, double voltageHigh, double start) const {
    return Double_.Covers(voltageLow, voltageHigh, start, kCurrentLimit);
  }

  // A search's outcome, or none where the double evaluation's bound is too wide near the band to
  // tell candidates apart (only with extreme parameters): the general search takes it then.
  struct TOutcome {
    bool Decided = true;
    std::optional<double> Accepted;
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
  std::int64_t Start_ = 0;  // index of the candidate the next search is expected to start on
  TAcceptedLook Accepted_;
};

}  // namespace ketrano
