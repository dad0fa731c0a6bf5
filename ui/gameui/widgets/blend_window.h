// ZGUI::SBlendWindow ("ZGUI/BlendWindow"): a background image over a chosen area, named images
// drawn in the order they were added (moved as a group by an offset), then an alpha image over
// the whole window that masks what was drawn; hits may be limited to an ellipse. The named images
// live in one process-wide table of 512 entries shared by every blend window; a window gives its
// entries back when it goes. Drawn by "Theme/BlendWindow". Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "ui/gameui/widgets/game_window.h"
#include "zgui/window.h"
#include "zgui/window_renderer.h"

namespace ZGUI {

class Image;

// What a script fills to change one image at once.
struct SBlendImageParam {
    String m_Name;
    String m_Image;
    URect m_Area;
};

class SBlendWindow : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/BlendWindow";
    static constexpr uint32_t TableSize = 512;

    SBlendWindow(const String& type, const String& name) : Window(type, name) {}
    // Frees this window's entries of the shared table.
    ~SBlendWindow() override;

    // The shared record, reset to empty texts and a zero area.
    static SBlendImageParam& BlendImageParam();
    // The shared table's search hint and the count of entries in use (for tests and tools).
    static uint32_t GetSearchHint();
    static uint32_t GetUsedEntryCount();

    bool IsBlendImagePresent(const String& name) const { return Find(name) < TableSize; }
    // A name already present keeps its first image; a full table adds nothing.
    void AddBlendImage(const String& image, const String& name) { AddBlendImage(URect(), image, name); }
    void AddBlendImage(const URect& area, const String& image, const String& name);
    void SetBlendImage(uint32_t position, const String& image);
    void SetBlendImageByName(const String& name, const String& image);
    void SetBlendImagePosByName(const UVector2& position, const String& name);
    void SetBlendImagePosByName(float xScale, float xOffset, float yScale, float yOffset, const String& name);
    void SetBlendImageSizeByName(float wScale, float wOffset, float hScale, float hOffset, const String& name);
    void SetBlendImageAreaByName(const URect& area, const String& name);
    void SetBlendImageParamByName(const SBlendImageParam& param);
    void RemoveBlendImageByName(const String& name);
    void RemoveAllBlendImage();
    // The entry's pixel rectangle in the window, or an empty one when the name is absent.
    Rect GetBlendImageRect(const String& name) const;
    uint32_t GetBlendImageCount() const { return uint32_t(m_Slots.size()); }

    const Vector2& GetOffset() const { return m_Offset; }
    void SetOffset(float x, float y);
    const Image* GetAlphaImage() const;
    void SetAlphaImage(const Image* image);
    const String& GetAlphaImageText() const { return m_AlphaImage; }
    const String& GetBackground() const { return m_Background; }
    void SetBackground(const String& image);
    const URect& GetBackgroundArea() const { return m_BackgroundArea; }
    void SetBackgroundArea(const URect& area);
    float GetTrackXSemiaxis() const { return m_TrackXSemiaxis; }
    void SetTrackXSemiaxis(float value) { m_TrackXSemiaxis = value > 0 ? value : 0; }
    float GetTrackYSemiaxis() const { return m_TrackYSemiaxis; }
    void SetTrackYSemiaxis(float value) { m_TrackYSemiaxis = value > 0 ? value : 0; }
    const Vector2& GetTrackCenter() const { return m_TrackCenter; }
    void SetTrackCenter(const Vector2& centre) { m_TrackCenter = centre; }
    // x, y in window pixels.
    bool IsPointInTrackArea(float x, float y) const;

    bool isHit(const Vector2& position, bool allowDisabled = false) const override;
    void onSized(WindowEventArgs& e) override;
    void populateGeometryBuffer() override;
    uint getMemoryUsage() const override;

protected:
    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "SBlendWindow" || Window::testClassName_impl(class_name);
    }

private:
    // The table index of a name, or TableSize when absent.
    uint32_t Find(const String& name) const;
    void Resolve(uint32_t index);
    void FreeEntry(uint32_t index);

    std::vector<uint32_t> m_Slots;
    std::map<String, uint32_t> m_Names;
    String m_AlphaImage;
    String m_Background;
    URect m_BackgroundArea;
    Vector2 m_Offset{0.0f, 0.0f};
    Vector2 m_TrackCenter{0.0f, 0.0f};
    float m_TrackXSemiaxis = 0.0f;
    float m_TrackYSemiaxis = 0.0f;
};

class SBlendWindowFactory : public SGameWindowFactory<SBlendWindow> {
public:
    SBlendWindowFactory() : SGameWindowFactory<SBlendWindow>(SBlendWindow::WidgetTypeName) {}
};

// "Theme/BlendWindow": only the window's populateGeometryBuffer.
class SFalBlendWindow : public WindowRenderer {
public:
    static const char* const TypeName;
    explicit SFalBlendWindow(const String& type) : WindowRenderer(type, "Window") {}
    void render() override;
};

}  // namespace ZGUI
