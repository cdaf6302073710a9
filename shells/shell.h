// What the two shells share: the engine's package entry, which they bind at
// link time, and the splitter of a raw command line.
#ifndef TAV_SHELL_H
#define TAV_SHELL_H

#include <tcl.h>

// The package entry of the engine library.
extern "C" int Tav_Init(Tcl_Interp* interp);

namespace tav {

// The main loops take argv[0] as the program name and count the words after
// it; a process started with an empty vector gets one holding name alone.
inline void EnsureProgramName(int& argc, char**& argv, const char* name) {
    if (argc >= 1 && argv && argv[0]) return;
    static char* fallback[2] = {const_cast<char*>(name), nullptr};
    argc = 1;
    argv = fallback;
}

// Splits a raw command line into arguments by the Windows rules for quotes and
// backslashes. The vector and the texts share one block from Tcl_Alloc, which
// is never freed by the shells; the entry after the last argument is null.
// A null line counts as empty. Returns false, allocating nothing, when the line
// is too long for one block.
bool SplitCommandLine(const char* line, int* argcPtr, char*** argvPtr);

}  // namespace tav

#endif
