// The multi-bar progress bar, its per-bar properties and its renderer.
#include "ui/gameui/widgets/multi_progress_bar.h"

#include "ui/gameui/services/ui_logger.h"
#include <cstdio>

#include "zgui/exceptions.h"
#include "zgui/font.h"
#include "zgui/image.h"
#include "zgui/renderer.h"
#include "zgui/system.h"
#include "zgui/widget_look_feel.h"
#include "zgui/xml_serializer.h"

namespace ZGUI {

// Draws one 0..1 value as numbered equal bars with a lagging layer behind the shown one. Layout
// text reaches the widget through property objects; ProgressBarNum creates the numbered per-bar
// ones, whose values sit in maps keyed by the full property name, and DoRender builds the same
// names to find them again. SetDelayProgress starts a hold, updateSelf moves it on to the shrink
// and back to rest, and GetDelayedValue turns that state into the value drawn. Bars must be made
// before SetCurBarNum can put them in use, because it clamps to the number made.
typedef PropertyHelper PH;

namespace {

const char* const kMultiBarImageForm = "\"set:[Imageset] image:[Image]\"";

// Appends the bar number to the stem, so "ProgressImage" and 3 give "ProgressImage3". The buffer
// holds the longest 32-bit number, ten digits, with its terminator.
String MultiBarName(const char* stem, uint32_t bar)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%u", bar);
    return String(stem) + digits;
}

// Writes one property element whatever its own XML flag says.
void MultiBarWriteProperty(const Property& p, const PropertyReceiver* w, XMLSerializer& xml)
{
    xml.openTag("Property").attribute("Name", p.getName());
    const String value = p.get(w);
    // Text with a line break goes into the element's body, because XML attribute normalisation
    // would turn a raw break into a space when the layout is read back.
    if (value.find(utf32('\n')) != String::npos)
        xml.text(value);
    else
        xml.attribute("Value", value);
    xml.closeTag();
}

// "ProgressBarNum": its per-bar properties are written nested in its element, so a reader that
// sets properties in document order makes the bars before it fills them.
class SProgressBarNumProperty : public Property {
public:
    SProgressBarNumProperty() : Property("ProgressBarNum", "The number of progress bar.", "int", "0", true, false) {}
    String get(const PropertyReceiver* r) const override
    {
        return PH::uintToString(static_cast<const SMultiProgressBar*>(r)->GetProgressBarNum());
    }
    // The raw text is passed on, so the widget itself decides whether it is a valid count.
    void set(PropertyReceiver* r, const String& v) override { static_cast<SMultiProgressBar*>(r)->SetProgressBarNumText(v); }
    void writeXMLToStream(const PropertyReceiver* r, XMLSerializer& xml) const override
    {
        if (!d_writeXML) return;
        xml.openTag("Property").attribute("Name", d_name).attribute("Value", get(r));
        // The nested elements must come after this element's attributes and before its closing
        // tag.
        static_cast<const SMultiProgressBar*>(r)->WriteBarProperties(xml);
        xml.closeTag();
    }
};

// Takes only a time above zero and otherwise keeps the old one, since GetDelayedValue divides by
// it. The comparison is also false for NaN.
void MultiBarSetShrinkTime(SMultiProgressBar* w, const String& v)
{
    const float t = PH::stringToFloat(v);
    if (t > 0) w->m_ShrinkTime = t;
}

// Stores a value that affects the picture and asks for a redraw. Both arguments must deduce the
// same T, which is why the font size is cast to uint8_t before the call.
template <class T>
void MultiBarStore(SMultiProgressBar* w, T& member, const T& value)
{
    member = value;
    w->invalidate();
}

}  // namespace

// In each of these declarations the last two arguments are the expression that yields the
// property's text and the one that stores a new value; w is the widget and v the incoming text.
ZGUI_ELEMENT_PROPERTY(SMultiProgressBarProperties, CurBarFont, SMultiProgressBar, "CurBarFont", "", "string", "", true,
                      false, w->m_NumberFont, MultiBarStore(w, w->m_NumberFont, v))
ZGUI_ELEMENT_PROPERTY(SMultiProgressBarProperties, CurBarFontSize, SMultiProgressBar, "CurBarFontSize", "", "uint", "",
                      true, false, PH::uintToString(w->m_NumberSize),
                      MultiBarStore(w, w->m_NumberSize, static_cast<uint8_t>(PH::stringToUint(v))))
