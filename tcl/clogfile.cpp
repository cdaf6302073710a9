// The event log file: the `log` lines that rebuild each entry of the log
// when they are evaluated in order.
//
// Every line is made from what the entry recorded (its names and values),
// never from its object pointers: those read null once their object is gone,
// and an entry loaded from a file has none.
#include "ccommon.h"
#include "cconv.h"
#include "clog.h"
#include "csave.h"
#include "cwriters.h"
#include "tclobjptr.h"

namespace tav {

namespace {

// The words of the lines.
struct LogWords {
    TclObjPtr log{Tcl_NewStringObj("log", -1)};
    TclObjPtr append{Tcl_NewStringObj("append", -1)};
    TclObjPtr machine{Tcl_NewStringObj("machine", -1)};
    TclObjPtr queue{Tcl_NewStringObj("queue", -1)};
    TclObjPtr field[LfCount];
    LogWords() {
        for (int i = 0; i < LfCount; ++i) field[i].reset(Tcl_NewStringObj(logoptions[i], -1));
    }
};

// Made at the first save and never destroyed: Tcl may be gone when static
// destructors run.
const LogWords& Words() {
    static const LogWords* words = new LogWords;
    return *words;
}

// log <word> <i> <value>
void Put(Tcl_Interp* interp, Tcl_Channel channel, Tcl_Obj* list, const LogWords& w, Tcl_Obj* word,
         Tcl_Obj* index, Tcl_Obj* value) {
    Tcl_Obj* words[] = {w.log.get(), word, index, value};
    TclObjPtr line(Tcl_NewListObj(4, words));
    WriteObjLine(interp, line.get(), channel, list);
}

void Lines(Tcl_Interp* interp, const CLogEvent* e, int i, Tcl_Channel channel, Tcl_Obj* list,
           const LogWords& w) {
    char buf[kConvBufferSize];
    {
        Tcl_Obj* words[] = {w.log.get(), w.append.get(), Tcl_NewWideIntObj(CLogEvent::GetDate(e))};
        TclObjPtr line(Tcl_NewListObj(3, words));
        WriteObjLine(interp, line.get(), channel, list);
    }
    TclObjPtr index(Tcl_NewIntObj(i));
    auto put = [&](int field, Tcl_Obj* value) {
        TclObjPtr held(value);
        Put(interp, channel, list, w, w.field[field].get(), index.get(), value);
    };
    // a field of text, when it reads as more than the empty string
    auto text = [&](int field) {
        TclObjPtr value(e->GetField(field, i));
        if (HasText(value.get())) put(field, value.get());
    };
    const EventType type = CLogEvent::GetType(e);
    // the split stop's word reads back as block: its code instead
    if (type == EvSplitStop)
        put(LfType, Tcl_NewIntObj(type));
    else if (type != EvNone)
        put(LfType, Tcl_NewStringObj(evtype2a(type, buf), -1));
    // the recorded station type names the word; an empty name too, so that
    // the type comes back
    Tcl_Obj* station = CLogEvent::GetStationName(e);
    const unsigned stationType = CLogEvent::GetStationType(e);
    if (stationType == OtMachine || stationType == OtQueue) {
        TclObjPtr name(station ? station : Tcl_NewObj());
        Put(interp, channel, list, w, stationType == OtMachine ? w.machine.get() : w.queue.get(),
            index.get(), name.get());
    } else if (HasText(station)) {
        put(LfStation, station);
    }
    text(LfClk);
    for (int field : {LfSname, LfJob, LfJname, LfBranch, LfTech, LfPass, LfPname, LfSstate, LfSdown,
                      LfJstate, LfJdown})
        text(field);
    const int rests[] = {CLogEvent::GetRest(e), CLogEvent::GetRestGate(e),
                         CLogEvent::GetRestReady(e)};
    const int restFields[] = {LfRest, LfGrest, LfFrest};
    for (int k = 0; k < 3; ++k)
        if (rests[k] != 0) put(restFields[k], Tcl_NewStringObj(ttoa(rests[k], buf, true), -1));
    const double amounts[] = {CLogEvent::GetSize(e), CLogEvent::GetBusy(e), CLogEvent::GetReady(e),
                              CLogEvent::GetDown(e)};
    const int amountFields[] = {LfSize, LfBusy, LfReady, LfDown};
    for (int k = 0; k < 4; ++k)
        if (amounts[k] != 0) put(amountFields[k], Tcl_NewDoubleObj(amounts[k]));
}

}  // namespace

int AppendLogItem(Tcl_Interp* interp, const CLogEvent* entry, int i, Tcl_Channel channel,
                  Tcl_Obj* list) {
    Lines(interp, entry, i, channel, list, Words());
    return 0;
}

void ModelLog(Tcl_Interp* interp, Tcl_Obj* list) {
    if (!logList) return;
    // writing runs no script: the walk holds
    int i = 1;
    for (CLogEvent* e = logList->First(); e; e = e->NextRight(), ++i)
        AppendLogItem(interp, e, i, nullptr, list);
}

}  // namespace tav
