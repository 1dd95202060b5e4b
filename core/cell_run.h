#pragma once
// One run of a cell from its seven texts, the road of every computation: convert the texts, check
// the rules, sweep while the figures of merit follow each accepted point, then the fill factor.
// The window's run command, ketrano-cli and its batch run it; each shows the run through its own
// listener.

#include <array>
#include <optional>
#include <string>

#include "core/cell_model.h"
#include "core/parameters.h"

namespace ketrano {

// Receives one run, synchronously and in order: the sweep's output as TSweepListener has it, each
// accepted point's result changes right after its OnPoint, then FF's change and OnRunEnd.
class TCellRunListener : public TSweepListener {
 public:
  // A rule failed (the first in ValidateParameters' order): the run ends here, before the sweep.
  virtual void OnRuleFailed(const std::string& message) = 0;
  // After an accepted point's OnPoint, and once after the sweep for FF: the results that changed,
  // in the order they are to be shown; results.Update(kind) gives each one's text. A listener
  // that shows only the last of each reads the record after the run instead
  // (TCellRunOptions::Results) and leaves this as it is.
  virtual void OnResults(const TCellResults& /*results*/, const TResultChanges& /*changes*/) {}
  // The sweep has ended and FF has been updated: the run is complete.
  virtual void OnRunEnd() {}
};

struct TCellRunOptions {
  // When given, each parameter's value as soon as its text is converted (ParseParameters).
  std::array<std::optional<double>, 7>* Converted = nullptr;
  // When given, the figures of merit are kept here from the start of the sweep on: after the run,
  // or after a fault, they stand as the last whole point (and FF) left them. Left empty by a run
  // that ends before the sweep.
  std::optional<TCellResults>* Results = nullptr;
  // The listener hears neither progress values, nor points, nor result changes: for a caller that
  // reads the figures from Results after the run and shows nothing while it runs.
  bool FiguresOnly = false;
};

// Runs the cell of `texts` (S, Jo, Jph, Rs, Rsh, n, T) through `listener`. The separator is the
// one the texts are written with and the result texts are formatted with. A text that is no
// number raises EConvertError and a value above the double range EMathError, before the listener
// hears anything; a floating-point fault in the sweep or the results raises EMathError, and what
// the listener received before it stays received.
void RunCellFromTexts(const TParameterTexts& texts, const TDecimalSeparator& separator,
                      TCellRunListener& listener, const TCellRunOptions& options = {});

// The same run from the texts' values (options.Converted is not used): the rules, the sweep and
// the figures. For a caller that has converted the texts itself.
void RunCellFromParameters(const TCellParameters& parameters, const TDecimalSeparator& separator,
                           TCellRunListener& listener, const TCellRunOptions& options = {});

}  // namespace ketrano
