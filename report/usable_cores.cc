#include "report/usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <thread>

namespace ketrano {

unsigned UsableCores() {
  // The mask is as large as the kernel's CPU limit, which may exceed glibc's fixed cpu_set_t
  // (1,024 CPUs): sched_getaffinity refuses a set too small with EINVAL, so grow it.
  for (int cpus = CPU_SETSIZE; cpus <= (1 << 22); cpus *= 2) {
    const auto free = [](cpu_set_t* set) { CPU_FREE(set); };
    const std::unique_ptr<cpu_set_t, decltype(free)> set(CPU_ALLOC(cpus), free);
    if (!set) break;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    if (::sched_getaffinity(0, size, set.get()) == 0) {
      return static_cast<unsigned>(std::max(1, CPU_COUNT_S(size, set.get())));
    }
    if (errno != EINVAL) break;
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace ketrano
