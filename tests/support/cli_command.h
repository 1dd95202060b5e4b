#pragma once
// ketrano-cli's arguments parsed as the program parses them, for the tests of its roads.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include <fstream>
#include <sstream>

#include "cli/fit_output.h"
#include "cli/options.h"

namespace ketrano::testing_support {

// The parse of `arguments`, the program's name put first.
inline TParsedArguments ParseOf(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "ketrano-cli");
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  return ParseArguments(static_cast<int>(argv.size()), argv.data());
}

// The command of `arguments`; a usage error fails the test and gives the default command.
inline TCommand CommandOf(std::vector<std::string> arguments) {
  const TParsedArguments parsed = ParseOf(std::move(arguments));
  if (const auto* usage = std::get_if<TUsageError>(&parsed)) ADD_FAILURE() << usage->Message;
  const auto* command = std::get_if<TCommand>(&parsed);
  return command != nullptr ? *command : TCommand{};
}

// The text of a file of tests/data (KETRANO_TEST_DATA_DIR, which the test defines).
inline std::string DataFileText(const std::string& name) {
  std::ifstream file(std::string(KETRANO_TEST_DATA_DIR) + "/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The fit of a command as main makes it, its curve read from the data file --fit names, fitted
// here rather than in the fit's module.
inline TFitReport FitOfCommand(const TCommand& command) {
  const std::string name = *command.Fit;
  return FitMeasuredCurve(FitCurveOfText(DataFileText(name), name), name, FitAskedBy(command),
                          FitCurve);
}

}  // namespace ketrano::testing_support
