// tavwintest: test-only commands for the Windows shells, a Tcl extension that
// the tests load into tclsh or tavwin. Built only for Windows, never installed.
//
//   testresources FILE
//               the resources of a program, read back from its file: a dict of
//               the version strings (description, fileversion,
//               productversion), the fixed version (fixed, as major.minor),
//               the icon IDI_ICON (icon: width height bitsPerPixel of each
//               image) and the execution level its manifest requests (level);
//               a missing part is left out
//   testclassicon HWND
//               whose icon the window class of HWND (as `wm frame` gives it)
//               carries: "resource" for the icon IDI_ICON of the running
//               program, "none" for no icon, else "other"
//   testspawn COMMANDLINE
//               starts a program with exactly this command line (no quoting
//               added), its standard output and error into one file, its
//               input empty; answers its exit code and output once it ends
//   testkill PID
//               ends the process PID at once (exit code 9)
//   testclosebox TITLE MS
//               waits up to MS milliseconds for a top-level window titled
//               TITLE (a message box), then answers its text, its buttons'
//               texts and whether it shows an icon, and presses its OK
//               button; an error when no such window comes
#include <windows.h>

#include <tcl.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage(Tcl_Interp* interp, Tcl_Obj* const objv[], const char* usage) {
    Tcl_WrongNumArgs(interp, 1, objv, usage);
    return TCL_ERROR;
}

// The text of a string of the version resource, or empty.
std::string VersionString(const std::vector<char>& block, const char* name) {
    struct Translation {
        WORD language;
        WORD codePage;
    }* translations = nullptr;
    UINT size = 0;
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translations), &size) ||
        size < sizeof(Translation))
        return {};
    char path[128];
    snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", translations[0].language,
             translations[0].codePage, name);
    char* text = nullptr;
    if (!VerQueryValueA(block.data(), path, reinterpret_cast<void**>(&text), &size) || !text)
        return {};
    return std::string(text);
}

#pragma pack(push, 2)
struct GroupIconEntry {
    BYTE width;
    BYTE height;
    BYTE colorCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
struct GroupIconHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
#pragma pack(pop)

// A resource's bytes; null when missing.
const char* ResourceBytes(HMODULE module, const char* name, const char* type, DWORD* size) {
    HRSRC found = FindResourceA(module, name, type);
    if (!found) return nullptr;
    HGLOBAL loaded = LoadResource(module, found);
    if (!loaded) return nullptr;
    *size = SizeofResource(module, found);
    return static_cast<const char*>(LockResource(loaded));
}

// testresources FILE
int TestResourcesCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 2) return Usage(interp, objv, "file");
    Tcl_DString native;
    const char* file = Tcl_UtfToExternalDString(nullptr, Tcl_GetString(objv[1]), -1, &native);
    Tcl_Obj* result = Tcl_NewDictObj();
    auto put = [&](const char* key, Tcl_Obj* value) {
        Tcl_DictObjPut(nullptr, result, Tcl_NewStringObj(key, -1), value);
    };

    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(file, &handle);
    if (size > 0) {
        std::vector<char> block(size);
        if (GetFileVersionInfoA(file, 0, size, block.data())) {
            const char* names[][2] = {{"description", "FileDescription"},
                                      {"fileversion", "FileVersion"},
                                      {"productversion", "ProductVersion"}};
            for (auto& name : names) {
                std::string text = VersionString(block, name[1]);
                if (!text.empty()) put(name[0], Tcl_NewStringObj(text.c_str(), -1));
            }
            VS_FIXEDFILEINFO* fixed = nullptr;
            UINT fixedSize = 0;
            if (VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize) &&
                fixedSize >= sizeof(VS_FIXEDFILEINFO)) {
                put("fixed", Tcl_ObjPrintf("%d.%d", HIWORD(fixed->dwFileVersionMS),
                                           LOWORD(fixed->dwFileVersionMS)));
            }
        }
    }

    HMODULE module =
        LoadLibraryExA(file, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module) {
        DWORD bytes = 0;
        const char* group = ResourceBytes(module, "IDI_ICON", MAKEINTRESOURCEA(14), &bytes);
        if (group && bytes >= sizeof(GroupIconHeader)) {
            auto* header = reinterpret_cast<const GroupIconHeader*>(group);
            auto* entries = reinterpret_cast<const GroupIconEntry*>(header + 1);
            Tcl_Obj* images = Tcl_NewListObj(0, nullptr);
            for (WORD i = 0;
                 i < header->count && sizeof *header + (i + 1) * sizeof *entries <= bytes; i++) {
                const GroupIconEntry& e = entries[i];
                Tcl_Obj* image[] = {Tcl_NewIntObj(e.width ? e.width : 256),
                                    Tcl_NewIntObj(e.height ? e.height : 256),
                                    Tcl_NewIntObj(e.bitCount)};
                Tcl_ListObjAppendElement(nullptr, images, Tcl_NewListObj(3, image));
            }
            put("icon", images);
        }
        const char* manifest =
            ResourceBytes(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24), &bytes);
        if (manifest) {
            std::string text(manifest, bytes);
            const std::string key = "requestedExecutionLevel level=\"";
            size_t at = text.find(key);
            if (at != std::string::npos) {
                at += key.size();
                put("level",
                    Tcl_NewStringObj(text.substr(at, text.find('"', at) - at).c_str(), -1));
            }
        }
        FreeLibrary(module);
    }
    Tcl_DStringFree(&native);
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

