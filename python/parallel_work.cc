/*
 * Blocks of items are handed out by one atomic counter to helper threads and the calling thread,
 * which run the same loop. Failures and signals meet in a shared stop flag, read before each
 * piece. The calling thread then waits for the helpers, still polling for signals, joins them,
 * takes the GIL back and only then raises.
 */
#include "python/parallel_work.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "report/usable_cores.h"

namespace py = pybind11;

namespace ketrano {

bool TSignalPoll::Raised() {
  const auto now = std::chrono::steady_clock::now();
  if (now < Next_) return false;
  Next_ = now + kSignalPollInterval;
  // Reached only once the interval has passed, so most calls cost a clock read and not a wait for
  // the GIL.
  const py::gil_scoped_acquire gil;
  return PyErr_CheckSignals() != 0;
}

void ParallelWork(std::size_t count, std::size_t block, std::size_t piece, unsigned threads,
                  const std::function<void(std::size_t first, std::size_t last)>& work) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  TSignalPoll signals;
  bool interrupted = false;  // the calling thread's alone
  // The first failure (memory running out), raised once all have stopped.
  std::mutex failureMutex;
  std::exception_ptr failure;
  const auto run = [&](bool caller) {
    try {
      for (;;) {
        // Relaxed order is enough, as the counter only deals out distinct ranges. With count 10
        // and block 4 the takes are [0, 4), [4, 8) and [8, 10); the next gets 12 and ends its
        // thread.
        const std::size_t first = next.fetch_add(block, std::memory_order_relaxed);
        if (first >= count) return;
        const std::size_t last = std::min(count, first + block);
        for (std::size_t from = first; from < last; from += piece) {
          if (stop.load(std::memory_order_relaxed)) return;
          work(from, std::min(last, from + piece));
          if (caller && signals.Raised()) {
            interrupted = true;
            stop = true;
            return;
          }
        }
      }
    } catch (...) {
      stop = true;
      const std::lock_guard lock(failureMutex);
      if (!failure) failure = std::current_exception();
    }
  };
  const unsigned wanted = threads ? threads : UsableCores();
  const std::size_t blocks = (count + block - 1) / block;
  // The calling thread takes a share itself: 3 blocks with 8 threads wanted start min(7, 2) = 2
  // helpers.
  const auto helpers = static_cast<unsigned>(
      std::min<std::size_t>(wanted - 1, blocks > 0 ? blocks - 1 : 0));
  {
    py::gil_scoped_release release;
    std::mutex runningMutex;
    std::condition_variable helperEnded;
    unsigned running = 0;  // helpers started and not yet ended
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < helpers; ++t) {
      try {
        // Held until the helper is counted, so that one ending at once cannot decrement `running`
        // first.
        const std::lock_guard lock(runningMutex);
        workers.emplace_back([&] {
          run(false);
          const std::lock_guard ended(runningMutex);
          --running;
          helperEnded.notify_one();
        });
        ++running;
      } catch (const std::system_error&) {
        break;
      }
    }
    run(true);
    // The helpers' last items, with a look for signals between waits.
    std::unique_lock lock(runningMutex);
    while (!helperEnded.wait_for(lock, kSignalPollInterval, [&] { return running == 0; })) {
      if (interrupted) continue;
      // Raised() may wait for the GIL and run Python handlers; helpers need this mutex to end
      // meanwhile.
      lock.unlock();
      if (signals.Raised()) {
        interrupted = true;
        stop = true;
      }
      lock.lock();
    }
    lock.unlock();
    workers.clear();  // joins
  }
  // Needs the GIL, held again here, to take over Python's current error; a signal wins over a
  // failure of `work`.
  if (interrupted) throw py::error_already_set();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace ketrano
