// Type-safe filling of data texts with printf-style conversions.
#include "client/core/text_format.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// A float given to an integer conversion: cut toward zero and held inside the range, 0 for a
// value that is no number (a plain cast of those is undefined).
long long FloatToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775808.0) return std::numeric_limits<long long>::max();
    if (v <= -9223372036854775808.0) return std::numeric_limits<long long>::min();
    return static_cast<long long>(v);
}

std::string Printf(const std::string& spec, const SFmtArg& a, char conv) {
    char buf[512];
    std::string f = spec;
    switch (conv) {
    case 's':
        if (a.m_Kind == SFmtArg::TEXT) {
            std::snprintf(buf, sizeof buf, (f + "s").c_str(), a.m_Text);
            // A text longer than the buffer is kept whole when no width or precision applies.
            if (spec == "%") return a.m_Text;
        } else if (a.m_Kind == SFmtArg::FLOAT) {
            std::snprintf(buf, sizeof buf, (f + "g").c_str(), a.m_Float);
        } else if (a.m_Kind == SFmtArg::UINT) {
            std::snprintf(buf, sizeof buf, (f + "llu").c_str(), a.m_UInt);
        } else {
            std::snprintf(buf, sizeof buf, (f + "lld").c_str(), a.m_Int);
        }
        return buf;
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': {
        double v = a.m_Kind == SFmtArg::FLOAT ? a.m_Float
                   : a.m_Kind == SFmtArg::UINT ? static_cast<double>(a.m_UInt)
                   : a.m_Kind == SFmtArg::INT  ? static_cast<double>(a.m_Int)
                                               : 0.0;
        if (a.m_Kind == SFmtArg::TEXT) return Printf(spec, a, 's');
        std::snprintf(buf, sizeof buf, (f + conv).c_str(), v);
        return buf;
    }
    default: {  // d i u x X o c
        if (a.m_Kind == SFmtArg::TEXT) return Printf(spec, a, 's');
        long long v = a.m_Kind == SFmtArg::INT ? a.m_Int
                      : a.m_Kind == SFmtArg::UINT ? static_cast<long long>(a.m_UInt)
                                                  : FloatToInt(a.m_Float);
        if (conv == 'c') {
            std::snprintf(buf, sizeof buf, (f + "c").c_str(), static_cast<int>(v));
        } else if (conv == 'd' || conv == 'i') {
            std::snprintf(buf, sizeof buf, (f + "lld").c_str(), v);
        } else {
            std::snprintf(buf, sizeof buf, (f + "ll" + conv).c_str(), static_cast<unsigned long long>(v));
        }
        return buf;
    }
    }
}

}  // namespace

std::string SFormatTextArgs(const char* format, const SFmtArg* args, int count) {
    std::string out;
    if (!format) return out;
    int next = 0;
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            p += 2;
            continue;
        }
        // %[flags][width][.precision][length]conversion
        const char* q = p + 1;
        std::string spec = "%";
        while (*q && std::strchr("-+ #0", *q)) spec += *q++;
        int digits = 0;
        while (*q >= '0' && *q <= '9' && digits < 3) spec += *q++, ++digits;
        if (*q == '.') {
            spec += *q++;
            digits = 0;
            while (*q >= '0' && *q <= '9' && digits < 3) spec += *q++, ++digits;
        }
        while (*q && std::strchr("hlLqjzt", *q)) ++q;  // lengths follow the argument's type
        char conv = *q;
        if (!conv || !std::strchr("diuxXocsfFeEgG", conv) || next >= count) {
            // Not a conversion we fill, or no argument left: keep the text as written.
            out += *p++;
            continue;
        }
        out += Printf(spec, args[next++], conv);
        p = q + 1;
    }
    return out;
}
