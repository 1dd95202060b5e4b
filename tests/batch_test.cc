#include "cli/batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <random>

#include "cli/io.h"
#include "core/cell_curve.h"
#include "core/figure_table.h"
#include "core/format_result.h"
#include "core/parameters.h"
#include "report/run_report.h"

namespace ketrano {
namespace {

TBatchOptions WithThreads(unsigned threads) {
  TBatchOptions options;
  options.Threads = threads;
  return options;
}

// Output goes back through the project's own CSV reader, so a row with broken quoting fails the
// calling test here. The header counts as row 0, which puts the first data row at index 1.
std::vector<std::vector<std::string>> Rows(const std::string& csv) {
  std::vector<std::vector<std::string>> rows;
  for (const TCsvRecord& record : ReadCsvRecords(csv)) {
    EXPECT_TRUE(record.Error.empty()) << record.Error;
    rows.push_back(record.Fields.Strings());
  }
  return rows;
}

// The seven result texts and the error of a single run, as a batch row holds them.
std::vector<std::string> SingleRun(const TParameterTexts& texts) {
  const TRunReport report = RunCell(texts);
  std::vector<std::string> out;
  // The figures follow kResultOrder, while each one is looked up by the numeric value of its kind.
  // A kind that was never updated gives an empty field, so the later columns keep their places.
  for (TResultKind kind : kResultOrder) {
    const auto& update = report.Results[static_cast<std::size_t>(kind)];
    out.push_back(update ? update->Text : "");
  }
  out.push_back(report.Vmp ? report.Vmp->Text : "");
  out.push_back(report.Imp ? report.Imp->Text : "");
  out.push_back(BatchErrorText(report));
  return out;
}

TEST(RunBatch, OneRowPerInputRowInOrderWithErrors) {
  const std::string input =
      "T,Rs,S\n"
      "300,10,0.5\n"      // the default cell
      "300,10,abc\n"      // conversion error
      "300,-1,0.5\n"      // failed rule
      "300,10\n"          // too few fields
      "10,10,0.5\n"       // range error, completes
      "300,\"1\"0,0.5\n"  // broken quotes
      "300,0,1\n";
  // Eight rows are the header and one for each of the seven input lines, the unreadable ones
  // included. With two workers, the order of the rows must not depend on which cell finishes
  // first.
  const auto rows = Rows(RunBatch(input, WithThreads(2)));
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"T", "Rs", "S", "Voc", "Isc", "Pmax", "FF", "eta",
                                               "Roc", "Rsc", "Vmp", "Imp", "error"}));
  // The first three fields are copied from the row under test, so this compares only the nine
  // figures and the error with a single run, not the echoed input.
  const auto expectRun = [&](std::size_t row, const TParameterTexts& texts) {
    std::vector<std::string> expected(rows[row].begin(), rows[row].begin() + 3);
    const auto results = SingleRun(texts);
    expected.insert(expected.end(), results.begin(), results.end());
    EXPECT_EQ(rows[row], expected) << "row " << row;
  };
  // The indices follow the parameter order S, Jo, Jph, Rs, Rsh, n, T, so 6 is T, 3 is Rs and 0 is
  // S. Parameters without a column keep their starting texts.
  const auto with = [](std::string t, std::string rs, std::string s) {
    TParameterTexts texts = StartTexts(".");
    texts[6] = std::move(t);
    texts[3] = std::move(rs);
    texts[0] = std::move(s);
    return texts;
  };
  expectRun(1, with("300", "10", "0.5"));
  // A fixed figure as an anchor: the comparison with a single run would also pass if both paths
  // gave the same wrong value.
  EXPECT_EQ(rows[1][3], "0.66");
  expectRun(2, with("300", "10", "abc"));
  EXPECT_EQ(rows[2].back(), "S: 'abc' は浮動小数点数ではありません");
  expectRun(3, with("300", "-1", "0.5"));
  EXPECT_EQ(rows[3].back(), " Rs エラー　");
  EXPECT_EQ(rows[4].back(), "line 5: 2 fields where the header has 3");
  expectRun(5, with("10", "10", "0.5"));
  EXPECT_EQ(rows[6].back(), "line 7: malformed quotes");
  expectRun(7, with("300", "0", "1"));
}

