// The kernel up-calls: what tavcore asks of the Tcl layer.
#include "krnlup.h"

#include "clog.h"
#include "cobject.h"
#include "station.h"
#include "tech.h"
#include "tclobjptr.h"
#include "tclprivate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "cbranch.h"
#include "ccommon.h"
#include "cevent.h"
#include "cjob.h"
#include "ckrnlup.h"
#include "cobject.h"
#include "job.h"
#include "logistic.h"
#include "source.h"
#include "stjob.h"
#include "tclobjptr.h"
#include "tech.h"

namespace tav {

void DeleteData(void* record) {
    delete static_cast<CObjectFeatures*>(record);
}

int StringMatch(const char* text, const char* pattern, int nocase) {
    if (!text || !pattern) return 0;
    return Tcl_StringCaseMatch(text, pattern, nocase ? TCL_MATCH_NOCASE : 0) ? 1 : 0;
}

void SetObject(Tcl_Obj** slot, Tcl_Obj* value) {
    if (!slot) return;
    // the slot's reference passes to an owner, which takes value first: the
    // slot may already hold it
    TclObjPtr held = TclObjPtr::Adopt(*slot);
    held.reset(value);
    *slot = held.release();
}

Tcl_Obj* ElementX(Tcl_Obj* list, int i) {
    if (!list || i < 0) return nullptr;
    Tcl_Obj* element = nullptr;
    if (Tcl_ListObjIndex(nullptr, list, i, &element) != TCL_OK) return nullptr;
    return element;
}

int ListLength(Tcl_Obj* list) {
    if (!list) return 0;
    int length = 0;
    if (Tcl_ListObjLength(nullptr, list, &length) != TCL_OK) return 0;
    return length;
}

int LogSingleEvent(EventType type, CObject* station, CStationJob* stationJob, CJob* job) {
    if (!logList) return 2;
    // a log that takes nothing still counts the entries between stations
    if ((type != EvEnter || !station) && (logList->GetLogLevel() == 0 || logList->GetLogControl()))
        return logList->GetLogControl() ? logList->NoteTurn(type, station, stationJob) : 2;
    return logList->LogSingleEvent(type, station, stationJob, job);
}

void GetLoggedData(int n, CStation** station, CPass** pass, int* rest, int* readyRest,
                   int* gateRest) {
    // The n-th entry (from 0) of the current step that is neither a stack,
    // a ready entry (an entry's own phase change) nor a turn (a partner's,
    // passed over), read only up to the replay cursor: nothing outside the
    // step's resolved group.
    CLogEvent* end = logList ? logList->GetCurrentEvent() : nullptr;
    CLogEvent* e = logList ? logList->GetFirstExecutedEvent() : nullptr;
    auto counted = [](const CLogEvent* x) {
        const EventType t = CLogEvent::GetType(x);
        return t != EvStack && t != EvReady && t != EvTurnOn && t != EvTurnOff;
    };
    for (int i = 0;; e = e->NextRight()) {
        if (!e || e == end) return;
        if (!counted(e)) continue;
        if (i++ == n) break;
    }
    // the pointers are those the replay resolved for this step (ObjRefs:
    // null for objects gone since)
    CObject* s = CLogEvent::GetStation(e);
    const unsigned type = CObject::GetObjType(s);
    if (station)
        *station = type == OtMachine || type == OtQueue ? static_cast<CStation*>(s) : nullptr;
    if (pass) *pass = static_cast<CPass*>(CLogEvent::GetPass(e));
    if (rest) *rest = CLogEvent::GetRest(e);
    if (readyRest) *readyRest = CLogEvent::GetRestReady(e);
    if (gateRest) *gateRest = CLogEvent::GetRestGate(e);
}

// ---- names of objects ----

const char* GetObjName(CObject* object) {
    Tcl_Obj* name = GetNameObj(object);
    return name ? Tcl_GetString(name) : "";
}

void SetObjName(CObject* object, const char* text) {
    if (!object) throw NullpointerException("SetObjName", __LINE__);
    PutObjectName(object, Tcl_NewStringObj(text ? text : "", -1));
}

const char* GetObjectCmd(CObject* object) {
    Tcl_Obj* name = GetObjectCmdObj(object);
    return name ? Tcl_GetString(name) : "";
}

// ---- jobs made, split and killed by the kernel ----

namespace {

constexpr int kMaxName = kBufferSize - 1;
constexpr int kMaxWidth = kMaxName;

// Reads a decimal run clamped to kMaxWidth; p moves past it.
int ReadClamped(const char*& p) {
    int n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) n = std::min(kMaxWidth, n * 10 + (*p - '0'));
    return n;
}

// Appends at most what keeps out within kMaxName characters.
void AppendBounded(std::string& out, const char* text, std::size_t length) {
    const std::size_t room = out.size() < kMaxName ? kMaxName - out.size() : 0;
    out.append(text, length < room ? length : room);
}

void CreateCommand(CJob* job, Tcl_Interp* interp) {
    if (!interp || CreateJobCmd(job, interp) != TCL_OK)
        throw InternalErrorException("creation of the command failed");
}

}  // namespace

