#include "batch.h"

#include <gtest/gtest.h>

#include "core/parameters.h"
#include "run_report.h"

namespace ketrano {
namespace {

TEST(ReadCsvRecords, MalformedRecordIsReportedAndReadingGoesOn) {
  const auto records = ReadCsvRecords("a,b\n1,2\n3,\"x\"y\n\n4,\"5\n6\"\n7,8");
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[1].Fields, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(records[2].Line, 3);
  EXPECT_EQ(records[2].Error, "line 3: malformed quotes");
  // A quoted field may span lines; the record is numbered by its first line.
  EXPECT_EQ(records[3].Line, 5);
  EXPECT_EQ(records[3].Fields, (std::vector<std::string>{"4", "5\n6"}));
  EXPECT_EQ(records[4].Line, 7);
  EXPECT_EQ(records[4].Fields, (std::vector<std::string>{"7", "8"}));
}

TEST(ReadCsvRecords, UnterminatedQuoteAtTheEnd) {
  const auto records = ReadCsvRecords("S\n\"0.5\n");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].Error, "line 2: unterminated quoted field");
}

TEST(ReadCsvRecords, FieldsKeepTheirSpaces) {
  const auto records = ReadCsvRecords(" 0.5 ,\t1\r\n");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Fields, (std::vector<std::string>{" 0.5 ", "\t1"}));
}

TBatchOptions WithThreads(unsigned threads) {
  TBatchOptions options;
  options.Threads = threads;
  return options;
}

std::vector<std::vector<std::string>> Rows(const std::string& csv) {
  std::vector<std::vector<std::string>> rows;
  for (const TCsvRecord& record : ReadCsvRecords(csv)) {
    EXPECT_TRUE(record.Error.empty()) << record.Error;
    rows.push_back(record.Fields);
  }
  return rows;
}

// The seven result texts and the error of a single run, as a batch row holds them.
std::vector<std::string> SingleRun(const TParameterTexts& texts) {
  const TRunReport report = RunCell(texts);
  std::vector<std::string> out;
  for (TResultKind kind : kResultOrder) {
    const auto& update = report.Results[static_cast<std::size_t>(kind)];
    out.push_back(update ? update->Text : "");
  }
  out.push_back(report.Error ? report.Error->Message : "");
  return out;
}

TEST(RunBatch, OneRowPerInputRowInOrderWithErrors) {
  const std::string input =
      "T,Rs,S\n"
      "300,10,0.5\n"          // the default cell
      "300,10,abc\n"          // conversion error
      "300,-1,0.5\n"          // failed rule
      "300,10\n"              // too few fields
      "10,10,0.5\n"           // range error, completes
      "300,\"1\"0,0.5\n"      // broken quotes
      "300,0,1\n";
  const auto rows = Rows(RunBatch(input, WithThreads(2)));
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"T", "Rs", "S", "Voc", "Isc", "Pmax", "FF", "eta",
                                               "Roc", "Rsc", "error"}));
  const auto expectRun = [&](std::size_t row, const TParameterTexts& texts) {
    std::vector<std::string> expected(rows[row].begin(), rows[row].begin() + 3);
    const auto results = SingleRun(texts);
    expected.insert(expected.end(), results.begin(), results.end());
    EXPECT_EQ(rows[row], expected) << "row " << row;
  };
  const auto with = [](std::string t, std::string rs, std::string s) {
    TParameterTexts texts = StartTexts(".");
    texts[6] = std::move(t);
    texts[3] = std::move(rs);
    texts[0] = std::move(s);
    return texts;
  };
  expectRun(1, with("300", "10", "0.5"));
  EXPECT_EQ(rows[1][3], "0.66");
  expectRun(2, with("300", "10", "abc"));
  EXPECT_EQ(rows[2].back(), "'abc' は浮動小数点数ではありません");
  expectRun(3, with("300", "-1", "0.5"));
  EXPECT_EQ(rows[3].back(), " Rs エラー　");
  EXPECT_EQ(rows[4].back(), "line 5: 2 fields where the header has 3");
  expectRun(5, with("10", "10", "0.5"));
  EXPECT_EQ(rows[6].back(), "line 7: malformed quotes");
  expectRun(7, with("300", "0", "1"));
}

TEST(RunBatch, ResultsDoNotDependOnTheNumberOfThreads) {
  std::string input = "S,Jph\n";
  for (int i = 1; i <= 40; ++i) input += std::to_string(0.1 * i) + ",0.0" + std::to_string(i % 5 + 1) + "\n";
  EXPECT_EQ(RunBatch(input, WithThreads(1)), RunBatch(input, WithThreads(3)));
}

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

INSTANTIATE_TEST_SUITE_P(
    Headers, BadHeader,
    testing::Values(
        THeaderCase{"empty", "", "the batch has no header line"},
        THeaderCase{"unknown_column", "S,X\n1,2\n",
                    "unknown column 'X' (expected S, Jo, Jph, Rs, Rsh, n, T)"},
        THeaderCase{"repeated_column", "S,Rs,S\n", "column 'S' appears twice"},
        THeaderCase{"broken_header", "\"S,Rs\n", "the header line cannot be read: line 1: "
                                                 "unterminated quoted field"}),
    [](const testing::TestParamInfo<THeaderCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace ketrano
