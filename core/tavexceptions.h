// The exceptions of the engine and their translation into Tcl errors.
// Model code throws these, std::invalid_argument or plain message texts
// (const char*, char*, std::string); every command procedure catches all and
// calls handleExceptions.
#ifndef TAV_TAVEXCEPTIONS_H
#define TAV_TAVEXCEPTIONS_H

#include <string>
#include <tcl.h>
#include "def.h"

namespace tav {

class TAV_API TavException {
  public:
    explicit TavException(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept { return message_.c_str(); }

  private:
    std::string message_;
};

class TAV_API NullpointerException : public TavException {
  public:
    NullpointerException(const char* name, int line);
};

// objc: the number of leading command words repeated in the message.
class TAV_API WrongNumArgsException : public TavException {
  public:
    WrongNumArgsException(const char* usage, int objc)
        : TavException(usage ? usage : ""), objc_(objc < 0 ? 2 : objc) {}
    int getObjc() const { return objc_; }

  private:
    int objc_;
};

class TAV_API IndexOutOfRangeException : public TavException {
  public:
    IndexOutOfRangeException(long long low, long long high);
    IndexOutOfRangeException(const char* name, long long low, long long high);
};

class TAV_API UnknownCommandException : public TavException {
  public:
    explicit UnknownCommandException(const char* name);
};

class TAV_API InternalErrorException : public TavException {
  public:
    explicit InternalErrorException(const char* text) : TavException(text ? text : "") {}
};

class TAV_API IntegerOverflowException : public TavException {
  public:
    IntegerOverflowException(Tcl_Obj* value, long long maximum);
};

// Must be called inside a catch clause. Rethrows the exception in flight, turns
// it into the interpreter result and returns TCL_ERROR. objc, when known, bounds
// the words a wrong-number-of-arguments message repeats.
TAV_API int handleExceptions(Tcl_Interp* interp, Tcl_Obj* const objv[], int objc = -1);

}  // namespace tav

#endif
