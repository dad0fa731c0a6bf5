// Checked readers of the numbers game widget properties take from layouts: text that is not a
// finite number is refused with one UI log line instead of becoming 0 or NaN. Main thread only.
#pragma once

#include "zgui/string.h"

namespace ZGUI {

// True with the value when the whole text (spaces around allowed) is a finite number; else one
// line naming `what` and the text goes to the UI log.
bool SReadFiniteFloat(const String& text, const char* what, float& value);
// The same for a decimal integer that fits 32 bits.
bool SReadInt(const String& text, const char* what, int& value);

}  // namespace ZGUI
