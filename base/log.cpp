// The timestamped line log over a file stream.
#include "base/log.h"

#include <cstdarg>
#include <cstring>

#include "system/sysinfo.h"
#include "system/time.h"

// Holds the log's mutex when it exists.
class SLog::Guard {
public:
    // If the mutex could not be created, Lock is not called and m_Locked stays false, so the
    // destructor releases only what this guard took.
    explicit Guard(SLog& log) : m_Log(log), m_Locked(log.m_bMutexOk && log.m_Mutex.Lock()) {}
    ~Guard()
    {
        if (m_Locked)
            m_Log.m_Mutex.Unlock();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    SLog& m_Log;
    bool m_Locked;
};

SLog::SLog(const char* path, int truncate)
{
    m_bMutexOk = m_Mutex.Init();
    Open(path, truncate);
    m_bEnabled = true;
}

SLog::~SLog()
{
    // A null path makes Reopen flush and close the file without opening another.
    Reopen(nullptr, 0);
}

void SLog::Open(const char* path, int truncate)
{
    if (!path || !*path)
        return;
    std::ios::openmode mode = std::ios::out | std::ios::binary;
    mode |= truncate ? std::ios::trunc : std::ios::app;
    m_File.open(path, mode);
}

bool SLog::Reopen(const char* path, int truncate)
{
    Guard lock(*this);
    if (m_File.is_open()) {
        m_File.flush();
        m_File.close();
    }
    // Drops error flags left by a failed open or write, also when an empty path means that no open
    // follows.
    m_File.clear();
    Open(path, truncate);
    return m_File.is_open();
}

unsigned int SLog::ToDevice(const char* data, unsigned int len)
{
    if (m_nBinary || !data)
        return 0;
    Guard lock(*this);
    // strnlen stops at the first NUL or after len characters, so data needs no terminator. The
    // return value is still len: for the 5 characters a, b, NUL, c, d the line gains 2 and the
    // caller gets 5.
    m_Str.append(data, strnlen(data, len));
    return len;
}

SOutput& SLog::Out(const char*)
{
    return *this;
}

SOutput& SLog::Out(const std::string&)
{
    return *this;
}

SOutput& SLog::Format(const char* fmt, ...)
{
    char buf[FORMAT_BUF];
    va_list args;
    va_start(args, fmt);
    unsigned int len = FormatV(buf, fmt, args);
    va_end(args);
    // Held across both steps so that another thread's pieces cannot slip into this line.
    Guard lock(*this);
    // Both calls take the mutex again while the guard holds it, which works only because it is
    // recursive.
    ToDevice(buf, len);
    EndLine(0);
    return *this;
}

SOutput& SLog::operator<<(const std::string& s)
{
    if (!m_bEnabled)
        return *this;
    return operator<<(s.c_str());
}

#define SLOG_FORWARD(T)                          \
    SOutput& SLog::operator<<(T v)               \
    {                                            \
        if (!m_bEnabled)                         \
            return *this;                        \
        return SStrOutput::operator<<(v);        \
    }

SLOG_FORWARD(const char*)
SLOG_FORWARD(char)
SLOG_FORWARD(unsigned char)
SLOG_FORWARD(short)
SLOG_FORWARD(unsigned short)
SLOG_FORWARD(int)
SLOG_FORWARD(unsigned int)
SLOG_FORWARD(long long)
SLOG_FORWARD(unsigned long long)
SLOG_FORWARD(float)
SLOG_FORWARD(SOBin)

#undef SLOG_FORWARD

SOutput& SLog::EndLine(int continuation)
{
    if (!m_bEnabled)
        return *this;
    Guard lock(*this);
    char head[24];
    if (continuation) {
        // As wide as the stamp "yyyy-mm-dd hh:mm:ss" (10 + 1 + 8 = 19), so the arrows of both
        // kinds of line stand in one column.
        std::memset(head, ' ', 19);
        head[19] = '\0';
    } else {
        SGetNowString(head);
    }
    if (m_File.is_open()) {
        m_File << head << " -> " << m_Str << '\n';
        m_File.flush();
    }
    if (SIsDebugEcho()) {
        std::string line = std::string(head) + " -> " + m_Str;
        m_Echo.Out(line.c_str());
    }
    // Cleared even when neither file nor echo took the line, so lost lines do not pile up in
    // memory.
    m_Str.clear();
    return *this;
}
