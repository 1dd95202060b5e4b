/*
 * Splits CSV bytes arriving in arbitrary pieces into records, confining a quoting fault to the
 * lines it touches. Feed gathers a physical line, and EndLine hands it to ReadLine, a state
 * machine whose state survives line breaks inside quotes. EndRecord appends the fields or an error
 * to the caller's vector. When a quote proves stray, FailOpenRecord reports its line and sends the
 * later ones through ReadLine again. Finish must follow the last Feed, or a final line without a
 * line end is lost. PlainLinesPrefix and SplitPlainLine are a separate path for quote-free lines
 * and keep no state.
 */
#include "cli/csv_reader.h"

#include <algorithm>

namespace ketrano {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Recycled storage kept at most: records' worth, and bytes of one record's. A record's storage
// above that (a long line) goes back to the system rather than stay held for short ones.
constexpr std::size_t kMaxSpareRecords = 4096;
// Together the two limits bound the spare field storage at 4096 times 4096 bytes, or 16 MiB.
constexpr std::size_t kMaxSpareBytes = 4096;

}  // namespace

std::size_t PlainLinesPrefix(std::string_view bytes, std::size_t maxRows, std::size_t maxBytes,
                             std::size_t& lines, std::size_t& rows) {
  lines = 0;
  rows = 0;
  std::size_t taken = 0;
  // The byte limit is tested before a line is taken, so the last line may pass it: with maxBytes
  // 10 and lines of 8 bytes, two lines (16 bytes) are taken. A first line is taken whatever its
  // size, up to the line limit, so a small maxBytes cannot stall the caller.
  while (rows < maxRows && (taken == 0 || taken < maxBytes)) {
    const std::string_view rest = bytes.substr(taken);
    const std::size_t end = rest.find('\n');
    // Without an LF the line may still be incomplete, so it is left to the reader.
    if (end == std::string_view::npos || end == 0) break;
    std::string_view text = rest.substr(0, end);
    if (text.ends_with('\r')) text.remove_suffix(1);
    if (text.size() > TCsvReader::kMaxLineBytes) break;
    // Each a memchr: find_first_of would search its set once for every byte.
    if (text.find('"') != std::string_view::npos || text.find('\r') != std::string_view::npos) {
      break;
    }
    ++lines;
    if (!text.empty()) ++rows;
    taken += end + 1;
  }
  return taken;
}

std::size_t SplitPlainLine(std::string_view text, std::size_t maxFields,
                           std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t count = 0;
  // A comma at the end leaves one more, empty field: "a,b," gives 3, and an empty text gives 1.
  // Counting goes on past maxFields so that the caller learns the full number.
  for (std::size_t from = 0;; ++count) {
    const std::size_t comma = text.find(',', from);
    if (count < maxFields) fields.push_back(text.substr(from, comma - from));
    if (comma == std::string_view::npos) return count + 1;
    from = comma + 1;
  }
}

std::string LinesOf(TLineNumber first, TLineNumber last) {
  if (first == last) return "line " + std::to_string(first);
  return "lines " + std::to_string(first) + "-" + std::to_string(last);
}

