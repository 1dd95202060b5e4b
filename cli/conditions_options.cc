/*
 * Registers the options for working at other conditions with CLI11 and turns what was parsed into
 * a command. AddConditionsOptions comes first: it binds the options to members of
 * TConditionsOptions and keeps their CLI::Option pointers. After the parse, TakeConditionsOptions
 * asks those pointers what was given and fills the command, or returns a usage message. Help
 * texts, --at's names and the coefficient options come from shared tables, whose rows are matched
 * to array slots by Id rather than by position.
 */
#include "cli/conditions_options.h"

#include <algorithm>

#include "cli/message_text.h"
#include "cli/name_list.h"
#include "core/field_text.h"
#include "report/rating_matrix.h"

namespace ketrano {

namespace {

// "G [W/m^2] and T [K]": the targets as --at's help names them.
std::string TargetsText() {
  // Built from the table that ParseAtText searches, so the help and the accepted names cannot
  // drift apart.
  std::vector<std::string> names;
  for (const TTargetRow& row : kTargets) {
    names.push_back(std::string(row.Symbol) + " [" + std::string(row.Unit) + "]");
  }
  return Listed(names, ", ", " and ");
}

// The alpha rows leave out --fit-conditions. TakeConditionsOptions enforces the same split, so the
// two tests must change together.
std::string CoefficientHelp(const TCoefficientRow& row) {
  const bool alpha = row.Id == TCoefficient::Alpha || row.Id == TCoefficient::AlphaPercent;
  std::string text =
      alpha ? "with --at or --matrix: " : "with --at, --matrix or --fit-conditions: ";
  text.append(row.Description).append(" [").append(row.Unit).append("]");
  if (row.Default) text.append(", ").append(*FieldText(*row.Default)).append(" when not given");
  return text;
}

}  // namespace

std::optional<TTargetTexts> ParseAtText(std::string_view text) {
  TTargetTexts targets;
  // For "G=800,T=320" (11 characters) the pairs start at 0 and 6; start then becomes 12 and the
  // loop ends. Because the test is <=, an empty text or a trailing comma still gives one empty
  // pair, which has no '=' and is refused.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find(',', start), text.size());
    const std::string_view pair = text.substr(start, end - start);
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view name = pair.substr(0, equals);
    const auto row = std::ranges::find(kTargets, name, &TTargetRow::Symbol);
    if (row == kTargets.end()) return std::nullopt;
    std::optional<std::string>& slot = targets[static_cast<std::size_t>(row->Id)];
    // A repeated name is refused rather than letting the later value win.
    if (slot) return std::nullopt;
    // Only the first '=' splits the pair, so the value may be empty or hold another '='.
    slot = std::string(pair.substr(equals + 1));
    start = end + 1;
  }
  return targets;
}

// CLI11 keeps references to the members of o and writes to them during the parse, so o must stay
// alive and in place until then.
void AddConditionsOptions(CLI::App& app, TConditionsOptions& o) {
  o.At = app.add_option("--at", o.AtText,
                        "the cell's exact figures at " + TargetsText() +
                            ", eta at that G: the cell (its T is the reference temperature "
                            "T_ref, 298.15 K unless --T is given, at the irradiance --Gref) "
                            "translated by the De Soto model; "
                            "one left out stays at the reference's")
             ->type_name("G=...,T=...");
  o.Matrix = app.add_flag("--matrix", o.MatrixFlag,
                          "the power matrix as CSV (--json: JSON): Voc, Isc, Pmax, FF, eta, Vmp "
                          "and Imp of the cell translated to each point of the IEC 61853-1 grid "
                          "(or --grid), eta relative to that at 1000 W/m^2 and 298.15 K, and the "
                          "temperature coefficients of Isc, Voc and Pmax there");
  o.Grid = app.add_option("--grid", o.GridText,
                          "with --matrix: the points G [W/m^2] and T [K] instead of the IEC "
                          "61853-1 grid")
               ->type_name("G:T,G:T,...")
               ->needs(o.Matrix);
  // An exclusion holds in both directions, while needs is one-way: --grid requires --matrix, but
  // --matrix stands alone. With the exclusions of --fit-conditions below, at most one of the three
  // modes can be given.
  o.Matrix->excludes(o.At);
  o.Fit = app.add_option("--fit-conditions", o.FitText,
                         "fit one reference cell (Jo, Jph, Rs, Rsh, n at T_ref and G_ref) and "
                         "alpha to every curve of FILE (- for standard input): a column curve "
                         "naming each curve, columns G [W/m^2] and T [K] its conditions, with "
                         "--S, --Ns and --Np given")
             ->type_name("FILE");
  o.Tref = app.add_option("--Tref", o.TrefText,
                          "with --fit-conditions: the reference temperature T_ref [K], 298.15 "
                          "when not given")
               ->type_name("TEXT")
               ->needs(o.Fit);
  o.Fit->excludes(o.At)->excludes(o.Matrix);
  for (const TCoefficientRow& row : kCoefficients) {
    o.Coefficients[static_cast<std::size_t>(row.Id)] =
        app.add_option(std::string(row.Option),
                       o.CoefficientTexts[static_cast<std::size_t>(row.Id)], CoefficientHelp(row))
            ->type_name("TEXT")
            ->allow_extra_args(false);
  }
}

// The command is filled step by step, so it may be partly set when a message comes back; use it
// only when nothing is returned.
std::optional<std::string> TakeConditionsOptions(const TConditionsOptions& o,
                                                 TConditionsCommand& command) {
  command.Matrix = o.MatrixFlag;
  // count() tells an option given with an empty text from one left out: an empty --at still
  // reaches ParseAtText and is refused.
  if (o.At->count() > 0) {
    command.At = ParseAtText(o.AtText);
    if (!command.At) {
      return "--at wants NAME=VALUE pairs separated by commas, NAME G or T, each at most once, "
             "not '" + Echoed(o.AtText) + "'";
    }
  }
  if (o.Grid->count() > 0) {
    TGridParse grid = ParseGrid(o.GridText);
    if (grid.Error) return "--grid " + *grid.Error;
    command.Grid = std::move(grid.Grid);
  }
  if (o.Fit->count() > 0) {
    if (o.FitText.empty()) return "--fit-conditions wants a file name (- for standard input)";
    command.FitFile = o.FitText;
  }
  if (o.Tref->count() > 0) command.ReferenceTemperature = o.TrefText;
  for (const TCoefficientRow& row : kCoefficients) {
    const auto i = static_cast<std::size_t>(row.Id);
    if (o.Coefficients[i]->count() == 0) continue;
    // The fit over conditions finds alpha; it takes the others.
    const bool alpha = row.Id == TCoefficient::Alpha || row.Id == TCoefficient::AlphaPercent;
    // Relies on Matrix, At and FitFile having been set above. With --fit-conditions alone, an
    // alpha coefficient is refused and any other is taken; with no mode at all, every coefficient
    // is refused.
    if (!command.Matrix && !command.At && (alpha || !command.FitFile)) {
      return std::string(row.Option) + " needs --at or --matrix" +
             (alpha ? "" : " or --fit-conditions");
    }
    command.Coefficients[i] = o.CoefficientTexts[i];
  }
  return std::nullopt;
}

}  // namespace ketrano
