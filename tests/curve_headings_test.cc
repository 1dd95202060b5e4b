/*
 * Checks how the text of a header line becomes a choice of columns. A line is split into headings,
 * each with a name and perhaps a unit; the names, or failing them the units, then tell which
 * columns hold the voltage and the current. The user's own choice takes a second path: its text is
 * parsed into references by number or name, and these are looked up among the same headings.
 * References count columns from 1, while the indexes found count from 0.
 */
#include "formats/curve_headings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ketrano {
namespace {

TEST(CurveColumns, AHeadingIsANameAndMaybeAUnit) {
  struct TRow {
    const char* Text;
    const char* Name;
    std::optional<TUnit> Unit;
  };
  // A unit may stand in brackets, after a slash, after the last underscore or alone. An unknown
  // one is treated by its form: "Temperature (C)" loses its bracket and has no unit, but "power_W"
  // stays whole, since the underscore may belong to the name.
  const std::vector<TRow> rows = {
      {"Voltage (V)", "Voltage", TUnit::V},
      {" I [mA] ", "I", TUnit::mA},
      {"J (mA/cm2)", "J", TUnit::mAPerCm2},
      {"voltage_V", "voltage", TUnit::V},
      {"current_mA", "current", TUnit::mA},
      {"I/mA", "I", TUnit::mA},
      {"J/(mA/cm2)", "J", TUnit::mAPerCm2},
      {"U/V", "U", TUnit::V},
      {"[V]", "", TUnit::V},
      {"mA", "", TUnit::mA},
      {"V", "", TUnit::V},
      {"Temperature (C)", "Temperature", std::nullopt},
      {"power_W", "power_W", std::nullopt},
      {"Idut", "Idut", std::nullopt},
      {"V_bias_mV", "V_bias", TUnit::mV},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Text);
    const THeading heading = ParseHeading(row.Text);
    EXPECT_EQ(heading.Name, row.Name);
    EXPECT_EQ(heading.Unit, row.Unit);
  }
}

TEST(CurveColumns, AHeaderSplitsAtItsSeparator) {
  struct TRow {
    const char* Line;
    std::vector<std::string> Texts;
  };
  // A semicolon or a tab outranks a comma, so "Current, A (mA)" stays one heading. Between blanks
  // a bracketed unit stays with the word before it: "Voltage (V) Current (A)  T" is three
  // headings, not five.
  const std::vector<TRow> rows = {
      {"Voltage (V);Current, A (mA)", {"Voltage (V)", "Current, A (mA)"}},
      {"Voltage (V)\tCurrent (A)\tTime (s)", {"Voltage (V)", "Current (A)", "Time (s)"}},
      {"Voltage (V), Current (A),", {"Voltage (V)", "Current (A)"}},
      {"Voltage (V) Current (A)  T", {"Voltage (V)", "Current (A)", "T"}},
      {"V I", {"V", "I"}},
      {"Measured by tracer 7", {"Measured", "by", "tracer", "7"}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Line);
    std::vector<std::string> texts;
    for (const THeading& h : SplitHeader(row.Line)) texts.emplace_back(h.Text);
    EXPECT_EQ(texts, row.Texts);
  }
  EXPECT_EQ(SplitHeader("Voltage (V) Current (mA)")[1].Unit, TUnit::mA);
}

TEST(CurveColumns, NamesOfAVoltageAndOfACurrent) {
  for (const char* name : {"V", "u", "Vd", "VOLTAGE", "Bias", "volts", "Voltage of the cell",
                           "SMU1 voltage"}) {
    EXPECT_TRUE(NamesVoltage(name)) << name;
    EXPECT_FALSE(NamesCurrent(name)) << name;
  }
  for (const char* name : {"I", "j", "Id", "JD", "Current", "current density", "SMU1 Current"}) {
    EXPECT_TRUE(NamesCurrent(name)) << name;
    EXPECT_FALSE(NamesVoltage(name)) << name;
  }
  for (const char* name : {"", "time", "T", "power", "P", "curve", "Vdut", "Ix", "value"}) {
    EXPECT_FALSE(NamesVoltage(name)) << name;
    EXPECT_FALSE(NamesCurrent(name)) << name;
  }
}

