/*
 * Finds a module's file, has its path checked, loads it and returns the address of one entry.
 * ModuleEntry drives the steps: ProgramPath gives the program's folder, ModulePaths the
 * candidates, CheckTrust the verdict and the path to open. The first candidate that exists decides
 * the outcome, so a refusal or a failed load there throws and the next place is not tried.
 */
#include "cli/module_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>

#include "cli/trusted_path.h"

namespace ketrano {

namespace {

// glibc's words for a segment of a shared object that mmap refused.
constexpr std::string_view kMappingFailure = "failed to map segment from shared object";

std::string ProgramPath(std::string_view failure) {
  char path[PATH_MAX];
  const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path);
  // readlink adds no terminating zero and cuts a long path silently, so a result that fills the
  // buffer counts as a failure.
  if (size <= 0 || static_cast<std::size_t>(size) >= sizeof path) {
    throw EModuleError(std::string(failure) + ": the program's own path is unknown: " +
                       std::strerror(errno));
  }
  return std::string(path, static_cast<std::size_t>(size));
}

// Whether the address space or the data segment has a limit (ulimit -v, ulimit -d).
bool MemoryLimited() {
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit limit {};
    if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return true;
  }
  return false;
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : ", ") + text;
  return joined;
}

}  // namespace

std::vector<std::string> ModulePaths(const std::string& programPath, const std::string& file) {
  const std::filesystem::path directory = std::filesystem::path(programPath).parent_path();
  return {directory / file, std::filesystem::path(KETRANO_INSTALL_FULL_LIBDIR) / "ketrano" / file};
}

bool LoadFailedForMemory(std::string_view reason, bool limited) {
  // The first test holds with or without a limit; the mapping message alone is ambiguous and
  // counts only when `limited` is true.
  return reason.ends_with(std::string(": ") + std::strerror(ENOMEM)) ||
         (limited && reason.find(kMappingFailure) != std::string_view::npos);
}

void* ModuleEntry(const std::string& file, const char* entry, std::string_view failure) {
  const std::string prefix = std::string(failure) + ": ";
  const std::vector<std::string> paths = ModulePaths(ProgramPath(failure), file);
  void* module = nullptr;
  for (const std::string& path : paths) {
    if (::access(path.c_str(), F_OK) != 0) continue;
    const TTrustCheck trust = CheckTrust(path);
    if (!trust.Refusal.empty()) throw EModuleError(prefix + "will not load " + path + ": " + trust.Refusal);
    // Opens the resolved path that CheckTrust returned, not the one looked up. RTLD_NOW binds the
    // module's functions at once, so an unresolved one fails here and not in the middle of a run.
    module = ::dlopen(trust.ResolvedPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const std::string reason = ::dlerror();
      if (LoadFailedForMemory(reason, MemoryLimited())) throw std::bad_alloc();
      throw EModuleError(prefix + reason);
    }
    break;
  }
  if (module == nullptr) {
    throw EModuleError(prefix + "its module " + file + " is in none of " + Joined(paths));
  }
  void* address = ::dlsym(module, entry);
  if (address == nullptr) throw EModuleError(prefix + ::dlerror());
  return address;
}

}  // namespace ketrano
