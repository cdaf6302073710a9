// The command-line splitter of the shells, by the Windows rules:
//   2n backslashes + quote  -> n backslashes, the quote opens or closes quoting
//   2n+1 backslashes + quote -> n backslashes and a literal quote
//   backslashes before anything else are copied unchanged
//   two quotes inside quoting -> one literal quote, quoting goes on
//   blanks and tabs outside quoting separate arguments
// An unterminated quote ends the last argument at the end of the line.
#include <climits>
#include <cstring>

#include "shell.h"

namespace tav {
namespace {

inline bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Copies one argument from p to out; returns the position after it.
const char* copyArgument(const char* p, char*& out) {
    bool quoted = false;
    for (;;) {
        char c = *p;
        if (c == '\\') {
            size_t n = 0;
            while (*p == '\\') {
                n++;
                p++;
            }
            if (*p != '"') {
                memset(out, '\\', n);
                out += n;
                continue;
            }
            memset(out, '\\', n / 2);
            out += n / 2;
            if (n % 2) {
                *out++ = '"';
                p++;
            }
            // an even run leaves the quote to the quoting rule below
            continue;
        }
        if (c == '"') {
            p++;
            if (!quoted) {
                quoted = true;
            } else if (*p == '"') {
                *out++ = '"';
                p++;
            } else {
                quoted = false;
            }
            continue;
        }
        if (c == '\0' || (!quoted && isBlank(c))) return p;
        *out++ = c;
        p++;
    }
}

}  // namespace

// Every argument but the last ends at a separator, and no argument writes more
// than it reads, so the texts with their NULs fit into the length of the line
// plus one. Arguments number at most the runs of separators plus one.
bool SplitCommandLine(const char* line, int* argcPtr, char*** argvPtr) {
    if (!line) line = "";
    size_t len = strlen(line);
    if (len > (UINT_MAX - 1 - 2 * sizeof(char*)) / (sizeof(char*) + 1)) return false;

    size_t bound = 2;
    for (const char* p = line; *p;) {
        if (isBlank(*p)) {
            bound++;
            while (isBlank(*p)) p++;
        } else {
            p++;
        }
    }

    size_t bytes = bound * sizeof(char*) + len + 1;
    char** argv = reinterpret_cast<char**>(Tcl_Alloc(static_cast<unsigned>(bytes)));
    char* out = reinterpret_cast<char*>(argv + bound);
    const char* p = line;
    size_t argc = 0;
    while (argc < bound - 1) {
        while (isBlank(*p)) p++;
        if (!*p) break;
        argv[argc++] = out;
        p = copyArgument(p, out);
        *out++ = '\0';
    }
    argv[argc] = nullptr;
    *argcPtr = static_cast<int>(argc);
    *argvPtr = argv;
    return true;
}

}  // namespace tav
