#include "cobject.h"

#include <tclInt.h>

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "ccommon.h"
#include "ccontext.h"
#include "csave.h"
#include "krnlup.h"

namespace tav {

namespace {

Namespace* AsNs(Tcl_Namespace* ns) { return reinterpret_cast<Namespace*>(ns); }
Command* AsCmd(Tcl_Command cmd) { return reinterpret_cast<Command*>(cmd); }

void NSDeleteMessage(ClientData record) {
    static_cast<CObjectFeatures*>(record)->ResetNamespace();
}

void DeleteThisCommand(ClientData object) {
    if (CObjectFeatures* f = GetFeatures(static_cast<CObject*>(object))) f->InvalidateCommands();
}

// The namespace left under an object's old name was deleted before it followed.
void NSPendingDeleted(ClientData record) {
    static_cast<CObjectFeatures*>(record)->ForgetPending();
}

void DeleteContextCommand(ClientData record) {
    static_cast<CObjectFeatures*>(record)->ForgetContextCommand();
}

// Deletes a command of the record's own making, wherever it was renamed to,
// without calling back into the record.
void DeleteOwnCommand(Tcl_Interp* interp, Tcl_Command token) {
    Tcl_CmdInfo info;
    if (!token || !Tcl_GetCommandInfoFromToken(token, &info)) return;
    info.deleteProc = nullptr;
    info.deleteData = nullptr;
    Tcl_SetCommandInfoFromToken(token, &info);
    Tcl_DeleteCommandFromToken(interp, token);
}

bool IsRecordCommand(Command* cmd) {
    return cmd->deleteProc == DeleteThisCommand || cmd->deleteProc == DeleteContextCommand;
}

// "::a::b" for a namespace; "" for the global one, so that name + "::" + x works.
std::string Prefix(Tcl_Namespace* ns) {
    Namespace* n = AsNs(ns);
    return n->parentPtr ? std::string(n->fullName) : std::string();
}

// The value of a variable record, following links; null when it has none.
Tcl_Obj* ScalarValue(Var* var) {
    for (int hops = 0; var && TclIsVarLink(var) && hops < 1000; hops++) var = var->value.linkPtr;
    if (!var || TclIsVarLink(var) || !TclIsVarScalar(var) || TclIsVarUndefined(var)) return nullptr;
    return var->value.objPtr;
}

Var* VarOfEntry(Tcl_HashEntry* h) {
    return reinterpret_cast<Var*>(reinterpret_cast<char*>(h) - offsetof(VarInHash, entry));
}

const char* VarName(Var* var) {
    return Tcl_GetString(reinterpret_cast<VarInHash*>(var)->entry.key.objPtr);
}

template <typename F>
void ForEachVar(TclVarHashTable* table, F f) {
    Tcl_HashSearch search;
    for (Tcl_HashEntry* h = Tcl_FirstHashEntry(&table->table, &search); h;
         h = Tcl_NextHashEntry(&search)) {
        Var* var = VarOfEntry(h);
        if (TclIsVarUndefined(var) && !TclIsVarArray(var)) continue;
        f(VarName(var), var);
    }
}

// The procedure behind a command (through an import); null for others.
Proc* ProcOf(Command* cmd) {
    if (Proc* p = TclIsProc(cmd)) return p;
    if (Tcl_Command origin = TclGetOriginalCommand(reinterpret_cast<Tcl_Command>(cmd)))
        return TclIsProc(AsCmd(origin));
    return nullptr;
}

Tcl_Namespace* FindNs(Tcl_Interp* interp, const std::string& name) {
    return Tcl_FindNamespace(interp, name.c_str(), nullptr, TCL_GLOBAL_ONLY);
}

// Moves the commands, variables and child namespaces of src into dst, then
// deletes src. Commands are renamed (procedures keep everything), variables
// copied by value, children moved the same way.
void MoveContents(Tcl_Interp* interp, Tcl_Namespace* src, Tcl_Namespace* dst) {
    const std::string from = Prefix(src);
    const std::string to = Prefix(dst);
    Namespace* s = AsNs(src);

    std::vector<std::string> commands;
    Tcl_HashSearch search;
    for (Tcl_HashEntry* h = Tcl_FirstHashEntry(&s->cmdTable, &search); h;
         h = Tcl_NextHashEntry(&search)) {
        auto* cmd = static_cast<Command*>(Tcl_GetHashValue(h));
        if (!IsRecordCommand(cmd)) commands.emplace_back(static_cast<const char*>(Tcl_GetHashKey(&s->cmdTable, h)));
    }
    for (const std::string& name : commands) {
        std::string target = to + "::" + name;
        if (Tcl_Command old = Tcl_FindCommand(interp, target.c_str(), nullptr, TCL_GLOBAL_ONLY))
            Tcl_DeleteCommandFromToken(interp, old);
        // a rename trace of a moved object may have moved things already
        if (Tcl_FindCommand(interp, (from + "::" + name).c_str(), nullptr, TCL_GLOBAL_ONLY))
            TclRenameCommand(interp, (from + "::" + name).c_str(), target.c_str());
    }

    std::vector<std::pair<std::string, Tcl_Obj*>> scalars;
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, Tcl_Obj*>>>> arrays;
    ForEachVar(&s->varTable, [&](const char* name, Var* var) {
        if (strcmp(name, "this") == 0) return;
        if (TclIsVarArray(var)) {
            std::vector<std::pair<std::string, Tcl_Obj*>> elements;
            ForEachVar(var->value.tablePtr, [&](const char* key, Var* element) {
                if (Tcl_Obj* v = ScalarValue(element)) elements.emplace_back(key, v);
            });
            arrays.emplace_back(name, std::move(elements));
        } else if (Tcl_Obj* v = ScalarValue(var)) {
            scalars.emplace_back(name, v);
        }
    });
    // hold the values: traces of the target may unset the sources meanwhile
    for (auto& [name, value] : scalars) Tcl_IncrRefCount(value);
    for (auto& [name, elements] : arrays)
        for (auto& [key, value] : elements) Tcl_IncrRefCount(value);
    for (auto& [name, value] : scalars) {
        Tcl_Obj* n = Tcl_NewStringObj((to + "::" + name).c_str(), -1);
        Tcl_IncrRefCount(n);
        Tcl_ObjSetVar2(interp, n, nullptr, value, TCL_GLOBAL_ONLY);
        Tcl_DecrRefCount(n);
    }
    for (auto& [name, elements] : arrays) {
        Tcl_Obj* n = Tcl_NewStringObj((to + "::" + name).c_str(), -1);
        Tcl_IncrRefCount(n);
        for (auto& [key, value] : elements) {
            Tcl_Obj* k = Tcl_NewStringObj(key.c_str(), -1);
            Tcl_IncrRefCount(k);
            Tcl_ObjSetVar2(interp, n, k, value, TCL_GLOBAL_ONLY);
            Tcl_DecrRefCount(k);
        }
        Tcl_DecrRefCount(n);
    }
    for (auto& [name, value] : scalars) Tcl_DecrRefCount(value);
    for (auto& [name, elements] : arrays)
        for (auto& [key, value] : elements) Tcl_DecrRefCount(value);
    Tcl_ResetResult(interp);

    Tcl_Obj* exports = Tcl_NewObj();
    Tcl_IncrRefCount(exports);
    if (Tcl_AppendExportList(interp, src, exports) == TCL_OK) {
        int n = 0;
        Tcl_Obj** patterns = nullptr;
        Tcl_ListObjGetElements(nullptr, exports, &n, &patterns);
        for (int i = 0; i < n; i++) Tcl_Export(interp, dst, Tcl_GetString(patterns[i]), 0);
    }
    Tcl_DecrRefCount(exports);

    std::vector<std::string> children;
    for (Tcl_HashEntry* h = Tcl_FirstHashEntry(&s->childTable, &search); h;
         h = Tcl_NextHashEntry(&search))
        children.emplace_back(static_cast<const char*>(Tcl_GetHashKey(&s->childTable, h)));
    for (const std::string& child : children) {
        Tcl_Namespace* c = FindNs(interp, from + "::" + child);
        if (!c) continue;
        std::string target = to + "::" + child;
        Tcl_Namespace* d = FindNs(interp, target);
        if (!d) d = Tcl_CreateNamespace(interp, target.c_str(), nullptr, nullptr);
        if (d) MoveContents(interp, c, d);
    }
    // The owner of a moved child learns of it through the child's delete
    // callback and finds the child under its new name later.
    Tcl_DeleteNamespace(src);
}

}  // namespace

// ---- CObjectFeatures ----

CObjectFeatures::CObjectFeatures(Tcl_Interp* interp, Tcl_Command command)
    : interp_(interp), command_(command) {
    Tcl_InitHashTable(&toStation_, TCL_STRING_KEYS);
    if (command_) {
        AsCmd(command_)->refCount++;
        SetCmdObj();
    }
}

CObjectFeatures::CObjectFeatures(Tcl_Interp* interp, Tcl_Command parent, Tcl_Obj* subcommand,
                                 const char* index)
    : interp_(interp), command_(parent) {
    Tcl_InitHashTable(&toStation_, TCL_STRING_KEYS);
    subcommand_ = subcommand ? subcommand : Tcl_NewObj();
    Tcl_IncrRefCount(subcommand_);
    index_ = Tcl_NewStringObj(index ? index : "", -1);
    Tcl_IncrRefCount(index_);
    if (command_) {
        AsCmd(command_)->refCount++;
        SetCmdObj();
    }
}

CObjectFeatures::~CObjectFeatures() {
    *alive_ = false;
    Tcl_Namespace* ns = GetNamespace();
    if (ns == pending_) ns = nullptr;
    if (Tcl_Namespace* old = pending_) {
        // the object's variables never followed its last rename: they go too
        pending_ = nullptr;
        Namespace* n = AsNs(old);
        n->deleteProc = nullptr;
        n->clientData = nullptr;
        if (!(n->flags & (NS_DYING | NS_DEAD))) Tcl_DeleteNamespace(old);
    }
    Tcl_Command thisCommand = thisCommand_;
    Tcl_Command contextCommand = contextCommand_;
    thisCommand_ = contextCommand_ = nullptr;
    DeleteOwnCommand(interp_, thisCommand);
    DeleteOwnCommand(interp_, contextCommand);
    if (ns) {
        Namespace* n = AsNs(ns);
        n->deleteProc = nullptr;
        n->clientData = nullptr;
        if (!(n->flags & (NS_DYING | NS_DEAD))) Tcl_DeleteNamespace(ns);
    }
    if (fullName_) Tcl_DecrRefCount(fullName_);
    if (displayName_) Tcl_DecrRefCount(displayName_);
    if (subcommand_) Tcl_DecrRefCount(subcommand_);
    if (index_) Tcl_DecrRefCount(index_);
    Tcl_DeleteHashTable(&toStation_);
    if (command_) TclCleanupCommand(AsCmd(command_));
}

// The full name: the command's qualified name without the leading "::".
void CObjectFeatures::SetCmdObj() {
    Tcl_Obj* qualified = Tcl_NewObj();
    Tcl_IncrRefCount(qualified);
    Tcl_GetCommandFullName(interp_, command_, qualified);
    const char* text = Tcl_GetString(qualified);
    Tcl_Obj* value = Tcl_NewStringObj(strncmp(text, "::", 2) == 0 ? text + 2 : text, -1);
    Tcl_DecrRefCount(qualified);
    SetObject(&fullName_, value);
    // callers have put the namespace of the old name aside (UpdateCmd)
    UpdateNamespace();
    if (commandsCreated_) {
        commandsCreated_ = false;
        CreateCommands();
    }
    commandEpoch_ = AsCmd(command_)->cmdEpoch;
}

// Every reader comes here first: a changed epoch means a new name. The
// namespace under the old name is remembered and follows when the object is
// next used through its command (Settle); no script runs here.
void CObjectFeatures::UpdateCmd() {
    if (!command_) return;
    Command* cmd = AsCmd(command_);
    if (cmd->flags & CMD_IS_DELETED) return;
    if (cmd->cmdEpoch == commandEpoch_) return;
    if (!pending_) {
        Tcl_Namespace* old = nsValid_ ? namespace_ : nullptr;
        if (!old && fullName_) old = FindNs(interp_, NamespaceNameOf(Tcl_GetString(fullName_)));
        if (old && AsNs(old)->parentPtr && !(AsNs(old)->flags & (NS_DYING | NS_DEAD))) {
            pending_ = old;
            AsNs(old)->clientData = this;
            AsNs(old)->deleteProc = NSPendingDeleted;
        }
    }
    namespace_ = nullptr;
    nsValid_ = false;
    SetCmdObj();
}

bool CObjectFeatures::Settle() {
    UpdateCmd();
    if (!pending_) return true;
    Tcl_Namespace* old = pending_;
    pending_ = nullptr;
    std::shared_ptr<bool> alive = alive_;
    MoveNamespace(old, NamespaceName());
    return *alive;
}

Tcl_Obj* CObjectFeatures::GetCmdObj() {
    UpdateCmd();
    return fullName_;
}

void CObjectFeatures::PutObjName(Tcl_Obj* value) { SetObject(&displayName_, value); }

std::string CObjectFeatures::NamespaceNameOf(const char* fullName) const {
    std::string name = std::string("::") + fullName;
    if (IsSubObject()) {
        name += "::";
        name += Tcl_GetString(subcommand_);
        name += "::";
        name += Tcl_GetString(index_);
    }
    return name;
}

std::string CObjectFeatures::NamespaceName(const char* index) const {
    Command* cmd = AsCmd(command_);
    std::string name = Prefix(reinterpret_cast<Tcl_Namespace*>(cmd->nsPtr)) + "::" +
                       Tcl_GetCommandName(interp_, command_);
    if (IsSubObject()) {
        name += "::";
        name += Tcl_GetString(subcommand_);
        name += "::";
        name += index ? index : Tcl_GetString(index_);
    }
    return name;
}

void CObjectFeatures::Adopt(Tcl_Namespace* ns) {
    Namespace* n = AsNs(ns);
    n->clientData = this;
    n->deleteProc = NSDeleteMessage;
    namespace_ = ns;
    nsValid_ = true;
}

void CObjectFeatures::UpdateNamespace() {
    if (nsValid_) return;
    namespace_ = nullptr;
    // a command being deleted still has its name while its object goes
    if (!command_ || !AsCmd(command_)->hPtr) return;
    Tcl_Namespace* ns = FindNs(interp_, NamespaceName());
    if (ns && !(AsNs(ns)->flags & (NS_DYING | NS_DEAD))) Adopt(ns);
}

Tcl_Namespace* CObjectFeatures::GetNamespace() {
    UpdateCmd();
    if (pending_) return pending_;
    UpdateNamespace();
    return nsValid_ ? namespace_ : nullptr;
}

Tcl_Namespace* CObjectFeatures::CreateNamespace() {
    if (!Settle()) return nullptr;
    Tcl_Namespace* ns = GetNamespace();
    if (!ns) {
        if (!command_ || (AsCmd(command_)->flags & CMD_IS_DELETED)) return nullptr;
        ns = Tcl_CreateNamespace(interp_, NamespaceName().c_str(), this, NSDeleteMessage);
        if (!ns) return nullptr;
        namespace_ = ns;
        nsValid_ = true;
    }
    CreateCommands();
    return ns;
}

void CObjectFeatures::CreateCommands() {
    if (commandsCreated_ || !nsValid_ || !namespace_) return;
    if (!IsSubObject()) {
        Tcl_CmdInfo info;
        if (!Tcl_GetCommandInfoFromToken(command_, &info)) return;
        const std::string prefix = Prefix(namespace_);
        // a `this` of the record's own making that was renamed away goes first
        DeleteOwnCommand(interp_, thisCommand_);
        DeleteOwnCommand(interp_, contextCommand_);
        thisCommand_ = Tcl_CreateObjCommand(interp_, (prefix + "::this").c_str(), info.objProc,
                                            info.objClientData, DeleteThisCommand);
        Tcl_SetVar2Ex(interp_, (prefix + "::this").c_str(), nullptr,
                      Tcl_NewStringObj(Tcl_GetCommandName(interp_, command_), -1),
                      TCL_GLOBAL_ONLY);
        contextCommand_ = Tcl_CreateObjCommand(interp_, (prefix + "::context").c_str(),
                                               ContextCmdProc, this, DeleteContextCommand);
    }
    commandsCreated_ = true;
}

Tcl_Obj* CObjectFeatures::GetVariableObj(const char* name) {
    Tcl_Namespace* ns = GetNamespace();
    if (!ns || !name) return nullptr;
    std::string full = Prefix(ns) + "::" + name;
    Tcl_Obj* value = Tcl_GetVar2Ex(interp_, full.c_str(), nullptr, TCL_GLOBAL_ONLY);
    return value;
}

void CObjectFeatures::AddToStation(const char* station, long count) {
    int isNew = 0;
    Tcl_HashEntry* h = Tcl_CreateHashEntry(&toStation_, station, &isNew);
    auto old = isNew ? 0 : reinterpret_cast<intptr_t>(Tcl_GetHashValue(h));
    Tcl_SetHashValue(h, reinterpret_cast<ClientData>(old + count));
}

void CObjectFeatures::MoveNamespace(Tcl_Namespace* src, const std::string& target) {
    if (!src || !AsNs(src)->parentPtr) return;
    const std::string from = AsNs(src)->fullName;
    if (target == from) {
        Adopt(src);
        return;
    }
    if (target.compare(0, from.size() + 2, from + "::") == 0) {
        // into itself: impossible; the namespace stays behind, detached
        Namespace* s = AsNs(src);
        if (s->clientData == this) {
            s->deleteProc = nullptr;
            s->clientData = nullptr;
        }
        if (namespace_ == src) {
            namespace_ = nullptr;
            nsValid_ = false;
            commandsCreated_ = false;
        }
        return;
    }
    Tcl_Namespace* dst = FindNs(interp_, target);
    if (!dst) dst = Tcl_CreateNamespace(interp_, target.c_str(), nullptr, nullptr);
    if (!dst) {
        Tcl_ResetResult(interp_);
        return;
    }
    Namespace* s = AsNs(src);
    s->deleteProc = nullptr;
    s->clientData = nullptr;
    namespace_ = nullptr;
    nsValid_ = false;
    std::shared_ptr<bool> alive = alive_;
    MoveContents(interp_, src, dst);
    if (!*alive) return;
    // traces may have deleted the target meanwhile
    dst = FindNs(interp_, target);
    if (!dst || (AsNs(dst)->flags & (NS_DYING | NS_DEAD))) return;
    Adopt(dst);
    commandsCreated_ = false;
    CreateCommands();
}

void CObjectFeatures::MoveSubNamespace(const char* index) {
    if (!IsSubObject() || !Settle()) return;
    Tcl_Namespace* ns = GetNamespace();
    SetObject(&index_, Tcl_NewStringObj(index ? index : "", -1));
    if (ns) MoveNamespace(ns, NamespaceName());
    else nsValid_ = false;
}

void CObjectFeatures::ExchangeNamespace(CObjectFeatures* other) {
    if (!other || other == this || !IsSubObject() || !other->IsSubObject()) return;
    if (!Settle() || !other->Settle()) return;
    Tcl_Namespace* mine = GetNamespace();
    Tcl_Namespace* theirs = other->GetNamespace();
    std::swap(index_, other->index_);
    if (mine && theirs) {
        // through a name no index takes
        std::string parking = NamespaceName("\x01swap");
        MoveNamespace(mine, parking);
        other->MoveNamespace(theirs, other->NamespaceName());
        MoveNamespace(GetNamespace(), NamespaceName());
    } else if (mine) {
        MoveNamespace(mine, NamespaceName());
    } else if (theirs) {
        other->MoveNamespace(theirs, other->NamespaceName());
    }
    nsValid_ = nsValid_ && namespace_;
    other->nsValid_ = other->nsValid_ && other->namespace_;
}

// ---- free functions ----

Tcl_Obj* GetObjectCmdObj(const CObject* object) {
    CObjectFeatures* f = GetFeatures(object);
    return f ? f->GetCmdObj() : nullptr;
}

Tcl_Obj* GetFullCmdObj(const CObject* object) {
    Tcl_Obj* name = GetObjectCmdObj(object);
    return name ? name : Tcl_NewObj();
}

Tcl_Obj* GetNameObj(const CObject* object) {
    CObjectFeatures* f = GetFeatures(object);
    return f ? f->GetObjName() : nullptr;
}

int PutObjectName(CObject* object, Tcl_Obj* value) {
    CObjectFeatures* f = GetFeatures(object);
    if (!object) return 1;
    if (f) f->PutObjName(value);
    return 0;
}

// ---- class commands ----

namespace {

// `used` and `table`: full names of the live objects, all or those matching.
template <typename Walk>
int ListObjects(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], Walk walk) {
    if (objc != 2 && objc != 3) throw WrongNumArgsException("?pattern?", 2);
    const char* pattern = objc == 3 ? Tcl_GetString(objv[2]) : nullptr;
    Tcl_Obj* list = Tcl_NewObj();
    walk([&](CObject* object) {
        Tcl_Obj* name = GetObjectCmdObj(object);
        if (!name) return;
        if (pattern && !Tcl_StringMatch(Tcl_GetString(name), pattern)) return;
        Tcl_ListObjAppendElement(nullptr, list, name);
    });
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

}  // namespace

int Object_Used(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], CAdmin* admin) {
    return ListObjects(interp, objc, objv, [&](auto visit) {
        for (CObject* o = CAdmin::First(admin); o; o = o->Next()) visit(o);
    });
}

