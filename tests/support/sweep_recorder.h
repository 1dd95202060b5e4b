#pragma once
// A listener that keeps everything a sweep reports, in order, for comparisons in tests.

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
  explicit TSweepRecorder(TSweepRecord& record) : Record_(record) {}
  void OnProgress(int value) override { Record_.Progress.push_back(value); }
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

}  // namespace ketrano::testing_support
