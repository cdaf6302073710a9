// Helpers of the kernel up-calls that tests reach directly.
#ifndef TAV_CKRNLUP_H
#define TAV_CKRNLUP_H

#include <string>

#include "def.h"

namespace tav {

// The display name of a split-off job: pattern with each conversion %p
// (the parent's name, a string) and %x (the link id, a decimal) formatted
// with the flags, width and precision written before it; any other "%" is
// copied as it stands. Widths and precisions are clamped and the result is
// cut at 255 characters. The pattern never reaches printf as a format.
TAV_API std::string FormatSplitName(const char* pattern, const char* parentName, int linkId);

}  // namespace tav

#endif
