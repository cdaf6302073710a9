#include "cobject.h"

#include "tclprivate.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ccommon.h"
#include "ccontext.h"
#include "csave.h"

namespace tav {

namespace {

Namespace* AsNs(Tcl_Namespace* ns) {
    return reinterpret_cast<Namespace*>(ns);
}
Tcl_Namespace* AsTclNs(Namespace* ns) {
    return reinterpret_cast<Tcl_Namespace*>(ns);
}
Command* AsCmd(Tcl_Command cmd) {
    return reinterpret_cast<Command*>(cmd);
}

// Deleted, or being deleted: no longer found by name.
bool IsGone(Tcl_Namespace* ns) {
    return (AsNs(ns)->flags & (NS_DYING | NS_DEAD)) != 0;
}

// Tcl_FindCommand(interp, name, nullptr, 0). From the global namespace,
// without resolvers or a namespace path, a simple name comes to the one
// hash lookup Tcl makes then.
Tcl_Command FindCommand(Tcl_Interp* interp, const char* name) {
    Namespace* global = AsNs(Tcl_GetGlobalNamespace(interp));
    if (AsNs(Tcl_GetCurrentNamespace(interp)) != global || global->cmdResProc ||
        global->commandPathLength != 0 || reinterpret_cast<Interp*>(interp)->resolverPtr ||
        strstr(name, "::"))
        return Tcl_FindCommand(interp, name, nullptr, 0);
    Tcl_HashEntry* h = Tcl_FindHashEntry(&global->cmdTable, name);
    Command* cmd = h ? static_cast<Command*>(Tcl_GetHashValue(h)) : nullptr;
    // as Tcl does for a command found without resolver
    if (cmd) cmd->flags &= ~CMD_VIA_RESOLVER;
    TAV_ASSERT(reinterpret_cast<Tcl_Command>(cmd) == Tcl_FindCommand(interp, name, nullptr, 0));
    return reinterpret_cast<Tcl_Command>(cmd);
}

void NSDeleteMessage(ClientData record) {
    static_cast<CObjectFeatures*>(record)->ResetNamespace();
}

// Marks a namespace Tcl made for the command of an object named inside it
// (`d::m` before `d`): an object of the namespace's name takes it.
void NSMadeForNames(ClientData) {}

// The namespaces of a qualified name that do not exist yet, from the
// current namespace: Tcl makes them for the command.
std::vector<std::string> MissingNamespaces(Tcl_Interp* interp, const char* text) {
    std::vector<std::string> missing;
    const std::string name = text;
    for (size_t at = name.find("::"); at != std::string::npos; at = name.find("::", at)) {
        if (at > 0) {
            const std::string prefix = name.substr(0, at);
            if (!Tcl_FindNamespace(interp, prefix.c_str(), nullptr, 0)) missing.push_back(prefix);
        }
        while (at < name.size() && name[at] == ':') ++at;
    }
    return missing;
}

void DeleteThisCommand(ClientData object) {
    if (CObjectFeatures* f = GetFeatures(static_cast<CObject*>(object))) f->InvalidateCommands();
}

void DeleteContextCommand(ClientData record) {
    static_cast<CObjectFeatures*>(record)->ForgetContextCommand();
}

// A command of the record's own making, taken from the record: its delete
// procedure no longer calls back, and its memory stays until Delete.
class Disowned {
  public:
    explicit Disowned(Tcl_Command token) : cmd_(AsCmd(token)) {
        if (!cmd_) return;
        cmd_->deleteProc = nullptr;
        cmd_->deleteData = nullptr;
        cmd_->refCount++;
    }
    Disowned(const Disowned&) = delete;
    Disowned& operator=(const Disowned&) = delete;
    ~Disowned() {
        if (cmd_) TclCleanupCommand(cmd_);
    }
    // Deletes the command unless Tcl did already; delete traces may run.
    void Delete(Tcl_Interp* interp) {
        if (cmd_ && !(cmd_->flags & CMD_IS_DELETED))
            Tcl_DeleteCommandFromToken(interp, reinterpret_cast<Tcl_Command>(cmd_));
    }

