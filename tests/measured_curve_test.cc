/*
 * Pins how the reader turns instrument text into curves: which points, names, sign convention,
 * conditions and notes come out, and the exact message when a text is refused. Tables of named
 * cases drive the parameterised tests. Many texts are generated: a model cell's curve is computed
 * over a voltage sweep, written out by Text with chosen separators, units, signs or column order,
 * and the reader must give the same points back with currents in the load convention. Refusals are
 * caught as EMeasuredCurveError and compared by message, and one test compares their structured
 * detail too. Two tests read stored pvlib data and check values taken from it.
 */
#include "formats/measured_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/measured_figures.h"
#include "tests/support/curve_text.h"

namespace ketrano {
namespace {

using testing_support::CurveOf;
using testing_support::kDarkCell;
using testing_support::kLightCell;
using testing_support::Steps;
using testing_support::Text;
using testing_support::TTextForm;

// Five points of a small cell in the load convention (current negative at short circuit), and
// the same written as a generator would.
const std::vector<TIVPoint> kLoad = {
    {-0.1, -0.031}, {0, -0.03}, {0.3, -0.028}, {0.5, -0.01}, {0.6, 0.02}};

// One text that must be read. The expected currents are those after the reader's sign change, so a
// row written in the generator convention lists the negatives of the numbers in its text.
struct TAccepted {
  // Becomes the last part of the test's name through the lambda at the instantiation, so it must
  // be unique in its table and hold only letters, digits and underscores, as GoogleTest demands.
  const char* Name;
  std::string Text;
  std::vector<TIVPoint> Points;  // in the load convention, in the file's order
  // The convention the text is written in, which the reader has to work out from the curve. In
  // generator_convention the current falls from 0.031 to -0.02 as the voltage rises, so Sign is
  // Generator and the text's 0,0.03 comes back as the point (0, -0.03).
  TSignConvention Sign;
};

// Adds nothing to GoogleTest's base; it only ties the TAccepted rows to the test body below.
class MeasuredCurveAccepted : public testing::TestWithParam<TAccepted> {};

TEST_P(MeasuredCurveAccepted, ReadsThePoints) {
  const TAccepted& c = GetParam();
  // The text is passed in memory; "cell.txt" is the label that the reader puts in curve names and
  // messages.
  const TMeasuredCurve curve = ReadMeasuredCurve(c.Text, "cell.txt");
  EXPECT_EQ(curve.Sign, c.Sign);
  // An assertion rather than an expectation, because the loop indexes both vectors up to the
  // expected size and would run past a shorter result.
  ASSERT_EQ(curve.Points.size(), c.Points.size());
  for (std::size_t i = 0; i < c.Points.size(); ++i) {
    // Exact comparison holds here because these texts are in V and A: no unit factor is applied,
    // and changing a sign rounds nothing.
    EXPECT_EQ(curve.Points[i].Voltage, c.Points[i].Voltage) << "point " << i;
    EXPECT_EQ(curve.Points[i].Current, c.Points[i].Current) << "point " << i;
  }
}

// Rows that expect kLoad write the same five points in different syntax, so a failing row points
// at the syntax and not at the data. A third number on a line, such as the power column of
// ketrano_cli_csv_output or the 7 in "-0.1,-0.031 ; 7", must leave the point unchanged. The rows
// with points of their own cover order, a missing 0 V point, sweeps that stop early and a stray
// current at 0 V.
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
        TAccepted{"no_point_at_zero_volts",
                  "-0.2,0.031\n0.01,0.03\n0.3,0.028\n0.5,0.01\n0.6,-0.02\n",
                  {{-0.2, -0.031}, {0.01, -0.03}, {0.3, -0.028}, {0.5, -0.01}, {0.6, 0.02}},
                  TSignConvention::Generator},
        // A line of two or three numbers reads as it always did, whatever mix of commas,
        // semicolons and blanks separates them.
        TAccepted{"commas_semicolons_and_blanks_in_one_line",
                  "-0.1,-0.031 ; 7\n0;-0.03\n0.3 -0.028;7\n0.5;-0.01,7\n0.6,0.02\n", kLoad,
                  TSignConvention::Load},
        // A sweep need not reach its open-circuit voltage.
        TAccepted{"never_crosses", "0,-0.03\n0.1,-0.03\n0.3,-0.028\n0.5,-0.01\n0.6,-0.001\n",
                  {{0, -0.03}, {0.1, -0.03}, {0.3, -0.028}, {0.5, -0.01}, {0.6, -0.001}},
                  TSignConvention::Load},
        TAccepted{"never_crosses_as_generator",
                  "0,0.03\n0.1,0.03\n0.3,0.028\n0.5,0.01\n0.6,0.001\n",
                  {{0, -0.03}, {0.1, -0.03}, {0.3, -0.028}, {0.5, -0.01}, {0.6, -0.001}},
                  TSignConvention::Generator},
        // One point's current against the others' does not decide the convention.
        TAccepted{"zero_current_at_zero_volts",
                  "-0.1,-0.031\n0.3,-0.028\n# at 0 V\n0,0\n0.5,-0.01\n0.6,0.02\n",
                  {{-0.1, -0.031}, {0.3, -0.028}, {0, 0}, {0.5, -0.01}, {0.6, 0.02}},
                  TSignConvention::Load},
        TAccepted{"opposite_sign_at_zero_volts",
                  "-0.1,-0.031\n0,0.001\n0.3,-0.028\n0.5,-0.01\n0.6,0.02\n",
                  {{-0.1, -0.031}, {0, 0.001}, {0.3, -0.028}, {0.5, -0.01}, {0.6, 0.02}},
                  TSignConvention::Load}),
    [](const auto& info) { return std::string(info.param.Name); });