// --exact: the exact figures as the last columns, after the error, as a single run gives them;
// empty for a cell without them and for a record that could not be read.
TEST(RunBatch, ExactFiguresComeLast) {
  TBatchOptions options = WithThreads(2);
  options.Exact = true;
  const auto rows = Rows(RunBatch("S,Jph\n243,0.04\n1,0\n1\n", options));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"S", "Jph", "Voc", "Isc", "Pmax", "FF", "eta",
                                               "Roc", "Rsc", "Vmp", "Imp", "error", "Voc_exact",
                                               "Isc_exact", "Pmax_exact", "FF_exact",
                                               "eta_exact", "Vmp_exact", "Imp_exact"}));
  // Index 0 is S and index 2 is Jph, the two columns of the input.
  TParameterTexts wafer = StartTexts(".");
  wafer[0] = "243";
  wafer[2] = "0.04";
  TRunReport report = RunCell(wafer);
  // The exact figures have to be added to the report before their texts are taken from it below.
  AddExactFigures(report);
  std::vector<std::string> expected = {"243", "0.04"};
  for (std::string& text : SingleRun(wafer)) expected.push_back(std::move(text));
  for (std::string& text : ExactFigureTexts(report)) expected.push_back(std::move(text));
  // Without this check, a report lacking exact figures could match a batch row lacking them too,
  // and the comparison would prove little.
  ASSERT_TRUE(report.Exact.has_value());
  EXPECT_EQ(rows[1], expected);
  // 19 fields are 2 input columns, 9 figures, the error and 7 exact figures. The error is at index
  // 11, and the exact figures start at index 12.
  EXPECT_EQ(rows[2].size(), 19u);
  EXPECT_EQ(std::count(rows[2].begin() + 12, rows[2].end(), ""), 7) << "Jph = 0 generates nothing";
  EXPECT_EQ(rows[3].size(), 19u);
  EXPECT_EQ(rows[3][11], "line 4: 1 field where the header has 2");
  EXPECT_EQ(std::count(rows[3].begin() + 12, rows[3].end(), ""), 7);
}

// A header that names a row beyond the form's (Ns, J02) brings the exact columns without
// --exact. A module's or a second diode's row has the exact figures alone, of every row, and the
// note in its error column; a row of one cell with one diode among them is the plain row of its
// seven with its exact figures; a broken rule of such a row is its error, before the note.
TEST(RunBatch, ColumnsBeyondTheFormGiveExactFiguresAndTheNote) {
  const std::string input =
      "S,Jo,Jph,Rs,Rsh,n,T,Ns,J02\n"
      "1,5e-10,1.0,0.1,3000,1.0096319742806763209,298.15,72,0\n"  // pvlib's set1_03
      "1,5e-10,1.0,0.1,3000,1.0096319742806763209,298.15,1,0\n"   // one of its cells
      "1,5e-10,1.0,0.1,3000,1.0096319742806763209,298.15,1,1e-9\n"
      "1,5e-10,1.0,0.1,3000,1.0096319742806763209,298.15,72.5,0\n";
  const auto rows = Rows(RunBatch(input, WithThreads(2)));
  ASSERT_EQ(rows.size(), 5u);
  std::vector<std::string> header = {"S", "Jo", "Jph", "Rs", "Rsh", "n", "T", "Ns", "J02"};
  for (const std::string_view name : FigureNames()) header.emplace_back(name);
  header.emplace_back("error");
  for (std::string& name : ExactFigureNames()) header.push_back(std::move(name));
  ASSERT_EQ(rows[0], header);
  for (const std::vector<std::string>& row : rows) ASSERT_EQ(row.size(), header.size());
  constexpr std::size_t kFigures = 9 + 9;  // where the run's figures start, and the error
  const auto expectRow = [&](std::size_t r, const TRunReport& report) {
    SCOPED_TRACE(r);
    std::vector<std::string> expected(rows[r].begin(), rows[r].begin() + 9);
    for (std::string& text : FigureTexts(report)) expected.push_back(std::move(text));
    expected.push_back(BatchErrorText(report));
    for (std::string& text : ExactFigureTexts(report)) expected.push_back(std::move(text));
    EXPECT_EQ(rows[r], expected);
  };
  TRowTexts texts = StartRowTexts(TDecimalSeparator());
  const auto row = [&](std::size_t r) {
    for (std::size_t c = 0; c < 9; ++c) {
      const auto id = std::ranges::find(kParameters, rows[0][c], &TParameter::Symbol)->Id;
      texts[static_cast<std::size_t>(id)] = rows[r][c];
    }
    return RunRows(texts, {}, TReportContent::FiguresOnly, true);
  };
  const TRunReport module = row(1);
  ASSERT_TRUE(module.Exact.has_value());
  expectRow(1, module);
  EXPECT_EQ(std::count(rows[1].begin() + 9, rows[1].begin() + kFigures, ""), 9);
  EXPECT_EQ(rows[1][kFigures], kExactOnlyNote);
  // The module's figures are those of the exact road of every row, not its cell's.
  TParameterValues values(
      TCellParameters{1, 5e-10, 1.0, 0.1, 3000, 1.0096319742806763209, 298.15});
  values[TParameterId::Ns] = 72;
  EXPECT_EQ(rows[1][kFigures + 1], FormatResult(ExactFigures(values)->Voc));
  // The cell: the plain row of its seven (all rows share them), then its exact figures.
  const std::vector<std::string> plain = SingleRun(FormTexts(texts));
  EXPECT_EQ(std::vector<std::string>(rows[2].begin() + 9, rows[2].begin() + kFigures + 1), plain);
  EXPECT_FALSE(rows[2][kFigures + 1].empty());
  expectRow(2, row(2));
  expectRow(3, row(3));
  EXPECT_EQ(rows[3][kFigures], kExactOnlyNote);
  EXPECT_NE(rows[3][kFigures + 1], rows[2][kFigures + 1]) << "the second diode lowers Voc";
  EXPECT_EQ(rows[4][kFigures], " Ns エラー　; " + std::string(kExactOnlyNote));
  EXPECT_EQ(std::count(rows[4].begin() + kFigures + 1, rows[4].end(), ""), 7);
}

