// The 65 properties every window carries, one static instance of each, filed in the window
// class's property map by name hash. Each turns its text into a call of the window and back.
#pragma once

#include "zgui/property.h"

#include <cstdint>
#include <map>

namespace ZGUI {

// Declares one property class per window setting, generated by a macro so that they all share the
// same constructor, getter and setter signatures. A property holds no window's value itself: get
// and set are handed the receiver to work on, which is why a single instance can serve every
// window. Some classes also override the test for a default value or the way the property is
// written to XML. The registering function then puts the instances in a map, through which they
// can be reached by hash.
class PropertySet;

namespace WindowProperties {

// Extra is pasted into the public section after set, so it can add further overrides; left empty,
// as in (Alpha, ), it adds nothing. The body already ends the class with a semicolon, so the uses
// below carry none.
#define ZGUI_WINDOW_PROPERTY_CLASS(Cls, Extra)                              \
    class Cls : public Property {                                           \
    public:                                                                 \
        Cls();                                                              \
        String get(const PropertyReceiver* receiver) const override;        \
        void set(PropertyReceiver* receiver, const String& value) override; \
        Extra                                                               \
    };

// For classes that decide for themselves whether the receiver's current value counts as the
// default, in place of the inherited test.
#define ZGUI_PROPERTY_ISDEFAULT bool isDefault(const PropertyReceiver* receiver) const override;
// For classes that write their own XML in place of the inherited form. The receiver is const, so
// writing goes to the serializer and leaves the window's state alone.
#define ZGUI_PROPERTY_WRITER void writeXMLToStream(const PropertyReceiver* receiver, XMLSerializer& xml) const override;

// A new line here only declares a class: its constructor, get and set must also be defined, and an
// instance filed by registerWindowProperties, before the property can be found in the map. Several
// names, such as WindowRenderer, also exist as classes directly in ZGUI; the nested namespace
// keeps them apart, and inside it the short name means the property.
ZGUI_WINDOW_PROPERTY_CLASS(Alpha, )
ZGUI_WINDOW_PROPERTY_CLASS(AlwaysOnTop, )
ZGUI_WINDOW_PROPERTY_CLASS(ClippedByParent, )
ZGUI_WINDOW_PROPERTY_CLASS(DestroyedByParent, )
ZGUI_WINDOW_PROPERTY_CLASS(Disabled, ZGUI_PROPERTY_ISDEFAULT)
ZGUI_WINDOW_PROPERTY_CLASS(FontSize, )
ZGUI_WINDOW_PROPERTY_CLASS(Font, ZGUI_PROPERTY_ISDEFAULT)
ZGUI_WINDOW_PROPERTY_CLASS(ID, )
ZGUI_WINDOW_PROPERTY_CLASS(InheritsAlpha, )
ZGUI_WINDOW_PROPERTY_CLASS(MouseCursorImage, ZGUI_PROPERTY_ISDEFAULT)
ZGUI_WINDOW_PROPERTY_CLASS(RestoreOldCapture, )
ZGUI_WINDOW_PROPERTY_CLASS(Text, )
ZGUI_WINDOW_PROPERTY_CLASS(Visible, ZGUI_PROPERTY_ISDEFAULT)
ZGUI_WINDOW_PROPERTY_CLASS(ZOrderChangeEnabled, )
ZGUI_WINDOW_PROPERTY_CLASS(WantsMultiClickEvents, )
ZGUI_WINDOW_PROPERTY_CLASS(MouseButtonDownAutoRepeat, )
ZGUI_WINDOW_PROPERTY_CLASS(AutoRepeatDelay, )
ZGUI_WINDOW_PROPERTY_CLASS(AutoRepeatRate, )
ZGUI_WINDOW_PROPERTY_CLASS(DistributeCapturedInputs, )
ZGUI_WINDOW_PROPERTY_CLASS(CustomTooltipType, )
ZGUI_WINDOW_PROPERTY_CLASS(Tooltip, )
ZGUI_WINDOW_PROPERTY_CLASS(InheritsTooltipText, )
ZGUI_WINDOW_PROPERTY_CLASS(RiseOnClick, )
ZGUI_WINDOW_PROPERTY_CLASS(VerticalAlignment, )
ZGUI_WINDOW_PROPERTY_CLASS(HorizontalAlignment, )
ZGUI_WINDOW_PROPERTY_CLASS(AbsoluteXPosition, )
ZGUI_WINDOW_PROPERTY_CLASS(AbsoluteYPosition, )
ZGUI_WINDOW_PROPERTY_CLASS(AbsoluteWidth, )
ZGUI_WINDOW_PROPERTY_CLASS(AbsoluteHeight, )
ZGUI_WINDOW_PROPERTY_CLASS(UnifiedAreaRect, )
ZGUI_WINDOW_PROPERTY_CLASS(UnifiedPosition, )
ZGUI_WINDOW_PROPERTY_CLASS(UnifiedXPosition, )
ZGUI_WINDOW_PROPERTY_CLASS(UnifiedYPosition, )
ZGUI_WINDOW_PROPERTY_CLASS(UnifiedSize, )
ZGUI_WINDOW_PROPERTY_CLASS(UnifiedWidth, )
ZGUI_WINDOW_PROPERTY_CLASS(UnifiedHeight, )
ZGUI_WINDOW_PROPERTY_CLASS(MousePassThroughEnabled, )
ZGUI_WINDOW_PROPERTY_CLASS(WindowRenderer, ZGUI_PROPERTY_WRITER)
ZGUI_WINDOW_PROPERTY_CLASS(LookNFeel, ZGUI_PROPERTY_WRITER)
ZGUI_WINDOW_PROPERTY_CLASS(DragDropTarget, )
ZGUI_WINDOW_PROPERTY_CLASS(AutoRenderingSurface, )
ZGUI_WINDOW_PROPERTY_CLASS(Rotation, )
ZGUI_WINDOW_PROPERTY_CLASS(XRotation, )
ZGUI_WINDOW_PROPERTY_CLASS(YRotation, )
ZGUI_WINDOW_PROPERTY_CLASS(ZRotation, )
ZGUI_WINDOW_PROPERTY_CLASS(NonClient, )
ZGUI_WINDOW_PROPERTY_CLASS(TextParsingEnabled, )
ZGUI_WINDOW_PROPERTY_CLASS(ShownSoundEffect, )
ZGUI_WINDOW_PROPERTY_CLASS(HidenSoundEffect, )
ZGUI_WINDOW_PROPERTY_CLASS(Scale, )
ZGUI_WINDOW_PROPERTY_CLASS(ScalePivot, )
ZGUI_WINDOW_PROPERTY_CLASS(AutoToAndFroDistance, )
ZGUI_WINDOW_PROPERTY_CLASS(AutoToAndFroInterval, )
ZGUI_WINDOW_PROPERTY_CLASS(Pivot, )
ZGUI_WINDOW_PROPERTY_CLASS(ClickedSound, )
ZGUI_WINDOW_PROPERTY_CLASS(EntersSound, )
ZGUI_WINDOW_PROPERTY_CLASS(UIEffectNumber, ZGUI_PROPERTY_WRITER)
ZGUI_WINDOW_PROPERTY_CLASS(SuperTop, )
ZGUI_WINDOW_PROPERTY_CLASS(BlowUpScale, )
ZGUI_WINDOW_PROPERTY_CLASS(BlowUpTime, )
ZGUI_WINDOW_PROPERTY_CLASS(UnderLine, )
ZGUI_WINDOW_PROPERTY_CLASS(Strikeout, )
ZGUI_WINDOW_PROPERTY_CLASS(AutoMovingTime, )
ZGUI_WINDOW_PROPERTY_CLASS(GlyphType, )
ZGUI_WINDOW_PROPERTY_CLASS(InheritsDisable, )

#undef ZGUI_WINDOW_PROPERTY_CLASS
#undef ZGUI_PROPERTY_ISDEFAULT
#undef ZGUI_PROPERTY_WRITER

}  // namespace WindowProperties
}  // namespace ZGUI

namespace ZGUI {
// Keyed by name hash, with one entry per key, so two properties whose names hash alike cannot both
// be held. Iteration follows hash order, not the order of declaration above. The map does not own
// its pointers: the window properties are static objects and must not be deleted through it.
typedef std::map<uint32_t, Property*> PropertyMap;
// Files the 65 window properties in the window class's map; their instances live until exit.
void registerWindowProperties(PropertyMap& table);
}  // namespace ZGUI
