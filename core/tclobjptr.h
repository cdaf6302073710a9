// TclObjPtr: the one owner of a Tcl value that a C++ object keeps beyond one
// call. It takes a reference when it is given a value and gives it back when
// it lets go (destruction, assignment, reset); a copy takes a reference of its
// own. A null value is allowed everywhere.
//
//     TclObjPtr name(Tcl_NewStringObj("m1", -1));   // count 1
//     Tcl_Obj* v = name.get();                       // borrowed
//     name = other;                                  // other held, m1 released
#ifndef TAV_TCLOBJPTR_H
#define TAV_TCLOBJPTR_H

#include <tcl.h>

#include <utility>

namespace tav {

class TclObjPtr {
  public:
    TclObjPtr() noexcept = default;
    explicit TclObjPtr(Tcl_Obj* value) noexcept : value_(value) {
        if (value_) Tcl_IncrRefCount(value_);
    }
    TclObjPtr(const TclObjPtr& other) noexcept : TclObjPtr(other.value_) {}
    TclObjPtr(TclObjPtr&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
    ~TclObjPtr() { reset(); }

    TclObjPtr& operator=(const TclObjPtr& other) noexcept {
        reset(other.value_);
        return *this;
    }
    TclObjPtr& operator=(TclObjPtr&& other) noexcept {
        if (this != &other) {
            Tcl_Obj* old = std::exchange(value_, std::exchange(other.value_, nullptr));
            if (old) Tcl_DecrRefCount(old);
        }
        return *this;
    }
    // Holds value (which may be the value held already) and releases the old one.
    TclObjPtr& operator=(Tcl_Obj* value) noexcept {
        reset(value);
        return *this;
    }

    // The new reference is taken before the old one goes: value may be the
    // held value, or reachable only through it.
    void reset(Tcl_Obj* value = nullptr) noexcept {
        if (value) Tcl_IncrRefCount(value);
        Tcl_Obj* old = std::exchange(value_, value);
        if (old) Tcl_DecrRefCount(old);
    }
    // Gives up ownership without releasing: the caller now holds the reference.
    [[nodiscard]] Tcl_Obj* release() noexcept { return std::exchange(value_, nullptr); }
    // Takes over a reference the caller holds already (the reverse of release).
    [[nodiscard]] static TclObjPtr Adopt(Tcl_Obj* value) noexcept {
        TclObjPtr p;
        p.value_ = value;
        return p;
    }

    Tcl_Obj* get() const noexcept { return value_; }
    explicit operator bool() const noexcept { return value_ != nullptr; }
    friend void swap(TclObjPtr& a, TclObjPtr& b) noexcept { std::swap(a.value_, b.value_); }

  private:
    Tcl_Obj* value_ = nullptr;
};

}  // namespace tav

#endif