int Object_Table(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], CAdmin* admin) {
    return ListObjects(interp, objc, objv, [&](auto visit) {
        if (!admin) return;
        for (CHashEntry* e = admin->NextEntry(nullptr); e; e = admin->NextEntry(e))
            visit(static_cast<CObject*>(e->GetPointerValue()));
    });
}

int Object_CheckCreate(Tcl_Interp* interp, const char* name) {
    size_t len = name ? strlen(name) : 0;
    if (len == 0 || (len >= 2 && strcmp(name + len - 2, "::") == 0))
        throw "empty object command cannot be created";
    if (Tcl_FindCommand(interp, name, nullptr, 0))
        throw FormatMsg("error: \"%s\" already exists", name);
    return 0;
}

Tcl_Obj* Object_FindCommandObj(Tcl_Interp* interp, const char* prefix, int* counter) {
    char candidate[kBufferSize];
    for (;;) {
        snprintf(candidate, sizeof candidate, "%s%d", prefix, *counter);
        // the counter saturates instead of wrapping
        if (*counter < INT32_MAX) ++*counter;
        else throw "object-limit reached";
        if (!Tcl_FindCommand(interp, candidate, nullptr, 0)) break;
    }
    return Tcl_NewStringObj(candidate, -1);
}

int Object_CreateCmd(Tcl_Interp* interp, Tcl_Obj* name, Tcl_ObjCmdProc* proc, CObject* object,
                     Tcl_CmdDeleteProc* deleteProc) {
    if (!object) {
        Tcl_AppendResult(interp, "object-limit reached", (char*)nullptr);
        return TCL_ERROR;
    }
    Namespace* ns = nullptr;
    Namespace* dummy1 = nullptr;
    Namespace* dummy2 = nullptr;
    const char* simple = nullptr;
    Tcl_IncrRefCount(name);
    TclGetNamespaceForQualName(interp, Tcl_GetString(name), nullptr, TCL_CREATE_NS_IF_UNKNOWN,
                               &ns, &dummy1, &dummy2, &simple);
    Tcl_Command token = nullptr;
    if (ns && simple && *simple) {
        std::string full = Prefix(reinterpret_cast<Tcl_Namespace*>(ns)) + "::" + simple;
        token = Tcl_CreateObjCommand(interp, full.c_str(), proc, object, deleteProc);
    }
    if (!token) {
        // no command: the object must not stay behind in its registry
        if (deleteProc) deleteProc(object);
        Tcl_DecrRefCount(name);
        if (!*Tcl_GetStringResult(interp))
            Tcl_SetObjResult(interp, Tcl_NewStringObj("creation of the command failed", -1));
        return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, name);
    Tcl_DecrRefCount(name);
    object->StoreData(new CObjectFeatures(interp, token));
    return TCL_OK;
}