  private:
    Command* cmd_;
};

// The command procedure of an object that is being destroyed: scripts run by
// its destruction (traces) may still call its command.
int DestroyedObjectCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    Tcl_ResetResult(interp);
    Tcl_AppendResult(interp, "bad object \"", objc > 0 ? Tcl_GetString(objv[0]) : "",
                     "\": does not exist", (char*)nullptr);
    return TCL_ERROR;
}

// The command of a destroyed object: it answers that the object is gone and,
// deleted later, destroys nothing.
void Orphan(Tcl_Command token) {
    if (!token) return;
    Command* cmd = AsCmd(token);
    cmd->objProc = DestroyedObjectCmd;
    cmd->objClientData = nullptr;
    cmd->nreProc = nullptr;
    cmd->deleteProc = nullptr;
    cmd->deleteData = nullptr;
}

// True when token is a live command named name in ns.
bool IsCommandAt(Tcl_Command token, Tcl_Namespace* ns, const char* name) {
    if (!token) return false;
    Command* cmd = AsCmd(token);
    return !(cmd->flags & CMD_IS_DELETED) && cmd->hPtr && cmd->nsPtr == AsNs(ns) &&
           strcmp(static_cast<const char*>(Tcl_GetHashKey(cmd->hPtr->tablePtr, cmd->hPtr)), name) ==
               0;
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

// Keeps a namespace record readable across scripts that may delete it (the
// reference Tcl's own namespace-name values hold).
class NsHold {
  public:
    NsHold(Tcl_Interp* interp, Tcl_Namespace* ns) {
        if (!ns || IsGone(ns)) return;
        name_ = Tcl_NewStringObj(AsNs(ns)->fullName, -1);
        Tcl_Namespace* found = nullptr;
        if (TclGetNamespaceFromObj(interp, name_.get(), &found) == TCL_OK && found == ns) ns_ = ns;
    }
    // The namespace while it is not deleted.
    Tcl_Namespace* Get() const { return ns_ && !IsGone(ns_) ? ns_ : nullptr; }

  private:
    TclObjPtr name_;
    Tcl_Namespace* ns_ = nullptr;
};

// ---- moving namespaces by editing Tcl's records ----
// Tcl has no namespace rename: a move takes the namespace out of its parent's
// children, enters it under the new name, rebuilds the full names below it
// and makes every cached reference to the old names resolve afresh. Nothing
// is copied, so no trace runs.

char* CopyString(const std::string& text) {
    char* copy = Tcl_Alloc(static_cast<unsigned>(text.size() + 1));
    memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

void Unlink(Namespace* ns) {
    if (!ns->parentPtr) return;
    Tcl_HashEntry* h = Tcl_FindHashEntry(&ns->parentPtr->childTable, ns->name);
    if (h && Tcl_GetHashValue(h) == ns) Tcl_DeleteHashEntry(h);
}

// The namespaces of the tree below ns, ns first.
std::vector<Namespace*> Subtree(Namespace* ns) {
    std::vector<Namespace*> all{ns};
    for (size_t i = 0; i < all.size(); i++) {
        Tcl_HashSearch search;
        for (Tcl_HashEntry* h = Tcl_FirstHashEntry(&all[i]->childTable, &search); h;
             h = Tcl_NextHashEntry(&search))
            all.push_back(static_cast<Namespace*>(Tcl_GetHashValue(h)));
    }
    return all;
}

// Cached references by name to anything in the moved tree resolve afresh:
// commands (their epoch), code compiled in the tree and command lookups made
// from it (the namespace epochs), namespaces whose path passes through it,
// and namespace names cached in the literals of compiled code.
void InvalidateNames(Tcl_Interp* interp, const std::vector<Namespace*>& moved) {
    detail::NamesMayChange();
    for (Namespace* n : moved) {
        n->cmdRefEpoch++;
        n->resolverEpoch++;
        n->exportLookupEpoch++;
        for (NamespacePathEntry* p = n->commandPathSourceList; p; p = p->nextPtr)
            if (p->creatorNsPtr) p->creatorNsPtr->cmdRefEpoch++;
        Tcl_HashSearch search;
        for (Tcl_HashEntry* h = Tcl_FirstHashEntry(&n->cmdTable, &search); h;
             h = Tcl_NextHashEntry(&search))
            static_cast<Command*>(Tcl_GetHashValue(h))->cmdEpoch++;
    }
    LiteralTable& literals = reinterpret_cast<Interp*>(interp)->literalTable;
    for (int i = 0; i < literals.numBuckets; i++) {
        for (LiteralEntry* e = literals.buckets[i]; e; e = e->nextPtr) {
            Tcl_Obj* obj = e->objPtr;
            if (obj && obj->typePtr && obj->bytes && strcmp(obj->typePtr->name, "nsName") == 0) {
                TclFreeIntRep(obj);
            }
        }
    }
}

// Enters ns under name among parent's children (ns is unlinked, and name is
// free there) and rebuilds the full names of the tree.
void Link(Namespace* ns, Namespace* parent, const std::string& name) {
    int isNew = 0;
    Tcl_HashEntry* h = Tcl_CreateHashEntry(&parent->childTable, name.c_str(), &isNew);
    Tcl_SetHashValue(h, ns);
    Tcl_Free(ns->name);
    ns->name = CopyString(name);
    ns->parentPtr = parent;
    for (Namespace* n : Subtree(ns)) {
        std::string full =
            (n->parentPtr->parentPtr ? std::string(n->parentPtr->fullName) : std::string()) +
            "::" + n->name;
        Tcl_Free(n->fullName);
        n->fullName = CopyString(full);
    }
}

bool IsWithin(Namespace* ns, Namespace* ancestor) {
    for (Namespace* p = ns; p; p = p->parentPtr)
        if (p == ancestor) return true;
    return false;
}

// "<what>: \"<command>\" is being renamed" when a command is in the way.
void RefuseRenameInTheWay(Tcl_Interp* interp, Tcl_Command cmd, const std::string& what) {
    if (!cmd) return;
    TclObjPtr name(Tcl_NewObj());
    Tcl_GetCommandFullName(interp, cmd, name.get());
    ThrowMessage("%.200s: \"%.200s\" is being renamed", what.c_str(), Tcl_GetString(name.get()));
}

// The first command whose rename traces run now (innermost first) for which
// pick answers true, or null.
template <class Pick>
Command* RenameUnderWay(Tcl_Interp* interp, Pick pick) {
    for (ActiveCommandTrace* a = reinterpret_cast<Interp*>(interp)->activeCmdTracePtr; a;
         a = a->nextPtr) {
        Command* c = a->cmdPtr;
        if (c && !(c->flags & CMD_IS_DELETED) && (c->flags & TCL_TRACE_RENAME) && pick(c)) return c;
    }
    return nullptr;
}

// A command below ns whose rename traces run: Tcl 8.6 deleting ns now would
// wait forever for the entry of the command's old name to leave it.
Command* RenameWithin(Tcl_Interp* interp, Namespace* ns) {
    if (!ns || !reinterpret_cast<Interp*>(interp)->activeCmdTracePtr) return nullptr;
    return RenameUnderWay(interp, [&](Command* c) { return c->nsPtr && IsWithin(c->nsPtr, ns); });
}

// A namespace below ns whose deletion is under way (a trace of it runs):
// Tcl would wait forever for it to leave ns if ns were deleted now.
bool HasChildInTeardown(Namespace* ns) {
    std::vector<Namespace*> all = Subtree(ns);
    for (size_t i = 1; i < all.size(); i++)
        if (all[i]->flags & NS_KILLED) return true;
    return false;
}

// Moves ns to name below parent; false when that place is taken or lies
// inside ns.
bool Relink(Tcl_Interp* interp, Namespace* ns, Namespace* parent, const std::string& name) {
    if (!ns->parentPtr || IsWithin(parent, ns) ||
        Tcl_FindHashEntry(&parent->childTable, name.c_str()))
        return false;
    Unlink(ns);
    Link(ns, parent, name);
    InvalidateNames(interp, Subtree(ns));
    return true;
}

// The variables and procedures of ns as a script; the count of items.
int WriteNamespaceScript(Tcl_Namespace* ns, Tcl_DString* script);

// Runs words in a call frame of the namespace: one word as a script, more as
// one command. The script is not compiled: its bytecode would stay on the
// word (a literal of the caller's code, a line of a snapshot) and keep its
// command names in Tcl's literal table, one entry per namespace in a single
// hash chain, so that loading many object namespaces became quadratic.
int EvalInNamespace(Tcl_Interp* interp, Tcl_Namespace* ns, int objc, Tcl_Obj* const objv[]) {
    if (objc == 0) return TCL_OK;
    Tcl_CallFrame* frame = nullptr;
    if (TclPushStackFrame(interp, &frame, ns, 0) != TCL_OK) return TCL_ERROR;
    int code = objc == 1 ? Tcl_EvalObjEx(interp, objv[0], TCL_EVAL_DIRECT)
                         : Tcl_EvalObjv(interp, objc, objv, 0);
    TclPopStackFrame(interp);
    return code;
}

// Evaluates the script of source in target; traces may run.
int CopyNamespace(Tcl_Interp* interp, Tcl_Namespace* source, Tcl_Namespace* target) {
    Tcl_DString script;
    Tcl_DStringInit(&script);
    int code = TCL_OK;
    if (WriteNamespaceScript(source, &script) > 0) {
        TclObjPtr body(Tcl_NewStringObj(Tcl_DStringValue(&script), Tcl_DStringLength(&script)));
        Tcl_Obj* words[] = {body.get()};
        code = EvalInNamespace(interp, target, 1, words);
    }
    Tcl_DStringFree(&script);
    return code;
}

}  // namespace

// ---- CObjectFeatures ----

CObjectFeatures::CObjectFeatures(Tcl_Interp* interp, Tcl_Command command)
    : interp_(interp), command_(command) {
    Tcl_InitHashTable(&toStation_, TCL_STRING_KEYS);
    if (!command_) return;
    AsCmd(command_)->refCount++;
    if (AsCmd(command_)->hPtr) commandName_ = Tcl_GetCommandName(interp_, command_);
}

CObjectFeatures::CObjectFeatures(Tcl_Interp* interp, Tcl_Command parent, Tcl_Obj* subcommand,
                                 const char* index)
    : interp_(interp), command_(parent) {
    Tcl_InitHashTable(&toStation_, TCL_STRING_KEYS);
    subcommand_ = subcommand ? subcommand : Tcl_NewObj();
    index_ = Tcl_NewStringObj(index ? index : "", -1);
    if (command_) AsCmd(command_)->refCount++;
}

CObjectFeatures::~CObjectFeatures() {
    if (alive_) *alive_ = false;
    // Nothing reaches the record from here on: its namespace and commands
    // are taken from it before any script (a trace) can run.
    Tcl_Namespace* ns = MayHaveNamespace() ? GetNamespace() : nullptr;
    LetGo();
    if (!IsSubObject()) {
        Orphan(command_);
        Orphan(thisCommand_);
    }
    Disowned ownThis(std::exchange(thisCommand_, nullptr));
    Disowned ownContext(std::exchange(contextCommand_, nullptr));
    if (ns && !IsGone(ns) && !HasChildInTeardown(AsNs(ns)) && !RenameWithin(interp_, AsNs(ns)))
        Tcl_DeleteNamespace(ns);
    ownThis.Delete(interp_);
    ownContext.Delete(interp_);
    Tcl_DeleteHashTable(&toStation_);
    if (command_) TclCleanupCommand(AsCmd(command_));
}

// The full name: the command's qualified name (as Tcl_GetCommandFullName
// makes it) without the leading "::". A namespace held is looked up again
// under it; one left under an old name is no longer the record's. Without
// one, the lookup waits until the namespace is asked for. No script runs.
void CObjectFeatures::SetCmdObj() {
    Command* cmd = AsCmd(command_);
    const char* simple = Tcl_GetCommandName(interp_, command_);
    Namespace* ns = cmd->nsPtr;
    if (ns && AsTclNs(ns) != Tcl_GetGlobalNamespace(interp_)) {
        const char* prefix = ns->fullName;
        Tcl_Obj* full = Tcl_NewStringObj(strncmp(prefix, "::", 2) == 0 ? prefix + 2 : prefix, -1);
        Tcl_AppendStringsToObj(full, "::", simple, (char*)nullptr);
        fullName_ = full;
    } else {
        // the global namespace's "::" goes; a name without namespace is kept
        fullName_ =
            Tcl_NewStringObj(!ns && strncmp(simple, "::", 2) == 0 ? simple + 2 : simple, -1);
    }
    const bool sameName = commandName_ == simple;
    const bool moved = !sameName || commandNs_ != cmd->nsPtr;
    commandEpoch_ = cmd->cmdEpoch;
    commandNs_ = cmd->nsPtr;
    commandName_ = simple;
    commandEntry_ = cmd->hPtr;

    Tcl_Namespace* old = nsValid_ ? namespace_ : nullptr;
    const bool created = commandsCreated_;
    nsValid_ = false;
    if (moved) NoteForeignNamespace();
    if (!namespace_) {
        commandsCreated_ = false;
        return;
    }
    UpdateNamespace();
    // the variable `this` holds the command's own name
    commandsCreated_ = created && namespace_ && namespace_ == old && sameName;
}

// Every reader comes here first. A rename or a hide changes the command's
// epoch; an expose changes only its name. The name that stands is found
// inline; everything else in UpdateCmdSlow.
inline void CObjectFeatures::UpdateCmd() {
    if (!command_) return;
    const Command* cmd = AsCmd(command_);
    if (cmd->hPtr && cmd->hPtr == commandEntry_ && fullName_ && cmd->cmdEpoch == commandEpoch_ &&
        commandNs_ == cmd->nsPtr)
        return;
    UpdateCmdSlow();
}

[[gnu::noinline]] void CObjectFeatures::UpdateCmdSlow() {
    Command* cmd = AsCmd(command_);
    // a command being deleted may have lost its name already: the name it
    // had is kept
    if (!cmd->hPtr) {
        if (!fullName_ && cmd->nsPtr) {
            Namespace* ns = cmd->nsPtr;
            std::string name = ns->parentPtr ? std::string(ns->fullName + 2) + "::" : "";
            fullName_ = Tcl_NewStringObj((name + commandName_).c_str(), -1);
        }
        return;
    }
    if (fullName_ && cmd->cmdEpoch == commandEpoch_ && commandNs_ == cmd->nsPtr) {
        // Within one epoch only an expose moves the command, and to a new
        // hash entry made while its old one still stands: the same entry
        // means the same name.
        if (cmd->hPtr == commandEntry_) return;
        if (commandName_ == Tcl_GetCommandName(interp_, command_)) {
            commandEntry_ = cmd->hPtr;
            return;
        }
    }
    SetCmdObj();
}

bool CObjectFeatures::MayHaveNamespace() const {
    if (namespace_) return true;
    if (!command_) return false;
    Command* cmd = AsCmd(command_);
    if (!cmd->hPtr || !cmd->nsPtr) return false;
    const char* simple = Tcl_GetCommandName(interp_, command_);
    if (strchr(simple, ':')) return true;
    return Tcl_FindHashEntry(&cmd->nsPtr->childTable, simple) != nullptr;
}

void CObjectFeatures::NoteForeignNamespace() {
    foreignNs_ = 0;
    if (IsSubObject() || !command_ || !AsCmd(command_)->hPtr || !MayHaveNamespace()) return;
    Tcl_Namespace* ns = FindNs(interp_, NamespaceName());
    if (!ns || IsGone(ns)) return;
    Namespace* n = AsNs(ns);
    if (n->deleteProc == NSDeleteMessage || n->deleteProc == NSMadeForNames) return;
    if (n->childTable.numEntries > 0) {
        foreignNs_ = n->nsId;
        return;
    }
    // `this` and `context` another object left here are replaced, not another's
    Tcl_HashSearch search;
    for (Tcl_HashEntry* h = Tcl_FirstHashEntry(&n->cmdTable, &search); h;
         h = Tcl_NextHashEntry(&search)) {
        const Command* cmd = static_cast<Command*>(Tcl_GetHashValue(h));
        const char* name = static_cast<const char*>(Tcl_GetHashKey(&n->cmdTable, h));
        if ((cmd->deleteProc == DeleteThisCommand && strcmp(name, "this") == 0) ||
            (cmd->deleteProc == DeleteContextCommand && strcmp(name, "context") == 0))
            continue;
        foreignNs_ = n->nsId;
        return;
    }
}

void CObjectFeatures::NoteForeignNamespace(const char* simple) {
    // most names have no namespace: one lookup tells
    Namespace* global = AsNs(Tcl_GetGlobalNamespace(interp_));
    if (!Tcl_FindHashEntry(&global->childTable, simple)) {
        foreignNs_ = 0;
        return;
    }
    NoteForeignNamespace();
}

void CObjectFeatures::TakeSimpleName(Tcl_Obj* name) {
    Command* cmd = command_ ? AsCmd(command_) : nullptr;
    if (!cmd || !cmd->hPtr || fullName_ || namespace_) return;
    fullName_ = name;
    commandEpoch_ = cmd->cmdEpoch;
    commandNs_ = cmd->nsPtr;
    commandEntry_ = cmd->hPtr;
}

Tcl_Obj* CObjectFeatures::GetCmdObj() {
    UpdateCmd();
    return fullName_.get();
}

std::string CObjectFeatures::NamespaceName() const {
    Command* cmd = AsCmd(command_);
    std::string name = Prefix(reinterpret_cast<Tcl_Namespace*>(cmd->nsPtr)) +
                       "::" + Tcl_GetCommandName(interp_, command_);
    if (IsSubObject()) {
        name += "::";
        name += Tcl_GetString(subcommand_.get());
        name += "::";
        name += Tcl_GetString(index_.get());
    }
    return name;
}

void CObjectFeatures::Adopt(Tcl_Namespace* ns) {
    Namespace* n = AsNs(ns);
    if (n->deleteProc == NSDeleteMessage && n->clientData && n->clientData != this)
        static_cast<CObjectFeatures*>(n->clientData)->ForgetNamespace(ns);
    if (namespace_ != ns) commandsCreated_ = false;
    n->clientData = this;
    n->deleteProc = NSDeleteMessage;
    namespace_ = ns;
    nsValid_ = true;
}

void CObjectFeatures::LetGo() {
    if (namespace_) {
        Namespace* n = AsNs(namespace_);
        if (n->clientData == this && n->deleteProc == NSDeleteMessage) {
            n->clientData = nullptr;
            n->deleteProc = nullptr;
        }
    }
    ResetNamespace();
}

// Looks the namespace up under the current name when the one held is not
// valid. A namespace that belongs to another library (its own client data)
// is never taken. One held before and not found again is left behind
// without the record's commands.
void CObjectFeatures::UpdateNamespace() {
    if (nsValid_ && namespace_ && !IsGone(namespace_)) return;
    Tcl_Namespace* held = namespace_ && !IsGone(namespace_) ? namespace_ : nullptr;
    if (namespace_) LetGo();
    nsValid_ = false;
    FindNamespace();
    if (held && held != namespace_) DropCommands(held);
}

void CObjectFeatures::FindNamespace() {
    // a command being deleted still has its name while its object goes
    if (!command_ || !AsCmd(command_)->hPtr) return;
    if (!IsSubObject() && !MayHaveNamespace()) return;
    Tcl_Namespace* ns = FindNs(interp_, NamespaceName());
    if (!ns || IsGone(ns)) return;
    Namespace* n = AsNs(ns);
    const bool ours = n->deleteProc == NSDeleteMessage || n->deleteProc == NSMadeForNames;
    if (!ours && (n->deleteProc || n->clientData || n->earlyDeleteProc || n->nsId == foreignNs_))
        return;
    Adopt(ns);
}

// Readers come here: only a deletion that runs no script is made. A command
// watched by a trace or imported elsewhere stays until the record, or the
// next object of that name, puts its own in its place.
void CObjectFeatures::DropCommands(Tcl_Namespace* ns) {
    auto drop = [&](Tcl_Command* slot, const char* name) {
        if (!IsCommandAt(*slot, ns, name)) return;
        Command* cmd = AsCmd(*slot);
        if (cmd->tracePtr || cmd->importRefPtr ||
            RenameUnderWay(interp_, [&](Command* c) { return c == cmd; }))
            return;
        Disowned own(std::exchange(*slot, nullptr));
        own.Delete(interp_);
    };
    drop(&thisCommand_, "this");
    drop(&contextCommand_, "context");
}

Tcl_Namespace* CObjectFeatures::GetNamespace() {
    UpdateCmd();
    UpdateNamespace();
    return nsValid_ ? namespace_ : nullptr;
}

Tcl_Namespace* CObjectFeatures::CreateNamespace() {
    std::shared_ptr<bool> alive = Alive();
    Tcl_Interp* interp = interp_;
    // A trace that deletes the namespace while its commands are made leaves
    // a fresh one to the next round; a fresh namespace has no traces.
    for (int round = 0; round < 3; round++) {
        Tcl_Namespace* ns = GetNamespace();
        if (!ns) {
            Command* cmd = AsCmd(command_);
            if (!cmd || (cmd->flags & CMD_IS_DELETED) || !cmd->hPtr) return nullptr;
            ns = Tcl_CreateNamespace(interp_, NamespaceName().c_str(), this, NSDeleteMessage);
            if (!ns) return nullptr;
            namespace_ = ns;
            nsValid_ = true;
            commandsCreated_ = false;
        }
        if (CreateCommands()) return ns;
        if (!*alive) return nullptr;
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj("namespace deleted while it was set up", -1));
    return nullptr;
}

// Puts a command of the record's own making at name in ns: one of the
// record's elsewhere goes, a command of that name goes (both may run delete
// traces), then the new one is made (none can run then).
bool CObjectFeatures::PlaceCommand(const std::string& name, Tcl_Command* slot, Tcl_ObjCmdProc* proc,
                                   ClientData data, Tcl_CmdDeleteProc* deleteProc,
                                   const std::shared_ptr<bool>& alive, Tcl_Namespace* ns) {
    auto intact = [&] { return *alive && nsValid_ && namespace_ == ns && !IsGone(ns); };
    {
        Disowned own(std::exchange(*slot, nullptr));
        own.Delete(interp_);
    }
    if (!intact()) return false;
    if (Tcl_Command other = Tcl_FindCommand(interp_, name.c_str(), nullptr, TCL_GLOBAL_ONLY)) {
        Tcl_DeleteCommandFromToken(interp_, other);
        if (!intact()) return false;
        // a trace put one back: it stays
        if (Tcl_FindCommand(interp_, name.c_str(), nullptr, TCL_GLOBAL_ONLY)) return true;
    }
    *slot = Tcl_CreateObjCommand(interp_, name.c_str(), proc, data, deleteProc);
    return true;
}

bool CObjectFeatures::CreateCommands() {
    if (commandsCreated_ || !nsValid_ || !namespace_) return true;
    if (IsSubObject()) {
        commandsCreated_ = true;
        return true;
    }
    std::shared_ptr<bool> alive = Alive();
    Tcl_Namespace* ns = namespace_;
    auto intact = [&] { return *alive && nsValid_ && namespace_ == ns && !IsGone(ns); };
    Tcl_CmdInfo info;
    if (!Tcl_GetCommandInfoFromToken(command_, &info)) return true;
    const std::string prefix = Prefix(ns);
    if (!IsCommandAt(thisCommand_, ns, "this") &&
        !PlaceCommand(prefix + "::this", &thisCommand_, info.objProc, info.objClientData,
                      DeleteThisCommand, alive, ns))
        return false;
    Tcl_SetVar2Ex(interp_, (prefix + "::this").c_str(), nullptr,
                  Tcl_NewStringObj(Tcl_GetCommandName(interp_, command_), -1), TCL_GLOBAL_ONLY);
    if (!intact()) return false;
    if (!IsCommandAt(contextCommand_, ns, "context") &&
        !PlaceCommand(prefix + "::context", &contextCommand_, ContextCmdProc, this,
                      DeleteContextCommand, alive, ns))
        return false;
    commandsCreated_ = true;
    return true;
}

void CObjectFeatures::SwitchProcedures(Tcl_ObjCmdProc* proc, Tcl_CmdDeleteProc* deleteProc) {
    Tcl_CmdInfo info;
    if (command_ && Tcl_GetCommandInfoFromToken(command_, &info)) {
        info.objProc = proc;
        info.deleteProc = deleteProc;
        Tcl_SetCommandInfoFromToken(command_, &info);
    }
    // `this` keeps its own delete procedure
    if (thisCommand_ && Tcl_GetCommandInfoFromToken(thisCommand_, &info)) {
        info.objProc = proc;
        Tcl_SetCommandInfoFromToken(thisCommand_, &info);
    }
}

Tcl_Obj* CObjectFeatures::GetVariableObj(const char* name) {
    Tcl_Namespace* ns = GetNamespace();
    if (!ns || !name) return nullptr;
    std::string full = Prefix(ns) + "::" + name;
    return Tcl_GetVar2Ex(interp_, full.c_str(), nullptr, TCL_GLOBAL_ONLY);
}

Tcl_Var CObjectFeatures::GetVariable(const char* name) {
    Tcl_Namespace* ns = GetNamespace();
    if (!ns || !name) return nullptr;
    Tcl_CallFrame frame;
    if (Tcl_PushCallFrame(interp_, &frame, ns, 0) != TCL_OK) return nullptr;
    Var* array = nullptr;
    Var* var = TclLookupVar(interp_, name, nullptr, TCL_NAMESPACE_ONLY, nullptr, 0, 0, &array);
    Tcl_PopCallFrame(interp_);
    return reinterpret_cast<Tcl_Var>(var);
}

CCheckContext* CObjectFeatures::GetContext() {
    if (!context_) context_ = std::make_unique<CCheckContext>(this);
    return context_.get();
}

void CObjectFeatures::AddToStation(const char* station, long count) {
    FlushLastExit();
    int isNew = 0;
    Tcl_HashEntry* h = Tcl_CreateHashEntry(&toStation_, station, &isNew);
    if (isNew) {
        toStations_.push_back({station, count});
        Tcl_SetHashValue(h,
                         reinterpret_cast<ClientData>(static_cast<intptr_t>(toStations_.size())));
        return;
    }
    toStations_[static_cast<size_t>(reinterpret_cast<intptr_t>(Tcl_GetHashValue(h))) - 1].count +=
        count;
}

void CObjectFeatures::AddToStation(const CObject* target, Tcl_Obj* name, long count) {
    const Interp* interp = reinterpret_cast<Interp*>(interp_);
    const int commands = interp->cmdCount;
    // under a limit the name is noted as never current (see AddToKnownTarget)
    const unsigned long long serial = interp->limit.active ? ~0ULL : detail::nameSerial;
    const ObjRef ref(const_cast<CObject*>(target));
    FlushLastExit();
    for (ToTarget& t : toTargets_)
        if (t.name.get() == name && t.target.Get() == target) {
            toStations_[t.row].count += count;
            t.commands = commands;
            t.serial = serial;
            lastExit_ = {ref, t.row, commands, serial, 0};
            return;
        }
    const char* text = Tcl_GetString(name);
    AddToStation(text, count);
    Tcl_HashEntry* h = Tcl_FindHashEntry(&toStation_, text);
    const size_t row = static_cast<size_t>(reinterpret_cast<intptr_t>(Tcl_GetHashValue(h))) - 1;
    // a few targets at most: the list starts anew when it grows
    if (toTargets_.size() >= 16) toTargets_.clear();
    toTargets_.push_back({ref, TclObjPtr(name), row, commands, serial});
    lastExit_ = {ref, row, commands, serial, 0};
}

// A command's name changes in a command that Tcl counts (a rename, a hide or
// expose, a trace's script) or where this package moves names, which counts
// in nameSerial; so does the end of every command of this package, whose
// caller may rename in C after it (a rename whose namespace copy ran a
// trace). The kernel's steps move no name. While both counts stand, the name
// read last stands too, and neither the target's record nor Tcl's command
// record need be read (in a wide line both are cold). Tcl's count would have
// to wrap exactly within one command of this package. Not covered: an
// asynchronous handler of another library that renames in C.
bool CObjectFeatures::AddToKnownTarget(const CObject* target, long count) {
    const Interp* interp = reinterpret_cast<Interp*>(interp_);
    // a limit's callback runs its parent's script between two commands here,
    // uncounted
    if (interp->limit.active) return false;
    const int commands = interp->cmdCount;
    // the row counts under the name the target has
    [[maybe_unused]] auto named = [&](size_t row) {
        Tcl_Obj* name = GetObjectCmdObj(target);
        return name && toStations_[row].station == Tcl_GetString(name);
    };
    if (lastExit_.commands == commands && lastExit_.serial == detail::nameSerial &&
        lastExit_.target.Get() == target) {
        TAV_ASSERT(named(lastExit_.row));
        lastExit_.pending += count;
        return true;
    }
    for (const ToTarget& t : toTargets_)
        if (t.commands == commands && t.serial == detail::nameSerial && t.target.Get() == target) {
            TAV_ASSERT(named(t.row));
            FlushLastExit();
            lastExit_ = {t.target, t.row, commands, detail::nameSerial, count};
            return true;
        }
    return false;
}

void CObjectFeatures::ClearToStations() {
    toTargets_.clear();
    lastExit_ = {};
    Tcl_DeleteHashTable(&toStation_);
    Tcl_InitHashTable(&toStation_, TCL_STRING_KEYS);
    toStations_.clear();
}

int CObjectFeatures::MoveTo(Tcl_Namespace* ns, Tcl_Namespace* parent, const std::string& name) {
    Namespace* n = AsNs(ns);
    Namespace* p = AsNs(parent);
    if (!n->parentPtr || (n->parentPtr == p && name == n->name)) return TCL_OK;
    if (IsWithin(p, n)) {
        // into itself: the namespace stays behind, no longer the record's
        LetGo();
        return TCL_OK;
    }
    Tcl_HashEntry* h = Tcl_FindHashEntry(&p->childTable, name.c_str());
    if (!h) {
        Relink(interp_, n, p, name);
        return TCL_OK;
    }
    // An existing namespace of the new name receives a copy; the old one is
    // left where it is once the record follows its new name. One being
    // deleted would take the copy along.
    auto* target = static_cast<Namespace*>(Tcl_GetHashValue(h));
    if (IsGone(AsTclNs(target))) {
        Tcl_SetObjResult(
            interp_, Tcl_ObjPrintf("namespace \"%s\" is being deleted", AsTclNs(target)->fullName));
        return TCL_ERROR;
    }
    return CopyNamespace(interp_, ns, AsTclNs(target));
}

int CObjectFeatures::MoveNamespace(Tcl_Obj* newName, bool qualify) {
    Tcl_Namespace* ns = GetNamespace();
    if (!ns || !AsNs(ns)->parentPtr || !newName) return TCL_OK;
    if (!qualify) return MoveTo(ns, AsTclNs(AsNs(ns)->parentPtr), Tcl_GetString(newName));
    Namespace* parent = nullptr;
    Namespace* unused1 = nullptr;
    Namespace* unused2 = nullptr;
    const char* simple = nullptr;
    TclGetNamespaceForQualName(interp_, Tcl_GetString(newName), nullptr, TCL_CREATE_NS_IF_UNKNOWN,
                               &parent, &unused1, &unused2, &simple);
    if (!parent || !simple || !*simple) return TCL_OK;
    return MoveTo(ns, AsTclNs(parent), simple);
}

int CObjectFeatures::RenameCommand(Tcl_Obj* newName) {
    std::shared_ptr<bool> alive = Alive();
    Tcl_Interp* interp = interp_;
    TclObjPtr target(newName);
    TclObjPtr old(Tcl_NewStringObj("::", 2));
    Tcl_AppendObjToObj(old.get(), GetCmdObj());
    // where the namespace was, to put it back when Tcl refuses the rename
    Tcl_Namespace* ns = GetNamespace();
    Namespace* oldParent = ns ? AsNs(ns)->parentPtr : nullptr;
    std::string oldName = ns ? AsNs(ns)->name : "";

    int code = MoveNamespace(target.get(), true);
    if (!*alive) {
        // a trace run by the copy destroyed the object
        Tcl_ResetResult(interp);
        Tcl_AppendResult(interp, "bad object \"", Tcl_GetString(old.get()) + 2,
                         "\": does not exist", (char*)nullptr);
        return TCL_ERROR;
    }
    if (code != TCL_OK) return code;
    code = TclRenameCommand(interp, Tcl_GetString(old.get()), Tcl_GetString(target.get()));
    detail::NamesMayChange();
    if (code != TCL_OK) {
        // no script ran since the move: the old place is free
        if (*alive && ns && namespace_ == ns && oldParent && AsNs(ns)->name != oldName)
            Relink(interp, AsNs(ns), oldParent, oldName);
        return code;
    }
    if (!*alive) return code;
    // a namespace of the new name that received the copy is the object's
    UpdateCmd();
    if (ns && foreignNs_) {
        foreignNs_ = 0;
        nsValid_ = false;
    }
    // the variable `this` follows the name (a trace may run)
    if (GetNamespace()) CreateCommands();
    if (*alive) Tcl_ResetResult(interp);
    return code;
}

Tcl_Command CObjectFeatures::RenameInTheWay() {
    if (!reinterpret_cast<Interp*>(interp_)->activeCmdTracePtr) return nullptr;
    if (Command* c = RenameWithin(interp_, AsNs(GetNamespace())))
        return reinterpret_cast<Tcl_Command>(c);
    // Its own command may go during its rename unless another trace is left
    // to run that Tcl might not unlink first: Tcl unlinks a trace by looking
    // the command up by name, which fails when it is hidden, or when a
    // delete trace run meanwhile hides it. Such a trace would be freed and
    // then read.
    Command* own = AsCmd(command_);
    Command* c = RenameUnderWay(interp_, [&](Command* r) {
        if (r != own || !r->tracePtr || !r->tracePtr->nextPtr) return false;
        for (CommandTrace* t = r->tracePtr; t; t = t->nextPtr)
            if (!(t->flags & TCL_TRACE_RENAME)) return true;
        TclObjPtr name(Tcl_NewObj());
        Tcl_GetCommandFullName(interp_, command_, name.get());
        return Tcl_FindCommand(interp_, Tcl_GetString(name.get()), nullptr, TCL_GLOBAL_ONLY) !=
               command_;
    });
    return reinterpret_cast<Tcl_Command>(c);
}

void CObjectFeatures::MoveSubNamespace(const char* index) {
    if (!IsSubObject()) return;
    std::shared_ptr<bool> alive = Alive();
    TclObjPtr newIndex(Tcl_NewStringObj(index ? index : "", -1));
    Tcl_Namespace* ns = GetNamespace();
    if (ns) {
        NsHold hold(interp_, ns);
        int code = MoveTo(ns, AsTclNs(AsNs(ns)->parentPtr), Tcl_GetString(newIndex.get()));
        if (!*alive) return;
        // a copy leaves the old namespace behind
        if (code != TCL_OK || namespace_ != ns || IsGone(ns) ||
            strcmp(AsNs(ns)->name, Tcl_GetString(newIndex.get())) != 0)
            LetGo();
    }
    index_ = newIndex;
    UpdateNamespace();
}

void CObjectFeatures::ExchangeNamespace(CObjectFeatures* other) {
    if (!other || other == this || !IsSubObject() || !other->IsSubObject()) return;
    Tcl_Namespace* mine = GetNamespace();
    Tcl_Namespace* theirs = other->GetNamespace();
    if (mine && theirs) {
        Namespace* a = AsNs(mine);
        Namespace* b = AsNs(theirs);
        std::swap(index_, other->index_);
        if (!a->parentPtr || !b->parentPtr || IsWithin(a, b) || IsWithin(b, a)) {
            LetGo();
            other->LetGo();
            return;
        }
        Namespace* parentA = a->parentPtr;
        Namespace* parentB = b->parentPtr;
        const std::string nameA = a->name;
        const std::string nameB = b->name;
        Unlink(a);
        Unlink(b);
        Link(a, parentB, nameB);
        Link(b, parentA, nameA);
        std::vector<Namespace*> moved = Subtree(a);
        std::vector<Namespace*> more = Subtree(b);
        moved.insert(moved.end(), more.begin(), more.end());
        InvalidateNames(interp_, moved);
        return;
    }
    // one namespace at most: it moves to its record's new index
    TclObjPtr myIndex = index_;
    TclObjPtr theirIndex = other->index_;
    if (mine) {
        other->index_ = myIndex;
        MoveSubNamespace(Tcl_GetString(theirIndex.get()));
    } else if (theirs) {
        index_ = theirIndex;
        other->MoveSubNamespace(Tcl_GetString(myIndex.get()));
    } else {
        index_ = theirIndex;
        other->index_ = myIndex;
        nsValid_ = false;
        other->nsValid_ = false;
    }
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
    CheckArity(objc, 2, 3, 2, "?pattern?");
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
        ThrowMessage("empty object command cannot be created");
    // Runs of two or more colons separate namespaces. A single colon at the
    // start or the end would merge into a separator once the name is joined
    // to its namespace or to the names made beneath it ("::this"), and name
    // another command or namespace.
    if ((name[0] == ':' && name[1] != ':') || name[len - 1] == ':')
        ThrowMessage("bad object name \"%s\": it must not begin or end with \":\"", name);
    if (FindCommand(interp, name)) ThrowMessage("error: \"%s\" already exists", name);
    return 0;
}

Tcl_Obj* Object_FindCommandObj(Tcl_Interp* interp, const char* prefix, int* counter) {
    // prefix<counter>, cut at kBufferSize - 1 characters
    char candidate[kBufferSize];
    const size_t length = std::min(strlen(prefix), sizeof candidate - 1);
    memcpy(candidate, prefix, length);
    for (;;) {
        char digits[16];
        const size_t n = std::to_chars(digits, digits + sizeof digits, *counter).ptr - digits;
        const size_t end = length + std::min(n, sizeof candidate - 1 - length);
        memcpy(candidate + length, digits, end - length);
        candidate[end] = '\0';
        // the counter saturates instead of wrapping
        if (*counter < INT32_MAX)
            ++*counter;
        else
            ThrowMessage("object-limit reached");
        if (!FindCommand(interp, candidate))
            return Tcl_NewStringObj(candidate, static_cast<int>(end));
    }
}

int Object_CreateCmd(Tcl_Interp* interp, Tcl_Obj* name, Tcl_ObjCmdProc* proc, CObject* object,
                     Tcl_CmdDeleteProc* deleteProc) {
    if (!object) {
        Tcl_AppendResult(interp, "object-limit reached", (char*)nullptr);
        return TCL_ERROR;
    }
    TclObjPtr hold(name);
    const char* text = Tcl_GetString(name);
    Tcl_Command token = nullptr;
    const bool simple = Tcl_GetCurrentNamespace(interp) == Tcl_GetGlobalNamespace(interp) &&
                        *text && !strstr(text, "::");
    if (simple) {
        // a simple name at global level: Tcl puts it there itself
        token = Tcl_CreateObjCommand(interp, text, proc, object, deleteProc);
    } else {
        Namespace* ns = nullptr;
        Namespace* dummy1 = nullptr;
        Namespace* dummy2 = nullptr;
        const char* simple = nullptr;
        const std::vector<std::string> missing = MissingNamespaces(interp, text);
        TclGetNamespaceForQualName(interp, text, nullptr, TCL_CREATE_NS_IF_UNKNOWN, &ns, &dummy1,
                                   &dummy2, &simple);
        for (const std::string& prefix : missing) {
            Namespace* made = AsNs(Tcl_FindNamespace(interp, prefix.c_str(), nullptr, 0));
            if (made && !made->deleteProc && !made->clientData) made->deleteProc = NSMadeForNames;
        }
        if (ns && simple && *simple) {
            std::string full = Prefix(reinterpret_cast<Tcl_Namespace*>(ns)) + "::" + simple;
            token = Tcl_CreateObjCommand(interp, full.c_str(), proc, object, deleteProc);
        }
    }
    if (!token) {
        // no command: the object must not stay behind in its registry
        if (deleteProc) deleteProc(object);
        if (!*Tcl_GetStringResult(interp))
            Tcl_SetObjResult(interp, Tcl_NewStringObj("creation of the command failed", -1));
        return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, name);
    auto* record = new CObjectFeatures(interp, token);
    object->StoreData(record);
    if (simple) {
        record->TakeSimpleName(name);
        record->NoteForeignNamespace(text);
    } else {
        record->NoteForeignNamespace();
    }
    return TCL_OK;
}

int Object_CreateEntry(Tcl_Interp* interp, CObject* object, Tcl_Command parent, Tcl_Obj* subcommand,
                       const char* index) {
    if (!object) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("object-limit reached", -1));
        return TCL_ERROR;
    }
    object->StoreData(new CObjectFeatures(interp, parent, subcommand, index));
    return TCL_OK;
}

