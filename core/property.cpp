/*
 * Keeps typed, user-defined properties for model objects, one store per class, and builds the
 * fixed set of stores that the program shares. Each declaration is one heap-allocated Prop that
 * the store owns, reached by name through byName_ and in declaration order through order_, so both
 * containers have to change together. The typed createProp overloads go through Declare, while the
 * typed setters and getters go through Declared, which checks name and type at once. Whether
 * order_ is empty decides whether the store is registered as a release listener. The macros at the
 * end turn a single list into the accessor functions and an index table used for walking over the
 * stores.
 */
#include "property.h"

#include <stdexcept>
#include <utility>

#include "tavexceptions.h"

namespace tav {

// A store listens to object destruction only while it has declarations (and so
// possibly values): deleting objects costs nothing while no property exists.
PropertyStore::PropertyStore(CAdmin* registry) : registry_(registry) {
    // Only prepared here; registration waits for the first declaration. The listener is registered
    // by its address inside the store, so the store has to stay where it is while it has
    // declarations.
    listener_.release = &PropertyStore::OnRelease;
    listener_.context = this;
}

PropertyStore::~PropertyStore() {
    clearAll();
}

void PropertyStore::Listen(bool on) {
    if (on)
        AddReleaseListener(&listener_);
    else
        RemoveReleaseListener(&listener_);
}

// Runs while the object is going away. The pointer serves only as a map key and is not
// dereferenced here.
void PropertyStore::OnRelease(void* store, const CObject* object) {
    static_cast<PropertyStore*>(store)->clear(object);
}

// A name declared with another type gives null just like an unknown name. That is how setters come
// to refuse and getters to answer neutrally: for a property declared as integer 5, getPropDbl
// returns 0.0, not 5.0.
PropertyStore::Prop* PropertyStore::Declared(const std::string& name, PropType type) const {
    auto it = byName_.find(name);
    if (it == byName_.end() || it->second->type != type) return nullptr;
    return it->second;
}

void PropertyStore::Declare(const std::string& name, PropType type, Value def) {
    if (name.empty()) throw std::invalid_argument("property name must not be empty");
    // The check has to precede the insertion: emplace would quietly keep the old declaration while
    // order_ took a second Prop of the same name. This error and the one in deleteProp are plain
    // string literals, so a handler for std::exception does not catch them.
    if (byName_.count(name)) throw "property already exists";
    Prop* p = new Prop{name, type, std::move(def), {}};
    try {
        byName_.emplace(name, p);
        order_.push_back(p);
        // Registers only on the step from none to one declaration, so the listener is added once
        // however many properties follow.
        if (order_.size() == 1) Listen(true);
    } catch (...) {
        byName_.erase(name);
        delete p;
        throw;
    }
    // the live objects take the default as their own value
    for (CObject* o = CAdmin::First(registry_); o; o = o->Next()) p->values[o] = p->def;
}

void PropertyStore::createProp(const std::string& name, long long value) {
    Value v;
    v.i = value;
    Declare(name, PropInteger, v);
}

void PropertyStore::createProp(const std::string& name, bool value) {
    Value v;
    v.b = value;
    Declare(name, PropBoolean, v);
}

void PropertyStore::createProp(const std::string& name, double value) {
    Value v;
    v.d = value;
    Declare(name, PropDouble, v);
}

void PropertyStore::createProp(const std::string& name, Tcl_Obj* value) {
    Value v;
    v.s.reset(value);
    Declare(name, PropString, std::move(v));
}

void PropertyStore::deleteProp(const std::string& name) {
    auto it = byName_.find(name);
    if (it == byName_.end()) throw "property does not exists";
    Prop* p = it->second;
    byName_.erase(it);
    // Erasing in place keeps the remaining names in declaration order: after a, b, c, deleting b
    // leaves a, c.
    for (auto o = order_.begin(); o != order_.end(); ++o) {
        if (*o == p) {
            order_.erase(o);
            break;
        }
    }
    delete p;
    // The counterpart of the registration in Declare: the last declaration takes the listener with
    // it.
    if (order_.empty()) Listen(false);
}

PropType PropertyStore::getPropType(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? PropUnknown : it->second->type;
}

std::vector<std::string> PropertyStore::getPropNames() const {
    std::vector<std::string> names;
    names.reserve(order_.size());
    for (const Prop* p : order_) names.push_back(p->name);
    return names;
}

bool PropertyStore::setProp(const CObject* object, const std::string& name, long long value) {
    Prop* p = Declared(name, PropInteger);
    if (!p || !object) return false;
    // The subscript creates the entry on the object's first set and overwrites it later. The
    // default is left alone, so objects without an entry go on reading it.
    p->values[object].i = value;
    return true;
}

bool PropertyStore::setProp(const CObject* object, const std::string& name, bool value) {
    Prop* p = Declared(name, PropBoolean);
    if (!p || !object) return false;
    p->values[object].b = value;
    return true;
}

bool PropertyStore::setProp(const CObject* object, const std::string& name, double value) {
    Prop* p = Declared(name, PropDouble);
    if (!p || !object) return false;
    p->values[object].d = value;
    return true;
}

bool PropertyStore::setProp(const CObject* object, const std::string& name, Tcl_Obj* value) {
    Prop* p = Declared(name, PropString);
    if (!p || !object) return false;
    p->values[object].s.reset(value);
    return true;
}

// A null object reads the default, because the setters refuse null and so no entry has that key.
long long PropertyStore::getPropInt(const CObject* object, const std::string& name) const {
    const Prop* p = Declared(name, PropInteger);
    if (!p) return 0;
    auto it = p->values.find(object);
    return it == p->values.end() ? p->def.i : it->second.i;
}

double PropertyStore::getPropDbl(const CObject* object, const std::string& name) const {
    const Prop* p = Declared(name, PropDouble);
    if (!p) return 0.0;
    auto it = p->values.find(object);
    return it == p->values.end() ? p->def.d : it->second.d;
}

bool PropertyStore::getPropBln(const CObject* object, const std::string& name) const {
    const Prop* p = Declared(name, PropBoolean);
    if (!p) return false;
    auto it = p->values.find(object);
    return it == p->values.end() ? p->def.b : it->second.b;
}

// Hands out the pointer the store holds, not a copy. A caller that keeps it beyond a later set,
// delete or clear needs its own Tcl reference.
Tcl_Obj* PropertyStore::getPropStr(const CObject* object, const std::string& name) const {
    const Prop* p = Declared(name, PropString);
    if (!p) return nullptr;
    auto it = p->values.find(object);
    return (it == p->values.end() ? p->def.s : it->second.s).get();
}

long long PropertyStore::getDefaultInt(const std::string& name) const {
    const Prop* p = Declared(name, PropInteger);
    return p ? p->def.i : 0;
}

double PropertyStore::getDefaultDbl(const std::string& name) const {
    const Prop* p = Declared(name, PropDouble);
    return p ? p->def.d : 0.0;
}

bool PropertyStore::getDefaultBln(const std::string& name) const {
    const Prop* p = Declared(name, PropBoolean);
    return p ? p->def.b : false;
}

Tcl_Obj* PropertyStore::getDefaultStr(const std::string& name) const {
    const Prop* p = Declared(name, PropString);
    return p ? p->def.s.get() : nullptr;
}

// Ignores the type. Objects alive at the declaration count as having a value of their own, even if
// it was never set; one created afterwards does not until its first set.
bool PropertyStore::hasOwnValue(const CObject* object, const std::string& name) const {
    auto it = byName_.find(name);
    return it != byName_.end() && it->second->values.count(object) != 0;
}

void PropertyStore::clear(const CObject* object) {
    for (Prop* p : order_) p->values.erase(object);
}

void PropertyStore::clearAll() {
    // No declarations means the listener is not registered, so there is nothing to undo. This also
    // makes repeated calls harmless.
    if (order_.empty()) return;
    std::vector<Prop*> props;
    // The store is emptied and unregistered before the first Prop is deleted, so anything that
    // runs while the Tcl values are released finds no half-deleted declarations.
    props.swap(order_);
    byName_.clear();
    Listen(false);
    for (Prop* p : props) delete p;
}

// ---- the sixteen stores ----
// Made on first use and never destroyed: they hold Tcl values, and Tcl may be
// gone when static destructors run.

// The stores in reset order: accessor, class, registry. The list makes the
// accessors and kStores.
#define TAV_STORES(X)                            \
    X(JobProperties, CJob, JobAdmin)             \
    X(BranchProperties, CBranch, BranchAdmin)    \
    X(ShiftProperties, CShift, ShiftAdmin)       \
    X(PlanProperties, CPlan, PlanAdmin)          \
    X(SourceProperties, CSource, SourceAdmin)    \
    X(MachineProperties, CMachine, MachineAdmin) \
    X(QueueProperties, CQueue, QueueAdmin)       \
    X(SetupProperties, CSetup, SetupAdmin)       \
    X(TechProperties, CTech, TechAdmin)          \
    X(PassProperties, CPass, TechPassAdmin)      \
    X(StepProperties, CStep, TechStepAdmin)      \
    X(ClockProperties, CClock, ClockAdmin)       \
    X(CostProperties, CCost, CostAdmin)          \
    X(NetProperties, CNet, NetAdmin)             \
    X(MethodProperties, CTclMethod, MethodAdmin) \
    X(DistribProperties, CDistrib, DistribAdmin)

#define TAV_STORE(Function, Class, Registry)                                         \
    PropertyManager<Class>& Function() {                                             \
        static PropertyManager<Class>* store = new PropertyManager<Class>(Registry); \
        return *store;                                                               \
    }
TAV_STORES(TAV_STORE)
#undef TAV_STORE

namespace {

using StoreFunction = PropertyStore& (*)();

// A pointer to a function returning PropertyManager<T>& does not convert to StoreFunction,
// although the reference itself converts to its base. This wrapper gives each accessor the common
// signature.
template <typename T, PropertyManager<T>& (*F)()>
PropertyStore& AsStore() {
    return F();
}

#define TAV_AS_STORE(Function, Class, Registry) AsStore<Class, Function>,
const StoreFunction kStores[] = {TAV_STORES(TAV_AS_STORE)};
#undef TAV_AS_STORE

// The stores are made at library load (no Tcl value is made here).
[[maybe_unused]] const bool kStoresMade = [] {
    for (StoreFunction f : kStores) f();
    return true;
}();

}  // namespace

int PropertyStoreCount() {
    return static_cast<int>(sizeof kStores / sizeof kStores[0]);
}

PropertyStore& PropertyStoreAt(int i) {
    // Indexes are zero-based and follow the list above: 0 is the job store, 15 the distribution
    // store, and 16 raises the exception with bounds 0 and 15.
    if (i < 0 || i >= PropertyStoreCount())
        throw IndexOutOfRangeException(0, PropertyStoreCount() - 1);
    return kStores[i]();
}

void ClearAllProperties() {
    for (StoreFunction f : kStores) f().clearAll();
}

}  // namespace tav
