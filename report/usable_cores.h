#pragma once
// How many cores this process may run on: the CPUs of its affinity mask (`taskset`, a cgroup's
// cpuset, a scheduler's pinning), not the machine's. A batch that started a thread per core of
// the machine while pinned to two of them would only share those two among more threads and
// memory.

namespace ketrano {

// At least 1. Falls back to the machine's count where the mask cannot be read.
unsigned UsableCores();

}  // namespace ketrano
