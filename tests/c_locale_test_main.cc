// Runs the number-text tables in a process whose C library locale has been switched, as the
// window's toolkit switches it to the user's, to one with another decimal separator. The texts
// must come out exactly as in the C locale.
// Usage: core_locale_tests LOCALE [gtest flags]; LOCALE is one of test_locales.h, found in
// KETRANO_TEST_LOCPATH.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tests/test_locales.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc != 2 || ketrano::test::FindTestLocale(argv[1]) == nullptr) {
    std::fprintf(stderr, "usage: %s LOCALE (one of the test locales)\n", argv[0]);
    return 2;
  }
  const ketrano::test::TTestLocale& locale = *ketrano::test::FindTestLocale(argv[1]);
  setenv("LOCPATH", KETRANO_TEST_LOCPATH, 1);
  if (std::setlocale(LC_ALL, argv[1]) == nullptr ||
      std::string_view(std::localeconv()->decimal_point) != locale.DecimalPoint) {
    // Failing, not skipping: a pass here without the locale would prove nothing.
    std::fprintf(stderr, "cannot switch the C library to %s from %s (made by the test_locales "
                 "fixture, tests/make_locales.sh)\n", argv[1], KETRANO_TEST_LOCPATH);
    return 1;
  }
  return RUN_ALL_TESTS();
}
