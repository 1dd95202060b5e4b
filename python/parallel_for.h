#pragma once
// Work spread over the cores from a call of the Python module: the items run on threads with the
// GIL released, and the calling thread looks for signals (Ctrl-C) while it works and waits.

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

// Calls `each` for every item from 0 to items - 1 on `threads` threads (0: one per core the
// process may run on), the calling thread among them, taking `block` items at a time; called
// with the GIL held, it releases it while the items run. `each` must write nothing but its own
// item's results, so that they do not depend on the number of threads. A thread that cannot be
// started leaves its share to the others and to the calling thread. A signal's exception
// (KeyboardInterrupt) stops every thread after its item and is raised (py::error_already_set);
// so is the first exception of `each`, once every thread has stopped.
void ParallelFor(std::size_t items, std::size_t block, unsigned threads,
                 const std::function<void(std::size_t)>& each);

}  // namespace ketrano
