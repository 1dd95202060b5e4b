#pragma once
// A Qt application that draws into files and never onto a screen, whatever the environment says:
// Qt's offscreen platform at a device pixel ratio of 1, so that an image has exactly the pixels
// asked for. The user's platform, theme, scale and font resolution settings are for windows and
// are set aside while it runs (and put back after), its runtime folder is a private one, and
// Qt's messages are kept instead of printed, so that a run that succeeds prints nothing and one
// that fails can say why in one line.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QApplication;

namespace ketrano {

class TOffscreenApplication {
 public:
  // Called instead of Qt's abort when Qt meets a fault it does not survive (no platform plugin
  // could be loaded), with a one-line account of it; it ends the program and does not return.
  // Without one, the account goes to stderr and Qt aborts as it would have.
  using TFatal = void (*)(const std::string& message);

  explicit TOffscreenApplication(TFatal fatal = nullptr);
  ~TOffscreenApplication();
  TOffscreenApplication(const TOffscreenApplication&) = delete;
  TOffscreenApplication& operator=(const TOffscreenApplication&) = delete;

  // Qt's warnings and critical messages so far, in order (the first kMaxMessages of them).
  std::vector<std::string> Messages() const;
  static constexpr std::size_t kMaxMessages = 100;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> SavedEnvironment_;
  std::string RuntimeFolder_;  // made for this application and removed with it; or empty
  std::unique_ptr<QApplication> Application_;
};

}  // namespace ketrano
