// The store of user-defined properties of one class of model objects: the
// declarations (name, type, class-wide default) and each object's own values.
// An object without a value of its own reads the default.
//
// A store is bound to its class's registry: declaring a property gives every
// live object of the registry the default as its value. Values are removed
// whenever an object is destroyed (while it has declarations, the store
// listens to every CObject's destruction), so a reused block never inherits
// values. Stores hold Tcl
// values and are never destroyed at exit.
#ifndef TAV_PROPERTY_H
#define TAV_PROPERTY_H

#include <tcl.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "def.h"
#include "object.h"
#include "tclobjptr.h"

namespace tav {

enum PropType { PropInteger = 0, PropDouble = 1, PropBoolean = 2, PropString = 3, PropUnknown = 4 };

class TAV_API PropertyStore {
  public:
    explicit PropertyStore(CAdmin* registry);
    ~PropertyStore();
    PropertyStore(const PropertyStore&) = delete;
    PropertyStore& operator=(const PropertyStore&) = delete;

    CAdmin* GetRegistry() const { return registry_; }

    // Declares a property; throws "property already exists" for a declared
    // name and std::invalid_argument for the empty name (which -del could
    // never name).
    void createProp(const std::string& name, long long value);
    void createProp(const std::string& name, int value) { createProp(name, (long long)value); }
    void createProp(const std::string& name, bool value);
    void createProp(const std::string& name, double value);
    // The store holds one reference to the value (which may be null).
    void createProp(const std::string& name, Tcl_Obj* value);
    void createProp(const std::string& name, const char* value) = delete;

    // Removes a declaration with its default and every value; throws
    // "property does not exists" for an undeclared name.
    void deleteProp(const std::string& name);

    // The declared type, or PropUnknown.
    PropType getPropType(const std::string& name) const;
    // The declared names in declaration order.
    std::vector<std::string> getPropNames() const;
    int getPropCount() const { return static_cast<int>(order_.size()); }

    // Stores the object's own value. Only a name declared with the value's
    // type takes it; anything else is refused (false, nothing stored).
    bool setProp(const CObject* object, const std::string& name, long long value);
    bool setProp(const CObject* object, const std::string& name, int value) {
        return setProp(object, name, (long long)value);
    }
    bool setProp(const CObject* object, const std::string& name, bool value);
    bool setProp(const CObject* object, const std::string& name, double value);
    bool setProp(const CObject* object, const std::string& name, Tcl_Obj* value);
    bool setProp(const CObject* object, const std::string& name, const char* value) = delete;

    // The object's own value, else the default; 0, 0.0, false or null for a
    // name not declared with that type. A string is the stored value itself.
    long long getPropInt(const CObject* object, const std::string& name) const;
    double getPropDbl(const CObject* object, const std::string& name) const;
    bool getPropBln(const CObject* object, const std::string& name) const;
    Tcl_Obj* getPropStr(const CObject* object, const std::string& name) const;

    // The default of a declared name (same neutral answers).
    long long getDefaultInt(const std::string& name) const;
    double getDefaultDbl(const std::string& name) const;
    bool getDefaultBln(const std::string& name) const;
    Tcl_Obj* getDefaultStr(const std::string& name) const;

    // True when the object holds a value of its own for the name.
    bool hasOwnValue(const CObject* object, const std::string& name) const;

    // Objects read the defaults until they get values of their own.
    void setDefaults(const CObject*) {}
    // Removes the object's own values.
    void clear(const CObject* object);
    // Removes every declaration, default and value.
    void clearAll();

    // The Tcl side, defined in the command layer.
    // $class property ?-type name default | -del name?
    int evaluateCmd(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
    // $obj property name ?value?
    int evaluateObjCmd(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], CObject* object);
    // "-integer", "-double", "-bool" or "-string"; "" when undeclared.
    Tcl_Obj* getPropTypeAsTcl(const std::string& name) const;
    // The default as a Tcl value; null when undeclared.
    Tcl_Obj* getPropDefaultAsTcl(const std::string& name) const;
    // The object's value (own or default) as a Tcl value; null when undeclared.
    Tcl_Obj* getProp(const CObject* object, const std::string& name) const;

  private:
    // One value of the declared type; a string holds its Tcl value.
    struct Value {
        union {
            long long i = 0;
            double d;
            bool b;
        };
        TclObjPtr s;
    };
    struct Prop {
        std::string name;
        PropType type;
        Value def;
        std::unordered_map<const CObject*, Value> values;
    };

    Prop* Declared(const std::string& name, PropType type) const;
    void Declare(const std::string& name, PropType type, Value def);
    static void OnRelease(void* store, const CObject* object);
    void Listen(bool on);

    CAdmin* registry_;
    std::vector<Prop*> order_;
    std::unordered_map<std::string, Prop*> byName_;
    ReleaseListener listener_;
};

// The store of one class; T names the class (it may be incomplete).
template <typename T>
class PropertyManager : public PropertyStore {
  public:
    using PropertyStore::PropertyStore;
};

// The sixteen stores, bound to their classes' registries. Classes reach theirs
// through getPropManager().
class CJob;
class CBranch;
class CShift;
class CPlan;
class CSource;
class CMachine;
class CQueue;
class CSetup;
class CTech;
class CPass;
class CStep;
class CClock;
class CCost;
class CNet;
class CTclMethod;
class CDistrib;

TAV_API PropertyManager<CJob>& JobProperties();
TAV_API PropertyManager<CBranch>& BranchProperties();
TAV_API PropertyManager<CShift>& ShiftProperties();
TAV_API PropertyManager<CPlan>& PlanProperties();
TAV_API PropertyManager<CSource>& SourceProperties();
TAV_API PropertyManager<CMachine>& MachineProperties();
TAV_API PropertyManager<CQueue>& QueueProperties();
TAV_API PropertyManager<CSetup>& SetupProperties();
TAV_API PropertyManager<CTech>& TechProperties();
TAV_API PropertyManager<CPass>& PassProperties();
TAV_API PropertyManager<CStep>& StepProperties();
TAV_API PropertyManager<CClock>& ClockProperties();
TAV_API PropertyManager<CCost>& CostProperties();
TAV_API PropertyManager<CNet>& NetProperties();
TAV_API PropertyManager<CTclMethod>& MethodProperties();
TAV_API PropertyManager<CDistrib>& DistribProperties();

// Every store in the reset order: jobs, branches, shifts, plans, sources,
// machines, queues, setups, technologies, passes, steps, clocks, costs, need
// networks, methods, distributions.
TAV_API int PropertyStoreCount();
TAV_API PropertyStore& PropertyStoreAt(int i);
// Empties all sixteen stores (the model reset).
TAV_API void ClearAllProperties();

}  // namespace tav

#endif
