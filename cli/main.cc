// ketrano-cli: the characteristic of one cell, computed without a window.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

#include "run_report.h"

int main(int argc, char** argv) {
  using namespace ketrano;
  CLI::App app{
      "Computes the current-voltage characteristic of a one-diode solar cell and its figures of "
      "merit (Voc, Isc, Pmax, FF, eta, Roc, Rsc).\n"
      "Each value is read as the window reads its fields, with \".\" as the decimal separator;\n"
      "a parameter not given takes the window's start value.\n\n"
      "Example: ketrano-cli --S 1 --Jph 0.03 --json",
      "ketrano-cli"};
  TParameterTexts texts;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    texts[i] = std::string(kStartTexts[i]);
  }
  const char* const descriptions[] = {
      "cell area S [cm^2]",  "saturation current density Jo [A/cm^2]",
      "photocurrent density Jph [A/cm^2]", "series resistance Rs [ohm]",
      "shunt resistance Rsh [ohm]", "ideality factor n", "temperature T [K]"};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    app.add_option("--" + std::string(kParameterNames[i]), texts[i], descriptions[i])
        ->type_name("TEXT")
        ->capture_default_str()
        ->allow_extra_args(false);
  }
  bool json = false;
  app.add_flag("--json", json, "print one JSON object with every progress value, point and result");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "ketrano-cli: " << e.what() << " (see --help)\n";
    return 2;
  }

  const TRunReport report = RunCell(texts, ".");
  if (json) {
    std::cout << ToJson(report) << "\n";
  } else {
    std::cout << ToSummary(report);
  }
  return report.Error ? 1 : 0;
}
