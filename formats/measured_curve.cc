/*
 * Turns an instrument's text into measured curves, or throws an EMeasuredCurveError that says why
 * not. TReader::Read walks the lines once, splitting those that are neither blank nor comments
 * into the shared Fields_, which FirstRow, AddRow and CheckFields then read; rows gather in
 * blocks, one per header that data follow. Once the lines are used up, Finish takes each block:
 * Drafts parts it by curve name and scan, Check refuses what cannot be fitted, then columns, units
 * and sign are applied. Notes gather in Notes_ and leave with the result. MeasuredCurveOf makes
 * the same checks of points already read.
 */
#include "formats/measured_curve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "formats/curve_fields.h"
#include "formats/curve_layout.h"
#include "formats/curve_shape.h"

namespace ketrano {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Bytes of a line quoted in a message, at most; a longer line is cut and ends in "...".
constexpr std::size_t kQuotedLineBytes = 60;
// Fields a comma-separated data line may have under a header of fewer: a third column was always
// read and ignored ("voltage_V,current_A" over rows with a power).
constexpr std::size_t kPlainFields = 3;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The line as a message quotes it: blanks around it removed, control characters as "?", at most
// kQuotedLineBytes bytes (cut at a character's start) and then "...".
std::string Quoted(std::string_view line) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  std::string text;
  bool cut = false;
  if (line.size() > kQuotedLineBytes) {
    // Leaves room for the three dots: 57 bytes of text and "..." make 60. If byte 57 continues a
    // UTF-8 character, the cut moves back to that character's first byte, so that no half
    // character reaches the message.
    std::size_t end = kQuotedLineBytes - 3;
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
    line = line.substr(0, end);
    cut = true;
  }
  for (const char c : line) {
    // The cast keeps UTF-8 bytes of 0x80 and above: where char is signed they are negative and
    // would otherwise pass for control characters.
    text += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  }
  return "'" + text + (cut ? "...'" : "'");
}

struct TRow {
  double First;   // the voltage's column's value as written
  double Second;  // the current's
  std::size_t Line;
  // Index into the block's Groups; 0 for every row when there is no curve column.
  std::size_t Group;
};

struct TGroup {
  std::string Name;  // the curve column's text, or empty
  TCurveConditions Conditions;
  // For S, T and G in this order, as in TLayout::Conditions; set at the first differing text, so
  // that a curve gets one ConditionVaries note per condition, however many rows differ.
  bool Varies[3] = {false, false, false};
};

// The rows under one header.
struct TBlock {
  TLayout Layout;
  std::vector<TRow> Rows;
  std::vector<TGroup> Groups;
  // From a curve's name to its index in Groups; stays empty without a curve column.
  std::unordered_map<std::string, std::size_t> GroupIndex;
};

// A curve before its convention and units: points as the columns give them.
struct TDraft {
  std::vector<TIVPoint> Points;
  std::string Label;
  TCurveConditions Conditions;
  // Filled in at the end of Drafts; below 0 means that the current falls as the voltage rises, the
  // generator's convention.
  double Correlation = 0;
};

// Empty parts leave no separator behind: "2" and "reverse" give "2, reverse", while "" and "A1"
// give "A1".
std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    if (!text.empty()) text.append(", ");
    text.append(p);
  }
  return text;
}

// Good for one Read: the blocks stay in the reader afterwards and its notes are moved into the
// result.
class TReader {
 public:
  TReader(std::string_view name, const TCurveReadOptions& options)
      : Name_(name), Options_(options) {}

  TMeasuredCurves Read(std::string_view text);

 private:
  // Returns the error for the caller to throw, with the file's name filled in, so that callers set
  // only what is particular to the refusal.
  EMeasuredCurveError Fail(TCurveRefusalDetail detail) const {
    detail.File = Name_;
    return EMeasuredCurveError(std::move(detail));
  }
  EMeasuredCurveError NotData(const TLine& line) const {
    TCurveRefusalDetail detail;
    detail.Kind = TCurveRefusal::NotTwoNumbers;
    detail.Line = line.Number;
    detail.Quoted = Quoted(line.Text);
    return Fail(std::move(detail));
  }
  TCurveNote Note(TCurveNoteKind kind, std::size_t line = 0) const {
    TCurveNote note;
    note.Kind = kind;
    note.File = Name_;
    note.Line = line;
    return note;
  }