void TCsvReader::Feed(std::string_view bytes, std::vector<TCsvRecord>& out) {
  // A CR that ended the last piece is settled now. The line could not be ended earlier because its
  // exact ending becomes part of a field still open in quotes.
  if (AfterCr_ && !bytes.empty()) {
    AfterCr_ = false;
    const bool crlf = bytes.front() == '\n';
    EndLine(crlf ? "\r\n" : "\r", out);
    if (crlf) bytes.remove_prefix(1);
  }
  while (!bytes.empty()) {
    // Overlong_ is tested as well because an overlong line leaves Line_ empty. Inside an open
    // record a blank line belongs to the quoted field and must go through EndLine.
    if (bytes.front() == '\n' && Line_.empty() && !Overlong_ && !InRecord_) {
      // A run of blank LF lines between records, counted at once: they hold nothing to read.
      const std::size_t blank = std::min(bytes.find_first_not_of('\n'), bytes.size());
      LineNumber_ += static_cast<TLineNumber>(blank);
      bytes.remove_prefix(blank);
      continue;
    }
    // One pass over the bytes: find_first_of would search its set once for every byte.
    const auto lineEnd = std::find_if(bytes.begin(), bytes.end(),
                                      [](char c) { return c == '\n' || c == '\r'; });
    const auto end = static_cast<std::size_t>(lineEnd - bytes.begin());
    if (lineEnd == bytes.end()) {
      Append(bytes);
      return;
    }
    Append(bytes.substr(0, end));
    if (bytes[end] == '\n') {
      EndLine("\n", out);
      bytes.remove_prefix(end + 1);
    } else if (end + 1 == bytes.size()) {
      AfterCr_ = true;  // the next piece tells a CRLF from a lone CR
      return;
    } else if (bytes[end + 1] == '\n') {
      EndLine("\r\n", out);
      bytes.remove_prefix(end + 2);
    } else {
      EndLine("\r", out);
      bytes.remove_prefix(end + 1);
    }
  }
}

// Ends a line still waiting on its CR or lacking a line end, then fails a record whose quote never
// closed. The loop terminates because each pass drops the first held line and reads again only
// those after it.
void TCsvReader::Finish(std::vector<TCsvRecord>& out) {
  if (AfterCr_) {
    AfterCr_ = false;
    EndLine("\r", out);
  } else if (!Line_.empty() || Overlong_) {
    EndLine("", out);
  }
  while (InRecord_) FailOpenRecord(out);
}

void TCsvReader::Append(std::string_view piece) {
  if (Overlong_) return;
  // A line of exactly kMaxLineBytes is still kept. Past that its text is dropped, and later pieces
  // are ignored until EndLine reports it.
  if (Line_.size() + piece.size() > kMaxLineBytes) {
    Overlong_ = true;
    Line_.clear();
    return;
  }
  Line_ += piece;
}

void TCsvReader::EndLine(std::string_view ending, std::vector<TCsvRecord>& out) {
  const TLineNumber number = ++LineNumber_;
  if (Overlong_) {
    Overlong_ = false;
    // A quoted field cannot run on over a line that is not kept.
    if (InRecord_) FailOpenRecord(out);
    out.push_back(
        {number,
         number,
         {},
         0,
         LinesOf(number, number) + ": longer than " + std::to_string(kMaxLineBytes) + " bytes"});
    return;
  }
  std::string_view text = Line_;
  // Removed only after the length check, so the mark counts towards kMaxLineBytes. A first line
  // holding nothing else then passes for blank.
  if (number == 1 && text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  ReadLine(text, ending, number, out);
  Line_.clear();
}

void TCsvReader::ReadLine(std::string_view text, std::string_view ending, TLineNumber number,
                          std::vector<TCsvRecord>& out) {
  if (!InRecord_) {
    if (text.empty()) return;  // a blank line between records
    InRecord_ = true;
    FirstLine_ = number;
    State_ = TState::FieldStart;
  }
  // Bytes that only extend the field (all but "," and '"' outside quotes, all but '"' inside)
  // are appended a run at a time.
  const auto runEnd = [&](std::size_t from, bool quoted) {
    std::size_t k = from;
    while (k < text.size() && text[k] != '"' && (quoted || text[k] != ',')) ++k;
    return k;
  };
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    switch (State_) {
      case TState::FieldStart:
      case TState::Unquoted:
        if (c == '"') {
          if (State_ == TState::Unquoted) return Malformed(text, ending, number, out);
          State_ = TState::Quoted;
        } else if (c == ',') {
          TakeField();
          State_ = TState::FieldStart;
        } else {
          const std::size_t end = runEnd(k, false);
          Field_.append(text, k, end - k);
          // The loop's ++k then lands on the byte that stopped the run.
          k = end - 1;
          State_ = TState::Unquoted;
        }
        break;
      case TState::Quoted:
        if (c == '"') {
          State_ = TState::QuoteSeen;
        } else {
          const std::size_t end = runEnd(k, true);
          Field_.append(text, k, end - k);
          k = end - 1;
        }
        break;
      case TState::QuoteSeen:
        if (c == '"') {  // a doubled quote stands for one
          Field_ += c;
          State_ = TState::Quoted;
        } else if (c == ',') {
          TakeField();
          State_ = TState::FieldStart;
        } else {
          return Malformed(text, ending, number, out);
        }
        break;
    }
  }
  if (State_ == TState::Quoted) {
    RecordLines_.push_back({std::string(text), std::string(ending)});
    // A quote may close on the fourth line, as only three lines are held by then; one still open
    // at the end of the fourth fails the record.
    if (RecordLines_.size() >= static_cast<std::size_t>(kMaxRecordLines))
      return FailOpenRecord(out);
    Field_ += ending;
    return;
  }
  // Also takes the empty field after a trailing comma, so "a," gives two fields.
  TakeField();
  EndRecord(number, {}, out);
}

