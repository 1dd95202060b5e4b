/*
 * Turns the command line into one of three results: a command to run, a text to print, or a usage
 * error. ParseArguments first declares the options and which of them go together, then lets CLI11
 * fill local variables, and last checks what CLI11 cannot express, such as the form of a size or a
 * fixed parameter given twice. Nothing is opened or computed here, and the parameter values stay
 * texts. Problems come back as values, so main can choose the exit status from the type it
 * receives.
 */
#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <vector>

#include "cli/message_text.h"
#include "ketrano/version.h"

namespace ketrano {

namespace {

constexpr const char* kDescription =
    "Computes the current-voltage characteristic of a one-diode solar cell and its figures of\n"
    "merit (Voc, Isc, Pmax, FF, eta, Roc, Rsc) with the maximum power point (Vmp, Imp), or\n"
    "fits the cell's parameters to a measured curve (--fit). Each value is read as the window\n"
    "reads its fields, with \".\" as the decimal separator; a parameter not given takes the\n"
    "window's start value.\n";

constexpr const char* kFooter =
    "\nExamples:\n"
    "  ketrano-cli --S 1 --Jph 0.03                 a short summary of one cell\n"
    "  ketrano-cli --Rs 0.5 --json                  every progress value, point and result as "
    "JSON\n"
    "  ketrano-cli --T 350 --csv > curve.csv        the accepted points as CSV\n"
    "  ketrano-cli --S 243 --png curve.png --size 800x642\n"
    "                                               the window's chart as a PNG file (- for\n"
    "                                               standard output)\n"
    "  ketrano-cli --batch cells.csv > results.csv  one cell per row (header: "
    "S,Jo,Jph,Rs,Rsh,n,T,\n"
    "                                               any order, missing columns take start "
    "values);\n"
    "                                               - reads the batch from standard input\n"
    "  ketrano-cli --S 243 --exact                  the exact Voc, Isc, Pmax, FF, eta, Vmp, Imp\n"
    "                                               as well\n"
    "  ketrano-cli --fit curve.txt --S 4 --T 298    Jo, Jph, Rs, Rsh and n of a measured curve\n"
    "                                               (two columns, V [V] and I [A], either sign)\n"
    "  ketrano-cli --fit dark.txt --fix Jph=0       with Jph held at 0\n"
    "\nExit status: 0 done; 1 a run that ended in an error, a batch record that could not be\n"
    "read, a fit that failed or did not converge, or a file that could not be read or written;\n"
    "2 bad usage; 128 + the signal's number for a batch stopped by SIGINT, SIGTERM or SIGHUP.\n";

// A side of --size: digits only, no sign, no blank; from_chars reports an overflow itself.
std::optional<int> PixelSide(std::string_view digits) {
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  int value = 0;
  // A number too large for int comes back as an error in `error`, so the range check below sees
  // only values that were really parsed.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (value < 1 || value > kMaxPixels) return std::nullopt;
  return value;
}

std::string Joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) {
    // Each argument is cut on its own, so one very long argument cannot push the others out of the
    // message.
    text += (text.empty() ? "" : " ") + Echoed(argument);
  }
  return text;
}

}  // namespace

// Splits at the first "=", so "Jph=0" gives the parameter Jph and the text "0". The name must
// match exactly, case included, and the value is not examined: "Rs=" yields an empty text. The
// index of the name becomes the enum value, so kFitParameterNames must keep the order of
// TFitParameter.
std::optional<TFixedText> ParseFixedText(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view name = text.substr(0, equals);
  for (std::size_t j = 0; j < kFitParameterNames.size(); ++j) {
    if (name == kFitParameterNames[j]) {
      return TFixedText{static_cast<TFitParameter>(j), std::string(text.substr(equals + 1))};
    }
  }
  return std::nullopt;
}

// Splits at the first "x": "800x642" gives 800 and 642. In "800x642x1" the second side would be
// "642x1", which PixelSide refuses because of the letter, and "800x" fails on its empty side.
std::optional<TPixelSize> ParsePixelSize(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto width = PixelSide(text.substr(0, x));
  const auto height = PixelSide(text.substr(x + 1));
  if (!width || !height) return std::nullopt;
  return TPixelSize{*width, *height};
}

