#include "sweep.h"

namespace ketrano {

void RunSweep(const TCellParameters& parameters, TSweepListener& listener) {
  RunPlainSweep(parameters, listener);
}

}  // namespace ketrano
