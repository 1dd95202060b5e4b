#include "core/ceres_logging.h"

#include <glog/logging.h>

namespace ketrano {

void QuietenCeresLogging() {
  // A function-local static is initialised once, whichever thread comes first.
  [[maybe_unused]] static const bool quiet = [] {
    FLAGS_minloglevel = google::GLOG_FATAL;
    return true;
  }();
}

}  // namespace ketrano
