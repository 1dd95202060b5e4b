#include "cli/curve_runs.h"

#include <algorithm>
#include <utility>

#include "cli/curve_input.h"
#include "formats/curve_fields.h"
#include "formats/curve_headings.h"

namespace ketrano {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool SkippedByReader(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos || line[first] == '#';
}

// Whether a line split into `fields` is data under `layout`: numbers in the voltage's and the
// current's columns, and a field in the curve column.
bool IsData(const std::vector<std::string_view>& fields, const TLayout& layout,
            TDecimalMark mark) {
  return fields.size() >= std::max({layout.Voltage, layout.Current, *layout.Curve}) + 1 &&
         FieldNumber(fields[layout.Voltage], mark) && FieldNumber(fields[layout.Current], mark);
}

}  // namespace

std::size_t TCurveRun::FileLine(std::size_t line) const {
  if (line == 0) return 0;
  return line <= HeaderLines ? HeaderLine + line - 1 : FirstLine + (line - HeaderLines - 1);
}

TCurveRuns::TCurveRuns(std::string_view name, const TCurveReadOptions& options)
    : Name_(name), Options_(options), Search_(std::in_place, options) {}

bool TCurveRuns::Feed(std::string_view bytes, const TDone& done) {
  if (Refused_) return false;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = std::min(bytes.find_first_of("\r\n", at), bytes.size());
    if (end > at) {
      AfterCr_ = false;
      const std::size_t room = kMaxCurveLineBytes + 1 - Partial_.size();
      Partial_.append(bytes.substr(at, std::min(end - at, room)));
      if (Partial_.size() > kMaxCurveLineBytes) {
        return Refuse(LineCapRefusal(Name_, Lines_ + 1), done);
      }
      at = end;
      continue;
    }
    const char ending = bytes[at++];
    if (ending == '\n' && AfterCr_) {  // the LF of a CRLF
      AfterCr_ = false;
      continue;
    }
    AfterCr_ = ending == '\r';
    if (!TakeLine(std::exchange(Partial_, {}), done)) return false;
  }
  return true;
}

void TCurveRuns::Finish(const TDone& done) {
  if (Refused_) return;
  if (!Partial_.empty() && !TakeLine(std::exchange(Partial_, {}), done)) return;
  if (!Run_) {
    // No data: the header alone, which the reader refuses as it refuses such a file.
    StartRun({}, Lines_ + 1, done);
    Pending_.clear();
  }
  EndRun(done);
}

bool TCurveRuns::Refuse(std::string refusal, const TDone& done) {
  Refused_ = true;
  TCurveRun run;
  run.Refusal = std::move(refusal);
  done(std::move(run));
  Run_.reset();
  return false;
}

// Appends a line to the run, within the caps of a curve's input.
bool TCurveRuns::Append(std::string_view line, const TDone& done) {
  if (++RunLines_ > kMaxCurveLines) return Refuse(LinesCapRefusal(Name_), done);
  if (Run_->Text.size() + line.size() + 1 > kMaxCurveBytes) {
    return Refuse(BytesCapRefusal(Name_), done);
  }
  Run_->Text.append(line).append(1, '\n');
  return true;
}

bool TCurveRuns::StartRun(std::string_view curve, std::size_t line, const TDone& done) {
  Run_.emplace();
  Run_->HeaderLines = Header_.size();
  Run_->HeaderLine = HeaderFirstLine_;
  Run_->FirstLine = line;
  RunLines_ = 0;
  RunCurve_ = curve;
  Run_->Curve = curve;
  for (const std::string& header : Header_) {
    if (!Append(header, done)) return false;
  }
  return true;
}

void TCurveRuns::EndRun(const TDone& done) {
  if (!Run_) return;
  for (const std::string& line : Pending_) {
    if (!Append(line, done)) return;
  }
  Pending_.clear();
  PendingHeader_.reset();
  done(std::move(*Run_));
  Run_.reset();
}

