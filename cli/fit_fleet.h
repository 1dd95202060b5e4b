#pragma once
// ketrano-cli --fit over many curves: several files, a file of several curves (scans, blocks), or
// a long file cut at its curve column as it is read (curve_runs.h). One row per curve, in input
// order: the columns of report/fit_row.h as CSV, or the JSON object of a single fit
// (fit_output.h) a line. The curves are fitted on every core while the inputs are read, and
// written as soon as they and those before them are done; the curves read but not yet written are
// bounded, and with them the memory, however many there are.
// The batch's rules: a curve that cannot be fitted (a bad S, a fit that does not converge) is a
// row with its error; a file that cannot be read, and a curve its reader refuses, are rows with
// their errors too, and count as unread (ketrano-cli then ends with status 1); one bad curve
// never stops the others. The caps of an input (curve_input.h) hold for each curve of a long
// file and for each other file; past one, the file's reading ends with a row of the refusal.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/curve_input.h"
#include "formats/measured_curve.h"
#include "report/fit_report.h"

namespace ketrano {

struct TFleetOptions {
  TCurveReadOptions Reading;
  // What every curve is fitted with (fit_output.h's FitAskedBy): the rows' texts (S and T for
  // the curves without their own), the values held, the model and the parameters freed.
  TFitInput Asked;
  bool Json = false;     // JSON lines, else CSV with its header line
  unsigned Threads = 0;  // 0: one per core the process may run on (UsableCores)
  TFitFunction Fit;
  // Asked after every step of every fit (core/fit.h's TFitRequest::Proceed); none: to the end.
  std::function<bool()> Proceed;
  // As TBatchOptions::OnFewerThreads.
  std::function<void(unsigned computing, unsigned wanted, const std::string& reason)>
      OnFewerThreads;
};

// Opens an input, hands `consume` the function that reads it and its expected size (a regular
// file's, or 0), and closes it; raises EIoError when it cannot be opened or read.
using TConsumeInput = std::function<void(const TReadSome& read, std::uint64_t expectedBytes)>;
using TOpenInput = std::function<void(const TConsumeInput& consume)>;

// An input the rows come from: a file to read when its turn comes (so that one is open at a
// time), or curves read already.
struct TFleetInput {
  std::string Name;  // what rows and messages call the file
  TOpenInput Open;   // none for curves read already
  std::vector<TFitCurve> Curves;
};

// The input of a file's path, or of standard input for "-" (named kStandardInputName).
TFleetInput FileInput(const std::string& path);

struct TFleetSummary {
  std::size_t Rows = 0;
  std::size_t Unread = 0;   // of them, files that could not be read and curves refused
  std::string FirstUnread;  // what the first of those rows calls its curve or file
  bool Sealed = false;      // the output was sealed before the inputs ended
};

// Fits every curve of the inputs, in their order. Raises EIoError when the output cannot be
// written.
TFleetSummary FitFleet(const std::vector<TFleetInput>& inputs, TBatchOutput& output,
                       const TFleetOptions& options);

// The CSV's header line and a report's row (fit_row.h): numbers as their shortest texts that
// read back to the same doubles, an empty field where there is none.
std::string FitRowsHeader();
std::string FitRowCsv(const TFitReport& report);

}  // namespace ketrano
