// Output sinks: the shared text and binary formatting, the diagnostic sink and the string sink.
#include "base/output.h"

#include <cstdio>
#include <cstring>

#include "system/filesys.h"
#include "system/sysinfo.h"

// Turns values, strings and byte ranges into bytes and hands them to the virtual ToDevice, the one
// step a sink must supply. The binary flag picks the path: the scalar operators go through OutLE
// when it is set and through OutText, which relies on FormatV, when it is clear. Out and Format
// ignore the flag and add no length prefix. The two sinks at the end accept text only and return 0
// in binary mode.
unsigned int SOutput::FormatV(char* buf, const char* fmt, va_list args)
{
    if (!buf)
        return 0;
    // Zeroing first keeps the strlen below valid even if formatting fails and writes nothing.
    std::memset(buf, 0, FORMAT_BUF);
    if (!fmt)
        return 0;
    std::vsnprintf(buf, FORMAT_BUF, fmt, args);
    return static_cast<unsigned int>(std::strlen(buf));
}

SOutput& SOutput::OutText(const char* fmt, ...)
{
    char buf[FORMAT_BUF];
    va_list args;
    va_start(args, fmt);
    unsigned int len = FormatV(buf, fmt, args);
    va_end(args);
    ToDevice(buf, len);
    return *this;
}

// Shifting rather than copying memory makes the result independent of the host's byte order:
// 0x1234 with 2 bytes gives 34 12. The width must not exceed 8, the size of buf.
SOutput& SOutput::OutLE(uint64_t v, unsigned int bytes)
{
    char buf[8];
    for (unsigned int i = 0; i < bytes; ++i)
        buf[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    ToDevice(buf, bytes);
    return *this;
}

SOutput& SOutput::Out(const char* s)
{
    if (s)
        ToDevice(s, static_cast<unsigned int>(std::strlen(s)));
    return *this;
}

SOutput& SOutput::Format(const char* fmt, ...)
{
    char buf[FORMAT_BUF];
    va_list args;
    va_start(args, fmt);
    unsigned int len = FormatV(buf, fmt, args);
    va_end(args);
    ToDevice(buf, len);
    return *this;
}

SOutput& SOutput::Out(const std::string& s)
{
    ToDevice(s.data(), static_cast<unsigned int>(s.size()));
    return *this;
}

// The prefix counts the bytes of the string, embedded NULs included, so a binary reader knows
// where it ends.
SOutput& SOutput::operator<<(const std::string& s)
{
    if (m_nBinary)
        OutLE(static_cast<uint32_t>(s.size()), 4);
    ToDevice(s.data(), static_cast<unsigned int>(s.size()));
    return *this;
}

SOutput& SOutput::operator<<(const char* s)
{
    // Null is treated as empty, so a binary stream still gets its 4-byte zero length and the
    // fields after it stay in place.
    if (!s)
        s = "";
    unsigned int len = static_cast<unsigned int>(std::strlen(s));
    if (m_nBinary)
        OutLE(len, 4);
    ToDevice(s, len);
    return *this;
}

// Text form is the number, not the character: 'A' goes out as "65".
SOutput& SOutput::operator<<(char v)
{
    if (m_nBinary)
        return OutLE(static_cast<unsigned char>(v), 1);
    return OutText("%d", v);
}

SOutput& SOutput::operator<<(unsigned char v)
{
    if (m_nBinary)
        return OutLE(v, 1);
    return OutText("%u", v);
}

SOutput& SOutput::operator<<(short v)
{
    if (m_nBinary)
        return OutLE(static_cast<uint16_t>(v), 2);
    return OutText("%d", v);
}

SOutput& SOutput::operator<<(unsigned short v)
{
    if (m_nBinary)
        return OutLE(v, 2);
    return OutText("%u", v);
}

SOutput& SOutput::operator<<(int v)
{
    if (m_nBinary)
        return OutLE(static_cast<uint32_t>(v), 4);
    return OutText("%d", v);
}

SOutput& SOutput::operator<<(unsigned int v)
{
    if (m_nBinary)
        return OutLE(v, 4);
    return OutText("%u", v);
}

SOutput& SOutput::operator<<(long long v)
{
    if (m_nBinary)
        return OutLE(static_cast<uint64_t>(v), 8);
    return OutText("%lld", v);
}

SOutput& SOutput::operator<<(unsigned long long v)
{
    if (m_nBinary)
        return OutLE(v, 8);
    return OutText("%llu", v);
}

SOutput& SOutput::operator<<(float v)
{
    if (m_nBinary) {
        uint32_t bits;
        // Copies the bit pattern instead of converting the value: 1.0f becomes 0x3F800000, sent as
        // 00 00 80 3F.
        std::memcpy(&bits, &v, sizeof(bits));
        return OutLE(bits, 4);
    }
    return OutText("%f", static_cast<double>(v));
}

SOutput& SOutput::operator<<(SOBin bin)
{
    if (!bin.m_pData)
        return *this;
    if (m_nBinary) {
        // A range above the limit is dropped whole, never cut, and no length is written in either
        // case.
        if (bin.m_nLen <= MAX_RAW)
            ToDevice(static_cast<const char*>(bin.m_pData), bin.m_nLen);
        return *this;
    }
    if (bin.m_nLen > MAX_HEX)
        return *this;
    char buf[2 * MAX_HEX + 1];
    int len = SToHexString(bin.m_pData, buf, static_cast<int>(bin.m_nLen));
    ToDevice(buf, static_cast<unsigned int>(len));
    return *this;
}

SOutput& SOutput::OutHex(const unsigned char* data, unsigned int len)
{
    if (!data)
        return *this;
    if (m_nBinary) {
        if (len <= MAX_RAW)
            ToDevice(reinterpret_cast<const char*>(data), len);
        return *this;
    }
    if (len > MAX_HEX)
        return *this;
    static const char kDigits[] = "0123456789ABCDEF";
    char buf[2 * MAX_HEX + 1];
    unsigned int n = 0;
    // Testing before the decrement lets the unsigned index reach 0 without wrapping, and len 0
    // skips the loop. Bytes 34 12 come out as "1234".
    for (unsigned int i = len; i-- > 0;) {
        buf[n++] = kDigits[data[i] >> 4];
        buf[n++] = kDigits[data[i] & 0x0F];
    }
    buf[n] = '\0';
    ToDevice(buf, n);
    return *this;
}

SOutput& SOutput::EndLine(int continuation)
{
    // The text form passes the terminating NUL too; string sinks stop at it, memory sinks keep it.
    ToDevice("\n", m_nBinary ? 1 : 2);
    return *this;
}

unsigned int SDebugOutput::ToDevice(const char* data, unsigned int len)
{
    if (m_nBinary || !data)
        return 0;
    // The data need not be NUL-terminated, so strnlen bounds the scan and the copy supplies the
    // terminator. EndLine's two bytes become just "\n".
    std::string text(data, strnlen(data, len));
    SDebugPrint(text.c_str());
    return len;
}

unsigned int SStrOutput::ToDevice(const char* data, unsigned int len)
{
    if (m_nBinary || !data)
        return 0;
    // Stops at the first NUL, yet the return value is the full len.
    m_Str.append(data, strnlen(data, len));
    return len;
}