  std::optional<TBlock> FirstRow(const THeaderSearch& search, const TLine& line,
                                 TDecimalMark mark);
  bool AddRow(TBlock& block, const TLine& line, TDecimalMark mark);
  void CheckFields(const TBlock& block, const TLine& line, TDecimalMark mark) const;
  std::vector<TDraft> Drafts(const TBlock& block, std::size_t number, bool swapped,
                             std::vector<TCurveNote>* notes) const;
  void Check(const TDraft& draft) const;
  void Finish(const TBlock& block, std::size_t number, TMeasuredCurves& out);

  std::string Name_;
  // A reference: the options must outlive the reader.
  const TCurveReadOptions& Options_;
  // The fields of the line split last. Read refills them for each line, so AddRow, CheckFields and
  // FirstRow must be called with that same line.
  std::vector<std::string_view> Fields_;
  std::vector<TBlock> Blocks_;
  std::vector<TCurveNote> Notes_;
  // The first data line read with a comma as decimal mark, 0 for none; one note covers the whole
  // file.
  std::size_t DecimalCommaLine_ = 0;
};

// Adds the line's row when it is data.
bool TReader::AddRow(TBlock& block, const TLine& line, TDecimalMark mark) {
  // Every return of false comes before the block is changed, so a line that is not data leaves no
  // half row or empty group behind.
  const TLayout& layout = block.Layout;
  // The rightmost column the row cannot do without, as a count: voltage 0, current 1 and curve 4
  // need 5 fields. Condition columns are left out, since a row may lack them.
  const std::size_t needed =
      std::max({layout.Voltage, layout.Current, layout.Curve.value_or(0)}) + 1;
  if (Fields_.size() < needed) return false;
  const auto first = FieldNumber(Fields_[layout.Voltage], mark);
  if (!first) return false;
  const auto second = FieldNumber(Fields_[layout.Current], mark);
  if (!second) return false;
  std::size_t group = 0;
  if (layout.Curve) {
    const std::string_view name = Fields_[*layout.Curve];
    if (name.empty()) return false;
    // The new name gets the index its group is about to have. The push below must follow whenever
    // `added` is true, or the map and Groups fall out of step; it also keeps the curves in the
    // order their names first appear.
    const auto [it, added] = block.GroupIndex.try_emplace(std::string(name), block.Groups.size());
    group = it->second;
    if (added) block.Groups.push_back({std::string(name), {}, {}});
    TGroup& g = block.Groups[group];
    std::optional<std::string>* texts[3] = {&g.Conditions.S, &g.Conditions.T, &g.Conditions.G};
    for (std::size_t k = 0; k < 3; ++k) {
      // A row too short for this column neither sets the text nor counts as differing from it.
      if (!layout.Conditions[k] || *layout.Conditions[k] >= Fields_.size()) continue;
      const std::string_view value = Fields_[*layout.Conditions[k]];
      // The first row of the curve that has the field gives the text.
      if (!*texts[k]) {
        *texts[k] = std::string(value);
      } else if (!g.Varies[k] && **texts[k] != value) {
        g.Varies[k] = true;
        TCurveNote note = Note(TCurveNoteKind::ConditionVaries, line.Number);
        note.Curve = g.Name;
        note.Condition = kConditionHeadings[k];
        note.Quoted = "'" + std::string(value) + "'";
        note.Value = **texts[k];
        Notes_.push_back(std::move(note));
      }
    }
  } else if (block.Groups.empty()) {
    // Without a curve column all rows share one unnamed group, made with the first row so that a
    // block with rows has a group.
    block.Groups.push_back({});
  }
  // The mark alone is not enough: with decimal commas asked for, a line of whole numbers has the
  // mark but shows no comma to point at.
  if (mark == TDecimalMark::Comma && DecimalCommaLine_ == 0 &&
      line.Text.find(',') != std::string_view::npos) {
    DecimalCommaLine_ = line.Number;
  }
  block.Rows.push_back({*first, *second, line.Number, group});
  return true;
}

