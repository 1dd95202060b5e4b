#pragma once
// ketrano-cli's options of other conditions: --at G=...,T=... (the cell translated there),
// --matrix with --grid (the power matrix), --fit-conditions with --Tref (the fit over many
// conditions), and the translation's coefficients (--alpha, --alpha-percent, --Eg, --dEgdT,
// --Gref), each from report/translation_report.h's tables.

#include <CLI/CLI.hpp>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/desoto_translation.h"
#include "report/translation_report.h"

namespace ketrano {

struct TConditionsCommand {
  bool Matrix = false;              // --matrix
  std::vector<TConditions> Grid;    // --grid; empty for the IEC 61853-1 grid
  TCoefficientTexts Coefficients;   // by TCoefficient; absent where not given
  std::optional<TTargetTexts> At;   // --at
  // --fit-conditions: the long file of curves, or "-" for standard input; --Tref's text.
  std::optional<std::string> FitFile;
  std::optional<std::string> ReferenceTemperature;
};

// The options as CLI11 holds them while it parses.
struct TConditionsOptions {
  bool MatrixFlag = false;
  std::string GridText, AtText;
  std::array<std::string, kCoefficients.size()> CoefficientTexts;
  CLI::Option* Matrix = nullptr;
  CLI::Option* Grid = nullptr;
  CLI::Option* At = nullptr;
  std::string FitText, TrefText;
  CLI::Option* Fit = nullptr;
  CLI::Option* Tref = nullptr;
  std::array<CLI::Option*, kCoefficients.size()> Coefficients{};
};

void AddConditionsOptions(CLI::App& app, TConditionsOptions& options);

// The options as the command takes them, or the usage error's message: a text of --at or --grid
// that is not one, or a coefficient without --at or --matrix.
std::optional<std::string> TakeConditionsOptions(const TConditionsOptions& options,
                                                 TConditionsCommand& command);

// --at's text: "NAME=VALUE" pairs separated by commas, each NAME a target's symbol (G, T) at most
// once, at least one; the values' texts are converted later, as the parameters' are. Nothing for
// any other text.
std::optional<TTargetTexts> ParseAtText(std::string_view text);

}  // namespace ketrano
