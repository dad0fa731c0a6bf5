// The client log's front: its channel's output, its line helpers and the trace.
#include "client/core/client_log.h"

#include <cstdarg>

#include "base/log_sink.h"

void SSetClientLog(SOutput* log)
{
    // The trace and the NPC debug output are lines of the client log as well.
    SSetLogOutput(kLogClient, log);
    SSetLogOutput(kLogTrace, log);
    SSetLogOutput(kLogNpc, log);
}

void SClientLog(const char* channel, const char* fmt, ...)
{
    if (!fmt || !*fmt)
        return;
    va_list args;
    va_start(args, fmt);
    SLogLineV(channel, SLogLevel::Info, fmt, args);
    va_end(args);
}

void STraceLog(const char* text)
{
    if (text && text[0])
        SClientLog(kLogTrace, "%s", text);
}