ZGUI_ELEMENT_PROPERTY(SMultiProgressBarProperties, CurBarPosition, SMultiProgressBar, "CurBarPosition", "", "uvector2",
                      "", true, false, PH::uvector2ToString(w->m_NumberPosition),
                      w->SetNumberPosition(PH::stringToUVector2(v)))
ZGUI_ELEMENT_PROPERTY(SMultiProgressBarProperties, DelayProgressImage, SMultiProgressBar, "DelayProgressImage", "",
                      "image", "", true, false, w->m_DelayImage, MultiBarStore(w, w->m_DelayImage, v))
ZGUI_ELEMENT_PROPERTY(SMultiProgressBarProperties, DelayProgressImageColor, SMultiProgressBar,
                      "DelayProgressImageColor", "", "color", "", true, false, PH::colourToString(w->m_DelayColour),
                      MultiBarStore(w, w->m_DelayColour, PH::stringToColour(v)))
ZGUI_ELEMENT_PROPERTY(SMultiProgressBarProperties, DelayProgressLeftWidht, SMultiProgressBar,
                      "DelayProgressLeftWidht", "", "float", "", true, false, PH::floatToString(w->m_DelayLeftWidth),
                      MultiBarStore(w, w->m_DelayLeftWidth, PH::stringToFloat(v)))
ZGUI_ELEMENT_PROPERTY(SMultiProgressBarProperties, DelayProgressLeft, SMultiProgressBar, "DelayProgressLeft", "",
                      "image", "", true, false, w->m_DelayLeftImage, MultiBarStore(w, w->m_DelayLeftImage, v))
ZGUI_ELEMENT_PROPERTY(SMultiProgressBarProperties, DelayProgressRightWidth, SMultiProgressBar,
                      "DelayProgressRightWidth", "", "float", "", true, false, PH::floatToString(w->m_DelayRightWidth),
                      w->m_DelayRightWidth = PH::stringToFloat(v))
ZGUI_ELEMENT_PROPERTY(SMultiProgressBarProperties, DelayProgressRight, SMultiProgressBar, "DelayProgressRight", "",
                      "image", "", true, false, w->m_DelayRightImage, MultiBarStore(w, w->m_DelayRightImage, v))
ZGUI_ELEMENT_PROPERTY(SMultiProgressBarProperties, DelayProgressTime, SMultiProgressBar, "DelayProgressTime", "",
                      "float", "0.33", true, false, PH::floatToString(w->m_ShrinkTime), MultiBarSetShrinkTime(w, v))
ZGUI_ELEMENT_PROPERTY(SMultiProgressBarProperties, ProgressDelay, SMultiProgressBar, "ProgressDelay", "", "float", "1",
                      true, false, PH::floatToString(w->m_WaitTime), w->m_WaitTime = PH::stringToFloat(v))

ClassPropertyTable& SMultiProgressBar::Initializer()
{
    // Function statics are built on the first call and shared by all widgets of the class. The
    // table keeps their addresses, so they have to outlive it, and they are declared before it to
    // be ready when it is built.
    static SMultiProgressBarProperties::CurBarFont curBarFont;
    static SMultiProgressBarProperties::CurBarFontSize curBarFontSize;
    static SMultiProgressBarProperties::CurBarPosition curBarPosition;
    static SMultiProgressBarProperties::DelayProgressImage delayImage;
    static SMultiProgressBarProperties::DelayProgressImageColor delayColour;
    static SMultiProgressBarProperties::DelayProgressLeftWidht delayLeftWidth;
    static SMultiProgressBarProperties::DelayProgressLeft delayLeft;
    static SMultiProgressBarProperties::DelayProgressRightWidth delayRightWidth;
    static SMultiProgressBarProperties::DelayProgressRight delayRight;
    static SMultiProgressBarProperties::DelayProgressTime delayTime;
    static SProgressBarNumProperty barNum;
    static SMultiProgressBarProperties::ProgressDelay progressDelay;
    static ClassPropertyTable table{&curBarFont, &curBarFontSize, &curBarPosition, &delayImage,
                                    &delayColour, &delayLeftWidth, &delayLeft,     &delayRightWidth,
                                    &delayRight,  &delayTime,      &barNum,        &progressDelay};
    return table;
}

