// The test programs that drive windows need the program's application object before any widget.

#include <gtest/gtest.h>

#include "ui/application.h"

int main(int argc, char** argv) {
  // Headless unless told otherwise; CTest also runs the program to list the cases.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The system locale the program's cases expect; Qt reads it from the environment.
  qputenv("LC_ALL", KETRANO_TEST_LOCALE);
#ifdef KETRANO_TEST_LOCPATH
  // Where the test locales were built; the C library looks for LC_ALL's locale there.
  qputenv("LOCPATH", KETRANO_TEST_LOCPATH);
#endif
  ketrano::TApplication application(argc, argv);
  // Closing a test's window must not end the program.
  application.setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
