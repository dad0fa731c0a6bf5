// ZGUI::SAnimate ("ZGUI/Animate"): plays the frames of an imageset animation over the whole
// window, one step per UI update at most, looping a given number of times or for ever; drawn by
// "Theme/Animate". Main thread only.
#pragma once

#include <cstdint>

#include "ui/gameui/widgets/game_window.h"
#include "zgui/image.h"
#include "zgui/window.h"
#include "zgui/window_renderer.h"

namespace ZGUI {

class SAnimate : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/Animate";

    SAnimate(const String& type, const String& name) : Window(type, name) {}

    // Restarts at frame 0 with no loops done; no redraw until the first frame change.
    void Play();
    // The current frame stays shown.
    void Stop() { m_Playing = false; }
    bool IsPlaying() const { return m_Playing; }
    // 0 without an animation.
    uint32_t GetFrameCount() const;
    // An index past the end shows the last frame; ignored without an animation.
    void SetCurFrameIdx(uint32_t index);
    uint32_t GetCurFrameIdx() const { return m_CurFrame; }
    // Null once its imageset is gone; the animation of the same name when the imageset was read
    // again.
    const ImageAnimation* GetAnimate() const { return m_Animation.get(); }
    // Frame and loop state stay as they are.
    void SetAnimate(const ImageAnimation* animation);
    // Negative: plays for ever.
    int32_t GetLoopCount() const { return m_LoopCount; }
    void SetLoopCount(int32_t count) { m_LoopCount = count; }
    int32_t GetLoopsDone() const { return m_LoopsDone; }

    // The current frame over the window, white at the window's effective alpha.
    void drawFrame();
    void updateSelf(float elapsed) override;
    uint getMemoryUsage() const override;

protected:
    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "SAnimate" || Window::testClassName_impl(class_name);
    }

private:
    ImageAnimationRef m_Animation;
    // What the window last drew, to redraw when the animation changed under it.
    const ImageAnimation* m_Drawn = nullptr;
    int32_t m_LoopCount = -1;
    int32_t m_LoopsDone = 0;
    bool m_Playing = false;
    uint32_t m_CurFrame = 0;
    float m_Elapsed = 0.0f;
};

class SAnimateFactory : public SGameWindowFactory<SAnimate> {
public:
    SAnimateFactory() : SGameWindowFactory<SAnimate>(SAnimate::WidgetTypeName) {}
};

// "Theme/Animate": only the window's drawFrame.
class SFalAnimate : public WindowRenderer {
public:
    static const char* const TypeName;
    explicit SFalAnimate(const String& type) : WindowRenderer(type, "Window") {}
    void render() override;
};

}  // namespace ZGUI
