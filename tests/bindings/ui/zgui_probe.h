// A toolkit-side class for the binding conventions: conversions, overloads, strings and exceptions.
#pragma once

#include <stdexcept>
#include <string>

#include "bindings/ui/zgui/zgui_tolua.h"
#include "zgui/exceptions.h"
#include "zgui/string.h"

namespace ZGUI {

class BindingProbe {
public:
    unsigned int take(unsigned int v) { return v; }
    float f(float a) { return a; }
    float f(float a, float b) { return a + b; }
    void fail(const char* m) { throw GenericException(m ? m : "", "probe", 1); }
    void failStd() { throw std::runtime_error("std text"); }
    void failAny() { throw 5; }
    void unlisted() { throw GenericException("not listed", "probe", 1); }
    // The text's length in code points, and the text back.
    unsigned int size(const String& s) { return unsigned(s.length()); }
    String echo(const String& s) { return s; }
};

}  // namespace ZGUI
