#include "def.h"

int MajorVersion = 3;
int MinorVersion = 4;
