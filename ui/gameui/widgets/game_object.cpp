// The item and skill slot, its properties and its renderer.
#include "ui/gameui/widgets/game_object.h"

#include <cstdio>
#include <cstring>

#include "ui/gameui/services/ui_logger.h"
#include "ui/gameui/widgets/cool_down_effect.h"
#include "zgui/exceptions.h"
#include "zgui/font.h"
#include "zgui/image.h"
#include "zgui/renderer.h"
#include "zgui/system.h"
#include "zgui/widget_look_feel.h"

namespace ZGUI {

namespace {

// Keeps the state of an icon slot window and draws it. Setters and input handlers change fields
// and mostly ask for a redraw; render() then picks one of six draw functions by object type.
// updateSelf() advances the timer, and the draw functions divide pass time by total time to get
// the progress of the dark overlay. The object and colour images live in properties rather than in
// fields, so they are reached by property name.
String SlotCountFormatToString(int format)
{
    if (format == SGameObject::CountLeft) return "left";
    if (format == SGameObject::CountRight) return "right";
    return "center";
}

// Any text but "left" and "right", the empty one included, gives centre, so reading a layout
// cannot fail here.
int SlotCountFormatFromString(const String& text)
{
    if (text == "left") return SGameObject::CountLeft;
    if (text == "right") return SGameObject::CountRight;
    return SGameObject::CountCentre;
}

// A number outside 0..5 is dropped and the slot keeps its type. The range matches the six entries
// of SFalGameObject::m_Ops, so a new type must extend both. SetObjType() itself stores any number,
// which is why render() tests the range again.
void SlotSetType(SGameObject* w, const String& v)
{
    const int type = PropertyHelper::stringToInt(v);
    if (type >= 0 && type <= 5) w->SetObjType(type);
}

}  // namespace

ZGUI_ELEMENT_PROPERTY(SGameObjectProperties, SGameObjectType, SGameObject, "GameObjectType", "", "int", "0", true,
                      false, w ? PropertyHelper::intToString(w->GetObjType()) : String("0"), SlotSetType(w, v))
ZGUI_ELEMENT_PROPERTY(SGameObjectProperties, SCountBackground, SGameObject, "SCountBackground",
                      "Background of count text,", "image", "", true, false,
                      PropertyHelper::imageHashIdToString(w->GetCountBackground()),
                      w->SetCountBackground(PropertyHelper::stringToImageHashId(v)))
ZGUI_ELEMENT_PROPERTY(SGameObjectProperties, SCountPosition, SGameObject, "SCountPosition", "", "vector2",
                      "x:0, y:0", true, false, PropertyHelper::pointToString(w->GetCountPosition()),
                      w->SetCountPosition(PropertyHelper::stringToPoint(v)))
ZGUI_ELEMENT_PROPERTY(SGameObjectProperties, SCountHorzFormat, SGameObject, "SCountHorzFormat", "", "string",
                      "center", true, false, SlotCountFormatToString(w->GetCountHFormat()),
                      w->SetCountHFormat(SlotCountFormatFromString(v)))

ClassPropertyTable& SGameObject::Initializer()
{
    // The table holds the addresses of these objects, so they are static like it and are shared by
    // all slots.
    static SGameObjectProperties::SGameObjectType type;
    static SGameObjectProperties::SCountBackground background;
    static SGameObjectProperties::SCountPosition position;
    static SGameObjectProperties::SCountHorzFormat format;
    static ClassPropertyTable table{&type, &background, &position, &format};
    return table;
}

SGameObject::SGameObject(const String& type, const String& name) : Window(type, name)
{
    // Half the width and half the height: a scaled slot grows about its centre instead of a
    // corner.
    setScalePivot(UVector2(UDim(0.5f, 0), UDim(0.5f, 0)));
}

// render() chooses its draw function by this result, so the -1 for a foreign class type makes such
// a window draw nothing and log at each draw.
int SGameObject::GetObjType() const
{
    // The class type: a scheme-mapped slot keeps it under its mapped name.
    if (getClassType() != WidgetTypeName) {
        SUiLog(kLogToolkit, "wrong type of gameobject, name is: %s", getName().c_str());
        return -1;
    }
    return m_ObjType;
}

void SGameObject::SetObjID(uint32_t id)
{
    if (id == m_ObjId) return;
    m_ObjId = id;
    // A nonzero id counts as filling the slot, so the next Clear() may shrink a buff slot again.
    // Id 0 is stored but leaves the mark alone.
    if (id) m_Emptied = false;
}

void SGameObject::SetCount(int count)
{
    if (count == m_Count) return;
    m_Count = count;
    invalidate();
}

void SGameObject::SetLookProperty(const char* name, const String& value)
{
    if (findProperty(name)) setProperty(name, value);
}

void SGameObject::Clear()
{
    WindowEventArgs args(this);
    // Fired before anything is reset, so a handler can still read the type, id and count that are
    // about to go.
    fireWindowEvent(EventCleared, args);
    // Must run before m_ObjType is zeroed below. A filled buff slot with a height offset of 60
    // shrinks to 40; if it is cleared again before an id, image or timer fills it, m_Emptied keeps
    // it at 40. Only the pixel offset changes, the relative part of the height stays.
    if (m_ObjType == 1 && !m_Emptied) {
        const UVector2 size = getSize();
        setSize(UVector2(size.d_x, UDim(size.d_y.d_scale, size.d_y.d_offset - 20)));
    }
    m_Emptied = true;
    // Goes through the checked setter, so a look without these properties can be cleared too.
    SetLookProperty("ColorImage", String());
    SetLookProperty("ObjImage", String());
    invalidate();
    m_State = StateNormal;
    m_ObjType = 0;
    m_Count = 0;
    m_TotalTime = 0;
    m_ObjId = 0;
    // Dropped directly and not through EndCoolDown(), so a timer cut short by a clear does not
    // fire EventTimerEnded.
    m_CoolingDown = false;
    // A cleared slot holds -1 here while a newly built one holds 0, so neither value alone marks
    // an empty slot.
    m_Genre = m_Detail = m_Particular = m_Level = -1;
    m_Group = -1;
    m_PassTime = 0;
    m_Locked = false;
    setAnsiTooltipText("");
    setAnsiText("");
    invalidate();
}

void SGameObject::SetObjImage(const String& image)
{
    setProperty("ObjImage", image);
    if (!image.empty()) m_Emptied = false;
    invalidate();
}

String SGameObject::GetObjImage() const { return getProperty("ObjImage"); }

void SGameObject::SetColorImage(const String& image)
{
    setProperty("ColorImage", image);
    invalidate();
}

String SGameObject::GetColorImage() const { return getProperty("ColorImage"); }

// The input handlers neither enter nor leave StateScripted: once set here, it lasts until another
// SetState() or a Clear().
void SGameObject::SetState(int state)
{
    m_State = state;
    invalidate();
}

// Restarts from zero even while a timer runs, without an end event for the old one. No redraw is
// requested here; the next updateSelf() does that.
void SGameObject::StartCoolDown(float totalTime, uint32_t common)
{
    m_TotalTime = totalTime;
    m_CoolingDown = true;
    m_CommonCD = common != 0;
    m_PassTime = 0;
    m_Emptied = false;
}

void SGameObject::StartBuffTimer(float totalTime)
{
    m_TotalTime = totalTime;
    m_CoolingDown = true;
    m_PassTime = 0;
    m_Emptied = false;
}

void SGameObject::EndCoolDown()
{
    // Makes the end event fire once per timer. The flags are cleared before the event, so a
    // handler may start a new timer and it is not cancelled on return.
    if (!m_CoolingDown) return;
    m_CoolingDown = false;
    m_CommonCD = false;
    invalidate();
    onCoolDownEnded();
}

void SGameObject::onCoolDownEnded()
{
    WindowEventArgs args(this);
    fireWindowEvent(EventTimerEnded, args);
    invalidate();
}

void SGameObject::SetPassTime(float t)
{
    if (t == m_PassTime) return;
    m_PassTime = t;
    invalidate();
}

void SGameObject::Lock()
{
    if (m_Locked) return;
    m_Locked = true;
    invalidate();
}

void SGameObject::Unlock()
{
    if (!m_Locked) return;
    m_Locked = false;
    invalidate();
}

void SGameObject::SetCountPosition(const Vector2& p)
{
    if (p.d_x == m_CountPosition.d_x && p.d_y == m_CountPosition.d_y) return;
    m_CountPosition = p;
    invalidate();
}

void SGameObject::SetCountBackground(const ImageHashId& id)
{
    if (id == m_CountBackground) return;
    m_CountBackground = id;
    invalidate();
}

ImageHashId SGameObject::GetObjImageValue() const
{
    // The cast gives null both for a missing property and for one that does not hold an image, and
    // both read as the pair of zeros that means no image.
    const PropertyImageTmpl* def = dynamic_cast<const PropertyImageTmpl*>(findProperty("ObjImage"));
    return def ? def->getNativeValue(this) : ImageHashId{0, 0};
}

bool SGameObject::HasObjImage() const
{
    const ImageHashId id = GetObjImageValue();
    // Both halves must be set; a pair with one zero hash counts as no image.
    return id.d_imagesetHash != 0 && id.d_imageHash != 0;
}

void SGameObject::updateSelf(float elapsed)
{
    Window::updateSelf(elapsed);
    if (!m_CoolingDown) return;
    // The test comes before the step: the timer ends one update after passing its total.
    if (m_PassTime > m_TotalTime) {
        EndCoolDown();
        return;
    }
    // With a total of 1.0 and steps of 0.5, pass time goes 0.5, 1.0, 1.5, and the fourth update
    // ends the timer. Pass time can thus exceed the total while the slot is still cooling down.
    m_PassTime += elapsed;
    invalidate();
}

uint SGameObject::getMemoryUsage() const
{
    // The base has already counted its own part, so only the fields added by this class are added.
    return Window::getMemoryUsage() + static_cast<uint>(sizeof(SGameObject) - sizeof(Window));
}

void SGameObject::Press()
{
    // A slot refused here never becomes pressed, so the matching Release() does nothing either.
    if (m_State == StateScripted || !m_CanDrag || m_Locked) return;
    m_State = StatePressed;
    invalidate();
}

void SGameObject::Release(const Vector2& position)
{
    if (m_State != StatePressed) return;
    // Back to normal first, because HoverTest() can only raise the state to hover and never lowers
    // it.
    m_State = StateNormal;
    HoverTest(position);
    invalidate();
}

void SGameObject::HoverTest(const Vector2& position)
{
    const int before = m_State;
    // A window holding the capture takes precedence over the one under the pointer, so a slot
    // cannot light up while another window is capturing.
    Window* target = getCaptureWindow();
    if (!target)
        if (System* sys = System::getSingletonPtr()) target = sys->getTargetWindow(position, false);
    if (target == this && isHit(position, false)) m_State = StateHover;
    if (m_State != before) invalidate();
}

void SGameObject::onMouseButtonDown(MouseEventArgs& e)
{
    // Tested before the base handler, so a disabled slot passes neither press nor release on to
    // it. Moves and leaves do reach the base.
    if (isDisabled()) return;
    Window::onMouseButtonDown(e);
    Press();
}

void SGameObject::onMouseButtonUp(MouseEventArgs& e)
{
    if (isDisabled()) return;
    Window::onMouseButtonUp(e);
    Release(e.position);
}

void SGameObject::onMouseMove(MouseEventArgs& e)
{
    Window::onMouseMove(e);
    if (!isDisabled() && m_State == StateNormal) HoverTest(e.position);
}

void SGameObject::onMouseLeaves(MouseEventArgs& e)
{
    Window::onMouseLeaves(e);
    // Only hover ends here. A pressed slot stays pressed when the pointer leaves, until Release()
    // decides by the release position.
    if (m_State != StateHover) return;
    m_State = StateNormal;
    invalidate();
}

// Touch shares Press(), Release() and HoverTest() with the mouse, so a change to the press rules
// belongs in those.
void SGameObject::onTouchDown(TouchEventArgs& e)
{
    if (isDisabled()) return;
    Window::onTouchDown(e);
    Press();
}

void SGameObject::onTouchUp(TouchEventArgs& e)
{
    if (isDisabled()) return;
    Window::onTouchUp(e);
    Release(e.position);
}

void SGameObject::onTouchMove(TouchEventArgs& e)
{
    Window::onTouchMove(e);
    if (!isDisabled() && m_State == StateNormal) HoverTest(e.position);
}

// ---- renderer ------------------------------------------------------------------------------

const char* const SFalGameObject::TypeName = "Theme/GameObject";

SFalGameObject::SFalGameObject(const String& type) : WindowRenderer(type, "GameObject")
{
    // The index is the object type, so the order is fixed. Types 2 and 5 share the item drawing.
    m_Ops[0] = &SFalGameObject::RenderIdle;
    m_Ops[1] = &SFalGameObject::RenderBuff;
    m_Ops[2] = &SFalGameObject::RenderItem;
    m_Ops[3] = &SFalGameObject::RenderLooklessBuff;
    m_Ops[4] = &SFalGameObject::RenderSkill;
    m_Ops[5] = &SFalGameObject::RenderItem;
}

void SFalGameObject::render()
{
    SGameObject* slot = dynamic_cast<SGameObject*>(d_window);
    if (!slot) return;
    const int type = slot->SGameObject::GetObjType();
    // Guards the array index: GetObjType() may return -1, and SetObjType() accepts numbers beyond
    // 5.
    if (type < 0 || type > 5) return;
    (this->*m_Ops[type])(*slot);
}

const WidgetLookFeel* SFalGameObject::LookOrLog(const char* op) const
{
    const WidgetLookFeel* wlf = getLookNFeel();
    if (!wlf) SUiLog(kLogToolkit, "SFalGameObject::%s: wlf is null. ", op);
    return wlf;
}

namespace {

Rect SlotObjArea(const WidgetLookFeel& wlf, const Window& w) { return wlf.getNamedArea("ObjArea").getArea().getPixelRect(w); }

// Overlays take final positions: scaled as the images' positions are.
Rect SlotScaled(const Rect& r, float s) { return Rect(r.d_left * s, r.d_top * s, r.d_right * s, r.d_bottom * s); }

}  // namespace

void SFalGameObject::RenderObject(SGameObject& slot, const char* op)
{
    const WidgetLookFeel* wlf = LookOrLog(op);
    if (!wlf) return;
    // An enabled slot without an object image also uses the "Disabled" imagery.
    const bool enabled = !slot.isDisabled() && slot.HasObjImage();
    wlf->getStateImagery(enabled ? "Enabled" : "Disabled").render(slot, slot.getEffectiveScale());
}

void SFalGameObject::RenderIdle(SGameObject& slot)
{
    const WidgetLookFeel* wlf = LookOrLog("RenderIdle");
    if (!wlf) return;
    // Drawn first so that the object imagery lies over it.
    wlf->getStateImagery("Idle").render(slot, slot.getEffectiveScale());
    RenderObject(slot, "RenderObject");
}

void SFalGameObject::RenderBuffImage(SGameObject& slot, const Rect& area)
{
    GeometryBuffer* buffer = slot.getGeometryBuffer();
    if (!buffer) return;
    const float scale = slot.getEffectiveScale();
    if (const Image* image = PropertyHelper::imageHashIdToImage(slot.GetObjImageValue()))
        image->draw(*buffer, area, nullptr, scale, ColourRect(colour(0xFFFFFFFFu)), TopLeftToBottomRight, 0);
    // A timer never started (total 0) has no ratio to show.
    if (!(slot.GetTotalTime() > 0)) return;
    // One effect object serves every buff slot; area, colour and ratio are passed in at each draw.
    // The overlay depends on the total time and not on the running flag, so it stays after
    // EndCoolDown() for as long as the total is kept.
    static SElapseEffect s_Elapse;
    // The image gets the plain area and the scale separately, while the overlay needs the product:
    // an edge at 40 with scale 1.5 is passed as 60.
    s_Elapse.Render(*buffer, SlotScaled(area, scale), colour(OverlayColour), slot.GetPassTime() / slot.GetTotalTime());
}

void SFalGameObject::RenderBuff(SGameObject& slot)
{
    const WidgetLookFeel* wlf = LookOrLog("RenderBuff");
    if (!wlf) return;
    RenderBuffImage(slot, SlotObjArea(*wlf, slot));
}

void SFalGameObject::RenderLooklessBuff(SGameObject& slot)
{
    // Without a look there is no "ObjArea", so the whole window is the image area.
    const Size& size = slot.getPixelSize();
    RenderBuffImage(slot, Rect(0, 0, size.d_width, size.d_height));
}

void SFalGameObject::RenderItem(SGameObject& slot)
{
    const WidgetLookFeel* wlf = LookOrLog("RenderItem");
    if (!wlf) return;
    RenderObject(slot, "RenderObject");
    GeometryBuffer* buffer = slot.getGeometryBuffer();
    if (buffer && slot.IsCoolingDown()) {
        static SCoolDownEffect s_CoolDown;
        float ratio = slot.GetPassTime() / slot.GetTotalTime();
        // Needed because pass time overruns the total before the timer ends: 1.5 of 1.0 would give
        // 1.5.
        if (ratio > 1) ratio = 1;
        s_CoolDown.Render(*buffer, SlotScaled(SlotObjArea(*wlf, slot), slot.getEffectiveScale()), colour(OverlayColour), ratio);
    }
    // Counts of 0 and 1 show no number. Drawn last so that the digits lie over the overlay.
    if (slot.GetCount() >= 2) RenderCount(slot);
}

// Draws no cooldown overlay, even while the slot's timer runs.
void SFalGameObject::RenderSkill(SGameObject& slot)
{
    const WidgetLookFeel* wlf = LookOrLog("RenderSkill");
    if (!wlf) return;
    RenderObject(slot, "RenderObject");
    if (slot.GetCount() >= 2) RenderCount(slot);
}

void SFalGameObject::RenderCount(SGameObject& slot)
{
    GeometryBuffer* buffer = slot.getGeometryBuffer();
    const Font* font = slot.getFont();
    if (!buffer || !font) return;
    // The longest int, -2147483648, needs 11 characters and the terminator, so 16 is enough.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", slot.GetCount());
    const String text(digits);
    const uint8_t size = slot.getFontSize();
    const int glyph = slot.getGlyphType();
    const float scale = slot.getEffectiveScale();
    const float width = font->getTextExtent(text, size, glyph);
    const float height = font->getFontHeight(size, glyph);
    const Vector2& at = slot.GetCountPosition();
    // The count position is the text's left edge, right edge or centre. At 40 with a text 12 wide,
    // x becomes 40, 28 or 34.
    float x = at.d_x;
    if (slot.GetCountHFormat() == SGameObject::CountRight)
        x -= width;
    else if (slot.GetCountHFormat() == SGameObject::CountCentre)
        x -= width / 2;
    const ColourRect white(colour(0xFFFFFFFFu));
    if (const Image* back = PropertyHelper::imageHashIdToImage(slot.GetCountBackground())) {
        // The background follows the middle of the text whatever the format: x 28 and width 12
        // give 34, so an image 20 wide spans 24 to 44. It is drawn before the digits to lie
        // beneath them.
        const float cx = x + width / 2;
        const Rect r(cx - back->getWidth() / 2, at.d_y - back->getHeight() / 2, cx + back->getWidth() / 2,
                     at.d_y + back->getHeight() / 2);
        back->draw(*buffer, r, nullptr, scale, white, TopLeftToBottomRight, 0);
    }
    // Raised by half the line height, so the count position is the vertical middle of the digits,
    // as it is for the background.
    font->drawText(*buffer, text, Point(x, at.d_y - height / 2), nullptr, scale, white, size, glyph);
}

}  // namespace ZGUI