TEST(CurveColumns, TheHeaderNamesTheColumnsByNameElseByUnit) {
  struct TRow {
    const char* Line;
    std::optional<std::size_t> Voltage, Current;
  };
  // Both columns must be found or none is named: "V,P (W)" has a voltage but no current, so the
  // result is empty. "ch1 [A];ch2 [V]" has no telling names and goes by its units.
  const std::vector<TRow> rows = {
      {"voltage_V,current_A,power_W", 0, 1},
      {"Time (s),Voltage (V),Current (mA)", 1, 2},
      {"I (A),V (V)", 1, 0},
      {"ch1 [A];ch2 [V]", 1, 0},
      {"V;mA", 0, 1},
      {"curve,V,I,T,S", 1, 2},
      // A name outranks a unit that comes first.
      {"x (V);Voltage;Current", 1, 2},
      {"a,b", std::nullopt, std::nullopt},
      {"V,P (W)", std::nullopt, std::nullopt},
      {"Measured by tracer 7", std::nullopt, std::nullopt},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Line);
    const auto named = NamedColumns(SplitHeader(row.Line));
    // Checking the voltage alone is enough here, since each row gives both indexes or neither.
    ASSERT_EQ(named.has_value(), row.Voltage.has_value());
    if (!named) continue;
    EXPECT_EQ(named->Voltage, row.Voltage);
    EXPECT_EQ(named->Current, row.Current);
  }
}

TEST(CurveColumns, AChoiceOfColumnsByNumberOrName) {
  struct TRow {
    const char* Text;
    TColumnChoice Choice;
  };
  // A reference holds either a number from 1 or a name; number 0 marks that the name is the one to
  // use.
  const std::vector<TRow> rows = {
      {"1,3", {{1, ""}, {3, ""}}},
      {"V,I", {{0, "V"}, {0, "I"}}},
      {" Voltage (V) , 2 ", {{0, "Voltage (V)"}, {2, ""}}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Text);
    EXPECT_EQ(ParseColumnChoice(row.Text), row.Choice);
  }
  struct TRejected {
    const char* Text;
    const char* Message;
  };
  // The count of parts is checked for the whole text, so that message quotes all of it, while a
  // bad part is quoted alone: "0,2" reports '0'.
  const std::vector<TRejected> rejected = {
      {"1", "not two columns, voltage then current, each a number from 1 or a header's name: '1'"},
      {"1,2,3",
       "not two columns, voltage then current, each a number from 1 or a header's name: '1,2,3'"},
      {"0,2", "columns are numbered from 1: '0'"},
      {"1,", "a column is a number from 1 or a header's name: ''"},
      {"2,2", "the voltage and the current need two columns, not one: '2,2'"},
  };
  for (const TRejected& row : rejected) {
    try {
      ParseColumnChoice(row.Text);
      // Reached only when nothing was thrown; without it an accepted text would pass unnoticed.
      ADD_FAILURE() << "accepted " << row.Text;
    } catch (const EColumnChoiceError& error) {
      EXPECT_EQ(error.what(), std::string(row.Message));
    }
  }
  EXPECT_EQ(ParseColumnRef("curve").Quoted(), "'curve'");
  EXPECT_EQ(ParseColumnRef(" 12 ").Quoted(), "12");
}

TEST(CurveColumns, FindsAColumnByNumberOrCaseBlindName) {
  const std::vector<THeading> headings = SplitHeader("Time (s);Vdut (mV);Current (A)");
  struct TRow {
    TColumnRef Column;
    std::optional<std::size_t> Index;
  };
  // Number 3 is index 2, and 4 lies past the three headings. A name matches either the heading's
  // name or its full text with the unit, in any case. "Voltage" finds nothing although "Vdut (mV)"
  // carries a voltage unit, because a choice by name does not fall back on units.
  const std::vector<TRow> rows = {
      {{3, ""}, 2},          {{4, ""}, std::nullopt}, {{0, "vdut"}, 1},
      {{0, "VDUT (MV)"}, 1}, {{0, "current"}, 2},      {{0, "Voltage"}, std::nullopt},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Column.Quoted());
    EXPECT_EQ(FindColumn(row.Column, headings), row.Index);
  }
}

}  // namespace
}  // namespace ketrano
