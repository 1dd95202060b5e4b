#pragma once
// A sweep listener that counts what a sweep reports and keeps nothing else: for the benchmarks,
// where keeping would cost time, and for tests that compare counts only. TSweepRecorder
// (sweep_recorder.h) keeps everything in order.

#include <string_view>

#include "core/cell_model.h"

namespace ketrano::testing_support {

class TCountingListener final : public TSweepListener {
 public:
  void OnProgress(int) override { ++Progress; }
  void OnPoint(const TIVPoint&) override { ++Points; }
  void OnMathError(std::string_view, std::string_view) override { ++RangeErrors; }
  void OnWorkLimit() override { ++WorkLimits; }

  int Progress = 0;
  int Points = 0;
  int RangeErrors = 0;  // reports of exp's range error
  int WorkLimits = 0;
};

}  // namespace ketrano::testing_support
