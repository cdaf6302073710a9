// Table import: import reads a text file line by line and returns a list of
// rows, parse splits one string into one row. Both share the option reader and
// the two line splitters (separators with quoted sections, fixed positions).
//
// Lines are taken as bytes: no encoding or line-end translation, lines of any
// length, a NUL byte kept as Tcl's NUL character. Separator and quote words are
// single Tcl characters, matched by their UTF-8 bytes; fixed positions count
// characters as Tcl counts them in the resulting string.
#include "cimport.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ccommon.h"
#include "cconv.h"
#include "tclobjptr.h"

namespace tav {
namespace {

// The settings of one call. Every call starts from these defaults; parse
// starts from the separator set that the last call left.
struct ImportSettings {
    bool fixed = false;            // fixed positions instead of separators
    bool separat = true;           // a repeated separator makes an empty cell
    std::string stringIn = "\"";   // opens a quoted section; empty: no quoting
    std::string stringOut = "\"";  // closes it; empty: runs to the line end
    bool truncStart = false;
    bool truncEnd = false;
    bool trimLeft = true;
    bool trimRight = true;
    int startLine = 0;
    int endLine = -1;  // negative: up to the end
    std::vector<std::string> separators;
    bool separatorsGiven = false;
    std::vector<int> positions;
};

// The separator set that parse starts from: what the last successful call
// left (import puts one tab back unless it reads "-separators"). A call that
// fails leaves it as it was. Positions count only in the call that gives them.
std::vector<std::string> separatorList{"\t"};

enum ImportOption {
    OptSeparators,
    OptFixed,
    OptIgnoreRepeat,
    OptString,
    OptTruncStart,
    OptTruncEnd,
    OptTrunc,
    OptTrimLeft,
    OptTrimRight,
    OptTrim,
    OptFrom,
    OptTo,
};

// Option words are matched whole and case-sensitively: no prefixes.
const char* const kImportOptions[] = {
    "-separators", "-fixed",     "-ignoreRepeat", "-string", "-truncStart", "-truncEnd", "-trunc",
    "-trimLeft",   "-trimRight", "-trim",         "-from",   "-to",         nullptr,
};

int FindOption(const char* word) {
    for (int i = 0; kImportOptions[i]; i++)
        if (strcmp(kImportOptions[i], word) == 0) return i;
    return -1;
}

bool BeginsWithMinus(Tcl_Obj* obj) {
    return Tcl_GetString(obj)[0] == '-';
}

// A separator or quote word: the empty word or one character.
bool IsCharWord(Tcl_Obj* obj) {
    return Tcl_GetCharLength(obj) <= 1;
}

// InterpreteCmdOptions --
//     Reads the option words from objv[2] on into s.
// Results:
//     None; a refused option throws its message.
// Side effects:
//     None beyond s.
void InterpreteCmdOptions(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], bool isImport,
                          ImportSettings& s) {
    int i = 2;
    while (i < objc) {
        const char* word = Tcl_GetString(objv[i]);
        if (word[0] != '-') ThrowMessage("bad option \"%s\"", word);
        if (i + 1 >= objc || strcmp(Tcl_GetString(objv[i + 1]), "-") == 0)
            ThrowMessage("missing argument for option \"%s\"", word);
        int option = FindOption(word);
        if (option < 0 || (!isImport && (option == OptFrom || option == OptTo)))
            ThrowMessage("bad option \"%s\"", word);
        i++;
        switch (option) {
            case OptSeparators:
                // -separators char ?char ...?
                if (s.fixed)
                    ThrowMessage("option \"%s\" can not be used with option \"-fixed\"", word);
                s.separatorsGiven = true;
                s.separators.clear();
                for (; i < objc && !BeginsWithMinus(objv[i]); i++) {
                    if (!IsCharWord(objv[i]))
                        ThrowMessage("only characters allowed for option \"%s\"", word);
                    s.separators.emplace_back(Tcl_GetString(objv[i]));
                }
                break;
            case OptFixed:
                // -fixed position ?position ...?
                if (s.separatorsGiven)
                    ThrowMessage("option \"%s\" can not be used with option \"-separators\"", word);
                s.fixed = true;
                s.positions.clear();
                for (; i < objc && !BeginsWithMinus(objv[i]); i++) {
                    int position = 0;
                    // judged by value: Tcl wraps 2^31..2^32-1
                    CheckTcl(tclObj2Int32(interp, objv[i], &position));
                    if (position < 0)
                        ThrowMessage(
                            "bad position \"%s\" for option \"-fixed\": must be 0 or greater",
                            Tcl_GetString(objv[i]));
                    s.positions.push_back(position);
                }
                break;
            case OptString:
                // -string open close
                if (!IsCharWord(objv[i]))
                    ThrowMessage("only characters allowed for option \"%s\"", word);
                if (i + 1 >= objc) ThrowMessage("missing second argument for option \"%s\"", word);
                if (!IsCharWord(objv[i + 1]))
                    ThrowMessage("only characters allowed for option \"%s\"", word);
                s.stringIn = Tcl_GetString(objv[i]);
                s.stringOut = Tcl_GetString(objv[i + 1]);
                i += 2;
                break;
            case OptFrom:
                // -from line
                CheckTcl(tclObj2Int32(interp, objv[i], &s.startLine));
                i++;
                break;
            case OptTo:
                // -to line|end
                if (strcmp(Tcl_GetString(objv[i]), "end") == 0) {
                    s.endLine = -1;
                } else {
                    CheckTcl(tclObj2Int32(interp, objv[i], &s.endLine));
                }
                i++;
                break;
            default: {
                // -ignoreRepeat, -trunc*, -trim* boolean
                int flag = 0;
                CheckTcl(Tcl_GetBooleanFromObj(interp, objv[i], &flag));
                i++;
                switch (option) {
                    case OptIgnoreRepeat:
                        if (flag) s.separat = false;
                        break;
                    case OptTruncStart:
                        if (flag) s.truncStart = true;
                        break;
                    case OptTruncEnd:
                        if (flag) s.truncEnd = true;
                        break;
                    case OptTrunc:
                        if (flag) s.truncStart = s.truncEnd = true;
                        break;
                    case OptTrimLeft:
                        if (!flag) s.trimLeft = false;
                        break;
                    case OptTrimRight:
                        if (!flag) s.trimRight = false;
                        break;
                    case OptTrim:
                        if (!flag) s.trimLeft = s.trimRight = false;
                        break;
                }
                break;
            }
        }
    }
}

// Splits lines into rows by the settings of one call.
class LineSplitter {
  public:
    explicit LineSplitter(const ImportSettings& s) : s_(s), positions_(s.positions) {
        std::sort(positions_.begin(), positions_.end());
        for (const std::string& sep : s.separators) {
            if (sep.size() == 1)
                single_[static_cast<unsigned char>(sep[0])] = true;
            else if (!sep.empty())
                multi_.push_back(sep);
        }
    }

