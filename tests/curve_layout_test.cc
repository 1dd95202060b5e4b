/*
 * Checks how the lines before the data settle where the voltage, the current, the curve label and
 * its conditions stand, and in which units. Each case adds its lines in order to a header search
 * and then asks once for the layout, which weighs them against the user's options. A column that
 * was asked for but not found is reported beside the layout, not instead of it, so both are
 * compared. Column indexes count from 0, line numbers from 1.
 */
#include "formats/curve_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ketrano {
namespace {

struct TRow {
  const char* Name;
  std::vector<std::string> Lines;  // the lines before the data, from line 1
  TCurveReadOptions Options;
  // Fields that a case leaves out are expected at TLayout's own defaults.
  TLayout Layout;
  std::string Missing;  // the column missing, or empty
};

TCurveReadOptions Columns(const char* text) {
  TCurveReadOptions options;
  options.Columns = ParseColumnChoice(text);
  return options;
}

TCurveReadOptions CurveColumn(const char* text) {
  TCurveReadOptions options;
  options.CurveColumn = ParseColumnRef(text);
  return options;
}

TEST(CurveLayout, TheLastLineThatNamesTheColumnsIsTheHeader) {
  const std::vector<TRow> rows = {
      {"nothing_before_the_data", {}, {}, {}, ""},
      {"a_preamble_without_headings", {"Tracer 7", "2024-05-01 12:00"}, {}, {}, ""},
      {"the_last_header_wins_over_lines_after_it",
       {"V,I", "Time (s),Current (mA),Voltage (V)", "sweep 2 of 3"}, {},
       {.Voltage = 2, .Current = 1, .VoltageUnit = TUnit::V, .CurrentUnit = TUnit::mA,
        .Told = true, .ByHeadings = true, .HeaderLine = 2, .HeaderFields = 3},
       ""},
      {"a_line_of_units_under_the_header", {"Voltage;Current", "mV;uA"}, {},
       {.VoltageUnit = TUnit::mV, .CurrentUnit = TUnit::uA, .Told = true, .ByHeadings = true,
        .HeaderLine = 1, .HeaderFields = 2},
       ""},
      {"units_are_not_taken_from_further_down", {"Voltage;Current", "note", "mV;uA"}, {},
       {.VoltageUnit = TUnit::mV, .CurrentUnit = TUnit::uA, .Told = true, .ByHeadings = true,
        .HeaderLine = 3, .HeaderFields = 2},
       ""},
      {"columns_chosen_by_number_need_no_header", {"Tracer 7"}, Columns("3,1"),
       {.Voltage = 2, .Current = 0, .Told = true}, ""},
      {"columns_chosen_by_name", {"t;Vd (mV);Id"}, Columns("vd,ID"),
       {.Voltage = 1, .Current = 2, .VoltageUnit = TUnit::mV, .Told = true, .HeaderLine = 1,
        .HeaderFields = 3},
       ""},
      {"a_chosen_name_the_header_lacks", {"V;I"}, Columns("V,Id"),
       {.Voltage = 0, .Current = 1, .VoltageUnit = TUnit::V, .Told = true}, "'Id'"},
      {"the_curve_column_first_leaves_the_next_two", {"sample,x,y"}, CurveColumn("sample"),
       {.Voltage = 1, .Current = 2, .Curve = 0}, ""},
      {"the_curve_column_with_its_conditions", {"curve,V,I,T (K),g"}, CurveColumn("1"),
       {.Voltage = 1, .Current = 2, .Curve = 0, .Conditions = {std::nullopt, 3, 4},
        .VoltageUnit = TUnit::V, .Told = true, .ByHeadings = true, .HeaderLine = 1,
        .HeaderFields = 5},
       ""},
      {"a_curve_column_the_header_lacks", {"V,I"}, CurveColumn("curve"),
       {.Voltage = 0, .Current = 1, .VoltageUnit = TUnit::V, .Told = true, .ByHeadings = true,
        .HeaderLine = 1, .HeaderFields = 2},
       "'curve'"},
      {"a_curve_column_missing_leaves_the_first_two", {"x,y"}, CurveColumn("curve"), {},
       "'curve'"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    THeaderSearch search(row.Options);
    // Line numbers are passed in from 1, and HeaderLine gives one of them back.
    for (std::size_t k = 0; k < row.Lines.size(); ++k) search.Add({row.Lines[k], k + 1});
    std::optional<TMissingColumn> missing;
    const TLayout got = search.Layout(missing);
    const TLayout& e = row.Layout;
    // An empty Missing stands for no missing column, so a report that was not expected fails here
    // too.
    EXPECT_EQ(missing ? missing->Column : "", row.Missing);
    EXPECT_EQ(got.Voltage, e.Voltage);
    EXPECT_EQ(got.Current, e.Current);
    EXPECT_EQ(got.Curve, e.Curve);
    // A condition without a column stays empty: in "curve,V,I,T (K),g" the first has none, and the
    // other two are at 3 and 4.
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(got.Conditions[k], e.Conditions[k]) << k;
    EXPECT_EQ(got.VoltageUnit, e.VoltageUnit);
    EXPECT_EQ(got.CurrentUnit, e.CurrentUnit);
    EXPECT_EQ(got.Told, e.Told);
    EXPECT_EQ(got.ByHeadings, e.ByHeadings);
    EXPECT_EQ(got.HeaderLine, e.HeaderLine);
    EXPECT_EQ(got.HeaderFields, e.HeaderFields);
  }
}

}  // namespace
}  // namespace ketrano