TEST(RunBatch, ResultsDoNotDependOnTheNumberOfThreads) {
  std::string input = "S,Jph\n";
  // S runs from 0.1 to 4 while Jph cycles through 0.01 to 0.05, so neighbouring rows differ and a
  // swapped pair would show in the comparison of the whole texts.
  for (int i = 1; i <= 40; ++i)
    input += std::to_string(0.1 * i) + ",0.0" + std::to_string(i % 5 + 1) + "\n";
  EXPECT_EQ(RunBatch(input, WithThreads(1)), RunBatch(input, WithThreads(3)));
}

TEST(RunBatch, RecordWithTooManyFieldsCountsThemAll) {
  const auto rows = Rows(RunBatch("S,T\n1,2,3,4,5\n\"1\n2\",3,4\n0.5\n"));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1].back(), "line 2: 5 fields where the header has 2");
  EXPECT_EQ(rows[2].back(), "lines 3-4: 3 fields where the header has 2");
  EXPECT_EQ(rows[3].back(), "line 5: 1 field where the header has 2");
}

// Line numbers are 64 bits: a bad record after 2^31 + 2^26 blank lines is named by its line,
// and the summary counts it there.
TEST(RunBatch, LineNumbersPastTwoToThe31) {
  constexpr std::int64_t kBlankLines = (std::int64_t{1} << 31) + (std::int64_t{1} << 26);
  std::int64_t blankLeft = kBlankLines;
  // Two fields under a header of one column make this the record that cannot be read.
  std::string_view tail = "0.5,1\n";
  bool headerGiven = false;
  std::string output;
  TBatchOutput sink([&output](std::string_view lines) { output += lines; });
  const TBatchSummary summary = RunBatch(
      [&](char* buffer, std::size_t size) -> std::size_t {
        if (!headerGiven) {
          headerGiven = true;
          std::memcpy(buffer, "S\n", 2);
          return 2;
        }
        // The blank lines are made in the caller's buffer as they are asked for, so the input of
        // more than 2 GB never exists in memory as a whole.
        if (blankLeft > 0) {
          const auto n = static_cast<std::size_t>(std::min<std::int64_t>(blankLeft, size));
          std::memset(buffer, '\n', n);
          blankLeft -= static_cast<std::int64_t>(n);
          return n;
        }
        // Once the tail is used up, n is 0, which tells RunBatch that the input has ended.
        const std::size_t n = std::min(size, tail.size());
        std::memcpy(buffer, tail.data(), n);
        tail.remove_prefix(n);
        return n;
      },
      sink, WithThreads(1));
  // The header, the blank lines, then the bad record: 1 + 2,214,592,512 + 1 = 2,214,592,514,
  // beyond the 2,147,483,647 that a signed 32-bit count can hold.
  const std::int64_t line = 1 + kBlankLines + 1;
  EXPECT_EQ(summary.Unread, 1u);
  EXPECT_EQ(summary.FirstUnreadLine, line);
  const auto rows = Rows(output);
  // Blank lines give no rows, so only the header and the bad record are left.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].back(), "line " + std::to_string(line) + ": 2 fields where the header has 1");
}