int Object_CreateEntry(Tcl_Interp* interp, CObject* object, Tcl_Command parent,
                       Tcl_Obj* subcommand, const char* index) {
    if (!object) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("object-limit reached", -1));
        return TCL_ERROR;
    }
    object->StoreData(new CObjectFeatures(interp, parent, subcommand, index));
    return TCL_OK;
}

int CreateAutomatic(const ClassInfo& cls, Tcl_Interp* interp) {
    Tcl_Obj* name = Object_FindCommandObj(interp, cls.word, cls.counter);
    Tcl_IncrRefCount(name);
    int code = TCL_ERROR;
    try {
        code = Object_CreateCmd(interp, name, cls.objectProc, cls.make(interp), cls.deleteProc);
    } catch (...) {
        Tcl_DecrRefCount(name);
        throw;
    }
    Tcl_DecrRefCount(name);
    return code;
}

int CreateNamed(const ClassInfo& cls, Tcl_Interp* interp, Tcl_Obj* name) {
    Object_CheckCreate(interp, Tcl_GetString(name));
    return Object_CreateCmd(interp, name, cls.objectProc, cls.make(interp), cls.deleteProc);
}

int ClassCommand(const ClassInfo& cls, Tcl_Interp* interp, int index, int objc,
                 Tcl_Obj* const objv[]) {
    switch (index) {
        // $class used ?pattern?
        case CwUsed:
            return Object_Used(interp, objc, objv, cls.admin);
        // $class table ?pattern?
        case CwTable:
            return Object_Table(interp, objc, objv, cls.admin);
        // $class count
        case CwCount:
            if (objc != 2) throw WrongNumArgsException("", 2);
            Tcl_SetObjResult(interp, Tcl_NewIntObj(CAdmin::Count(cls.admin)));
            return TCL_OK;
        // $class create NAME
        case CwCreate:
            if (objc != 3) throw WrongNumArgsException("object", 2);
            return CreateNamed(cls, interp, objv[2]);
        // $class property ...
        case CwProperty:
            if (!cls.properties) throw FormatMsg("%s objects have no properties", cls.word);
            return cls.properties().evaluateCmd(interp, objc, objv);
        default:
            return TCL_ERROR;
    }
}