void TReader::CheckFields(const TBlock& block, const TLine& line, TDecimalMark mark) const {
  const std::size_t header = block.Layout.HeaderFields;
  // Under the header "V,I", the line "0,5,-0,03" splits into 4 fields, more than max(2, 3), and is
  // refused; "0.5,-0.03,0.015" has 3 and passes. Without a header there is no count to compare
  // with, and semicolons or tabs leave no doubt about a comma.
  if (header == 0 || mark != TDecimalMark::Point ||
      Fields_.size() <= std::max(header, kPlainFields) ||
      line.Text.find(',') == std::string_view::npos) {
    return;
  }
  TCurveRefusalDetail detail;
  detail.Kind = TCurveRefusal::CommaAmbiguous;
  detail.Line = line.Number;
  detail.Count = Fields_.size();
  detail.Needed = header;
  detail.HeaderLine = block.Layout.HeaderLine;
  detail.Quoted = Quoted(line.Text);
  throw Fail(std::move(detail));
}

std::vector<TDraft> TReader::Drafts(const TBlock& block, std::size_t number, bool swapped,
                                    std::vector<TCurveNote>* notes) const {
  // Sorts the rows by curve, keeping the file's order within each; the pointers hold because the
  // block does not change here.
  std::vector<std::vector<const TRow*>> rows(block.Groups.size());
  for (const TRow& row : block.Rows) rows[row.Group].push_back(&row);
  // Needs the final number of blocks, which is why Finish runs only after the last line: with a
  // single block the number would tell the reader nothing.
  const std::string blockLabel = Blocks_.size() > 1 ? std::to_string(number) : "";
  std::vector<TDraft> drafts;
  for (std::size_t g = 0; g < rows.size(); ++g) {
    std::vector<TIVPoint> points(rows[g].size());
    std::vector<double> voltages(rows[g].size());
    for (std::size_t k = 0; k < rows[g].size(); ++k) {
      const TRow& row = *rows[g][k];
      // A swap only exchanges the roles of the two values; the rows keep them as written, so
      // Finish can draft the same block both ways.
      points[k] = swapped ? TIVPoint{row.Second, row.First} : TIVPoint{row.First, row.Second};
      voltages[k] = points[k].Voltage;
    }
    const std::string groupLabel = Joined({blockLabel, block.Groups[g].Name});
    const std::vector<TScan> scans = Scans(voltages, kMinMeasuredPoints, kMinMeasuredVoltages);
    // No scans means the sweep is taken whole, as one curve.
    if (scans.empty()) {
      drafts.push_back({std::move(points), groupLabel, block.Groups[g].Conditions});
      continue;
    }
    if (notes) {
      // The second scan's first row is where the voltage turns back; its line comes from the row,
      // since the points carry none.
      TCurveNote note = Note(TCurveNoteKind::TurnsBack, rows[g][scans[1].Begin]->Line);
      note.Curve = groupLabel;
      notes->push_back(std::move(note));
    }
    std::size_t forward = 0, reverse = 0;
    for (const TScan& s : scans) (s.Rising ? forward : reverse) += 1;
    std::size_t forwardSeen = 0, reverseSeen = 0;
    for (std::size_t s = 0; s < scans.size(); ++s) {
      // A scan runs up to the next one's start and the last to the end: starts at 0 and 30 in 60
      // points give points 0 to 29 and 30 to 59.
      const std::size_t end = s + 1 < scans.size() ? scans[s + 1].Begin : points.size();
      std::string scanLabel = scans[s].Rising ? "forward" : "reverse";
      std::size_t& seen = scans[s].Rising ? forwardSeen : reverseSeen;
      // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on " " + std::string.
      if ((scans[s].Rising ? forward : reverse) > 1) {
        scanLabel.append(1, ' ').append(std::to_string(++seen));
      }
      drafts.push_back(
          {std::vector<TIVPoint>(points.begin() + static_cast<std::ptrdiff_t>(scans[s].Begin),
                                 points.begin() + static_cast<std::ptrdiff_t>(end)),
           Joined({groupLabel, scanLabel}), block.Groups[g].Conditions});
    }
  }
  // Taken per draft, after the split, so that each scan shows its own trend. The units are not
  // applied yet, which does no harm: their factors are positive and cannot turn a trend round.
  for (TDraft& d : drafts) d.Correlation = SignTrend(d.Points);
  return drafts;
}