    // Splits text[0..len), which must be followed by a NUL byte, into a new
    // row (a list with reference count 0).
    Tcl_Obj* Split(const char* text, size_t len) {
        row_.clear();
        if (s_.fixed)
            SplitFixed(text, len);
        else
            SplitSeparators(text, len);
        if (s_.truncEnd)
            while (row_.size() > 1 && row_.back().empty()) row_.pop_back();
        return TakeRow();
    }

  private:
    // Length of the separator at p, or 0.
    size_t SeparatorAt(const char* p, size_t rest) const {
        if (single_[static_cast<unsigned char>(*p)]) return 1;
        for (const std::string& sep : multi_)
            if (sep.size() <= rest && memcmp(p, sep.data(), sep.size()) == 0) return sep.size();
        return 0;
    }

    // Length of the quote character q at p, or 0; an empty q never matches.
    static size_t QuoteAt(const std::string& q, const char* p, size_t rest) {
        if (q.empty() || q.size() > rest || memcmp(p, q.data(), q.size()) != 0) return 0;
        return q.size();
    }

    // Trims a cell and appends it to the row. With startTest, an empty cell
    // at the start of the row is dropped when truncStart is on. trimRight
    // never removes the first character, so a blank cell keeps one blank
    // unless trimLeft applies too.
    void Emit(std::string_view cell, bool startTest) {
        if (startTest && s_.truncStart && row_.empty() && cell.empty()) return;
        size_t b = 0, e = cell.size();
        if (s_.trimRight)
            while (e > 1 && is_space(static_cast<unsigned char>(cell[e - 1]))) e--;
        if (s_.trimLeft)
            while (b < e && is_space(static_cast<unsigned char>(cell[b]))) b++;
        row_.emplace_back(cell.substr(b, e - b));
    }

