/*
 * Formats the message texts of the exceptions and turns a caught one into a Tcl error.
 * Constructors build the whole text up front, so the handler just reads what() and adds a prefix
 * for the kind. Helpers either extend the interpreter result or replace it.
 */
#include "tavexceptions.h"

#include <stdexcept>

namespace tav {

NullpointerException::NullpointerException(const char* name, int line)
    : TavException(line < 0 ? std::string(name ? name : "")
                            : std::string(name ? name : "") + " in line " + std::to_string(line)) {}

IndexOutOfRangeException::IndexOutOfRangeException(long long low, long long high)
    : TavException("index should be in range of " + std::to_string(low) + "..." +
                   std::to_string(high)) {}

IndexOutOfRangeException::IndexOutOfRangeException(const char* name, long long low, long long high)
    : TavException(std::string(name ? name : "") + " should be in range of " + std::to_string(low) +
                   "..." + std::to_string(high)) {}

UnknownCommandException::UnknownCommandException(const char* name)
    : TavException(std::string("unknown command \"") + (name ? name : "") + "\"") {}

// The text is copied here, so the exception keeps no reference to value.
IntegerOverflowException::IntegerOverflowException(Tcl_Obj* value, long long maximum)
    : TavException(std::string(value ? Tcl_GetString(value) : "") + " must be less or equal than " +
                   std::to_string(maximum)) {}

namespace {

void Append(Tcl_Interp* interp, const char* prefix, const char* text) {
    Tcl_AppendResult(interp, prefix, text, (char*)nullptr);
}

void Replace(Tcl_Interp* interp, const char* text) {
    // Empty text leaves an already set result standing.
    if (text && *text) Tcl_SetObjResult(interp, Tcl_NewStringObj(text, -1));
}

}  // namespace

int handleExceptions(Tcl_Interp* interp, Tcl_Obj* const objv[], int objc) {
    try {
        // With no exception in flight this ends in std::terminate.
        throw;
    } catch (const WrongNumArgsException& e) {
        int n = e.getObjc();
        // Keeps Tcl from reading past objv: n = 2 with objc = 1 repeats one word. A negative objc
        // means unknown, so n stays.
        if (objc >= 0 && n > objc) n = objc;
        if (!objv) n = 0;
        Tcl_WrongNumArgs(interp, n, objv, *e.what() ? e.what() : nullptr);
    } catch (const NullpointerException& e) {
        // Append would otherwise keep earlier partial output in front.
        Tcl_ResetResult(interp);
        Append(interp, "fatal error, invalid memory access in ", e.what());
    } catch (const IndexOutOfRangeException& e) {
        Append(interp, "index out of range: ", e.what());
    } catch (const InternalErrorException& e) {
        Append(interp, "internal error: ", e.what());
    } catch (const IntegerOverflowException& e) {
        Append(interp, "integer overflow error: ", e.what());
    } catch (const UnknownCommandException& e) {
        Append(interp, "", e.what());
    } catch (const std::invalid_argument& e) {
        Append(interp, "invalid argument: ", e.what());
    } catch (const char* text) {
        Replace(interp, text);
    } catch (const std::string& text) {
        Replace(interp, text.c_str());
    } catch (...) {
        // Also reached by std exceptions other than std::invalid_argument.
        Append(interp, "", "error occured");
    }
    return TCL_ERROR;
}

}  // namespace tav