// Goes from the plainest reason to the subtlest, so that a curve of two points is refused for its
// count and not for an unclear sign.
void TReader::Check(const TDraft& draft) const {
  TCurveRefusalDetail detail;
  detail.Curve = draft.Label;
  if (draft.Points.size() < kMinMeasuredPoints) {
    detail.Kind = TCurveRefusal::TooFewPoints;
    detail.Count = draft.Points.size();
    detail.Needed = kMinMeasuredPoints;
    throw Fail(std::move(detail));
  }
  std::vector<double> voltages(draft.Points.size());
  for (std::size_t k = 0; k < voltages.size(); ++k) voltages[k] = draft.Points[k].Voltage;
  const std::size_t distinct = DistinctCount(std::move(voltages));
  if (distinct < kMinMeasuredVoltages) {
    detail.Kind = TCurveRefusal::TooFewVoltages;
    detail.Count = distinct;
    detail.Needed = kMinMeasuredVoltages;
    throw Fail(std::move(detail));
  }
  if (!TellsSign(draft.Correlation, draft.Points.size())) {
    detail.Kind = TCurveRefusal::SignUnclear;
    throw Fail(std::move(detail));
  }
}

// The points in Ketrano's convention when `correlation` tells the generator's.
std::vector<TIVPoint> InLoadConvention(std::vector<TIVPoint> points, double correlation) {
  // Negating the current mirrors the curve about the voltage axis; the voltages stay as they are.
  if (correlation < 0) {
    for (TIVPoint& p : points) p.Current = -p.Current;
  }
  return points;
}

