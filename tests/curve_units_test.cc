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
  for (const char* text : {"", "MA", "MV", "mv", "kV", "A/m2", "W", "K", "(V)", "V V"}) {
    EXPECT_FALSE(UnitNamed(text)) << text;
  }
}

TEST(CurveUnits, FactorsLeadToVoltsAmperesAndAmperesPerCm2) {
  struct TRow {
    TUnit Unit;
    TQuantity Quantity;
    double Factor;
    bool PerArea;
    const char* Text;
  };
  const std::vector<TRow> rows = {
      {TUnit::V, TQuantity::Voltage, 1, false, "V"},
      {TUnit::mV, TQuantity::Voltage, 1e-3, false, "mV"},
      {TUnit::A, TQuantity::Current, 1, false, "A"},
      {TUnit::mA, TQuantity::Current, 1e-3, false, "mA"},
      {TUnit::uA, TQuantity::Current, 1e-6, false, "µA"},
      {TUnit::APerCm2, TQuantity::Current, 1, true, "A/cm²"},
      {TUnit::mAPerCm2, TQuantity::Current, 1e-3, true, "mA/cm²"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Text);
    const TUnitRow& unit = UnitRow(row.Unit);
    EXPECT_EQ(unit.Unit, row.Unit);
    EXPECT_EQ(unit.Quantity, row.Quantity);
    EXPECT_EQ(unit.Factor, row.Factor);
    EXPECT_EQ(unit.PerArea, row.PerArea);
    EXPECT_EQ(unit.Text, row.Text);
    EXPECT_EQ(UnitNamed(unit.Text), row.Unit) << "its own text reads back";
  }
}

TEST(CurveUnits, AChoiceNamesAVoltageUnitACurrentUnitOrBoth) {
  struct TRow {
    const char* Text;
    TUnitChoice Choice;
  };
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
      ADD_FAILURE() << "accepted " << text;
    } catch (const EUnitChoiceError& error) {
      EXPECT_EQ(error.what(), "not a voltage unit, a current unit or both, comma-separated" +
                                  known + text + "'");
    }
  }
}

}  // namespace
}  // namespace ketrano
