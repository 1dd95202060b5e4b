/*
 * Checks how CSV text becomes numbered records, with a bad record carrying its own error while
 * reading goes on. ReadCsvRecords takes a whole text; TCsvReader takes it in pieces through Feed,
 * which appends finished records to the caller's vector, and Finish gives what is still pending at
 * the end. Between pieces the caller may hand records back through Recycle, once it has copied
 * what it needs. One table of inputs is run through these ways of reading and must give the same
 * records. PlainLinesPrefix and SplitPlainLine are a second path for lines without quotes, held to
 * the reader's own fields and counts.
 */
#include "cli/csv_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ketrano {
namespace {

using TFields = std::vector<std::string>;

// A record as the tables write it: "L-M:a|b" for fields, "L-M!message" for an error.
std::string Describe(const TCsvRecord& record) {
  std::string text = std::to_string(record.Line) + "-" + std::to_string(record.LastLine);
  // An error replaces the fields in the text, so the tables do not pin what Fields holds in a
  // failed record.
  if (!record.Error.empty()) return text + "!" + record.Error;
  text += ":";
  for (std::size_t i = 0; i < record.Fields.size(); ++i) {
    // The bar goes between fields only, which keeps empty ones visible: a,,b, gives a||b| for four
    // fields. An input holding a bar itself would make the text ambiguous.
    if (i > 0) text += '|';
    text += record.Fields[i];
  }
  return text;
}

std::vector<std::string> Describe(const std::vector<TCsvRecord>& records) {
  std::vector<std::string> texts;
  for (const TCsvRecord& record : records) texts.push_back(Describe(record));
  return texts;
}

TEST(ReadCsvRecords, MalformedRecordIsReportedAndReadingGoesOn) {
  const auto records = ReadCsvRecords("a,b\n1,2\n3,\"x\"y\n\n4,\"5\n6\"\n7,8");
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[1].Fields.Strings(), (TFields{"1", "2"}));
  EXPECT_EQ(records[2].Line, 3);
  EXPECT_EQ(records[2].Error, "line 3: malformed quotes");
  // A quoted field may span lines; the record is numbered by its first line.
  EXPECT_EQ(records[3].Line, 5);
  EXPECT_EQ(records[3].Fields.Strings(), (TFields{"4", "5\n6"}));
  EXPECT_EQ(records[4].Line, 7);
  EXPECT_EQ(records[4].Fields.Strings(), (TFields{"7", "8"}));
}

TEST(ReadCsvRecords, UnterminatedQuoteAtTheEnd) {
  const auto records = ReadCsvRecords("S\n\"0.5\n");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].Error, "line 2: unterminated quoted field");
}

TEST(ReadCsvRecords, FieldsKeepTheirSpaces) {
  // Only the CRLF is taken off; the spaces and the tab around the comma belong to the fields.
  const auto records = ReadCsvRecords(" 0.5 ,\t1\r\n");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Fields.Strings(), (TFields{" 0.5 ", "\t1"}));
}

// Records holds the expected texts in Describe's form, first and last line included. Each case is
// read whole, in pieces and with recycled storage, so one row added to the table is checked in all
// three ways.
struct TReadCase {
  const char* Name;
  std::string Input;
  std::vector<std::string> Records;
};

class ReadCsv : public testing::TestWithParam<TReadCase> {};

TEST_P(ReadCsv, Records) {
  EXPECT_EQ(Describe(ReadCsvRecords(GetParam().Input)), GetParam().Records);
}

// Fed in pieces of every size, down to single bytes (a CRLF split between two pieces), the
// records are the same.
TEST_P(ReadCsv, SameRecordsWhateverThePieces) {
  const std::string& input = GetParam().Input;
  // Size 1 also splits the byte-order mark and every doubled quote, so the reader has to carry its
  // state from one Feed to the next.
  for (std::size_t piece = 1; piece <= 5; ++piece) {
    TCsvReader reader;
    std::vector<TCsvRecord> records;
    for (std::size_t at = 0; at < input.size(); at += piece) {
      reader.Feed(std::string_view(input).substr(at, piece), records);
    }
    // Needed for inputs such as mixed_endings, whose last line has no line end, and for a quote
    // still open when the text runs out.
    reader.Finish(records);
    EXPECT_EQ(Describe(records), GetParam().Records) << "pieces of " << piece;
  }
}