void TReader::Finish(const TBlock& block, std::size_t number, TMeasuredCurves& out) {
  const TLayout& layout = block.Layout;
  // Kept apart from Notes_ because a swap of the columns makes them void.
  std::vector<TCurveNote> scanNotes;
  std::vector<TDraft> drafts = Drafts(block, number, false, &scanNotes);
  // All curves of the block must pass before any is handed out; one bad curve refuses the whole
  // file.
  for (const TDraft& d : drafts) Check(d);
  // The shape has a say only where neither a choice of columns nor a header settled the matter.
  if (!layout.Told) {
    bool diode = false, swap = false;
    for (const TDraft& d : drafts) {
      // A curve with a weaker trend has no vote; if none votes, the columns stay as the layout has
      // them.
      if (std::fabs(d.Correlation) < kShapeRankCorrelation) continue;
      // The bend is judged in the load's convention, since a change of the current's sign turns
      // convex into concave. The copy leaves the draft's points for later.
      const TBend bend = BendOf(InLoadConvention(d.Points, d.Correlation));
      diode |= bend == TBend::Diode;
      swap |= bend == TBend::Swapped;
    }
    if (swap && diode) {
      TCurveRefusalDetail detail;
      detail.Kind = TCurveRefusal::ColumnsUnclear;
      throw Fail(std::move(detail));
    }
    if (swap) {
      scanNotes.clear();
      // Drafted anew, not just exchanged: where the scans part, the labels and the correlation all
      // depend on which column is the voltage. The checks run again for the same reason, as the
      // other column may hold too few distinct voltages.
      drafts = Drafts(block, number, true, &scanNotes);
      for (const TDraft& d : drafts) Check(d);
      TCurveNote note = Note(TCurveNoteKind::ColumnsSwapped);
      // The layout still holds the order before the swap, so its indexes are crossed here: layout
      // columns 0 and 1 are noted as voltage from column 2 and current from column 1.
      note.VoltageColumn = layout.Current + 1;
      note.CurrentColumn = layout.Voltage + 1;
      Notes_.push_back(std::move(note));
    }
  }
  // Voltage first and current second is what a reader expects, so only another order is worth a
  // note.
  if (layout.ByHeadings && (layout.Voltage != 0 || layout.Current != 1)) {
    TCurveNote note = Note(TCurveNoteKind::ColumnsFromHeader, layout.HeaderLine);
    note.VoltageColumn = layout.Voltage + 1;
    note.CurrentColumn = layout.Current + 1;
    Notes_.push_back(std::move(note));
  }
  if (number > 1) Notes_.push_back(Note(TCurveNoteKind::NewCurve, layout.HeaderLine));
  // Added last, so that the notes on columns and the new curve come before those on its scans.
  Notes_.insert(Notes_.end(), scanNotes.begin(), scanNotes.end());

  // Units: a swap by shape happens only without headings, so the options' units alone apply.
  const TUnit voltageUnit = Options_.VoltageUnit.value_or(layout.VoltageUnit.value_or(TUnit::V));
  const TUnit currentUnit = Options_.CurrentUnit.value_or(layout.CurrentUnit.value_or(TUnit::A));
  // A/cm² gets a note too, though its factor is 1: the currents still need the area.
  if (voltageUnit != TUnit::V || currentUnit != TUnit::A) {
    TCurveNote note = Note(TCurveNoteKind::Units, layout.HeaderLine);
    note.VoltageUnit = voltageUnit;
    note.CurrentUnit = currentUnit;
    Notes_.push_back(std::move(note));
  }
  const double voltageFactor = UnitRow(voltageUnit).Factor;
  const double currentFactor = UnitRow(currentUnit).Factor;

  for (TDraft& d : drafts) {
    TMeasuredCurve curve;
    // Keeps the convention the file used, which the points no longer show after the next line.
    curve.Sign = d.Correlation < 0 ? TSignConvention::Generator : TSignConvention::Load;
    curve.Points = InLoadConvention(std::move(d.Points), d.Correlation);
    for (TIVPoint& p : curve.Points) {
      // With "mV" and "mA/cm2", a point of 500 and -30 becomes 0.5 V and -0.03 A/cm².
      p.Voltage *= voltageFactor;
      p.Current *= currentFactor;
    }
    curve.Name = CurveName(Name_, d.Label);
    curve.PerArea = UnitRow(currentUnit).PerArea;
    // Both tests need the points in their final form, with the load's sign and the units
    // converted, so they must stay after the loop above.
    curve.Dark = IsDark(curve.Points);
    curve.ReachesOpenCircuit = ReachesOpenCircuit(curve.Points);
    curve.Conditions = std::move(d.Conditions);
    // One note at most: a curve that is dark and also stops before open circuit is noted as dark
    // only.
    TCurveNote note = Note(curve.Dark ? TCurveNoteKind::Dark : TCurveNoteKind::NoOpenCircuit);
    note.Curve = d.Label;
    if (curve.Dark || !curve.ReachesOpenCircuit) Notes_.push_back(std::move(note));
    out.Curves.push_back(std::move(curve));
  }
}

// Whether the line's first field is a number: data, whatever else it lacks.
bool LooksLikeData(const std::vector<std::string_view>& fields, TDecimalMark mark) {
  return !fields.empty() && FieldNumber(fields.front(), mark).has_value();
}