int CreateAutomatic(const ClassInfo& cls, Tcl_Interp* interp) {
    TclObjPtr name(Object_FindCommandObj(interp, cls.word, cls.counter));
    return Object_CreateCmd(interp, name.get(), cls.objectProc, cls.make(interp), cls.deleteProc);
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
            CheckArity(objc, 2, 2, 2);
            Tcl_SetObjResult(interp, Tcl_NewIntObj(CAdmin::Count(cls.admin)));
            return TCL_OK;
        // $class create NAME
        case CwCreate:
            CheckArity(objc, 3, 3, 2, "object");
            return CreateNamed(cls, interp, objv[2]);
        // $class property ...
        case CwProperty:
            if (!cls.properties) ThrowMessage("%s objects have no properties", cls.word);
            return cls.properties().evaluateCmd(interp, objc, objv);
        default:
            ThrowInternalError("%d is not a shared class word", index);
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
                nullptr, list,
                Tcl_NewStringObj(static_cast<char*>(Tcl_GetHashKey(&n->cmdTable, h)), -1));
    }
    return list;
}

// "bad object "NAME": does not exist"
int BadObject(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    Tcl_ResetResult(interp);
    Tcl_AppendResult(interp, "bad object \"", objc > 0 ? Tcl_GetString(objv[0]) : "",
                     "\": does not exist", (char*)nullptr);
    return TCL_ERROR;
}