// One text that must be refused by ReadMeasuredCurve with its default reading, so a row here fails
// on its content alone and never on a chosen column or unit.
struct TRejected {
  const char* Name;
  std::string Text;
  // The whole of what(), compared byte for byte. Two limits show in the rows: at least 5 points,
  // then at least 3 distinct voltages. The row two_voltages has five points, which meets the first
  // limit, but they lie at 0 and 0.6 V only, so the message is about the second.
  std::string Message;
};

class MeasuredCurveRejected : public testing::TestWithParam<TRejected> {};

// Expects the exception and its exact text. Where the message names a line, the count starts at 1
// and includes each line of the text: in letters_after_data the bad line follows two points and is
// reported as cell.txt:3.
TEST_P(MeasuredCurveRejected, SaysWhyInOneLine) {
  const TRejected& c = GetParam();
  try {
    ReadMeasuredCurve(c.Text, "cell.txt");
    // Reached only if nothing was thrown. FAIL also returns from the test, so a text wrongly
    // accepted is reported once.
    FAIL() << "accepted";
  } catch (const EMeasuredCurveError& error) {
    // Message is a std::string, so this compares characters and not pointers. For the long-line
    // row the quoted part is 4 bytes of "0.3,", one "?" in place of the control character and 52
    // of the 80 x's, which makes the 57 bytes before the dots.
    EXPECT_EQ(error.what(), c.Message);
  }
}

// A line that is not data stays an error where data follow it.
INSTANTIATE_TEST_SUITE_P(
    Files, MeasuredCurveRejected,
    testing::Values(
        TRejected{"letters_after_data", "0,-0.03\n0.3,-0.028\n0.5;abc\n0.6,0.02\n",
                  "cell.txt:3: not two numbers: '0.5;abc'"},
        TRejected{"one_number_after_data", "0,-0.03\n0.3\n", "cell.txt:2: not two numbers: '0.3'"},
        TRejected{"one_number_between_data", "0,-0.03\n0.3\n0.5,-0.01\n0.6,0.02\n0.7,0.1\n"
                  "0.8,0.5\n", "cell.txt:2: not two numbers: '0.3'"},
        TRejected{"empty_field", "0,-0.03\n0.3,,-0.028\n", "cell.txt:2: not two numbers: '0.3,,-0.028'"},
        TRejected{"infinity", "0,-0.03\n0.3,inf\n", "cell.txt:2: not two numbers: '0.3,inf'"},
        TRejected{"out_of_range", "0,-0.03\n0.3,1e999\n", "cell.txt:2: not two numbers: '0.3,1e999'"},
        TRejected{"hexadecimal", "0,-0.03\n0x1p-2,0.1\n", "cell.txt:2: not two numbers: '0x1p-2,0.1'"},
        TRejected{"decimal_comma_and_point_in_one_number", "0;-0,03\n0,3;-0.0,28\n",
                  "cell.txt:2: not two numbers: '0,3;-0.0,28'"},
        TRejected{"control_characters_and_long_lines",
                  "0,-0.03\n0.3,\x01" + std::string(80, 'x') + "\n",
                  // 57 bytes of the line, then "..."
                  "cell.txt:2: not two numbers: '0.3,?" + std::string(52, 'x') + "...'"},
        // A line of four numbers is an export's, a separator may end a line, and semicolons
        // separate numbers with decimal commas: the second line is a point in each.
        TRejected{"four_numbers", "0,-0.03\n0.3,-0.028,1,2\n",
                  "cell.txt: 2 points; a fit needs at least 5"},
        TRejected{"trailing_separator", "0,-0.03\n0.3,-0.028,\n",
                  "cell.txt: 2 points; a fit needs at least 5"},
        TRejected{"decimal_comma", "0;-0,03\n0,3;-0,028\n",
                  "cell.txt: 2 points; a fit needs at least 5"},
        TRejected{"empty_file", "", "cell.txt: 0 points; a fit needs at least 5"},
        TRejected{"headers_only", "V,I\nvolts,amperes\n", "cell.txt: 0 points; a fit needs at least 5"},
        TRejected{"one_point", "0,-0.03\n", "cell.txt: 1 point; a fit needs at least 5"},
        TRejected{"four_points", "0,-0.03\n0.1,-0.03\n0.5,-0.01\n0.6,0.02\n",
                  "cell.txt: 4 points; a fit needs at least 5"},
        // Lines that are not data after fewer points than a curve needs: a broken file.
        TRejected{"four_points_then_lines_that_are_not_data",
                  "0,-0.03\n0.1,-0.03\n0.5,-0.01\n0.6,0.02\nT = 25\nend\n",
                  "cell.txt:5: not two numbers: 'T = 25'"},
        TRejected{"two_voltages", "0,-0.03\n0,-0.031\n0.6,0.02\n0.6,0.021\n0,-0.029\n",
                  "cell.txt: 2 distinct voltages; a fit needs at least 3"},
        TRejected{"neither_rises_nor_falls",
                  "-0.2,0.5\n0.01,-0.03\n0.3,-0.028\n0.5,-0.01\n0.6,-0.02\n",
                  "cell.txt: the current neither clearly rises nor clearly falls as the voltage "
                  "rises, which tells neither sign convention"},
        TRejected{"the_same_current_everywhere", "0,0.1\n0.1,0.1\n0.2,0.1\n0.3,0.1\n0.4,0.1\n",
                  "cell.txt: the current neither clearly rises nor clearly falls as the voltage "
                  "rises, which tells neither sign convention"},
        TRejected{"decimal_commas_between_commas",
                  "V,I\n-0,1,-0,031\n0,0,-0,03\n0,3,-0,028\n",
                  "cell.txt:2: 4 fields where the header on line 1 names 2: '-0,1,-0,031'; "
                  "decimal commas need semicolons or tabs between the fields"}),
    [](const auto& info) { return std::string(info.param.Name); });

// --- Files as instruments write them ---

