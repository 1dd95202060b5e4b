#include "report/usable_cores.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>
#include <vector>

namespace ketrano {
namespace {

// The mask is the calling thread's, so each case pins a thread of its own and the other tests
// keep theirs.
TEST(UsableCores, CountsTheCpusOfTheAffinityMaskNotTheMachines) {
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) cpus.push_back(cpu);
  }
  // Two CPUs are needed to tell a count of the mask from a constant or the machine's count.
  ASSERT_GE(cpus.size(), 2u) << "this test needs a process that may run on two CPUs";
  EXPECT_EQ(UsableCores(), cpus.size());
  for (const std::size_t pinned : {std::size_t{1}, std::size_t{2}}) {
    unsigned seen = 0;
    bool set = false;
    std::thread([&] {
      cpu_set_t mask;
      CPU_ZERO(&mask);
      for (std::size_t i = 0; i < pinned; ++i) CPU_SET(cpus[cpus.size() - 1 - i], &mask);
      set = ::sched_setaffinity(0, sizeof mask, &mask) == 0;
      seen = UsableCores();
    }).join();
    ASSERT_TRUE(set);
    EXPECT_EQ(seen, pinned);
  }
}

}  // namespace
}  // namespace ketrano
