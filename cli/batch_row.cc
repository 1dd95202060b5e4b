#include "cli/batch_row.h"

#include <optional>
#include <vector>

#include "cli/batch_exact_row.h"
#include "cli/batch_translation_row.h"
#include "cli/message_text.h"
#include "core/cell_run.h"
#include "core/figure_table.h"
#include "core/float_faults.h"
#include "core/format_result.h"
#include "core/parameters.h"
#include "core/text_to_float.h"
#include "formats/csv_text.h"
#include "report/run_report.h"

namespace ketrano {

namespace {

// A run that a row can show without words: it hears nothing but what would need them, a failed
// rule or the work limit. A range error of the exponential needs none (no column shows it).
// Progress values and points do not reach it (TCellRunOptions::FiguresOnly).
class TPlainRun final : public TCellRunListener {
 public:
  void OnProgress(int /*value*/) override {}
  void OnPoint(const TIVPoint& /*point*/) override {}
  void OnMathError(std::string_view /*function*/, std::string_view /*kind*/) override {}
  void OnWorkLimit() override { Plain = false; }
  void OnRuleFailed(const std::string& /*message*/) override { Plain = false; }
  bool Plain = true;
};

// The row of a cell whose texts convert, whose parameters keep the rules and whose run ends
// without a fault or the work limit, as the report's road below writes it, straight from the
// run's record of its figures: most rows of a batch, without a report's texts and lists. False,
// with nothing written, for any other cell or with the exact figures in the row (which a column
// beyond the form's brings too: no plain row is a module's).
bool AppendPlainRow(const TBatchColumns& columns, const TBatchRow& row, std::string& lines) {
  if (columns.Exact) return false;
  const TDecimalSeparator separator;  // "."
  // A missing column's start value is its start text read with "." (StartValue).
  TParameterValues values;
  for (const TParameterId id : kBatchParameters) {
    if (!columns.Of[static_cast<std::size_t>(id)]) continue;
    const TConversion conversion = TryTextToFloat(columns.Text(row.Fields, id), separator);
    if (conversion.Status != TConversionStatus::Ok) return false;
    values[id] = conversion.Value;
  }
  TPlainRun run;
  std::optional<TCellResults> results;
  try {
    RunCellFromParameters(values.Cell(), separator, run,
                          {.Results = &results, .FiguresOnly = true});
  } catch (const EMathError&) {
    return false;
  }
  if (!run.Plain || !results) return false;

  AppendEchoedFields(row, lines);
  // A number's text with "." holds nothing a CSV field quotes (digits, "-", ".", "E", "INF",
  // "NAN"); a blank (" ") is quoted.
  for (const TResultKind kind : kResultOrder) {
    const TResultValue& result = results->Result(kind);
    if (result.Value) {
      AppendResult(lines, *result.Value, separator);
    } else if (result.Shown) {
      AppendCsvField(lines, results->Update(kind).Text);
    }
    lines += ',';
  }
  // Vmp and |Imp|, the run's figures after its results (report/run_report.h), as RunCell gives
  // them.
  if (const std::optional<TIVPoint>& best = results->MaximumPowerPoint()) {
    AppendResult(lines, best->Voltage, separator);
    lines += ',';
    AppendResult(lines, -best->Current, separator);
    lines += ',';
  } else {
    lines += ",,";
  }
  lines += '\n';  // after the empty error column
  return true;
}

}  // namespace

void AppendEchoedFields(const TBatchRow& row, std::string& lines) {
  // A line split at every comma whose fields hold no space (a field with a leading or trailing
  // one is quoted; nothing else in such a line is) is its own fields' CSV text.
  if (!row.Text.empty() && row.Text.find(' ') == std::string_view::npos) {
    lines += row.Text;
    lines += ',';
    return;
  }
  for (const std::string_view field : row.Fields) {
    AppendCsvField(lines, field);
    lines += ',';
  }
}

bool AppendBatchRow(const TBatchColumns& columns, const TBatchRow& row, std::string& lines) {
  std::vector<std::string> out;
  if (!row.Error.empty() || row.FieldCount != columns.Names.size()) {
    // The error column follows the run's figures, or the exact road's alone.
    const std::size_t figures = columns.Conditions.Any() ? TranslationColumnNames().size()
                                : columns.ExactOnly  ? kExactOnlyFigures.size()
                                                     : FigureNames().size();
    out.assign(columns.Names.size() + figures, "");
    out.push_back(!row.Error.empty()
                      ? std::string(row.Error)
                      : LinesOf(row.Line, row.LastLine) + ": " +
                            Counted(row.FieldCount, "field", "fields") +
                            " where the header has " + std::to_string(columns.Names.size()));
    if (columns.Exact && !columns.ExactOnly) out.resize(out.size() + ExactFigureNames().size());
    lines += CsvLine(out);
    return false;
  }
  if (columns.Conditions.Any()) {
    AppendTranslationRow(columns, row, lines);
    return true;
  }
  if (columns.ExactOnly) {
    AppendExactOnlyRow(columns, row, lines);
    return true;
  }
  if (AppendPlainRow(columns, row, lines)) return true;
  TRowTexts texts;
  for (const TParameter& p : kParameters) {
    texts[static_cast<std::size_t>(p.Id)] = std::string(columns.Text(row.Fields, p.Id));
  }
  // A row prints the figures alone: the run keeps neither its progress values nor its points.
  const TRunReport report = RunRows(texts, {}, TReportContent::FiguresOnly, columns.Exact);
  out.assign(row.Fields.begin(), row.Fields.end());
  for (std::string& text : FigureTexts(report)) out.push_back(std::move(text));
  out.push_back(BatchErrorText(report));
  if (columns.Exact) {
    for (std::string& text : ExactFigureTexts(report)) out.push_back(std::move(text));
  }
  lines += CsvLine(out);
  return true;
}

}  // namespace ketrano
