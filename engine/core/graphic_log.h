// The engine's log sink and the line writer every facade message goes through.
#pragma once

#include <cstdint>

#include "base/output.h"

// The sink handed to SCreateGraphic (or SPreInitGraphicShaders); null = lines are dropped.
// Set before the render thread starts; read from any thread.
SOutput* SGetGraphicLog();
void SSetGraphicLog(SOutput* log);

// One log line: "Zenvor Graphic " then the pieces in order, then the sink's end of line.
// A null text piece writes nothing.
class SGraphicLogLine {
public:
    SGraphicLogLine() : m_pOut(SGetGraphicLog())
    {
        if (m_pOut) *m_pOut << "Zenvor Graphic ";
    }
    ~SGraphicLogLine()
    {
        if (m_pOut) m_pOut->EndLine(0);
    }
    SGraphicLogLine(const SGraphicLogLine&) = delete;
    SGraphicLogLine& operator=(const SGraphicLogLine&) = delete;

    SGraphicLogLine& operator<<(const char* text)
    {
        if (m_pOut && text) *m_pOut << text;
        return *this;
    }
    SGraphicLogLine& operator<<(int32_t v)
    {
        if (m_pOut) *m_pOut << static_cast<int>(v);
        return *this;
    }
    SGraphicLogLine& operator<<(uint32_t v)
    {
        if (m_pOut) *m_pOut << static_cast<unsigned int>(v);
        return *this;
    }

private:
    SOutput* m_pOut;
};