int StandardCommand(CObject* object, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[],
                    int index) {
    CObjectFeatures* f = GetFeatures(object);
    if (!object || !f) return BadObject(interp, objc, objv);
    const int n = f->GetNumArgs();
    if (objc == n) {
        Tcl_SetObjResult(interp, GetFullCmdObj(object));
        return TCL_OK;
    }
    Tcl_ResetResult(interp);
    switch (index) {
        // $obj :: ?script? | ?word word ...?
        case OwNamespace: {
            std::shared_ptr<const bool> alive = f->AliveToken();
            Tcl_Namespace* ns = f->CreateNamespace();
            if (!*alive) return BadObject(interp, objc, objv);
            if (!ns) {
                // the command is being deleted: its object goes
                if (!*Tcl_GetStringResult(interp)) return BadObject(interp, objc, objv);
                return TCL_ERROR;
            }
            return EvalInNamespace(interp, ns, objc - n - 1, objv + n + 1);
        }
        // $obj variables
        case OwVariables:
            CheckArity(objc, n + 1, n + 1, n + 1);
            if (Tcl_Namespace* ns = f->GetNamespace()) Tcl_SetObjResult(interp, ListVariables(ns));
            return TCL_OK;
        // $obj procs
        case OwProcs:
            CheckArity(objc, n + 1, n + 1, n + 1);
            if (Tcl_Namespace* ns = f->GetNamespace()) Tcl_SetObjResult(interp, ListProcs(ns));
            return TCL_OK;
        // $obj name ?text?
        case OwName:
            CheckArity(objc, 0, n + 2, n + 1, "?name?");
            if (objc == n + 2) f->PutObjName(objv[n + 1]);
            if (Tcl_Obj* name = f->GetObjName()) Tcl_SetObjResult(interp, name);
            return TCL_OK;
        // $obj refcount
        case OwRefcount:
            CheckArity(objc, n + 1, n + 1, n + 1);
            Tcl_SetObjResult(interp, Tcl_NewIntObj(object->RefCount()));
            return TCL_OK;
        default:
            ThrowInternalError("%d is not a standard object word", index);
    }
}

}  // namespace