std::string FormatSplitName(const char* pattern, const char* parentName, int linkId) {
    std::string out;
    if (!pattern) return out;
    if (!parentName) parentName = "";
    const char* copied = pattern;
    for (const char* p = pattern; *p; ++p) {
        if (*p != '%') continue;
        // flags, then digits with at most one '.', then p or x
        const char* q = p + 1;
        bool left = false, plus = false, space = false;
        for (; *q == '-' || *q == '+' || *q == ' ' || *q == '#'; ++q) {
            left |= *q == '-';
            plus |= *q == '+';
            space |= *q == ' ';
        }
        const bool zero = *q == '0';
        const int width = ReadClamped(q);
        int precision = -1;
        if (*q == '.') {
            ++q;
            precision = ReadClamped(q);
        }
        if (*q != 'p' && *q != 'x') continue;
        AppendBounded(out, copied, static_cast<std::size_t>(p - copied));
        // the format of the single value, from the parts read
        std::string format = "%";
        if (left) format += '-';
        if (*q == 'x') {
            if (plus) format += '+';
            if (space && !plus) format += ' ';
            if (zero && !left) format += '0';
        }
        if (width > 0) format += std::to_string(width);
        if (precision >= 0) {
            format += '.';
            format += std::to_string(precision);
        }
        format += *q == 'p' ? 's' : 'd';
        char value[2 * kBufferSize];
        int n = *q == 'p' ? std::snprintf(value, sizeof value, format.c_str(), parentName)
                          : std::snprintf(value, sizeof value, format.c_str(), linkId);
        if (n > 0) AppendBounded(out, value, std::min<std::size_t>(n, sizeof value - 1));
        copied = q + 1;
        p = q;
    }
    AppendBounded(out, copied, std::strlen(copied));
    return out;
}

void JobCreated(CJob* job, CSample* sample) {
    if (!job) return;
    Tcl_Interp* interp = GetInterp();
    CreateCommand(job, interp);
    if (!sample) return;
    // the template job's name and namespace, numbered by the sample's counter;
    // the copy runs a script, whose traces may remove the job or the sample
    const ObjRef jobRef(job);
    const ObjRef sampleRef(sample);
    if (CJob* model = sample->GetJob()) CopyObjectProperties(interp, model, job);
    if (!jobRef.IsAlive() || !sampleRef.IsAlive()) return;
    const int n = sample->GetEnumerate();
    if (n == 0) return;
    std::string name = GetObjName(job);
    name += std::to_string(n);
    SetObjName(job, name.c_str());
    // the counter stops at its end instead of wrapping
    if (n < INT32_MAX) sample->PutEnumerate(n + 1);
}

void JobSplitted(CJob* child, CStationJob* stationJob) {
    if (!child) return;
    Tcl_Interp* interp = GetInterp();
    CreateCommand(child, interp);
    if (!stationJob) return;
    CJob* parent = stationJob->GetJob();
    // the parent's name and namespace go to the child; the copy runs a
    // script, whose traces may delete the part, the stay or its job
    const ObjRef childRef(child);
    const ObjRef stayRef(stationJob);
    const ObjRef parentRef(parent);
    if (parent) CopyObjectProperties(interp, parent, child);
    if (!childRef.IsAlive() || !stayRef.IsAlive() || (parent && !parentRef.IsAlive()))
        ThrowMessage("job deleted while its part was made");
    CPass* pass = CStationJob::GetPass(stationJob);
    CStep* step = pass ? pass->GetStep() : nullptr;
    const char* pattern = step ? step->GetSplit().GetPattern() : nullptr;
    const std::string name =
        FormatSplitName(pattern, GetObjName(parent), CJobChildCont::GetId(child->GetParent()));
    LogSingleEvent(EvSplit, stationJob->GetStationObj(), stationJob, nullptr);
    SetObjName(child, name.c_str());
}

void TechToBranch(CObject* tech) {
    // the command keeps its name and takes the branch's procedures
    CObjectFeatures* record = GetFeatures(tech);
    if (record && !record->IsSubObject())
        record->SwitchProcedures(Guarded<BranchCmd>, DeleteBranch);
}

void JobKilled(CJob* job) {
    if (!job) throw InternalErrorException("argument must not be null");
    CObjectFeatures* record = GetFeatures(job);
    Tcl_Command token = record ? record->GetCmdToken() : nullptr;
    if (!token || record->IsSubObject()) return;
    // the current event keeps showing the name; its pointer reads null once
    // the job is gone
    if (CTclEvent* e = GetCurrentEvent()) e->GetValue(CTclEvent::VJob);
    // the job stays while its command cannot go (as when referenced)
    if (!JobAdmin->Has(job) || job->RefCount() > 0 || record->RenameInTheWay()) return;
    if (reinterpret_cast<Command*>(token)->flags & CMD_IS_DELETED) return;
    Tcl_Interp* interp = GetInterp();
    if (!interp || Tcl_DeleteCommandFromToken(interp, token) != 0)
        throw InternalErrorException("deletion of the command has failed");
}

}  // namespace tav
