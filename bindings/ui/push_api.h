// Native side of the push script environment's base API: the push service object and the glue
// functions that the generated package (push_api.pkg) binds under their script names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "system/time.h"

class IScriptEnv;
class SLog;
struct lua_State;

// The push service: the push environment and its log. Its one instance is the global G_Push of
// the "SPush" environment, made by the shell; scripts never own it.
// Main thread only once the launcher thread has handed over.
class SPushService {
public:
    // The shell's schedule step (it calls G_Push:Schedule of the environment). The layer above
    // installs it; without one Schedule does nothing.
    typedef void (*ScheduleHook)(IScriptEnv* env);
    static void SetScheduleHook(ScheduleHook hook);
    static ScheduleHook GetScheduleHook();

    SPushService() = default;
    ~SPushService();
    SPushService(const SPushService&) = delete;
    SPushService& operator=(const SPushService&) = delete;

    IScriptEnv* m_pEnv = nullptr;  // one reference held
    SLog* m_pLog = nullptr;        // owned; "./push/sys.log", opened on the first script run

    void Breathe() {}
    void Schedule();
    // Plans one local notification: body = textB converted from GBK, fire time in epoch
    // seconds (0 = now), repeat 86400 daily, 604800 weekly, anything else once.
    void TriggerNotify(const char* textA, const char* textB, unsigned int fireTime = 0, int number = 1,
                       unsigned int repeat = 0);
    void ClearNotify();
    void TimeStartup(unsigned int seconds) {}
};

// Registers the package (types, functions, classes) in the state's global table. Returns 1.
int SPushApiOpen(lua_State* L);

// GBK text to UTF-8 in buf (size bytes, at least 1). Text that does not convert whole is cut
// to its longest prefix that converts and fits; the result is always zero-terminated.
void SPushGbkToUtf8(const char* text, char* buf, int size);

// Glue behind the script names (the heap wrappers are the script host's, script/script_heap.h).
// The codec functions work on one-byte buffers (a script passes and gets back the byte as a
// number): lengths and capacities above 1 are taken as 1, negative lengths as 0. dstLen is the
// capacity on entry and the length the codec reports on return.
void SPushBase64Encode(unsigned char& dst, unsigned int& dstLen, unsigned char& src, unsigned int srcLen);
void SPushBase64Decode(unsigned char& dst, unsigned int& dstLen, unsigned char& src, unsigned int srcLen);
unsigned int SPushToCrc32(unsigned char& data, int len);
unsigned int SPushGetFileCrcExt(const char* path);

unsigned int SPushGetTime();
void SPushGetDateTime(SDATETIME* d);
void SPushToDataTime(unsigned int seconds, SDATETIME* d);
unsigned int SPushFromDataTime(SDATETIME* d);