// Records read into the storage of records handed back after every piece read the same.
TEST_P(ReadCsv, SameRecordsInRecycledStorage) {
  const std::string& input = GetParam().Input;
  for (std::size_t piece = 1; piece <= 3; ++piece) {
    TCsvReader reader;
    std::vector<std::string> read;
    std::vector<TCsvRecord> records;
    // The bound goes one step past the input so that exactly one pass calls Finish. With 8 bytes
    // and pieces of 3, at is 0, 3 and 6 for Feed, then 9 for Finish, and 12 ends the loop.
    for (std::size_t at = 0; at < input.size() + piece; at += piece) {
      if (at < input.size()) {
        reader.Feed(std::string_view(input).substr(at, piece), records);
      } else {
        reader.Finish(records);
      }
      // The texts are copied out before Recycle, which takes the fields' storage away from the
      // records.
      for (const std::string& text : Describe(records)) read.push_back(text);
      reader.Recycle(records);
      records.clear();
    }
    EXPECT_EQ(read, GetParam().Records) << "pieces of " << piece;
  }
}

// Kept as a string of its own: in one literal, a digit right after the mark, like the 1 in
// byte_order_mark_only_at_the_start, would be read as part of the last hex escape.
const std::string kBom = "\xEF\xBB\xBF";  // UTF-8 byte-order mark
const std::string kFiveLineField = "S,T\n1,\"a\nb\nc\nd\ne\"\n2,3\n";

INSTANTIATE_TEST_SUITE_P(
    Rules, ReadCsv,
    testing::Values(
        TReadCase{"lf", "S,T\n1,2\n", {"1-1:S|T", "2-2:1|2"}},
        TReadCase{"crlf", "S,T\r\n1,2\r\n", {"1-1:S|T", "2-2:1|2"}},
        TReadCase{"cr_only",
                  "S,T\r1,2\r3,\"4\"x\r",
                  {"1-1:S|T", "2-2:1|2", "3-3!line 3: malformed quotes"}},
        TReadCase{"mixed_endings", "S\r\n1\r2\n3", {"1-1:S", "2-2:1", "3-3:2", "4-4:3"}},
        TReadCase{"byte_order_mark", kBom + "S,T\n1,2\n", {"1-1:S|T", "2-2:1|2"}},
        TReadCase{"byte_order_mark_only_at_the_start",
                  "S\n" + kBom + "1\n",
                  {"1-1:S", "2-2:" + kBom + "1"}},
        TReadCase{"blank_lines_skipped", "\nS\n\r\n\n1\n", {"2-2:S", "5-5:1"}},
        TReadCase{"empty_and_trailing_fields", "a,,b,\n", {"1-1:a||b|"}},
        TReadCase{"doubled_quote", "\"a\"\"b\",\"\"\n", {"1-1:a\"b|"}},
        TReadCase{
            "quote_in_unquoted_field", "a\"b,1\n2\n", {"1-1!line 1: malformed quotes", "2-2:2"}},
        TReadCase{"nul_byte_kept", std::string("a\0b,1\n", 6), {std::string("1-1:a\0b|1", 9)}},
        TReadCase{"field_over_four_lines", "1,\"a\nb\nc\nd\"\n2\n", {"1-4:1|a\nb\nc\nd", "5-5:2"}},
        TReadCase{"line_break_kept_as_written", "\"a\r\nb\"\n", {"1-2:a\r\nb"}},
        // A quote open at the end of its fourth line is a stray one: its line is reported and
        // reading starts again on the next line.
        TReadCase{"stray_quote",
                  "S,T\n1,2\n\"3,4\n5,6\n7,8\n9,10\n11,12\n",
                  {"1-1:S|T", "2-2:1|2", "3-3!line 3: unterminated quoted field", "4-4:5|6",
                   "5-5:7|8", "6-6:9|10", "7-7:11|12"}},
        TReadCase{"field_over_five_lines",
                  kFiveLineField,
                  {"1-1:S|T", "2-2!line 2: unterminated quoted field", "3-3:b", "4-4:c", "5-5:d",
                   "6-6!line 6: malformed quotes", "7-7:2|3"}},
        TReadCase{"stray_quote_at_the_end",
                  "S\n1\n\"2\n3\n",
                  {"1-1:S", "2-2:1", "3-3!line 3: unterminated quoted field", "4-4:3"}},
        TReadCase{"stray_quote_closed_by_a_later_one",
                  "S\n\"1\n2\n3\n4\"x\n5\n",
                  {"1-1:S", "2-2!line 2: unterminated quoted field", "3-3:2", "4-4:3",
                   "5-5!line 5: malformed quotes", "6-6:5"}},
        TReadCase{
            "malformed_after_a_line_break",
            "1,\"a\nb\"c\n2\n",
            {"1-1!line 1: unterminated quoted field", "2-2!line 2: malformed quotes", "3-3:2"}}),
    [](const testing::TestParamInfo<TReadCase>& info) { return info.param.Name; });

