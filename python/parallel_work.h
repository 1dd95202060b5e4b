#pragma once
// The module's work on every core with the GIL released: items in blocks taken from a shared
// counter, the calling thread computing too and looking for signals (Ctrl-C) as it goes.

#include <pybind11/pybind11.h>

#include <chrono>
#include <cstddef>
#include <functional>

namespace ketrano {

// How often the calling thread looks for a signal (Ctrl-C) while items or a wait run: often
// enough that an interrupt is honoured at once, seldom enough that taking the GIL costs nothing.
inline constexpr std::chrono::milliseconds kSignalPollInterval{50};

// Whether Python's signal handlers have raised (Ctrl-C: KeyboardInterrupt), looked at by the
// thread that called the module while the GIL is released, at most once per kSignalPollInterval.
// After a true answer the handler's exception is Python's current error.
class TSignalPoll {
 public:
  bool Raised();

 private:
  std::chrono::steady_clock::time_point Next_ =
      std::chrono::steady_clock::now() + kSignalPollInterval;
};

// Runs work(first, last) over the items [0, count) on `threads` threads (0: one per core the
// process may run on), the GIL released. Threads take `block` items at a time and hand them to
// `work` in pieces of `piece` items (1 <= piece <= block), between which they stop once any
// thread has met a failure or the calling thread a signal: the longest wait for Ctrl-C is one
// piece. The blocks do not depend on the number of threads. A thread that cannot be started
// leaves its share to the others and to the calling thread. A signal's exception
// (KeyboardInterrupt) is raised once every thread has stopped; so is the first exception of
// `work`, which must not leave a worker thread.
void ParallelWork(std::size_t count, std::size_t block, std::size_t piece, unsigned threads,
                  const std::function<void(std::size_t first, std::size_t last)>& work);

}  // namespace ketrano
