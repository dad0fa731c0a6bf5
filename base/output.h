// Output sinks: one interface for text output (diagnostics, strings, logs) and binary output
// (archives, payload buffers), switched by the sink's binary flag.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>

// A byte range passed by value: raw bytes on a binary sink, upper-case hex on a text sink.
// The input side of an archive reads into the range, hence the non-const pointer.
struct SOBin {
    SOBin(void* data, uint32_t len) : m_pData(data), m_nLen(len) {}
    SOBin(const void* data, uint32_t len) : m_pData(const_cast<void*>(data)), m_nLen(len) {}

    void* m_pData;
    uint32_t m_nLen;
};

// The base of every sink. With the binary flag set, scalars go out as their little-endian bytes
// and texts as a 32-bit length followed by the bytes; with it clear, scalars are formatted as
// decimal text and texts go out as they are.
//
// There are no overloads for long, unsigned long or size_t on purpose: their width differs
// between platforms, so cast to the width the file or message needs.
//
// Format and Out: Format is for the program's own format strings only. Text that comes from
// outside (server records, files, user input, script strings) must never be the format; pass it
// through Out or operator<<, or as an argument ("%s").
class SOutput {
public:
    // Text formatting of one call is cut at FORMAT_BUF - 1 characters.
    static constexpr unsigned int FORMAT_BUF = 8192;
    // Largest byte range written raw (binary) or as hex (text) by operator<<(SOBin) and OutHex.
    static constexpr unsigned int MAX_RAW = 8192;
    static constexpr unsigned int MAX_HEX = 4096;

    explicit SOutput(int32_t binary = 0) : m_nBinary(binary) {}
    virtual ~SOutput() = default;

    bool IsBinary() const { return m_nBinary != 0; }

    // Takes len bytes; returns the count taken.
    virtual unsigned int ToDevice(const char* data, unsigned int len) = 0;

    virtual SOutput& Out(const char* s);
    virtual SOutput& Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    virtual SOutput& Out(const std::string& s);

    virtual SOutput& operator<<(const std::string& s);
    virtual SOutput& operator<<(const char* s);
    virtual SOutput& operator<<(char v);
    virtual SOutput& operator<<(unsigned char v);
    virtual SOutput& operator<<(short v);
    virtual SOutput& operator<<(unsigned short v);
    virtual SOutput& operator<<(int v);
    virtual SOutput& operator<<(unsigned int v);
    virtual SOutput& operator<<(long long v);
    virtual SOutput& operator<<(unsigned long long v);
    virtual SOutput& operator<<(float v);
    virtual SOutput& operator<<(SOBin bin);

    // Binary: the raw bytes. Text: two hex digits per byte from the last byte to the first, so a
    // little-endian number reads in its usual form. Nothing beyond MAX_RAW / MAX_HEX bytes.
    virtual SOutput& OutHex(const unsigned char* data, unsigned int len);

    // Ends the line: binary sinks get "\n" (1 byte), text sinks "\n" and its NUL (2 bytes).
    // continuation only means something to SLog.
    virtual SOutput& EndLine(int continuation = 0);

protected:
    // Formats into buf (FORMAT_BUF bytes, zeroed first); returns the text length.
    static unsigned int FormatV(char* buf, const char* fmt, va_list args)
        __attribute__((format(printf, 2, 0)));
    // Text form of one scalar.
    SOutput& OutText(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // Little-endian bytes of an unsigned value of the given width.
    SOutput& OutLE(uint64_t v, unsigned int bytes);

    int32_t m_nBinary;
};

// Text to the diagnostic line output (SDebugPrint), one entry per call. Stores nothing when
// binary. One thread per instance.
class SDebugOutput : public SOutput {
public:
    explicit SDebugOutput(int32_t binary = 0) : SOutput(binary) {}
    unsigned int ToDevice(const char* data, unsigned int len) override;
};

// Text into a growing string (up to each piece's NUL). Stores nothing when binary.
// One thread per instance.
class SStrOutput : public SOutput {
public:
    explicit SStrOutput(int32_t binary = 0) : SOutput(binary) {}
    unsigned int ToDevice(const char* data, unsigned int len) override;

    const std::string& GetString() const { return m_Str; }
    void Clear() { m_Str.clear(); }

protected:
    std::string m_Str;
};

// A fixed buffer of N bytes. A write that does not fit in what is left is dropped whole (0 is
// returned); later smaller writes still go in. Text and binary alike store every byte given,
// so a text EndLine stores "\n" and a NUL. One thread per instance.
template <unsigned int N>
class SMemOutput : public SOutput {
public:
    explicit SMemOutput(int32_t binary = 0) : SOutput(binary) {}

    unsigned int ToDevice(const char* data, unsigned int len) override
    {
        if (len > N - m_nUsed)
            return 0;
        std::memcpy(m_Buf + m_nUsed, data, len);
        m_nUsed += len;
        return len;
    }

    const char* GetData() const { return m_Buf; }
    unsigned int GetSize() const { return m_nUsed; }
    void Reset() { m_nUsed = 0; }

private:
    char m_Buf[N];
    uint32_t m_nUsed = 0;
};
