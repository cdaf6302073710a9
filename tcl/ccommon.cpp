#include "ccommon.h"

#include <cstdarg>
#include <cstdio>

namespace tav {

Tcl_Interp* TavInterp = nullptr;
char buffer[kBufferSize];

const char* FormatMsg(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buffer, sizeof buffer, fmt, ap);
    va_end(ap);
    return buffer;
}

Tcl_Interp* GetInterp() { return TavInterp; }

}  // namespace tav