std::optional<TBlock> TReader::FirstRow(const THeaderSearch& search, const TLine& line,
                                        TDecimalMark mark) {
  // Called for each line until one starts a block. An empty result sends the line to the header
  // search; a throw is for a line that is data but lacks a column asked for, which would otherwise
  // pass silently for one more header line.
  std::optional<TMissingColumn> missing;
  TBlock block;
  block.Layout = search.Layout(missing);
  TCurveRefusalDetail detail;
  detail.Kind = TCurveRefusal::NoSuchColumn;
  if (missing) {
    // Data, but for the column missing: the voltage and the current where the layout would
    // take them, else a number first.
    const TLayout& l = block.Layout;
    // When the curve column is what is missing, the voltage and current positions are known and
    // both must hold numbers; otherwise a number in the first field has to do.
    const bool data = !missing->OfCurves ? LooksLikeData(Fields_, mark)
                                         : std::max(l.Voltage, l.Current) < Fields_.size() &&
                                               FieldNumber(Fields_[l.Voltage], mark) &&
                                               FieldNumber(Fields_[l.Current], mark);
    if (!data) return std::nullopt;
    detail.Column = missing->Column;
    // Names the line the search holds to be at fault, or the data line itself when there is none.
    const TLine where = missing->Where.Number != 0 ? missing->Where : line;
    detail.Line = where.Number;
    detail.Quoted = Quoted(where.Text);
    throw Fail(std::move(detail));
  }
  if (AddRow(block, line, mark)) {
    CheckFields(block, line, mark);
    return block;
  }
  // A numbered column beyond a line of numbers.
  if (LooksLikeData(Fields_, mark) && Options_.Columns) {
    for (const TColumnRef* c : {&Options_.Columns->Voltage, &Options_.Columns->Current}) {
      // Asking for column 5 of a line with 3 numbers is refused here, with that line quoted.
      if (c->Number > Fields_.size()) {
        detail.Column = c->Quoted();
        detail.Line = line.Number;
        detail.Quoted = Quoted(line.Text);
        throw Fail(std::move(detail));
      }
    }
  }
  return std::nullopt;
}

TMeasuredCurves TReader::Read(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  // The lines before the first data, or from a header after data on: where the block's header
  // is looked for.
  std::optional<THeaderSearch> header(std::in_place, Options_);
  TLine pending;  // the first line after data that is not data; Number 0 for none
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find_first_of("\r\n");
    const TLine line{text.substr(0, end), lineNumber};
    if (end == std::string_view::npos) {
      text = {};
    } else {
      // CRLF counts as one ending; taken as two, it would add an empty line each time and put the
      // line numbers in messages out.
      const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
      text.remove_prefix(end + (crlf ? 2 : 1));
    }
    const std::size_t first = line.Text.find_first_not_of(" \t");
    // The number was already counted, so messages give positions in the file, comments and blank
    // lines included.
    if (first == std::string_view::npos || line.Text[first] == '#') continue;
    // The mark is decided line by line, so it goes along with Fields_ into every call below.
    const TDecimalMark mark = SplitFields(line.Text, Options_.DecimalComma, Fields_);

    // Waiting for a first row, either of the file or of the block a later header announces. In
    // plain data `header` is empty and the line goes to the block at hand.
    if (Blocks_.empty() || (pending.Number != 0 && header)) {
      if (auto block = FirstRow(*header, line, mark)) {
        Blocks_.push_back(std::move(*block));
        // The lines between the last data and the new header are forgotten here: they were no
        // break in the data, so they are neither refused nor noted.
        pending = {};
        header.reset();
      } else {
        // Added only after FirstRow declined the line, so the search holds just the lines before
        // the one being tried.
        header->Add(line);
      }
      continue;
    }
    if (AddRow(Blocks_.back(), line, mark)) {
      if (pending.Number != 0) throw NotData(pending);
      CheckFields(Blocks_.back(), line, mark);
      continue;
    }
    // Only the first such line is kept, for the error or the note to name.
    if (pending.Number == 0) pending = line;
    if (NameColumns(SplitHeader(line.Text), Options_)) {
      // The search starts afresh with this line, so nothing before it counts as the new block's
      // header. If no data follow, the line stays part of the skipped end.
      header.emplace(Options_);
      header->Add(line);
    }
  }
  // No data line at all: Count stays 0, and the message reads "0 points; a fit needs at least 5".
  if (Blocks_.empty()) {
    TCurveRefusalDetail detail;
    detail.Kind = TCurveRefusal::TooFewPoints;
    detail.Needed = kMinMeasuredPoints;
    throw Fail(std::move(detail));
  }
  // Lines after too few points to make a curve are more likely a broken file than a trailer.
  if (pending.Number != 0 && Blocks_.back().Rows.size() < kMinMeasuredPoints) {
    throw NotData(pending);
  }
  if (DecimalCommaLine_ != 0) {
    // Comes before the blocks' notes because it concerns the file; a ConditionVaries note, made
    // while reading, stands earlier still.
    Notes_.push_back(Note(TCurveNoteKind::DecimalCommas, DecimalCommaLine_));
  }
  TMeasuredCurves out;
  for (std::size_t b = 0; b < Blocks_.size(); ++b) Finish(Blocks_[b], b + 1, out);
  if (pending.Number != 0) {
    TCurveNote note = Note(TCurveNoteKind::SkippedAfterData, pending.Number);
    note.Quoted = Quoted(pending.Text);
    Notes_.push_back(std::move(note));
  }
  out.Notes = std::move(Notes_);
  return out;
}

}  // namespace