// ---- per-bar properties --------------------------------------------------------------------

String SProgressBarValueProperty::get(const PropertyReceiver* receiver) const
{
    // The property holds no value itself: its kind picks the widget's map and its own name is the
    // key in it.
    return static_cast<const SMultiProgressBar*>(receiver)->GetBarValue(m_Kind, d_name);
}

void SProgressBarValueProperty::set(PropertyReceiver* receiver, const String& value)
{
    static_cast<SMultiProgressBar*>(receiver)->SetBarValue(m_Kind, d_name, value);
}

// These six classes differ just in help text, data type, default and kind. The kind must fit the
// data type, as it decides which map the value goes to and how the text is parsed.
SProgressImage::SProgressImage(const String& name)
    : SProgressBarValueProperty(name, String("Progress image. Format:") + kMultiBarImageForm, "image", "", BarImage)
{
}
SProgressImageColor::SProgressImageColor(const String& name)
    : SProgressBarValueProperty(name, String("Progress image color. Format:") + kMultiBarImageForm, "color", "",
                                BarColour)
{
}
SProgressLeftImage::SProgressLeftImage(const String& name)
    : SProgressBarValueProperty(name, String("Progress left image. Format:") + kMultiBarImageForm, "image", "",
                                BarLeftImage)
{
}
SProgressLeftWidth::SProgressLeftWidth(const String& name)
    : SProgressBarValueProperty(name, "Progress left image width.", "float", "0", BarLeftWidth)
{
}
SProgressRightImage::SProgressRightImage(const String& name)
    : SProgressBarValueProperty(name, String("Progress right Image. Format:") + kMultiBarImageForm, "image", "",
                                BarRightImage)
{
}
SProgressRightWidth::SProgressRightWidth(const String& name)
    : SProgressBarValueProperty(name, "Progress right image width.", "float", "0", BarRightWidth)
{
}

// These names are also the keys of the value maps. DoRender spells the same stems,
// "ProgressRightWidht" included, so a stem changed in one place alone would make the renderer miss
// the stored value.
SMultiProgressBar::PropertyGroup::PropertyGroup(uint32_t bar)
    : image(MultiBarName("ProgressImage", bar)),
      imageColour(MultiBarName("ProgressImageColor", bar)),
      leftImage(MultiBarName("ProgressLeftImage", bar)),
      leftWidth(MultiBarName("ProgressLeftWidth", bar)),
      rightImage(MultiBarName("ProgressRightImage", bar)),
      rightWidth(MultiBarName("ProgressRightWidht", bar))
{
}

// Lets callers loop over the six properties by index. The index must be 0 to 5, and the order here
// is the order in which WriteBarProperties puts them into a layout.
Property* SMultiProgressBar::PropertyGroup::At(int i)
{
    Property* all[6] = {&image, &imageColour, &leftImage, &leftWidth, &rightImage, &rightWidth};
    return all[i];
}

uint SMultiProgressBar::PropertyGroup::GetTotalSize() const
{
    return image.getMemoryUsage() + imageColour.getMemoryUsage() + leftImage.getMemoryUsage() +
           leftWidth.getMemoryUsage() + rightImage.getMemoryUsage() + rightWidth.getMemoryUsage();
}

// ---- the bar --------------------------------------------------------------------------------

SMultiProgressBar::SMultiProgressBar(const String& type, const String& name) : SProgressBar(type, name) {}

// The properties live inside m_Groups, which is destroyed before the base class part. They are
// unregistered first so that the base is not left with pointers to dead objects.
SMultiProgressBar::~SMultiProgressBar()
{
    for (auto& g : m_Groups)
        for (int i = 0; i < 6; ++i) removeProperty(g->At(i)->getName());
}

// Returns the stored value as text. A name without an entry gives empty text for an image, opaque
// black for a colour and 0 for a width, and the lookup adds no entry.
String SMultiProgressBar::GetBarValue(SProgressBarValueProperty::Kind kind, const String& name) const
{
    typedef SProgressBarValueProperty K;
    const std::map<String, String>* texts = kind == K::BarImage       ? &m_BarImages
                                            : kind == K::BarLeftImage  ? &m_BarLeftImages
                                            : kind == K::BarRightImage ? &m_BarRightImages
                                                                    : nullptr;
    // A null pointer here means the kind is a colour or a width, which are kept as typed values
    // and need converting.
    if (texts) {
        auto it = texts->find(name);
        return it == texts->end() ? String() : it->second;
    }
    if (kind == K::BarColour) {
        auto it = m_BarColours.find(name);
        return PH::colourToString(it == m_BarColours.end() ? colour(0xFF000000u) : it->second);
    }
    const std::map<String, float>& widths = kind == K::BarLeftWidth ? m_BarLeftWidths : m_BarRightWidths;
    auto it = widths.find(name);
    return PH::floatToString(it == widths.end() ? 0.0f : it->second);
}

