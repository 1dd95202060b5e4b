#pragma once
// Finding and loading ketrano-cli's modules: shared objects that the program loads with dlopen
// only for the runs that need them, so that every other run starts without their libraries (Qt
// for --png, Ceres Solver for --fit).
//
// A module is looked for relative to the running program (/proc/self/exe), never on the library
// path: first in the program's own directory (the build tree puts both in build/cli/), then in
// ../lib/ketrano/ and ../<CMAKE_INSTALL_LIBDIR>/ketrano/ beside it (an installed tree:
// bin/ketrano-cli with lib/ketrano/<module>).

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
// module is missing, cannot be loaded or lacks the entry.
void* ModuleEntry(const std::string& file, const char* entry, std::string_view failure);

}  // namespace ketrano
