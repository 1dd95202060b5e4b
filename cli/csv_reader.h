#pragma once
// Reading CSV as it arrives: records (RFC 4180 quoting, "," between fields) from bytes fed in any
// pieces, with the faults of real files kept to the lines they touch.
//  - Lines end at "\n", "\r\n" or a lone "\r"; a UTF-8 byte-order mark at the very start is
//    skipped; blank lines between records are skipped.
//  - Fields are kept exactly as written: no trimming (the conversion decides what a blank is).
//  - A quoted field may hold line breaks, but a record spans at most kMaxRecordLines lines. A
//    quote still open at the end of that many lines, or at the end of the input, is taken for a
//    stray quote: the line it started on is reported ("line 3: unterminated quoted field") and
//    reading starts again on the line after it, so one stray quote costs one line.
//  - A line longer than kMaxLineBytes is reported as such and skipped, without being held.
//  - A quote inside an unquoted field, or anything but "," or the line end after a closing
//    quote, makes the record malformed; it ends with its line. A record that ran on over line
//    breaks before that is taken for a stray quote, as above.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ketrano {

// A physical line's number, from 1: 64 bits, as an input may have more than 2^31 lines.
using TLineNumber = std::int64_t;

// The fields of a record in one piece of storage, their bytes one after another and where each
// ends: a batch reads millions of records, and a string of its own for each field would cost an
// allocation each.
class TCsvFields {
 public:
  void Add(std::string_view field) {
    Bytes_ += field;
    Ends_.push_back(Bytes_.size());
  }
  std::size_t size() const { return Ends_.size(); }
  bool empty() const { return Ends_.empty(); }
  std::string_view operator[](std::size_t k) const {
    const std::size_t start = k == 0 ? 0 : Ends_[k - 1];
    return std::string_view(Bytes_).substr(start, Ends_[k] - start);
  }
  // The bytes of all fields together.
  std::size_t Bytes() const { return Bytes_.size(); }
  std::vector<std::string> Strings() const {
    std::vector<std::string> fields;
    for (std::size_t k = 0; k < size(); ++k) fields.emplace_back((*this)[k]);
    return fields;
  }
  // Room for a record like the last one, kept by a reader across records.
  void Reserve(std::size_t bytes, std::size_t fields) {
    Bytes_.reserve(bytes);
    Ends_.reserve(fields);
  }
  // No fields, the room kept.
  void Clear() {
    Bytes_.clear();
    Ends_.clear();
  }
  // Bytes of storage held, room included.
  std::size_t Capacity() const {
    return Bytes_.capacity() + Ends_.capacity() * sizeof(std::size_t);
  }

 private:
  std::string Bytes_;
  std::vector<std::size_t> Ends_;
};

// One record as read, or the reason it could not be read.
struct TCsvRecord {
  TLineNumber Line = 0;        // the physical line it starts on
  TLineNumber LastLine = 0;    // the line it ends on
  TCsvFields Fields;           // the first TCsvReader::MaxFields of them
  std::size_t FieldCount = 0;  // all of them, kept or not
  std::string Error;           // non-empty ("line N: ...") for a record that could not be read
};

class TCsvReader {
 public:
  static constexpr int kMaxRecordLines = 4;
  static constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;  // bytes, line end excluded

  // Fields beyond this many are counted but not kept, so that a line of commas costs no more
  // than its bytes (a batch keeps as many as its header has, plus one).
  std::size_t MaxFields = std::numeric_limits<std::size_t>::max();

  // Reads the next piece of input; records completed by it are appended to `out`.
  void Feed(std::string_view bytes, std::vector<TCsvRecord>& out);
  // At the end of the input: the last line, and a record still open.
  void Finish(std::vector<TCsvRecord>& out);
  // Takes the storage of records a caller is done with, for records still to be read: a batch
  // reads millions, and allocating each one's storage here to free it in another thread costs
  // more than reading it. The records are left without fields.
  void Recycle(std::vector<TCsvRecord>& records);

  // Between two lines, with no record open: the next byte fed starts a line. Whole lines may
  // then be read elsewhere (see PlainLinesPrefix) and passed over.
  bool AtLineStart() const { return Line_.empty() && !Overlong_ && !AfterCr_ && !InRecord_; }
  // Lines ended so far, read here or passed over.
  TLineNumber Lines() const { return LineNumber_; }
  // Counts `lines` whole lines read elsewhere, at a line start, so that later records keep
  // their numbers.
  void PassLines(TLineNumber lines) { LineNumber_ += lines; }

 private:
  enum class TState { FieldStart, Unquoted, Quoted, QuoteSeen };
  struct TLine {
    std::string Text;
    std::string Ending;  // "\n", "\r\n", "\r" or "" at the end of the input
  };

  void Append(std::string_view piece);
  void EndLine(std::string_view ending, std::vector<TCsvRecord>& out);
  void ReadLine(std::string_view text, std::string_view ending, TLineNumber number,
                std::vector<TCsvRecord>& out);
  void Malformed(std::string_view text, std::string_view ending, TLineNumber number,
                 std::vector<TCsvRecord>& out);
  void TakeField();
  void EndRecord(TLineNumber lastLine, std::string error, std::vector<TCsvRecord>& out);
  void FailOpenRecord(std::vector<TCsvRecord>& out);

  // The physical line being gathered.
  std::string Line_;
  bool Overlong_ = false;
  bool AfterCr_ = false;  // the last byte was a CR, which may be the first half of a CRLF
  TLineNumber LineNumber_ = 0;  // lines ended so far

  // The record being read. Its lines are kept only while it runs on over a line break inside
  // quotes, to read them again should the quote turn out to be a stray one.
  bool InRecord_ = false;
  TLineNumber FirstLine_ = 0;
  std::vector<TLine> RecordLines_;
  TCsvFields Fields_;
  std::vector<TCsvFields> Spare_;  // cleared storage for the records to come
  std::size_t FieldCount_ = 0;
  std::string Field_;
  TState State_ = TState::FieldStart;
};

// The whole lines at the front of `bytes` that read the same split at every comma as through
// TCsvReader: lines that end in "\n" or "\r\n", hold no quote and no other CR (so that no
// quoting and no lone CR can join or end them) and are no longer than kMaxLineBytes. Taken up to
// `maxRows` lines that are not blank (a blank line is no record) and, past the first line, up to
// `maxBytes` bytes. Returns the bytes they take; `lines` and `rows` get how many lines and
// non-blank lines. Not for the first line of an input, which may begin with a byte-order mark.
// Stops before an empty line that ends in a bare LF: the reader passes over a run of those at
// once.
std::size_t PlainLinesPrefix(std::string_view bytes, std::size_t maxRows, std::size_t maxBytes,
                             std::size_t& lines, std::size_t& rows);

// The fields of one such line (its line end removed), split at every comma: the first
// `maxFields` of them into `fields`, as views of the line. Returns how many there are in all.
std::size_t SplitPlainLine(std::string_view text, std::size_t maxFields,
                           std::vector<std::string_view>& fields);

// "line 3", or "lines 5-6" for a record over several lines.
std::string LinesOf(TLineNumber first, TLineNumber last);

// Every record of a whole text.
std::vector<TCsvRecord> ReadCsvRecords(std::string_view text);

}  // namespace ketrano
