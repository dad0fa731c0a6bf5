// ZGUI::SMultiProgressBar ("ZGUI/SMultiProgressBar"): one progress value shown as a stack of
// equal bars (the bar holding the value drawn with its own images and colour, numbered "x3"),
// with a delayed layer that lags behind a drop and then shrinks to the new value. Each bar has six
// instance properties, made and removed when "ProgressBarNum" changes and written to layouts
// nested in that property. Drawn by "Theme/MultiProgressBar". Main thread only.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "ui/gameui/widgets/progress_bar.h"
#include "zgui/theme/theme_progress_bar.h"

namespace ZGUI {

class SMultiProgressBar;

// One per-bar property: reads and writes the bar's stored value under its own name.
class SProgressBarValueProperty : public Property {
public:
    enum Kind { BarImage, BarColour, BarLeftImage, BarLeftWidth, BarRightImage, BarRightWidth };
    SProgressBarValueProperty(const String& name, const String& help, const String& dataType, const String& def,
                              Kind kind)
        : Property(name, help, dataType, def, false, false), m_Kind(kind)
    {
    }
    String get(const PropertyReceiver* receiver) const override;
    void set(PropertyReceiver* receiver, const String& value) override;
    Kind GetKind() const { return m_Kind; }

private:
    Kind m_Kind;
};

class SProgressImage : public SProgressBarValueProperty {
public:
    explicit SProgressImage(const String& name);
};
class SProgressImageColor : public SProgressBarValueProperty {
public:
    explicit SProgressImageColor(const String& name);
};
class SProgressLeftImage : public SProgressBarValueProperty {
public:
    explicit SProgressLeftImage(const String& name);
};
class SProgressLeftWidth : public SProgressBarValueProperty {
public:
    explicit SProgressLeftWidth(const String& name);
};
class SProgressRightImage : public SProgressBarValueProperty {
public:
    explicit SProgressRightImage(const String& name);
};
class SProgressRightWidth : public SProgressBarValueProperty {
public:
    explicit SProgressRightWidth(const String& name);
};

class SMultiProgressBar : public SProgressBar {
    ZGUI_ELEMENT_PROPERTY_SET(SProgressBar)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/SMultiProgressBar";
    // More bars than this is taken for a damaged layout.
    static const uint32_t MaxBarCount = 100;

    // The six properties of one bar, named with its 1-based number.
    struct PropertyGroup {
        explicit PropertyGroup(uint32_t bar);
        uint GetTotalSize() const;
        Property* At(int i);
        SProgressImage image;
        SProgressImageColor imageColour;
        SProgressLeftImage leftImage;
        SProgressLeftWidth leftWidth;
        SProgressRightImage rightImage;
        SProgressRightWidth rightWidth;
    };

    SMultiProgressBar(const String& type, const String& name);
    ~SMultiProgressBar() override;

    // Clamped to 0..1; a change starts or restarts the delayed layer's hold.
    void SetDelayProgress(float progress);
    void SetCurBarNum(uint32_t count);
    uint32_t GetProgressBarNum() const { return m_BarCount; }
    uint32_t GetCurBarNum() const { return m_BarsInUse; }
    // Makes or removes bars; text that is no count within MaxBarCount is logged and ignored.
    void SetProgressBarNumText(const String& text);
    void SetProgressBarNum(uint32_t count);

    // The bar the value falls in (1-based) and its filled part, a fraction of one bar.
    void GetShownBar(uint32_t& bar, float& fill) const;
    // The delayed layer's value before it is cut to the shown bar.
    float GetDelayedValue() const;
    int GetDelayState() const { return m_DelayState; }

    // Frame, delayed layer, bar and number into the window's geometry buffer.
    void DoRender();

    // Stored per-bar values, keyed by property name.
    String GetBarValue(SProgressBarValueProperty::Kind kind, const String& name) const;
    void SetBarValue(SProgressBarValueProperty::Kind kind, const String& name, const String& value);
    // The per-bar properties that differ from their defaults, bar by bar, as nested elements.
    void WriteBarProperties(XMLSerializer& xml) const;

    void updateSelf(float elapsed) override;
    uint getMemoryUsage() const override;

    // Plain members behind the class properties.
    String m_NumberFont;
    uint8_t m_NumberSize = 9;
    UVector2 m_NumberPosition;
    Vector2 m_NumberPixelPosition;
    String m_DelayImage;
    String m_DelayLeftImage;
    String m_DelayRightImage;
    colour m_DelayColour{0xFF000000u};
    float m_DelayLeftWidth = 0;
    float m_DelayRightWidth = 0;
    float m_WaitTime = 1.0f;
    float m_ShrinkTime = 0.33f;

    void SetNumberPosition(const UVector2& position);

protected:
    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "SMultiProgressBar" || SProgressBar::testClassName_impl(class_name);
    }

private:
    void DrawProgress(const String& leftImage, const String& rightImage, const String& image, const colour& colour,
                      float leftWidth, float rightWidth, float fill, float scale, bool nativeSize);

    std::vector<std::unique_ptr<PropertyGroup>> m_Groups;
    uint32_t m_BarCount = 0;
    uint32_t m_BarsInUse = 0;
    std::map<String, String> m_BarImages;
    std::map<String, colour> m_BarColours;
    std::map<String, String> m_BarLeftImages;
    std::map<String, float> m_BarLeftWidths;
    std::map<String, String> m_BarRightImages;
    std::map<String, float> m_BarRightWidths;
    float m_DelayStart = 0;
    float m_DelayTimer = 0;
    int m_DelayState = 0;
};

class SMultiProgressBarFactory : public SGameWindowFactory<SMultiProgressBar> {
public:
    SMultiProgressBarFactory() : SGameWindowFactory<SMultiProgressBar>(SMultiProgressBar::WidgetTypeName) {}
};

// "Theme/MultiProgressBar": only the bar's own DoRender; the progress bar renderer's vertical and
// reversed settings give the direction of filling.
class SFalMultiProgressBar : public ThemeProgressBar {
public:
    static const char* const TypeName;
    explicit SFalMultiProgressBar(const String& type) : ThemeProgressBar(type) {}
    void render() override;
};

}  // namespace ZGUI
