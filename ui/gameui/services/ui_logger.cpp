// The UI log's line format and its two entries (native formats, literal text).
#include "ui/gameui/services/ui_logger.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/assert.h"
#include "base/log_sink.h"
#include "base/output.h"
#include "zgui/system.h"

void SUILogger::WriteLog(const char* format, ...)
{
    if (!m_pOutput || !format) return;
    char buf[kMaxMessage + 2] = {};
    va_list args;
    va_start(args, format);
    // The size passed counts the terminator, so at most kMaxMessage characters of text are kept.
    vsnprintf(buf, kMaxMessage + 1, format, args);
    va_end(args);
    WriteLine(kLogUi, SLogLevel::Info, buf);
}

void SUILogger::WriteText(const char* text) { WriteTextTo(kLogUi, SLogLevel::Info, text); }

// Copies the text into a local buffer instead of formatting it, so a percent sign in it is printed
// as it is.
void SUILogger::WriteTextTo(const char* channel, SLogLevel level, const char* text)
{
    if (!m_pOutput || !text) return;
    // Looks at no more than kMaxMessage bytes; of a text of 3000 bytes the first 2046 are written.
    const size_t len = strnlen(text, kMaxMessage);
    char buf[kMaxMessage + 1];
    memcpy(buf, text, len);
    buf[len] = 0;
    WriteLine(channel, level, buf);
}

// clock() counts processor time used by the process, not time of day, in units of CLOCKS_PER_SEC
// per second.
void SUILogger::Timing() { WriteLog("time: %ld", static_cast<long>(clock())); }

void SUILogger::logEvent(const ZGUI::String& message, ZGUI::LoggingLevel level)
{
    if (!m_pOutput || !ZGUI::System::getSingletonPtr()) return;
    WriteTextTo(kLogToolkit, SLogLevel::Info, message.toAnsi());
}

void SUILogger::SetOutput(SOutput* output)
{
    m_pOutput = output;
    // The toolkit's messages are lines of the UI log as well.
    SSetLogOutput(kLogUi, output);
    SSetLogOutput(kLogToolkit, output);
}

void SUILogger::WriteLine(const char* channel, SLogLevel level, const char* message)
{
    const time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    SStrOutput line;
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 are written as 2024 and 1.
    line << "< " << (local.tm_year + 1900) << "-" << (local.tm_mon + 1) << "-" << local.tm_mday << " | "
         << local.tm_hour << ":" << local.tm_min << ":" << local.tm_sec << " | > " << message;
    SLogLine(channel, level, line.GetString().c_str());
    // Set by the first line written and not cleared again in this class; HasWritten returns it.
    m_nWritten = 1;
}

void SUiLog(const char* channel, const char* fmt, ...)
{
    // The null test comes before strcmp, which must not be given a null pointer.
    const bool toolkit = channel && std::strcmp(channel, kLogToolkit) == 0;
    ZNV_ASSERT(toolkit || (channel && std::strcmp(channel, kLogUi) == 0), "the UI writes to its own channels",
               "channel \"%s\"", channel ? channel : "(null)");
    if (!fmt) return;
    char buf[SUILogger::kMaxMessage + 1];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    if (!toolkit) {
        // The text is already formatted, so it goes through WriteText. WriteLog would read percent
        // signs from the arguments as a new format.
        GetUiLogger()->WriteText(buf);
        return;
    }
    // The toolkit's logger may be another than the UI log's (a host's, a test's).
    if (ZGUI::System* sys = ZGUI::System::getSingletonPtr()) sys->logEvent(ZGUI::String(buf));
}

SUILogger* GetUiLogger()
{
    static SUILogger s_Logger;
    return &s_Logger;
}
