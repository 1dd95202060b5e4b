#pragma once
// The locales the number-text tests run under: built into the build tree by make_locales.sh
// (the CTest fixture "test_locales"), each with the separators the C library and Qt give it.

#include <string_view>

namespace ketrano::test {

struct TTestLocale {
  std::string_view Name;
  std::string_view DecimalPoint;    // UTF-8
  std::string_view GroupSeparator;  // UTF-8
};

// A comma, and a separator of two bytes in UTF-8 (U+066B, with U+066C grouping).
inline constexpr TTestLocale kTestLocales[] = {{"de_DE.UTF-8", ",", "."},
                                               {"ps_AF.UTF-8", "\u066b", "\u066c"}};

// The entry of that name; nullptr when there is none.
inline const TTestLocale* FindTestLocale(std::string_view name) {
  for (const TTestLocale& locale : kTestLocales) {
    if (locale.Name == name) return &locale;
  }
  return nullptr;
}

}  // namespace ketrano::test
