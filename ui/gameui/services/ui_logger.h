// The UI log: one line per message, stamped with the local date and time, written to the UI
// log channel; the UI toolkit's log sink, whose messages go to the toolkit channel. Main thread only.
#pragma once

#include <cstdint>

#include "base/log_sink.h"
#include "engine/core/object.h"
#include "zgui/logger.h"

class IUiLogger : public IZenvor {
public:
    // Native callers only: the text is a printf format. Text from scripts or the toolkit goes
    // through WriteText.
    virtual void WriteLog(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    // "time: " and the process's clock ticks.
    virtual void Timing() = 0;
    virtual void SetOption(int32_t value) = 0;
    // Lines written before an output is set are dropped. The output must outlive the log.
    virtual void SetOutput(SOutput* output) = 0;
    virtual int32_t HasWritten() = 0;
    // Writes the text as it stands, never as a format.
    virtual void WriteText(const char* text) = 0;

protected:
    ~IUiLogger() = default;
};

class SUILogger final : public IUiLogger, public ZGUI::Logger {
public:
    // Longest message a line carries; longer ones are cut.
    static constexpr unsigned kMaxMessage = 2046;

    SUILogger() = default;
    ~SUILogger() override = default;

    int AddRef() override { return 0; }
    int Release() override { return 0; }
    int GetRef() const override { return 0; }
    void WriteLog(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void Timing() override;
    void SetOption(int32_t value) override { m_nOption = value; }
    void SetOutput(SOutput* output) override;
    int32_t HasWritten() override { return m_nWritten; }
    void WriteText(const char* text) override;

    // Toolkit side: the message in the toolkit's local code page; dropped while no toolkit
    // system exists (the conversion needs it). The level is not read.
    void logEvent(const ZGUI::String& message, ZGUI::LoggingLevel level) override;
    void setLogFilename(const ZGUI::String& name, bool append) override {}

private:
    void WriteTextTo(const char* channel, SLogLevel level, const char* text);
    // The stamped line to the channel (the UI's or the toolkit's).
    void WriteLine(const char* channel, SLogLevel level, const char* message);

    SOutput* m_pOutput = nullptr;
    int32_t m_nOption = 0;
    int32_t m_nWritten = 0;
};

// The one UI log, made on first use.
SUILogger* GetUiLogger();

// The UI layer's one way to write a log line: to the UI log (kLogUi, stamped) or to the toolkit's
// (kLogToolkit, through the toolkit's logger while a toolkit system exists), the program's own
// format; outside text goes in as a "%s" argument, never as the format. Lines longer than
// SUILogger::kMaxMessage are cut. Main thread only.
void SUiLog(const char* channel, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
