// The Tcl side of the property stores: the class and object subcommands
// `property` and the Tcl values the model writers need.
#include <cstring>

#include "ccommon.h"
#include "cconv.h"
#include "property.h"

namespace tav {

namespace {

// Subscripted by PropType, so the order must follow that enum from PropInteger to PropString.
// TypeOfWord turns a position into a type and getPropTypeAsTcl goes the other way.
const char* const kTypeWords[] = {"-integer", "-double", "-bool", "-string"};

PropType TypeOfWord(const char* word) {
    for (int t = PropInteger; t <= PropString; t++)
        if (strcmp(word, kTypeWords[t]) == 0) return static_cast<PropType>(t);
    ThrowInvalidArgument("option must be -integer, -bool, -double or -string");
}

// Turns a null string value into a new empty one, because Tcl_SetObjResult needs a value and a
// null result is kept for unknown properties.
Tcl_Obj* OrEmpty(Tcl_Obj* value) {
    return value ? value : Tcl_NewObj();
}

}  // namespace

int PropertyStore::evaluateCmd(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    // $class property
    if (objc == 2) {
        Tcl_Obj* list = Tcl_NewObj();
        for (const std::string& name : getPropNames())
            Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(name.c_str(), -1));
        Tcl_SetObjResult(interp, list);
        return TCL_OK;
    }
    // $class property -del NAME
    if (objc == 4 && strcmp(Tcl_GetString(objv[2]), "-del") == 0 && *Tcl_GetString(objv[3])) {
        // Another word in this four-word form, or an empty name, misses this branch and ends in
        // the usage error below.
        deleteProp(Tcl_GetString(objv[3]));
        Tcl_ResetResult(interp);
        return TCL_OK;
    }
    // $class property -TYPE NAME DEFAULT
    if (objc != 5) ThrowUsage(2, "-option key value");
    const std::string name = Tcl_GetString(objv[3]);
    // The type word is checked first and the default is converted before createProp is entered, so
    // a word or value that throws leaves the store as it was.
    switch (TypeOfWord(Tcl_GetString(objv[2]))) {
        case PropInteger:
            createProp(name, ReadInteger(interp, objv[4]));
            break;
        case PropDouble:
            createProp(name, ReadFiniteDouble(interp, objv[4]));
            break;
        case PropBoolean:
            createProp(name, ReadBoolean(interp, objv[4]));
            break;
        default:
            // Only the string type is left here, since TypeOfWord returns one of four types or
            // throws; the value is passed on unconverted.
            createProp(name, objv[4]);
            break;
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int PropertyStore::evaluateObjCmd(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[],
                                  CObject* object) {
    // $obj property NAME ?VALUE?
    if (objc < 3) ThrowUsage(2, "?key ?value??");
    const std::string name = Tcl_GetString(objv[2]);
    const PropType type = getPropType(name);
    if (type == PropUnknown) ThrowInvalidArgument("property '%s' does not exist", name.c_str());
    // Checked after the lookup, so a call with both an unknown name and too many words reports the
    // missing property.
    if (objc > 4) ThrowUsage(2, "?key ?value??");
    if (objc == 4) {
        switch (type) {
            case PropInteger:
                setProp(object, name, ReadInteger(interp, objv[3]));
                break;
            case PropDouble:
                setProp(object, name, ReadFiniteDouble(interp, objv[3]));
                break;
            case PropBoolean:
                setProp(object, name, ReadBoolean(interp, objv[3]));
                break;
            case PropString:
                setProp(object, name, objv[3]);
                break;
            default:
                ThrowMessage("internal error");
        }
    }
    // Read back from the store after a set too, so the result is the stored form: a boolean comes
    // out as 1 or 0 whatever word set it.
    Tcl_SetObjResult(interp, OrEmpty(getProp(object, name)));
    return TCL_OK;
}

Tcl_Obj* PropertyStore::getPropTypeAsTcl(const std::string& name) const {
    PropType type = getPropType(name);
    // PropUnknown has no word in the table, hence the test before the subscript.
    return Tcl_NewStringObj(type == PropUnknown ? "" : kTypeWords[type], -1);
}

// Null stands for an unknown property only; a string property without a default gives an empty
// value, so a caller can tell the two apart.
Tcl_Obj* PropertyStore::getPropDefaultAsTcl(const std::string& name) const {
    switch (getPropType(name)) {
        case PropInteger:
            return Tcl_NewWideIntObj(getDefaultInt(name));
        case PropDouble:
            return Tcl_NewDoubleObj(getDefaultDbl(name));
        case PropBoolean:
            return Tcl_NewIntObj(getDefaultBln(name) ? 1 : 0);
        case PropString:
            return OrEmpty(getDefaultStr(name));
        default:
            return nullptr;
    }
}

Tcl_Obj* PropertyStore::getProp(const CObject* object, const std::string& name) const {
    switch (getPropType(name)) {
        case PropInteger:
            return Tcl_NewWideIntObj(getPropInt(object, name));
        case PropDouble:
            return Tcl_NewDoubleObj(getPropDbl(object, name));
        case PropBoolean:
            return Tcl_NewIntObj(getPropBln(object, name) ? 1 : 0);
        case PropString:
            return OrEmpty(getPropStr(object, name));
        default:
            return nullptr;
    }
}

}  // namespace tav