// Parses the text once and keeps the typed result, creating the entry if the name is new. Any kind
// can change the picture, so a redraw follows in each case.
void SMultiProgressBar::SetBarValue(SProgressBarValueProperty::Kind kind, const String& name, const String& value)
{
    typedef SProgressBarValueProperty K;
    switch (kind) {
    case K::BarImage: m_BarImages[name] = value; break;
    case K::BarLeftImage: m_BarLeftImages[name] = value; break;
    case K::BarRightImage: m_BarRightImages[name] = value; break;
    case K::BarColour: m_BarColours[name] = PH::stringToColour(value); break;
    case K::BarLeftWidth: m_BarLeftWidths[name] = PH::stringToFloat(value); break;
    case K::BarRightWidth: m_BarRightWidths[name] = PH::stringToFloat(value); break;
    }
    invalidate();
}

void SMultiProgressBar::WriteBarProperties(XMLSerializer& xml) const
{
    for (const auto& g : m_Groups)
        for (int i = 0; i < 6; ++i) {
            // At is not const, yet it can be called here because constness does not pass through
            // the unique_ptr to the group.
            const Property* p = g->At(i);
            if (!isPropertyAtDefault(p)) MultiBarWriteProperty(*p, this, xml);
        }
}

void SMultiProgressBar::SetProgressBarNumText(const String& text)
{
    // The text comes from layout files: only a plain count within the limit is taken.
    const std::string s = text.c_str();
    // Digits alone are accepted, so empty text, signs and spaces fail before std::stoul could
    // throw. Nine digits give at most 999999999, which fits a 32-bit unsigned long; "100" passes,
    // while "101" is stopped by the limit below.
    bool digits = !s.empty() && s.size() <= 9;
    for (char ch : s) digits = digits && ch >= '0' && ch <= '9';
    const unsigned long n = digits ? std::stoul(s) : 0;
    if (!digits || n > MaxBarCount) {
        SUiLog(kLogToolkit, "SMultiProgressBar: ProgressBarNum '%s' is no bar count of 0 to %u. Window name is %s",
               text.c_str(), static_cast<unsigned>(MaxBarCount), getName().c_str());
        return;
    }
    SetProgressBarNum(static_cast<uint32_t>(n));
}

// Brings the groups to the wanted number by removing from or adding to the end. Group k sits at
// index k - 1, so the numbering stays without gaps. Going from 5 to 3 drops bars 5 and 4 and
// leaves 1 to 3 with their values.
void SMultiProgressBar::SetProgressBarNum(uint32_t count)
{
    if (count > MaxBarCount) return;
    if (count == m_BarCount) return;
    while (m_Groups.size() > count) {
        PropertyGroup& g = *m_Groups.back();
        // Unregistering comes before pop_back, which destroys the property objects.
        for (int i = 0; i < 6; ++i) removeProperty(g.At(i)->getName());
        // Erasing the stored values makes a bar that is added again later start from the defaults.
        // The names used as keys belong to the group, so this too must precede pop_back.
        m_BarImages.erase(g.image.getName());
        m_BarColours.erase(g.imageColour.getName());
        m_BarLeftImages.erase(g.leftImage.getName());
        m_BarLeftWidths.erase(g.leftWidth.getName());
        m_BarRightImages.erase(g.rightImage.getName());
        m_BarRightWidths.erase(g.rightWidth.getName());
        m_Groups.pop_back();
    }
    for (uint32_t k = static_cast<uint32_t>(m_Groups.size()) + 1; k <= count; ++k) {
        // Each group has its own heap allocation, so the property addresses registered below stay
        // valid when the vector grows.
        m_Groups.emplace_back(new PropertyGroup(k));
        for (int i = 0; i < 6; ++i) addProperty(m_Groups.back()->At(i));
    }
    invalidate();
    m_BarCount = count;
}