// ---- object commands ----

namespace {

// `variables`: plain variables with a value and array elements with a value.
Tcl_Obj* ListVariables(Tcl_Namespace* ns) {
    Tcl_Obj* list = Tcl_NewObj();
    ForEachVar(&AsNs(ns)->varTable, [&](const char* name, Var* var) {
        if (TclIsVarArray(var)) {
            ForEachVar(var->value.tablePtr, [&](const char* key, Var* element) {
                if (!ScalarValue(element)) return;
                Tcl_Obj* item = Tcl_NewStringObj(name, -1);
                Tcl_AppendStringsToObj(item, "(", key, ")", (char*)nullptr);
                Tcl_ListObjAppendElement(nullptr, list, item);
            });
        } else if (strcmp(name, "this") != 0 && ScalarValue(var)) {
            Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(name, -1));
        }
    });
    return list;
}

// `procs`: the procedures of the namespace, imported ones included.
Tcl_Obj* ListProcs(Tcl_Namespace* ns) {
    Tcl_Obj* list = Tcl_NewObj();
    Namespace* n = AsNs(ns);
    Tcl_HashSearch search;
    for (Tcl_HashEntry* h = Tcl_FirstHashEntry(&n->cmdTable, &search); h;
         h = Tcl_NextHashEntry(&search)) {
        if (ProcOf(static_cast<Command*>(Tcl_GetHashValue(h))))
            Tcl_ListObjAppendElement(
                nullptr, list, Tcl_NewStringObj(static_cast<char*>(Tcl_GetHashKey(&n->cmdTable, h)), -1));
    }
    return list;
}

