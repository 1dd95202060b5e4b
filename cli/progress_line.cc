/*
 * Keeps one stderr line current while a job runs, and lets whole messages past it. Update, Finish
 * and Say hold Mutex_ while they use Drawn_, which tells whether an unfinished line is on screen.
 * Draw and EndLine take no lock themselves.
 */
#include "cli/progress_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include "cli/standard_error.h"

namespace ketrano {

namespace {

constexpr std::chrono::milliseconds kRedrawInterval(100);

}  // namespace

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool StandardErrorIsOwnTerminal() {
  struct stat error {}, output {};
  if (!StandardErrorIsTerminal() || ::fstat(STDERR_FILENO, &error) != 0) return false;
  // With stdout in a file or pipe the terminal is stderr's own; two character devices are told
  // apart by device number.
  return ::fstat(STDOUT_FILENO, &output) != 0 || !S_ISCHR(output.st_mode) ||
         output.st_rdev != error.st_rdev;
}

TProgressLine::TProgressLine(bool enabled, std::chrono::milliseconds delay)
    : Start_(std::chrono::steady_clock::now()), Enabled_(enabled), Delay_(delay) {}

void TProgressLine::Update(const std::function<std::string()>& text) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(Mutex_);
  // A thread that waited for the lock may hold a time before Last_; the negative difference also
  // counts as too soon. text() runs only when a draw is due.
  if (!Enabled_ || now - Start_ < Delay_ || (Drawn_ && now - Last_ < kRedrawInterval)) return;
  Last_ = now;
  Draw(text());
}

void TProgressLine::Finish(const std::function<std::string()>& text) {
  std::lock_guard lock(Mutex_);
  if (Drawn_) Draw(text());
  EndLine();
}

void TProgressLine::Say(const std::string& message) {
  std::lock_guard lock(Mutex_);
  EndLine();
  Complain(message);
}

void TProgressLine::Draw(const std::string& text) {
  WriteToStandardError("\r" + text);
  Drawn_ = true;
}

void TProgressLine::EndLine() {
  if (Drawn_) WriteToStandardError("\n");
  Drawn_ = false;
}

}  // namespace ketrano
