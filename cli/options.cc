#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <vector>

#include "cli/batch_columns.h"
#include "cli/help_text.h"
#include "cli/message_text.h"
#include "cli/name_list.h"
#include "core/fit.h"
#include "ketrano/version.h"

namespace ketrano {

namespace {

// A side of --size: digits only, no sign, no blank; from_chars reports an overflow itself.
std::optional<int> PixelSide(std::string_view digits) {
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (value < 1 || value > kMaxPixels) return std::nullopt;
  return value;
}

// "--S": a parameter's option.
std::string OptionName(const TParameter& row) { return "--" + std::string(row.Symbol); }

// The fit's parameter of that symbol, if any.
std::optional<TFitParameter> FitParameterNamed(std::string_view name) {
  for (const TParameterId id : kFittedParameters) {
    if (ParameterRow(id).Symbol == name) return FitParameterOf(id);
  }
  return std::nullopt;
}

std::string Joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) {
    text += (text.empty() ? "" : " ") + Echoed(argument);
  }
  return text;
}

// The exact road's own options: --exact-only for a batch, the exact curve at a range of voltages
// or at those of a file, and the rows of the exact road that only the curve takes.
struct TExactRoadOptions {
  bool ExactOnlyFlag = false;
  std::string Range, File;
  CLI::Option* ExactOnly = nullptr;
  CLI::Option* Curve = nullptr;
  CLI::Option* CurveFile = nullptr;
  std::vector<CLI::Option*> Rows;  // by kCurveOnlyParameters
};

void AddExactRoadOptions(CLI::App& app, TCommand& command, TExactRoadOptions& o) {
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
  for (std::size_t i = 0; i < kCurveOnlyParameters.size(); ++i) {
    const TParameter& row = ParameterRow(kCurveOnlyParameters[i]);
    command.CurveTexts[i] = std::string(row.StartText);
    o.Rows.push_back(app.add_option(OptionName(row), command.CurveTexts[i],
                                    ParameterOptionHelp(row) + ", for --curve and --curve-file")
                         ->type_name("TEXT")
                         ->capture_default_str()
                         ->allow_extra_args(false));
  }
}