// Runs words in a call frame of the object namespace: one word as a script,
// more as one command.
int EvalInNamespace(Tcl_Interp* interp, Tcl_Namespace* ns, int objc, Tcl_Obj* const objv[]) {
    if (objc == 0) return TCL_OK;
    Tcl_CallFrame* frame = nullptr;
    if (TclPushStackFrame(interp, &frame, ns, 0) != TCL_OK) return TCL_ERROR;
    int code = objc == 1 ? Tcl_EvalObjEx(interp, objv[0], 0) : Tcl_EvalObjv(interp, objc, objv, 0);
    TclPopStackFrame(interp);
    return code;
}

}  // namespace

int ImplementStandardCommands(CObject* object, Tcl_Interp* interp, int objc,
                              Tcl_Obj* const objv[], int index) {
    CObjectFeatures* f = GetFeatures(object);
    if (!object || !f) {
        Tcl_ResetResult(interp);
        Tcl_AppendResult(interp, "bad object \"", objc > 0 ? Tcl_GetString(objv[0]) : "",
                         "\": does not exist", (char*)nullptr);
        return TCL_ERROR;
    }
    const int n = f->GetNumArgs();
    // a renamed object's namespace follows it now; a trace may delete the object
    if (!f->Settle()) {
        Tcl_ResetResult(interp);
        Tcl_AppendResult(interp, "bad object \"", objc > 0 ? Tcl_GetString(objv[0]) : "",
                         "\": does not exist", (char*)nullptr);
        return TCL_ERROR;
    }
    if (objc == n) {
        Tcl_SetObjResult(interp, GetFullCmdObj(object));
        return TCL_OK;
    }
    Tcl_ResetResult(interp);
    switch (index) {
        // $obj :: ?script? | ?word word ...?
        case OwNamespace: {
            Tcl_Namespace* ns = f->CreateNamespace();
            if (!ns) return TCL_ERROR;
            return EvalInNamespace(interp, ns, objc - n - 1, objv + n + 1);
        }
        // $obj variables
        case OwVariables: {
            if (objc != n + 1) {
                Tcl_WrongNumArgs(interp, n + 1, objv, nullptr);
                return TCL_ERROR;
            }
            if (Tcl_Namespace* ns = f->GetNamespace()) Tcl_SetObjResult(interp, ListVariables(ns));
            return TCL_OK;
        }
        // $obj procs
        case OwProcs: {
            if (objc != n + 1) {
                Tcl_WrongNumArgs(interp, n + 1, objv, nullptr);
                return TCL_ERROR;
            }
            if (Tcl_Namespace* ns = f->GetNamespace()) Tcl_SetObjResult(interp, ListProcs(ns));
            return TCL_OK;
        }
        // $obj name ?text?
        case OwName: {
            if (objc > n + 2) {
                Tcl_WrongNumArgs(interp, n + 1, objv, "?name?");
                return TCL_ERROR;
            }
            if (objc == n + 2) f->PutObjName(objv[n + 1]);
            if (Tcl_Obj* name = f->GetObjName()) Tcl_SetObjResult(interp, name);
            return TCL_OK;
        }
        // $obj refcount
        case OwRefcount: {
            if (objc != n + 1) {
                Tcl_WrongNumArgs(interp, n + 1, objv, nullptr);
                return TCL_ERROR;
            }
            Tcl_SetObjResult(interp, Tcl_NewIntObj(object->RefCount()));
            return TCL_OK;
        }
        default:
            return TCL_ERROR;
    }
}

