// The game's label, its properties and its renderer.
#include "ui/gameui/widgets/lable.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/fast_math.h"
#include "ui/gameui/widgets/layout_render.h"
#include "zgui/coord_converter.h"
#include "zgui/event_ids.h"
#include "zgui/property_helper.h"
#include "zgui/widget_look_feel.h"

namespace ZGUI {

// Shows marked-up text through an optional layout object. Text set or appended goes through
// ReadMarkup() into the layout, and LayoutChanged() then resizes the window and raises the text
// change. Text given while there is no layout does not reach one created later, so UseLayout(true)
// has to come first. updateSelf() reveals rolling text step by step, and the renderer calls
// drawLayout() to paint it.
ZGUI_ELEMENT_PROPERTY(SLableProperties, SAutoResize, SLable, "AutoResize", "", "bool", "False", true, false,
                      PropertyHelper::boolToString(w->GetAutoResize()),
                      w->SetAutoResize(PropertyHelper::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(SLableProperties, SLayoutText, SLable, "LayoutText", "", "string", "", true, false,
                      w->GetLayoutMarkup(), w->SetLayoutMarkup(v))
ZGUI_ELEMENT_PROPERTY(SLableProperties, SResizeMode, SLable, "ResizeMode",
                      " Value is either \"Complete\" or \"RenderArea\".", "string", "", true, false,
                      w->GetResizeMode(), w->SetResizeMode(v))
ZGUI_ELEMENT_PROPERTY(SLableProperties, SUseLayout, SLable, "LableUseLayout", "", "bool", "False", true, false,
                      PropertyHelper::boolToString(w->IsUsingLayout()), w->UseLayout(PropertyHelper::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(SLableProperties, SNormalTextColor, SLable, "NormalTextColor", "", "color", "FFFFFFFF", true,
                      false, PropertyHelper::colourToString(w->GetNormalTextColor()),
                      w->SetNormalTextColor(PropertyHelper::stringToColour(v)))
ZGUI_ELEMENT_PROPERTY(SLableProperties, SRollInterval, SLable, "RollInterval", "", "float", "0.1", true, false,
                      PropertyHelper::floatToString(w->GetRollInterval()),
                      w->SetRollInterval(PropertyHelper::stringToFloat(v)))

ClassPropertyTable& SLable::Initializer()
{
    static SLableProperties::SAutoResize autoResize;
    static SLableProperties::SLayoutText layoutText;
    static SLableProperties::SResizeMode resizeMode;
    static SLableProperties::SUseLayout useLayout;
    static SLableProperties::SNormalTextColor normalTextColor;
    static SLableProperties::SRollInterval rollInterval;
    static ClassPropertyTable table{&autoResize, &layoutText, &resizeMode, &useLayout, &normalTextColor, &rollInterval};
    return table;
}

SLable::SLable(const String& type, const String& name) : Window(type, name) {}

SLable::~SLable() = default;

void SLable::setAnsiText(const char* text) { ReadMarkup(text, false); }

void SLable::SetLayoutMarkup(const String& markup)
{
    // Kept as given for the property's getter. Text set or appended directly does not update it.
    m_LayoutMarkup = markup;
    setAnsiText(markup.toAnsi());
}

void SLable::appendAnsiText(const char* text) { ReadMarkup(text, true); }

void SLable::ReadMarkup(const char* text, bool append)
{
    if (!text)
        return;
    if (m_Layout) {
        // ConvertLineBreaks() gets a writable buffer, so it works on a copy that includes the
        // terminating zero and not on the caller's text.
        std::vector<char> copy(text, text + strlen(text) + 1);
        m_Layout->ConvertLineBreaks(copy.data());
        if (append)
            m_Layout->AppendLayoutText(copy.data());
        else
            m_Layout->SetLayoutText(copy.data());
        m_Layout->Update();
    }
    // Reached without a layout too, so the text change is raised either way; only a null text
    // skips it.
    LayoutChanged();
}

int SLable::DropFirstLine()
{
    if (!m_Layout || !m_Layout->RemoveFirstLine())
        return 0;
    m_Layout->Update();
    LayoutChanged();
    return 1;
}

void SLable::LayoutChanged()
{
    // Comes before the event, so handlers see the new size.
    AutoResize();
    // The window's own text-change handling: the new layout is drawn at the next frame.
    WindowEventArgs args(this);
    onTextChanged(args);
}

void SLable::UseLayout(bool use)
{
    if (!use) {
        m_Layout.reset();
        return;
    }
    // Each call makes a new, empty layout, so repeating UseLayout(true) drops the text held so
    // far.
    m_Layout.reset(SCreateLayout(&SLayoutRender::Instance()));
    AutoResize();
}

void SLable::AutoResize()
{
    if (!m_Layout || !m_AutoResize)
        return;
    // Any mode other than "Complete", the empty one included, takes the content rectangle.
    SLORect r = m_ResizeMode == "Complete" ? m_Layout->GetFullRect() : m_Layout->GetContentRect(true);
    // The relative parts become 0, so a label sized as a share of its parent turns into one of
    // fixed pixels.
    setSize(UVector2(UDim(0, static_cast<float>(r.w)), UDim(0, static_cast<float>(r.h))));
}

void SLable::SetNormalTextColor(const colour& c)
{
    m_NormalTextColor = c;
    invalidate();
}

void SLable::updateSelf(float elapsed)
{
    Window::updateSelf(elapsed);
    if (!m_Rolling || !m_Layout)
        return;
    m_RollTime += elapsed;
    if (m_RollTime < m_RollInterval)
        return;
    uint32_t count = m_Layout->GetDrawCount() + 1;
    m_Layout->SetDrawCount(count);
    invalidate();
    // The rest is carried over, and one update reveals at most one step. With an interval of 0.1,
    // an update of 0.25 reveals one and leaves 0.15, enough for another at the next update.
    m_RollTime -= m_RollInterval;
    if (count >= m_Layout->GetLength()) {
        // The roll is closed before the event, so a handler may call RollText() again without
        // having it undone. An empty text finishes at the first step, as 1 is not below 0.
        m_Rolling = false;
        // Everything is revealed: a text set later is drawn whole, not cut at this one's length.
        m_Layout->ResetDrawCount();
        WindowEventArgs args(this);
        fireWindowEvent(EventRollFinished, args);
    }
}

void SLable::RollText()
{
    if (!m_Layout)
        return;
    m_Rolling = true;
    m_RollTime = 0.0f;
    m_Layout->SetDrawCount(0);
}

void SLable::StopRollText()
{
    // Stopping a running roll shows the whole text at once and does not fire EventRollFinished.
    if (!m_Rolling)
        return;
    m_Rolling = false;
    if (m_Layout)
        m_Layout->ResetDrawCount();
    invalidate();
}

// The result refers to a member that the next call overwrites, so a caller that keeps it must copy
// it.
SLOElemInfo& SLable::PickupElem(float x, float y)
{
    // The local point is floored before it becomes an int: -0.5 gives -1, where plain truncation
    // would give 0 and count as inside.
    Vector2 local = CoordConverter::screenToWindow(*this, Vector2(x, y));
    m_Picked = SLOElemInfo();
    if (m_Layout)
        // Scripts pass any number: beyond the int range (or not a number) it is bounded, not cast.
        m_Layout->PickElem(STruncToInt(std::floor(local.d_x)), STruncToInt(std::floor(local.d_y)), m_Picked);
    return m_Picked;
}

void SLable::updateGeometryClipping()
{
    Window::updateGeometryClipping();
    if (!m_Layout)
        return;
    // The layout is drawn at 0, 0 of the window, so its clip rectangle must be in window
    // coordinates, given as position and size.
    Rect r = CoordConverter::screenToWindow(*this, getUnclippedInnerRect());
    m_Layout->SetClipRect(SLORect{STruncToInt(r.d_left), STruncToInt(r.d_top), STruncToInt(r.getWidth()),
                                  STruncToInt(r.getHeight())});
}

uint SLable::getMemoryUsage() const
{
    uint bytes = Window::getMemoryUsage() + static_cast<uint>(sizeof(SLable) - sizeof(Window));
    return m_Layout ? bytes + m_Layout->GetMemBytes() : bytes;
}

void SLable::drawLayout()
{
    if (!m_Layout)
        return;
    SLayoutRender& render = SLayoutRender::Instance();
    // The render object is shared, so the target is set just before drawing and cleared after it,
    // leaving no pointer to this window's buffer behind.
    render.SetTargetBuffer(getGeometryBuffer());
    m_Layout->Draw(0, 0, 0, getEffectiveScale(), getEffectiveAlpha());
    render.SetTargetBuffer(nullptr);
}

const char* const SFalLable::TypeName = "Theme/Lable";

void SFalLable::render()
{
    const WidgetLookFeel* wlf = getLookNFeel();
    // The "main" imagery is optional and goes beneath the text. A window of another class still
    // gets it, but no layout.
    if (wlf && wlf->isStateImageryPresent("main"))
        wlf->getStateImagery("main").render(*d_window, d_window->getEffectiveScale());
    if (SLable* lable = dynamic_cast<SLable*>(d_window))
        lable->drawLayout();
}

}  // namespace ZGUI
