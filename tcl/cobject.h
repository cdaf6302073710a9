// The Tcl layer's view of a model object (CObjectFeatures: its command, full
// name, display name and object namespace) and the object-command scheme
// shared by every class: class words, automatic names, object commands and
// their shared subcommands.
#ifndef TAV_COBJECT_H
#define TAV_COBJECT_H

#include <tcl.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "def.h"
#include "object.h"
#include "property.h"
#include "tclobjptr.h"

namespace tav {

class CCheckContext;

class TAV_API CObjectFeatures {
  public:
    // A record for an object with a command of its own.
    CObjectFeatures(Tcl_Interp* interp, Tcl_Command command);
    // A record for a sub-object reached through the parent's command, a
    // subcommand word and a 1-based index.
    CObjectFeatures(Tcl_Interp* interp, Tcl_Command parent, Tcl_Obj* subcommand, const char* index);
    ~CObjectFeatures();
    CObjectFeatures(const CObjectFeatures&) = delete;
    CObjectFeatures& operator=(const CObjectFeatures&) = delete;

    Tcl_Command GetCmdToken() const { return command_; }
    // The full command name (refreshed after a rename); null without command.
    Tcl_Obj* GetCmdObj();
    // The command was just made at global level under name, a simple name:
    // name is its full name already.
    void TakeSimpleName(Tcl_Obj* name);
    // Notes the namespace of the object's name when another's holds it: one
    // with commands or namespaces of its own before the object comes to the
    // name (Tcl's ::tcl, a library's), not one Tcl made for an object named
    // inside it. Such a namespace is never taken, so never moved or deleted
    // with the object.
    void NoteForeignNamespace();
    // The same for a command just made at global level under a simple name.
    void NoteForeignNamespace(const char* simple);
    Tcl_Obj* GetObjName() const { return displayName_.get(); }
    void PutObjName(Tcl_Obj* value) { displayName_ = value; }
    Tcl_Obj* GetSubCmd() const { return subcommand_.get(); }
    Tcl_Obj* GetIndexObj() const { return index_.get(); }
    bool IsSubObject() const { return static_cast<bool>(subcommand_); }
    // Words that name the object: 3 for a sub-object, else 1.
    int GetNumArgs() const { return IsSubObject() ? 3 : 1; }
    // False once the record is destroyed: scripts run by Tcl (traces) may
    // destroy it while one of its operations waits for Tcl.
    std::shared_ptr<const bool> AliveToken() const { return Alive(); }

    // The object namespace when it exists under the object's current name;
    // never creates one and runs no script.
    Tcl_Namespace* GetNamespace();
    // The object namespace, created with its commands when missing; null when
    // Tcl refuses (the interpreter result then says why), or when a trace
    // destroyed the record or the command meanwhile.
    Tcl_Namespace* CreateNamespace();
    // The value of a plain variable of the namespace (or of an array element
    // named "a(k)"); null when missing, unset, an array or without namespace.
    Tcl_Obj* GetVariableObj(const char* name);
    // Tcl's record of that variable (array, link or unset ones included),
    // looked up without creating anything; null when missing.
    Tcl_Var GetVariable(const char* name);

    // The check context, made on first use.
    CCheckContext* GetContext();

    // Moves the namespace to newName before the command is renamed there:
    // resolved from the current namespace like a command name (qualify), or
    // a simple name in the same parent. An existing namespace of that name
    // receives a copy of the variables and procedures (traces may run; the
    // code of the copy is returned); else the namespace itself moves, with
    // everything below it, and no script runs.
    int MoveNamespace(Tcl_Obj* newName, bool qualify);
    // The subcommand `rename`: the namespace moves, then Tcl renames the
    // command. Tcl's code; a trace may destroy the record (see AliveToken).
    int RenameCommand(Tcl_Obj* newName);
    // Keeps the namespace with a sub-object that moved to another index; it
    // moves at once (as MoveNamespace does within its parent).
    void MoveSubNamespace(const char* index);
    // Two sub-objects traded places: they trade indices and namespaces. Two
    // namespaces trade names without a script running.
    void ExchangeNamespace(CObjectFeatures* other);
    // A command whose rename traces run now and that deleting the object
    // would take in a way Tcl 8.6 cannot survive: one below its namespace,
    // or its own command when hidden with another trace left. The object
    // cannot go now. Null when there is none.
    Tcl_Command RenameInTheWay();

    // The object took another class in place: its command (and `this`)
    // switch to that class's procedures, keeping name and namespace.
    void SwitchProcedures(Tcl_ObjCmdProc* proc, Tcl_CmdDeleteProc* deleteProc);

