// The client log sink and its line helpers.
#include "client/core/client_log.h"

#include <string>

#include "system/sysinfo.h"

namespace {

class SNullOutput : public SOutput {
public:
    unsigned int ToDevice(const char* data, unsigned int len) override { return len; }
};

SNullOutput g_NullLog;
SOutput* g_pClientLog = nullptr;

}  // namespace

void SSetClientLog(SOutput* log) { g_pClientLog = log; }

SOutput& SGetClientLog() { return g_pClientLog ? *g_pClientLog : static_cast<SOutput&>(g_NullLog); }

void SClientLogLine(const char* text)
{
    if (!text)
        return;
    SGetClientLog() << text;
    SGetClientLog().EndLine();
}

void STraceLog(const char* text)
{
    if (!text || !text[0])
        return;
    SClientLogLine(text);
    SDebugPrint(text);
}