int ImplementTopCommands(CObject* object, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[],
                         int index) {
    if (objc < 2) throw WrongNumArgsException("option ?arg ...?", objc);
    if (!object) throw NullpointerException("ImplementTopCommands", -1);
    CObjectFeatures* f = GetFeatures(object);
    switch (index) {
        // $obj del
        case OwDel: {
            if (objc != 2) throw WrongNumArgsException("", 2);
            if (object->RefCount() > 0) {
                throw FormatMsg("object \"%s\" cannot be deleted, there are %ld references left",
                                Tcl_GetString(GetFullCmdObj(object)),
                                static_cast<long>(object->RefCount()));
            }
            if (f && f->GetCmdToken()) Tcl_DeleteCommandFromToken(interp, f->GetCmdToken());
            Tcl_ResetResult(interp);
            return TCL_OK;
        }
        // $obj rename NEWNAME
        case OwRename: {
            if (objc != 3) throw WrongNumArgsException("", 2);
            Object_CheckCreate(interp, Tcl_GetString(objv[2]));
            if (!f || !f->GetCmdToken()) throw NullpointerException("ImplementTopCommands", -1);
            Tcl_Obj* old = Tcl_NewStringObj("::", 2);
            Tcl_IncrRefCount(old);
            Tcl_AppendObjToObj(old, GetFullCmdObj(object));
            int code = TclRenameCommand(interp, Tcl_GetString(old), Tcl_GetString(objv[2]));
            Tcl_DecrRefCount(old);
            // the namespace follows at once
            if (code == TCL_OK) {
                if (CObjectFeatures* g = GetFeatures(object)) g->Settle();
            }
            return code;
        }
        default:
            throw std::invalid_argument("index does not represent a default command");
    }
}

