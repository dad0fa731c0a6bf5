// Checked readers of numeric property texts.
#include "ui/gameui/widgets/value_text.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "ui/gameui/services/ui_logger.h"

namespace ZGUI {

namespace {

// Turns a property's text into a float or an int and writes the caller's value only when the whole
// text is a number in range. Both readers let the C library find where the number ends, accept
// only spaces after it, and send anything else to one shared log helper, so after false the old
// value still stands.
bool OnlySpaces(const char* p)
{
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    return *p == '\0';
}

void Refuse(const char* what, const String& text)
{
    // The text comes from a layout: an argument, never the format.
    SUiLog(kLogUi, "%s: the value '%s' is not a valid number; ignored. ", what, text.c_str());
}

}  // namespace

bool SReadFiniteFloat(const String& text, const char* what, float& value)
{
    const char* s = text.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but never clears it, so a stale ERANGE would refuse a
    // good number.
    errno = 0;
    const double v = std::strtod(s, &end);
    // "1.5 " passes, "1.5px" and "" do not; the 3.0e38 limit keeps the cast below within float's
    // range.
    if (end == s || !OnlySpaces(end) || errno == ERANGE || !std::isfinite(v) || std::fabs(v) > 3.0e38) {
        Refuse(what, text);
        return false;
    }
    value = static_cast<float>(v);
    return true;
}

bool SReadInt(const String& text, const char* what, int& value)
{
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    if (end == s || !OnlySpaces(end) || errno == ERANGE || v < INT_MIN || v > INT_MAX) {
        Refuse(what, text);
        return false;
    }
    value = static_cast<int>(v);
    return true;
}

}  // namespace ZGUI