struct TWanted {
  // The label with the curve's own part in brackets where a file holds several, such as "cell.txt
  // (A1)" or "cell.txt (forward)". The defaults on these fields let a row state only what differs
  // from a light curve in the load convention.
  std::string Name = {};
  std::vector<TIVPoint> Points = {};  // in V and A (or A/cm²), Ketrano's convention
  TSignConvention Sign = TSignConvention::Load;
  // Set for curves on which no point delivers power; such a curve also brings kDarkNote among the
  // file's notes.
  bool Dark = false;
  // True when the current turns from negative to zero or more along the curve. The dark row that
  // starts at 0.1 V has positive currents throughout and so expects false, yet its only note is
  // the dark one, not kSkipped.
  bool ReachesOpenCircuit = true;
  // True when the header's unit is a current density. Points then hold A/cm² until MultiplyByArea
  // is called.
  bool PerArea = false;
  // Compared as the text found in the file, in the order S, T, G: {"1", "25", {}} means S is 1, T
  // is 25 and G is absent.
  TCurveConditions Conditions = {};
};

// One instrument file that must be read, with the options passed to the reader and everything that
// must come out of it. Curves are listed in the order the reader returns them.
struct TFile {
  const char* Name;
  std::string Text;
  TCurveReadOptions Options;
  std::vector<TWanted> Curves;
  // The complete list: an empty one demands that the reader stays silent, so a new kind of note
  // shows up as a failure in the rows that trigger it.
  std::vector<std::string> Notes;  // CurveNoteMessage's, in order
};

// The points as the reader reads them back: a unit's factor rounds once.
constexpr double kUnitRounding = 1e-15;

// The tolerance is relative, so an expected 0 must come back as exactly 0. It returns void because
// ASSERT_EQ needs that, and a size mismatch leaves only this helper: the calling test goes on with
// its other checks.
void ExpectPoints(const std::vector<TIVPoint>& got, const std::vector<TIVPoint>& wanted) {
  ASSERT_EQ(got.size(), wanted.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].Voltage, wanted[i].Voltage, kUnitRounding * std::fabs(wanted[i].Voltage))
        << "point " << i;
    EXPECT_NEAR(got[i].Current, wanted[i].Current, kUnitRounding * std::fabs(wanted[i].Current))
        << "point " << i;
  }
}

// Gives the expected values for a density file. Currents written at 250 times their value in A
// under a mA/cm2 header read back as 250 / 1000 = 0.25 of them, in A/cm².
std::vector<TIVPoint> Scaled(std::vector<TIVPoint> points, double currentFactor) {
  for (TIVPoint& p : points) p.Current *= currentFactor;
  return points;
}

// Turns a forward sweep into a reverse scan: each voltage keeps its current and only the order
// changes.
std::vector<TIVPoint> Reversed(std::vector<TIVPoint> points) {
  return {points.rbegin(), points.rend()};
}

