#include "formats/measured_curve.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ketrano {
namespace {

// Five points of a small cell in the load convention (current negative at short circuit), and
// the same written as a generator would.
const std::vector<TIVPoint> kLoad = {
    {-0.1, -0.031}, {0, -0.03}, {0.3, -0.028}, {0.5, -0.01}, {0.6, 0.02}};

struct TAccepted {
  const char* Name;
  std::string Text;
  std::vector<TIVPoint> Points;  // in the load convention, in the file's order
  TSignConvention Sign;
};

class MeasuredCurveAccepted : public testing::TestWithParam<TAccepted> {};

TEST_P(MeasuredCurveAccepted, ReadsThePoints) {
  const TAccepted& c = GetParam();
  const TMeasuredCurve curve = ReadMeasuredCurve(c.Text, "cell.txt");
  EXPECT_EQ(curve.Sign, c.Sign);
  ASSERT_EQ(curve.Points.size(), c.Points.size());
  for (std::size_t i = 0; i < c.Points.size(); ++i) {
    EXPECT_EQ(curve.Points[i].Voltage, c.Points[i].Voltage) << "point " << i;
    EXPECT_EQ(curve.Points[i].Current, c.Points[i].Current) << "point " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, MeasuredCurveAccepted,
    testing::Values(
        TAccepted{"commas", "-0.1,-0.031\n0,-0.03\n0.3,-0.028\n0.5,-0.01\n0.6,0.02\n", kLoad,
                  TSignConvention::Load},
        TAccepted{"generator_convention", "-0.1,0.031\n0,0.03\n0.3,0.028\n0.5,0.01\n0.6,-0.02\n",
                  kLoad, TSignConvention::Generator},
        TAccepted{"semicolons_and_blanks",
                  "-0.1 ; -0.031\n0;-0.03\n0.3 ;-0.028\n0.5; -0.01\n  0.6;0.02  \n", kLoad,
                  TSignConvention::Load},
        TAccepted{"tabs_and_spaces", "-0.1\t-0.031\n0  -0.03\n0.3 \t -0.028\n0.5 -0.01\n0.6\t0.02",
                  kLoad, TSignConvention::Load},
        TAccepted{"headers_comments_and_blank_lines",
                  "\xEF\xBB\xBFMeasured by tracer 7\nV [V]\tI [A]\n\n# dark first\n-0.1,-0.031\n"
                  "  # a comment between points\n0,-0.03\n\n0.3,-0.028\n0.5,-0.01\n0.6,0.02\n",
                  kLoad, TSignConvention::Load},
        TAccepted{"ketrano_cli_csv_output",
                  "voltage_V,current_A,power_W\n-0.1,-0.031,0.0031\n0,-0.03,-0\n"
                  "0.3,-0.028,-0.0084\n0.5,-0.01,-0.005\n0.6,0.02,0.012\n",
                  kLoad, TSignConvention::Load},
        TAccepted{"crlf_and_cr_line_ends", "-0.1,-0.031\r\n0,-0.03\r0.3,-0.028\r\n0.5,-0.01\r0.6,0.02",
                  kLoad, TSignConvention::Load},
        TAccepted{"exponents_and_plus_signs",
                  "-1e-1,-3.1e-2\n+0,-3E-2\n+.3,-0.028\n5e-1,-1e-2\n0.6,+2e-2\n", kLoad,
                  TSignConvention::Load},
        TAccepted{"descending_voltages", "0.6,-0.02\n0.5,0.01\n0.3,0.028\n0,0.03\n-0.1,0.031\n",
                  {{0.6, 0.02}, {0.5, -0.01}, {0.3, -0.028}, {0, -0.03}, {-0.1, -0.031}},
                  TSignConvention::Generator},
        TAccepted{"nearest_to_zero_volts_decides_not_zero_itself",
                  "-0.2,0.031\n0.01,0.03\n0.3,0.028\n0.5,0.01\n0.6,-0.02\n",
                  {{-0.2, -0.031}, {0.01, -0.03}, {0.3, -0.028}, {0.5, -0.01}, {0.6, 0.02}},
                  TSignConvention::Generator}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TRejected {
  const char* Name;
  std::string Text;
  std::string Message;
};

class MeasuredCurveRejected : public testing::TestWithParam<TRejected> {};

TEST_P(MeasuredCurveRejected, SaysWhyInOneLine) {
  const TRejected& c = GetParam();
  try {
    ReadMeasuredCurve(c.Text, "cell.txt");
    FAIL() << "accepted";
  } catch (const EMeasuredCurveError& error) {
    EXPECT_EQ(error.what(), c.Message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, MeasuredCurveRejected,
    testing::Values(
        TRejected{"letters_after_data", "0,-0.03\n0.3,-0.028\n0.5;abc\n0.6,0.02\n",
                  "cell.txt:3: not two numbers: '0.5;abc'"},
        TRejected{"one_number_after_data", "0,-0.03\n0.3\n", "cell.txt:2: not two numbers: '0.3'"},
        TRejected{"four_numbers", "0,-0.03\n0.3,-0.028,1,2\n",
                  "cell.txt:2: not two numbers: '0.3,-0.028,1,2'"},
        TRejected{"empty_field", "0,-0.03\n0.3,,-0.028\n", "cell.txt:2: not two numbers: '0.3,,-0.028'"},
        TRejected{"trailing_separator", "0,-0.03\n0.3,-0.028,\n",
                  "cell.txt:2: not two numbers: '0.3,-0.028,'"},
        TRejected{"decimal_comma", "0;-0,03\n0,3;-0,028\n", "cell.txt:2: not two numbers: '0,3;-0,028'"},
        TRejected{"infinity", "0,-0.03\n0.3,inf\n", "cell.txt:2: not two numbers: '0.3,inf'"},
        TRejected{"out_of_range", "0,-0.03\n0.3,1e999\n", "cell.txt:2: not two numbers: '0.3,1e999'"},
        TRejected{"hexadecimal", "0,-0.03\n0x1p-2,0.1\n", "cell.txt:2: not two numbers: '0x1p-2,0.1'"},
        TRejected{"control_characters_and_long_lines",
                  "0,-0.03\n0.3,\x01" + std::string(80, 'x') + "\n",
                  // 57 bytes of the line, then "..."
                  "cell.txt:2: not two numbers: '0.3,?" + std::string(52, 'x') + "...'"},
        TRejected{"empty_file", "", "cell.txt: 0 points; a fit needs at least 5"},
        TRejected{"headers_only", "V,I\nvolts,amperes\n", "cell.txt: 0 points; a fit needs at least 5"},
        TRejected{"one_point", "0,-0.03\n", "cell.txt: 1 point; a fit needs at least 5"},
        TRejected{"four_points", "0,-0.03\n0.1,-0.03\n0.5,-0.01\n0.6,0.02\n",
                  "cell.txt: 4 points; a fit needs at least 5"},
        TRejected{"two_voltages", "0,-0.03\n0,-0.031\n0.6,0.02\n0.6,0.021\n0,-0.029\n",
                  "cell.txt: 2 distinct voltages; a fit needs at least 3"},
        TRejected{"never_crosses", "0,-0.03\n0.1,-0.03\n0.3,-0.028\n0.5,-0.01\n0.6,-0.001\n",
                  "cell.txt: no open-circuit voltage in the data: the current never changes sign"},
        TRejected{"never_crosses_as_generator", "0,0.03\n0.1,0.03\n0.3,0.028\n0.5,0.01\n0.6,0.001\n",
                  "cell.txt: no open-circuit voltage in the data: the current never changes sign"},
        TRejected{"zero_current_nearest_zero_volts",
                  "-0.1,-0.031\n0.3,-0.028\n# at 0 V\n0,0\n0.5,-0.01\n0.6,0.02\n",
                  "cell.txt:4: the current nearest 0 V is 0, which tells neither sign convention"},
        TRejected{"falls_as_the_voltage_rises",
                  "-0.2,0.5\n0.01,-0.03\n0.3,-0.028\n0.5,-0.01\n0.6,-0.02\n",
                  "cell.txt: the current falls as the voltage rises in the load convention that the "
                  "current nearest 0 V (line 2) tells"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The refusal's kind and what its message names, one of each kind, for a program that words the
// message itself; the English message is made of them.
TEST(MeasuredCurve, ARefusalCarriesItsKindAndWhatItNames) {
  struct TRow {
    const char* Name;
    std::string Text;
    TCurveRefusalDetail Expected;
  };
  const std::vector<TRow> rows = {
      {"not_two_numbers", "0,-0.03\n0.3,-0.028\n0.5;abc\n",
       {TCurveRefusal::NotTwoNumbers, "cell.txt", 3, 0, 0, "'0.5;abc'", TSignConvention::Load}},
      {"too_few_points", "0,-0.03\n0.6,0.02\n",
       {TCurveRefusal::TooFewPoints, "cell.txt", 0, 2, 5, "", TSignConvention::Load}},
      {"too_few_voltages", "0,-0.03\n0,-0.031\n0.6,0.02\n0.6,0.021\n0,-0.029\n",
       {TCurveRefusal::TooFewVoltages, "cell.txt", 0, 2, 3, "", TSignConvention::Load}},
      {"zero_current_nearest_zero_volts", "-0.1,-0.031\n0.3,-0.028\n0,0\n0.5,-0.01\n0.6,0.02\n",
       {TCurveRefusal::ZeroCurrentNearZero, "cell.txt", 3, 0, 0, "", TSignConvention::Load}},
      {"no_open_circuit", "0,0.03\n0.1,0.03\n0.3,0.028\n0.5,0.01\n0.6,0.001\n",
       {TCurveRefusal::NoOpenCircuit, "cell.txt", 0, 0, 0, "", TSignConvention::Load}},
      {"current_falls_as_generator", "-0.2,-0.5\n0.01,0.03\n0.3,0.028\n0.5,0.01\n0.6,0.02\n",
       {TCurveRefusal::CurrentFalls, "cell.txt", 2, 0, 0, "", TSignConvention::Generator}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    try {
      ReadMeasuredCurve(row.Text, "cell.txt");
      ADD_FAILURE() << "accepted";
    } catch (const EMeasuredCurveError& error) {
      const TCurveRefusalDetail& d = error.Detail();
      const TCurveRefusalDetail& e = row.Expected;
      EXPECT_EQ(d.Kind, e.Kind);
      EXPECT_EQ(d.File, e.File);
      EXPECT_EQ(d.Line, e.Line);
      EXPECT_EQ(d.Count, e.Count);
      EXPECT_EQ(d.Needed, e.Needed);
      EXPECT_EQ(d.Quoted, e.Quoted);
      EXPECT_EQ(d.Sign, e.Sign);
      EXPECT_EQ(error.what(), CurveRefusalMessage(d));
    }
  }
}

TEST(MeasuredCurve, SignConventionNames) {
  EXPECT_EQ(SignConventionName(TSignConvention::Generator), "generator");
  EXPECT_EQ(SignConventionName(TSignConvention::Load), "load");
}

}  // namespace
}  // namespace ketrano
