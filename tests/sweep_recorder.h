#pragma once
// A listener that keeps everything a sweep reports, in order, for comparisons in tests.

#include <optional>
#include <string>
#include <vector>

#include "core/cell_model.h"
#include "core/float_faults.h"

namespace ketrano::testing_support {

struct TSweepRecord {
  std::vector<int> Progress;
  std::vector<TIVPoint> Points;
  // Number of points reported before each range-error report.
  std::vector<std::size_t> RangeErrorsAfterPoints;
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

inline TCellParameters DefaultCell() { return {0.5, 1e-13, 0.01, 10, 50000, 1, 300}; }

}  // namespace ketrano::testing_support
