// Type-safe filling of texts from data (string resources, notices) that carry printf-style
// conversions: a conversion takes the next given argument, converted by the argument's own type;
// conversions beyond the arguments stay as written, so a stray "%s" never reads past them.
#pragma once

#include <cstdint>
#include <string>

struct SFmtArg {
    enum EKind { INT, UINT, FLOAT, TEXT };
    EKind m_Kind;
    long long m_Int = 0;
    unsigned long long m_UInt = 0;
    double m_Float = 0;
    const char* m_Text = nullptr;

    SFmtArg(int v) : m_Kind(INT), m_Int(v) {}
    SFmtArg(long v) : m_Kind(INT), m_Int(v) {}
    SFmtArg(long long v) : m_Kind(INT), m_Int(v) {}
    SFmtArg(unsigned v) : m_Kind(UINT), m_UInt(v) {}
    SFmtArg(unsigned long v) : m_Kind(UINT), m_UInt(v) {}
    SFmtArg(unsigned long long v) : m_Kind(UINT), m_UInt(v) {}
    SFmtArg(double v) : m_Kind(FLOAT), m_Float(v) {}
    SFmtArg(const char* v) : m_Kind(TEXT), m_Text(v ? v : "") {}
    SFmtArg(const std::string& v) : m_Kind(TEXT), m_Text(v.c_str()) {}
};

// Fills the conversions of `format` (a null format gives "") with the arguments in order.
// "%%" gives "%"; "%n" and "*" widths are never acted on and stay as written.
std::string SFormatTextArgs(const char* format, const SFmtArg* args, int count);

template <class... T>
std::string SFormatText(const char* format, const T&... args) {
    const SFmtArg list[] = {SFmtArg(args)..., SFmtArg(0)};
    return SFormatTextArgs(format, list, static_cast<int>(sizeof...(T)));
}
