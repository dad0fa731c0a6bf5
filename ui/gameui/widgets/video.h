// ZGUI::SVideo ("ZGUI/Video"): a window that asks the engine's UI renderer to play or stop a
// movie. The engine shows no movie, so the window draws nothing. Main thread only.
#pragma once

#include "ui/gameui/widgets/game_window.h"
#include "zgui/window.h"

namespace ZGUI {

class SVideo : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/Video";

    SVideo(const String& type, const String& name) : Window(type, name) {}

    // The engine's PlayMovie with the window's id; the name is kept; redraws.
    void PlayVideo(const String& name);
    // The engine's StopMovie with the window's id, when a video was started.
    void StopVideo();
    const String& GetVideoName() const { return m_VideoName; }
    bool IsPlaying() const { return m_Playing; }

protected:
    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "SVideo" || Window::testClassName_impl(class_name);
    }

private:
    String m_VideoName;
    bool m_Playing = false;
    // The note that no video shows is written once per window, not once per frame it is asked.
    bool m_bToldNoVideo = false;
};

class SVideoFactory : public SGameWindowFactory<SVideo> {
public:
    SVideoFactory() : SGameWindowFactory<SVideo>(SVideo::WidgetTypeName) {}
};

}  // namespace ZGUI
