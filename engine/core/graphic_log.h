// The line writer every facade message goes through, onto the graphic log channel.
#pragma once

#include <cstdint>
#include <string>

#include "base/log_sink.h"

// Where the graphic channel writes with the default sink: the output handed to SCreateGraphic
// (or SPreInitGraphicShaders); null = lines are dropped. Set before the render thread starts.
inline SOutput* SGetGraphicLog() { return SGetLogOutput(kLogGraphic); }
inline void SSetGraphicLog(SOutput* log) { SSetLogOutput(kLogGraphic, log); }

// One log line: "Zenvor Graphic " then the pieces in order, handed to the graphic channel when
// the writer goes out of scope. A null text piece writes nothing. Any thread.
class SGraphicLogLine {
public:
    SGraphicLogLine() : m_Line("Zenvor Graphic ") {}
    ~SGraphicLogLine() { SLogLine(kLogGraphic, SLogLevel::Info, m_Line.c_str()); }
    SGraphicLogLine(const SGraphicLogLine&) = delete;
    SGraphicLogLine& operator=(const SGraphicLogLine&) = delete;

    SGraphicLogLine& operator<<(const char* text)
    {
        if (text) m_Line += text;
        return *this;
    }
    SGraphicLogLine& operator<<(int32_t v)
    {
        m_Line += std::to_string(v);
        return *this;
    }
    SGraphicLogLine& operator<<(uint32_t v)
    {
        m_Line += std::to_string(v);
        return *this;
    }

private:
    std::string m_Line;
};