// The pending lines from `from` on become the next block's header, which begins on `first`.
void TCurveRuns::NewBlock(std::size_t from, std::size_t first) {
  Header_.clear();
  Search_.emplace(Options_);
  Layout_.reset();
  HeaderFirstLine_ = first;
  for (std::size_t k = from; k < Pending_.size(); ++k) {
    Header_.push_back(std::move(Pending_[k]));
    const std::string& text = Header_.back();
    if (!SkippedByReader(text)) Search_->Add({text, first + (k - from)});
  }
  Pending_.resize(from);
}

bool TCurveRuns::TakeLine(std::string line, const TDone& done) {
  const std::size_t number = ++Lines_;
  if (number == 1 && line.starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
  return Place(std::move(line), number, done);
}

// The line numbered `number`: in the header, the run, the lines pending after it, or a new run.
bool TCurveRuns::Place(std::string line, std::size_t number, const TDone& done) {
  if (Whole_) return Append(line, done);
  const bool skipped = SkippedByReader(line);
  const TDecimalMark mark =
      skipped ? TDecimalMark::Point : SplitFields(line, Options_.DecimalComma, Fields_);
  if (!Layout_) {
    // Before the block's data: its header, until a line is data under it.
    std::optional<TLayout> layout;
    if (!skipped) {
      std::optional<TMissingColumn> missing;
      layout = Search_->Layout(missing);
      if (missing || !layout->Curve) {
        // No curve column to cut at: the reader refuses what it cannot read.
        if (std::max(layout->Voltage, layout->Current) < Fields_.size() &&
            FieldNumber(Fields_[layout->Voltage], mark) &&
            FieldNumber(Fields_[layout->Current], mark)) {
          Whole_ = true;
          return StartRun({}, number, done) && Append(line, done);
        }
        layout.reset();
      }
    }
    if (!layout || !IsData(Fields_, *layout, mark)) {
      Header_.push_back(std::move(line));
      if (!skipped) Search_->Add({Header_.back(), number});
      return true;
    }
    Layout_ = layout;
    // The block's first curve; Run_ is none here, the previous run ended with its block.
    if (!StartRun(Fields_[*Layout_->Curve], number, done)) return false;
    return Append(line, done);
  }
  const TLayout& l = *Layout_;
  const bool data = !skipped && (IsData(Fields_, l, mark) ||
                                 (PendingHeader_ && DataUnderPendingHeader(mark)));
  if (!data) {
    if (!skipped && NameColumns(SplitHeader(line), Options_)) PendingHeader_ = Pending_.size();
    Pending_.push_back(std::move(line));
    return true;
  }
  if (PendingHeader_) {
    // A header after the data: the lines before it end the run, and the block starts at it.
    const std::size_t from = *PendingHeader_;
    NewBlock(from, number - Pending_.size() + from);
    EndRun(done);
    if (Refused_) return false;
    return Place(std::move(line), number, done);
  }
  const std::string_view curve = Fields_[*l.Curve];
  if (curve != RunCurve_) {
    const std::string next(curve);
    EndRun(done);
    if (Refused_) return false;
    if (!StartRun(next, number, done)) return false;
    return Append(line, done);
  }
  for (std::string& pending : Pending_) {
    if (!Append(pending, done)) return false;
  }
  Pending_.clear();
  return Append(line, done);
}

// Whether the line split last (Fields_) is data under the header among the pending lines, whose
// columns may differ from the block's.
bool TCurveRuns::DataUnderPendingHeader(TDecimalMark mark) const {
  THeaderSearch search(Options_);
  for (std::size_t k = *PendingHeader_; k < Pending_.size(); ++k) {
    if (!SkippedByReader(Pending_[k])) search.Add({Pending_[k], k + 1});
  }
  std::optional<TMissingColumn> missing;
  const TLayout layout = search.Layout(missing);
  return !missing && layout.Curve && IsData(Fields_, layout, mark);
}

}  // namespace ketrano
