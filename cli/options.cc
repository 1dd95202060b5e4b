/*
 * Turns the command line into a filled TCommand, a TInformation with text to print, or a
 * TUsageError with the reason. ParseArguments registers the options on a CLI11 app, bound to its
 * local variables and to the command's own texts, and lets CLI11 enforce which options need or
 * exclude one another. After the parse it checks names, sizes, repeats and the use of the standard
 * streams itself, and the first check that fails gives the message. The lists of parameters,
 * figures and models in the help come from the tables, so they follow a change there.
 */
#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <charconv>
#include <span>
#include <stdexcept>
#include <vector>

#include "cli/batch_columns.h"
#include "cli/help_text.h"
#include "cli/message_text.h"
#include "cli/name_list.h"
#include "core/fit.h"
#include "formats/curve_headings.h"
#include "formats/curve_units.h"
#include "ketrano/version.h"

namespace ketrano {

namespace {

// A side of --size: digits only, no sign, no blank; from_chars reports an overflow itself.
std::optional<int> PixelSide(std::string_view digits) {
  // The digit test comes first because from_chars would take a minus sign. Leading zeros pass:
  // "0400" is 400, while "0" fails the range test below.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // `end` must reach the last digit, so that no part of the text is dropped unnoticed.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (value < 1 || value > kMaxPixels) return std::nullopt;
  return value;
}

// "--S": a parameter's option.
std::string OptionName(const TParameter& row) { return "--" + std::string(row.Symbol); }

// The fit's parameter of that symbol, if any.
std::optional<TFitParameter> FitParameterNamed(std::string_view name) {
  for (const TParameterId id : kFittedParameters) {
    // The comparison is exact, case included: "rs" does not name Rs.
    if (ParameterRow(id).Symbol == name) return FitParameterOf(id);
  }
  return std::nullopt;
}

// The rows a model holds unless the fit is asked to free them (--free): n2.
std::vector<TParameterId> HeldRows() {
  std::vector<TParameterId> ids;
  for (const TParameterId id : kFittedParameters) {
    if (ParameterRow(id).FitRole == TFitRole::HeldUnlessFreed) ids.push_back(id);
  }
  return ids;
}

// In the table's order, which matters: ParseArguments takes the first name as the default of
// --model.
std::vector<std::string> ModelNames() {
  std::vector<std::string> names;
  for (const TDiodeModelRow& row : kDiodeModels) names.emplace_back(row.Name);
  return names;
}

// "one-diode: Jo, Jph, Rs, Rsh and n; two-diode: also J02 and n2": what each model fits, each
// after the first naming what it adds to it.
std::string ModelParameters() {
  std::string text;
  // The table's first model is the baseline. A later model lists only the variables that are not
  // among these, so a variable which it lacks would not show in the text.
  const std::span<const TParameterId> first = kDiodeModels.front().Variables;
  for (const TDiodeModelRow& row : kDiodeModels) {
    if (!text.empty()) text += "; ";
    text.append(row.Name).append(": ");
    if (row.Model == kDiodeModels.front().Model) {
      text += Listed(SymbolsOf(first), ", ", " and ");
    } else {
      std::vector<TParameterId> added;
      for (const TParameterId id : row.Variables) {
        if (std::ranges::find(first, id) == first.end()) added.push_back(id);
      }
      text += "also " + Listed(SymbolsOf(added), ", ", " and ");
    }
  }
  return text;
}

std::string Joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) {
    // Each argument is cleaned and cut by itself, so a very long one cannot push the others out of
    // the message.
    text += (text.empty() ? "" : " ") + Echoed(argument);
  }
  return text;
}

// The exact road's own options: --exact-only for a batch, the exact curve at a range of voltages
// or at those of a file.
struct TExactRoadOptions {
  // The app writes into these members while it parses, so the struct must stay in place until the
  // parse is done. The pointers belong to the app and serve to state exclusions and to ask whether
  // an option was given.
  bool ExactOnlyFlag = false;
  std::string Range, File;
  CLI::Option* ExactOnly = nullptr;
  CLI::Option* Curve = nullptr;
  CLI::Option* CurveFile = nullptr;
};

