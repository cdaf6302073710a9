// Queries of the event log: the walk over all entries with its condition
// and -distinct, and the stay values of the pairs {enter leave} and
// {enter ready}.
#include <cstring>
#include <string>
#include <vector>

#include "ccommon.h"
#include "clog.h"
#include "cconv.h"

namespace tav {

namespace {

// Made once by LogQueryInit and kept for the life of the process.
Tcl_Obj* markers[LfCount] = {};
Tcl_Obj* wordString = nullptr;
Tcl_Obj* wordMap = nullptr;

// A value as a quoted word of an expression: a backslash before every
// backslash, double quote, dollar sign and opening bracket, so that no
// value runs a command or breaks the condition. Empty values read "".
Tcl_Obj* QuotedValue(Tcl_Obj* value) {
    int len = 0;
    const char* text = Tcl_GetStringFromObj(value, &len);
    std::string out;
    out.reserve(static_cast<size_t>(len) + 2);
    out += '"';
    for (int i = 0; i < len; i++) {
        const char c = text[i];
        if (c == '\\' || c == '"' || c == '$' || c == '[') out += '\\';
        out += c;
    }
    out += '"';
    return Tcl_NewStringObj(out.data(), static_cast<int>(out.size()));
}

// Holds a value made by GetField (fresh, a keyword or held by the entry)
// for the time it is read.
TclObjPtr FieldValue(const CLogEvent* e, int word, int index) {
    return TclObjPtr(e->GetField(word, index));
}

}  // namespace

void LogQueryInit() {
    if (wordString) return;
    for (int i = 0; i < LfCount; i++) {
        markers[i] = Tcl_ObjPrintf("[%s]", logoptions[i]);
        Tcl_IncrRefCount(markers[i]);
    }
    wordString = Tcl_NewStringObj("string", -1);
    Tcl_IncrRefCount(wordString);
    wordMap = Tcl_NewStringObj("map", -1);
    Tcl_IncrRefCount(wordMap);
}

// ---- stays ----

std::string CLogEvent::StayKey() const {
    // a list, not a concatenation: names with blanks never collide
    auto held = [](Tcl_Obj* v) { return v ? v : Tcl_NewObj(); };
    Tcl_Obj* parts[4] = {held(GetJobName(this)), held(GetStationName(this)),
                         held(GetTechName(this)), held(GetStepObj(this))};
    TclObjPtr key(Tcl_NewListObj(4, parts));
    int len = 0;
    const char* text = Tcl_GetStringFromObj(key.get(), &len);
    return std::string(text, static_cast<size_t>(len));
}

CLogStayTable CLogEvent::prepareStay(CLog* log, EventType type) {
    CLogStayTable table;
    table.type = type;
    // fetched by position: an empty log has no stays
    CLogEvent* first = log->GetEvent(1);
    for (CLogEvent* e = first; e; e = e->NextRight()) {
        if (GetType(e) == type) table.dates[e->StayKey()] = GetDate(e);
    }
    table.lastDate = GetDate(log->Last());
    return table;
}

Tcl_Obj* CLogEvent::GetStayObj(const CLogStayTable& table) const {
    Tcl_Obj* job = GetJobName(this);
    if (!job || Tcl_GetCharLength(job) == 0) return nullptr;
    const EventType t = GetType(this);
    if (t != EvEnter && t != EvInit && t != EvSupply && t != EvCreate) return nullptr;
    const auto found = table.dates.find(StayKey());
    const long long gone = found != table.dates.end() ? found->second : table.lastDate;
    char buf[kConvBufferSize];
    Tcl_Obj* pair[2] = {Tcl_NewStringObj(ttoa(GetDate(this), buf, true), -1),
                        Tcl_NewStringObj(ttoa(gone, buf, true), -1)};
    return Tcl_NewListObj(2, pair);
}

// ---- the walk ----

void LogQuery(Tcl_Interp* interp, const std::vector<LogFieldSpec>& fields, bool distinct,
              Tcl_Obj* condition) {
    CLog* log = logList;
    const CLog::Walk walking(log);
    CLogStayTable stays;
    for (const LogFieldSpec& f : fields)
        if (f.word < 0) {
            stays = CLogEvent::prepareStay(log, f.stayType);
        }
    // the markers the condition holds, each with the slot of its value
    std::vector<int> used;
    const TclObjPtr cond(condition);
    if (condition) {
        const char* text = Tcl_GetString(condition);
        for (int i = 0; i < LfCount; i++)
            if (strstr(text, Tcl_GetString(markers[i]))) used.push_back(i);
    }
    std::vector<Tcl_Obj*> pairs(used.size() * 2);
    for (size_t k = 0; k < used.size(); k++) pairs[2 * k] = markers[used[k]];

    TclObjPtr result(Tcl_NewListObj(0, nullptr));
    std::vector<std::string> lastRow;
    bool haveRow = false;
    std::vector<TclObjPtr> row(fields.size());
    // the entries there when the query began: those recorded meanwhile are
    // not visited (the others cannot go while it walks)
    CLogEvent* end = log->Last();
    const unsigned long long deletions = log->GetDeletions();
    int j = 0;
    for (CLogEvent* e = end ? log->First() : nullptr; e; e = e == end ? nullptr : e->NextRight()) {
        ++j;
        if (condition) {
            TclObjPtr expr;
            if (used.empty()) {
                expr = cond;
            } else {
                std::vector<TclObjPtr> values;
                values.reserve(used.size());
                for (size_t k = 0; k < used.size(); k++) {
                    TclObjPtr v = FieldValue(e, used[k], j);
                    values.emplace_back(QuotedValue(v.get()));
                    pairs[2 * k + 1] = values.back().get();
                }
                TclObjPtr map(Tcl_NewListObj(static_cast<int>(pairs.size()), pairs.data()));
                Tcl_Obj* words[4] = {wordString, wordMap, map.get(), cond.get()};
                CheckTcl(Tcl_EvalObjv(interp, 4, words, TCL_EVAL_GLOBAL));
                expr.reset(Tcl_GetObjResult(interp));
                Tcl_ResetResult(interp);
            }
            int keep = 0;
            CheckTcl(Tcl_ExprBooleanObj(interp, expr.get(), &keep));
            // only a reset in another interpreter gets past the refusals
            if (log->GetDeletions() != deletions)
                ThrowMessage("error: the event log was cleared during the query");
            if (!keep) continue;
        }
        bool absent = false;
        for (size_t i = 0; i < fields.size(); i++) {
            if (fields[i].word >= 0) {
                row[i] = FieldValue(e, fields[i].word, j);
                continue;
            }
            Tcl_Obj* stay = e->GetStayObj(stays);
            if (!stay) {
                absent = true;
                break;
            }
            row[i].reset(stay);
        }
        if (absent) continue;
        if (distinct) {
            bool same = haveRow;
            for (size_t i = 0; same && i < row.size(); i++) {
                int len = 0;
                const char* text = Tcl_GetStringFromObj(row[i].get(), &len);
                same = lastRow[i].size() == static_cast<size_t>(len) &&
                       memcmp(lastRow[i].data(), text, static_cast<size_t>(len)) == 0;
            }
            if (same) continue;
            lastRow.resize(row.size());
            for (size_t i = 0; i < row.size(); i++) {
                int len = 0;
                const char* text = Tcl_GetStringFromObj(row[i].get(), &len);
                lastRow[i].assign(text, static_cast<size_t>(len));
            }
            haveRow = true;
        }
        if (row.size() == 1) {
            Tcl_ListObjAppendElement(nullptr, result.get(), row[0].get());
        } else {
            std::vector<Tcl_Obj*> cols(row.size());
            for (size_t i = 0; i < row.size(); i++) cols[i] = row[i].get();
            Tcl_ListObjAppendElement(nullptr, result.get(),
                                     Tcl_NewListObj(static_cast<int>(cols.size()), cols.data()));
        }
    }
    Tcl_SetObjResult(interp, result.get());
}

}  // namespace tav
