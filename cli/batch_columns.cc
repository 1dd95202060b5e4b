/*
 * Turns a batch's header record into a map from parameters to field positions, and writes the
 * output's matching header line. ReadBatchHeader looks each name up among the chosen road's
 * parameters, then among the translation's columns, and raises EBatchError for a name it cannot
 * place. What it records in TBatchColumns decides which columns BatchHeaderLine puts after the
 * input's names.
 */
#include "cli/batch_columns.h"

#include <algorithm>

#include "cli/batch_translation_row.h"
#include "cli/message_text.h"
#include "cli/name_list.h"
#include "formats/csv_text.h"
#include "report/run_report.h"

namespace ketrano {

TBatchColumns ReadBatchHeader(const TCsvRecord& record, bool exact, bool exactOnly) {
  if (!record.Error.empty()) throw EBatchError("the header line cannot be read: " + record.Error);
  // FieldCount also counts the fields the reader did not keep, so the message gives the header's
  // real width.
  if (record.FieldCount > kMaxColumns) {
    throw EBatchError("the header has " + std::to_string(record.FieldCount) +
                      " columns, more than " + std::to_string(kMaxColumns));
  }
  TBatchColumns columns{record.Fields.Strings(), {}, exact, exactOnly, {}};
  const std::span<const TParameterId> accepted =
      exactOnly ? std::span<const TParameterId>(kExactParameters)
                : std::span<const TParameterId>(kBatchParameters);
  for (std::size_t c = 0; c < columns.Names.size(); ++c) {
    const std::string& name = columns.Names[c];
    const auto known = std::ranges::find(accepted, name, [](TParameterId id) {
      return ParameterRow(id).Symbol;
    });
    // With the exact road alone the translation's names are not tried, so they end as unknown
    // columns below.
    if (known == accepted.end() && !exactOnly) {
      switch (TakeConditionColumn(name, c, columns.Conditions)) {
        case TConditionColumn::Taken:
          continue;
        case TConditionColumn::Twice:
          throw EBatchError("column '" + Echoed(name) + "' appears twice");
        case TConditionColumn::NotOne:
          break;
      }
    }
    if (known == accepted.end()) {
      throw EBatchError("unknown column '" + Echoed(name) + "' (expected " +
                        Listed(SymbolsOf(accepted), ", ", ", ") + ")");
    }
    auto& field = columns.Of[static_cast<std::size_t>(*known)];
    if (field) throw EBatchError("column '" + Echoed(name) + "' appears twice");
    // Positions count from 0: in a header "J02,n2", n2 gets 1.
    field = c;
    if (!(ParameterRow(*known).Roads & kFormRoad)) columns.Exact = true;
  }
  // Tested after the loop, since the conflicting columns may come in either order.
  if (columns.Conditions.Any() && columns.Exact) {
    throw EBatchError("the translation's columns (at_G, at_T, alpha, ...) take one cell with one "
                      "diode: no column J02, n2, Ns, Np or G beside them");
  }
  return columns;
}

std::string BatchHeaderLine(const TBatchColumns& columns) {
  std::vector<std::string> names = columns.Names;
  // No exact figures are lost by returning here: ReadBatchHeader refuses Conditions together with
  // Exact.
  if (columns.Conditions.Any()) {
    for (std::string& name : TranslationColumnNames()) names.push_back(std::move(name));
    names.emplace_back("error");
    return CsvLine(names);
  }
  if (columns.ExactOnly) {
    for (const TFigureId id : kExactOnlyFigures) names.push_back(ExactColumnName(id));
    names.emplace_back("error");
    return CsvLine(names);
  }
  for (std::string_view name : FigureNames()) names.emplace_back(name);
  names.emplace_back("error");
  // Placed after "error", so the columns before them keep their positions whether or not exact
  // figures are asked.
  if (columns.Exact) {
    for (std::string& name : ExactFigureNames()) names.push_back(std::move(name));
  }
  return CsvLine(names);
}

}  // namespace ketrano
