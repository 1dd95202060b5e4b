#pragma once
// Ceres Solver tells of trouble it recovers from (a line search along a bound that cannot
// interpolate, say) through glog, which writes to stderr. A fit reports its own outcome, so glog
// is told to keep quiet below FATAL before a fit's first solve.

namespace ketrano {

// Sets glog's FLAGS_minloglevel to FATAL on its first call. Safe from any thread.
void QuietenCeresLogging();

}  // namespace ketrano
