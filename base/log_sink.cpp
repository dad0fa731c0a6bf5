// The default log sink: a table of channel outputs, written one line at a time.
#include "base/log_sink.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "system/sysinfo.h"

namespace {

// The name is fixed; the two settings are atomic because the setters change them without taking
// the sink's mutex.
struct SLogRoute {
    const char* m_pName;
    std::atomic<SOutput*> m_pOutput;
    std::atomic<bool> m_bEcho;
};

SLogRoute g_Routes[] = {
    {kLogClient, {nullptr}, {false}},  {kLogTrace, {nullptr}, {true}}, {kLogNpc, {nullptr}, {false}},
    {kLogGraphic, {nullptr}, {false}}, {kLogUi, {nullptr}, {false}},   {kLogToolkit, {nullptr}, {false}},
    {kLogRichText, {nullptr}, {true}}, {kLogSystem, {nullptr}, {true}},
    {kLogUpdate, {nullptr}, {false}},
};

// Compares the text, not the pointer, so a name from another copy of the string matches too. Null
// and unknown names give null, on which the callers do nothing.
SLogRoute* FindRoute(const char* channel)
{
    if (!channel)
        return nullptr;
    for (SLogRoute& route : g_Routes)
        if (std::strcmp(route.m_pName, channel) == 0)
            return &route;
    return nullptr;
}

class SDefaultLogSink final : public ILogSink {
public:
    void WriteLine(const char* channel, SLogLevel, const char* text) override
    {
        SLogRoute* route = FindRoute(channel);
        if (!route || !text)
            return;
        // Recursive: an output may itself be a channel's front.
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        // Loaded once, so the null test and both writes use the same output even if SSetLogOutput
        // swaps it meanwhile. Acquire pairs with the setter's release: an output set up before it
        // was registered is seen complete here.
        if (SOutput* out = route->m_pOutput.load(std::memory_order_acquire)) {
            *out << text;
            out->EndLine();
        }
        if (route->m_bEcho.load(std::memory_order_acquire))
            SDebugPrint(text);
    }
    void WriteLineTo(SOutput& out, const char*, SLogLevel, const char* text) override
    {
        if (!text)
            return;
        // The same mutex as in WriteLine, so an output that also serves a channel does not get two
        // lines mixed.
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        out << text;
        out.EndLine();
    }

private:
    std::recursive_mutex m_Mutex;
};

SDefaultLogSink g_DefaultSink;
std::atomic<ILogSink*> g_pSink{nullptr};

}  // namespace

void SSetLogSink(ILogSink* sink) { g_pSink.store(sink, std::memory_order_release); }

ILogSink& SGetLogSink()
{
    ILogSink* sink = g_pSink.load(std::memory_order_acquire);
    return sink ? *sink : g_DefaultSink;
}

void SSetLogOutput(const char* channel, SOutput* out)
{
    if (SLogRoute* route = FindRoute(channel))
        route->m_pOutput.store(out, std::memory_order_release);
}

SOutput* SGetLogOutput(const char* channel)
{
    SLogRoute* route = FindRoute(channel);
    return route ? route->m_pOutput.load(std::memory_order_acquire) : nullptr;
}

void SSetLogEcho(const char* channel, bool echo)
{
    if (SLogRoute* route = FindRoute(channel))
        route->m_bEcho.store(echo, std::memory_order_release);
}

void SLogLine(const char* channel, SLogLevel level, const char* text)
{
    if (text)
        SGetLogSink().WriteLine(channel, level, text);
}

void SLogLineTo(SOutput& out, const char* channel, SLogLevel level, const char* text)
{
    if (text)
        SGetLogSink().WriteLineTo(out, channel, level, text);
}

void SLogLineV(const char* channel, SLogLevel level, const char* fmt, va_list args)
{
    if (!fmt)
        return;
    char small[512];
    va_list again;
    // The first vsnprintf uses up args, so a second pass over the same arguments needs its own
    // copy.
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, fmt, args);
    if (n <= 0) {
        va_end(again);
        return;
    }
    // n leaves out the terminating NUL: 511 characters still fit the 512 bytes, 512 take the
    // second pass.
    if (static_cast<size_t>(n) < sizeof small) {
        va_end(again);
        SLogLine(channel, level, small);
        return;
    }
    // One character more than the text, for the NUL that vsnprintf writes; the resize below takes
    // it off again.
    std::string line(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&line[0], line.size(), fmt, again);
    va_end(again);
    line.resize(static_cast<size_t>(n));
    SLogLine(channel, level, line.c_str());
}

SOutput& SLogChannelOutput::EndLine(int)
{
    // Taken out first: the sink may write to this channel again.
    std::string line;
    line.swap(m_Str);
    // With nothing pending this passes an empty but non-null text, so an empty line does reach the
    // sink, unlike in SLogLineV.
    SLogLine(m_pChannel, m_Level, line.c_str());
    return *this;
}