// Keeps the last point of a and the first of b even when they are equal. Joining kLight to its
// reverse gives 38 points with 0.7 V twice in a row, and the second of the two begins the next
// scan.
std::vector<TIVPoint> Joined(std::vector<TIVPoint> a, const std::vector<TIVPoint>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A point's current replaced: a dark curve's current at 0 V, a few nA of either sign.
std::vector<TIVPoint> WithCurrentAt(std::vector<TIVPoint> points, double voltage,
                                    double current) {
  // The match is exact and a voltage that is not in the sweep changes nothing, so callers must
  // pass a value that the sweep really holds.
  for (TIVPoint& p : points) {
    if (p.Voltage == voltage) p.Current = current;
  }
  return points;
}

// Steps of 0.05 V: 0.9 V over 18 intervals. Constants in one source file are initialised in the
// order they are defined, so this one has to stay above the curves computed from it.
const std::vector<double> kSweep = Steps(-0.2, 0.7, 19);  // 0 V is the fifth
const std::vector<TIVPoint> kLight = CurveOf(kLightCell, kSweep);
// The same cell and the same 0.05 V spacing as kLight, but cut off at 0.55 V while the current is
// still negative, so the curve never reaches open circuit.
const std::vector<TIVPoint> kLightBelowVoc = CurveOf(kLightCell, Steps(-0.2, 0.55, 16));
// A different cell on the same voltages. Where a file holds two curves, a point that lands in the
// wrong one shows up as a wrong current.
const std::vector<TIVPoint> kOtherLight = CurveOf({1, 1e-10, 0.02, 0.5, 1000, 1.3, 300}, kSweep);
const std::vector<TIVPoint> kDark = CurveOf(kDarkCell, kSweep);
// From 0 V on, with the noise of an instrument that resolves nanoamperes: -2 nA at 0 V.
const std::vector<TIVPoint> kDarkForward = WithCurrentAt(
    testing_support::WithNoise(CurveOf(kDarkCell, Steps(0, 0.7, 15)), 2e-9), 0, -2e-9);
// Moves a whole curve up or down. The reverse scan is raised by 5e-4 A so that it differs from the
// forward one, and exchanging the two would fail the comparison.
std::vector<TIVPoint> Shifted(std::vector<TIVPoint> points, double current) {
  for (TIVPoint& p : points) p.Current += current;
  return points;
}

// Chooses the voltage column first and the current column second, by name or by number counted
// from 1: "2,1" reads the voltage from the second column. Names match without regard to case, as
// "vdut, IDUT" does for Vdut and Idut.
TCurveReadOptions ColumnsOption(const char* text) {
  TCurveReadOptions options;
  options.Columns = ParseColumnChoice(text);
  return options;
}

// Names the column whose value tells which curve a row belongs to. LongFile's first column can be
// given as "curve" or as "1".
TCurveReadOptions CurveColumnOption(const char* text) {
  TCurveReadOptions options;
  options.CurveColumn = ParseColumnRef(text);
  return options;
}

// Takes the voltage unit and then the current unit. With "mV,uA" a text written at 1000 times the
// volts and 1e6 times the amperes must read back as the original points.
TCurveReadOptions UnitsOption(const char* text) {
  const TUnitChoice units = ParseUnitChoice(text);
  TCurveReadOptions options;
  options.VoltageUnit = units.Voltage;
  options.CurrentUnit = units.Current;
  return options;
}

// Needed where blanks separate the numbers; the rows with semicolons or tabs expect decimal commas
// to be recognised without it.
TCurveReadOptions DecimalCommaOption() {
  TCurveReadOptions options;
  options.DecimalComma = true;
  return options;
}

// Two curves of a long file: the curve's name, then V, I and T, and maybe S, the rows of each
// in turn or alternating.
std::string LongFile(bool alternate, const std::string& aT = "25") {
  std::string text = "curve,V,I,T,S\n";
  // Appends one row to the text it captures by reference. The final 1 is the S column, the same on
  // every row, so S never causes a note.
  const auto row = [&](const char* name, const TIVPoint& p, const std::string& t) {
    text += std::string(name) + "," + testing_support::NumberText(p.Voltage, false) + "," +
            testing_support::NumberText(p.Current, false) + "," + t + ",1\n";
  };
  for (std::size_t k = 0; k < kSweep.size(); ++k) {
    row("A1", kLight[k], k == 7 ? aT : "25");
    if (alternate) row("B2", kOtherLight[k], "50");
  }
  if (!alternate) {
    for (const TIVPoint& p : kOtherLight) row("B2", p, "50");
  }
  return text;
}

// 36 cells in series as one diode, from 0 V to just below its Voc, as a tracer that stops at the
// last positive current measures it.
const TCellParameters kModule = {243, 1e-12, 0.04, 36 * 0.005, 36 * 20.0, 36 * 1.2, 298};
// Steps of 0.5 V: 26.5 V over 53 intervals.
const std::vector<TIVPoint> kModuleCurve = CurveOf(kModule, Steps(0, 26.5, 54));

// These shared texts leave out the "cell.txt: " prefix, which the rows add.
const std::string kSkipped = "the current never turns from negative to >= 0: the curve stops "
                             "before its open-circuit voltage, so its measured Voc and FF are "
                             "absent";
const std::string kDecimalCommasFromLine2 =
    "cell.txt:2: numbers read with decimal commas, first on this line";
const std::string kDarkNote = "a dark curve: no point delivers power, and where the points reach "
                              "0 V the current there is within its noise of zero";

// Builds the rows from the curves above, so the expected points are the very numbers the text was
// written from. Notes are expected in the reader's order: in the interleaved file the note on
// curve A1 comes before the one on the columns named by the header. A choice of columns through
// the options brings no note, while columns found from a header's names, its units or the curve's
// shape do when they are not in the usual order.
std::vector<TFile> Files() {
  const TSignConvention gen = TSignConvention::Generator;
  std::vector<TFile> files = {
      {"a_four_column_export",
       Text(kLight, {.Header = "Voltage (V)\tCurrent (A)\tTime (s)\tTemperature (C)\n",
                     .Separator = "\t",
                     .Extra = "12.5\t25.1"}),
       {}, {{"cell.txt", kLight}}, {}},
      {"trailing_separators", Text(kLight, {.TrailingSeparator = true}), {}, {{"cell.txt", kLight}},
       {}},
      {"lines_after_the_data_that_are_not_data",
       Text(kLight, {.Header = "V,I\n", .Footer = "T = 25.1 C\n\nend\n"}), {},
       {{"cell.txt", kLight}},
       {"cell.txt:21: not data, skipped with every line after it: 'T = 25.1 C'"}},
      {"milliamperes_named_by_the_header",
       Text(kLight, {.Header = "Voltage (V),Current (mA)\n", .CurrentScale = 1000}), {},
       {{"cell.txt", kLight}}, {"cell.txt:1: voltages read in V, currents in mA"}},
      {"milliamperes_per_cm2_named_by_the_header",
       Text(kLight, {.Header = "V;J (mA/cm2)\n", .Separator = ";", .CurrentScale = 250}), {},
       {{.Name = "cell.txt", .Points = Scaled(kLight, 0.25), .PerArea = true}},
       {"cell.txt:1: voltages read in V, currents in mA/cm²; the currents are per cm² (times S "
        "for A)"}},
      {"millivolts_and_microamperes_asked_for",
       Text(kLight, {.VoltageScale = 1000, .CurrentScale = 1e6}), UnitsOption("mV,uA"),
       {{"cell.txt", kLight}}, {"cell.txt: voltages read in mV, currents in µA"}},
      {"a_line_of_units_under_the_header",
       Text(kLight, {.Header = "Voltage;Current\nV;mA\n", .Separator = ";", .CurrentScale = 1000}),
       {}, {{"cell.txt", kLight}}, {"cell.txt:1: voltages read in V, currents in mA"}},
      {"decimal_commas_between_semicolons",
       Text(kLight, {.Header = "U [V];I [A]\n", .Separator = ";", .DecimalComma = true}), {},
       {{"cell.txt", kLight}}, {kDecimalCommasFromLine2}},
      {"decimal_commas_between_tabs",
       Text(kLight, {.Header = "U\tI\n", .Separator = "\t", .DecimalComma = true}), {},
       {{"cell.txt", kLight}}, {kDecimalCommasFromLine2}},
      {"decimal_commas_between_blanks_asked_for",
       Text(kLight, {.Separator = "  ", .DecimalComma = true}), DecimalCommaOption(),
       {{"cell.txt", kLight}},
       {"cell.txt:1: numbers read with decimal commas, first on this line"}},
      {"a_sweep_that_stops_before_voc", Text(kLightBelowVoc, {.Generator = true}), {},
       {{.Name = "cell.txt", .Points = kLightBelowVoc, .Sign = gen, .ReachesOpenCircuit = false}},
       {"cell.txt: " + kSkipped}},
      {"a_module_as_measured",
       Text(kModuleCurve, {.Header = "Voltage (V),Current (A)\n", .Generator = true}), {},
       {{.Name = "cell.txt", .Points = kModuleCurve, .Sign = gen, .ReachesOpenCircuit = false}},
       {"cell.txt: " + kSkipped}},
      {"dark_with_a_few_nanoamperes_at_zero_volts",
       Text(WithCurrentAt(kDark, 0, 3e-9), {}), {},
       {{.Name = "cell.txt", .Points = WithCurrentAt(kDark, 0, 3e-9), .Dark = true}},
       {"cell.txt: " + kDarkNote}},
      {"dark_with_minus_a_few_nanoamperes_at_zero_volts",
       Text(WithCurrentAt(kDark, 0, -3e-9), {}), {},
       {{.Name = "cell.txt", .Points = WithCurrentAt(kDark, 0, -3e-9), .Dark = true}},
       {"cell.txt: " + kDarkNote}},
      {"dark_in_the_generator_convention",
       Text(WithCurrentAt(kDark, 0, 2e-9), {.Generator = true}), {},
       {{.Name = "cell.txt", .Points = WithCurrentAt(kDark, 0, 2e-9), .Sign = gen, .Dark = true}},
       {"cell.txt: " + kDarkNote}},
      {"dark_forward_sweep_only", Text(kDarkForward, {}), {},
       {{.Name = "cell.txt", .Points = kDarkForward, .Dark = true}}, {"cell.txt: " + kDarkNote}},
      {"dark_without_a_point_at_zero_volts",
       Text(CurveOf(kDarkCell, Steps(0.1, 0.7, 13)), {.Generator = true}), {},
       {{.Name = "cell.txt",
         .Points = CurveOf(kDarkCell, Steps(0.1, 0.7, 13)),
         .Sign = gen,
         .Dark = true,
         .ReachesOpenCircuit = false}},
       {"cell.txt: " + kDarkNote}},
      {"a_forward_and_a_reverse_scan",
       Text(Joined(kLight, Shifted(Reversed(kLight), 5e-4)), {.Header = "V,I\n"}), {},
       {{"cell.txt (forward)", kLight}, {"cell.txt (reverse)", Shifted(Reversed(kLight), 5e-4)}},
       {"cell.txt:21: the voltage turns back: each scan is read as a curve of its own"}},
      // The extreme measured twice: the second begins the next scan.
      {"a_reverse_then_a_forward_scan",
       Text(Joined(Reversed(kLight), kLight), {.Generator = true}), {},
       {{"cell.txt (reverse)", Reversed(kLight), gen}, {"cell.txt (forward)", kLight, gen}},
       {"cell.txt:20: the voltage turns back: each scan is read as a curve of its own"}},
      {"forward_reverse_forward",
       Text(Joined(Joined(kLight, Reversed(kLight)), kLight), {}), {},
       {{"cell.txt (forward 1)", kLight},
        {"cell.txt (reverse)", Reversed(kLight)},
        {"cell.txt (forward 2)", kLight}},
       {"cell.txt:20: the voltage turns back: each scan is read as a curve of its own"}},
      {"a_long_file_with_a_curve_column", LongFile(false), CurveColumnOption("curve"),
       {{.Name = "cell.txt (A1)", .Points = kLight, .Conditions = {"1", "25", {}}},
        {.Name = "cell.txt (B2)", .Points = kOtherLight, .Conditions = {"1", "50", {}}}},
       {"cell.txt:1: the voltage from column 2, the current from column 3, as this header names "
        "them"}},
      {"a_long_file_with_its_curves_interleaved", LongFile(true, "25.4"), CurveColumnOption("1"),
       {{.Name = "cell.txt (A1)", .Points = kLight, .Conditions = {"1", "25", {}}},
        {.Name = "cell.txt (B2)", .Points = kOtherLight, .Conditions = {"1", "50", {}}}},
       {"cell.txt (A1):16: T '25.4' differs from the curve's first, '25', which is kept",
        "cell.txt:1: the voltage from column 2, the current from column 3, as this header names "
        "them"}},
      // The curve's first row short of the T column: the first row that has it gives it.
      {"a_curve_whose_first_row_lacks_a_condition",
       "curve,V,I,T\nA,-0.1,-0.031\nA,0,-0.03,25\nA,0.3,-0.028,25\nA,0.5,-0.01,26\nA,0.6,0.02,25\n",
       CurveColumnOption("curve"),
       {{.Name = "cell.txt (A)", .Points = kLoad, .Conditions = {{}, "25", {}}}},
       {"cell.txt (A):5: T '26' differs from the curve's first, '25', which is kept",
        "cell.txt:1: the voltage from column 2, the current from column 3, as this header names "
        "them"}},
      {"a_header_after_the_data_starts_another_curve",
       Text(kLight, {.Header = "V,I\n"}) +
           Text(kOtherLight, {.Header = "\n# sweep 2\nVoltage (V),Current (mA)\n",
                              .CurrentScale = 1000}),
       {}, {{"cell.txt (1)", kLight}, {"cell.txt (2)", kOtherLight}},
       {"cell.txt:23: a header after the data starts another curve",
        "cell.txt:23: voltages read in V, currents in mA"}},
      {"swapped_columns_named_by_the_header",
       Text(kLight, {.Header = "I (A),V (V)\n", .CurrentFirst = true}), {}, {{"cell.txt", kLight}},
       {"cell.txt:1: the voltage from column 2, the current from column 1, as this header names "
        "them"}},
      {"swapped_columns_told_by_their_units",
       Text(kLight, {.Header = "ch1 [A];ch2 [V]\n", .Separator = ";", .Generator = true,
                     .CurrentFirst = true}),
       {}, {{"cell.txt", kLight, gen}},
       {"cell.txt:1: the voltage from column 2, the current from column 1, as this header names "
        "them"}},
      {"swapped_columns_told_by_the_shape", Text(kLight, {.CurrentFirst = true}), {},
       {{"cell.txt", kLight}},
       {"cell.txt: the voltage from column 2, the current from column 1: read the other way "
        "round, the current would bend as no diode's does"}},
      {"swapped_dark_columns_told_by_the_shape", Text(kDark, {.CurrentFirst = true}), {},
       {{.Name = "cell.txt", .Points = kDark, .Dark = true}},
       {"cell.txt: the voltage from column 2, the current from column 1: read the other way "
        "round, the current would bend as no diode's does",
        "cell.txt: " + kDarkNote}},
      {"swapped_columns_in_the_generator_convention_chosen",
       Text(kLight, {.Generator = true, .CurrentFirst = true, .Extra = "1"}), ColumnsOption("2,1"),
       {{"cell.txt", kLight, gen}}, {}},
      // Too noisy for its bend to tell swapped columns, though concave.
      {"a_noisy_concave_curve_keeps_its_columns",
       "0,-1\n0.1,-0.3\n0.2,-0.5\n0.3,-0.1\n0.4,-0.3\n0.5,0\n0.6,-0.1\n0.7,0.05\n", {},
       {{"cell.txt",
         {{0, -1}, {0.1, -0.3}, {0.2, -0.5}, {0.3, -0.1}, {0.4, -0.3}, {0.5, 0}, {0.6, -0.1},
          {0.7, 0.05}}}},
       {}},
      {"columns_chosen_by_name",
       Text(kLight, {.Header = "Vdut;Idut;T (K)\n", .Separator = ";", .Extra = "300"}),
       ColumnsOption("vdut, IDUT"), {{"cell.txt", kLight}}, {}},
  };
  return files;
}

// Test names read like Instruments/MeasuredFiles.ReadEveryCurveWithItsNotes/trailing_separators,
// so a single row can be picked with a GoogleTest filter.
class MeasuredFiles : public testing::TestWithParam<TFile> {};

TEST_P(MeasuredFiles, ReadEveryCurveWithItsNotes) {
  const TFile& file = GetParam();
  const TMeasuredCurves read = ReadMeasuredCurves(file.Text, "cell.txt", file.Options);
  // Stops the test here on a mismatch, since the loop uses the same index in both lists.
  ASSERT_EQ(read.Curves.size(), file.Curves.size());
  for (std::size_t k = 0; k < file.Curves.size(); ++k) {
    // Adds the expected curve's name to each failure below, including those raised inside
    // ExpectPoints, whose own messages give only the point's number.
    SCOPED_TRACE(file.Curves[k].Name);
    const TMeasuredCurve& got = read.Curves[k];
    const TWanted& wanted = file.Curves[k];
    EXPECT_EQ(got.Name, wanted.Name);
    EXPECT_EQ(got.Sign, wanted.Sign);
    EXPECT_EQ(got.Dark, wanted.Dark);
    EXPECT_EQ(got.ReachesOpenCircuit, wanted.ReachesOpenCircuit);
    EXPECT_EQ(got.PerArea, wanted.PerArea);
    EXPECT_EQ(got.Conditions.S, wanted.Conditions.S);
    EXPECT_EQ(got.Conditions.T, wanted.Conditions.T);
    EXPECT_EQ(got.Conditions.G, wanted.Conditions.G);
    ExpectPoints(got.Points, wanted.Points);
  }
  // Notes are turned into messages and compared as one list, so a missing, extra or reordered note
  // fails and the output shows both lists in full.
  std::vector<std::string> notes;
  for (const TCurveNote& note : read.Notes) notes.push_back(CurveNoteMessage(note));
  EXPECT_EQ(notes, file.Notes);
}

INSTANTIATE_TEST_SUITE_P(Instruments, MeasuredFiles, testing::ValuesIn(Files()),
                         [](const auto& info) { return std::string(info.param.Name); });

// One file that must be refused. Unlike TRejected it carries options, because some refusals exist
// only when a column has been asked for.
struct TRefusedFile {
  const char* Name;
  std::string Text;
  TCurveReadOptions Options;
  std::string Message;
};

class RefusedFiles : public testing::TestWithParam<TRefusedFile> {};

TEST_P(RefusedFiles, SayWhyInOneLine) {
  const TRefusedFile& file = GetParam();
  try {
    ReadMeasuredCurves(file.Text, "cell.txt", file.Options);
    FAIL() << "accepted";
  } catch (const EMeasuredCurveError& error) {
    EXPECT_EQ(error.what(), file.Message);
  }
}

// A curve-column file whose first curve bends as a diode's and whose second as one with its
// columns swapped.
std::string DisagreeingFile() {
  std::string text = "curve,a,b\n";
  for (const TIVPoint& p : kLight) {
    text += "A1," + testing_support::NumberText(p.Voltage, false) + "," +
            testing_support::NumberText(p.Current, false) + "\n";
  }
  for (const TIVPoint& p : kOtherLight) {
    text += "B2," + testing_support::NumberText(p.Current, false) + "," +
            testing_support::NumberText(p.Voltage, false) + "\n";
  }
  return text;
}

// The text with `line` inserted after its first `after` lines.
std::string Inserted(std::string text, std::size_t after, const std::string& line) {
  std::size_t at = 0;
  for (std::size_t k = 0; k < after; ++k) at = text.find('\n', at) + 1;
  return text.insert(at, line + "\n");
}

// Currents of noise alone over the sweep.
std::vector<TIVPoint> NoiseOnly() {
  std::vector<TIVPoint> points;
  for (const double v : kSweep) points.push_back({v, 0});
  return testing_support::WithNoise(points, 1e-3);
}

std::vector<TRefusedFile> RefusedFileRows() {
  // The five points of kLoad, which the first table shows to be readable. The rows that use it are
  // therefore refused for the column they ask for and not for the data.
  const std::string loadText = "-0.1,-0.031\n0,-0.03\n0.3,-0.028\n0.5,-0.01\n0.6,0.02\n";
  std::string shortCurve = LongFile(false);
  // Cuts the text just before the first B2 row. The + 1 keeps the line end of the last A1 row, so
  // the rows added next begin on a line of their own.
  shortCurve.resize(shortCurve.find("\nB2") + 1);
  // Four rows, one fewer than a fit needs. A1 keeps its 19 points, which shows that each curve is
  // counted by itself and that one short curve refuses the file.
  for (std::size_t k = 0; k < 4; ++k) {
    shortCurve += "B2," + testing_support::NumberText(kOtherLight[k].Voltage, false) + "," +
                  testing_support::NumberText(kOtherLight[k].Current, false) + ",50,1\n";
  }
  return {
      {"a_line_that_is_not_data_between_data_of_an_export",
       Inserted(Text(kLight, {.Separator = "\t", .Extra = "12.5\t25.1"}), 3, "overload!"), {},
       "cell.txt:4: not two numbers: 'overload!'"},
      {"a_column_the_header_lacks", "# cell 7\nV,I\n" + loadText, ColumnsOption("Vd,Id"),
       "cell.txt:2: no column 'Vd' in 'V,I'"},
      {"a_column_without_a_header", loadText, ColumnsOption("V,I"),
       "cell.txt:1: no column 'V' in '-0.1,-0.031'"},
      {"a_column_beyond_the_fields", "-0.1,-0.031,1\n" + loadText, ColumnsOption("1,4"),
       "cell.txt:1: no column 4 in '-0.1,-0.031,1'"},
      {"a_curve_column_the_header_lacks", LongFile(false), CurveColumnOption("cell"),
       "cell.txt:1: no column 'cell' in 'curve,V,I,T,S'"},
      {"a_curve_too_short", shortCurve, CurveColumnOption("curve"),
       "cell.txt (B2): 4 points; a fit needs at least 5"},
      {"curves_that_disagree_on_the_columns", DisagreeingFile(), CurveColumnOption("curve"),
       "cell.txt: the curves' shapes disagree on which column is the voltage: a header naming "
       "the voltage and the current, or a choice of columns, tells"},
      {"a_noisy_flat_line", Text(NoiseOnly(), {}), {},
       "cell.txt: the current neither clearly rises nor clearly falls as the voltage rises, "
       "which tells neither sign convention"},
  };
}

INSTANTIATE_TEST_SUITE_P(Instruments, RefusedFiles, testing::ValuesIn(RefusedFileRows()),
                         [](const auto& info) { return std::string(info.param.Name); });

// The refusal's kind and what its message names, one of each kind, for a program that words the
// message itself; the English message is made of them.
TEST(MeasuredCurve, ARefusalCarriesItsKindAndWhatItNames) {
  struct TRow {
    const char* Name;
    std::string Text;
    TCurveReadOptions Options;
    // Fields a row leaves out keep their defaults and are compared as well, so a refusal that
    // fills in a field foreign to its kind fails.
    TCurveRefusalDetail Expected;
  };
  // In comma_ambiguous the header names 2 columns, but "0,5,-0,03" splits at its commas into 4
  // fields: Count is 4 and Needed is 2. The blank line counts too, so the bad line is 3 and
  // HeaderLine is 1. In sign_unclear_in_a_curve the file and the curve are separate fields, where
  // a message would join them as "cell.txt (A)".
  const std::vector<TRow> rows = {
      {"not_two_numbers", "0,-0.03\n0.3,-0.028\n0.5;abc\n0.6,0.02\n", {},
       {.Kind = TCurveRefusal::NotTwoNumbers, .File = "cell.txt", .Line = 3,
        .Quoted = "'0.5;abc'"}},
      {"too_few_points", "0,-0.03\n0.6,0.02\n", {},
       {.Kind = TCurveRefusal::TooFewPoints, .File = "cell.txt", .Count = 2, .Needed = 5}},
      {"too_few_voltages", "0,-0.03\n0,-0.031\n0.6,0.02\n0.6,0.021\n0,-0.029\n", {},
       {.Kind = TCurveRefusal::TooFewVoltages, .File = "cell.txt", .Count = 2, .Needed = 3}},
      {"sign_unclear_in_a_curve", "c,V,I\nA,0,0\nA,0.1,0\nA,0.2,0\nA,0.3,0\nA,0.4,0\n",
       CurveColumnOption("c"),
       {.Kind = TCurveRefusal::SignUnclear, .File = "cell.txt", .Curve = "A"}},
      {"no_such_column", "V;I\n0;-0.03\n", ColumnsOption("V,Id"),
       {.Kind = TCurveRefusal::NoSuchColumn, .File = "cell.txt", .Line = 1, .Quoted = "'V;I'",
        .Column = "'Id'"}},
      {"comma_ambiguous", "U,I\n\n0,5,-0,03\n", {},
       {.Kind = TCurveRefusal::CommaAmbiguous, .File = "cell.txt", .Line = 3, .Count = 4,
        .Needed = 2, .Quoted = "'0,5,-0,03'", .HeaderLine = 1}},
      {"columns_unclear", DisagreeingFile(), CurveColumnOption("curve"),
       {.Kind = TCurveRefusal::ColumnsUnclear, .File = "cell.txt"}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    try {
      ReadMeasuredCurves(row.Text, "cell.txt", row.Options);
      // ADD_FAILURE does not return, unlike FAIL, so the remaining rows are still checked.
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
      EXPECT_EQ(d.Curve, e.Curve);
      EXPECT_EQ(d.Column, e.Column);
      EXPECT_EQ(d.HeaderLine, e.HeaderLine);
      // Rebuilds the message from the detail alone, which proves that the detail holds everything
      // the English text says.
      EXPECT_EQ(error.what(), CurveRefusalMessage(d));
    }
  }
}

// The text holds two scans. The single-curve call returns the first without an error, and its name
// still carries "(forward)", which tells the caller that the file held more.
TEST(MeasuredCurve, ReadingOneCurveGivesTheFirstOfAFile) {
  const std::string text = Text(Joined(kLight, Reversed(kLight)), {.Generator = true});
  const TMeasuredCurve curve = ReadMeasuredCurve(text, "cell.txt");
  EXPECT_EQ(curve.Name, "cell.txt (forward)");
  ExpectPoints(curve.Points, kLight);
}

TEST(MeasuredCurve, AreaTurnsCurrentDensitiesIntoCurrents) {
  // The file holds a quarter of each current, as a density in A/cm², and an area of 4 cm² brings
  // back kLight. The result is not const because MultiplyByArea changes the curve in place.
  TMeasuredCurves read = ReadMeasuredCurves(
      Text(kLight, {.Header = "V,J [A/cm2]\n", .CurrentScale = 0.25}), "cell.txt");
  TMeasuredCurve& curve = read.Curves.front();
  ASSERT_TRUE(curve.PerArea);
  MultiplyByArea(curve, 4);
  EXPECT_FALSE(curve.PerArea);
  ExpectPoints(curve.Points, kLight);
  // The first call cleared PerArea, so this one must leave the points alone; otherwise each
  // current would be four times too large.
  MultiplyByArea(curve, 4);  // currents already
  ExpectPoints(curve.Points, kLight);
}

std::string DataText(const char* name) {
  std::ifstream file(std::string(KETRANO_TEST_DATA_DIR "/") + name);
  // A function that returns a value cannot use ASSERT, so a file that does not open is recorded by
  // name and the test goes on with an empty text.
  EXPECT_TRUE(file) << name;
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A module's curve as pvlib-python keeps it (tests/data/pvlib_ivtools_numdiff.csv): current
// before voltage, no header, two columns of pvlib's derivatives after; the sweep ends at 0 A.
// In the generator's convention a swapped curve bends as a diode's does, so the columns are
// chosen.
TEST(MeasuredCurve, ReadsPvlibsMeasuredModule) {
  const TMeasuredCurves read = ReadMeasuredCurves(DataText("pvlib_ivtools_numdiff.csv"),
                                                  "numdiff.csv", ColumnsOption("2,1"));
  ASSERT_EQ(read.Curves.size(), 1u);
  const TMeasuredCurve& curve = read.Curves.front();
  // Generator currents are negated on reading, which is why the current at 0 V is expected as
  // -4.50204.
  EXPECT_EQ(curve.Sign, TSignConvention::Generator);
  EXPECT_FALSE(curve.Dark);
  // A last point at exactly 0 A is enough: the current has turned from negative to zero or more.
  EXPECT_TRUE(curve.ReachesOpenCircuit);
  // Must hold before the thirtieth point is indexed below.
  ASSERT_EQ(curve.Points.size(), 52u);
  EXPECT_EQ(curve.Points.front().Voltage, 0);
  EXPECT_EQ(curve.Points.front().Current, -4.50204);
  EXPECT_EQ(curve.Points.back().Voltage, 20.0528);
  EXPECT_EQ(curve.Points[29].Voltage, 16.7937);
  EXPECT_EQ(curve.Points[29].Current, -3.87562);
  // The columns were chosen by the caller, so the swapped order needs no note.
  EXPECT_TRUE(read.Notes.empty());
}

// pvlib-python's precise curves of a 72-cell module (tests/data/pvlib_precise_curves.csv), as one
// long file: the figures read off the points are pvlib's, v_oc and i_sc exactly (they are points
// of the curve) and p_mp within the spacing of the points.
TEST(MeasuredCurve, ReadsPvlibsPreciseCurvesFromALongFile) {
  struct TFigures {
    const char* Name;
    double Voc, Isc, Pmp;  // pvlib's v_oc [V], i_sc [A], p_mp [W]
  };
  // The bracketed names are the values in the curve column, not positions: the second curve is
  // called 22. The literals have more digits than a double holds and are rounded to the nearest
  // one by the compiler.
  const TFigures figures[] = {
      {"pvlib.csv (1)", 39.7481073798697327059, 0.9996667777132811507, 28.7148160456399205657},
      {"pvlib.csv (22)", 56.4461925542317183307, 7.9734219136850255519, 311.7055499381362279467},
  };
  const TMeasuredCurves read = ReadMeasuredCurves(DataText("pvlib_precise_curves.csv"),
                                                  "pvlib.csv", CurveColumnOption("curve"));
  ASSERT_EQ(read.Curves.size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    const TMeasuredCurve& curve = read.Curves[k];
    EXPECT_EQ(curve.Name, figures[k].Name);
    EXPECT_EQ(curve.Sign, TSignConvention::Generator);
    EXPECT_EQ(curve.Conditions.T, "298.15");
    const TMeasuredFigures measured = MeasuredFigures(curve.Points, 1);
    // The figures are optional, so this guards the dereferences below.
    ASSERT_TRUE(measured.Voc && measured.Isc && measured.Pmax);
    EXPECT_EQ(*measured.Voc, figures[k].Voc);
    // Isc comes out positive although the points hold the current at 0 V as negative.
    EXPECT_EQ(*measured.Isc, figures[k].Isc);
    // The grid's points lie below the maximum power point by at most its curvature over half a
    // step: 0.1 % here.
    EXPECT_LE(*measured.Pmax, figures[k].Pmp);
    // For the first curve this accepts a power above 28.6861 W and, with the line before, up to
    // 28.7148 W.
    EXPECT_GT(*measured.Pmax, figures[k].Pmp * (1 - 1e-3));
  }
}

// Pins the exact lower-case words, so changing one is a visible change for whatever shows or
// stores them.
TEST(MeasuredCurve, SignConventionNames) {
  EXPECT_EQ(SignConventionName(TSignConvention::Generator), "generator");
  EXPECT_EQ(SignConventionName(TSignConvention::Load), "load");
}

}  // namespace
}  // namespace ketrano