    // Jobs passed from this station to each other station, in the order in
    // which the targets first came.
    struct ToStation {
        std::string station;
        long count;
    };
    const std::vector<ToStation>& GetToStations() {
        FlushLastExit();
        return toStations_;
    }
    void AddToStation(const char* station, long count);
    // The same for a target station under its command name: the row is
    // remembered with the station while it keeps that name.
    void AddToStation(const CObject* target, Tcl_Obj* name, long count);
    // Counts under the name last given for target when nothing can have
    // renamed it since (no command Tcl counts, no command or name move of
    // this package, no limit active); false when the caller must pass the
    // name.
    bool AddToKnownTarget(const CObject* target, long count);
    void ClearToStations();

    // The namespace as a script that rebuilds its variables and procedures;
    // returns the number of variables, elements and procedures written.
    int WriteNamespace(Tcl_DString* script);
    // Writes the namespace line when there is something to write.
    void SaveNamespace(Tcl_Channel channel, Tcl_Obj* resultList);

    // Callbacks of Tcl: the namespace, the command `this` or the command
    // `context` went away; another record took the namespace over.
    void ResetNamespace() {
        nsValid_ = false;
        namespace_ = nullptr;
        commandsCreated_ = false;
    }
    void InvalidateCommands() {
        thisCommand_ = nullptr;
        commandsCreated_ = false;
    }
    void ForgetContextCommand() { contextCommand_ = nullptr; }
    void ForgetNamespace(Tcl_Namespace* ns) {
        if (namespace_ == ns) ResetNamespace();
    }

  private:
    // The token that turns false with the record, made on first use.
    const std::shared_ptr<bool>& Alive() const {
        if (!alive_) alive_ = std::make_shared<bool>(true);
        return alive_;
    }
    void SetCmdObj();
    // False when no namespace can exist under the object's name (its
    // command's namespace has no child of the command's name); no lookup by
    // string.
    bool MayHaveNamespace() const;
    void UpdateCmd();
    void UpdateCmdSlow();
    void UpdateNamespace();
    // Takes the namespace under the current name unless it is another's.
    void FindNamespace();
    // Deletes the record's `this` and `context` in ns, a namespace it let go.
    void DropCommands(Tcl_Namespace* ns);
    // Makes ns the record's namespace; a record that had it forgets it.
    void Adopt(Tcl_Namespace* ns);
    // The record lets go of its namespace: Tcl's deletion of it no longer
    // reaches the record.
    void LetGo();
    // Makes `this` and `context` and sets the variable `this`. Traces may
    // run: false when they destroyed the record or the namespace.
    bool CreateCommands();
    bool PlaceCommand(const std::string& name, Tcl_Command* slot, Tcl_ObjCmdProc* proc,
                      ClientData data, Tcl_CmdDeleteProc* deleteProc,
                      const std::shared_ptr<bool>& alive, Tcl_Namespace* ns);
    // The namespace name the object's namespace has (fully qualified).
    std::string NamespaceName() const;
    // Moves ns, this record's namespace, to the child name of parent.
    int MoveTo(Tcl_Namespace* ns, Tcl_Namespace* parent, const std::string& name);

