// What a window carries beside its area and text: UI effects placed in its geometry, the sounds
// it asks the System to play, and its tooltip. All of it lives in a record made on first use.
#include "zgui/window.h"

#include "zgui/coord_converter.h"
#include "zgui/imageset_manager.h"
#include "zgui/property_helper.h"
#include "zgui/renderer.h"
#include "zgui/system.h"
#include "zgui/widgets.h"
#include "zgui/window_manager.h"
#include "zgui/window_ui_effect_properties.h"
#include "zgui/xml_serializer.h"
#include "toolkit_shared.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <vector>

namespace ZGUI {

// One effect slot of a window. The four properties are the slot's named access points and carry
// its zero-based index; the other members are its state. The handle refers to an effect held by
// the System and is the invalid value while none exists, which is how refreshUIEffectPlacement
// knows that it must create one.
struct Window::UIEffectRecord {
    UIEffectRecord(const String& effectProp, const String& positionProp, const String& onceProp,
                   const String& scaleProp, const String& effectName, uint index)
        : effectProperty(effectProp, index),
          positionProperty(positionProp, index),
          onceProperty(onceProp, index),
          scaleProperty(scaleProp, index),
          effect(effectName) {
        System* sys = System::getSingletonPtr();
        handle = sys ? sys->getInvalidUIEffectHandle() : -1;
    }

