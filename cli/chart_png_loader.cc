#include "cli/chart_png_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cli/trusted_path.h"

namespace ketrano {

namespace {

constexpr std::string_view kFailure = "cannot draw the chart: ";

std::string ProgramPath() {
  char path[PATH_MAX];
  const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path);
  if (size <= 0 || static_cast<std::size_t>(size) >= sizeof path) {
    throw EChartPngError(std::string(kFailure) + "the program's own path is unknown: " +
                         std::strerror(errno));
  }
  return std::string(path, static_cast<std::size_t>(size));
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : ", ") + text;
  return joined;
}

}  // namespace

std::string ChartModuleName() { return KETRANO_CHART_MODULE_NAME; }

std::vector<std::string> ChartModulePaths(const std::string& programPath) {
  const std::filesystem::path directory = std::filesystem::path(programPath).parent_path();
  return {directory / ChartModuleName(),
          std::filesystem::path(KETRANO_INSTALL_FULL_LIBDIR) / "ketrano" / ChartModuleName()};
}

std::string DrawChartPng(const std::vector<TIVPoint>& points, int width, int height,
                         TChartPngFatal fatal) {
  const std::vector<std::string> paths = ChartModulePaths(ProgramPath());
  void* module = nullptr;
  for (const std::string& path : paths) {
    if (::access(path.c_str(), F_OK) != 0) continue;
    const TTrustCheck trust = CheckTrust(path);
    if (!trust.Refusal.empty()) {
      throw EChartPngError(std::string(kFailure) + "will not load " + path + ": " + trust.Refusal);
    }
    // Never closed: Qt keeps state of its own (plugins, the application) until the end.
    module = ::dlopen(trust.ResolvedPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) throw EChartPngError(std::string(kFailure) + ::dlerror());
    break;
  }
  if (module == nullptr) {
    throw EChartPngError(std::string(kFailure) + "its module " + ChartModuleName() +
                         " is in none of " + Joined(paths));
  }
  const auto draw = reinterpret_cast<TDrawChartPng>(::dlsym(module, kChartPngEntry));
  if (draw == nullptr) throw EChartPngError(std::string(kFailure) + ::dlerror());
  std::string out;
  if (!draw(points, width, height, out, fatal)) throw EChartPngError(std::string(kFailure) + out);
  return out;
}

}  // namespace ketrano
