#pragma once
// Why a run has no Voc point. Voc is the first accepted point with a positive current; when the
// current rises from below zero past the 0.01 A search limit within one voltage step (the steep
// rise of a large cell past open circuit), or a steep curve makes the searches step over their
// solutions, every later search runs up to the limit without a point and the run ends without a
// Voc point. TVocLimitWatch follows a sweep's output and tells that case apart from the others
// without a Voc point: a sweep that ends before open circuit, one stopped by the work limit, and
// one whose searches never ran (a start at or above the limit, a candidate that cannot advance).

#include "core/cell_model.h"

namespace ketrano {

class TVocLimitWatch {
 public:
  // The run's parameters, for where its first search starts.
  explicit TVocLimitWatch(const TCellParameters& parameters);

  // The sweep's output, in sweep order (TSweepListener's calls).
  void OnProgress();
  void OnPoint(const TIVPoint& point);
  void OnWorkLimit() { WorkLimit_ = true; }

  // After the sweep: no accepted point had a positive current, and the last voltage step had no
  // point because its search ran from its start up to the current limit.
  bool VocStoppedAtCurrentLimit() const;

 private:
  // Whether a search from Start_ that accepts nothing ends at the current limit: it starts below
  // the limit, its candidate advances (beyond 2^27 A adding 1e-8 changes nothing and the search
  // ends at once; from a start that advances, every later candidate is smaller in magnitude or
  // positive and below the limit, so it advances too), and no work limit ended it.
  bool RunsToLimit() const;

  double Start_;              // A, where the current step's search started
  bool StepOpen_ = false;     // a step has begun and has no point yet
  bool LastStepRanToLimit_ = false;
  bool PositiveCurrent_ = false;
  bool WorkLimit_ = false;
};

}  // namespace ketrano
