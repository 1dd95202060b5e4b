#include "cli/signal_watch.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <system_error>
#include <thread>

namespace ketrano {

namespace {

std::atomic<bool> gEnding{false};
std::atomic<int> gSignal{0};

}  // namespace

bool ClaimTheEnd() { return !gEnding.exchange(true); }

void ClaimTheEndOrWait() {
  if (ClaimTheEnd()) return;
  for (;;) ::pause();
}

int TakenSignal() { return gSignal.load(); }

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
      const bool first = ClaimTheEnd();
      pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
      // The job is ending the program (writing its output, say): it goes on, and a second
      // signal, which this thread no longer blocks, ends the program at once.
      if (!first) for (;;) ::pause();
      stop(signal);
    }).detach();
  } catch (const std::system_error& error) {
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    return error.code().message();
  }
  return std::nullopt;
}

}  // namespace ketrano