TParsedArguments ParseArguments(int argc, const char* const* argv) {
  CLI::App app{kDescription, "ketrano-cli"};
  app.footer(kFooter);
  // Unknown arguments are gathered (in their order) and reported below, not by CLI11.
  app.allow_extras();
  const std::string version = std::string("ketrano-cli ") + kVersion;
  app.set_version_flag("--version", version, "print the version and exit");

  // CLI11 keeps references to the variables bound below and writes to them during parse, so they
  // must stay in place until then; Texts must not be resized once its elements are bound.
  TCommand command;
  command.Texts = StartTexts(TDecimalSeparator());  // the CLI reads "." always
  // Matched by index with kParameterNames and command.Texts, so all three must keep the same
  // order.
  const char* const descriptions[] = {"cell area S [cm^2]",
                                      "saturation current density Jo [A/cm^2]",
                                      "photocurrent density Jph [A/cm^2]",
                                      "series resistance Rs [ohm]",
                                      "shunt resistance Rsh [ohm]",
                                      "ideality factor n",
                                      "temperature T [K]"};
  std::vector<CLI::Option*> parameterOptions;
  for (std::size_t i = 0; i < command.Texts.size(); ++i) {
    parameterOptions.push_back(
        app.add_option("--" + std::string(kParameterNames[i]), command.Texts[i], descriptions[i])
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
  // An exclusion in CLI11 works in both directions, so each pair is declared once, from either
  // side.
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
  // A batch takes its cells from the rows of its file, so a parameter on the command line is an
  // error instead of being silently ignored.
  for (CLI::Option* excluded : parameterOptions) batchOption->excludes(excluded);
  batchOption->excludes(jsonFlag)->excludes(csvFlag)->excludes(pngOption)->excludes(sizeOption);
  bool exact = false;
  auto* exactFlag = app.add_flag(
      "--exact", exact,
      "also the cell's exact Voc, Isc, Pmax, FF, eta, Vmp and Imp, from its continuous curve");
  exactFlag->excludes(csvFlag);
  std::string fit;
  std::vector<std::string> fixTexts;
  auto* fitOption =
      app.add_option("--fit", fit,
                     "fit Jo, Jph, Rs, Rsh and n to the measured curve in FILE (- for standard "
                     "input), with --S and --T given")
          ->type_name("FILE");
  app.add_option("--fix", fixTexts,
                 "hold a parameter of the fit (Jo, Jph, Rs, Rsh or n) at a value; repeatable")
      ->type_name("NAME=VALUE")
      ->allow_extra_args(false)
      ->needs(fitOption);
  // S and T are the fit's given values; the other five are what it finds.
  for (std::size_t i = 1; i + 1 < parameterOptions.size(); ++i) {
    fitOption->excludes(parameterOptions[i]);
  }
  fitOption->excludes(batchOption)->excludes(pngOption)->excludes(sizeOption)->excludes(exactFlag);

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
  // count() tells an option that was given from one left out, which the string alone cannot: an
  // explicit empty name and an absent option both leave it empty.
  if (batchOption->count() > 0) {
    if (batch.empty()) return TUsageError{"--batch wants a file name (- for standard input)"};
    command.Batch = batch;
  }
  if (pngOption->count() > 0) {
    if (png.empty()) return TUsageError{"--png wants a file name (- for standard output)"};
    // The two strings "-" and a text mode would mix image bytes with text in one stream. Without
    // --json or --csv, "--png -" is accepted, and RunCellMode then leaves out the summary.
    if (png == kStandardStreamName && (json || csv)) {
      return TUsageError{"--png - and --" + std::string(json ? "json" : "csv") +
                         " cannot both write to standard output"};
    }
    command.Png = png;
    // The size is parsed only with --png, which --size needs anyway; when --size is absent, the
    // default "400x321" goes through the same check.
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
  // Runs only for a fit, since --fix needs --fit; otherwise the list is empty.
  for (const std::string& text : fixTexts) {
    const std::optional<TFixedText> fixed = ParseFixedText(text);
    if (!fixed) {
      return TUsageError{"--fix wants NAME=VALUE with NAME one of Jo, Jph, Rs, Rsh, n, not '" +
                         text + "'"};
    }
    // A repeated name is refused even when both values agree, so command.Fixed holds at most one
    // entry per parameter and no rule for which one wins is needed.
    for (const TFixedText& earlier : command.Fixed) {
      if (earlier.Parameter == fixed->Parameter) {
        return TUsageError{"--fix " +
                           std::string(kFitParameterNames[static_cast<int>(fixed->Parameter)]) +
                           " is given twice"};
      }
    }
    command.Fixed.push_back(*fixed);
  }
  command.Exact = exact;
  // The flags exclude each other, so at most one is set here and the order of the tests does not
  // matter; with neither, the summary is the default.
  command.Mode = json ? TOutputMode::Json : csv ? TOutputMode::Csv : TOutputMode::Summary;
  return command;
}

}  // namespace ketrano
