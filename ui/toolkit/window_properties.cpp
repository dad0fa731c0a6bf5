// The window class's properties and the map that files them.
#include "zgui/window_properties.h"

#include "zgui/exceptions.h"
#include "zgui/font.h"
#include "zgui/imageset.h"
#include "zgui/imageset_manager.h"
#include "zgui/property_helper.h"
#include "zgui/property_set.h"
#include "zgui/window.h"
#include "zgui/window_factory.h"
#include "zgui/xml_serializer.h"

namespace ZGUI {
namespace WindowProperties {

namespace {
typedef PropertyHelper PH;
// The cast is unchecked, so these properties may only be applied to receivers that are windows.
const Window* win(const PropertyReceiver* r) { return static_cast<const Window*>(r); }
Window* win(PropertyReceiver* r) { return static_cast<Window*>(r); }

// Starts with two spaces because it is appended directly to a finished sentence.
const char* const BoolHelp = "  Value is either \"True\" or \"False\".";

// Any value other than 1 or 2 reads as "Top", the same fallback that verticalValue uses for text
// it does not know.
String verticalName(int v) { return v == 1 ? "Centre" : v == 2 ? "Bottom" : "Top"; }
String horizontalName(int v) { return v == 1 ? "Centre" : v == 2 ? "Right" : "Left"; }
// The inverse of verticalName; the two must be changed together or a saved layout loads with
// another alignment. The comparison is exact, so "centre" gives 0, which is "Top".
int verticalValue(const String& s) { return s == "Centre" ? 1 : s == "Bottom" ? 2 : 0; }
// Paired with horizontalName in the same way: "Right" gives 2 and reads back as "Right", and
// unknown text gives 0, "Left".
int horizontalValue(const String& s) { return s == "Centre" ? 1 : s == "Right" ? 2 : 0; }
// Numbers outside 1 to 3 read as "Normal", so get always yields a name that glyphValue accepts.
String glyphName(int v) {
    switch (v) {
        case 1: return "BoldNormal";
        case 2: return "Bordered";
        case 3: return "BoldBordered";
        default: return "Normal";
    }
}
// The inverse of glyphName; a misspelt name silently becomes 0, "Normal".
int glyphValue(const String& s) { return s == "BoldNormal" ? 1 : s == "Bordered" ? 2 : s == "BoldBordered" ? 3 : 0; }


// A look-mapped window type brings its renderer and look with it.
bool isMappedType(const Window* w) {
    // Without a factory manager no type counts as mapped, so the renderer and look are then not
    // held back from the XML.
    WindowFactoryManager* wfm = WindowFactoryManager::getSingletonPtr();
    return wfm && wfm->isThemeMappedType(w->getType());
}

// Subtracts scale from scale and offset from offset: edges {0.2,10} and {0.7,30} give the size
// {0.5,20}.
UVector2 sizeOf(const URect& r) { return UVector2(r.d_max.d_x - r.d_min.d_x, r.d_max.d_y - r.d_min.d_y); }
}  // namespace

// Defines the constructor, get and set of a class declared elsewhere. GetExpr and SetStmt are
// pasted in as code and use the names w and v, so those names are part of the macro's contract. In
// get, w points to a const Window, so only const getters can be used. SetStmt may be a whole
// if/else, but a comma outside parentheses would split it into two arguments. The last constructor
// argument is fixed at false; AutoToAndFroDistance, which needs true, is written out by hand.
#define ZGUI_WPROP(Cls, Name, Type, Default, WritesXML, Help, GetExpr, SetStmt)                             \
    Cls::Cls() : Property(Name, Help, Type, Default, WritesXML, false) {}                                   \
    String Cls::get(const PropertyReceiver* r) const {                                                      \
        const Window* w = win(r);                                                                           \
        return GetExpr;                                                                                     \
    }                                                                                                       \
    void Cls::set(PropertyReceiver* r, const String& v) {                                                   \
        Window* w = win(r);                                                                                 \
        SetStmt;                                                                                            \
    }

// Getter and Setter are bare member names, not expressions. A property whose setter has the
// opposite sense, such as Disabled, needs ZGUI_WPROP. The help text starts from a String because
// two literals cannot be joined with +.
#define ZGUI_BOOLPROP(Cls, Name, Default, Getter, Setter)                                                    \
    ZGUI_WPROP(Cls, Name, "bool", Default, true,                                                            \
               String("Property to get/set the '") + Name + "' setting for the Window." + BoolHelp,        \
               PH::boolToString(w->Getter()), w->Setter(PH::stringToBool(v)))

// WritesXML is left to the caller here, while the bool, text and sound forms always pass true.
#define ZGUI_FLOATPROP(Cls, Name, Default, WritesXML, Getter, Setter)                                        \
    ZGUI_WPROP(Cls, Name, "float", Default, WritesXML,                                                      \
               String("Property to get/set the '") + Name + "' setting for the Window.  Value is a float.", \
               PH::floatToString(w->Getter()), w->Setter(PH::stringToFloat(v)))

// The value goes to the setter as it is, without parsing, and the default is empty text.
#define ZGUI_TEXTPROP(Cls, Name, Type, Getter, Setter)                                                       \
    ZGUI_WPROP(Cls, Name, Type, "", true,                                                                   \
               String("Property to get/set the '") + Name + "' setting for the Window.  Value is a text.",  \
               String(w->Getter()), w->Setter(v))

// Takes a whole expression for reading, unlike the forms above, because width and height are
// worked out from the window's area and have no single getter here.
#define ZGUI_UDIMPROP(Cls, Name, Default, WritesXML, GetExpr, Setter)                                        \
    ZGUI_WPROP(Cls, Name, "udim", Default, WritesXML,                                                       \
               String("Property to get/set the '") + Name + "' setting for the Window.  Value is \"{scale,offset}\".", \
               PH::udimToString(GetExpr), w->Setter(PH::stringToUDim(v)))

// The value is an unparsed file name. When is pasted into the middle of the help sentence.
#define ZGUI_SOUNDPROP(Cls, Name, When, Getter, Setter)                                                      \
    ZGUI_WPROP(Cls, Name, "soundeffect", "", true,                                                          \
               String("Property to get/set the sound effect played when the Window ") + When +              \
                   "Value is the file name of the sound effect.",                                           \
               w->Getter(), w->Setter(v))

// The defaults are written as text in the form that the matching helper produces, such as "1" and
// not "1.0". Disabled is turned round on the way in: "True" calls setEnabled(false). It also
// replaces the general default test with one that asks isDisabled(true).
ZGUI_FLOATPROP(Alpha, "Alpha", "1", true, getAlpha, setAlpha)
ZGUI_BOOLPROP(AlwaysOnTop, "AlwaysOnTop", "False", isAlwaysOnTop, setAlwaysOnTop)
ZGUI_BOOLPROP(ClippedByParent, "ClippedByParent", "True", isClippedByParent, setClippedByParent)
ZGUI_BOOLPROP(DestroyedByParent, "DestroyedByParent", "True", isDestroyedByParent, setDestroyedByParent)
ZGUI_WPROP(Disabled, "Disabled", "bool", "False", true,
           String("Property to get/set the 'disabled state' setting for the Window.") + BoolHelp,
           PH::boolToString(w->isDisabled()), w->setEnabled(!PH::stringToBool(v)))
bool Disabled::isDefault(const PropertyReceiver* r) const { return !win(r)->isDisabled(true); }
// The size is parsed as an unsigned integer and then narrowed to 8 bits, so it has to stay within
// 0 to 255. Font reads its name through getFont(true) and yields empty text when that gives no
// font, while its default test asks getFont(false) and holds when there is none.
ZGUI_WPROP(FontSize, "FontSize", "uint", "10", true,
           "Property to get/set the font size of the Window.  Value is an unsigned integer.",
           PH::uintToString(w->getFontSize()), w->setFontSize(uint8_t(PH::stringToUint(v))))
ZGUI_WPROP(Font, "Font", "string", "", true,
           "Property to get/set the font for the Window.  Value is the name of the font to use (must be loaded "
           "already).",
           w->getFont(true) ? w->getFont(true)->getName() : String(),
           if (v.empty()) {
               // The cast picks the pointer overload of setFont, since a plain nullptr could also
               // be meant for the one taking a name. ZGUI:: is needed because Font on its own is
               // the property class here.
               w->setFont(static_cast<ZGUI::Font*>(nullptr));
           } else {
               // An unknown font leaves the window's font as it was.
               try {
                   // The overload taking a name. Only UnknownObjectException is swallowed; another
                   // exception still reaches the caller of set.
                   w->setFont(v);
               } catch (UnknownObjectException&) {
               }
           })
bool Font::isDefault(const PropertyReceiver* r) const { return win(r)->getFont(false) == nullptr; }
// ID is labelled "int" but goes through the unsigned conversions both ways. For MouseCursorImage
// an empty value is ignored, so this property can replace a cursor but not clear it. It reads
// through getMouseCursor(true) and tests for its default through getMouseCursor(false).
ZGUI_WPROP(ID, "ID", "int", "0", true, "Property to get/set the ID value of the Window.  Value is an unsigned integer.",
           PH::uintToString(w->getID()), w->setID(PH::stringToUint(v)))
ZGUI_BOOLPROP(InheritsAlpha, "InheritsAlpha", "True", inheritsAlpha, setInheritsAlpha)
ZGUI_WPROP(MouseCursorImage, "MouseCursorImage", "image", "", true,
           "Property to get/set the mouse cursor image for the Window.  Value should be \"set:<imageset name> "
           "image:<image name>\".",
           PH::imageToString(w->getMouseCursor(true)),
           if (!v.empty()) w->setMouseCursor(PH::stringToImage(v)))
bool MouseCursorImage::isDefault(const PropertyReceiver* r) const { return win(r)->getMouseCursor(false) == nullptr; }
// Text passes through unchanged in both directions. Visible uses isVisible(true) for its value and
// for its default test, so the two cannot disagree.
ZGUI_BOOLPROP(RestoreOldCapture, "RestoreOldCapture", "False", restoresOldCapture, setRestoreCapture)
ZGUI_WPROP(Text, "Text", "string", "", true, "Property to get/set the text / caption for the Window.  Value is the text.",
           w->getText(), w->setText(v))
ZGUI_WPROP(Visible, "Visible", "bool", "True", true,
           String("Property to get/set the 'visible state' setting for the Window.") + BoolHelp,
           PH::boolToString(w->isVisible(true)), w->setVisible(PH::stringToBool(v)))
bool Visible::isDefault(const PropertyReceiver* r) const { return win(r)->isVisible(true); }
// The position and size can be reached in several forms, but only the four single unified ones (x,
// y, width, height) have XML writing on. The absolute forms and the combined area, position and
// size have it off; otherwise a layout would state the same geometry more than once. The absolute
// forms are labelled "int" yet are converted as floats. Tooltip hides text that equals the
// parent's while inheritance is on, so inherited text is not taken for the window's own. Alignment
// text that is not recognised falls back to "Top" or "Left".
ZGUI_BOOLPROP(ZOrderChangeEnabled, "ZOrderChangeEnabled", "True", isZOrderingEnabled, setZOrderingEnabled)
ZGUI_BOOLPROP(WantsMultiClickEvents, "WantsMultiClickEvents", "False", wantsMultiClickEvents, setWantsMultiClickEvents)
ZGUI_BOOLPROP(MouseButtonDownAutoRepeat, "MouseButtonDownAutoRepeat", "False", isMouseAutoRepeatEnabled,
              setMouseAutoRepeatEnabled)
ZGUI_WPROP(AutoRepeatDelay, "AutoRepeatDelay", "float", "0.3", true,
           "Property to get/set the autorepeat delay.  Value is a floating point number indicating the delay "
           "required in seconds.",
           PH::floatToString(w->getAutoRepeatDelay()), w->setAutoRepeatDelay(PH::stringToFloat(v)))
ZGUI_WPROP(AutoRepeatRate, "AutoRepeatRate", "float", "0.06", true,
           "Property to get/set the autorepeat rate.  Value is a floating point number indicating the rate "
           "required in seconds.",
           PH::floatToString(w->getAutoRepeatRate()), w->setAutoRepeatRate(PH::stringToFloat(v)))
ZGUI_BOOLPROP(DistributeCapturedInputs, "DistributeCapturedInputs", "False", distributesCapturedInputs,
              setDistributesCapturedInputs)
ZGUI_TEXTPROP(CustomTooltipType, "CustomTooltipType", "string", getTooltipType, setTooltipType)
ZGUI_WPROP(Tooltip, "Tooltip", "string", "", true,
           "Property to get/set the tooltip text for the window.  Value is the tooltip text for the window.",
           // Inherited text reads as empty.
           (w->getParent() && w->inheritsTooltipText() && w->getTooltipText() == w->getParent()->getTooltipText())
               ? String()
               : w->getTooltipText(),
           w->setTooltipText(v))
ZGUI_BOOLPROP(InheritsTooltipText, "InheritsTooltipText", "True", inheritsTooltipText, setInheritsTooltipText)
ZGUI_BOOLPROP(RiseOnClick, "RiseOnClick", "False", isRiseOnClickEnabled, setRiseOnClickEnabled)
ZGUI_WPROP(VerticalAlignment, "VerticalAlignment", "string", "Top", true,
           "Property to get/set the windows vertical alignment.  Value is one of \"Top\", \"Centre\" or \"Bottom\".",
           verticalName(w->getVerticalAlignment()), w->setVerticalAlignment(verticalValue(v)))
ZGUI_WPROP(HorizontalAlignment, "HorizontalAlignment", "string", "Left", true,
           "Property to get/set the windows horizontal alignment.  Value is one of \"Left\", \"Centre\" or \"Right\".",
           horizontalName(w->getHorizontalAlignment()), w->setHorizontalAlignment(horizontalValue(v)))
ZGUI_WPROP(AbsoluteXPosition, "AbsoluteXPosition", "int", "0", false,
           "Property to get/set the absolute x position of the Window.  Value is a number of pixels.",
           PH::floatToString(w->getAbsoluteXPosition()), w->setAbsoluteXPosition(PH::stringToFloat(v)))
ZGUI_WPROP(AbsoluteYPosition, "AbsoluteYPosition", "int", "0", false,
           "Property to get/set the absolute y position of the Window.  Value is a number of pixels.",
           PH::floatToString(w->getAbsoluteYPosition()), w->setAbsoluteYPosition(PH::stringToFloat(v)))
ZGUI_WPROP(AbsoluteWidth, "AbsoluteWidth", "int", "0", false,
           "Property to get/set the absolute width of the Window.  Value is a number of pixels.",
           PH::floatToString(w->getAbsoluteWidth()), w->setAbsoluteWidth(PH::stringToFloat(v)))
ZGUI_WPROP(AbsoluteHeight, "AbsoluteHeight", "int", "0", false,
           "Property to get/set the absolute height of the Window.  Value is a number of pixels.",
           PH::floatToString(w->getAbsoluteHeight()), w->setAbsoluteHeight(PH::stringToFloat(v)))
ZGUI_WPROP(UnifiedAreaRect, "UnifiedAreaRect", "", "{{0,0},{0,0},{0,0},{0,0}}", false,
           "Property to get/set the unified area rectangle.  Value is a \"URect\".",
           PH::urectToString(w->getArea()), w->setArea(PH::stringToURect(v)))
ZGUI_WPROP(UnifiedPosition, "UnifiedPosition", "", "{{0,0},{0,0}}", false,
           "Property to get/set the unified position.  Value is a \"UVector2\".",
           PH::uvector2ToString(w->getPosition()), w->setPosition(PH::stringToUVector2(v)))
ZGUI_UDIMPROP(UnifiedXPosition, "UnifiedXPosition", "{0,0}", true, w->getXPosition(), setXPosition)
ZGUI_UDIMPROP(UnifiedYPosition, "UnifiedYPosition", "{0,0}", true, w->getYPosition(), setYPosition)
ZGUI_WPROP(UnifiedSize, "UnifiedSize", "", "{{0.2,0},{0.1,0}}", false,
           "Property to get/set the unified size.  Value is a \"UVector2\".",
           PH::uvector2ToString(sizeOf(w->getArea())), w->setSize(PH::stringToUVector2(v)))
ZGUI_UDIMPROP(UnifiedWidth, "UnifiedWidth", "{0,0}", true, sizeOf(w->getArea()).d_x, setWidth)
ZGUI_UDIMPROP(UnifiedHeight, "UnifiedHeight", "{0,0}", true, sizeOf(w->getArea()).d_y, setHeight)
ZGUI_BOOLPROP(MousePassThroughEnabled, "MousePassThroughEnabled", "False", isMousePassThroughEnabled,
              setMousePassThroughEnabled)
ZGUI_WPROP(WindowRenderer, "WindowRenderer", "string", "", true,
           "Property to get/set the windows assigned window renderer.  Value is a string.",
           w->getWindowRendererName(), w->setWindowRenderer(v))
void WindowRenderer::writeXMLToStream(const PropertyReceiver* r, XMLSerializer& xml) const {
    // createWindow sets the renderer of a mapped type from its mapping, so naming it in the layout
    // as well would repeat it, and would override the mapping if that changed later.
    if (!isMappedType(win(r))) Property::writeXMLToStream(r, xml);
}
// Declared with XML writing off, unlike WindowRenderer, which also matters to
// copyWindowProperties: it copies just the properties whose isWriteXML() holds.
ZGUI_WPROP(LookNFeel, "LookNFeel", "string", "", false,
           "Property to get/set the windows assigned look'n'feel.  Value is a string.", w->getLookNFeel(),
           w->setLookNFeel(v))
void LookNFeel::writeXMLToStream(const PropertyReceiver* r, XMLSerializer& xml) const {
    // The same test as for WindowRenderer. The mapping supplies both, so the two overrides should
    // stay alike.
    if (!isMappedType(win(r))) Property::writeXMLToStream(r, xml);
}
// Rotation carries all three axes and is the form with XML writing on. The single-axis properties
// defined after it are views of the same value with writing off. Their Axis argument is a member
// name, such as d_x, pasted after getRotation().
ZGUI_BOOLPROP(DragDropTarget, "DragDropTarget", "True", isDragDropTarget, setDragDropTarget)
ZGUI_BOOLPROP(AutoRenderingSurface, "AutoRenderingSurface", "False", isUsingAutoRenderingSurface,
              setUsingAutoRenderingSurface)
ZGUI_WPROP(Rotation, "Rotation", "vector3", "x:0 y:0 z:0", true,
           "Property to get/set the windows rotation factors.  Value is \"x:[x_float] y:[y_float] z:[z_float]\".",
           PH::vector3ToString(w->getRotation()), w->setRotation(PH::stringToVector3(v)))
#define ZGUI_AXISPROP(Cls, Name, Axis, Setter)                                                                \
    ZGUI_WPROP(Cls, Name, "float", "0", false,                                                              \
               String("Property to get/set the windows rotation about one axis.  Value is a float."),      \
               PH::floatToString(w->getRotation().Axis), w->Setter(PH::stringToFloat(v)))
ZGUI_AXISPROP(XRotation, "XRotation", d_x, setXRotation)
ZGUI_AXISPROP(YRotation, "YRotation", d_y, setYRotation)
ZGUI_AXISPROP(ZRotation, "ZRotation", d_z, setZRotation)
ZGUI_BOOLPROP(NonClient, "NonClient", "False", isNonClientWindow, setNonClientWindow)
ZGUI_BOOLPROP(TextParsingEnabled, "TextParsingEnabled", "True", isTextParsingEnabled, setTextParsingEnabled)
ZGUI_SOUNDPROP(ShownSoundEffect, "ShownSoundEffect", "has been shown.", getShownSoundEffect, setShownSoundEffect)
ZGUI_SOUNDPROP(HidenSoundEffect, "HidenSoundEffect", "has been hiden.", getHidenSoundEffect, setHidenSoundEffect)
ZGUI_FLOATPROP(Scale, "Scale", "1", true, getScale, setScale)
ZGUI_WPROP(ScalePivot, "ScalePivot", "uvector2", "{{0,0},{0,0}}", true,
           "Property to get/set the windows scale pivot.  Value is a \"UVector2\".",
           PH::uvector2ToString(w->getScalePivot()), w->setScalePivot(PH::stringToUVector2(v)))
// The one float property a layout scales.
AutoToAndFroDistance::AutoToAndFroDistance()
    : Property("AutoToAndFroDistance",
               "Property to get/set the distance of the to-and-fro motion of the Window.  Value is a float.", "float",
               "0", true, true) {}
// Gives "0" converted from float for a window without a motion record, since the getter does not
// create one.
String AutoToAndFroDistance::get(const PropertyReceiver* r) const {
    return PH::floatToString(win(r)->getAutoToAndFroDistance());
}
// Creates the motion record if the window has none, as do the setters for the interval, the
// blow-up and the moving time. A running to-and-fro keeps the ends it started with; the new
// distance counts from the next start.
void AutoToAndFroDistance::set(PropertyReceiver* r, const String& v) {
    win(r)->setAutoToAndFroDistance(PH::stringToFloat(v));
}
// Pivot defaults to half the width and height, the middle of the window, whereas ScalePivot
// defaults to its origin. Setting UIEffectNumber comes before the settings of the single effects,
// which is why that property writes its XML itself in the override below.
ZGUI_FLOATPROP(AutoToAndFroInterval, "AutoToAndFroInterval", "0", true, getAutoToAndFroInterval,
               setAutoToAndFroInterval)
ZGUI_WPROP(Pivot, "Pivot", "uvector2", "{{0.5,0},{0.5,0}}", true,
           "Property to get/set the windows rotation pivot.  Value is a \"UVector2\".",
           PH::uvector2ToString(w->getPivot()), w->setPivot(PH::stringToUVector2(v)))
ZGUI_SOUNDPROP(ClickedSound, "ClickedSound", "has been clicked.", getClickedSound, setClickedSound)
ZGUI_SOUNDPROP(EntersSound, "EntersSound", "when the mouse cursor enters the window.", getEntersSound, setEntersSound)
ZGUI_WPROP(UIEffectNumber, "UIEffectNumber", "uint", "0", true,
           "Property to get/set the number of UI effects of the Window.  Value is an unsigned integer.",
           PH::uintToString(w->getUIEffectNumber()), w->setUIEffectNumber(PH::stringToUint(v)))
// The records' own settings go inside this element, so that a reader makes the records first.
void UIEffectNumber::writeXMLToStream(const PropertyReceiver* r, XMLSerializer& xml) const {
    // This override replaces the base method, so it has to honour the writing switch itself.
    if (!d_writeXML) return;
    xml.openTag("Property").attribute("Name", d_name);
    const String value = get(r);
    // Line breaks survive as element text, while an XML reader turns those in an attribute value
    // into spaces.
    if (value.find(utf32('\n')) != String::npos)
        xml.text(value);
    else
        xml.attribute("Value", value);
    // Has to come after the value and before the closing tag: attributes can no longer be added
    // once nested elements have begun, and the effects belong inside this element.
    win(r)->writeUIEffectsXML(xml);
    xml.closeTag();
}
// The defaults of BlowUpScale, BlowUpTime and AutoMovingTime repeat the initial values in
// MotionRecord and the fallbacks in the window's getters; a change to one has to be made in all
// three places. A GlyphType name that is not recognised sets "Normal".
ZGUI_BOOLPROP(SuperTop, "SuperTop", "False", isSuperTop, setSuperTop)
ZGUI_FLOATPROP(BlowUpScale, "BlowUpScale", "2", true, getBlowUpScale, setBlowUpScale)
ZGUI_FLOATPROP(BlowUpTime, "BlowUpTime", "0.5", true, getBlowUpTime, setBlowUpTime)
ZGUI_BOOLPROP(UnderLine, "UnderLine", "False", isUnderLine, setUnderLine)
ZGUI_BOOLPROP(Strikeout, "Strikeout", "False", isStrikeout, setStrikeout)
ZGUI_WPROP(AutoMovingTime, "AutoMovingTime", "float", "0.5", true,
           "Property to get/set the time spended on auto moving for the Window. Value is floating point number.",
           PH::floatToString(w->getAutoMovingTime()), w->setAutoMovingTime(PH::stringToFloat(v)))
ZGUI_WPROP(GlyphType, "GlyphType", "string", "Normal", true,
           "Property to get/set the glyph type of the Window's text.  Value is either \"Normal\" or \"BoldNormal\" or "
           "\"Bordered\" or \"BoldBordered\".",
           glyphName(w->getGlyphType()), w->setGlyphType(glyphValue(v)))
ZGUI_WPROP(InheritsDisable, "InheritsDisable", "bool", "True", true, "Inherit Father Window's statue of disable",
           PH::boolToString(w->inheritsDisable()), w->setInheritsDisable(PH::stringToBool(v)))

}  // namespace WindowProperties

// The property objects are function statics: they are built on the first call, live until the
// program ends and are shared by every table passed in. They can be shared because the value is
// read from and written to the receiver, not the property. The table gets their addresses, so it
// must not delete them.
void registerWindowProperties(PropertyMap& table) {
    using namespace WindowProperties;
    static Alpha p1;
    static AlwaysOnTop p2;
    static ClippedByParent p3;
    static DestroyedByParent p4;
    static Disabled p5;
    static FontSize p6;
    // Qualified because the using directive makes both this class and ZGUI::Font visible, and the
    // bare name would be ambiguous. The other qualified declarations below follow the same form.
    static WindowProperties::Font p7;
    static ID p8;
    static InheritsAlpha p9;
    static MouseCursorImage p10;
    static RestoreOldCapture p11;
    static Text p12;
    static Visible p13;
    static ZOrderChangeEnabled p14;
    static WantsMultiClickEvents p15;
    static MouseButtonDownAutoRepeat p16;
    static AutoRepeatDelay p17;
    static AutoRepeatRate p18;
    static DistributeCapturedInputs p19;
    static CustomTooltipType p20;
    static WindowProperties::Tooltip p21;
    static InheritsTooltipText p22;
    static RiseOnClick p23;
    static WindowProperties::VerticalAlignment p24;
    static WindowProperties::HorizontalAlignment p25;
    static AbsoluteXPosition p26;
    static AbsoluteYPosition p27;
    static AbsoluteWidth p28;
    static AbsoluteHeight p29;
    static UnifiedAreaRect p30;
    static UnifiedPosition p31;
    static UnifiedXPosition p32;
    static UnifiedYPosition p33;
    static UnifiedSize p34;
    static UnifiedWidth p35;
    static UnifiedHeight p36;
    static MousePassThroughEnabled p37;
    static WindowProperties::WindowRenderer p38;
    static LookNFeel p39;
    static DragDropTarget p40;
    static AutoRenderingSurface p41;
    static Rotation p42;
    static XRotation p43;
    static YRotation p44;
    static ZRotation p45;
    static NonClient p46;
    static TextParsingEnabled p47;
    static ShownSoundEffect p48;
    static HidenSoundEffect p49;
    static Scale p50;
    static ScalePivot p51;
    static AutoToAndFroDistance p52;
    static AutoToAndFroInterval p53;
    static Pivot p54;
    static ClickedSound p55;
    static EntersSound p56;
    // Its XML creates effect records through nested elements, so it is the one entry here with a
    // writer that adds content of its own.
    static UIEffectNumber p57;
    static SuperTop p58;
    static BlowUpScale p59;
    static BlowUpTime p60;
    static UnderLine p61;
    static Strikeout p62;
    static AutoMovingTime p63;
    static WindowProperties::GlyphType p64;
    static InheritsDisable p65;
    // A new property needs both a static above and its address here: one that is only declared is
    // constructed but never filed in the table. The array takes its size from the list, so there
    // is no count to adjust.
    Property* all[] = {&p1,  &p2,  &p3,  &p4,  &p5,  &p6,  &p7,  &p8,  &p9,  &p10, &p11, &p12, &p13,
                       &p14, &p15, &p16, &p17, &p18, &p19, &p20, &p21, &p22, &p23, &p24, &p25, &p26,
                       &p27, &p28, &p29, &p30, &p31, &p32, &p33, &p34, &p35, &p36, &p37, &p38, &p39,
                       &p40, &p41, &p42, &p43, &p44, &p45, &p46, &p47, &p48, &p49, &p50, &p51, &p52,
                       &p53, &p54, &p55, &p56, &p57, &p58, &p59, &p60, &p61, &p62, &p63, &p64, &p65};
    // Runs on every call, not just the first, so each table passed in receives the full set while
    // the objects themselves are made once.
    for (Property* p : all) PropertySet::registerProperty(p, table);
}

}  // namespace ZGUI