// The exact road's options as the command takes them, or why they cannot be used.
std::optional<TUsageError> TakeExactRoadOptions(const TExactRoadOptions& o, TCommand& command) {
  command.ExactOnly = o.ExactOnlyFlag;
  if (o.Curve->count() > 0) {
    std::variant<TVoltageRange, std::string> range = ParseVoltageRange(o.Range);
    if (auto* message = std::get_if<std::string>(&range)) return TUsageError{*message};
    command.Curve = std::get<TVoltageRange>(range);
  }
  if (o.CurveFile->count() > 0) {
    if (o.File.empty()) {
      return TUsageError{"--curve-file wants a file name (- for standard input)"};
    }
    command.CurveFile = o.File;
  }
  const bool curve = command.Curve || command.CurveFile;
  for (std::size_t i = 0; i < o.Rows.size(); ++i) {
    if (o.Rows[i]->count() > 0 && !curve) {
      return TUsageError{OptionName(ParameterRow(kCurveOnlyParameters[i])) +
                         " is taken by --curve and --curve-file alone"};
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<TFixedText> ParseFixedText(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view name = text.substr(0, equals);
  const std::optional<TFitParameter> parameter = FitParameterNamed(name);
  if (!parameter) return std::nullopt;
  return TFixedText{*parameter, std::string(text.substr(equals + 1))};
}

std::optional<TPixelSize> ParsePixelSize(std::string_view text) {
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
  command.Texts = StartTexts(TDecimalSeparator());  // the CLI reads "." always
  // The form's parameters, by their places in command.Texts.
  std::vector<CLI::Option*> parameterOptions;
  for (std::size_t i = 0; i < command.Texts.size(); ++i) {
    const TParameter& row = ParameterRow(kFormParameters[i]);
    parameterOptions.push_back(
        app.add_option(OptionName(row), command.Texts[i], ParameterOptionHelp(row))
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
  auto* sizeOption =
      app.add_option("--size", size, "size of the PNG in pixels, each side 1 to 16384")
          ->type_name("WxH")
          ->capture_default_str()
          ->needs(pngOption);
  auto* batchOption =
      app.add_option("--batch", batch, "run one cell per CSV row of FILE (- for standard input)")
          ->type_name("FILE");
  for (CLI::Option* excluded : parameterOptions) batchOption->excludes(excluded);
  batchOption->excludes(jsonFlag)->excludes(csvFlag)->excludes(pngOption)->excludes(sizeOption);
  bool exact = false;
  auto* exactFlag =
      app.add_flag("--exact", exact,
                   "also the cell's exact " + Listed(NamesOf(kExactFigures), ", ", " and ") +
                       ", from its continuous curve");
  exactFlag->excludes(csvFlag);
  std::string fit;
  std::vector<std::string> fixTexts;
  std::vector<std::string> givenOptions;
  for (const TParameterId id : kFormParameters) {
    const TParameter& row = ParameterRow(id);
    if ((row.Roads & kFitRoad) && row.FitRole == TFitRole::Given) {
      givenOptions.push_back(OptionName(row));
    }
  }
  const std::vector<std::string> fitted = SymbolsOf(kFittedParameters);
  auto* fitOption =
      app.add_option("--fit", fit,
                     "fit " + Listed(fitted, ", ", " and ") +
                         " to the measured curve in FILE (- for standard input), with " +
                         Listed(givenOptions, ", ", " and ") + " given")
          ->type_name("FILE");
  app.add_option("--fix", fixTexts,
                 "hold a parameter of the fit (" + Listed(fitted, ", ", " or ") +
                     ") at a value; repeatable")
      ->type_name("NAME=VALUE")
      ->allow_extra_args(false)
      ->needs(fitOption);
  // The fit finds its fitted parameters: they are not given.
  for (std::size_t i = 0; i < parameterOptions.size(); ++i) {
    if (ParameterRow(kFormParameters[i]).FitRole == TFitRole::Fitted) {
      fitOption->excludes(parameterOptions[i]);
    }
  }
  fitOption->excludes(batchOption)->excludes(pngOption)->excludes(sizeOption)->excludes(exactFlag);
  TExactRoadOptions exactRoad;
  AddExactRoadOptions(app, command, exactRoad);
  exactRoad.ExactOnly->needs(batchOption)->excludes(exactFlag);
  for (CLI::Option* curve : {exactRoad.Curve, exactRoad.CurveFile}) {
    for (CLI::Option* other :
         {batchOption, fitOption, jsonFlag, csvFlag, pngOption, sizeOption, exactFlag}) {
      curve->excludes(other);
    }
  }

  try {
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
  if (batchOption->count() > 0) {
    if (batch.empty()) return TUsageError{"--batch wants a file name (- for standard input)"};
    command.Batch = batch;
  }
  if (pngOption->count() > 0) {
    if (png.empty()) return TUsageError{"--png wants a file name (- for standard output)"};
    if (png == kStandardStreamName && (json || csv)) {
      return TUsageError{"--png - and --" + std::string(json ? "json" : "csv") +
                         " cannot both write to standard output"};
    }
    command.Png = png;
    const auto pixels = ParsePixelSize(size);
    if (!pixels) {
      return TUsageError{"--size wants WxH in digits, each side 1 to " +
                         std::to_string(kMaxPixels) + " pixels, not '" + Echoed(size) + "'"};
    }
    command.Size = *pixels;
  }
  if (fitOption->count() > 0) {
    if (fit.empty()) return TUsageError{"--fit wants a file name (- for standard input)"};
    command.Fit = fit;
  }
  for (const std::string& text : fixTexts) {
    const std::optional<TFixedText> fixed = ParseFixedText(text);
    if (!fixed) {
      return TUsageError{"--fix wants NAME=VALUE with NAME one of " + Listed(fitted, ", ", ", ") +
                         ", not '" + text + "'"};
    }
    for (const TFixedText& earlier : command.Fixed) {
      if (earlier.Parameter == fixed->Parameter) {
        return TUsageError{"--fix " + std::string(FitParameterRow(fixed->Parameter).Symbol) +
                           " is given twice"};
      }
    }
    command.Fixed.push_back(*fixed);
  }
  if (std::optional<TUsageError> error = TakeExactRoadOptions(exactRoad, command)) {
    return *error;
  }
  command.Exact = exact;
  command.Mode = json ? TOutputMode::Json : csv ? TOutputMode::Csv : TOutputMode::Summary;
  return command;
}

}  // namespace ketrano
