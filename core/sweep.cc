// The fast current search. Observably identical to the plain stepping search that the tests keep
// as the reference: the same candidates (c_k = start + k additions of 1e-8), each accepted or
// rejected by the same computed residual, the same faults raised after the same points, and the
// range error reported in the same runs. It evaluates a few candidates per voltage instead of one
// per 1e-8 A.
//
// Two searches share the work, each in its own file with the proofs above the code they justify.
// The monotone search (monotone_search.cc) takes every sweep where the residual rises with the
// current and no candidate can fault, which every realistic cell is; the general search
// (general_search.cc) takes the rest. Both rest on the error bound of the extended evaluation and
// the bounds derived from it (cell_equation.h): for any candidate the computed residual r^ lies
// within B(c) of the residual r computed exactly from the same doubles, so a computed residual far
// enough outside the tolerance band proves a whole stretch of candidates rejected.
//
// A sweep spends at most TWorkLimit::kBudget evaluations (work_limit.h); only pathological
// parameters come near it, and past it the searches end without a point.
#include "core/sweep.h"

#include "core/general_search.h"
#include "core/monotone_search.h"
#include "core/sweep_loop.h"
#include "core/work_limit.h"

namespace ketrano {
namespace {

// The search one sweep (or one single search) uses: the monotone one where it covers every
// search of voltages in [voltageLow, voltageHigh], the general one elsewhere. Chosen at the first
// search, whose start is the lowest of all.
class TSweepSearch {
 public:
  TSweepSearch(const TCellParameters& parameters, TSweepListener& listener, double voltageLow,
               double voltageHigh)
      : Limit_(listener),
        Monotone_(parameters, Limit_),
        General_(parameters, listener, Limit_),
        VoltageLow_(voltageLow),
        VoltageHigh_(voltageHigh) {}

  TSearchAnswer Search(double voltage, double start) {
    if (!Chosen_) {
      Chosen_ = true;
      UseMonotone_ = Monotone_.Covers(VoltageLow_, VoltageHigh_, start);
    }
    if (UseMonotone_) {
      const TMonotoneSearch::TOutcome outcome = Monotone_.Search(voltage, start);
      if (outcome.Decided()) {
        return {outcome.Kind == TMonotoneSearch::TOutcome::TKind::Accepted, outcome.Current};
      }
    }
    const std::optional<double> accepted = General_.Search(voltage, start);
    return {accepted.has_value(), accepted.value_or(0)};
  }

  std::int64_t Evaluations() const { return Limit_.Spent(); }

 private:
  TWorkLimit Limit_;
  TMonotoneSearch Monotone_;
  TGeneralSearch General_;
  double VoltageLow_, VoltageHigh_;
  bool Chosen_ = false;
  bool UseMonotone_ = false;
};

}  // namespace

std::optional<double> SearchCurrent(const TCellParameters& parameters, double voltage,
                                    double start, TSweepListener& listener) {
  TSweepSearch search(parameters, listener, voltage, voltage);
  const TSearchAnswer answer = search.Search(voltage, start);
  return answer ? std::optional(*answer) : std::nullopt;
}

TSweepCost RunSweep(const TCellParameters& parameters, TSweepListener& listener) {
  // Every voltage of the sweep lies in [first voltage, voltage limit).
  TSweepSearch search(parameters, listener, kFirstVoltage, kVoltageLimit);
  WalkVoltages(parameters, listener,
               [&](double voltage, double start) { return search.Search(voltage, start); });
  return {search.Evaluations()};
}

}  // namespace ketrano