// Long records and short ones after each other, their storage handed back in between: a field
// of 5,000 bytes (more than the storage kept), then ones shorter and longer than the last.
TEST(TCsvReader, RecordsOfEveryLengthReadTheSameInRecycledStorage) {
  const std::string longField(5000, 'x');
  // The records go from one field to seven and back to two, so a field left over from an earlier
  // record would show in the text.
  const std::string input = "a,bb\n" + longField + ",1\nccc\n1,2,3,4,5,6,7\n\"q\",r\n";
  const std::vector<std::string> expected = {"1-1:a|bb", "2-2:" + longField + "|1", "3-3:ccc",
                                             "4-4:1|2|3|4|5|6|7", "5-5:q|r"};
  TCsvReader reader;
  std::vector<std::string> read;
  std::vector<TCsvRecord> records;
  std::size_t from = 0;
  for (std::size_t at = input.find('\n'); at != std::string::npos; at = input.find('\n', from)) {
    // Each piece is one whole line with its line feed, outside any quote, so its record is
    // complete at once and no Finish is needed here.
    reader.Feed(std::string_view(input).substr(from, at + 1 - from), records);
    from = at + 1;
    for (const std::string& text : Describe(records)) read.push_back(text);
    reader.Recycle(records);
    for (const TCsvRecord& record : records) EXPECT_TRUE(record.Fields.empty());
    records.clear();
  }
  EXPECT_EQ(read, expected);
}

TEST(ReadCsvRecords, LineLongerThanTheCapIsReportedAndReadingGoesOn) {
  const std::string longest(TCsvReader::kMaxLineBytes, '1');
  const auto records =
      ReadCsvRecords("S\n" + longest + "\n" + longest + "2\r\n0.5\n\"" + longest + "\n");
  EXPECT_EQ(
      Describe(records),
      (std::vector<std::string>{"1-1:S", "2-2:" + longest, "3-3!line 3: longer than 1048576 bytes",
                                "4-4:0.5", "5-5!line 5: longer than 1048576 bytes"}));
}

TEST(ReadCsvRecords, OverlongLineEndsAnOpenQuote) {
  const std::string tooLong(TCsvReader::kMaxLineBytes + 1, '1');
  const auto records = ReadCsvRecords("S\n\"1\n2\n" + tooLong + "\n3\n");
  EXPECT_EQ(Describe(records),
            (std::vector<std::string>{"1-1:S", "2-2!line 2: unterminated quoted field", "3-3:2",
                                      "4-4!line 4: longer than 1048576 bytes", "5-5:3"}));
}

TEST(ReadCsvRecords, FieldsPastTheLimitAreCountedNotKept) {
  TCsvReader reader;
  // The limit cuts what is kept, not what is counted: four fields leave two kept and FieldCount 4.
  // The count starts again with the next record.
  reader.MaxFields = 2;
  std::vector<TCsvRecord> records;
  reader.Feed("a,b,c,d\n1\n", records);
  reader.Finish(records);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Fields.Strings(), (TFields{"a", "b"}));
  EXPECT_EQ(records[0].FieldCount, 4u);
  EXPECT_EQ(records[1].FieldCount, 1u);
}

// MaxBytes is no hard bound on the prefix, since the line that reaches it is still taken whole.
// Lines and Rows differ when a blank CRLF line is taken, which counts as a line but not as a row.
struct TPlainCase {
  const char* Name;
  std::string Input;
  std::size_t MaxRows, MaxBytes;
  std::string Taken;  // the prefix taken
  std::size_t Lines, Rows;
};

class PlainLines : public testing::TestWithParam<TPlainCase> {};

