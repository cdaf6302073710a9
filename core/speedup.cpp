// The speed-up switches.
#include "speedup.h"

#include "stack.h"

namespace tav {

namespace speedup_detail {
unsigned enabled = SuAll;
}

void SetSpeedUps(unsigned mask) {
    speedup_detail::enabled = mask;
    // the kept next passes were found with the old switches
    RouteChanged();
}

unsigned SpeedUps() {
    return speedup_detail::enabled;
}

}  // namespace tav