TEST(RunBatch, ConversionErrorNamesTheColumnAndKeepsTheWholeText) {
  // The NUL is appended as a character because a string literal converted to std::string would end
  // at it. A conversion that stopped at the NUL would see a plain 3 and accept the field.
  const std::string input = std::string("S,T\n0.5,\n0.5,3") + '\0' + "x\n";
  const auto rows = Rows(RunBatch(input));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].back(), "T: '' は浮動小数点数ではありません");
  EXPECT_EQ(rows[2].back(), std::string("T: '3") + '\0' + "x' は浮動小数点数ではありません");
}

// A source over a text, handing out at most `piece` bytes a call.
TByteSource SourceOf(const std::string& text, std::size_t piece = 64 * 1024) {
  // The text is held by reference and must outlive the source. The position lives in the lambda,
  // hence mutable. A text of 10,000 bytes in pieces of 4,096 comes out as 4,096, 4,096 and 1,808
  // bytes, then 0 for the end, given a large enough buffer.
  return [&text, piece, at = std::size_t{0}](char* buffer, std::size_t size) mutable {
    const std::size_t n = std::min({size, piece, text.size() - at});
    std::memcpy(buffer, text.data() + at, n);
    at += n;
    return n;
  };
}

// Output kept in a string, guarded for tests that look at it while the batch runs.
struct TCollected {
  // Guards Text; a waiter on Changed must hold it too.
  std::mutex Mutex;
  std::condition_variable Changed;
  std::string Text;
  // The callback captures this and uses the three members above, so it is declared after them and
  // destroyed before them. The mutex also makes the struct impossible to copy, which keeps the
  // captured pointer valid.
  TBatchOutput Output{[this](std::string_view lines) {
    std::lock_guard lock(Mutex);
    Text += lines;
    Changed.notify_all();
  }};
  // Returns a copy made under the lock, so the caller can examine it while more lines arrive. It
  // must not be called with Mutex already held, since the mutex is not recursive.
  std::string Get() {
    std::lock_guard lock(Mutex);
    return Text;
  }
};

// Fields of an output row of a batch with the columns S and Jph: those two, the nine figures
// (Voc, Isc, Pmax, FF, eta, Roc, Rsc, Vmp, Imp) and the error.
constexpr std::size_t kTwoColumnRowFields = 2 + 9 + 1;

