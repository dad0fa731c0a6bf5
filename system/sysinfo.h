// Machine facts, the per-thread error code and the diagnostic line output.
#pragma once

#include <cstdint>

struct SSysInfo {
    char MachineName[64];  // NUL-terminated hardware name (uname's machine field)
    int32_t CpuCount;
    int32_t PhysMem;       // bytes, clamped to the 32-bit signed range
};

// Network adapter facts. This platform gathers none: Valid stays 0 and only TimeStamp
// (epoch seconds) is set; callers that need the facts find Valid 0 and skip them.
struct SAdapterInfo {
    int32_t Valid;
    uint32_t TimeStamp;
    uint8_t MacAddress[6];
};

// Process snapshot: zeros with a millisecond stamp on this platform; nothing reads it.
struct SProcessInfo {
    uint32_t TimeStamp;
    uint32_t Reserved[7];
};

// True when the hardware name fits (its length with the terminator is at most size) and was read.
bool SGetMachineName(char* buf, uint32_t size);
// Online processors, or -1 on failure.
int32_t SGetCpuCount();
// Physical memory in bytes clamped to INT32_MAX, or -1 on failure.
int32_t SGetPhysMem();
// Gathers the facts into a process-wide record on the first call and copies it out; always true.
// The first call happens on the launcher thread before other threads start.
bool SGetSysInfo(SSysInfo* out);
void SGetAdapterInfo(SAdapterInfo* out);
void SGetProcessInfo(SProcessInfo* out);
// The calling thread's errno.
int SGetLastError();
// Writes the text as one line to standard error (one write per call, so lines from
// different threads do not interleave). Standard error rather than the system log: it is
// where headless runs, containers and CI collect diagnostics.
void SDebugPrint(const char* text);
// SDebugPrint of a line formatted by the program's own format (never text from outside);
// cut at 1023 bytes.
__attribute__((format(printf, 1, 2))) void SDebugPrintF(const char* fmt, ...);
// False on this platform: the log echoes its lines to the debug output only when true.
bool SIsDebugEcho();
// Sets the clock bases and takes the process and adapter snapshots; called once by the
// launcher thread at start.
void SSysInit();