int ImplementStandardCommands(CObject* object, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[],
                              int index) {
    // callers of sub-objects call this outside a command's guard
    try {
        return StandardCommand(object, interp, objc, objv, index);
    } catch (...) {
        return handleExceptions(interp, objv, objc);
    }
}

int ImplementTopCommands(CObject* object, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[],
                         int index) {
    if (objc < 2) ThrowUsage(objc, "option ?arg ...?");
    if (!object) throw NullpointerException("ImplementTopCommands", -1);
    CObjectFeatures* f = GetFeatures(object);
    switch (index) {
        // $obj del
        // Deletes the object with its command and namespace, unless it is referenced.
        case OwDel: {
            CheckArity(objc, 2, 2, 2);
            if (object->RefCount() > 0) {
                ThrowMessage("object \"%s\" cannot be deleted, there are %ld references left",
                             Tcl_GetString(GetFullCmdObj(object)),
                             static_cast<long>(object->RefCount()));
            }
            if (f)
                RefuseRenameInTheWay(interp, f->RenameInTheWay(),
                                     std::string("object \"") +
                                         Tcl_GetString(GetFullCmdObj(object)) +
                                         "\" cannot be deleted");
            if (f && f->GetCmdToken()) Tcl_DeleteCommandFromToken(interp, f->GetCmdToken());
            Tcl_ResetResult(interp);
            return TCL_OK;
        }
        // $obj rename NEWNAME
        // The command takes the new name and its namespace goes along.
        case OwRename: {
            CheckArity(objc, 3, 3, 2);
            Object_CheckCreate(interp, Tcl_GetString(objv[2]));
            if (!f || !f->GetCmdToken()) throw NullpointerException("ImplementTopCommands", -1);
            return f->RenameCommand(objv[2]);
        }
        default:
            ThrowInvalidArgument("index does not represent a default command");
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
            CheckArity(objc, 2, 2, 2);
            Tcl_SetObjResult(interp, Tcl_NewStringObj(word, -1));
            return TCL_OK;
        default:
            ThrowInternalError("%d is not a shared object word", index);
    }
}

