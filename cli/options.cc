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
    "merit (Voc, Isc, Pmax, FF, eta, Roc, Rsc) with the maximum power point (Vmp, Imp). Each\n"
    "value is read as the window reads its fields, with \".\" as the decimal separator; a\n"
    "parameter not given takes the window's start value.\n";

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
    "\nExit status: 0 done; 1 a run that ended in an error, a batch record that could not be\n"
    "read, or a file that could not be read or written; 2 bad usage; 128 + the signal's number\n"
    "for a batch stopped by SIGINT, SIGTERM or SIGHUP.\n";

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

std::string Joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) {
    text += (text.empty() ? "" : " ") + Echoed(argument);
  }
  return text;
}

}  // namespace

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

  TCommand command;
  command.Texts = StartTexts(TDecimalSeparator());  // the CLI reads "." always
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
  command.Mode = json ? TOutputMode::Json : csv ? TOutputMode::Csv : TOutputMode::Summary;
  return command;
}

}  // namespace ketrano