// Only the exclusion between the two curve options is set here; those against the other options
// follow in ParseArguments, where their pointers are known.
void AddExactRoadOptions(CLI::App& app, TExactRoadOptions& o) {
  o.ExactOnly = app.add_flag("--exact-only", o.ExactOnlyFlag,
                             "with --batch: the exact road alone, no run: the columns " +
                                 Listed(SymbolsOf(kExactParameters), ", ", ", ") + " in; " +
                                 Listed(NamesOf(kExactOnlyFigures), ", ", ", ") +
                                 " and the error out");
  o.Curve = app.add_option("--curve", o.Range,
                           "print the cell's exact curve as CSV, voltage_V,current_A, at START, "
                           "START+STEP, ... up to STOP")
                ->type_name("START:STOP:STEP");
  o.CurveFile = app.add_option("--curve-file", o.File,
                               "the same at the voltages in FILE, one a line (- for standard "
                               "input)")
                    ->type_name("FILE");
  o.Curve->excludes(o.CurveFile);
}

// The exact road's options as the command takes them, or why they cannot be used.
std::optional<TUsageError> TakeExactRoadOptions(const TExactRoadOptions& o, TCommand& command) {
  command.ExactOnly = o.ExactOnlyFlag;
  // count() tells whether the option was given, whatever its text, so an empty range goes to
  // ParseVoltageRange and is not mistaken for no option.
  if (o.Curve->count() > 0) {
    std::variant<TVoltageRange, std::string> range = ParseVoltageRange(o.Range);
    // The variant holds either the range or the reason it was refused, and the reason becomes the
    // usage error as it is.
    if (auto* message = std::get_if<std::string>(&range)) return TUsageError{*message};
    command.Curve = std::get<TVoltageRange>(range);
  }
  if (o.CurveFile->count() > 0) {
    if (o.File.empty()) {
      return TUsageError{"--curve-file wants a file name (- for standard input)"};
    }
    command.CurveFile = o.File;
  }
  return std::nullopt;
}

}  // namespace

std::optional<TFixedText> ParseFixedText(std::string_view text) {
  // Splits at the first "=": "Rs=0.5" gives Rs and the text "0.5". The value is not read as a
  // number here, so "Rs=" passes with an empty text, and a later "=" stays part of the value.
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view name = text.substr(0, equals);
  const std::optional<TFitParameter> parameter = FitParameterNamed(name);
  if (!parameter) return std::nullopt;
  return TFixedText{*parameter, std::string(text.substr(equals + 1))};
}

bool FitsMany(const TCommand& command) {
  // Either several files or one file split by a curve column makes the run a fit of many, even if
  // that column turns out to name a single curve.
  return !command.MoreFits.empty() || command.Reading.CurveColumn.has_value();
}

std::optional<TPixelSize> ParsePixelSize(std::string_view text) {
  // Splits at the first "x": "400x321" gives 400 and 321. In "4x5x6" the second side is "5x6",
  // which PixelSide refuses, as it does an empty side.
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto width = PixelSide(text.substr(0, x));
  const auto height = PixelSide(text.substr(x + 1));
  if (!width || !height) return std::nullopt;
  return TPixelSize{*width, *height};
}