// Counts line ends, so a last line still without its newline is left out.
std::size_t LineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(RunBatch, StrayQuoteCostsOneLineAndIsCounted) {
  std::string input = "S,Jph\n0.5,0.01\n\"0.5,0.01\n";
  for (int i = 0; i < 9'999; ++i) input += "0.5,0.0" + std::to_string(i % 4 + 1) + "\n";
  TCollected collected;
  const TBatchSummary summary = RunBatch(SourceOf(input), collected.Output, WithThreads(2));
  const auto rows = Rows(collected.Get());
  // The header, one good row, the row with the stray quote and 9,999 good rows after it. Had the
  // open quote swallowed the following lines, their rows would be missing here.
  ASSERT_EQ(rows.size(), 1u + 10'001u);
  EXPECT_EQ(rows[2].back(), "line 3: unterminated quoted field");
  for (std::size_t row = 3; row < rows.size(); ++row) {
    ASSERT_EQ(rows[row].size(), kTwoColumnRowFields) << "row " << row;
    ASSERT_FALSE(rows[row][2].empty()) << "row " << row;  // Voc
    ASSERT_EQ(rows[row].back(), "") << "row " << row;
  }
  // A record that could not be read still counts as a row, as it has its own line in the output.
  EXPECT_EQ(summary.Rows, 10'001u);
  EXPECT_EQ(summary.Unread, 1u);
  EXPECT_EQ(summary.FirstUnreadLine, 3);
}

// Whatever a file mixes (lines of fields alone, CRLF and lone CR line ends, blank lines and
// long runs of them, quoted fields over line breaks, stray and broken quotes, wrong field counts,
// texts with spaces), in whatever pieces it arrives and over chunks, every row is its record as
// the CSV reader reads the whole file: a readable record's texts with its cell's figures, or the
// error naming its lines; and the summary counts the records that could not be read.
TEST(RunBatch, EveryRowIsItsRecordAsTheReaderReadsTheWholeInput) {
  const std::vector<std::string> texts = {"0.5", " 0.5", "1e-3", "abc", "", "2", "-1", "300"};
  std::mt19937 random(7);
  const auto pick = [&random](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  const auto ending = [&pick] {
    return std::vector<std::string>{"\n", "\n", "\r\n", "\r"}[pick(4)];
  };
  std::map<TParameterTexts, std::vector<std::string>> figures;  // of each cell's texts
  for (int round = 0; round < 120; ++round) {
    std::string input = "S,Rs,T" + ending();
    const std::size_t lines = round % 10 == 0 ? 1'500 : 1 + pick(60);  // some over many chunks
    for (std::size_t line = 0; line < lines; ++line) {
      switch (pick(12)) {
        case 0:
          input += ending();  // a blank line
          break;
        case 1:
          input += std::string(pick(2) == 0 ? 300 : 3, '\n');  // a run of blank lines
          break;
        case 2:
          input += "\"0.5\",10,\"3" + ending() + "00\"";  // a quoted field over a line break
          break;
        case 3:
          input += "\"0.5,10,300";  // a stray quote
          break;
        case 4:
          input += "0.5,1\"0,300";  // a broken quote
          break;
        case 5:
          input += pick(2) == 0 ? "0.5,10" : "0.5,10,300,4";  // too few or too many fields
          break;
        default:
          input += texts[pick(texts.size())] + "," + texts[pick(texts.size())] + "," +
                   texts[pick(texts.size())];
      }
      if (line + 1 < lines || pick(2) == 0) input += ending();
    }

    const std::vector<TCsvRecord> records = ReadCsvRecords(input);
    std::vector<std::vector<std::string>> expected;
    std::size_t unread = 0;
    TLineNumber firstUnread = 0;
    for (std::size_t r = 1; r < records.size(); ++r) {
      const TCsvRecord& record = records[r];
      std::vector<std::string> row;
      if (!record.Error.empty() || record.FieldCount != 3) {
        if (unread++ == 0) firstUnread = record.Line;
        row.assign(3 + kResultOrder.size() + 2, "");
        row.push_back(!record.Error.empty()
                          ? record.Error
                          : LinesOf(record.Line, record.LastLine) + ": " +
                                std::to_string(record.FieldCount) +
                                (record.FieldCount == 1 ? " field" : " fields") +
                                " where the header has 3");
      } else {
        row = record.Fields.Strings();
        TParameterTexts cell;
        for (std::size_t i = 0; i < cell.size(); ++i) cell[i] = kStartTexts[i];
        cell[0] = row[0];  // S
        cell[3] = row[1];  // Rs
        cell[6] = row[2];  // T
        if (!figures.contains(cell)) figures[cell] = SingleRun(cell);
        for (const std::string& text : figures[cell]) row.push_back(text);
      }
      expected.push_back(std::move(row));
    }

    const std::size_t piece = pick(4) == 0 ? 64 * 1024 : 1 + pick(300);
    TCollected collected;
    const TBatchSummary summary =
        RunBatch(SourceOf(input, piece), collected.Output, WithThreads(1 + round % 3));
    std::vector<std::vector<std::string>> rows = Rows(collected.Get());
    ASSERT_FALSE(rows.empty());
    rows.erase(rows.begin());  // the header
    ASSERT_EQ(rows.size(), expected.size()) << "round " << round;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      ASSERT_EQ(rows[r], expected[r])
          << "round " << round << ", row " << r << ", pieces of " << piece;
    }
    EXPECT_EQ(summary.Rows, expected.size());
    EXPECT_EQ(summary.Unread, unread);
    EXPECT_EQ(summary.FirstUnreadLine, firstUnread);
  }
}

// The first row is written while the input is still open: the source waits for it.
TEST(RunBatch, RowsAppearBeforeTheInputEnds) {
  TCollected collected;
  const std::string head = "S\n0.5\n";
  int calls = 0;
  bool sawRowEarly = false;
  RunBatch(
      [&](char* buffer, std::size_t) -> std::size_t {
        if (++calls == 1) {
          std::memcpy(buffer, head.data(), head.size());
          return head.size();
        }
        std::unique_lock lock(collected.Mutex);
        // The wait releases the mutex so that the output callback can add lines. The predicate
        // reads Text directly because the lock is held again whenever it runs. Two lines are the
        // header and the first row; if the batch held them back until the input ended, the wait
        // would time out and the test would fail instead of hanging.
        sawRowEarly = collected.Changed.wait_for(lock, std::chrono::seconds(60),
                                                 [&] { return LineCount(collected.Text) == 2; });
        return 0;
      },
      collected.Output);
  EXPECT_TRUE(sawRowEarly);
  EXPECT_EQ(LineCount(collected.Get()), 2u);
}

// However long the input, the records read but not yet written stay fewer than a bound that
// grows neither with it nor with the threads: some 8,192 rows in chunks, the chunk being filled
// and one read's worth (2,340 of these rows).
class RowsInFlight : public testing::TestWithParam<unsigned> {};

TEST_P(RowsInFlight, StayBoundedOnALongInputWhateverTheThreads) {
  constexpr std::size_t kRows = 200'000;
  const std::string line = "1,1e-13,0.01,10,50000,3,300\n";  // a failed rule: cheap to compute
  std::size_t produced = 0, maxInFlight = 0;
  TBatchOutput output([](std::string_view) {});
  bool header = true;
  RunBatch(
      [&](char* buffer, std::size_t size) -> std::size_t {
        maxInFlight = std::max(maxInFlight, produced - std::min(produced, output.Rows()));
        std::size_t n = 0;
        if (header) {
          const std::string text = "S,Jo,Jph,Rs,Rsh,n,T\n";
          std::memcpy(buffer, text.data(), text.size());
          header = false;
          return text.size();
        }
        while (produced < kRows && n + line.size() <= size) {
          std::memcpy(buffer + n, line.data(), line.size());
          n += line.size();
          ++produced;
        }
        return n;
      },
      output, WithThreads(GetParam()));
  EXPECT_EQ(output.Rows(), kRows);
  EXPECT_LT(maxInFlight, 11'500u);
}

INSTANTIATE_TEST_SUITE_P(Threads, RowsInFlight, testing::Values(1u, 2u, 15u, 64u));

TEST(RunBatch, WriteFailureStopsReadingAndIsRaised) {
  std::string input = "S\n";
  for (int i = 0; i < 100'000; ++i) input += "0.5\n";
  int writes = 0;
  TBatchOutput output([&writes](std::string_view) {
    // The first two writes succeed, so the failure arrives while the batch is under way.
    if (++writes == 3) throw EIoError("cannot write standard output: No space left on device");
  });
  std::size_t read = 0;
  const TByteSource source = SourceOf(input);
  try {
    RunBatch(
        [&](char* buffer, std::size_t size) {
          const std::size_t n = source(buffer, size);
          read += n;
          return n;
        },
        output);
    FAIL() << "no error";
  } catch (const EIoError& error) {
    EXPECT_STREQ(error.what(), "cannot write standard output: No space left on device");
  }
  // No further write is tried once one has failed.
  EXPECT_EQ(writes, 3);
  // The input is 400,002 bytes long, so reading must stop before 200,001 of them have been handed
  // out.
  EXPECT_LT(read, input.size() / 2);
}

TEST(RunBatch, ReadFailureComesAfterTheRowsReadBeforeIt) {
  TCollected collected;
  int calls = 0;
  try {
    RunBatch(
        [&calls](char* buffer, std::size_t) -> std::size_t {
          if (++calls > 1) throw EIoError("cannot read cells.csv: Input/output error");
          // The fragment 0.7 could be the start of a longer number, so it must not become a row
          // when the next read fails.
          const std::string text = "S\n0.5\n0.6\n0.7";  // the last line is cut off
          std::memcpy(buffer, text.data(), text.size());
          return text.size();
        },
        collected.Output);
    FAIL() << "no error";
  } catch (const EIoError& error) {
    EXPECT_STREQ(error.what(), "cannot read cells.csv: Input/output error");
  }
  const auto rows = Rows(collected.Get());
  // The header and the two complete lines; they are written before the read error reaches the
  // caller.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2][0], "0.6");
}

TEST(RunBatch, ReadFailureBeforeTheHeaderIsNoMissingHeader) {
  TBatchOutput output([](std::string_view) {});
  // An empty input is reported as a batch without a header line. A source that throws at its first
  // call must have its own error passed on instead.
  EXPECT_THROW(RunBatch(
                   [](char*, std::size_t) -> std::size_t {
                     throw EIoError("cannot read standard input: Bad file descriptor");
                   },
                   output),
               EIoError);
}

// Sealed from outside (the signal thread), the batch ends between two chunks.
TEST(RunBatch, SealedOutputEndsTheBatchWithWholeLines) {
  std::string input = "S,Jph\n";
  for (int i = 0; i < 20'000; ++i) input += "0.5,0.0" + std::to_string(i % 4 + 1) + "\n";
  TCollected collected;
  const TByteSource source = SourceOf(input, 4096);
  int calls = 0;
  std::size_t sealedAt = 0;
  const TBatchSummary summary = RunBatch(
      [&](char* buffer, std::size_t size) {
        // Sealing happens inside the 20th read. At most 19 × 4,096 = 77,824 bytes have been handed
        // out by then, about 8,646 of the 20,000 rows, so plenty of input is left to be cut off.
        if (++calls == 20) sealedAt = collected.Output.Seal();
        return source(buffer, size);
      },
      collected.Output, WithThreads(2));
  EXPECT_TRUE(summary.Sealed);
  const std::string text = collected.Get();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(LineCount(text), 1 + summary.Rows);
  // Seal returns the number of rows written so far, and the summary must agree: no row may be
  // added after sealing.
  EXPECT_EQ(summary.Rows, sealedAt);
  EXPECT_LT(summary.Rows, 20'000u);
  // The header row is checked here as well, since it has the same twelve columns.
  for (const auto& row : Rows(text)) EXPECT_EQ(row.size(), kTwoColumnRowFields);
}

// Name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. Input is a std::string because one case contains NUL bytes. Message is compared in
// full.
struct THeaderCase {
  const char* Name;
  std::string Input;
  std::string Message;
};

class BadHeader : public testing::TestWithParam<THeaderCase> {};

TEST_P(BadHeader, StopsTheBatchWithAClearMessage) {
  try {
    RunBatch(GetParam().Input);
    FAIL();
  } catch (const EBatchError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().Message);
  }
}

// What an unknown column's message lists: every parameter a batch takes.
const std::string kExpectedColumns = " (expected S, Jo, Jph, Rs, Rsh, n, T, J02, n2, Ns, Np, G)";

INSTANTIATE_TEST_SUITE_P(
    Headers, BadHeader,
    testing::Values(THeaderCase{"empty", "", "the batch has no header line"},
                    THeaderCase{"unknown_column", "S,X\n1,2\n",
                                "unknown column 'X'" + kExpectedColumns},
                    THeaderCase{"repeated_column", "S,Rs,S\n", "column 'S' appears twice"},
                    THeaderCase{"broken_header", "\"S,Rs\n",
                                "the header line cannot be read: line 1: "
                                "unterminated quoted field"},
                    // Names are echoed as one clean line, cut when long.
                    THeaderCase{"utf16_name", std::string("\xFF\xFES\0,\0T\0\n\0", 10),
                                "unknown column '\xEF\xBF\xBD\xEF\xBF\xBDS\\x00'" +
                                    kExpectedColumns},
                    THeaderCase{"name_with_a_line_break", "\"S\nX\",T\n",
                                "unknown column 'S\\nX'" + kExpectedColumns},
                    THeaderCase{"repeated_name_with_an_escape", "S\x1B,T,S\x1B\n",
                                "unknown column 'S\\x1b'" + kExpectedColumns},
                    THeaderCase{"long_name", "S," + std::string(200, 'x') + "\n",
                                "unknown column '" + std::string(120, 'x') +
                                    "\xE2\x80\xA6'" + kExpectedColumns},
                    // Refused with its count before the names are kept.
                    THeaderCase{"too_many_columns", std::string(10'000, ',') + "\n",
                                "the header has 10001 columns, more than 10000"},
                    THeaderCase{"just_enough_columns", std::string(9'999, ',') + "\n",
                                "unknown column ''" + kExpectedColumns},
                    // Four lines of 999,999 separators, joined by quoted line breaks.
                    THeaderCase{"million_columns_over_four_lines",
                                std::string(999'999, ',') + "\"\n" +
                                    "\"" + std::string(999'999, ',') + "\"\n" +
                                    "\"" + std::string(999'999, ',') + "\"\n" +
                                    "\"" + std::string(999'999, ',') + "\n",
                                "the header has 3999997 columns, more than 10000"}),
    [](const testing::TestParamInfo<THeaderCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace ketrano
