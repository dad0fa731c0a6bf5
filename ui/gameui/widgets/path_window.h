// ZGUI::SPathWindow ("ZGUI/SPathWindow"): a list of points inside the window and one image that
// "Theme/PathWindow" draws at each of them. Points given in unified coordinates are turned into
// pixels once, when added. Main thread only.
#pragma once

#include <vector>

#include "ui/gameui/widgets/game_window.h"
#include "zgui/window.h"
#include "zgui/window_renderer.h"

namespace ZGUI {

class SPathWindow : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/SPathWindow";

    SPathWindow(const String& type, const String& name) : Window(type, name) {}

    // Stores the point in pixels of the window's present size; redraws.
    void AddPoint(const UVector2& point);
    // (0, 0) for an index at or beyond the count.
    Vector2 GetPoint(uint32_t index) const;
    uint32_t GetPointCount() const { return static_cast<uint32_t>(m_Points.size()); }
    // Redraws only when there was something to remove.
    void RemoveAllPoint();
    // "set:<imageset> image:<image>"; stores and redraws only on a change.
    void SetPointImg(const String& image);
    const String& GetPointImg() const { return m_PointImage; }

protected:
    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "SPathWindow" || Window::testClassName_impl(class_name);
    }

private:
    std::vector<Vector2> m_Points;
    String m_PointImage;
};

class SPathWindowFactory : public SGameWindowFactory<SPathWindow> {
public:
    SPathWindowFactory() : SGameWindowFactory<SPathWindow>(SPathWindow::WidgetTypeName) {}
};

// "Theme/PathWindow": the point image at its own size with its top-left corner at each point, in
// opaque white; nothing without a resolvable image.
class SFalPathWindow : public WindowRenderer {
public:
    static const char* const TypeName;
    explicit SFalPathWindow(const String& type) : WindowRenderer(type, "Window") {}
    void render() override;
};

}  // namespace ZGUI