int ObjectCommand(CObject* object, const char* word, Tcl_Interp* interp, int index, int objc,
                  Tcl_Obj* const objv[]) {
    switch (index) {
        case OwNamespace:
        case OwVariables:
        case OwProcs:
        case OwName:
        case OwRefcount:
            return ImplementStandardCommands(object, interp, objc, objv, index);
        case OwRename:
        case OwDel:
            return ImplementTopCommands(object, interp, objc, objv, index);
        // $obj objtype
        case OwObjtype:
            if (objc != 2) {
                Tcl_WrongNumArgs(interp, 2, objv, nullptr);
                return TCL_ERROR;
            }
            Tcl_SetObjResult(interp, Tcl_NewStringObj(word, -1));
            return TCL_OK;
        default:
            return TCL_ERROR;
    }
}

void ResetArea(Tcl_Interp* interp, CAdmin* admin, void (*destroy)(CObject*)) {
    // A snapshot of the registry: deleting one command may delete others.
    std::vector<ObjRef> objects;
    for (CObject* o = CAdmin::First(admin); o; o = o->Next()) objects.emplace_back(o);
    for (const ObjRef& ref : objects) {
        CObject* o = ref.Get();
        if (!o) continue;
        CObjectFeatures* f = GetFeatures(o);
        // without record, or with its command being deleted, the object is
        // being destroyed already (a trace called the reset)
        if (!f) continue;
        Tcl_Command token = f->GetCmdToken();
        if (token && !f->IsSubObject()) {
            if (!(AsCmd(token)->flags & CMD_IS_DELETED)) Tcl_DeleteCommandFromToken(interp, token);
            continue;
        }
        // a record without a command of its own: nothing else frees it
        if (destroy) destroy(o);
    }
}

// ---- namespace scripts and object lines ----

