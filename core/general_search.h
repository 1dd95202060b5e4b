#pragma once
// The general search: the current search for every sweep the monotone search does not cover
// (faults, range errors, Jo*S < 0, and parameters where the error bound is wide). It evaluates in
// extended precision, as the stepping search does, and skips what the error bound or the
// computed values prove rejected (general_search.cc).

#include <cstdint>
#include <optional>

#include "core/cell_equation.h"
#include "core/cell_model.h"
#include "core/current_candidates.h"
#include "core/sweep_loop.h"
#include "core/work_limit.h"

namespace ketrano {

class TGeneralSearch {
 public:
  TGeneralSearch(const TCellParameters& parameters, TSweepListener& listener, TWorkLimit& limit)
      : Equation_(parameters), ReportRangeError_(listener), Limit_(limit) {}

  // One voltage step's search from `start`; the accepted current, if any. Raises the fault the
  // plain search would raise.
  std::optional<double> Search(double voltage, double start);

 private:
  TCellEquation Equation_;
  TRangeErrorReport ReportRangeError_;
  TWorkLimit& Limit_;
  TCurrentCandidates Candidates_;  // the current search's; kept for its storage
};

}  // namespace ketrano
