#pragma once
// A listener that keeps everything a sweep reports, in order, and the comparison of a sweep with
// the plain stepping search, for the tests and the fuzzer.

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <cstdint>
#include <cstdio>

#include "core/cell_equation.h"
#include "core/cell_model.h"
#include "core/current_candidates.h"
#include "core/float_faults.h"
#include "tests/support/plain_sweep.h"

namespace ketrano::testing_support {

struct TSweepRecord {
  std::vector<int> Progress;
  std::vector<TIVPoint> Points;
  // Number of points reported before each range-error report.
  std::vector<std::size_t> RangeErrorsAfterPoints;
  // Number of points reported before each work-limit report (the plain search has none).
  std::vector<std::size_t> WorkLimitAfterPoints;
  std::optional<TFaultKind> Fault;
  std::size_t FaultAfterProgress = 0;  // progress values reported before the fault
};

class TSweepRecorder final : public TSweepListener {
 public:
  // `wantsProgress` false records a sweep that was asked to leave the progress values out.
  explicit TSweepRecorder(TSweepRecord& record, bool wantsProgress = true)
      : Record_(record), WantsProgress_(wantsProgress) {}
  void OnProgress(int value) override { Record_.Progress.push_back(value); }
  bool WantsProgress() const override { return WantsProgress_; }
  void OnPoint(const TIVPoint& point) override { Record_.Points.push_back(point); }
  void OnMathError(std::string_view function, std::string_view kind) override {
    if (function != "exp" || kind != "OVERFLOW") {
      throw std::logic_error("unexpected math error report");
    }
    Record_.RangeErrorsAfterPoints.push_back(Record_.Points.size());
  }
  void OnWorkLimit() override { Record_.WorkLimitAfterPoints.push_back(Record_.Points.size()); }

 private:
  TSweepRecord& Record_;
  bool WantsProgress_;
};

// Runs `sweep` (RunSweep or RunPlainSweep) and records it, fault included.
template <class Sweep>
TSweepRecord Record(Sweep&& sweep, const TCellParameters& parameters) {
  TSweepRecord record;
  TSweepRecorder recorder(record);
  try {
    sweep(parameters, recorder);
  } catch (const EMathError& error) {
    record.Fault = error.Kind();
    record.FaultAfterProgress = record.Progress.size();
  }
  return record;
}

// The plain search's evaluations for a sweep with this outcome: every search evaluates its
// candidates up to the accepted one, or all of them. Predicted from the fast sweep's record, so
// that plain runs far over a budget are skipped without being started.
inline std::uint64_t PredictedPlainEvaluations(const TCellParameters& p, const TSweepRecord& outcome) {
  TCurrentCandidates candidates;
  std::uint64_t total = 0;
  double start;
  try {
    start = FirstStartCurrent(p);
  } catch (const EMathError&) {
    return 0;
  }
  std::size_t next = 0;
  double voltage = kFirstVoltage;
  for (std::size_t step = 0; step < outcome.Progress.size(); ++step, voltage += kVoltageStep) {
    candidates.Reset(start, kCurrentLimit);
    if (next < outcome.Points.size() && outcome.Points[next].Voltage == voltage) {
      const double accepted = outcome.Points[next++].Current;
      total += static_cast<std::uint64_t>(candidates.FirstAtOrAbove(accepted)) + 1;
      start = accepted;
    } else {
      total += static_cast<std::uint64_t>(candidates.Count());
    }
  }
  return total;
}

// The first observable difference between two records, or "" when there is none.
inline std::string FirstDifference(const TSweepRecord& expected, const TSweepRecord& actual) {
  char text[200];
  if (actual.Progress != expected.Progress) return "progress values differ";
  for (std::size_t i = 0; i < std::min(actual.Points.size(), expected.Points.size()); ++i) {
    const TIVPoint& e = expected.Points[i];
    const TIVPoint& a = actual.Points[i];
    if (a.Voltage != e.Voltage || a.Current != e.Current) {
      std::snprintf(text, sizeof text, "point %zu: (%.17g, %a) instead of (%.17g, %a)", i,
                    a.Voltage, a.Current, e.Voltage, e.Current);
      return text;
    }
  }
  if (actual.Points.size() != expected.Points.size()) {
    std::snprintf(text, sizeof text, "%zu points instead of %zu", actual.Points.size(),
                  expected.Points.size());
    return text;
  }
  if (actual.RangeErrorsAfterPoints != expected.RangeErrorsAfterPoints) {
    return "range error reports differ";
  }
  if (actual.WorkLimitAfterPoints != expected.WorkLimitAfterPoints) {
    return "work limit reports differ";
  }
  if (actual.Fault != expected.Fault || actual.FaultAfterProgress != expected.FaultAfterProgress) {
    return "faults differ";
  }
  return "";
}

// The parameters with every digit, for messages.
inline std::string Describe(const TCellParameters& p) {
  char text[256];
  std::snprintf(text, sizeof text, "S=%.17g Jo=%.17g Jph=%.17g Rs=%.17g Rsh=%.17g n=%.17g T=%.17g",
                p.S, p.Jo, p.Jph, p.Rs, p.Rsh, p.n, p.T);
  return text;
}

// A sweep compared with the plain stepping search over the same parameters.
struct TPlainComparison {
  bool Compared = false;      // false when the plain run would exceed the budget
  bool PlainOverran = false;  // the plain search took more evaluations than the sweep implies
  std::string Difference;     // FirstDifference(plain, sweep): "" when they are the same
};

// Runs `sweep`, and the plain search too when its evaluations, predicted from the sweep's
// outcome, stay within `budget`; then compares everything observable.
template <class Sweep>
TPlainComparison CompareWithPlain(Sweep&& sweep, const TCellParameters& p, std::uint64_t budget) {
  TPlainComparison comparison;
  const TSweepRecord fast = Record(sweep, p);
  if (PredictedPlainEvaluations(p, fast) > budget) return comparison;
  comparison.Compared = true;
  TSweepRecord plain;
  try {
    TSweepCounters counters;
    counters.Budget = budget + 1000;  // the prediction may be a little off where they differ
    plain = Record(
        [&](const TCellParameters& q, TSweepListener& l) { RunPlainSweep(q, l, &counters); }, p);
  } catch (const ESweepBudgetExceeded&) {
    comparison.PlainOverran = true;
    return comparison;
  }
  comparison.Difference = FirstDifference(plain, fast);
  return comparison;
}

}  // namespace ketrano::testing_support