// Reads a window handle written as by `wm frame` (hexadecimal).
int GetWindow(Tcl_Interp* interp, Tcl_Obj* obj, HWND* window) {
    Tcl_WideInt value = 0;
    if (Tcl_GetWideIntFromObj(interp, obj, &value) != TCL_OK) return TCL_ERROR;
    *window = reinterpret_cast<HWND>(static_cast<intptr_t>(value));
    if (!IsWindow(*window)) {
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("no window %s", Tcl_GetString(obj)));
        return TCL_ERROR;
    }
    return TCL_OK;
}

// testclassicon HWND
int TestClassIconCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 2) return Usage(interp, objv, "hwnd");
    HWND window = nullptr;
    if (GetWindow(interp, objv[1], &window) != TCL_OK) return TCL_ERROR;
    HICON icon = reinterpret_cast<HICON>(GetClassLongPtrA(window, GCLP_HICON));
    // icons loaded from resources are shared: the same resource, the same handle
    HICON resource = LoadIconA(GetModuleHandleA(nullptr), "IDI_ICON");
    const char* answer = !icon ? "none" : icon == resource ? "resource" : "other";
    Tcl_SetObjResult(interp, Tcl_NewStringObj(answer, -1));
    return TCL_OK;
}

// testspawn COMMANDLINE
int TestSpawnCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 2) return Usage(interp, objv, "commandLine");
    char dir[MAX_PATH];
    char file[MAX_PATH];
    if (!GetTempPathA(sizeof dir, dir) || !GetTempFileNameA(dir, "tav", 0, file)) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("no temporary file", -1));
        return TCL_ERROR;
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileA(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    HANDLE in = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = in;
    start.hStdOutput = out;
    start.hStdError = out;
    PROCESS_INFORMATION process{};
    std::string line = Tcl_GetString(objv[1]);
    BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &start, &process);
    CloseHandle(out);
    CloseHandle(in);
    if (!started) {
        DeleteFileA(file);
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("cannot start: error %lu", GetLastError()));
        return TCL_ERROR;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    std::string text;
    HANDLE read = CreateFileA(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (read != INVALID_HANDLE_VALUE) {
        char chunk[4096];
        DWORD n = 0;
        while (ReadFile(read, chunk, sizeof chunk, &n, nullptr) && n > 0) text.append(chunk, n);
        CloseHandle(read);
    }
    DeleteFileA(file);
    Tcl_Obj* answer[] = {Tcl_NewWideIntObj(code), Tcl_NewStringObj(text.data(), text.size())};
    Tcl_SetObjResult(interp, Tcl_NewListObj(2, answer));
    return TCL_OK;
}

// testkill PID
int TestKillCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 2) return Usage(interp, objv, "pid");
    int pid = 0;
    if (Tcl_GetIntFromObj(interp, objv[1], &pid) != TCL_OK) return TCL_ERROR;
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    if (process) {
        TerminateProcess(process, 9);
        CloseHandle(process);
    }
    return TCL_OK;
}

struct BoxSearch {
    const char* title;
    HWND found = nullptr;
};

BOOL CALLBACK FindBox(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<BoxSearch*>(data);
    char title[256];
    if (GetWindowTextA(window, title, sizeof title) > 0 && strcmp(title, search->title) == 0 &&
        IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

struct BoxParts {
    Tcl_Obj* buttons;
    bool icon = false;
};

BOOL CALLBACK CollectParts(HWND child, LPARAM data) {
    auto* parts = reinterpret_cast<BoxParts*>(data);
    char cls[64];
    char text[256];
    GetClassNameA(child, cls, sizeof cls);
    if (_stricmp(cls, "Button") == 0 && GetWindowTextA(child, text, sizeof text) >= 0)
        Tcl_ListObjAppendElement(nullptr, parts->buttons, Tcl_NewStringObj(text, -1));
    if (_stricmp(cls, "Static") == 0 && (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
        parts->icon = true;
    return TRUE;
}

// testclosebox TITLE MS
int TestCloseBoxCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 3) return Usage(interp, objv, "title ms");
    int wait = 0;
    if (Tcl_GetIntFromObj(interp, objv[2], &wait) != TCL_OK) return TCL_ERROR;
    BoxSearch search{Tcl_GetString(objv[1])};
    for (int waited = 0;; waited += 50) {
        EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
        if (search.found || waited >= wait) break;
        Sleep(50);
    }
    if (!search.found) {
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("no window \"%s\"", search.title));
        return TCL_ERROR;
    }
    HWND box = search.found;
    // the text of a message box is its static control 0xFFFF
    char text[1100] = "";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    BoxParts parts{Tcl_NewListObj(0, nullptr)};
    EnumChildWindows(box, CollectParts, reinterpret_cast<LPARAM>(&parts));
    Tcl_Obj* answer[] = {Tcl_NewStringObj(text, -1), parts.buttons, Tcl_NewBooleanObj(parts.icon)};
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    Tcl_SetObjResult(interp, Tcl_NewListObj(3, answer));
    return TCL_OK;
}

}  // namespace

extern "C" __declspec(dllexport) int Tavwintest_Init(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "testresources", TestResourcesCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "testclassicon", TestClassIconCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "testspawn", TestSpawnCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "testkill", TestKillCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "testclosebox", TestCloseBoxCmd, nullptr, nullptr);
    return Tcl_PkgProvide(interp, "Tavwintest", "1.0");
}
