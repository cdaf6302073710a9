// The `need` command: need networks as object commands, and the step word
// that attaches a network to a step.
//
// A network's command answers the shared object words and
//   collect ?double?            the batch quantity (0: debit per entering job)
//   operator ?and|or?
//   quantity ?index? ?double?   debit ?index? ?bool?
//   tech ?index1 index2?        pass ?index? ?pass-index?
//   need ?quantity?             1 when met for quantity, 0 when not
//   append techCmd              length   clear   remove index   property ...
// Quantities are finite: "Inf" is refused with "error: inf is not allowed".
// A network whose command goes while a step or a need holds it loses its
// name and lives on until the last holder lets go (`$tech pass i need` then
// reads empty); the reset destroys what is left.
#ifndef TAV_CNET_H
#define TAV_CNET_H

#include <tcl.h>

#include "def.h"
#include "net.h"

namespace tav {

class CStep;

// Registers `need`.
TAV_API int net_Init(Tcl_Interp* interp);
// Model reset: deletes every network with its command, destroys the unnamed
// ones nothing holds any more, and sets the name counter back to 1.
TAV_API void Init_Net(Tcl_Interp* interp);
TAV_API void NetIdReset();
// The networks that have a name; those left unnamed count no more.
TAV_API int NetCount();
// Gives a network without command one under an automatic name; the result
// is the name.
TAV_API int CreateNetCmd(CNet* net, Tcl_Interp* interp);
// Delete procedure of a network's command: destroys the network, or, while
// something holds it, leaves it unnamed.
TAV_API void DeleteNet(ClientData net);
// The object command of every network (client data: the network).
TAV_API int NetCmd(ClientData net, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

// The result lists: every need's quantity (doubles), debit flag (0 or 1),
// target command name (needs from to to, 1-based; to -1: the last) and
// watched step position (0 for none).
TAV_API int Get_Quantity_List(Tcl_Interp* interp, CNet* net);
TAV_API int Get_Debit_List(Tcl_Interp* interp, CNet* net);
TAV_API int GetRouteList(Tcl_Interp* interp, CNet* net, int from, int to);
TAV_API int Get_Pass_List(Tcl_Interp* interp, CNet* net);

// `$tech pass I need ?needCmd?`: sets the step's network (the empty name:
// none) when value is given; the result is the network's name or empty.
TAV_API int StepNeedCmd(CStep* step, Tcl_Interp* interp, Tcl_Obj* value);

}  // namespace tav

#endif
