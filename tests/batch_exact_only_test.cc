// ketrano-cli --batch --exact-only: the exact road's columns in, the exact figures as shortest
// round-trip doubles and the error out, on the batch's reader and pipeline.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/csv_reader.h"
#include "core/text_to_float.h"
#include "report/exact_road.h"
#include "report/run_report.h"

namespace ketrano {
namespace {

// The thread count is a parameter because one test compares the output of a single thread with
// that of the default.
TBatchOptions ExactOnly(unsigned threads = 0) {
  TBatchOptions options;
  options.ExactOnly = true;
  options.Threads = threads;
  return options;
}

// Reads the output through the batch's own CSV reader. Row 0 is the header, so the input's data
// row k is at k + 1.
std::vector<std::vector<std::string>> Rows(const std::string& csv) {
  std::vector<std::vector<std::string>> rows;
  for (const TCsvRecord& record : ReadCsvRecords(csv)) rows.push_back(record.Fields.Strings());
  return rows;
}

// The whole text must be a number: a trailing character or an empty text fails the test, which
// then goes on with the value read so far or 0.
double Number(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
  return value;
}

// Np comes before S here, unlike in the table's order, so the test shows that the echo keeps the
// input's order of columns, and "1e-9" that it keeps their texts.
TEST(ExactOnlyBatch, HeaderEchoesTheInputThenTheExactFiguresAndTheError) {
  const auto rows = Rows(RunBatch("Np,S,J02\n2,243,1e-9\n", ExactOnly()));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Np", "S", "J02", "Voc_exact", "Isc_exact",
                                               "Pmax_exact", "FF_exact", "eta_exact",
                                               "Vmp_exact", "Imp_exact", "Roc_exact",
                                               "Rsc_exact", "error"}));
  EXPECT_EQ(std::vector<std::string>(rows[1].begin(), rows[1].begin() + 3),
            (std::vector<std::string>{"2", "243", "1e-9"}));
}

// Each row's figures read back to the doubles of ExactFigures of its values, on random modules
// with and without a second diode, whatever the number of threads.
TEST(ExactOnlyBatch, FiguresAreTheExactRoadsDoublesBitForBit) {
  // A fixed seed repeats the same cells from run to run, so a failing k can be looked at again.
  std::mt19937_64 random(4);
  std::uniform_real_distribution<double> u(0, 1);
  // The names must stand in the order of kExactParameters, since the loop below writes each line's
  // fields in that order.
  std::string input = "S,Jo,Jph,Rs,Rsh,n,T,J02,n2,Ns,Np,G\n";
  std::vector<TParameterValues> cells;
  for (int k = 0; k < 2000; ++k) {
    TParameterValues v;
    using enum TParameterId;
    // A random exponent spreads a value evenly over its decades: S from 1 to about 251, Jo from
    // 1e-15 to 1e-9, Rsh from 10 to 1e5.
    v[S] = std::pow(10, 2.4 * u(random));
    v[Jo] = std::pow(10, -15 + 6 * u(random));
    v[Jph] = 0.02 + 0.025 * u(random);
    v[Rs] = 0.05 * u(random);
    v[Rsh] = std::pow(10, 1 + 4 * u(random));
    v[n] = 1 + u(random);
    v[T] = 250 + 100 * u(random);
    // Even rows have no second diode; odd ones have J02 from 1e-12 to 1e-6.
    v[J02] = k % 2 ? std::pow(10, -12 + 6 * u(random)) : 0;
    v[n2] = 1.5 + u(random);
    // The cast drops the fraction, so 72 * u gives 0 to 71 and Ns 1 to 72; Np is 1 to 4 likewise.
    v[Ns] = 1 + static_cast<int>(72 * u(random));
    v[Np] = 1 + static_cast<int>(4 * u(random));
    v[G] = 100 + 1000 * u(random);
    std::string line;
    for (const TParameterId id : kExactParameters) {
      char text[32];
      const std::string field(text, std::to_chars(text, text + sizeof text, v[id]).ptr);
      line += (line.empty() ? "" : ",") + field;
      // The value as the batch reads the text, by the window's conversion.
      v[id] = TryTextToFloat(field, TDecimalSeparator()).Value;
    }
    cells.push_back(v);
    input += line + "\n";
  }
  const std::string output = RunBatch(input, ExactOnly());
  // One thread must give the same text, so neither the order of the rows nor a digit may depend on
  // how the work is shared out.
  EXPECT_EQ(RunBatch(input, ExactOnly(1)), output);
  const auto rows = Rows(output);
  ASSERT_EQ(rows.size(), cells.size() + 1);
  int withFigures = 0;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const std::vector<std::string>& row = rows[k + 1];
    const TExactOutcome outcome = ExactOutcome(cells[k]);
    ASSERT_EQ(row.back(), ExactOutcomeMessage(outcome)) << k;
    for (std::size_t f = 0; f < kExactOnlyFigures.size(); ++f) {
      // The figures follow the twelve echoed inputs, so figure f is in column 12 + f.
      const std::string& text = row[kExactParameters.size() + f];
      if (!outcome.Figures) {
        EXPECT_EQ(text, "");
        continue;
      }
      // Compares the doubles exactly, without a tolerance, since a shortest round-trip text loses
      // nothing.
      EXPECT_EQ(Number(text), (*outcome.Figures).*ExactFigureMember(kExactOnlyFigures[f]))
          << k << " " << FigureRow(kExactOnlyFigures[f]).Name;
    }
    withFigures += outcome.Figures.has_value();
  }
  // Keeps the test from passing on rows that are nearly all blank: over 1900 of the 2000 must have
  // figures.
  EXPECT_GT(withFigures, 1900);
}