    Tcl_Interp* interp_;
    // the row of the target last counted, beside interp_: in a wide line
    // this record is cold, and one line of it answers the count
    struct LastExit {
        ObjRef target;
        size_t row = 0;
        int commands = 0;
        unsigned long long serial = 0;
        // counted here, not yet in the row
        long pending = 0;
    } lastExit_;
    void FlushLastExit() {
        if (lastExit_.pending == 0) return;
        toStations_[lastExit_.row].count += lastExit_.pending;
        lastExit_.pending = 0;
    }
    TclObjPtr fullName_;
    TclObjPtr displayName_;
    Tcl_Command command_ = nullptr;
    Tcl_Command thisCommand_ = nullptr;
    Tcl_Command contextCommand_ = nullptr;
    // the command's epoch, namespace, name and hash entry when the full name
    // was made (the entry: when the name was last found the same); the full
    // name is made when first asked for
    int commandEpoch_ = 0;
    void* commandNs_ = nullptr;
    std::string commandName_;
    void* commandEntry_ = nullptr;
    // set only while the namespace's client data is this record
    Tcl_Namespace* namespace_ = nullptr;
    bool nsValid_ = false;
    bool commandsCreated_ = false;
    // Tcl's id of the namespace noted by NoteForeignNamespace, else 0
    long foreignNs_ = 0;
    TclObjPtr subcommand_;
    TclObjPtr index_;
    // target name to its 1-based position in toStations_
    Tcl_HashTable toStation_;
    std::vector<ToStation> toStations_;
    // rows of target stations by the station and the name it had; the
    // name was current at Tcl's command count and the name serial noted
    struct ToTarget {
        ObjRef target;
        TclObjPtr name;
        size_t row;
        int commands;
        unsigned long long serial;
    };
    std::vector<ToTarget> toTargets_;
    std::unique_ptr<CCheckContext> context_;
    mutable std::shared_ptr<bool> alive_;
};

// The record of an object; null for a null object or one without record.
inline CObjectFeatures* GetFeatures(const CObject* object) {
    return static_cast<CObjectFeatures*>(CObject::GetData(object));
}

// The full command name of an object; null without record or command.
TAV_API Tcl_Obj* GetObjectCmdObj(const CObject* object);
// The same, or a new empty value.
TAV_API Tcl_Obj* GetFullCmdObj(const CObject* object);
// The display name; null when unset.
TAV_API Tcl_Obj* GetNameObj(const CObject* object);
// Sets the display name; 1 for a null object, else 0.
TAV_API int PutObjectName(CObject* object, Tcl_Obj* value);

// ---- word tables ----

// What a word does to the kernel's kept answers (kept.h), as the command
// wrapper reads it before the command runs. A word without flags may change
// anything: every kept answer is asked again, so a new word is safe as it
// stands.
enum WordFlag : unsigned char {
    WfReads = 1,  // only reads (for some words: only without a value)
    WfOwn = 2,    // changes only its own object
};
// A word of a table and its flags; a plain string is a word without flags.
struct WordEntry {
    const char* name;
    unsigned char flags = 0;
    constexpr WordEntry(const char* n, unsigned char f = 0) : name(n), flags(f) {}
};

// A null-ended word table as Tcl_GetIndexFromObj takes it, with each word's
// flags; size() counts the words without the null entry.
template <std::size_t N>
struct WordTable {
    const char* words[N + 1];
    unsigned char flags[N + 1];
    constexpr operator const char* const*() const { return words; }
    static constexpr std::size_t size() { return N; }
    // The flags of objv[index] when it is exactly one of the words (an
    // abbreviation has none).
    unsigned FlagsOf(int objc, Tcl_Obj* const objv[], int index) const {
        if (index >= objc) return 0;
        const char* word = Tcl_GetString(objv[index]);
        for (std::size_t i = 0; i < N; ++i)
            if (*words[i] == *word && std::strcmp(words[i], word) == 0) return flags[i];
        return 0;
    }
};

// A table of words alone.
template <std::size_t M>
constexpr WordTable<M> Words(const WordEntry (&own)[M]) {
    WordTable<M> table{};
    for (std::size_t i = 0; i < M; ++i) {
        table.words[i] = own[i].name;
        table.flags[i] = own[i].flags;
    }
    table.words[M] = nullptr;
    return table;
}

// The shared words of a class or object command followed by the class's own,
// joined at compile time so that the shared words are written once. The own
// words' enum starts at CwShared or OwShared and ends with an entry that a
// static_assert checks against size().
template <std::size_t S, std::size_t M>
constexpr WordTable<S + M> JoinWords(const char* const (&shared)[S], const char* const (&own)[M]) {
    WordTable<S + M> table{};
    for (std::size_t i = 0; i < S; ++i) table.words[i] = shared[i];
    for (std::size_t i = 0; i < M; ++i) table.words[S + i] = own[i];
    table.words[S + M] = nullptr;
    return table;
}
// The same, own words with flags.
template <std::size_t S, std::size_t M>
constexpr WordTable<S + M> JoinWords(const char* const (&shared)[S], const WordEntry (&own)[M]) {
    WordTable<S + M> table{};
    for (std::size_t i = 0; i < S; ++i) table.words[i] = shared[i];
    for (std::size_t i = 0; i < M; ++i) {
        table.words[S + i] = own[i].name;
        table.flags[S + i] = own[i].flags;
    }
    table.words[S + M] = nullptr;
    return table;
}
// A table that extends another (a class whose words begin with another
// class's).
template <std::size_t S, std::size_t M>
constexpr WordTable<S + M> JoinWords(const WordTable<S>& shared, const char* const (&own)[M]) {
    WordTable<S + M> table{};
    for (std::size_t i = 0; i < S; ++i) {
        table.words[i] = shared.words[i];
        table.flags[i] = shared.flags[i];
    }
    for (std::size_t i = 0; i < M; ++i) table.words[S + i] = own[i];
    table.words[S + M] = nullptr;
    return table;
}
template <std::size_t S>
constexpr WordTable<S> JoinWords(const char* const (&shared)[S]) {
    WordTable<S> table{};
    for (std::size_t i = 0; i < S; ++i) table.words[i] = shared[i];
    table.words[S] = nullptr;
    return table;
}

// ---- class commands ----

// What the shared class words need to know about a class.
struct ClassInfo {
    const char* word;               // class word and prefix of automatic names
    CAdmin* admin;                  // registry
    int* counter;                   // counter of automatic names
    CObject* (*make)(Tcl_Interp*);  // a new object of the class
    Tcl_ObjCmdProc* objectProc;     // object command (wrapped)
    Tcl_CmdDeleteProc* deleteProc;  // destroys the object
    // the class's property store; null when the class has none
    PropertyStore& (*properties)();
};

// The words every class command begins with, in this order.
enum ClassWord { CwUsed, CwTable, CwCount, CwCreate, CwProperty, CwShared };
inline constexpr const char* kSharedClassWords[] = {"used", "table", "count", "create", "property"};
static_assert(sizeof kSharedClassWords / sizeof kSharedClassWords[0] == CwShared);
// The table of a class without words of its own.
inline constexpr auto kClassWords = JoinWords(kSharedClassWords);

// Serves a class command's shared words (index from its word table).
TAV_API int ClassCommand(const ClassInfo& cls, Tcl_Interp* interp, int index, int objc,
                         Tcl_Obj* const objv[]);
// Makes an object with an automatic name; the result is the name.
TAV_API int CreateAutomatic(const ClassInfo& cls, Tcl_Interp* interp);
// Creates an object under the given name (checked first); the result is the name.
TAV_API int CreateNamed(const ClassInfo& cls, Tcl_Interp* interp, Tcl_Obj* name);

TAV_API int Object_Used(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], CAdmin* admin);
TAV_API int Object_Table(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], CAdmin* admin);
// 0 when the name is free for a new object command; else throws.
TAV_API int Object_CheckCreate(Tcl_Interp* interp, const char* name);
// The first free name prefix<counter>; advances the counter.
TAV_API Tcl_Obj* Object_FindCommandObj(Tcl_Interp* interp, const char* prefix, int* counter);
// Creates the object command in the current namespace and attaches its
// record. On failure the object is destroyed through deleteProc.
TAV_API int Object_CreateCmd(Tcl_Interp* interp, Tcl_Obj* name, Tcl_ObjCmdProc* proc,
                             CObject* object, Tcl_CmdDeleteProc* deleteProc);
