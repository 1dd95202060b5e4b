/*
 * Checks how names are joined into running text, and how ids of parameters and figures become the
 * names for such lists.
 */
#include "cli/name_list.h"

#include <gtest/gtest.h>

#include <array>

namespace ketrano {
namespace {

TEST(Listed, SeparatorsBetweenAndTheLastBeforeTheLastName) {
  const struct {
    const char* Name;
    std::vector<std::string> Names;
    const char* Text;
  } cases[] = {
      {"none", {}, ""},
      {"one", {"n"}, "n"},
      {"two", {"Rs", "n"}, "Rs and n"},
      {"five", {"Jo", "Jph", "Rs", "Rsh", "n"}, "Jo, Jph, Rs, Rsh and n"},
  };
  // With two names the last separator is the sole one, as in "Rs and n"; an empty list gives an
  // empty text.
  for (const auto& c : cases) EXPECT_EQ(Listed(c.Names, ", ", " and "), c.Text) << c.Name;
}

// Parameters by their symbols, figures by their ASCII names (eta, not the symbol η).
TEST(NameList, SymbolsOfParametersAndAsciiNamesOfFigures) {
  // The expected names stand in the order of the ids given.
  constexpr std::array parameters = {TParameterId::Rsh, TParameterId::S};
  EXPECT_EQ(SymbolsOf(parameters), (std::vector<std::string>{"Rsh", "S"}));
  constexpr std::array figures = {TFigureId::Eta, TFigureId::Voc};
  EXPECT_EQ(NamesOf(figures), (std::vector<std::string>{"eta", "Voc"}));
}

}  // namespace
}  // namespace ketrano
