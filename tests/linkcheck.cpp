// Linked against both engine libraries with --no-undefined: a cross-library
// symbol that is missing or hidden fails the build.
#include <tcl.h>

extern "C" int Tav_Init(Tcl_Interp*);
extern "C" int Tav_SafeInit(Tcl_Interp*);

int main(int argc, char** argv) {
    (void)argv;
    // never called at build time; only the references matter
    if (argc < 0) return Tav_Init(nullptr) + Tav_SafeInit(nullptr);
    return 0;
}