TEST_P(PlainLines, AreWholeLinesNoQuoteOrLoneCrCanJoinOrEnd) {
  const TPlainCase& c = GetParam();
  // Starting at 99, a value no case expects, makes a call that leaves either count unset fail,
  // even where both should be 0.
  std::size_t lines = 99, rows = 99;
  const std::size_t taken = PlainLinesPrefix(c.Input, c.MaxRows, c.MaxBytes, lines, rows);
  EXPECT_EQ(std::string_view(c.Input).substr(0, taken), c.Taken);
  EXPECT_EQ(lines, c.Lines);
  EXPECT_EQ(rows, c.Rows);
}

// Larger than the rows or bytes of any prefix expected below, so a case using it is stopped by its
// text and not by a limit.
constexpr std::size_t kAny = 1'000;

// A CR as the last byte is left because a line feed may still follow it. In
// bytes_limited_past_the_first_line the first line makes 3 bytes, under the limit of 4, so the
// second is taken too and the prefix ends at 6.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, PlainLines,
    testing::Values(
        TPlainCase{"lf_lines", "1,2\n3,4\n", kAny, kAny, "1,2\n3,4\n", 2, 2},
        TPlainCase{"crlf_lines", "1,2\r\n3\r\n", kAny, kAny, "1,2\r\n3\r\n", 2, 2},
        TPlainCase{"unended_line_left", "1,2\n3,4", kAny, kAny, "1,2\n", 1, 1},
        TPlainCase{"cr_at_the_end_left", "1\n2\r", kAny, kAny, "1\n", 1, 1},
        TPlainCase{"quote_stops", "1\n\"2\n3\"\n4\n", kAny, kAny, "1\n", 1, 1},
        TPlainCase{"quote_inside_a_field_stops", "1\n2\"\n", kAny, kAny, "1\n", 1, 1},
        TPlainCase{"lone_cr_stops", "1\n2\r3\n", kAny, kAny, "1\n", 1, 1},
        TPlainCase{"blank_crlf_line_is_no_row", "1\n\r\n2\n", kAny, kAny, "1\n\r\n2\n", 3, 2},
        TPlainCase{"blank_lf_line_left_to_the_reader", "1\n\n2\n", kAny, kAny, "1\n", 1, 1},
        TPlainCase{"rows_limited", "1\n2\n3\n", 2, kAny, "1\n2\n", 2, 2},
        TPlainCase{"bytes_limited_past_the_first_line", "11\n22\n33\n", kAny, 4, "11\n22\n", 2, 2},
        TPlainCase{"first_line_whatever_its_bytes", "11\n22\n", kAny, 1, "11\n", 1, 1},
        TPlainCase{"nothing_before_a_quote", "\"1\"\n2\n", kAny, kAny, "", 0, 0},
        TPlainCase{"empty_and_spaced_fields_kept", ",, 1 ,\n", kAny, kAny, ",, 1 ,\n", 1, 1},
        TPlainCase{"line_longer_than_the_cap_left_to_the_reader",
                   "1\n" + std::string(TCsvReader::kMaxLineBytes + 1, 'x') + "\n2\n", kAny, kAny,
                   "1\n", 1, 1}),
    [](const testing::TestParamInfo<TPlainCase>& info) { return std::string(info.param.Name); });

// The fields as the reader reads the same line, the first maxFields of them kept, all counted.
TEST(SplitPlainLine, SplitsAtEveryCommaAsTheReaderDoes) {
  std::vector<std::string_view> fields;
  for (const std::string line : {"a,,b,", "", " 0.5 ,\t1", "x"}) {
    // The added field keeps the empty case from being a blank line, which the reader would skip:
    // it becomes two fields, an empty one and z.
    const std::vector<TCsvRecord> records = ReadCsvRecords(line + ",z\n");
    ASSERT_EQ(records.size(), 1u);
    // Held in a variable because the fields are views that own no text and are still read after
    // the call.
    const std::string text = line + ",z";
    EXPECT_EQ(SplitPlainLine(text, 100, fields), records[0].FieldCount) << line;
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()), records[0].Fields.Strings())
        << line;
  }
  // The vector still holds the last line's fields here, so the check below also shows that a call
  // replaces them.
  EXPECT_EQ(SplitPlainLine("1,2,3,4", 2, fields), 4u);
  EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()), (TFields{"1", "2"}));
}

TEST(LinesOf, OneLineOrARange) {
  EXPECT_EQ(LinesOf(3, 3), "line 3");
  EXPECT_EQ(LinesOf(5, 6), "lines 5-6");
}

}  // namespace
}  // namespace ketrano
