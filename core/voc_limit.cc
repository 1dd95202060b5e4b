/*
 * Tracks how the latest voltage step of a sweep ended, from the calls the sweep makes in order.
 */
#include "core/voc_limit.h"

#include "core/cell_equation.h"

namespace ketrano {

TVocLimitWatch::TVocLimitWatch(const TCellParameters& parameters)
    : Start_(FirstStartCurrent(parameters)) {}

bool TVocLimitWatch::RunsToLimit() const {
  return !WorkLimit_ && Start_ < kCurrentLimit && Start_ + kCurrentStep != Start_;
}

void TVocLimitWatch::OnProgress() {
  // A step without a point makes no closing call, so the next step's start settles it.
  if (StepOpen_) LastStepRanToLimit_ = RunsToLimit();
  StepOpen_ = true;
}

void TVocLimitWatch::OnPoint(const TIVPoint& point) {
  StepOpen_ = false;
  LastStepRanToLimit_ = false;
  Start_ = point.Current;  // the next search starts at the accepted current
  if (point.Current > 0) PositiveCurrent_ = true;
}

bool TVocLimitWatch::VocStoppedAtCurrentLimit() const {
  // No later step settles the last one, so it is judged here if still open.
  const bool lastStepRanToLimit = StepOpen_ ? RunsToLimit() : LastStepRanToLimit_;
  return !PositiveCurrent_ && lastStepRanToLimit;
}

}  // namespace ketrano