// Sets how many equal parts the value range is cut into, at most the number of bars made. With 3
// bars made, asking for 5 gives 3; before any are made the result is 0, which is drawn as one
// whole bar.
void SMultiProgressBar::SetCurBarNum(uint32_t count)
{
    if (count == m_BarsInUse) return;
    m_BarsInUse = count < m_BarCount ? count : m_BarCount;
    invalidate();
}

void SMultiProgressBar::SetNumberPosition(const UVector2& position)
{
    if (position == m_NumberPosition) return;
    m_NumberPosition = position;
    const Size& px = getPixelSize();
    // Each axis is a fraction of the widget's pixel size plus a pixel offset: scale 0.5 and offset
    // -10 on a width of 200 give 90.
    m_NumberPixelPosition = Vector2(position.d_x.d_scale * px.d_width + position.d_x.d_offset,
                                    position.d_y.d_scale * px.d_height + position.d_y.d_offset);
    invalidate();
}

// Sets the new value at once while the delayed layer stays behind. From rest it records the old
// value and begins the hold. A further change during the hold restarts the wait but keeps the
// first start value, so several quick drops shrink as one. A change during the shrink leaves its
// start and timer alone and moves just the target.
void SMultiProgressBar::SetDelayProgress(float progress)
{
    float v = progress;
    // Written as a negated test so that NaN also becomes 0.
    if (!(v >= 0)) v = 0;
    if (v > 1) v = 1;
    if (v == d_progress) return;
    if (m_DelayState == 1) {
        m_DelayTimer = 0;
    } else if (m_DelayState == 0) {
        // The old value has to be taken before setProgress below replaces it.
        m_DelayStart = d_progress;
        m_DelayTimer = 0;
        m_DelayState = 1;
    }
    setProgress(v);
}

// Drives the delay states: 0 is rest, 1 the hold for m_WaitTime, 2 the shrink for m_ShrinkTime.
void SMultiProgressBar::updateSelf(float elapsed)
{
    // The timed runs of the single bar do not advance here.
    ProgressBar::updateSelf(elapsed);
    if (m_DelayState == 1) {
        m_DelayTimer += elapsed;
        if (m_DelayTimer >= m_WaitTime) {
            // The shrink reuses the timer, so it must start again from zero.
            m_DelayTimer = 0;
            m_DelayState = 2;
        }
    } else if (m_DelayState == 2) {
        if (m_DelayTimer < m_ShrinkTime) {
            m_DelayTimer += elapsed;
            // The shrink needs a redraw per step; the hold needs none, as the delayed value does
            // not move. The step that passes m_ShrinkTime still redraws, which puts the layer at
            // its final value before the state returns to 0.
            invalidate();
        } else {
            m_DelayState = 0;
        }
    }
}

namespace {

// Absorbs float rounding at bar edges, so that a value meant to fill a bar exactly is not shown as
// an almost empty next bar.
const float kMultiBarTolerance = 0.005f;

// Takes whole bars off while more than the tolerance would remain; counts them.
float MultiBarCut(float value, float bar, uint32_t* taken)
{
    uint32_t n = 0;
    // With bars of 0.25, 0.6 goes to 0.35 and then 0.10, taking two. A value of 0.5 stops at 0.25
    // after one, because nothing would remain, and so shows as a full bar rather than an empty
    // one.
    while (value - bar > kMultiBarTolerance) {
        value -= bar;
        ++n;
    }
    if (taken) *taken = n;
    return value;
}

// With no bars in use the whole range counts as one bar, which also avoids a division by zero.
float MultiBarSize(uint32_t inUse) { return inUse ? 1.0f / static_cast<float>(inUse) : 1.0f; }

}  // namespace

// With 4 bars in use and a progress of 0.6, two whole bars come off and 0.10 remains, giving bar 3
// with a fill of 0.4. A progress of 0 gives bar 1 with a fill of 0.
void SMultiProgressBar::GetShownBar(uint32_t& bar, float& fill) const
{
    const float c = MultiBarSize(m_BarsInUse);
    uint32_t a = 0;
    const float b = MultiBarCut(d_progress, c, &a);
    bar = a + 1;
    fill = b / c;
}

