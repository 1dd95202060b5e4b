#pragma once
// A progress line on stderr, rewritten in place ("\r") while a long job runs: drawn only where it
// is enabled (a terminal), first once the job has run a while, then at most every 100 ms. Threads
// that draw it and threads that write messages past it take turns.

#include <chrono>
#include <functional>
#include <mutex>
#include <string>

namespace ketrano {

// Whether stderr is a terminal.
bool StandardErrorIsTerminal();
// Whether stderr is a terminal of its own: on the terminal that also shows stdout's lines, a
// progress line would run into them.
bool StandardErrorIsOwnTerminal();

class TProgressLine {
 public:
  TProgressLine(bool enabled, std::chrono::milliseconds delay);
  ~TProgressLine() { EndLine(); }

  // Draws text() when the delay has passed and the last draw is old enough.
  void Update(const std::function<std::string()>& text);
  // At the end of the job: a line that was drawn shows text() last, then ends.
  void Finish(const std::function<std::string()>& text);
  // A message (Complain) on a line of its own, past the progress line.
  void Say(const std::string& message);

 private:
  void Draw(const std::string& text);
  void EndLine();

  std::mutex Mutex_;
  std::chrono::steady_clock::time_point Start_;
  std::chrono::steady_clock::time_point Last_;
  bool Enabled_;
  std::chrono::milliseconds Delay_;
  bool Drawn_ = false;
};

}  // namespace ketrano
