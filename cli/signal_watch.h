#pragma once
// SIGINT, SIGTERM and SIGHUP during a long job (a batch, a fit): blocked in every thread and
// taken by one thread of their own, which decides with the job's own thread who ends the
// program, so that it ends once, with whole output.

#include <functional>
#include <optional>
#include <string>

namespace ketrano {

// Claims the end of the program for the caller: true for the first to claim it, the job's
// thread or the thread that took a signal; the other leaves the ending to it.
bool ClaimTheEnd();

// ClaimTheEnd for the job's thread, which, when the signal thread was first, waits for it to end
// the program.
void ClaimTheEndOrWait();

// The signal for which the signal thread claimed the end; 0 while it has not. A job's thread
// that could not claim the end reads it here.
int EndingSignal();

// "SIGINT", "SIGTERM", "SIGHUP".
const char* SignalName(int signal);

// Blocks the three signals in the calling thread (the job's threads, started later, inherit the
// mask; a signal ignored from the start, SIGHUP under nohup, stays ignored) and starts the thread
// that takes them. After the first signal it takes, the signals are unblocked for it alone, so
// that a second one ends the program at once by the default action, whoever is ending it and
// however stuck (a write that cannot go on); `stop` is called with the first on that thread when
// it claimed the end, and may return to leave the ending to the job's thread. Returns why the
// thread could not be started (a limit on processes or memory), the signals then unblocked and
// with their default action.
std::optional<std::string> WatchSignals(std::function<void(int signal)> stop);

}  // namespace ketrano
