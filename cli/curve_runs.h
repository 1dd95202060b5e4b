#pragma once
// A long file of many curves with a curve column (--fit long.csv --curve-column curve), cut as it
// is read into runs: the rows of one curve that stand together, each with the lines before its
// block's data (the header), so that the curve's reader (formats/measured_curve.h) reads each run
// as the curve it is, a fit of 10,000 curves holds a few of them at a time, and the caps of an
// input (curve_input.h) hold for each curve, not for the file.
//  - A data line is one with numbers in the voltage's and the current's columns under the
//    block's header; its curve is the text of its field in the curve column.
//  - A run ends where a data line of another curve comes. Lines that are not data after a run
//    (blank lines, comments, a trailer) go with it, unless data of the same curve follow: then
//    they are within it, and its reader says what they are. A header among them (a line naming
//    the voltage and the current, or the columns chosen) starts another block from itself on.
//  - A curve whose rows come again after another curve's is a run, and a curve, of its own.
//  - Without the curve column in the header (or without data), the rest of the file is one run,
//    which its reader refuses as it refuses the file.
// Lines end as the curve's reader ends them (LF, CRLF or a lone CR) and are handed on ending in
// LF; a UTF-8 byte-order mark at the start is dropped.

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/curve_fields.h"
#include "formats/curve_layout.h"
#include "formats/measured_curve.h"

namespace ketrano {

struct TCurveRun {
  std::string Text;             // the block's header lines, then the run's lines
  std::size_t HeaderLines = 0;  // lines of Text before the run's
  std::size_t HeaderLine = 1;   // the file's number of Text's first line
  std::size_t FirstLine = 1;    // the file's number of the run's first line
  std::string Curve;            // the text of its rows' curve column
  // The input passed a cap within this run (curve_input.h's words), and reading ended there;
  // Text is then empty.
  std::optional<std::string> Refusal;

  // The file's number of Text's line `line` (1 for the first); 0 stays 0.
  std::size_t FileLine(std::size_t line) const;
};

class TCurveRuns {
 public:
  using TDone = std::function<void(TCurveRun)>;

  // `name` is what the refusals call the file; `options` are the reader's, their CurveColumn
  // given.
  TCurveRuns(std::string_view name, const TCurveReadOptions& options);

  // Takes the next bytes of the input; the runs they complete go to `done` in their order. False
  // once the input has passed a cap: the run went to `done` with its refusal, and nothing more
  // is taken.
  bool Feed(std::string_view bytes, const TDone& done);

  // The end of the input: the last run, and a run of the header alone for a file without data.
  void Finish(const TDone& done);

 private:
  bool TakeLine(std::string line, const TDone& done);
  bool Place(std::string line, std::size_t number, const TDone& done);
  bool Append(std::string_view line, const TDone& done);
  bool StartRun(std::string_view curve, std::size_t line, const TDone& done);
  void EndRun(const TDone& done);
  void NewBlock(std::size_t from, std::size_t first);
  bool Refuse(std::string refusal, const TDone& done);
  bool DataUnderPendingHeader(TDecimalMark mark) const;

  std::string Name_;
  const TCurveReadOptions& Options_;
  std::vector<std::string_view> Fields_;
  std::string Partial_;      // the line being read, without its end
  bool AfterCr_ = false;     // the last byte was a CR, which a LF would join to a CRLF
  bool Refused_ = false;
  std::size_t Lines_ = 0;    // lines of the file taken

  // The block's lines before its data; a deque, whose elements never move, since the header's
  // search keeps views of them.
  std::deque<std::string> Header_;
  std::size_t HeaderFirstLine_ = 1;
  std::optional<THeaderSearch> Search_;
  std::optional<TLayout> Layout_;  // from the block's first data line on
  bool Whole_ = false;             // no curve column: the rest is one run

  std::optional<TCurveRun> Run_;
  std::size_t RunLines_ = 0;       // lines of the run's text, header lines included
  std::string RunCurve_;
  // The lines after the run's last data line, not data; from the last of them that is a header
  // on, the next block's header.
  std::vector<std::string> Pending_;
  std::optional<std::size_t> PendingHeader_;
};

}  // namespace ketrano
