// ketrano-cli: the characteristic of one cell, or of a batch of cells, computed without a window.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "batch.h"
#include "csv_text.h"
#include "run_report.h"
#ifdef KETRANO_CLI_PNG
#include "chart_png.h"
#endif

namespace {

using namespace ketrano;

constexpr const char* kDescription =
    "Computes the current-voltage characteristic of a one-diode solar cell and its figures of\n"
    "merit (Voc, Isc, Pmax, FF, eta, Roc, Rsc). Each value is read as the window reads its\n"
    "fields, with \".\" as the decimal separator; a parameter not given takes the window's\n"
    "start value.\n";

constexpr const char* kExamples =
    "\nExamples:\n"
    "  ketrano-cli --S 1 --Jph 0.03                 a short summary of one cell\n"
    "  ketrano-cli --Rs 0.5 --json                  every progress value, point and result as JSON\n"
    "  ketrano-cli --T 350 --csv > curve.csv        the accepted points as CSV\n"
    "  ketrano-cli --S 243 --png curve.png --size 800x642\n"
    "                                               the window's chart as a PNG file\n"
    "  ketrano-cli --batch cells.csv > results.csv  one cell per row (header: S,Jo,Jph,Rs,Rsh,n,T,\n"
    "                                               any order, missing columns take start values);\n"
    "                                               - reads the batch from standard input\n";

// A progress bar on stderr, drawn only on a terminal and only once a batch has run a moment.
class TProgressBar {
 public:
  TProgressBar() : Start_(std::chrono::steady_clock::now()), Enabled_(isatty(STDERR_FILENO)) {}
  ~TProgressBar() {
    if (Drawn_) std::fputc('\n', stderr);
  }
  void operator()(std::size_t done, std::size_t total) {
    if (!Enabled_ || total == 0) return;
    if (!Drawn_ && std::chrono::steady_clock::now() - Start_ < std::chrono::milliseconds(500)) return;
    constexpr int kWidth = 40;
    const int filled = static_cast<int>(kWidth * done / total);
    std::fprintf(stderr, "\r[%s%s] %zu/%zu", std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, ' ').c_str(), done, total);
    std::fflush(stderr);
    Drawn_ = true;
  }

 private:
  std::chrono::steady_clock::time_point Start_;
  bool Enabled_;
  bool Drawn_ = false;
};

int RunBatchMode(const std::string& path) {
  std::string input;
  if (path == "-") {
    input.assign(std::istreambuf_iterator<char>(std::cin), {});
  } else {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      std::cerr << "ketrano-cli: cannot read " << path << "\n";
      return 1;
    }
    input.assign(std::istreambuf_iterator<char>(file), {});
  }
  try {
    TProgressBar bar;
    TBatchOptions options;
    options.Progress = [&bar](std::size_t done, std::size_t total) { bar(done, total); };
    const std::string output = RunBatch(input, options);
    std::cout << output;
  } catch (const EBatchError& error) {
    std::cerr << "ketrano-cli: " << error.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{kDescription, "ketrano-cli"};
  app.footer(kExamples);
  TParameterTexts texts;
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = std::string(kStartTexts[i]);
  const char* const descriptions[] = {
      "cell area S [cm^2]", "saturation current density Jo [A/cm^2]",
      "photocurrent density Jph [A/cm^2]", "series resistance Rs [ohm]",
      "shunt resistance Rsh [ohm]", "ideality factor n", "temperature T [K]"};
  std::vector<CLI::Option*> parameterOptions;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    parameterOptions.push_back(
        app.add_option("--" + std::string(kParameterNames[i]), texts[i], descriptions[i])
            ->type_name("TEXT")
            ->capture_default_str()
            ->allow_extra_args(false));
  }
  bool json = false, csv = false;
  std::string png, size = "400x321", batch;
  auto* jsonFlag = app.add_flag("--json", json, "print one JSON object with every progress value, point and result");
  auto* csvFlag = app.add_flag("--csv", csv, "print the accepted points as CSV: voltage_V,current_A,power_W");
  jsonFlag->excludes(csvFlag);
  auto* pngOption = app.add_option("--png", png, "draw the window's chart into a PNG file")->type_name("FILE");
  auto* sizeOption = app.add_option("--size", size, "size of the PNG in pixels")
                         ->type_name("WxH")
                         ->capture_default_str()
                         ->needs(pngOption);
  auto* batchOption = app.add_option("--batch", batch, "run one cell per CSV row of FILE (- for standard input)")
                          ->type_name("FILE");
  for (CLI::Option* excluded : parameterOptions) batchOption->excludes(excluded);
  batchOption->excludes(jsonFlag)->excludes(csvFlag)->excludes(pngOption)->excludes(sizeOption);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "ketrano-cli: " << e.what() << " (see --help)\n";
    return 2;
  }

  if (!batch.empty()) return RunBatchMode(batch);

  int width = 0, height = 0;
  if (!png.empty()) {
    char x = 0, rest = 0;
    if (std::sscanf(size.c_str(), "%d%c%d%c", &width, &x, &height, &rest) != 3 || x != 'x' ||
        width < 16 || height < 16 || width > 10000 || height > 10000) {
      std::cerr << "ketrano-cli: --size wants WxH, 16 to 10000 pixels each (see --help)\n";
      return 2;
    }
  }

  const TRunReport report = RunCell(texts, ".");
  if (json) {
    std::cout << ToJson(report) << "\n";
  } else if (csv) {
    std::cout << PointsCsv(report.Points);
  } else {
    std::cout << ToSummary(report);
  }
  if (!png.empty()) {
#ifdef KETRANO_CLI_PNG
    TChartPngWriter writer;
    if (const auto error = writer.Write(report.Points, png, width, height)) {
      std::cerr << "ketrano-cli: " << *error << "\n";
      return 1;
    }
#else
    std::cerr << "ketrano-cli: this build has no chart (built without the window)\n";
    return 1;
#endif
  }
  return report.Error ? 1 : 0;
}
