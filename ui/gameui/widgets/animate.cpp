// The frame animation window, its two properties and its renderer.
#include "ui/gameui/widgets/animate.h"

#include "ui/gameui/services/ui_logger.h"
#include "zgui/image.h"
#include "zgui/property_helper.h"

namespace ZGUI {

namespace {

// A text that names no animation leaves the window empty; a layout author learns why.
void SetPlayAnimateText(SAnimate* w, const String& v)
{
    // A null result still goes on to SetAnimate, so a bad text clears the previous animation. The
    // empty text is the regular way to clear it and logs nothing.
    const ImageAnimation* animation = PropertyHelper::stringToAnimation(v);
    if (!animation && !v.empty())
        SUiLog(kLogUi, "SAnimate PlayAnimate: '%s' names no animation (set:<imageset> animate:<name>). ",
                       v.c_str());
    w->SetAnimate(animation);
}

}  // namespace

ZGUI_ELEMENT_PROPERTY(SAnimateProperties, SPlayAnimate, SAnimate, "PlayAnimate", "", "string", "", true, false,
                      w ? PropertyHelper::animationToString(w->GetAnimate()) : String(),
                      SetPlayAnimateText(w, v))
ZGUI_ELEMENT_PROPERTY(SAnimateProperties, SLoopCount, SAnimate, "LoopCount", "", "int", "-1", true, false,
                      w ? PropertyHelper::intToString(w->GetLoopCount()) : String(),
                      w->SetLoopCount(PropertyHelper::stringToInt(v)))

ClassPropertyTable& SAnimate::Initializer()
{
    // The table keeps pointers to these objects, so they are static like the table itself.
    static SAnimateProperties::SPlayAnimate playAnimate;
    static SAnimateProperties::SLoopCount loopCount;
    static ClassPropertyTable table{&playAnimate, &loopCount};
    return table;
}

void SAnimate::Play()
{
    m_LoopsDone = 0;
    m_Playing = true;
    m_CurFrame = 0;
    m_Elapsed = 0.0f;
}

uint32_t SAnimate::GetFrameCount() const
{
    const ImageAnimation* animation = m_Animation.get();
    return animation ? animation->getFrameCount() : 0;
}

void SAnimate::SetCurFrameIdx(uint32_t index)
{
    const ImageAnimation* animation = m_Animation.get();
    if (!animation) return;
    const uint32_t count = animation->getFrameCount();
    // With 4 frames, index 9 becomes 3; an animation without frames gives 0, so count - 1 cannot
    // wrap below zero.
    m_CurFrame = index < count ? index : (count ? count - 1 : 0);
    invalidate();
}

void SAnimate::SetAnimate(const ImageAnimation* animation)
{
    m_Animation = animation;
    invalidate();
}

// Advances by at most one frame per call, however long the update took; time left over stays in
// m_Elapsed for later calls.
void SAnimate::updateSelf(float elapsed)
{
    Window::updateSelf(elapsed);
    const ImageAnimation* animation = m_Animation.get();
    // Compared before the playing test, so a stopped window also redraws when its animation was
    // replaced or went away.
    if (animation != m_Drawn) invalidate();
    if (!m_Playing) return;
    // The loop count rises when the frame wraps to 0, and the next update stops here. With 3
    // frames and a count of 1 the window shows 0, 1, 2, 0 and rests on 0. A negative count never
    // matches, as loops count up from 0.
    if (m_LoopsDone == m_LoopCount) {
        m_Playing = false;
        return;
    }
    if (!animation) return;
    const uint32_t count = animation->getFrameCount();
    // The interval of the current frame, from milliseconds to seconds.
    const float t = float(animation->getPlayInterval(m_CurFrame)) / 1000.0f;
    if (count && m_Elapsed >= t) {
        m_CurFrame = (m_CurFrame + 1) % count;
        if (m_CurFrame == 0) ++m_LoopsDone;
        invalidate();
        m_Elapsed -= t;
    }
    // Added after the test, so this update's time counts from the next one. With a 100 ms interval
    // and updates of 0.04 s the tests see 0, 0.04, 0.08 and 0.12; the fourth steps and carries
    // 0.02 over.
    m_Elapsed += elapsed;
}

void SAnimate::drawFrame()
{
    GeometryBuffer* buffer = getGeometryBuffer();
    const ImageAnimation* animation = m_Animation.get();
    // Recorded before the early return, so a null animation counts as drawn and updateSelf does
    // not invalidate on each update.
    m_Drawn = animation;
    if (!animation || !buffer) return;
    const Size& size = getPixelSize();
    const ColourRect colours(colour(1, 1, 1, getEffectiveAlpha()));
    animation->drawFrame(m_CurFrame, *buffer, Rect(0, 0, size.d_width, size.d_height), nullptr, getScale(), colours,
                         TopLeftToBottomRight);
}

uint SAnimate::getMemoryUsage() const
{
    return Window::getMemoryUsage() + uint(sizeof(m_Animation) + sizeof(m_Drawn) + sizeof(m_LoopCount) +
                                           sizeof(m_LoopsDone) + sizeof(m_Playing) + sizeof(m_CurFrame) +
                                           sizeof(m_Elapsed));
}

const char* const SFalAnimate::TypeName = "Theme/Animate";

void SFalAnimate::render()
{
    // Draws nothing when the renderer is attached to a window of another class.
    if (auto* animate = dynamic_cast<SAnimate*>(d_window)) animate->drawFrame();
}

}  // namespace ZGUI
