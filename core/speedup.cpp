// The speed-up switches.
#include "speedup.h"

namespace tav {

namespace speedup_detail {
unsigned enabled = SuAll;
}

void SetSpeedUps(unsigned mask) {
    speedup_detail::enabled = mask;
}

unsigned SpeedUps() {
    return speedup_detail::enabled;
}

}  // namespace tav
