// The stop of a broken caller's rule: one line through the log sink, then abort.
#include "base/assert.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "base/log_sink.h"
#include "system/sysinfo.h"

namespace {

[[noreturn]] void Stop(const char* expr, const char* file, int line, const char* why, const char* values)
{
    char text[2048];
    std::snprintf(text, sizeof(text), "%s:%d: check failed: %s (%s)%s%s", file, line, expr, why ? why : "",
                  values && *values ? ": " : "", values ? values : "");
    // A sink that breaks a rule while writing this line would come back here.
    static thread_local bool t_bStopping = false;
    if (t_bStopping) {
        SDebugPrint(text);
    } else {
        t_bStopping = true;
        SLogLine(kLogTrace, SLogLevel::Error, text);
    }
    std::abort();
}

}  // namespace

void SAssertFailed(const char* expr, const char* file, int line, const char* why)
{
    Stop(expr, file, line, why, nullptr);
}

void SAssertFailed(const char* expr, const char* file, int line, const char* why, const char* fmt, ...)
{
    char values[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(values, sizeof(values), fmt, args);
    va_end(args);
    Stop(expr, file, line, why, values);
}