    // Walks the line keeping the start of the pending text, whether the
    // previous character was a separator and whether the walk is inside a
    // quoted section. An opening quote counts only at the line start or
    // directly after a separator; a closing quote is then tested as a
    // separator like any other character. Quotes are not part of the cell.
    void SplitSeparators(const char* t, size_t len) {
        std::string cell;
        size_t start = 0;
        bool afterSeparator = false;
        bool quoted = false;
        auto take = [&](size_t end) {
            if (end > start) cell.append(t + start, end - start);
        };
        size_t i = 0;
        while (i < len) {
            size_t width = 1;
            if (quoted) {
                size_t q = QuoteAt(s_.stringOut, t + i, len - i);
                if (!q) {
                    i++;
                    continue;
                }
                take(i);
                quoted = false;
                start = i + q;
                width = q;
            } else if (i == 0 || afterSeparator) {
                size_t q = QuoteAt(s_.stringIn, t + i, len - i);
                if (q) {
                    quoted = true;
                    afterSeparator = false;
                    i += q;
                    start = i;
                    continue;
                }
            }
            size_t n = SeparatorAt(t + i, len - i);
            if (n) {
                if (!(afterSeparator && !s_.separat)) {
                    take(i);
                    Emit(cell, true);
                    cell.clear();
                }
                start = std::max(start, i + n);
                afterSeparator = true;
                i += n;
            } else {
                afterSeparator = false;
                i += width;
            }
        }
        // A line that ends with a separator has no empty last cell.
        if (!afterSeparator) {
            take(len);
            Emit(cell, false);
        }
    }

    // The cells lie between the positions, in increasing order; a position
    // equal to the current start makes no cell, one beyond the line ends the
    // walk, and what remains after the last position is the last cell.
    void SplitFixed(const char* t, size_t len) {
        size_t startByte = 0, atByte = 0;
        long long startChar = 0, atChar = 0;
        for (int p : positions_) {
            if (p == startChar) continue;
            while (atChar < p && atByte < len) {
                size_t next = static_cast<size_t>(Tcl_UtfNext(t + atByte) - t);
                atByte = next <= atByte ? atByte + 1 : std::min(next, len);
                atChar++;
            }
            if (atChar < p) break;
            Emit(std::string_view(t + startByte, atByte - startByte), true);
            startByte = atByte;
            startChar = atChar;
        }
        if (startByte < len) Emit(std::string_view(t + startByte, len - startByte), false);
    }

    Tcl_Obj* TakeRow() {
        if (row_.size() > static_cast<size_t>(INT_MAX)) ThrowMessage("too many cells in a row");
        // every cell is checked before any value exists
        for (const std::string& cell : row_)
            if (cell.size() > static_cast<size_t>(INT_MAX - 1))
                ThrowMessage("cell too long for a Tcl value");
        Tcl_Obj* row = Tcl_NewListObj(0, nullptr);
        for (const std::string& cell : row_)
            Tcl_ListObjAppendElement(nullptr, row,
                                     Tcl_NewStringObj(cell.data(), static_cast<int>(cell.size())));
        return row;
    }