std::string_view SignConventionName(TSignConvention sign) {
  return sign == TSignConvention::Generator ? "generator" : "load";
}

std::string CurveName(std::string_view file, std::string_view label) {
  return label.empty() ? std::string(file)
                       : std::string(file) + " (" + std::string(label) + ")";
}

std::string CurveRefusalMessage(const TCurveRefusalDetail& d) {
  const auto counted = [](std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + (count == 1 ? one : many);
  };
  const std::string atLine = d.File + ":" + std::to_string(d.Line) + ": ";
  const std::string inCurve = CurveName(d.File, d.Curve) + ": ";
  switch (d.Kind) {
    case TCurveRefusal::NotTwoNumbers:
      return atLine + "not two numbers: " + d.Quoted;
    case TCurveRefusal::TooFewPoints:
      return inCurve + counted(d.Count, " point", " points") + "; a fit needs at least " +
             std::to_string(d.Needed);
    case TCurveRefusal::TooFewVoltages:
      return inCurve + counted(d.Count, " distinct voltage", " distinct voltages") +
             "; a fit needs at least " + std::to_string(d.Needed);
    case TCurveRefusal::SignUnclear:
      return inCurve +
             "the current neither clearly rises nor clearly falls as the voltage rises, which "
             "tells neither sign convention";
    case TCurveRefusal::ColumnsUnclear:
      return inCurve +
             "the curves' shapes disagree on which column is the voltage: a header naming the "
             "voltage and the current, or a choice of columns, tells";
    case TCurveRefusal::NoSuchColumn:
      return atLine + "no column " + d.Column + " in " + d.Quoted;
    case TCurveRefusal::CommaAmbiguous:
      return atLine + std::to_string(d.Count) + " fields where the header on line " +
             std::to_string(d.HeaderLine) + " names " + std::to_string(d.Needed) + ": " +
             d.Quoted + "; decimal commas need semicolons or tabs between the fields";
  }
  // Reached only by a Kind outside the enumerators, since each of them returns above.
  return inCurve + "no measured curve";
}

std::string CurveNoteMessage(const TCurveNote& n) {
  const std::string atLine = n.File + ":" + std::to_string(n.Line) + ": ";
  const std::string inCurve = CurveName(n.File, n.Curve) + ": ";
  const auto columns = [&] {
    return "the voltage from column " + std::to_string(n.VoltageColumn) +
           ", the current from column " + std::to_string(n.CurrentColumn);
  };
  switch (n.Kind) {
    case TCurveNoteKind::SkippedAfterData:
      return atLine + "not data, skipped with every line after it: " + n.Quoted;
    case TCurveNoteKind::DecimalCommas:
      return atLine + "numbers read with decimal commas, first on this line";
    case TCurveNoteKind::ColumnsFromHeader:
      return atLine + columns() + ", as this header names them";
    case TCurveNoteKind::ColumnsSwapped:
      return n.File + ": " + columns() +
             ": read the other way round, the current would bend as no diode's does";
    case TCurveNoteKind::Units: {
      // Without a header there is no line to name, and Line is 0: the note then starts "cell.txt:
      // " and not "cell.txt:1: ".
      std::string text = n.File + (n.Line != 0 ? ":" + std::to_string(n.Line) : "") +
                         ": voltages read in " + std::string(UnitRow(n.VoltageUnit).Text) +
                         ", currents in " + std::string(UnitRow(n.CurrentUnit).Text);
      if (UnitRow(n.CurrentUnit).PerArea) text += "; the currents are per cm² (times S for A)";
      return text;
    }
    case TCurveNoteKind::NewCurve:
      return atLine + "a header after the data starts another curve";
    case TCurveNoteKind::TurnsBack:
      // Names the curve as well as the line, "cell.txt (A1):31: ", which `atLine` and `inCurve`
      // give only one at a time.
      return CurveName(n.File, n.Curve) + ":" + std::to_string(n.Line) +
             ": the voltage turns back: each scan is read as a curve of its own";
    case TCurveNoteKind::NoOpenCircuit:
      return inCurve +
             "the current never turns from negative to >= 0: the curve stops before its "
             "open-circuit voltage, so its measured Voc and FF are absent";
    case TCurveNoteKind::Dark:
      return inCurve +
             "a dark curve: no point delivers power, and where the points reach 0 V the current "
             "there is within its noise of zero";
    case TCurveNoteKind::ConditionVaries:
      // Quoted already carries its quotation marks from AddRow; Value is the bare text and gets
      // them here.
      return CurveName(n.File, n.Curve) + ":" + std::to_string(n.Line) + ": " + n.Condition +
             " " + n.Quoted + " differs from the curve's first, '" + n.Value + "', which is kept";
  }
  return inCurve + "read";
}

