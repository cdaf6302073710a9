// tavwin: the windowing shell. Tk's main loop with its console window and the
// engine initialised in its interpreter; a fatal error ends the process with
// its message and exit code 1 (on Windows in a message box).
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tcl.h>
#include <tk.h>
#ifdef _WIN32
#include <windows.h>
#include <tkPlatDecls.h>
#endif

#include "ccommon.h"
#include "shell.h"

namespace tav {
namespace {

// The interpreter given to AppInit, for tavicon.
Tcl_Interp* shellInterp = nullptr;

#ifdef _WIN32
// The program's own module, whose resources hold the icon.
HINSTANCE shellModule = nullptr;

constexpr const char* kBoxTitle = "Error in TavWin";
constexpr UINT kBoxStyle = MB_ICONERROR | MB_OK | MB_TASKMODAL | MB_SETFOREGROUND;

// Shows the fatal message in its box. A test build run with
// TAV_TEST_MESSAGEBOX=stderr writes the box's style, title and text on
// standard error instead, since nobody is there to close it.
void ShowFatal(const char* message) {
#ifdef TAV_TEST_HOOKS
    const char* test = getenv("TAV_TEST_MESSAGEBOX");
    if (test && strcmp(test, "stderr") == 0) {
        fprintf(stderr, "messagebox 0x%x {%s}\n%s\n", kBoxStyle, kBoxTitle, message);
        fflush(stderr);
        return;
    }
#endif
    MessageBoxA(nullptr, message, kBoxTitle, kBoxStyle);
}
#endif

// ShellPanic --
//   Tcl's panic procedure of the shell: shows the message, cut to 1023
//   characters, in a message box titled "Error in TavWin" on Windows, and on
//   standard error as "Error in TavWin: <message>" elsewhere.
// Results:
//   Does not return; the process ends with exit code 1.
[[noreturn]] void ShellPanic(const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
#ifdef _WIN32
    MessageBeep(MB_ICONWARNING);
    ShowFatal(message);
    ExitProcess(1);
#else
    fprintf(stderr, "Error in TavWin: %s\n", message);
    fflush(stderr);
    std::_Exit(1);
#endif
}

#ifdef _WIN32
// Makes the icon "IDI_ICON" of the program's resources the class icon of the
// wrapper window of the top-level window path; silent when either is missing.
void SetWindowIcon(const char* path) {
    Tk_Window main = Tk_MainWindow(shellInterp);
    Tk_Window window = main ? Tk_NameToWindow(shellInterp, path, main) : nullptr;
    if (!window || !Tk_WindowId(window)) return;
    // the Tk window of a top level lies inside its wrapper, which holds the icon
    HWND wrapper = GetAncestor(Tk_GetHWND(Tk_WindowId(window)), GA_ROOT);
    HICON icon = LoadIconA(shellModule, "IDI_ICON");
    if (wrapper && icon) SetClassLongPtrA(wrapper, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
}
#endif

// tavicon --
//   Runs once, at the first mapping of the main window: sets the window's
//   icon from the program's resources (Windows; elsewhere the window keeps
//   the icon Tk gives it), removes its <Map> binding and deletes itself
//   under the name it was called by. Its arguments are ignored.
// Results:
//   TCL_OK with an empty result; nothing it meets is an error.
// Side effects:
//   The binding of "." for <Map> and the command are gone.
int IconCmd(ClientData path, Tcl_Interp* interp, int, Tcl_Obj* const objv[]) {
#ifdef _WIN32
    SetWindowIcon(static_cast<const char*>(path));
#else
    (void)path;
#endif
    Tcl_Eval(interp, "bind . <Map> {}");
    Tcl_DeleteCommand(interp, Tcl_GetString(objv[0]));
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// Panics with the result of interp, taken as text and not as a format.
[[noreturn]] void failWith(Tcl_Interp* interp) {
    ShellPanic("%s", Tcl_GetStringResult(interp));
}

// AppInit --
//   Initialises Tcl, Tk, the engine and the console window, in this order,
//   and arranges for tavicon to run when the main window is first mapped.
// Results:
//   TCL_OK; a failing step ends the program through ShellPanic.
int AppInit(Tcl_Interp* interp) {
    shellInterp = interp;
    if (Tcl_Init(interp) == TCL_ERROR) failWith(interp);
    if (Tk_Init(interp) == TCL_ERROR) failWith(interp);
    if (Tav_Init(interp) == TCL_ERROR) failWith(interp);
    if (Tk_CreateConsoleWindow(interp) == TCL_ERROR) failWith(interp);
    static char mainWindow[] = ".";
    Tcl_CreateObjCommand(interp, "tavicon", Guarded<IconCmd>, mainWindow, nullptr);
    Tcl_Eval(interp, "bind . <Map> tavicon");
    Tcl_ResetResult(interp);
    return TCL_OK;
}

}  // namespace
}  // namespace tav

#ifdef _WIN32
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    Tcl_SetPanicProc(tav::ShellPanic);
    setlocale(LC_ALL, "C");
    int argc = 0;
    char** argv = nullptr;
    tav::SplitCommandLine(GetCommandLineA(), &argc, &argv);
    tav::EnsureProgramName(argc, argv, "tavwin");
    tav::shellModule = instance;
    Tcl_FindExecutable(nullptr);
    Tcl_Interp* interp = Tcl_CreateInterp();
    Tk_MainEx(argc, argv, tav::AppInit, interp);
    return 1;
}
#else
int main(int argc, char** argv) {
    Tcl_SetPanicProc(tav::ShellPanic);
    setlocale(LC_ALL, "C");
    tav::EnsureProgramName(argc, argv, "tavwin");
    Tcl_FindExecutable(argv[0]);
    Tcl_Interp* interp = Tcl_CreateInterp();
    Tk_MainEx(argc, argv, tav::AppInit, interp);
    return 1;
}
#endif