    WindowProperties::UIEffect effectProperty;
    WindowProperties::UIEffectPosition positionProperty;
    WindowProperties::PlayUIEffectOnce onceProperty;
    WindowProperties::UIEffectScale scaleProperty;
    UVector2 position;
    String effect;
    int handle;
    float scale = 1;
    bool playOnce = false;
    // Set once the effect has been placed. For a play-once effect this keeps
    // refreshUIEffectPlacement from placing it again until setPlayUIEffect or a stop clears the
    // flag.
    bool drawn = false;
    // Records the request to play, not the existence of a handle: removeUIEffectsOfSubtree drops
    // handles but leaves this set, so the effect can be made anew.
    bool playing = false;
};

struct Window::FaceRecord {
    String shownSound;
    String hiddenSound;
    String clickedSound;
    String entersSound;
    String tooltipText;
    Window* customTooltip = nullptr;
    // True when this window must destroy customTooltip on replacing it. It is cleared whenever the
    // pointer is cleared.
    bool ownsCustomTooltip = false;
    bool inheritsTooltipText = true;
    ImageRef mouseCursor;
    // Tells "no cursor chosen" from "a null cursor chosen": only when this is true may
    // getMouseCursor fall back to the System's default.
    bool defaultMouseCursor = true;
    // The window's property set points at each record's properties: records never move.
    std::deque<UIEffectRecord> effects;
};

namespace {

using ToolkitShared::emptyString;
System* sys() { return System::getSingletonPtr(); }
// Without a System there is no one to ask for the invalid value, so -1 stands in for it.
int invalidHandle() { return sys() ? sys()->getInvalidUIEffectHandle() : -1; }
void removeEffect(int handle) {
    if (sys()) sys()->removeUIEffect(handle);
}
// The windows that have a custom tooltip: a script may destroy a tooltip window, or hand one to
// several windows, and each holder must let go of it when it goes.
std::vector<Window*>& tooltipHolders() {
    static std::vector<Window*> holders;
    return holders;
}
// Adds or removes a window without making duplicates, so repeated calls are harmless. A listed
// window must have a face record, because releaseTooltipOnDestroy reads d_face of each entry
// unchecked.
void noteTooltipHolder(Window* window, bool holds) {
    std::vector<Window*>& holders = tooltipHolders();
    auto it = std::find(holders.begin(), holders.end(), window);
    if (holds && it == holders.end()) holders.push_back(window);
    if (!holds && it != holders.end()) holders.erase(it);
}
}  // namespace

// Setters come through here and so create the record, while getters test d_face and answer with
// defaults. The AF_HasFace bit is kept in step with the pointer here and in freeFaceRecord.
Window::FaceRecord& Window::checkFaceProperty() {
    if (!d_face) {
        d_face = new FaceRecord();
        d_actionFlags |= (1u << AF_HasFace);
    }
    return *d_face;
}

// The common bounds check for the effect methods: null means no face record or an index past the
// end. With two effects, indices 0 and 1 are valid and 2 gives null.
Window::UIEffectRecord* Window::uiEffectRecord(uint index) const {
    return d_face && index < d_face->effects.size() ? &d_face->effects[index] : nullptr;
}

void Window::freeFaceRecord() {
    if (!d_face) return;
    // The window must leave the holder list while d_face still exists, since entries in that list
    // are dereferenced through it.
    noteTooltipHolder(this, false);
    while (!d_face->effects.empty()) {
        UIEffectRecord& r = d_face->effects.front();
        removeEffect(r.handle);
        // The property set holds pointers into the record, so all four must be taken out before
        // pop_front destroys them.
        for (const Property* p : {static_cast<const Property*>(&r.effectProperty),
                                  static_cast<const Property*>(&r.positionProperty),
                                  static_cast<const Property*>(&r.onceProperty),
                                  static_cast<const Property*>(&r.scaleProperty)})
            removeProperty(p->getName());
        d_face->effects.pop_front();
    }
    // This does not destroy an owned tooltip window; the ownership flag goes with the record.
    // destroyOwnedTooltip can only act while the record is still there.
    delete d_face;
    d_face = nullptr;
    d_actionFlags &= ~(1u << AF_HasFace);
}

// ---- UI effects ------------------------------------------------------------------------------------

void Window::setUIEffectNumber(uint n) {
    // A count above the limit is refused as a whole: it is logged and the present effects stay as
    // they are, with no clamping to the maximum.
    if (n > MaxUIEffectNumber) {
        // The fixed words take 67 characters and two 32-bit numbers at most 20, so 88 bytes with
        // the terminator fit. The window name has no such bound and is therefore appended as a
        // String.
        char text[96];
        std::snprintf(text, sizeof(text), "Window::setUIEffectNumber: %u UI effects are beyond %u. Window name is ", n,
                      MaxUIEffectNumber);
        if (sys()) sys()->logEvent(String(text) + getName());
        return;
    }
    FaceRecord& face = checkFaceProperty();
    while (face.effects.size() < n) {
        const uint i = uint(face.effects.size());
        char num[16];
        // Property names count from 1 while indices count from 0. Growing from one effect to three
        // adds index 1 as "UIEffect2" and index 2 as "UIEffect3".
        std::snprintf(num, sizeof(num), "%u", i + 1);
        face.effects.emplace_back(String("UIEffect") + num, String("UIEffectPositioin") + num,
                                  String("PlayUIEffectOnce") + num, String("UIEffectScale") + num, String(), i);
        // Properties are registered only after the record is in the deque, because the set keeps
        // their addresses. Adding or removing at the ends of a deque leaves the other elements
        // where they are.
        UIEffectRecord& r = face.effects.back();
        addProperty(&r.effectProperty);
        addProperty(&r.positionProperty);
        addProperty(&r.onceProperty);
        addProperty(&r.scaleProperty);
        setUIEffect(i, String());
    }
    // Shrinking drops the highest indices first, so the remaining effects keep their index and
    // property names.
    while (face.effects.size() > n) {
        UIEffectRecord& r = face.effects.back();
        removeEffect(r.handle);
        removeProperty(r.effectProperty.getName());
        removeProperty(r.positionProperty.getName());
        removeProperty(r.onceProperty.getName());
        removeProperty(r.scaleProperty.getName());
        face.effects.pop_back();
        invalidate();
    }
}

uint Window::getUIEffectNumber() const { return d_face ? uint(d_face->effects.size()) : 0; }

// Setting the same name again changes nothing. A new name drops the old handle, so a later
// refreshUIEffectPlacement can create the effect under the new name.
void Window::setUIEffect(uint index, const String& name) {
    UIEffectRecord* r = uiEffectRecord(index);
    if (!r || r->effect == name) return;
    removeEffect(r->handle);
    r->handle = invalidHandle();
    r->effect = name;
    // A new name also resets the scale to the system scale, so a scale of one's own has to be set
    // after the name, not before it.
    r->scale = sys() ? sys()->getSystemScale() : 1.0f;
    invalidate();
}

String Window::getUIEffect(uint index) const {
    const UIEffectRecord* r = uiEffectRecord(index);
    return r ? r->effect : String();
}

void Window::setUIEffectPosition(uint index, const UVector2& position) {
    if (UIEffectRecord* r = uiEffectRecord(index)) r->position = position;
}

void Window::setUIEffectPosition(uint index, float xScale, float xOffset, float yScale, float yOffset) {
    setUIEffectPosition(index, UVector2(UDim(xScale, xOffset), UDim(yScale, yOffset)));
}

UVector2 Window::getUIEffectPosition(uint index) const {
    const UIEffectRecord* r = uiEffectRecord(index);
    return r ? r->position : UVector2();
}

void Window::setUIEffectScale(uint index, float scale) {
    if (UIEffectRecord* r = uiEffectRecord(index)) r->scale = scale;
}

float Window::getUIEffectScale(uint index) const {
    const UIEffectRecord* r = uiEffectRecord(index);
    return r ? r->scale : 1.0f;
}

void Window::setPlayUIEffectOnce(uint index, bool once) {
    UIEffectRecord* r = uiEffectRecord(index);
    if (!r || r->playOnce == once) return;
    // The play-once flag is handed over when the effect is created, so an existing effect is
    // dropped and has to be created again with the new setting.
    removeEffect(r->handle);
    r->handle = invalidHandle();
    r->playOnce = once;
}

bool Window::isPlayUIEffectOnce(uint index) const {
    const UIEffectRecord* r = uiEffectRecord(index);
    return r && r->playOnce;
}

bool Window::isUIEffectPlaying(uint index) const {
    const UIEffectRecord* r = uiEffectRecord(index);
    return r && r->playing;
}

int Window::getUIEffectHandle(uint index) const {
    const UIEffectRecord* r = uiEffectRecord(index);
    return r ? r->handle : invalidHandle();
}

// Starting only marks the slot and asks for a redraw; the effect itself is created in
// refreshUIEffectPlacement, where its screen position is known.
void Window::setPlayUIEffect(bool play, uint index) {
    if (!play) {
        stopUIEffect(index);
        return;
    }
    UIEffectRecord* r = uiEffectRecord(index);
    if (!r) return;
    // Cleared even if the slot is already playing, so that a play-once effect can be placed once
    // more.
    r->drawn = false;
    if (r->playing) return;
    r->playing = true;
    if (sys()) sys()->setUIEffectVisible(r->handle, isVisible() && !d_surface);
    invalidate();
}

void Window::stopUIEffect(uint index) {
    UIEffectRecord* r = uiEffectRecord(index);
    if (!r) return;
    removeEffect(r->handle);
    r->handle = invalidHandle();
    r->drawn = false;
    r->playing = false;
    invalidate();
}

void Window::stopAllUIEffect() {
    if (!d_face) return;
    for (UIEffectRecord& r : d_face->effects) {
        removeEffect(r.handle);
        r.handle = invalidHandle();
        r.drawn = false;
        r.playing = false;
    }
    invalidate();
}

// Drops the handles of this window and all its descendants but keeps playing and drawn. The dirty
// marks call for a new placement, which creates the effects that are still due.
void Window::removeUIEffectsOfSubtree() {
    if (d_face) {
        for (UIEffectRecord& r : d_face->effects) {
            removeEffect(r.handle);
            r.handle = invalidHandle();
        }
    }
    setFlag(WF_UIEffectsDirty, true);
    markSubtreeDirty();
    for (Window* child : d_children) child->removeUIEffectsOfSubtree();
}

void Window::refreshUIEffectPlacement() {
    // Returns before the flag is cleared, so a window with a surface stays marked as dirty.
    if (d_surface) return;
    if (d_face && !d_face->effects.empty()) {
        if (d_geometry) d_geometry->clearUIEffects();
        System* s = sys();
        for (UIEffectRecord& r : d_face->effects) {
            // Skips slots that were not started and play-once effects that have had their
            // placement. Looping effects go through on every call, and so follow the window when
            // it moves.
            if (!r.playing || (r.playOnce && r.drawn)) continue;
            const Vector2 local(r.position.d_x.asAbsolute(d_pixelSize.d_width),
                                r.position.d_y.asAbsolute(d_pixelSize.d_height));
            // The position is first resolved against the window's pixel size, then turned into
            // screen coordinates, which the System's create and attach calls receive.
            const Vector2 p = CoordConverter::windowToScreen(*this, local);
            if (!s) continue;
            // Creation waits until the first placement. Later calls find a valid handle and just
            // attach and scale the same effect again.
            if (r.handle == s->getInvalidUIEffectHandle())
                r.handle = s->createUIEffect(r.effect.c_str(), r.playOnce, &p);
            s->attachUIEffect(r.handle, p.d_x, p.d_y, r.playOnce, this);
            // The window's scale and the effect's own multiply: a window at 0.5 with an effect at
            // 2 passes 1.
            s->setUIEffectScale(r.handle, d_scale * r.scale);
            r.drawn = true;
        }
    }
    setFlag(WF_UIEffectsDirty, false);
}

void Window::writeUIEffectsXML(XMLSerializer& xml_stream) const {
    if (!d_face) return;
    for (const UIEffectRecord& r : d_face->effects) {
        // The name is written before the scale because setUIEffect resets the scale. Reading the
        // properties back in this order keeps the written scale.
        for (const Property* p : {static_cast<const Property*>(&r.effectProperty),
                                  static_cast<const Property*>(&r.positionProperty),
                                  static_cast<const Property*>(&r.scaleProperty)}) {
            if (isPropertyAtDefault(p) || !p->isWriteXML()) continue;
            const String value = p->get(this);
            xml_stream.openTag("Property").attribute("Name", p->getName());
            // XML parsers turn a raw line break inside an attribute into a space, so a value with
            // several lines is written as element text.
            if (value.find(utf32('\n')) != String::npos)
                xml_stream.text(value);
            else
                xml_stream.attribute("Value", value);
            xml_stream.closeTag();
        }
    }
}

// ---- sounds --------------------------------------------------------------------------------------------

void Window::setShownSoundEffect(const String& name) { checkFaceProperty().shownSound = name; }
void Window::setHidenSoundEffect(const String& name) { checkFaceProperty().hiddenSound = name; }
void Window::setClickedSound(const String& name) { checkFaceProperty().clickedSound = name; }
void Window::setEntersSound(const String& name) { checkFaceProperty().entersSound = name; }

namespace {
}  // namespace

// Returns a reference into the face record, valid only until freeFaceRecord deletes it. Without a
// record it refers to the shared empty string.
const String& Window::getShownSoundEffect() const { return d_face ? d_face->shownSound : emptyString(); }
const String& Window::getHidenSoundEffect() const { return d_face ? d_face->hiddenSound : emptyString(); }
const String& Window::getClickedSound() const { return d_face ? d_face->clickedSound : emptyString(); }
const String& Window::getEntersSound() const { return d_face ? d_face->entersSound : emptyString(); }

void Window::playFaceSound(FaceSound which) const {
    if (!d_face || !sys()) return;
    // The order must match the values of FaceSound, which is used as the index without a check.
    const String* names[] = {&d_face->shownSound, &d_face->hiddenSound, &d_face->clickedSound, &d_face->entersSound};
    sys()->playSound(*names[which]);
}

// A null image counts as a choice too: getMouseCursor then returns null and does not fall back to
// the default.
void Window::setMouseCursor(const Image* image) {
    FaceRecord& face = checkFaceProperty();
    face.mouseCursor = image;
    face.defaultMouseCursor = false;
}

void Window::setMouseCursor(MouseCursorKind cursor) {
    FaceRecord& face = checkFaceProperty();
    face.mouseCursor = nullptr;
    // Any kind other than DefaultMouseCursor leaves a null image with the fallback switched off,
    // so getMouseCursor returns null for it.
    face.defaultMouseCursor = cursor == DefaultMouseCursor;
}

void Window::setMouseCursor(const String& imageset, const String& image_name) {
    setMouseCursor(ImagesetManager::getSingleton().get(imageset).getImage(image_name));
}

const Image* Window::getMouseCursor(bool useDefault) const {
    if (d_face && !d_face->defaultMouseCursor) return d_face->mouseCursor;
    return useDefault && sys() ? sys()->getDefaultMouseCursor() : nullptr;
}

// ---- tooltips -------------------------------------------------------------------------------------------

Window* Window::getTooltip() const {
    if (d_face && d_face->customTooltip) return d_face->customTooltip;
    return sys() ? sys()->getDefaultTooltip() : nullptr;
}

Window* Window::getOwnTooltip() const { return d_face ? d_face->customTooltip : nullptr; }

bool Window::isUsingDefaultTooltip() const { return !d_face || !d_face->customTooltip; }

// Does nothing for a tooltip the window does not own. The pointer, the flag and the list entry are
// cleared before destroyWindow, so whatever the destruction sets off finds a window that has
// already let go.
void Window::destroyOwnedTooltip() {
    if (!d_face || !d_face->customTooltip || !d_face->ownsCustomTooltip) return;
    Window* tip = d_face->customTooltip;
    d_face->customTooltip = nullptr;
    d_face->ownsCustomTooltip = false;
    noteTooltipHolder(this, false);
    if (WindowManager* wm = WindowManager::getSingletonPtr()) wm->destroyWindow(tip);
}

// The window takes ownership of a non-null tooltip and destroys it when another takes its place.
// Passing null returns the window to the default tooltip.
void Window::setTooltip(Window* tooltip) {
    FaceRecord& face = checkFaceProperty();
    destroyOwnedTooltip();
    face.customTooltip = tooltip;
    face.ownsCustomTooltip = tooltip != nullptr;
    noteTooltipHolder(this, tooltip != nullptr);
}

void Window::setTooltipType(const String& type) {
    FaceRecord& face = checkFaceProperty();
    // The new tooltip gets the same name, built from this window's name, as the one made by an
    // earlier call, so the old one goes first.
    destroyOwnedTooltip();
    face.customTooltip = nullptr;
    face.ownsCustomTooltip = false;
    noteTooltipHolder(this, false);
    if (type.empty()) return;
    WindowManager* wm = WindowManager::getSingletonPtr();
    Window* tip = wm ? wm->createWindow(type, d_name + TooltipNameSuffix) : nullptr;
    face.customTooltip = tip;
    // If no window was created, tip is null: nothing is owned, the holder list stays without this
    // window, and getTooltip falls back to the default.
    face.ownsCustomTooltip = tip != nullptr;
    noteTooltipHolder(this, tip != nullptr);
}

String Window::getTooltipType() const {
    const Window* tip = getOwnTooltip();
    return tip ? tip->getType() : String();
}

void Window::setTooltipText(const String& text) {
    checkFaceProperty().tooltipText = text;
    if (Tooltip* tip = dynamic_cast<Tooltip*>(getTooltip())) {
        // The default tooltip is shared between windows, so its text is changed only while it is
        // showing for this window.
        if (tip->getTargetWindow() == this) tip->setText(text);
    }
}

void Window::setAnsiTooltipText(const char* text) {
    // Null leaves the present text alone, whereas a failed conversion sets it to empty.
    if (!text) return;
    const char* utf8 = String::ansiToUtf8(text);
    setTooltipText(utf8 ? String(reinterpret_cast<const ZGUI::utf8*>(utf8)) : String());
}

// An empty text is looked up through the parents until one has text, has inheritance switched off
// or is the topmost. A window without a face record counts as inheriting.
String Window::getTooltipText() const {
    if (d_face && !d_face->inheritsTooltipText) return d_face->tooltipText;
    const String& own = d_face ? d_face->tooltipText : emptyString();
    if (d_parent && own.empty()) return d_parent->getTooltipText();
    return own;
}

void Window::setInheritsTooltipText(bool setting) { checkFaceProperty().inheritsTooltipText = setting; }

bool Window::inheritsTooltipText() const { return !d_face || d_face->inheritsTooltipText; }

void Window::releaseTooltipOnDestroy() {
    Tooltip::forgetTarget(this);
    // Done before the loop below, because it changes the holder list and may destroy another
    // window. The test on d_face avoids making a new record for a window that is going away.
    if (d_face) setTooltip(nullptr);
    // Windows that use this one as their tooltip fall back to the default tooltip; none of them
    // destroys it again.
    for (Window* holder : tooltipHolders()) {
        if (holder->d_face->customTooltip != this) continue;
        holder->d_face->customTooltip = nullptr;
        holder->d_face->ownsCustomTooltip = false;
    }
    std::vector<Window*>& holders = tooltipHolders();
    // Holders are taken out only after the loop, since erasing within it would invalidate its
    // iterators. Those whose pointer was just cleared are the ones removed.
    holders.erase(std::remove_if(holders.begin(), holders.end(),
                                 [](const Window* w) { return !w->d_face->customTooltip; }),
                  holders.end());
}

// ---- the UI effect properties ----------------------------------------------------------------------------

namespace WindowProperties {

namespace {
// The cast is unchecked, so these properties may be added only to a Window.
const Window* faceWin(const PropertyReceiver* r) { return static_cast<const Window*>(r); }
Window* faceWin(PropertyReceiver* r) { return static_cast<Window*>(r); }
}  // namespace

// If the slot no longer exists, the window's own bounds check answers: reading gives an empty name
// and writing is ignored.
String UIEffect::get(const PropertyReceiver* receiver) const { return faceWin(receiver)->getUIEffect(d_index); }
void UIEffect::set(PropertyReceiver* receiver, const String& value) { faceWin(receiver)->setUIEffect(d_index, value); }

String UIEffectPosition::get(const PropertyReceiver* receiver) const {
    return PropertyHelper::uvector2ToString(faceWin(receiver)->getUIEffectPosition(d_index));
}
void UIEffectPosition::set(PropertyReceiver* receiver, const String& value) {
    faceWin(receiver)->setUIEffectPosition(d_index, PropertyHelper::stringToUVector2(value));
}

String PlayUIEffectOnce::get(const PropertyReceiver* receiver) const {
    return PropertyHelper::boolToString(faceWin(receiver)->isPlayUIEffectOnce(d_index));
}
void PlayUIEffectOnce::set(PropertyReceiver* receiver, const String& value) {
    faceWin(receiver)->setPlayUIEffectOnce(d_index, PropertyHelper::stringToBool(value));
}

String UIEffectScale::get(const PropertyReceiver* receiver) const {
    return PropertyHelper::floatToString(faceWin(receiver)->getUIEffectScale(d_index));
}
// Goes straight to the stored scale without asking for a redraw; the value is used at the next
// placement.
void UIEffectScale::set(PropertyReceiver* receiver, const String& value) {
    faceWin(receiver)->setUIEffectScale(d_index, PropertyHelper::stringToFloat(value));
}

}  // namespace WindowProperties

}  // namespace ZGUI
