#include "chart/offscreen_application.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace ketrano {

namespace {

int gArgc = 1;
char gProgramName[] = "ketrano-cli";
char* gArgv[] = {gProgramName, nullptr};

// What the environment may say to Qt about screens, set (to the value) or cleared (nullptr) while
// an offscreen application runs.
struct TSetting {
  const char* Name;
  const char* Value;
};
constexpr TSetting kSettings[] = {
    {"QT_QPA_PLATFORM", "offscreen"},
    // The offscreen platform built with GLX reaches for the X display for OpenGL, which a raster
    // drawing never needs.
    {"QT_QPA_OFFSCREEN_NO_GLX", "1"},
    // A platform theme may want a display: GTK's ends the program without one.
    {"QT_QPA_PLATFORMTHEME", nullptr},
    {"QT_QPA_PLATFORM_PLUGIN_PATH", nullptr},
    {"QT_QPA_GENERIC_PLUGINS", nullptr},
    {"QT_STYLE_OVERRIDE", nullptr},
    {"QT_LAYOUT_DIRECTION", nullptr},
    // Scaling: each would give the image more pixels than asked for, or other fonts.
    {"QT_SCALE_FACTOR", nullptr},
    {"QT_SCREEN_SCALE_FACTORS", nullptr},
    {"QT_FONT_DPI", nullptr},
    {"QT_ENABLE_HIGHDPI_SCALING", nullptr},
    {"QT_SCALE_FACTOR_ROUNDING_POLICY", nullptr},
    {"QT_USE_PHYSICAL_DPI", nullptr},
    {"QT_DPI_ADJUSTMENT_POLICY", nullptr},
    {"QT_WIDGETS_HIGHDPI_DOWNSCALE", nullptr},
    {"QT_WIDGETS_RHI", nullptr},
    // Servers a window would talk to.
    {"QT_IM_MODULE", nullptr},
    {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", nullptr},
    // A warning or critical message that aborts.
    {"QT_FATAL_WARNINGS", nullptr},
    {"QT_FATAL_CRITICALS", nullptr},
};

// The one offscreen application's message store, reached from Qt's message handler.
struct TCapture {
  std::mutex Mutex;
  std::vector<std::string> Messages;
  TOffscreenApplication::TFatal Fatal = nullptr;
  std::string RuntimeFolder;
};
TCapture* gCapture = nullptr;
QtMessageHandler gPreviousHandler = nullptr;

// The first sentence of a message's first line: Qt's fatal messages go on with advice for the
// developer ("Reinstalling the application may fix this problem").
std::string FirstSentence(const std::string& message) {
  std::string line = message.substr(0, message.find('\n'));
  const std::size_t stop = line.find(". ");
  return stop == std::string::npos ? line : line.substr(0, stop);
}

void KeepMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
  const std::string message = text.toStdString();
  if (type == QtFatalMsg) {
    std::string account = "Qt: " + FirstSentence(message);
    {
      std::lock_guard lock(gCapture->Mutex);
      if (!gCapture->Messages.empty()) {
        account += " (its first warning: " + gCapture->Messages[0] + ")";
      }
    }
    // The program ends here: nothing else will remove the private folder.
    if (!gCapture->RuntimeFolder.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(gCapture->RuntimeFolder, ignored);
    }
    if (gCapture->Fatal != nullptr) gCapture->Fatal(account);
    const std::string line = account + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    return;  // Qt aborts
  }
  if (type != QtWarningMsg && type != QtCriticalMsg) return;
  std::lock_guard lock(gCapture->Mutex);
  if (gCapture->Messages.size() < TOffscreenApplication::kMaxMessages) {
    gCapture->Messages.push_back(message);
  }
}

// Qt's own test for XDG_RUNTIME_DIR: a folder, not a link, of this user, mode 0700.
bool UsableRuntimeFolder(const char* path) {
  struct stat status {};
  return path != nullptr && path[0] == '/' && ::lstat(path, &status) == 0 &&
         S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
         (status.st_mode & 0777) == 0700;
}

}  // namespace

TOffscreenApplication::TOffscreenApplication(TFatal fatal) {
  const auto set = [this](const char* name, const char* value) {
    const char* old = std::getenv(name);
    SavedEnvironment_.emplace_back(name, old != nullptr ? std::optional<std::string>(old)
                                                        : std::nullopt);
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  };
  for (const TSetting& setting : kSettings) set(setting.Name, setting.Value);
  // Qt wants a private runtime folder and warns without one. Not a fixed name in the shared
  // temporary folder, which another user could have made (or made a link) first: a new one.
  if (!UsableRuntimeFolder(std::getenv("XDG_RUNTIME_DIR"))) {
    const char* temporary = std::getenv("TMPDIR");
    const bool hasTemporary = temporary != nullptr && *temporary != '\0';
    std::string folder =
        std::string(hasTemporary ? temporary : "/tmp") + "/ketrano-cli-runtime-XXXXXX";
    // mkdtemp makes it with mode 0700. Should it fail, Qt goes without one and says so in a
    // warning, which is kept with the others.
    if (::mkdtemp(folder.data()) != nullptr) {
      RuntimeFolder_ = folder;
      set("XDG_RUNTIME_DIR", folder.c_str());
    }
  }
  static TCapture capture;
  {
    std::lock_guard lock(capture.Mutex);
    capture.Messages.clear();
  }
  capture.Fatal = fatal;
  capture.RuntimeFolder = RuntimeFolder_;
  gCapture = &capture;
  gPreviousHandler = qInstallMessageHandler(KeepMessage);
  Application_ = std::make_unique<QApplication>(gArgc, gArgv);
}

TOffscreenApplication::~TOffscreenApplication() {
  Application_.reset();
  qInstallMessageHandler(gPreviousHandler);
  gCapture->RuntimeFolder.clear();
  if (!RuntimeFolder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(RuntimeFolder_, ignored);
  }
  for (auto it = SavedEnvironment_.rbegin(); it != SavedEnvironment_.rend(); ++it) {
    if (it->second) {
      ::setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      ::unsetenv(it->first.c_str());
    }
  }
}

std::vector<std::string> TOffscreenApplication::Messages() const {
  std::lock_guard lock(gCapture->Mutex);
  return gCapture->Messages;
}

}  // namespace ketrano
