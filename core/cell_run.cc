/*
 * Feeds a sweep's points into one record of the figures of merit and reports to a listener as they
 * arrive. RunCellFromTexts converts its texts and hands over to RunCellFromParameters, which
 * creates the record, sweeps through the follower and then finishes the record.
 */
#include "core/cell_run.h"

#include "core/sweep.h"

namespace ketrano {

namespace {

// Passes the sweep's output on, with the result changes each accepted point causes.
class TResultsFollower final : public TSweepListener {
 public:
  TResultsFollower(TCellResults& results, TCellRunListener& listener, bool figuresOnly)
      : Results_(results), Listener_(listener), FiguresOnly_(figuresOnly) {}

  void OnProgress(int value) override { Listener_.OnProgress(value); }
  bool WantsProgress() const override { return !FiguresOnly_ && Listener_.WantsProgress(); }

  // Figures-only points go through Take, which may leave Pmax and η unsettled. Otherwise the
  // listener hears the point before Accept, so it has already received a point whose arithmetic
  // then faults.
  void OnPoint(const TIVPoint& point) override {
    if (FiguresOnly_) {
      Results_.Take(point);
      return;
    }
    Listener_.OnPoint(point);
    const TResultChanges changes = Results_.Accept(point);
    Listener_.OnResults(Results_, changes);
  }

  void OnMathError(std::string_view function, std::string_view kind) override {
    Listener_.OnMathError(function, kind);
  }

  void OnWorkLimit() override { Listener_.OnWorkLimit(); }

 private:
  TCellResults& Results_;
  TCellRunListener& Listener_;
  bool FiguresOnly_;
};

}  // namespace

void RunCellFromTexts(const TParameterTexts& texts, const TDecimalSeparator& separator,
                      TCellRunListener& listener, const TCellRunOptions& options) {
  const TCellParameters parameters = ParseParameters(texts, separator, options.Converted);
  RunCellFromParameters(parameters, separator, listener, options);
}

void RunCellFromParameters(const TCellParameters& parameters, const TDecimalSeparator& separator,
                           TCellRunListener& listener, const TCellRunOptions& options) {
  if (const std::optional<std::string> failure = ValidateParameters(parameters)) {
    listener.OnRuleFailed(*failure);
    return;
  }
  std::optional<TCellResults> own;
  // emplace discards any record a previous run left in the caller's optional; without one, the
  // record lives in `own` until this call returns.
  TCellResults& results = (options.Results ? *options.Results : own).emplace(parameters, separator);
  TResultsFollower follower(results, listener, options.FiguresOnly);
  try {
    RunSweep(parameters, follower);
  } catch (...) {
    // Needed after Take, which can raise Pmax without updating its displayed result.
    results.Settle();  // the record as the last whole point left it
    throw;
  }
  // Finish settles before dividing, so a fault in FF still leaves Pmax and η current.
  const TResultChanges ff = results.Finish();
  if (!options.FiguresOnly) listener.OnResults(results, ff);
  listener.OnRunEnd();
}

}  // namespace ketrano
