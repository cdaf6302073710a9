#include "def.h"

namespace tav {

int MajorVersion = 3;
int MinorVersion = 4;

}  // namespace tav