float SMultiProgressBar::GetDelayedValue() const
{
    const float p = d_progress;
    switch (m_DelayState) {
    case 0: return p;
    case 1: return m_DelayStart;
    case 2:
        // A value that has risen above the start leaves nothing to shrink, so the layer follows it
        // directly.
        if (p > m_DelayStart || m_DelayTimer >= m_ShrinkTime) return p;
        // Linear from the old value to the current one: a start of 0.8, a progress of 0.4 and half
        // the shrink time gone give 0.6.
        return m_DelayStart - (m_DelayStart - p) * m_DelayTimer / m_ShrinkTime;
    default: return 0;
    }
}

// Draws from back to front: frame, delayed layer, shown bar, number. The delayed layer has to come
// before the bar so that only its part beyond the bar's fill stays visible.
void SMultiProgressBar::DoRender()
{
    WindowRenderer* wr = getWindowRenderer();
    if (!wr) return;
    const WidgetLookFeel* wlf = wr->getLookNFeel();
    if (!wlf) {
        SUiLog(kLogToolkit, "SMultiProgressBar::DoRender: wlf is null. ");
        return;
    }
    const float scale = getEffectiveScale();
    wlf->getStateImagery("Frame").render(*this, scale);

    const float c = MultiBarSize(m_BarsInUse);
    uint32_t bar = 1;
    float fill = 0;
    GetShownBar(bar, fill);
    float d = GetDelayedValue();
    // Reduces the delayed value to the shown bar. With 4 bars and bar 3 shown, its upper edge is
    // 0.75: a delayed 0.9 lies beyond it and fills the bar, while 0.7 is cut to 0.2 and gives a
    // fill of 0.8.
    if (d >= c * static_cast<float>(bar))
        d = c;
    else
        d = MultiBarCut(d, c, nullptr);
    DrawProgress(m_DelayLeftImage, m_DelayRightImage, m_DelayImage, m_DelayColour, m_DelayLeftWidth,
                 m_DelayRightWidth, d / c, scale, false);

    const String image = MultiBarName("ProgressImage", bar);
    const String col = MultiBarName("ProgressImageColor", bar);
    const String left = MultiBarName("ProgressLeftImage", bar);
    const String leftWidth = MultiBarName("ProgressLeftWidth", bar);
    const String right = MultiBarName("ProgressRightImage", bar);
    const String rightWidth = MultiBarName("ProgressRightWidht", bar);
    // Colour and widths are looked up directly because GetBarValue would return them as text. The
    // fallbacks match the ones it uses.
    auto colourIt = m_BarColours.find(col);
    auto lwIt = m_BarLeftWidths.find(leftWidth);
    auto rwIt = m_BarRightWidths.find(rightWidth);
    typedef SProgressBarValueProperty K;
    DrawProgress(GetBarValue(K::BarLeftImage, left), GetBarValue(K::BarRightImage, right), GetBarValue(K::BarImage, image),
                 colourIt == m_BarColours.end() ? colour(0xFF000000u) : colourIt->second,
                 lwIt == m_BarLeftWidths.end() ? 0.0f : lwIt->second,
                 rwIt == m_BarRightWidths.end() ? 0.0f : rwIt->second, fill, scale, false);

    Font* font = nullptr;
    // A font name that cannot be resolved raises an exception; it is caught here so that the bar
    // is still drawn, merely without its number. An unset name takes the system's default font.
    try {
        if (!m_NumberFont.empty())
            font = &FontManager::getSingleton().get(m_NumberFont);
        else if (System* sys = System::getSingletonPtr())
            font = sys->getDefaultFont();
    } catch (const Exception&) {
        font = nullptr;
    }
    GeometryBuffer* buffer = getGeometryBuffer();
    if (!font || !buffer) return;
    char text[16];
    std::snprintf(text, sizeof text, "x%u", bar);
    font->drawText(*buffer, String(text), m_NumberPixelPosition, nullptr, scale, ColourRect(colour(0xFFFFFFFFu)),
                   m_NumberSize, getGlyphType(), 0.0f, 1.0f, 1.0f, false, false);
}

