// Machine facts from uname and sysconf, snapshots, and the diagnostic line output.
#include "system/sysinfo.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <string>

#include "system/time.h"

namespace {

// Answers questions about the host and writes diagnostic lines to standard error. The first
// SGetSysInfo call gathers its facts through the other query functions into g_SysInfo, and later
// calls only copy that record. Neither the record nor its flag is locked, so the first call has to
// finish before other threads ask.
SSysInfo g_SysInfo;
bool g_SysInfoSet = false;
SAdapterInfo g_AdapterInfo;
SProcessInfo g_ProcessInfo;

}  // namespace

bool SGetMachineName(char* buf, uint32_t size) {
    if (!buf || size == 0) return false;
    utsname name;
    if (uname(&name) != 0) return false;
    size_t len = strlen(name.machine);
    // A name that does not fit is refused, not cut, and buf stays untouched: a 64-byte buffer
    // takes 63 characters.
    if (len + 1 > size) return false;
    memcpy(buf, name.machine, len + 1);
    return true;
}

int32_t SGetCpuCount() {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    if (n <= 0) return -1;
    return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

int32_t SGetPhysMem() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return -1;
    // Today's machines overflow the 32-bit field: report its largest value instead.
    unsigned long long bytes = static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize);
    // With 4096-byte pages, 524288 pages make 2147483648 bytes, one more than INT32_MAX, so
    // 2147483647 is returned.
    return bytes > static_cast<unsigned long long>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(bytes);
}

bool SGetSysInfo(SSysInfo* out) {
    if (!g_SysInfoSet) {
        memset(&g_SysInfo, 0, sizeof(g_SysInfo));
        if (!SGetMachineName(g_SysInfo.MachineName, sizeof(g_SysInfo.MachineName))) g_SysInfo.MachineName[0] = 0;
        g_SysInfo.CpuCount = SGetCpuCount();
        g_SysInfo.PhysMem = SGetPhysMem();
        // Set even when a query failed, so an empty name or a -1 stays for the life of the
        // process.
        g_SysInfoSet = true;
    }
    if (out) *out = g_SysInfo;
    return true;
}

void SGetAdapterInfo(SAdapterInfo* out) {
    if (!out) return;
    memset(out, 0, sizeof(*out));
    out->TimeStamp = SGetTime();
}

void SGetProcessInfo(SProcessInfo* out) {
    if (!out) return;
    memset(out, 0, sizeof(*out));
    out->TimeStamp = SGetMilliSecondes();
}

int SGetLastError() { return errno; }

void SDebugPrint(const char* text) {
    if (!text) return;
    int saved = errno;  // callers read SGetLastError after logging
    std::string line(text);
    // The newline joins the copy before writing, so text and line end leave in the same write.
    if (line.empty() || line.back() != '\n') line.push_back('\n');
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = write(STDERR_FILENO, p, left);
        if (n < 0) {
            // An interrupted write is repeated from the same position; after another error the
            // rest of the line is dropped.
            if (errno == EINTR) continue;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    errno = saved;
}

void SDebugPrintF(const char* fmt, ...) {
    char line[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(line, sizeof(line), fmt, args);
    va_end(args);
    SDebugPrint(line);
}

bool SIsDebugEcho() { return false; }

void SSysInit() {
    SInitTimeBase();
    SGetProcessInfo(&g_ProcessInfo);
    SGetAdapterInfo(&g_AdapterInfo);
}