    const ImportSettings& s_;
    std::vector<int> positions_;
    bool single_[256] = {};
    std::vector<std::string> multi_;
    std::vector<std::string> row_;
};

// Carries the separator set of a call that succeeded.
void KeepSettings(ImportSettings& s) {
    separatorList = std::move(s.separators);
}

struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Opens the named file for reading bytes. The name is only converted to the
// system encoding, like Tcl's own file commands do; a name that would be cut
// at a NUL character is not opened.
File OpenTable(const char* name, int length) {
    Tcl_DString native;
    Tcl_UtfToExternalDString(nullptr, name, length, &native);
    const char* path = Tcl_DStringValue(&native);
    FILE* f = nullptr;
    if (strlen(path) == static_cast<size_t>(Tcl_DStringLength(&native))) f = fopen(path, "rb");
    Tcl_DStringFree(&native);
    return File(f);
}

// Reads the lines of f from line s.startLine to s.endLine (counted from 0)
// and appends one row per line to result. A line ends at a line feed, which
// is removed; a carriage return before it stays. A NUL byte becomes Tcl's NUL
// character, so the text after it is kept.
int ReadTable(Tcl_Interp* interp, FILE* f, const char* name, const ImportSettings& s,
              Tcl_Obj* result) {
    LineSplitter splitter(s);
    std::string line;
    std::string nulFree;
    long long counter = 0;
    auto lineDone = [&]() -> int {
        const std::string* text = &line;
        if (memchr(line.data(), '\0', line.size())) {
            nulFree.clear();
            for (char c : line) {
                if (c)
                    nulFree.push_back(c);
                else
                    nulFree.append("\xC0\x80");
            }
            text = &nulFree;
        }
        TclObjPtr row(splitter.Split(text->c_str(), text->size()));
        line.clear();
        return Tcl_ListObjAppendElement(interp, result, row.get());
    };

    std::vector<char> chunk(1 << 16);
    bool pending = false;  // a line has begun and not yet ended
    int readError = 0;
    for (;;) {
        size_t n = fread(chunk.data(), 1, chunk.size(), f);
        if (ferror(f) && !readError) readError = errno;
        if (n == 0) break;
        const char* p = chunk.data();
        const char* end = p + n;
        while (p < end) {
            if (s.endLine >= 0 && counter > s.endLine) return TCL_OK;
            const char* nl = static_cast<const char*>(memchr(p, '\n', end - p));
            const char* stop = nl ? nl : end;
            bool keep = counter >= s.startLine;
            if (keep) line.append(p, stop - p);
            pending = true;
            if (!nl) break;
            if (keep && lineDone() != TCL_OK) return TCL_ERROR;
            pending = false;
            counter++;
            p = nl + 1;
        }
    }
    if (ferror(f)) ThrowMessage("error reading \"%s\": %s", name, Tcl_ErrnoMsg(readError));
    // A last line without a line feed is read like the others.
    if (pending && !(s.endLine >= 0 && counter > s.endLine) && counter >= s.startLine)
        return lineDone();
    return TCL_OK;
}

// ImportCmd --
//     import fileName ?option value ...?
// Results:
//     The list of rows, one per line read from the file.
// Side effects:
//     A call that succeeds leaves its separator set (one tab unless
//     "-separators" is given) for later parse calls.
int ImportCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, INT_MAX, 1, "fileName ?options?");
    ImportSettings s;
    s.separators = {"\t"};
    int length = 0;
    const char* name = Tcl_GetStringFromObj(objv[1], &length);
    // The file is opened first, so a wrong name is reported before a wrong option.
    File f = OpenTable(name, length);
    if (!f) ThrowMessage("couldn't open \"%s\": no such file or directory", name);
    InterpreteCmdOptions(interp, objc, objv, true, s);

    TclObjPtr result(Tcl_NewObj());
    CheckTcl(ReadTable(interp, f.get(), name, s, result.get()));
    KeepSettings(s);
    Tcl_SetObjResult(interp, result.get());
    return TCL_OK;
}

// ParseCmd --
//     parse string ?option value ...?
// Results:
//     One row: the list of the cells of the whole string.
// Side effects:
//     A call that succeeds with "-separators" leaves that separator set for
//     later parse calls.
int ParseCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, INT_MAX, 1, "string ?options?");
    ImportSettings s;
    s.separators = separatorList;
    InterpreteCmdOptions(interp, objc, objv, false, s);
    int length = 0;
    const char* text = Tcl_GetStringFromObj(objv[1], &length);
    Tcl_Obj* row = LineSplitter(s).Split(text, static_cast<size_t>(length));
    KeepSettings(s);
    Tcl_SetObjResult(interp, row);
    return TCL_OK;
}

}  // namespace

int import_Init(Tcl_Interp* interp) {
    separatorList.assign(1, "\t");
    // Reading files is not for safe interpreters.
    if (!Tcl_IsSafe(interp))
        Tcl_CreateObjCommand(interp, "::import", Guarded<ImportCmd>, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "::parse", Guarded<ParseCmd>, nullptr, nullptr);
    return TCL_OK;
}

}  // namespace tav