// Attaches a sub-object record.
TAV_API int Object_CreateEntry(Tcl_Interp* interp, CObject* object, Tcl_Command parent,
                               Tcl_Obj* subcommand, const char* index);

// ---- object commands ----

// The words every object command begins with, in this order.
enum ObjectWord {
    OwNamespace,
    OwVariables,
    OwProcs,
    OwName,
    OwRefcount,
    OwRename,
    OwDel,
    OwObjtype,
    OwShared
};
inline constexpr const char* kSharedObjectWords[] = {"::",       "variables", "procs", "name",
                                                     "refcount", "rename",    "del",   "objtype"};
static_assert(sizeof kSharedObjectWords / sizeof kSharedObjectWords[0] == OwShared);
// The table of an object command without words of its own.
inline constexpr auto kObjectWords = JoinWords(kSharedObjectWords);

// `::`, `variables`, `procs`, `name`, `refcount`.
TAV_API int ImplementStandardCommands(CObject* object, Tcl_Interp* interp, int objc,
                                      Tcl_Obj* const objv[], int index);
// `rename` and `del`.
TAV_API int ImplementTopCommands(CObject* object, Tcl_Interp* interp, int objc,
                                 Tcl_Obj* const objv[], int index);
// Serves the shared object words 0 to 7 (objtype answers word).
TAV_API int ObjectCommand(CObject* object, const char* word, Tcl_Interp* interp, int index,
                          int objc, Tcl_Obj* const objv[]);

// Deletes every object of a registry with its command, newest first; objects
// whose command cannot be deleted are destroyed directly with destroy.
TAV_API void ResetArea(Tcl_Interp* interp, CAdmin* admin, void (*destroy)(CObject*));
// Refuses a reset that would delete a command in the way of a rename (see
// CObjectFeatures::RenameInTheWay).
TAV_API void CheckResetAllowed(Tcl_Interp* interp);

// ---- namespace scripts and object lines ----

// Copies the variables and procedures of source's namespace into target (or
// into the namespace of targetRecord, created when missing).
TAV_API int CopyObjNamespace(Tcl_Interp* interp, CObjectFeatures* source,
                             CObjectFeatures* targetRecord, Tcl_Namespace* target);
// The other object's display name and namespace contents become object's.
TAV_API void CopyObjectProperties(Tcl_Interp* interp, CObject* object, CObject* other);
// The arguments of the procedure name (resolved at global level) as proc
// reads them back, one list of the name or of name and default each; a new
// value, or null when name is no procedure.
TAV_API Tcl_Obj* ProcArguments(Tcl_Interp* interp, Tcl_Obj* name);
// Writes the display-name line and the namespace line of an object.
TAV_API void SaveObjProperties(CObject* object, Tcl_Interp* interp, Tcl_Channel channel,
                               Tcl_Obj* resultList);

}  // namespace tav

#endif
