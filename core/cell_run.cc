#include "core/cell_run.h"

#include "core/sweep.h"

namespace ketrano {

namespace {

// Passes the sweep's output on, with the result updates each accepted point causes.
class TResultsFollower final : public TSweepListener {
 public:
  TResultsFollower(TCellResults& results, TCellRunListener& listener)
      : Results_(results), Listener_(listener) {}

  void OnProgress(int value) override { Listener_.OnProgress(value); }

  void OnPoint(const TIVPoint& point) override {
    Listener_.OnPoint(point);
    for (const TResultUpdate& update : Results_.Accept(point)) Listener_.OnResult(update);
    if (const std::optional<TIVPoint>& best = Results_.MaximumPowerPoint()) {
      Listener_.OnMaximumPowerPoint(*best);
    }
  }

  void OnMathError(std::string_view function, std::string_view kind) override {
    Listener_.OnMathError(function, kind);
  }

  void OnWorkLimit() override { Listener_.OnWorkLimit(); }

 private:
  TCellResults& Results_;
  TCellRunListener& Listener_;
};

}  // namespace

void RunCellFromTexts(const TParameterTexts& texts, const TDecimalSeparator& separator,
                      TCellRunListener& listener, const TCellRunOptions& options) {
  const TCellParameters parameters = ParseParameters(texts, separator, options.Converted);
  if (const std::optional<std::string> failure = ValidateParameters(parameters)) {
    listener.OnRuleFailed(*failure);
    return;
  }
  TCellResults results(parameters, separator, options.Texts);
  TResultsFollower follower(results, listener);
  RunSweep(parameters, follower);
  listener.OnResult(results.Finish());
  listener.OnRunEnd();
}

}  // namespace ketrano
