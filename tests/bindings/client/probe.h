// A test class with one member of every kind the binding packages declare, bound by probe.pkg:
// each function hands back what it received, so a script sees the conversion the wrapper made.
#pragma once

#include <cstdint>
#include <string>

// Gives the generated wrappers a value of each kind to convert: plain numbers, strings, pointers,
// a reference, an object by value, overloads and a default argument. The methods use no object
// state; the fields are there for scripts to read and write, and s_Live follows how many SProbe
// objects exist.
struct SProbeVec {
    int x = 0;
    int y = 0;
};

class SProbe {
public:
    SProbe() { ++s_Live; }
    explicit SProbe(int v) : m_Signed(v) { ++s_Live; }
    ~SProbe() { --s_Live; }
    // A copy would be destroyed without ever having been counted, leaving s_Live too low.
    SProbe(const SProbe&) = delete;
    SProbe& operator=(const SProbe&) = delete;

    int m_Signed = 0;
    unsigned int m_Unsigned = 0;
    char m_Byte = 0;
    unsigned char m_UByte = 0;
    short m_Short = 0;
    unsigned short m_UShort = 0;
    long m_Long = 0;
    float m_Float = 0;
    int m_Arr[5] = {};
    SProbeVec m_Vecs[2];
    SProbeVec m_Vec;
    SProbe* m_pNext = nullptr;

    int Probe(int a, unsigned int b) { return a + static_cast<int>(b); }
    int S(int v) { return v; }
    unsigned int U(unsigned int v) { return v; }
    int U8(unsigned char v) { return v; }
    int S16(short v) { return v; }
    long L(long v) { return v; }
    float F(float v) { return v; }
    int M() { return 1; }
    const char* Text(const char* t) { return t; }
    int IsNullText(const char* t) { return t == nullptr; }
    int Str(std::string& s)
    {
        s += "!";
        return static_cast<int>(s.size());
    }
    SProbe* Same(SProbe* p) { return p; }
    int IsNullObj(SProbe* p) { return p == nullptr; }
    void* Ud(void* p) { return p; }
    int RefX(const SProbeVec& v) { return v.x; }
    SProbeVec Copy(int x, int y)
    {
        SProbeVec v;
        v.x = x;
        v.y = y;
        return v;
    }
    int Over(int) { return 1; }
    int Over(const char*) { return 2; }
    // Def(1) gives 107 and Def(1, 2) gives 102.
    int Def(int a, int b = 7) { return a * 100 + b; }
    int Truth(int v) { return v != 0; }
    int Add(int a, int b) { return a + b; }
    static int Live() { return s_Live; }

    // Inline, so the binding and the tests share one counter across their translation units.
    static inline int s_Live = 0;
};
