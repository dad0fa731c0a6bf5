// Shared helpers of the rich-text tests: UTF-16 literals, a layout over the fixed-metric render,
// and a capture of the library's log lines.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/log_sink.h"
#include "tests/support/fixed_layout_render.h"
#include "ui/gameui/richtext/ilayout.h"
#include "ui/gameui/richtext/layout.h"
#include "ui/gameui/richtext/layout_doc.h"

namespace richtext_test {

inline std::u16string U16(const SLOString& s) { return std::u16string(s.Data(), s.Data() + s.Length()); }

inline SLOString Units(const std::u16string& s)
{
    SLOString out;
    out.Assign(reinterpret_cast<const uint16_t*>(s.data()), static_cast<uint32_t>(s.size()));
    return out;
}

inline std::vector<std::string>& LogLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// Takes the rich-text channel's lines; the other channels' lines are dropped.
struct RichTextLogCapture : ILogSink {
    void WriteLine(const char* channel, SLogLevel, const char* text) override
    {
        if (std::strcmp(channel, kLogRichText) == 0)
            LogLines().push_back(text);
    }
    void WriteLineTo(SOutput&, const char* channel, SLogLevel level, const char* text) override
    {
        WriteLine(channel, level, text);
    }
};

inline ILogSink* CaptureLines()
{
    static RichTextLogCapture capture;
    return &capture;
}

// A layout over a fixed-metric render; the code page is UTF-8 and log lines are captured.
class LayoutFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SLOSetCodePage("UTF-8");
        LogLines().clear();
        SSetLogSink(CaptureLines());
        m_Layout.reset(static_cast<SLayout*>(SCreateLayout(&m_Render)));
    }
    void TearDown() override { SSetLogSink(nullptr); }

    // Reads markup and lays it out.
    void Load(const std::string& markup)
    {
        m_Layout->SetLayoutText(markup.c_str());
        m_Layout->Update();
    }
    std::vector<SLOElemInfo> Elems() const
    {
        std::vector<SLOElemInfo> v;
        m_Layout->GetElemInfos(v);
        return v;
    }
    std::pair<uint32_t, uint32_t> Selection() const
    {
        uint32_t a = 0, c = 0;
        m_Layout->GetSelection(a, c);
        return {a, c};
    }
    SLOElemInfo Text(const std::u16string& s) const
    {
        SLOElemInfo e;
        e.m_Content = Units(s);
        return e;
    }

    SFixedLayoutRender m_Render;
    std::unique_ptr<SLayout> m_Layout;
};

}  // namespace richtext_test
