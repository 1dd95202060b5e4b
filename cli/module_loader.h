#pragma once
// Finding and loading ketrano-cli's modules: shared objects that the program loads with dlopen
// only for the runs that need them, so that every other run starts without their libraries (Qt
// for --png, Ceres Solver for --fit).
//
// A module is looked for only in trusted places, never on the library path or relative to a
// parent folder: the program's own folder (/proc/self/exe's; the build tree puts the program and
// its modules in build/cli/), then the library folder the build was configured with
// (<CMAKE_INSTALL_FULL_LIBDIR>/ketrano/, /usr/lib/x86_64-linux-gnu/ketrano/ for the Debian
// package). A module found there is loaded only when its file and every folder on its path can be
// changed by nobody but root and the program's user (trusted_path.h).

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ketrano {

// Why a module's entry could not be had; the message is the line ketrano-cli prints.
class EModuleError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The places the module file `file` is looked for, in order, for the program at `programPath`.
std::vector<std::string> ModulePaths(const std::string& programPath, const std::string& file);

// The address of `entry` in the module `file`, loaded from the first of ModulePaths(this
// program) that exists and never closed (Qt keeps state of its own until the end). Raises
// EModuleError, its message beginning with `failure` ("cannot draw the chart: ..."), when the
// module is missing, not trusted, cannot be loaded or lacks the entry.
void* ModuleEntry(const std::string& file, const char* entry, std::string_view failure);

}  // namespace ketrano
