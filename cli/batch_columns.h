#pragma once
// A batch's header: which field of a record holds which parameter (a missing column takes the
// window's start text), and the header line of the output.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/condition_columns.h"
#include "cli/csv_reader.h"
#include "core/parameter_table.h"
#include "report/exact_road.h"

namespace ketrano {

// A batch that cannot start (no header, a header naming no known or a repeated parameter, or one
// of more than kMaxColumns columns).
class EBatchError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Columns a header may have: far more than a batch can use (each names a parameter once), few
// enough that a header of millions of empty names costs no memory before it is refused.
inline constexpr std::size_t kMaxColumns = 10'000;

// The parameters a header may name, in table order; with the exact road alone, those of the
// exact road.
inline constexpr auto kBatchParameters = ParametersOf<kBatchRoad>();

struct TBatchColumns {
  std::vector<std::string> Names;  // the header's, in its order
  // By TParameterId: the field that holds the parameter; none for a missing column.
  std::array<std::optional<std::size_t>, kParameterCount> Of;
  // The rows end in the exact figures: asked for, or a column of a row beyond the form's (J02,
  // n2, Ns, Np) is named, whose cells may take the exact road alone.
  bool Exact = false;
  bool ExactOnly = false;  // the rows hold the exact road's figures alone (batch_exact_row.h)
  // The translation's columns; where any is named, the rows hold the translated cell's
  // (batch_translation_row.h).
  TConditionColumns Conditions;

  // The parameter's text in a record's fields: its field, or its start text.
  std::string_view Text(std::span<const std::string_view> fields, TParameterId id) const {
    const std::optional<std::size_t>& field = Of[static_cast<std::size_t>(id)];
    return field ? fields[*field] : ParameterRow(id).StartText;
  }
};

// The columns of a header record, the rows ending in the exact figures when `exact` or when it
// names a row beyond the form's, or holding the exact road's alone when `exactOnly`. Raises
// EBatchError for a header that cannot be read, has more than kMaxColumns columns, or names
// anything but the parameters of kBatchParameters (kExactParameters for the exact road alone) and
// the translation's columns, each once; the translation's beside a row beyond the form's or with
// the exact road alone.
TBatchColumns ReadBatchHeader(const TCsvRecord& record, bool exact, bool exactOnly = false);

// The output's header line: the input's names, the run's figures, "error", and the exact
// figures when asked; for the exact road alone the input's names, Voc_exact ... Rsc_exact and
// "error".
std::string BatchHeaderLine(const TBatchColumns& columns);

}  // namespace ketrano
