/*
 * Checks how unit texts become units and how a user's choice of units is read. UnitNamed maps one
 * spelling to a unit or to nothing, and ParseUnitChoice takes a comma-separated text and sorts its
 * units into a voltage and a current side, or throws EUnitChoiceError.
 */
#include "formats/curve_units.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ketrano {
namespace {

TEST(CurveUnits, EverySpellingNamesItsUnit) {
  struct TRow {
    const char* Text;
    TUnit Unit;
  };
  // Some literals are split before the A because A is a hex digit and would otherwise be read as
  // part of the \x escape.
  const std::vector<TRow> rows = {
      {"V", TUnit::V},           {"v", TUnit::V},
      {" mV ", TUnit::mV},       {"A", TUnit::A},
      {"a", TUnit::A},           {"mA", TUnit::mA},
      {"uA", TUnit::uA},         {"\xC2\xB5" "A", TUnit::uA},
      {"\xCE\xBC" "A", TUnit::uA}, {"A/cm2", TUnit::APerCm2},
      {"A/cm\xC2\xB2", TUnit::APerCm2}, {"A cm-2", TUnit::APerCm2},
      {"mA/cm2", TUnit::mAPerCm2}, {"mA/cm^2", TUnit::mAPerCm2},
      {"mAcm-2", TUnit::mAPerCm2},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Text);
    EXPECT_EQ(UnitNamed(row.Text), row.Unit);
  }
  // Case matters where it changes the prefix: MA and MV would be mega, not milli.
  for (const char* text : {"", "MA", "MV", "mv", "kV", "A/m2", "W", "K", "(V)", "V V"}) {
    EXPECT_FALSE(UnitNamed(text)) << text;
  }
}

// What the units do to numbers is in the reader's files (measured_curve_test.cc); here, that
// the text each unit is named by in messages is one of its spellings.
TEST(CurveUnits, EachUnitsTextReadsBackAsItself) {
  // The units are listed by hand, so a new one must be added here to be covered.
  for (const TUnit unit : {TUnit::V, TUnit::mV, TUnit::A, TUnit::mA, TUnit::uA, TUnit::APerCm2,
                           TUnit::mAPerCm2}) {
    EXPECT_EQ(UnitNamed(UnitRow(unit).Text), unit) << UnitRow(unit).Text;
  }
}

TEST(CurveUnits, AChoiceNamesAVoltageUnitACurrentUnitOrBoth) {
  struct TRow {
    const char* Text;
    TUnitChoice Choice;
  };
  // Either order is accepted, and a side not named stays nullopt.
  const std::vector<TRow> rows = {
      {"mV,mA", {TUnit::mV, TUnit::mA}},
      {"mA/cm2, V", {TUnit::V, TUnit::mAPerCm2}},
      {"uA", {std::nullopt, TUnit::uA}},
      {"mV", {TUnit::mV, std::nullopt}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Text);
    const TUnitChoice choice = ParseUnitChoice(row.Text);
    EXPECT_EQ(choice.Voltage, row.Choice.Voltage);
    EXPECT_EQ(choice.Current, row.Choice.Current);
  }
  const std::string known = " (V, mV, A, mA, µA, A/cm², mA/cm²): '";
  for (const char* text : {"", "mV,", ",mA", "mV,mV", "mA,uA", "mV,mA,A", "volts", "mV;mA"}) {
    try {
      ParseUnitChoice(text);
      // Reached only when nothing was thrown, which would otherwise pass unnoticed.
      ADD_FAILURE() << "accepted " << text;
    } catch (const EUnitChoiceError& error) {
      EXPECT_EQ(error.what(), "not a voltage unit, a current unit or both, comma-separated" +
                                  known + text + "'");
    }
  }
}

}  // namespace
}  // namespace ketrano
