// The command areas of the package, each described once: the function that
// registers its commands, its steps of the model reset and the registries
// that `count` counts. The package entry, ResetModel and `count` walk the
// table; an area not built yet is a commented row carrying its area's marker.
#ifndef TAV_CAREAS_H
#define TAV_CAREAS_H

#include <tcl.h>

#include <span>

#include "def.h"
#include "object.h"

namespace tav {

// One step of the model reset. The steps run by rank, which is not the
// registration order; ranks are 1 to kLastResetRank, each used once; rank 0
// marks an unused entry.
struct AreaReset {
    int rank = 0;
    void (*reset)(Tcl_Interp*) = nullptr;
};

constexpr int kLastResetRank = 19;

struct Area {
    // Registers the area's commands; TCL_ERROR ends the package entry. Null
    // while the area has no commands yet.
    int (*init)(Tcl_Interp*) = nullptr;
    // The area's reset steps.
    AreaReset resets[2] = {};
    // The registries whose live objects `count` adds up; unused entries null.
    CAdmin* const* counted[2] = {};
    // Where a registry holds objects that no longer count (they lost their
    // name and live on for their holders): the number of those that do.
    int (*countObjects)() = nullptr;
};

// The areas in registration order.
TAV_API std::span<const Area> Areas();

}  // namespace tav

#endif
