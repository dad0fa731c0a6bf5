// The client log's front: its channel's output, its line helpers and the trace.
#include "client/core/client_log.h"

#include "base/log_sink.h"

void SSetClientLog(SOutput* log)
{
    // The trace and the NPC debug output are lines of the client log as well.
    SSetLogOutput(kLogClient, log);
    SSetLogOutput(kLogTrace, log);
    SSetLogOutput(kLogNpc, log);
}

SOutput& SGetClientLog()
{
    // One per thread, so that pieces written by two threads never land in one line.
    thread_local SLogChannelOutput s_Front(kLogClient);
    return s_Front;
}

void SClientLogLine(const char* text) { SLogLine(kLogClient, SLogLevel::Info, text); }

void STraceLog(const char* text)
{
    if (!text || !text[0])
        return;
    SLogLine(kLogTrace, SLogLevel::Info, text);
}
