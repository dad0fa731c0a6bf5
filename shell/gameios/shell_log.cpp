// The shell's log lines, formatted once and handed to the log sink.
#include "shell/gameios/shell_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void SShellLog(const char* channel, const char* fmt, ...)
{
    char line[2048];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    // The system log takes one entry per line.
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == ' ')) line[--n] = '\0';
    SLogLine(channel, SLogLevel::Info, line);
}

void SShellLog(SOutput& file, const char* fmt, ...)
{
    char line[2048];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    SLogLineTo(file, kLogUpdate, SLogLevel::Info, line);
}
