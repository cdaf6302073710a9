// The comment class command and comment objects.
#ifndef TAV_CCOMMENT_H
#define TAV_CCOMMENT_H

#include <tcl.h>
#include "def.h"
#include "object.h"

namespace tav {

TAV_API int comment_Init(Tcl_Interp* interp);
// Gives a new comment its command under an automatic name; the result is the name.
TAV_API int CreateCommentCmd(CObject* comment, Tcl_Interp* interp);
TAV_API void Init_Comment(Tcl_Interp* interp);

}  // namespace tav

#endif