// Draws one layer into the look's "ProgressArea": the area is first cut down to the filled part,
// then the middle, left and right images are placed against that rectangle. An image that does not
// resolve is left out and the others are still drawn.
void SMultiProgressBar::DrawProgress(const String& leftImage, const String& rightImage, const String& image,
                                     const colour& col, float leftWidth, float rightWidth, float fill, float scale,
                                     bool nativeSize)
{
    WindowRenderer* wr = getWindowRenderer();
    const WidgetLookFeel* wlf = wr ? wr->getLookNFeel() : nullptr;
    if (!wlf) {
        SUiLog(kLogToolkit, "SMultiProgressBar::DrawProgress: wlf is null. ");
        return;
    }
    GeometryBuffer* buffer = getGeometryBuffer();
    if (!buffer) return;
    const Rect area = wlf->getNamedArea("ProgressArea").getArea().getPixelRect(*this);
    bool vertical = false, reversed = false;
    GetFillDirection(vertical, reversed);
    Rect filled = area;
    // The filled part stays fixed at one end: the bottom for vertical, the left for horizontal,
    // and the opposite end when reversed. An area from x 10 to 110 with a fill of 0.4 covers 10 to
    // 50, or 70 to 110 reversed.
    if (vertical) {
        const float length = (area.d_bottom - area.d_top) * fill;
        if (reversed)
            filled.d_bottom = area.d_top + length;
        else
            filled.d_top = area.d_bottom - length;
    } else {
        const float length = (area.d_right - area.d_left) * fill;
        if (reversed)
            filled.d_left = area.d_right - length;
        else
            filled.d_right = area.d_left + length;
    }
    const ColourRect tint(col);
    const Image* left = PH::stringToImage(leftImage);
    if (const Image* middle = PH::stringToImage(image)) {
        Rect r = filled;
        // The middle begins where the left image ends, so the two do not overlap.
        if (left) r.d_left += leftWidth;
        // Keeps the corner but takes the image's own size in place of the filled one. Both calls
        // in DoRender pass false, so there the image spans the filled rectangle.
        if (nativeSize) r = Rect(r.d_left, r.d_top, r.d_left + middle->getWidth(), r.d_top + middle->getHeight());
        middle->draw(*buffer, r, &r, scale, tint, TopLeftToBottomRight, 0);
    }
    if (left)
        left->draw(*buffer, Rect(filled.d_left, filled.d_top, filled.d_left + leftWidth, filled.d_bottom), nullptr,
                   scale, tint, TopLeftToBottomRight, 0);
    if (const Image* right = PH::stringToImage(rightImage)) {
        // The right image marks the end of the fill at its own size, centred vertically and
        // without the tint. It starts rightWidth before the edge, so with an edge at 50, a width
        // of 8 and an image 20 wide it covers 42 to 62 and reaches past the fill.
        const float x = filled.d_right - rightWidth;
        const float y = (filled.d_top + filled.d_bottom) / 2 - right->getHeight() / 2;
        right->draw(*buffer, Rect(x, y, x + right->getWidth(), y + right->getHeight()), nullptr, scale,
                    ColourRect(colour(0xFFFFFFFFu)), TopLeftToBottomRight, 0);
    }
}

uint SMultiProgressBar::getMemoryUsage() const
{
    // The difference of the two sizes adds just the members this class has on top of SProgressBar;
    // the groups and map entries live on the heap and are added below.
    uint bytes = SProgressBar::getMemoryUsage() + static_cast<uint>(sizeof(SMultiProgressBar) - sizeof(SProgressBar));
    for (const auto& g : m_Groups) bytes += g->GetTotalSize();
    for (const auto& e : m_BarImages) bytes += e.first.getMemoryUsage() + e.second.getMemoryUsage();
    for (const auto& e : m_BarLeftImages) bytes += e.first.getMemoryUsage() + e.second.getMemoryUsage();
    for (const auto& e : m_BarRightImages) bytes += e.first.getMemoryUsage() + e.second.getMemoryUsage();
    for (const auto& e : m_BarColours) bytes += e.first.getMemoryUsage() + static_cast<uint>(sizeof(colour));
    for (const auto& e : m_BarLeftWidths) bytes += e.first.getMemoryUsage() + 4;
    for (const auto& e : m_BarRightWidths) bytes += e.first.getMemoryUsage() + 4;
    return bytes;
}

const char* const SFalMultiProgressBar::TypeName = "Theme/MultiProgressBar";

void SFalMultiProgressBar::render()
{
    // The cast gives null for a window of another class, and then nothing is drawn.
    if (SMultiProgressBar* bar = dynamic_cast<SMultiProgressBar*>(d_window)) bar->DoRender();
}

}  // namespace ZGUI