int CObjectFeatures::WriteNamespace(Tcl_DString* script) {
    Tcl_Namespace* ns = GetNamespace();
    if (!ns) return 0;
    int count = 0;
    ForEachVar(&AsNs(ns)->varTable, [&](const char* name, Var* var) {
        if (TclIsVarArray(var)) {
            Tcl_DStringAppend(script, "\nvariable", -1);
            Tcl_DStringAppendElement(script, name);
            ForEachVar(var->value.tablePtr, [&](const char* key, Var* element) {
                Tcl_Obj* value = ScalarValue(element);
                if (!value) return;
                std::string item = std::string(name) + "(" + key + ")";
                Tcl_DStringAppend(script, "\nset ", -1);
                Tcl_DStringAppendElement(script, item.c_str());
                Tcl_DStringAppendElement(script, Tcl_GetString(value));
                count++;
            });
        } else if (strcmp(name, "this") != 0) {
            Tcl_Obj* value = ScalarValue(var);
            if (!value) return;
            Tcl_DStringAppend(script, "\nvariable", -1);
            Tcl_DStringAppendElement(script, name);
            Tcl_DStringAppendElement(script, Tcl_GetString(value));
            count++;
        }
    });
    Namespace* n = AsNs(ns);
    Tcl_HashSearch search;
    for (Tcl_HashEntry* h = Tcl_FirstHashEntry(&n->cmdTable, &search); h;
         h = Tcl_NextHashEntry(&search)) {
        Proc* proc = ProcOf(static_cast<Command*>(Tcl_GetHashValue(h)));
        if (!proc) continue;
        Tcl_DStringAppend(script, "\nproc ", -1);
        Tcl_DStringAppendElement(script, static_cast<char*>(Tcl_GetHashKey(&n->cmdTable, h)));
        Tcl_DStringStartSublist(script);
        int i = 0;
        for (CompiledLocal* local = proc->firstLocalPtr; local && i < proc->numArgs;
             local = local->nextPtr, i++) {
            if (!TclIsVarArgument(local)) continue;
            if (local->defValuePtr) {
                Tcl_DStringStartSublist(script);
                Tcl_DStringAppendElement(script, local->name);
                Tcl_DStringAppendElement(script, Tcl_GetString(local->defValuePtr));
                Tcl_DStringEndSublist(script);
            } else {
                Tcl_DStringAppendElement(script, local->name);
            }
        }
        Tcl_DStringEndSublist(script);
        Tcl_DStringAppendElement(script, Tcl_GetString(proc->bodyPtr));
        count++;
    }
    return count;
}

void CObjectFeatures::SaveNamespace(Tcl_Channel channel, Tcl_Obj* resultList) {
    if (!Settle() || !GetCmdObj()) return;
    Tcl_DString script;
    Tcl_DStringInit(&script);
    if (WriteNamespace(&script) > 0) {
        Tcl_Obj* line = Tcl_NewObj();
        Tcl_IncrRefCount(line);
        // the same resolvable name as the object line
        Tcl_ListObjAppendElement(nullptr, line, GetCmdObj());
        if (IsSubObject()) {
            Tcl_ListObjAppendElement(nullptr, line, subcommand_);
            Tcl_ListObjAppendElement(nullptr, line, index_);
        }
        Tcl_ListObjAppendElement(nullptr, line, OBJ_OBJCONTEXT);
        Tcl_ListObjAppendElement(nullptr, line,
                                 Tcl_NewStringObj(Tcl_DStringValue(&script), Tcl_DStringLength(&script)));
        WriteObjLine(interp_, line, channel, resultList);
        Tcl_DecrRefCount(line);
    }
    Tcl_DStringFree(&script);
}

int CopyObjNamespace(Tcl_Interp* interp, CObjectFeatures* source, CObjectFeatures* targetRecord,
                     Tcl_Namespace* target) {
    if (!source || !source->Settle()) return TCL_OK;
    Tcl_DString script;
    Tcl_DStringInit(&script);
    int code = TCL_OK;
    if (source->WriteNamespace(&script) > 0) {
        if (!target && targetRecord) target = targetRecord->CreateNamespace();
        if (target) {
            Tcl_Obj* body = Tcl_NewStringObj(Tcl_DStringValue(&script), Tcl_DStringLength(&script));
            Tcl_IncrRefCount(body);
            code = EvalInNamespace(interp, target, 1, &body);
            Tcl_DecrRefCount(body);
        } else {
            code = TCL_ERROR;
        }
    }
    Tcl_DStringFree(&script);
    return code;
}

void CopyObjectProperties(Tcl_Interp* interp, CObject* object, CObject* other) {
    CObjectFeatures* mine = GetFeatures(object);
    CObjectFeatures* theirs = GetFeatures(other);
    if (!mine || !theirs) return;
    theirs->PutObjName(mine->GetObjName());
    mine->GetCmdObj();
    theirs->GetCmdObj();
    CopyObjNamespace(interp, mine, theirs, nullptr);
}

void SaveObjProperties(CObject* object, Tcl_Interp* interp, Tcl_Channel channel,
                       Tcl_Obj* resultList) {
    CObjectFeatures* f = GetFeatures(object);
    if (!f) throw NullpointerException("SaveObjProperties", -1);
    Tcl_Obj* display = f->GetObjName();
    int len = 0;
    if (display) Tcl_GetStringFromObj(display, &len);
    if (len > 0) {
        Tcl_Obj* line = Tcl_NewObj();
        Tcl_IncrRefCount(line);
        Tcl_ListObjAppendElement(nullptr, line, GetFullCmdObj(object));
        if (f->IsSubObject()) {
            Tcl_ListObjAppendElement(nullptr, line, f->GetSubCmd());
            Tcl_ListObjAppendElement(nullptr, line, f->GetIndexObj());
        }
        Tcl_ListObjAppendElement(nullptr, line, OBJ_NAME);
        Tcl_ListObjAppendElement(nullptr, line, display);
        WriteObjLine(interp, line, channel, resultList);
        Tcl_DecrRefCount(line);
    }
    f->SaveNamespace(channel, resultList);
}

}  // namespace tav
