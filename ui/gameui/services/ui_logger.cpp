// The UI log's line format and its two entries (native formats, literal text).
#include "ui/gameui/services/ui_logger.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/output.h"
#include "zgui/system.h"

void SUILogger::WriteLog(const char* format, ...)
{
    if (!m_pOutput || !format) return;
    char buf[kMaxMessage + 2] = {};
    va_list args;
    va_start(args, format);
    vsnprintf(buf, kMaxMessage + 1, format, args);
    va_end(args);
    WriteLine(buf);
}

void SUILogger::WriteText(const char* text)
{
    if (!m_pOutput || !text) return;
    const size_t len = strnlen(text, kMaxMessage);
    char buf[kMaxMessage + 1];
    memcpy(buf, text, len);
    buf[len] = 0;
    WriteLine(buf);
}

void SUILogger::Timing() { WriteLog("time: %ld", static_cast<long>(clock())); }

void SUILogger::logEvent(const ZGUI::String& message, ZGUI::LoggingLevel level)
{
    if (!m_pOutput || !ZGUI::System::getSingletonPtr()) return;
    WriteText(message.toAnsi());
}

void SUILogger::WriteLine(const char* message)
{
    const time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    SOutput& out = *m_pOutput;
    out << "< " << (local.tm_year + 1900) << "-" << (local.tm_mon + 1) << "-" << local.tm_mday << " | "
        << local.tm_hour << ":" << local.tm_min << ":" << local.tm_sec << " | > " << message;
    out.EndLine();
    m_nWritten = 1;
}

SUILogger* GetUiLogger()
{
    static SUILogger s_Logger;
    return &s_Logger;
}
