// The named log channels every subsystem writes its lines through, and the one sink they reach.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "base/output.h"

enum class SLogLevel : uint8_t { Info = 0, Warning = 1, Error = 2 };

// The channels. A line's text is final when it reaches the sink: each front adds its own stamp
// or prefix ("Zenvor Graphic ", the UI log's date) before it writes.
inline constexpr const char kLogClient[] = "client";      // the client log
inline constexpr const char kLogTrace[] = "trace";        // client log and system log
inline constexpr const char kLogNpc[] = "npc";            // NPC debug output
inline constexpr const char kLogGraphic[] = "graphic";    // the engine
inline constexpr const char kLogUi[] = "ui";              // the UI manager's log
inline constexpr const char kLogToolkit[] = "toolkit";    // the UI toolkit's messages
inline constexpr const char kLogRichText[] = "richtext";  // the rich-text layout
inline constexpr const char kLogSystem[] = "system";      // the system log only (the shell)
inline constexpr const char kLogUpdate[] = "update";      // the launcher's and updater's own files

// Where every line goes. Any thread: the sink is called from whichever thread wrote the line.
class ILogSink {
public:
    virtual void WriteLine(const char* channel, SLogLevel level, const char* text) = 0;
    // A line of a file its writer owns (the updater's update.log, the launcher's log): the channel
    // names what it is; the default sink writes it to that output. A sink in front of another hands
    // it on, or the file loses the line.
    virtual void WriteLineTo(SOutput& out, const char* channel, SLogLevel level, const char* text) = 0;

protected:
    ~ILogSink() = default;
};

// Replaces the sink (null: back to the default one). Set before the threads that log start.
void SSetLogSink(ILogSink* sink);
ILogSink& SGetLogSink();

// The default sink writes a channel's line to that channel's output as the text and one EndLine,
// and also to the system log (SDebugPrint) where the channel echoes; a line of a channel without
// an output or echo, or of an unknown channel, is dropped. The trace, rich-text and system channels
// echo from the start. Lines of all channels are written one at a time.
// Set before the threads that write the channel start; the output must outlive its use.
void SSetLogOutput(const char* channel, SOutput* out);
SOutput* SGetLogOutput(const char* channel);
void SSetLogEcho(const char* channel, bool echo);

// One line to the channel through the sink. A null text writes nothing.
void SLogLine(const char* channel, SLogLevel level, const char* text);
// One line to a file its writer owns, through the sink. A null text writes nothing.
void SLogLineTo(SOutput& out, const char* channel, SLogLevel level, const char* text);
// One line formatted from the program's own format (any length), through the sink; an empty one is
// not written. For the layers' log fronts.
void SLogLineV(const char* channel, SLogLevel level, const char* fmt, va_list args);

// A text output bound to a channel: pieces gather in a pending line that EndLine hands to the
// sink. For fronts that build lines with operator<<. One thread per instance.
class SLogChannelOutput : public SStrOutput {
public:
    explicit SLogChannelOutput(const char* channel, SLogLevel level = SLogLevel::Info)
        : m_pChannel(channel), m_Level(level)
    {
    }
    SOutput& EndLine(int continuation = 0) override;

private:
    const char* m_pChannel;
    SLogLevel m_Level;
};