TEST(ExactOnlyBatch, EachRowNamesItsError) {
  const struct {
    const char* Name;
    const char* Line;
    const char* Error;
  } cases[] = {
      {"none", "1,0.04,0", ""},
      {"text", "1,abc,0", "Jph: 'abc' は浮動小数点数ではありません"},
      {"empty_field", "1,,0", "Jph: '' は浮動小数点数ではありません"},
      {"overflow", "1e400,0.04,0", "S: 浮動小数点数のオーバーフロー"},
      {"dark", "1,0,0", "Jph: must be positive and finite"},
      {"negative_second_diode", "1,0.04,-1e-9", "J02: must be zero or positive, and finite"},
      // n is outside the window's 1 to 2 but on the exact road: the figures come.
      {"quoted_fields", "\"1\",\" 0.04 \",0", ""},
      {"too_few_fields", "1,0.04", "line 2: 2 fields where the header has 3"},
  };
  for (const auto& c : cases) {
    const auto rows = Rows(RunBatch("S,Jph,J02\n" + std::string(c.Line) + "\n", ExactOnly()));
    ASSERT_EQ(rows.size(), 2u) << c.Name;
    // Even a row with too few fields is written at full width: three inputs, the figures and the
    // error.
    ASSERT_EQ(rows[1].size(), 3 + kExactOnlyFigures.size() + 1) << c.Name;
    EXPECT_EQ(rows[1].back(), c.Error) << c.Name;
    // Column 3 is the first exact figure, blank exactly when the row names an error.
    EXPECT_EQ(rows[1][3].empty(), !std::string(c.Error).empty()) << c.Name;
  }
  // The exact road's rules, not the window's: an ideality factor of 3 has figures.
  const auto rows = Rows(RunBatch("n\n3\n", ExactOnly()));
  EXPECT_EQ(rows[1].back(), "");
  EXPECT_NE(rows[1][1], "");
}

TEST(ExactOnlyBatch, TakesTheExactRoadsColumnsAlone) {
  // A column that is not an input of the exact road stops the whole batch with an exception,
  // unlike a bad row, which fills its own error column.
  EXPECT_THROW(RunBatch("S,Vmp\n1,2\n", ExactOnly()), EBatchError);
  // Caught by hand, since EXPECT_THROW would check the type and not the message with its list of
  // accepted columns.
  try {
    RunBatch("S,bogus\n1,2\n", ExactOnly());
    FAIL() << "an unknown column was taken";
  } catch (const EBatchError& error) {
    EXPECT_EQ(std::string(error.what()),
              "unknown column 'bogus' (expected S, Jo, Jph, Rs, Rsh, n, T, J02, n2, Ns, Np, G)");
  }
}

}  // namespace
}  // namespace ketrano