void TCsvReader::Malformed(std::string_view text, std::string_view ending, TLineNumber number,
                           std::vector<TCsvRecord>& out) {
  if (FirstLine_ == number) return EndRecord(number, "malformed quotes", out);
  // A record that ran on over line breaks and then breaks the quoting began with a stray quote.
  RecordLines_.push_back({std::string(text), std::string(ending)});
  FailOpenRecord(out);
}

void TCsvReader::TakeField() {
  // The count rises even when the field is not kept, so FieldCount may exceed the number of stored
  // fields.
  if (FieldCount_++ < MaxFields) Fields_.Add(Field_);
  Field_.clear();
}

void TCsvReader::EndRecord(TLineNumber lastLine, std::string error, std::vector<TCsvRecord>& out) {
  TCsvRecord record{FirstLine_, lastLine, {}, 0, {}};
  // Measured before the move empties Fields_, to reserve room for a next record of like size.
  const std::size_t bytes = Fields_.Bytes();
  const std::size_t fields = Fields_.size();
  if (error.empty()) {
    record.Fields = std::move(Fields_);
    record.FieldCount = FieldCount_;
    if (Spare_.empty()) {
      Fields_ = {};
    } else {
      Fields_ = std::move(Spare_.back());
      Spare_.pop_back();
    }
  } else {
    record.Error = LinesOf(FirstLine_, lastLine) + ": " + error;
  }
  out.push_back(std::move(record));
  InRecord_ = false;
  RecordLines_.clear();
  // Needed after an error, when the fields read so far are still here; a failed record carries
  // none of them and a FieldCount of 0.
  Fields_.Clear();
  Fields_.Reserve(bytes, fields);
  FieldCount_ = 0;
  Field_.clear();
}

void TCsvReader::Recycle(std::vector<TCsvRecord>& records) {
  for (TCsvRecord& record : records) {
    if (Spare_.size() >= kMaxSpareRecords) break;
    if (record.Fields.Capacity() == 0 || record.Fields.Capacity() > kMaxSpareBytes) continue;
    record.Fields.Clear();
    Spare_.push_back(std::move(record.Fields));
  }
  // Also covers the records the first loop skipped as too large or never reached, so all are left
  // without fields.
  for (TCsvRecord& record : records) record.Fields = {};
}

void TCsvReader::FailOpenRecord(std::vector<TCsvRecord>& out) {
  // The held lines and first line number are taken out before EndRecord clears the former and
  // ReadLine overwrites both. Rereading may open a new record that holds lines of its own.
  const std::vector<TLine> lines = std::move(RecordLines_);
  const TLineNumber first = FirstLine_;
  EndRecord(first, "unterminated quoted field", out);
  for (std::size_t k = 1; k < lines.size(); ++k) {
    ReadLine(lines[k].Text, lines[k].Ending, first + static_cast<TLineNumber>(k), out);
  }
}

std::vector<TCsvRecord> ReadCsvRecords(std::string_view text) {
  std::vector<TCsvRecord> records;
  TCsvReader reader;
  reader.Feed(text, records);
  // Delivers what Feed holds back: in "a\nb", the record b appears only here.
  reader.Finish(records);
  return records;
}

}  // namespace ketrano
