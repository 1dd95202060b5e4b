/*
 * Sorts the text of a failed library load into memory exhaustion or some other cause, one table
 * row per message.
 */
#include "cli/module_loader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace ketrano {
namespace {

// dlopen's messages (glibc 2.36's words) that tell of memory exhaustion, and those that do not.
TEST(LoadFailedForMemory, OnlyAllocationsOrMappingsUnderALimit) {
  // Asked of the running C library, so the row built from it carries the wording that library
  // really gives for ENOMEM.
  const std::string nomem = std::strerror(ENOMEM);
  const struct {
    const char* Name;
    std::string Reason;
    // The mapping message appears with both values and counts as memory only under a limit, while
    // the ENOMEM text counts without one.
    bool Limited;
    bool Memory;
  } cases[] = {
      {"mapping_under_a_limit", "liblapack.so.3: failed to map segment from shared object", true,
       true},
      {"mapping_without_a_limit_as_on_noexec",
       "/srv/ketrano_fit.so: failed to map segment from shared object", false, false},
      {"loader_allocation", "libceres.so.3: cannot create shared object descriptor: " + nomem,
       false, true},
      {"missing_library", "libglog.so.1: cannot open shared object file: No such file or directory",
       true, false},
      {"not_an_object", "/srv/ketrano_fit.so: file too short", true, false},
      {"undefined_symbol", "/srv/ketrano_fit.so: undefined symbol: _ZN7ketrano8FitCurve", true,
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoadFailedForMemory(c.Reason, c.Limited), c.Memory) << c.Name;
  }
}

}  // namespace
}  // namespace ketrano
