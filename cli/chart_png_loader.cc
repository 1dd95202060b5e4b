#include "cli/chart_png_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cli/chart_png_module.h"

namespace ketrano {

namespace {

std::string ProgramPath() {
  char path[PATH_MAX];
  const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path);
  if (size <= 0 || static_cast<std::size_t>(size) >= sizeof path) {
    throw EChartPngError("cannot draw the chart: the program's own path is unknown: " +
                         std::string(std::strerror(errno)));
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
  const std::filesystem::path prefix = directory.parent_path();
  std::vector<std::string> paths = {directory / ChartModuleName(),
                                    prefix / "lib" / "ketrano" / ChartModuleName()};
  const std::string installed = prefix / KETRANO_INSTALL_LIBDIR / "ketrano" / ChartModuleName();
  if (installed != paths.back()) paths.push_back(installed);
  return paths;
}

std::string DrawChartPng(const std::vector<TIVPoint>& points, int width, int height) {
  const std::vector<std::string> paths = ChartModulePaths(ProgramPath());
  void* module = nullptr;
  for (const std::string& path : paths) {
    if (::access(path.c_str(), F_OK) != 0) continue;
    // Never closed: Qt keeps state of its own (plugins, the application) until the end.
    module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
      throw EChartPngError("cannot draw the chart: " + std::string(::dlerror()));
    break;
  }
  if (module == nullptr) {
    throw EChartPngError("cannot draw the chart: its module " + ChartModuleName() +
                         " is in none of " + Joined(paths));
  }
  const auto draw = reinterpret_cast<TDrawChartPng>(::dlsym(module, kChartPngEntry));
  if (draw == nullptr) throw EChartPngError("cannot draw the chart: " + std::string(::dlerror()));
  std::string out;
  if (!draw(points, width, height, out)) throw EChartPngError("cannot draw the chart: " + out);
  return out;
}

}  // namespace ketrano