TParsedArguments ParseArguments(int argc, const char* const* argv) {
  CLI::App app{HelpDescription(), "ketrano-cli"};
  app.footer(HelpFooter());
  // Unknown arguments are gathered (in their order) and reported below, not by CLI11.
  app.allow_extras();
  const std::string version = std::string("ketrano-cli ") + kVersion;
  app.set_version_flag("--version", version, "print the version and exit");

  TCommand command;
  // The start texts must be in place before the options are added: capture_default_str copies the
  // bound text at that moment for the help, and a parameter that is not given keeps its start
  // text.
  command.Texts = StartRowTexts(TDecimalSeparator());  // the CLI reads "." always
  // Every row's option, by TParameterId.
  std::vector<CLI::Option*> parameterOptions;
  // The pointers are pushed in table order but looked up by row.Id further down, so kParameters
  // must list its rows in the order of their ids.
  for (const TParameter& row : kParameters) {
    parameterOptions.push_back(
        app.add_option(OptionName(row), command.Texts[static_cast<std::size_t>(row.Id)],
                       ParameterOptionHelp(row))
            ->type_name("TEXT")
            ->capture_default_str()
            ->allow_extra_args(false));
  }
  bool json = false, csv = false;
  std::string png, size = "400x321", batch;
  auto* jsonFlag = app.add_flag(
      "--json", json, "print one JSON object with every progress value, point and result");
  auto* csvFlag =
      app.add_flag("--csv", csv, "print the accepted points as CSV: voltage_V,current_A,power_W");
  jsonFlag->excludes(csvFlag);
  auto* pngOption =
      app.add_option("--png", png,
                     "draw the window's chart into a PNG file (- for standard output)")
          ->type_name("FILE");
  // The default text does not count as the option being given, so --png is demanded only when the
  // user writes --size.
  auto* sizeOption =
      app.add_option("--size", size, "size of the PNG in pixels, each side 1 to 16384")
          ->type_name("WxH")
          ->capture_default_str()
          ->needs(pngOption);
  auto* batchOption =
      app.add_option("--batch", batch, "run one cell per CSV row of FILE (- for standard input)")
          ->type_name("FILE");
  // CLI11 records an exclusion on both options, so each pair needs stating once, from either side.
  for (CLI::Option* excluded : parameterOptions) batchOption->excludes(excluded);
  batchOption->excludes(jsonFlag)->excludes(csvFlag)->excludes(pngOption)->excludes(sizeOption);
  bool exact = false;
  auto* exactFlag =
      app.add_flag("--exact", exact,
                   "also the cell's exact " + Listed(NamesOf(kExactFigures), ", ", " and ") +
                       ", from its continuous curve; a module (--Ns, --Np other than 1) or a "
                       "second diode (--J02 other than 0) gets these alone, since the stepping "
                       "sweep models one cell with one diode");
  exactFlag->excludes(csvFlag);
  std::vector<std::string> fits;
  std::vector<std::string> fixTexts, freeTexts;
  std::vector<std::string> givenOptions;
  for (const TParameter& row : kParameters) {
    // Rows that the fit uses but does not find itself. The list only feeds the help text of --fit;
    // the exclusions are set further down.
    if ((row.Roads & kFitRoad) && row.FitRole == TFitRole::Given) {
      givenOptions.push_back(OptionName(row));
    }
  }
  const std::vector<std::string> fitted = SymbolsOf(kFittedParameters);
  // Bound to a vector and left without a limit on extra arguments, so "--fit a.csv b.csv" takes
  // both files, as does repeating the option.
  auto* fitOption =
      app.add_option("--fit", fits,
                     "fit the model's parameters (" + ModelParameters() +
                         ") to the measured curve in FILE (- for standard input), with " +
                         Listed(givenOptions, ", ", " and ") +
                         " given; several curves give one row each")
          ->type_name("FILE");
  // allow_extra_args(false) makes each --fix take one value. Without it the vector would also
  // swallow the plain arguments that follow, and they would not be reported as unexpected.
  app.add_option("--fix", fixTexts,
                 "hold a parameter of the fit (" + Listed(fitted, ", ", " or ") +
                     ") at a value; repeatable")
      ->type_name("NAME=VALUE")
      ->allow_extra_args(false)
      ->needs(fitOption);
  const std::vector<std::string> models = ModelNames();
  std::string model = models.front();
  app.add_option("--model", model,
                 "the model the fit takes: " + Listed(models, ", ", " or "))
      ->type_name("NAME")
      ->capture_default_str()
      ->allow_extra_args(false)
      ->needs(fitOption);
  // The parameters a fit holds unless freed: its model's, and Jph of a dark curve.
  std::vector<TParameterId> held = HeldRows();
  // Jph goes in by hand because its role in the table is not HeldUnlessFreed: it is held for a
  // dark curve only. The list serves the help text here and the check of --free below.
  held.insert(held.begin(), TParameterId::Jph);
  std::string heldText;
  for (const TParameterId id : held) {
    const TParameter& row = ParameterRow(id);
    if (!heldText.empty()) heldText += ", ";
    heldText += row.Symbol;
    heldText += " at ";
    heldText += id == TParameterId::Jph ? std::string_view("0 for a dark curve") : row.StartText;
  }
  app.add_option("--free", freeTexts,
                 "let the fit move a parameter it holds (" + heldText + "); repeatable")
      ->type_name("NAME")
      ->allow_extra_args(false)
      ->needs(fitOption);
  std::string columns, units, curveColumn;
  bool decimalComma = false;
  auto* columnsOption =
      app.add_option("--columns", columns,
                     "the voltage's and the current's columns of the measured curve, by number "
                     "or heading: V,I or 1,3")
          ->type_name("V,I")
          ->needs(fitOption);
  auto* unitsOption =
      app.add_option("--units", units,
                     "the units of the voltage and the current: mV,mA or V,mA/cm2 (per cm², "
                     "times S)")
          ->type_name("V,I")
          ->needs(fitOption);
  app.add_flag("--decimal-comma", decimalComma,
               "read a comma as the decimal mark on every line of the measured curve")
      ->needs(fitOption);
  auto* curveOption =
      app.add_option("--curve-column", curveColumn,
                     "the column naming each row's curve, by number or heading: one row per "
                     "curve, with its own S, T and G from columns so headed")
          ->type_name("NAME")
          ->needs(fitOption);
  // The fit finds its fitted parameters: they are not given.
  for (const TParameter& row : kParameters) {
    if (!IsFitted(row.FitRole)) continue;
    fitOption->excludes(parameterOptions[static_cast<std::size_t>(row.Id)]);
  }
  fitOption->excludes(batchOption)->excludes(pngOption)->excludes(sizeOption)->excludes(exactFlag);
  TExactRoadOptions exactRoad;
  AddExactRoadOptions(app, exactRoad);
  // As --exact-only needs --batch, whatever --batch excludes is shut out with it and is not listed
  // again.
  exactRoad.ExactOnly->needs(batchOption)->excludes(exactFlag);
  for (CLI::Option* curve : {exactRoad.Curve, exactRoad.CurveFile}) {
    for (CLI::Option* other :
         {batchOption, fitOption, jsonFlag, csvFlag, pngOption, sizeOption, exactFlag}) {
      curve->excludes(other);
    }
  }
  // The translation takes one cell with one diode, the seven; --at's G is eta's light.
  TConditionsOptions conditions;
  AddConditionsOptions(app, conditions);
  for (CLI::Option* road : {conditions.At, conditions.Matrix}) {
    for (CLI::Option* other : {batchOption, fitOption, pngOption, sizeOption, exactFlag,
                               exactRoad.ExactOnly, exactRoad.Curve, exactRoad.CurveFile}) {
      road->excludes(other);
    }
    for (const TParameterId id : kBeyondFormParameters) {
      road->excludes(parameterOptions[static_cast<std::size_t>(id)]);
    }
  }
  // --matrix is left out here because CSV is its own output unless --json is given.
  conditions.At->excludes(csvFlag);
  // The fit over conditions: the given rows S, Ns and Np, T_ref by --Tref.
  for (CLI::Option* other : {batchOption, fitOption, pngOption, sizeOption, exactFlag, csvFlag,
                             exactRoad.ExactOnly, exactRoad.Curve, exactRoad.CurveFile}) {
    conditions.Fit->excludes(other);
  }
  for (const TParameter& row : kParameters) {
    // T is kept out by its id, whatever its role, so that --Tref remains the one way to set the
    // temperature.
    const bool given = row.FitRole == TFitRole::Given && row.Id != TParameterId::T;
    if (!given) conditions.Fit->excludes(parameterOptions[static_cast<std::size_t>(row.Id)]);
  }

  try {
    // Fills the bound variables and checks the needs and exclusions set above. Before this call
    // the variables hold their defaults and each count() is 0.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return TInformation{app.help()};
  } catch (const CLI::CallForAllHelp&) {
    return TInformation{app.help()};
  } catch (const CLI::CallForVersion&) {
    return TInformation{version + "\n"};
  } catch (const CLI::ParseError& error) {
    return TUsageError{error.what()};
  }
  if (const std::vector<std::string> extras = app.remaining(); !extras.empty()) {
    return TUsageError{"not expected: " + Joined(extras)};
  }
  if (auto message = TakeConditionsOptions(conditions, command.Conditions)) {
    return TUsageError{std::move(*message)};
  }
  // The cell that --at and --matrix carry to other conditions is the reference cell: where --T
  // is not given, its T_ref is the standard test temperature, not the form's start text.
  const std::size_t t = static_cast<std::size_t>(TParameterId::T);
  // Must follow TakeConditionsOptions, which fills the conditions tested here. count() is asked
  // because a --T given with the same text as the default must still be kept.
  if ((command.Conditions.At || command.Conditions.Matrix) && parameterOptions[t]->count() == 0) {
    command.Texts[t] = ReferenceTemperatureText();
  }
  if (batchOption->count() > 0) {
    if (batch.empty()) return TUsageError{"--batch wants a file name (- for standard input)"};
    command.Batch = batch;
  }
  if (pngOption->count() > 0) {
    if (png.empty()) return TUsageError{"--png wants a file name (- for standard output)"};
    // A PNG on standard output would be mixed with the JSON or CSV text. With a file name, --png
    // goes together with either.
    if (png == kStandardStreamName && (json || csv)) {
      return TUsageError{"--png - and --" + std::string(json ? "json" : "csv") +
                         " cannot both write to standard output"};
    }
    command.Png = png;
    // --size is read only along with --png; without the option this parses the default "400x321".
    const auto pixels = ParsePixelSize(size);
    if (!pixels) {
      return TUsageError{"--size wants WxH in digits, each side 1 to " +
                         std::to_string(kMaxPixels) + " pixels, not '" + Echoed(size) + "'"};
    }
    command.Size = *pixels;
  }
  if (fitOption->count() > 0) {
    // An empty name anywhere in the list refuses the whole command, not just that curve.
    if (fits.empty() || std::ranges::any_of(fits, &std::string::empty)) {
      return TUsageError{"--fit wants a file name (- for standard input)"};
    }
    // Standard input can be read through only once, so a second "-" would find nothing left.
    if (std::ranges::count(fits, std::string(kStandardStreamName)) > 1) {
      return TUsageError{"--fit reads standard input (-) once only"};
    }
    // The first file goes into Fit and the others into MoreFits: "--fit a.csv b.csv c.csv" leaves
    // b.csv and c.csv there, which makes FitsMany true.
    command.Fit = fits.front();
    command.MoreFits.assign(fits.begin() + 1, fits.end());
  }
  try {
    // Each choice is parsed only when given, so otherwise command.Reading keeps its own defaults.
    if (columnsOption->count() > 0) command.Reading.Columns = ParseColumnChoice(columns);
    if (unitsOption->count() > 0) {
      const TUnitChoice choice = ParseUnitChoice(units);
      command.Reading.VoltageUnit = choice.Voltage;
      command.Reading.CurrentUnit = choice.Current;
    }
    if (curveOption->count() > 0) command.Reading.CurveColumn = ParseColumnRef(curveColumn);
  } catch (const std::invalid_argument& error) {  // EColumnChoiceError, EUnitChoiceError
    return TUsageError{error.what()};
  }
  command.Reading.DecimalComma = decimalComma;
  for (const std::string& text : fixTexts) {
    const std::optional<TFixedText> fixed = ParseFixedText(text);
    if (!fixed) {
      return TUsageError{"--fix wants NAME=VALUE with NAME one of " + Listed(fitted, ", ", ", ") +
                         ", not '" + text + "'"};
    }
    // Repeats are found by parameter and not by text, so "Rs=1" followed by "Rs=2" is refused too.
    for (const TFixedText& earlier : command.Fixed) {
      if (earlier.Parameter == fixed->Parameter) {
        return TUsageError{"--fix " + std::string(FitParameterRow(fixed->Parameter).Symbol) +
                           " is given twice"};
      }
    }
    command.Fixed.push_back(*fixed);
  }
  // Looked up whether or not --model was given; the default is a name from the same table.
  const std::optional<TDiodeModel> chosen = DiodeModelNamed(model);
  if (!chosen) {
    return TUsageError{"--model wants " + Listed(models, ", ", " or ") + ", not '" +
                       Echoed(model) + "'"};
  }
  command.Model = *chosen;
  for (const std::string& text : freeTexts) {
    const auto named = std::ranges::find(held, text, [](TParameterId id) {
      return ParameterRow(id).Symbol;
    });
    if (named == held.end()) {
      return TUsageError{"--free wants " + Listed(SymbolsOf(held), ", ", " or ") + ", not '" +
                         Echoed(text) + "'"};
    }
    // Freed is indexed by fit parameter, not by table row, hence the conversion. It is
    // dereferenced without a test, so a row added to `held` must have a fit parameter.
    const auto j = static_cast<std::size_t>(*FitParameterOf(*named));
    if (command.Freed[j]) {
      return TUsageError{"--free " + std::string(ParameterRow(*named).Symbol) +
                         " is given twice"};
    }
    command.Freed[j] = true;
  }
  // Runs once both lists are complete, so the conflict is found in whichever order the two options
  // were written.
  for (const TFixedText& fixed : command.Fixed) {
    if (command.Freed[static_cast<std::size_t>(fixed.Parameter)]) {
      return TUsageError{"--fix and --free " +
                         std::string(FitParameterRow(fixed.Parameter).Symbol) +
                         " cannot both be given"};
    }
  }
  if (std::optional<TUsageError> error = TakeExactRoadOptions(exactRoad, command)) {
    return *error;
  }
  command.Exact = exact;
  // CLI11 has already refused --json together with --csv, so at most one of the flags is set here.
  command.Mode = json ? TOutputMode::Json : csv ? TOutputMode::Csv : TOutputMode::Summary;
  return command;
}

}  // namespace ketrano