TMeasuredCurves ReadMeasuredCurves(std::string_view text, std::string_view name,
                                   const TCurveReadOptions& options) {
  return TReader(name, options).Read(text);
}

TMeasuredCurve ReadMeasuredCurve(std::string_view text, std::string_view name) {
  // There is a first curve whenever the call returns: a text without data throws, and a block with
  // a row gives at least one curve.
  return std::move(ReadMeasuredCurves(text, name).Curves.front());
}

void MultiplyByArea(TMeasuredCurve& curve, double S) {
  // Makes a second call harmless: with S = 4, -0.03 A/cm² becomes -0.12 A once, and the flag
  // cleared below stops it from being multiplied again.
  if (!curve.PerArea) return;
  for (TIVPoint& p : curve.Points) p.Current *= S;
  curve.PerArea = false;
}

// Follows Check and the end of Finish, but for a single curve without label, units or conditions.
// The points must already be in V and in A, as PerArea stays false.
TMeasuredCurve MeasuredCurveOf(const std::vector<TNumberedPoint>& points, std::string_view name) {
  const auto refuse = [&](TCurveRefusalDetail detail) {
    detail.File = std::string(name);
    return EMeasuredCurveError(std::move(detail));
  };
  TCurveRefusalDetail detail;
  if (points.size() < kMinMeasuredPoints) {
    detail.Kind = TCurveRefusal::TooFewPoints;
    detail.Count = points.size();
    detail.Needed = kMinMeasuredPoints;
    throw refuse(std::move(detail));
  }
  std::vector<TIVPoint> given(points.size());
  std::vector<double> voltages(points.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    given[k] = points[k].Point;
    voltages[k] = points[k].Point.Voltage;
  }
  const std::size_t distinct = DistinctCount(std::move(voltages));
  if (distinct < kMinMeasuredVoltages) {
    detail.Kind = TCurveRefusal::TooFewVoltages;
    detail.Count = distinct;
    detail.Needed = kMinMeasuredVoltages;
    throw refuse(std::move(detail));
  }
  const double correlation = SignTrend(given);
  if (!TellsSign(correlation, given.size())) {
    detail.Kind = TCurveRefusal::SignUnclear;
    throw refuse(std::move(detail));
  }
  TMeasuredCurve curve;
  // The correlation decides both the convention recorded and the change of sign, so the two cannot
  // disagree.
  curve.Sign = correlation < 0 ? TSignConvention::Generator : TSignConvention::Load;
  curve.Points = InLoadConvention(std::move(given), correlation);
  curve.Name = std::string(name);
  curve.Dark = IsDark(curve.Points);
  curve.ReachesOpenCircuit = ReachesOpenCircuit(curve.Points);
  return curve;
}

}  // namespace ketrano