void CheckResetAllowed(Tcl_Interp* interp) {
    if (!reinterpret_cast<Interp*>(interp)->activeCmdTracePtr) return;
    for (int i = 0; i < AllAdminsCount; i++) {
        for (CObject* o = CAdmin::First(AllAdmins[i].admin); o; o = o->Next()) {
            CObjectFeatures* f = GetFeatures(o);
            if (f && !f->IsSubObject())
                RefuseRenameInTheWay(interp, f->RenameInTheWay(), "cannot reset the model");
        }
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

namespace {

// The variables of a table sorted by name, so that a script written from
// them does not depend on the hash order.
std::vector<std::pair<std::string, Var*>> SortedVars(TclVarHashTable* table) {
    std::vector<std::pair<std::string, Var*>> vars;
    ForEachVar(table, [&](const char* name, Var* var) { vars.emplace_back(name, var); });
    std::sort(vars.begin(), vars.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return vars;
}

// The argument list of a procedure as proc reads it back: per argument the
// list of its name, or of its name and default.
Tcl_Obj* ArgumentList(Proc* proc) {
    Tcl_Obj* args = Tcl_NewObj();
    int i = 0;
    for (CompiledLocal* local = proc->firstLocalPtr; local && i < proc->numArgs;
         local = local->nextPtr, i++) {
        if (!TclIsVarArgument(local)) continue;
        Tcl_Obj* arg = Tcl_NewStringObj(local->name, -1);
        Tcl_Obj* pair[] = {arg, local->defValuePtr};
        Tcl_ListObjAppendElement(nullptr, args, Tcl_NewListObj(local->defValuePtr ? 2 : 1, pair));
    }
    return args;
}

int WriteNamespaceScript(Tcl_Namespace* ns, Tcl_DString* script) {
    if (!ns) return 0;
    int count = 0;
    for (const auto& [name, var] : SortedVars(&AsNs(ns)->varTable)) {
        if (TclIsVarArray(var)) {
            Tcl_DStringAppend(script, "\nvariable", -1);
            Tcl_DStringAppendElement(script, name.c_str());
            for (const auto& [key, element] : SortedVars(var->value.tablePtr)) {
                Tcl_Obj* value = ScalarValue(element);
                if (!value) continue;
                std::string item = name + "(" + key + ")";
                Tcl_DStringAppend(script, "\nset ", -1);
                Tcl_DStringAppendElement(script, item.c_str());
                Tcl_DStringAppendElement(script, Tcl_GetString(value));
                count++;
            }
        } else if (name != "this") {
            Tcl_Obj* value = ScalarValue(var);
            if (!value) continue;
            Tcl_DStringAppend(script, "\nvariable", -1);
            Tcl_DStringAppendElement(script, name.c_str());
            Tcl_DStringAppendElement(script, Tcl_GetString(value));
            count++;
        }
    }
    Namespace* n = AsNs(ns);
    std::vector<std::pair<std::string, Proc*>> procs;
    Tcl_HashSearch search;
    for (Tcl_HashEntry* h = Tcl_FirstHashEntry(&n->cmdTable, &search); h;
         h = Tcl_NextHashEntry(&search)) {
        if (Proc* proc = ProcOf(static_cast<Command*>(Tcl_GetHashValue(h))))
            procs.emplace_back(static_cast<char*>(Tcl_GetHashKey(&n->cmdTable, h)), proc);
    }
    std::sort(procs.begin(), procs.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, proc] : procs) {
        Tcl_DStringAppend(script, "\nproc ", -1);
        Tcl_DStringAppendElement(script, name.c_str());
        TclObjPtr args(ArgumentList(proc));
        Tcl_DStringAppendElement(script, Tcl_GetString(args.get()));
        Tcl_DStringAppendElement(script, Tcl_GetString(proc->bodyPtr));
        count++;
    }
    return count;
}

}  // namespace

Tcl_Obj* ProcArguments(Tcl_Interp* interp, Tcl_Obj* name) {
    Tcl_Command token = Tcl_FindCommand(interp, Tcl_GetString(name), nullptr, TCL_GLOBAL_ONLY);
    Proc* proc = token ? ProcOf(AsCmd(token)) : nullptr;
    return proc ? ArgumentList(proc) : nullptr;
}

int CObjectFeatures::WriteNamespace(Tcl_DString* script) {
    return WriteNamespaceScript(GetNamespace(), script);
}

void CObjectFeatures::SaveNamespace(Tcl_Channel channel, Tcl_Obj* resultList) {
    if (!GetCmdObj()) return;
    Tcl_DString script;
    Tcl_DStringInit(&script);
    if (WriteNamespace(&script) > 0) {
        TclObjPtr line(Tcl_NewObj());
        // the same resolvable name as the object line
        Tcl_ListObjAppendElement(nullptr, line.get(), GetCmdObj());
        if (IsSubObject()) {
            Tcl_ListObjAppendElement(nullptr, line.get(), subcommand_.get());
            Tcl_ListObjAppendElement(nullptr, line.get(), index_.get());
        }
        Tcl_ListObjAppendElement(nullptr, line.get(), OBJ_OBJCONTEXT);
        Tcl_ListObjAppendElement(
            nullptr, line.get(),
            Tcl_NewStringObj(Tcl_DStringValue(&script), Tcl_DStringLength(&script)));
        WriteObjLine(interp_, line.get(), channel, resultList);
    }
    Tcl_DStringFree(&script);
}

int CopyObjNamespace(Tcl_Interp* interp, CObjectFeatures* source, CObjectFeatures* targetRecord,
                     Tcl_Namespace* target) {
    if (!source) return TCL_OK;
    Tcl_DString script;
    Tcl_DStringInit(&script);
    int code = TCL_OK;
    if (source->WriteNamespace(&script) > 0) {
        // making the target's namespace may run traces; the script is ready
        if (!target && targetRecord) target = targetRecord->CreateNamespace();
        if (target) {
            TclObjPtr body(Tcl_NewStringObj(Tcl_DStringValue(&script), Tcl_DStringLength(&script)));
            Tcl_Obj* words[] = {body.get()};
            code = EvalInNamespace(interp, target, 1, words);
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
    // the names are looked up when the namespaces are
    CopyObjNamespace(interp, mine, theirs, nullptr);
}

void SaveObjProperties(CObject* object, Tcl_Interp* interp, Tcl_Channel channel,
                       Tcl_Obj* resultList) {
    CObjectFeatures* f = GetFeatures(object);
    if (!f) throw NullpointerException("SaveObjProperties", -1);
    Tcl_Obj* display = f->GetObjName();
    int len = 0;
    if (display) Tcl_GetStringFromObj(display, &len);
    std::shared_ptr<const bool> alive = f->AliveToken();
    if (len > 0) {
        TclObjPtr line(Tcl_NewObj());
        Tcl_ListObjAppendElement(nullptr, line.get(), GetFullCmdObj(object));
        if (f->IsSubObject()) {
            Tcl_ListObjAppendElement(nullptr, line.get(), f->GetSubCmd());
            Tcl_ListObjAppendElement(nullptr, line.get(), f->GetIndexObj());
        }
        Tcl_ListObjAppendElement(nullptr, line.get(), OBJ_NAME);
        Tcl_ListObjAppendElement(nullptr, line.get(), display);
        WriteObjLine(interp, line.get(), channel, resultList);
    }
    // a channel of the user's making may run scripts
    if (*alive) f->SaveNamespace(channel, resultList);
}

}  // namespace tav
