// The game tooltip, its pages and their renderers.
#include "ui/gameui/widgets/tooltip.h"

#include <cstring>
#include <string>

#include "ui/gameui/services/ui_logger.h"
#include "ui/gameui/widgets/layout_render.h"
#include "zgui/event_args.h"
#include "zgui/event_ids.h"
#include "zgui/event_set.h"
#include "zgui/property_helper.h"
#include "zgui/widget_look_feel.h"
#include "zgui/window_manager.h"

namespace ZGUI {

namespace {

// Plain text: each line becomes one Seg of one text element.
std::string PlainToMarkup(const char* text)
{
    // A line break always starts another Seg, so "a\r\nb" gives the two Segs "a" and "b", and
    // "a\n" gives "a" and an empty one.
    std::string out = "<Layout>";
    const char* line = text;
    for (;;) {
        const char* end = std::strchr(line, '\n');
        // The last line has no '\n' and runs to the terminator. Its Seg is added before the loop
        // ends, so the result holds at least one Seg.
        const size_t n = end ? size_t(end - line) : std::strlen(line);
        std::string part(line, n);
        if (!part.empty() && part.back() == '\r') part.pop_back();
        out += "<Seg tha=left f=left><E t=text>" + part + "</E></Seg>";
        if (!end) break;
        line = end + 1;
    }
    return out + "</Layout>";
}

// The caller owns the returned layout; both constructors below put it straight into their
// unique_ptr. The layouts share one SLayoutRender, which is why its target buffer has to be set
// around each draw.
ILayout* NewLayout()
{
    ILayout* layout = SCreateLayout(&SLayoutRender::Instance());
    layout->SetMultiLine(1);
    return layout;
}

Size ContentSize(const ILayout* layout)
{
    if (!layout || !layout->HasContent()) return Size(0, 0);
    const SLORect r = layout->GetContentRect(true);
    return Size(float(r.w), float(r.h));
}

void DrawLayoutInto(Window& w, ILayout* layout, float x, float y)
{
    if (!layout || !layout->HasContent()) return;
    SLayoutRender& render = SLayoutRender::Instance();
    // The shared renderer is aimed at this window's buffer for one Draw and then detached, so a
    // later draw that sets no target cannot land in this window's geometry.
    render.SetTargetBuffer(w.getGeometryBuffer());
    layout->Draw(int(x), int(y), 0, w.getEffectiveScale(), w.getEffectiveAlpha());
    render.SetTargetBuffer(nullptr);
}

void RenderLook(WindowRenderer& wr, Window& w)
{
    const WidgetLookFeel* wlf = wr.getLookNFeel();
    if (!wlf) return;
    // A disabled window whose look has no "Disabled" imagery falls back to "Enabled"; with
    // neither, nothing is drawn.
    const char* state = w.isDisabled() && wlf->isStateImageryPresent("Disabled") ? "Disabled" : "Enabled";
    if (wlf->isStateImageryPresent(state)) wlf->getStateImagery(state).render(w, w.getEffectiveScale());
}

}  // namespace

bool SSetTooltipLayoutText(ILayout& layout, const char* text, const char* who)
{
    // Null and empty text are a normal way to blank the layout, so they count as success and log
    // nothing.
    if (!text || !*text) {
        layout.Clear();
        return true;
    }
    // The first byte alone decides. Text that starts with a space before its '<' is plain text and
    // gets wrapped line by line.
    const bool markup = text[0] == '<';
    layout.SetLayoutText(markup ? text : PlainToMarkup(text).c_str());
    // Markup without a page width of its own gets the widest a tooltip is laid out.
    if (layout.GetContentRect(false).w <= 0) layout.SetLayoutWidth(STooltip::MaxTextWidth);
    // Runs once both text and width are set, and before HasContent is asked.
    layout.Update();
    if (markup && !layout.HasContent()) {
        SUiLog(kLogUi, "%s: the markup gave no text (unclosed or unknown elements). ", who);
        return false;
    }
    return true;
}

// ---- STooltipPage ---------------------------------------------------------------------------------

ClassPropertyTable& STooltipPage::Initializer()
{
    static ClassPropertyTable table{};
    return table;
}

// The page is the sole owner of its layout, which exists before any setText can reach it.
STooltipPage::STooltipPage(const String& type, const String& name) : Window(type, name), m_Layout(NewLayout()) {}

STooltipPage::~STooltipPage() = default;

void STooltipPage::setText(const String& text)
{
    // The layout is filled before the window text changes, so whatever reacts to that change
    // measures the new content. The result is ignored: the window text is set even when the markup
    // gave nothing.
    SSetTooltipLayoutText(*m_Layout, text.toAnsi(), "STooltipPage::setText");
    Window::setText(text);
}

void STooltipPage::setText(const char* utf8_text)
{
    if (utf8_text) setText(String(reinterpret_cast<const utf8*>(utf8_text)));
}

Size STooltipPage::GetContentSize() const { return ContentSize(m_Layout.get()); }

void STooltipPage::drawLayout(float x, float y) { DrawLayoutInto(*this, m_Layout.get(), x, y); }

const char* const SFalTooltipPage::TypeName = "Theme/GameTooltipPage";

void SFalTooltipPage::render()
{
    RenderLook(*this, *d_window);
    // No margin here, because STooltip::LayoutChildren has already moved the page itself in by
    // Margin.
    if (auto* page = dynamic_cast<STooltipPage*>(d_window)) page->drawLayout(0, 0);
}

// ---- STooltip -------------------------------------------------------------------------------------

const char* const STooltip::MainSubTextSuffix = "__auto_mainsubtext__";
const char* const STooltip::ExtTextSuffix = "__auto_exttext__";
const char* const STooltip::ExtSubTextSuffix = "__auto_extsubtext__";
const char* const STooltip::FloatSuffix = "__auto_float__";

// Any nonzero flag reads back as true, while writing stores 0 or 1. Writing only stores the flag;
// the float child follows at the next setText.
ZGUI_ELEMENT_PROPERTY(STooltipProperties, SFloat, STooltip, "Float", "", "bool", "False", true, false,
                      PropertyHelper::boolToString(w->IsFloat() != 0), w->SetFloat(PropertyHelper::stringToBool(v)))

ClassPropertyTable& STooltip::Initializer()
{
    // The table is given the property's address, so the property must outlive it. Being declared
    // first, it is destroyed after the table.
    static STooltipProperties::SFloat floatFlag;
    static ClassPropertyTable table{&floatFlag};
    return table;
}

STooltip::STooltip(const String& type, const String& name) : Tooltip(type, name), m_Layout(NewLayout())
{
    // The slots hold a raw pointer to this tooltip, so both connections are kept for the
    // destructor to cut. Without a global event set they stay invalid and touches never set a
    // target.
    if (GlobalEventSet* global = GlobalEventSet::getSingletonPtr()) {
        m_TouchDown = global->subscribeEvent(EventTouchDown, SubscriberSlot(&STooltip::OnAnyTouchDown, this));
        m_TouchUp = global->subscribeEvent(EventTouchUp, SubscriberSlot(&STooltip::OnAnyTouchUp, this));
    }
}

STooltip::~STooltip()
{
    if (m_TouchDown.isValid()) m_TouchDown->disconnect();
    if (m_TouchUp.isValid()) m_TouchUp->disconnect();
}

void STooltip::setText(const String& text)
{
    SSetTooltipLayoutText(*m_Layout, text.toAnsi(), "STooltip::setText");
    if (Window* part = FindChild(FloatSuffix)) part->setVisible(m_Float != 0);
    Tooltip::setText(text);
}

void STooltip::setText(const char* utf8_text)
{
    if (utf8_text) setText(String(reinterpret_cast<const utf8*>(utf8_text)));
}

Window* STooltip::FindChild(const char* suffix) const
{
    // Children are matched by full name among direct children only: a tooltip named "Tip" finds
    // "Tip__auto_exttext__". Null means the tooltip has no such part.
    const String name = getName() + suffix;
    for (size_t i = 0; i < getChildCount(); ++i)
        if (getChildAtIdx(i)->getName() == name) return getChildAtIdx(i);
    return nullptr;
}

// Shared body of the three sub-text setters; `op` serves only the log line. Null leaves the child
// as it is, while an empty string hides it and so frees its space.
void STooltip::SetChildText(const char* op, const char* suffix, const char* text)
{
    if (!text) return;
    Window* child = FindChild(suffix);
    if (!child) {
        SUiLog(kLogUi, "STooltip::%s: no child window %s%s. ", op, getName().c_str(), suffix);
        return;
    }
    child->setAnsiText(text);
    child->setVisible(*text != '\0');
    // Raised by hand: the tooltip's own text is unchanged, but the size it needs may not be.
    WindowEventArgs args(this);
    onTextChanged(args);
}

void STooltip::SetMainSubText(const char* text) { SetChildText("SetMainSubText", MainSubTextSuffix, text); }
void STooltip::SetExtText(const char* text) { SetChildText("SetExtText", ExtTextSuffix, text); }
void STooltip::SetExtSubText(const char* text) { SetChildText("SetExtSubText", ExtSubTextSuffix, text); }

void STooltip::LayoutChildren() const
{
    const Size main = ContentSize(m_Layout.get());
    // Pages stack downwards from here, and hidden or absent ones take no space. With a main text
    // 40 high, a sub-text 20 high goes to y = 44 and the extension text to y = 64.
    float y = Margin + main.d_height;
    for (const char* suffix : {MainSubTextSuffix, ExtTextSuffix, ExtSubTextSuffix}) {
        auto* page = dynamic_cast<STooltipPage*>(FindChild(suffix));
        if (!page || !page->isVisible(true)) continue;
        const Size size = page->GetContentSize();
        page->setArea(UVector2(UDim(0, Margin), UDim(0, y)), UVector2(UDim(0, size.d_width), UDim(0, size.d_height)));
        y += size.d_height;
    }
}

Size STooltip::getTextSize_impl() const
{
    // Measuring also places the pages, so their positions are renewed whenever the size is asked
    // for.
    LayoutChildren();
    Size size = ContentSize(m_Layout.get());
    for (const char* suffix : {MainSubTextSuffix, ExtTextSuffix, ExtSubTextSuffix}) {
        auto* page = dynamic_cast<STooltipPage*>(FindChild(suffix));
        if (!page || !page->isVisible(true)) continue;
        const Size s = page->GetContentSize();
        // The widest part sets the width and the heights add up. Main text of 100x40 with one page
        // of 120x20 gives 120x60, and 128x68 with the margins.
        if (s.d_width > size.d_width) size.d_width = s.d_width;
        size.d_height += s.d_height;
    }
    // Without content the margins are left off too, so an empty tooltip asks for no space instead
    // of an 8x8 box.
    if (size.d_width <= 0 && size.d_height <= 0) return size;
    return Size(size.d_width + 2 * Margin, size.d_height + 2 * Margin);
}

void STooltip::onTextChanged(WindowEventArgs& e)
{
    Tooltip::onTextChanged(e);
    invalidate();
}

// The tooltip counts its hover time only while it is updated, which the frame loop does for
// visible windows: a new target makes it visible, still fully transparent.
void STooltip::onSetTargetWindow()
{
    if (d_state != Inactive) return;
    if (d_target && !isVisible())
        setVisible(true);
    else if (!d_target && isVisible())
        switchToInactiveState();
}

bool STooltip::OnAnyTouchDown(const EventArgs& e)
{
    // The cast is unchecked: both touch events must be fired with WindowEventArgs or a type
    // derived from it.
    const auto& args = static_cast<const WindowEventArgs&>(e);
    Window* w = args.window;
    // Every tooltip hears every touch, so windows that use another tooltip are passed over, as is
    // the tooltip itself.
    if (!w || w == this || w->getTooltip() != this) return false;
    if (w != d_target) setTargetWindow(w);
    return false;
}

bool STooltip::OnAnyTouchUp(const EventArgs& e)
{
    const auto& args = static_cast<const WindowEventArgs&>(e);
    // Only a lift on the current target lets it go; a finger leaving some other window changes
    // nothing.
    if (d_target && args.window == d_target) setTargetWindow(nullptr);
    return false;
}

// The offset must match the Margin that getTextSize_impl adds and LayoutChildren starts from.
void STooltip::drawLayout() { DrawLayoutInto(*this, m_Layout.get(), Margin, Margin); }

const char* const SFalTooltip::TypeName = "Theme/GameTooltip";

void SFalTooltip::render()
{
    const WidgetLookFeel* wlf = getLookNFeel();
    if (!wlf) {
        SUiLog(kLogUi, "SFalTooltip::render: wlf is null. ");
    } else {
        RenderLook(*this, *d_window);
    }
    // The text is drawn even when the look is missing; only the background is lost.
    if (auto* tip = dynamic_cast<STooltip*>(d_window)) tip->drawLayout();
}

Size SFalTooltip::getTextSize() const
{
    const auto* tip = dynamic_cast<const STooltip*>(d_window);
    return tip ? tip->getTextSize_impl() : Size(0, 0);
}

}  // namespace ZGUI
