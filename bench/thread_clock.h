#pragma once
// The calling thread's CPU time, so that what other processes on a shared machine run does not
// count: the clock Google Benchmark's "CPU" column reads, for timings made inside one iteration.

#include <time.h>

namespace ketrano::bench {

// Seconds of CPU time this thread has used (CLOCK_THREAD_CPUTIME_ID).
inline double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

}  // namespace ketrano::bench
