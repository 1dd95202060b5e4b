#include "cli/signal_watch.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <system_error>
#include <thread>

namespace ketrano {

namespace {

// Who claimed the end of the program.
enum class TEnder { None, Job, SignalThread };
std::atomic<TEnder> gEnder{TEnder::None};
// The signal the signal thread took; stored before it claims the end.
std::atomic<int> gSignal{0};

bool Claim(TEnder ender) {
  TEnder none = TEnder::None;
  return gEnder.compare_exchange_strong(none, ender);
}

}  // namespace

bool ClaimTheEnd() { return Claim(TEnder::Job); }

void ClaimTheEndOrWait() {
  if (ClaimTheEnd()) return;
  for (;;) ::pause();
}

int EndingSignal() { return gEnder.load() == TEnder::SignalThread ? gSignal.load() : 0; }

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
  }
  return "a signal";
}

std::optional<std::string> WatchSignals(std::function<void(int signal)> stop) {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaddset(&signals, signal);
  }
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  try {
    std::thread([signals, stop = std::move(stop)] {
      int signal = 0;
      if (sigwait(&signals, &signal) != 0) return;
      gSignal.store(signal);
      const bool first = Claim(TEnder::SignalThread);
      pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
      if (first) stop(signal);
      // The job's thread ends the program (writing its output, or stopping at the next step of
      // its work): a second signal, which this thread no longer blocks, ends it at once.
      for (;;) ::pause();
    }).detach();
  } catch (const std::system_error& error) {
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    return error.code().message();
  }
  return std::nullopt;
}

}  // namespace ketrano
