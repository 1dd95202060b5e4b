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
// module is missing, not trusted, cannot be loaded or lacks the entry; std::bad_alloc when it
// cannot be loaded for want of memory (LoadFailedForMemory).
void* ModuleEntry(const std::string& file, const char* entry, std::string_view failure);

// Whether dlopen's message `reason` tells of memory exhaustion: the loader's own allocations
// failed (the message ends in strerror(ENOMEM)), or a segment could not be mapped while the
// address space or the data segment is limited (`limited`: RLIMIT_AS or RLIMIT_DATA finite).
// glibc gives no errno for a mapping that failed, and says the same for a file system mounted
// noexec; a trusted module's mapping fails for memory only under such a limit.
bool LoadFailedForMemory(std::string_view reason, bool limited);

}  // namespace ketrano
