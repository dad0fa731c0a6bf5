// Look-defined property definitions, links and initialisers.
#include "zgui/theme/theme_property_definitions.h"

#include "theme_log.h"
#include "zgui/exceptions.h"
#include "zgui/image.h"
#include "zgui/imageset.h"
#include "zgui/imageset_manager.h"
#include "zgui/window.h"
#include "zgui/window_value_store.h"

namespace ZGUI {

// Implements the properties that a look defines for its windows. createPropertyDefinition() turns
// a data type name into a typed definition, which parses text through ThemeValueTraits and keeps a
// value per window only where it differs from the default; the theme...Value() functions read
// those values back without going through text. A link stores nothing and passes reads and writes
// to a property of a target window. Both kinds finish a write in PropertyDefinitionBase::set(),
// which does the layout and redraw, while an initialiser just sets one named property on a target.
const char* const PropertyDefinitionBase::TypedHelp =
    "Theme custom property definition - gets/sets a named user string.";

// Looks the image up again on each call and keeps no pointer, so a reference set before its
// imageset is loaded starts to resolve afterwards.
const Image* themeResolveImage(const ImageHashId& id) {
    ImagesetManager* mgr = ImagesetManager::getSingletonPtr();
    const Imageset* set = mgr ? mgr->get(id.d_imagesetHash) : nullptr;
    return set ? set->getImageByHash(id.d_imageHash) : nullptr;
}

String themeImageToText(const Image* image) {
    if (!image) return String();
    return "set:" + image->getImagesetName() + " image:" + image->getName();
}

namespace {

// A null receiver and a receiver that is not a window both come out as null, so callers need one
// test for the two.
Window* themeWindowOf(PropertyReceiver* receiver) { return dynamic_cast<Window*>(receiver); }
const Window* themeWindowOf(const PropertyReceiver* receiver) { return dynamic_cast<const Window*>(receiver); }

}  // namespace

// ---- value traits --------------------------------------------------------------------------

template <>
struct ThemeValueTraits<String> {
    // themeRead() compares this kind before it casts a definition to its typed class, so each
    // specialisation needs a kind of its own.
    static const PropertyDefinitionBase::ValueKind kind = PropertyDefinitionBase::VK_String;
    static String parse(const String& s) { return s; }
    static String text(const String& v) { return v; }
    static bool same(const String& a, const String& b) { return a == b; }
};

template <>
struct ThemeValueTraits<ImageHashId> {
    static const PropertyDefinitionBase::ValueKind kind = PropertyDefinitionBase::VK_Image;
    // Drawing finds the image by its hashes and says nothing when it is missing, so a text naming
    // an imageset that is not loaded is told here, once, where it is set.
    static ImageHashId parse(const String& s) {
        const ImageHashId id = PropertyHelper::stringToImageHashId(s);
        // The result is dropped, as the call is made for its report alone. A reference with a zero
        // imageset hash skips it. The hashes are returned either way, so a missing image does not
        // lose the reference.
        if (id.d_imagesetHash != 0 && !PropertyHelper::imageHashIdToImage(id)) PropertyHelper::stringToImage(s);
        return id;
    }
    // The names of the image when it is loaded; empty otherwise.
    static String text(const ImageHashId& v) { return themeImageToText(themeResolveImage(v)); }
    // Compares hashes and not text, so two different images that are not loaded stay different
    // although both read back as empty text.
    static bool same(const ImageHashId& a, const ImageHashId& b) { return a == b; }
};

template <>
struct ThemeValueTraits<ColourRect> {
    static const PropertyDefinitionBase::ValueKind kind = PropertyDefinitionBase::VK_ColourRect;
    static ColourRect parse(const String& s) { return PropertyHelper::stringToColourRect(s); }
    static String text(const ColourRect& v) { return PropertyHelper::colourRectToString(v); }
    static bool same(const ColourRect& a, const ColourRect& b) { return a == b; }  // packed ARGB per corner
};

template <>
struct ThemeValueTraits<colour> {
    static const PropertyDefinitionBase::ValueKind kind = PropertyDefinitionBase::VK_Colour;
    static colour parse(const String& s) { return PropertyHelper::stringToColour(s); }
    static String text(const colour& v) { return PropertyHelper::colourToString(v); }
    // Compared in packed form, so a difference too small to change the packed value counts as
    // none, and set() then treats the colour as the default.
    static bool same(const colour& a, const colour& b) { return a.getARGB() == b.getARGB(); }
};

template <>
struct ThemeValueTraits<URect> {
    static const PropertyDefinitionBase::ValueKind kind = PropertyDefinitionBase::VK_URect;
    static URect parse(const String& s) { return PropertyHelper::stringToURect(s); }
    static String text(const URect& v) { return PropertyHelper::urectToString(v); }
    static bool same(const URect& a, const URect& b) { return a == b; }
};

template <>
struct ThemeValueTraits<UVector2> {
    static const PropertyDefinitionBase::ValueKind kind = PropertyDefinitionBase::VK_UVector2;
    static UVector2 parse(const String& s) { return PropertyHelper::stringToUVector2(s); }
    static String text(const UVector2& v) { return PropertyHelper::uvector2ToString(v); }
    static bool same(const UVector2& a, const UVector2& b) { return a == b; }
};

// ---- PropertyDefinitionBase ----------------------------------------------------------------

PropertyDefinitionBase::PropertyDefinitionBase(const String& name, const String& help, const String& initialValue,
                                               const String& dataType, bool redrawOnWrite, bool layoutOnWrite,
                                               bool)
    : Property(name, help, dataType, initialValue, true, false),
      d_redrawOnWrite(redrawOnWrite),
      d_layoutOnWrite(layoutOnWrite) {}

// Stores nothing and ignores the text. Subclasses call it as their last step, after the value is
// in place, so that the layout and redraw work with the new value.
void PropertyDefinitionBase::set(PropertyReceiver* receiver, const String&) {
    Window* wnd = themeWindowOf(receiver);
    if (!wnd) return;
    if (d_layoutOnWrite) wnd->performChildWindowLayout();
    if (d_redrawOnWrite) wnd->invalidate();
}

// ---- typed definitions ---------------------------------------------------------------------

template <typename T>
PropertyDefinitionTmpl<T>::PropertyDefinitionTmpl(const String& name, const String& initialValue,
                                                  const String& dataType, bool redrawOnWrite, bool layoutOnWrite,
                                                  bool canScale)
    : PropertyDefinitionBase(name, TypedHelp, initialValue, dataType, redrawOnWrite, layoutOnWrite, canScale),
      d_default_value(ThemeValueTraits<T>::parse(initialValue)) {}

template <typename T>
T PropertyDefinitionTmpl<T>::getNativeValue(const Window* window) const {
    // The default stands unless the window has an entry for this definition. Entries are found by
    // the window together with this object's address, so two definitions with the same name do not
    // share values.
    T value = d_default_value;
    getPropertyValue<T>(window, this, value);
    return value;
}

template <typename T>
String PropertyDefinitionTmpl<T>::get(const PropertyReceiver* receiver) const {
    // The text is made from the native value, so it can differ from what was written: an image
    // that is not loaded reads as empty.
    return ThemeValueTraits<T>::text(getNativeValue(themeWindowOf(receiver)));
}

// With a default of "left", writing "right" makes an entry for the window, and writing "left"
// again removes it. Comparing parsed values means that another spelling of the default also
// removes the entry.
template <typename T>
void PropertyDefinitionTmpl<T>::set(PropertyReceiver* receiver, const String& value) {
    Window* wnd = themeWindowOf(receiver);
    if (!wnd) return;
    const T parsed = ThemeValueTraits<T>::parse(value);
    // A window keeps an entry only while it differs from the default.
    if (ThemeValueTraits<T>::same(parsed, d_default_value)) {
        erasePropertyValue<T>(wnd, this);
    } else {
        setPropertyValue<T>(wnd, this, parsed);
    }
    // Runs even when the value did not change, so each write to a window causes whatever layout
    // and redraw the definition asks for.
    PropertyDefinitionBase::set(receiver, value);
}

template <typename T>
bool PropertyDefinitionTmpl<T>::isDefault(const PropertyReceiver* receiver) const {
    T value = d_default_value;
    if (!getPropertyValue<T>(themeWindowOf(receiver), this, value)) return true;
    // Covers an entry that equals the default. set() leaves none behind, but the answer must not
    // depend on how the entry got there.
    return ThemeValueTraits<T>::same(value, d_default_value);
}

template <typename T>
String PropertyDefinitionTmpl<T>::getDefault(const PropertyReceiver*) const {
    // Made from the parsed default and not from the initial text, so it has the same form as the
    // text get() returns.
    return ThemeValueTraits<T>::text(d_default_value);
}

template <typename T>
void PropertyDefinitionTmpl<T>::deleteVal(PropertyReceiver* receiver) const {
    // Takes the window back to the default without the layout or redraw that set() brings; a
    // caller that needs them must ask for them.
    erasePropertyValue<T>(themeWindowOf(receiver), this);
}

template <typename T>
PropertyDefinitionBase::ValueKind PropertyDefinitionTmpl<T>::getValueKind() const {
    return ThemeValueTraits<T>::kind;
}

// The template bodies are in this source, so other sources can link only against the types listed
// here. A new value type needs its traits, a line here and a branch in createPropertyDefinition().
template class PropertyDefinitionTmpl<String>;
template class PropertyDefinitionTmpl<ImageHashId>;
template class PropertyDefinitionTmpl<ColourRect>;
template class PropertyDefinitionTmpl<colour>;
template class PropertyDefinitionTmpl<URect>;
template class PropertyDefinitionTmpl<UVector2>;

// Returns a new object that nothing here keeps or deletes, so releasing it falls to the caller.
PropertyDefinitionBase* createPropertyDefinition(const String& name, const String& initialValue,
                                                 const String& dataType, bool redrawOnWrite,
                                                 bool layoutOnWrite, bool canScale) {
    if (dataType == PropertyHelper::ImageTypeName)
        return new PropertyImageTmpl(name, initialValue, dataType, redrawOnWrite, layoutOnWrite, canScale);
    if (dataType == PropertyHelper::ColourRectTypeName)
        return new PropertyColourRectTmpl(name, initialValue, dataType, redrawOnWrite, layoutOnWrite, canScale);
    if (dataType == PropertyHelper::ColourTypeName)
        return new PropertycolourTmpl(name, initialValue, dataType, redrawOnWrite, layoutOnWrite, canScale);
    if (dataType == PropertyHelper::URectTypeName)
        return new PropertyURectTmpl(name, initialValue, dataType, redrawOnWrite, layoutOnWrite, canScale);
    if (dataType == PropertyHelper::UVector2TypeName)
        return new PropertyUVector2Tmpl(name, initialValue, dataType, redrawOnWrite, layoutOnWrite, canScale);
    // A type name that matches none of the above is held as plain text, so its value is stored and
    // compared exactly as written.
    return new PropertyStringTmpl(name, initialValue, dataType, redrawOnWrite, layoutOnWrite, canScale);
}

// ---- typed reads of references ---------------------------------------------------------------

namespace {

template <typename T>
T themeRead(const PropertyDefinitionBase* def, const Window& window, const T& zero) {
    // The kind test is what makes the static_cast below valid. A null definition or one of another
    // kind gives the caller's zero value and is not converted: a string definition read as a
    // colour yields the zero colour, whatever its text.
    if (!def || def->getValueKind() != ThemeValueTraits<T>::kind) return zero;
    return static_cast<const PropertyDefinitionTmpl<T>*>(def)->getNativeValue(&window);
}

}  // namespace

String themeStringValue(const PropertyDefinitionBase* def, const Window& window) {
    return themeRead<String>(def, window, String());
}

const Image* themeImageValue(const PropertyDefinitionBase* def, const Window& window) {
    // A null result covers a missing definition, one of another kind and an image that is not
    // loaded; callers cannot tell these apart.
    return themeResolveImage(themeRead<ImageHashId>(def, window, ImageHashId{0, 0}));
}

ColourRect themeColourRectValue(const PropertyDefinitionBase* def, const Window& window) {
    return themeRead<ColourRect>(def, window, ColourRect(colour(0u)));
}

colour themeColourValue(const PropertyDefinitionBase* def, const Window& window) {
    return themeRead<colour>(def, window, colour(0u));
}

URect themeURectValue(const PropertyDefinitionBase* def, const Window& window) {
    return themeRead<URect>(def, window, URect());
}

UVector2 themeUVector2Value(const PropertyDefinitionBase* def, const Window& window) {
    return themeRead<UVector2>(def, window, UVector2());
}

ColourRect themeColoursValue(const PropertyDefinitionBase* def, bool isRect, const Window& window) {
    // isRect must match the definition's own kind, since the wrong choice fails the kind test in
    // themeRead() and gives the zero colour. A single colour is widened to a rectangle.
    return isRect ? themeColourRectValue(def, window) : ColourRect(themeColourValue(def, window));
}

// ---- PropertyLinkDefinition ----------------------------------------------------------------

PropertyLinkDefinition::PropertyLinkDefinition(const String& name, const String& widgetNameSuffix,
                                               const String& targetProperty, const String& initialValue,
                                               const String& dataType, bool redrawOnWrite, bool layoutOnWrite,
                                               bool canScale)
    : PropertyDefinitionBase(name,
                             "Theme property link definition - links a property on this window to another defined "
                             "on a child window.",
                             initialValue, dataType, redrawOnWrite, layoutOnWrite, canScale),
      d_widgetNameSuffix(widgetNameSuffix),
      d_targetProperty(targetProperty) {}

Window* PropertyLinkDefinition::getTargetWindow(const Window& window) const {
    return themeTargetWindow(window, d_widgetNameSuffix);
}

bool PropertyLinkDefinition::targetsItself() const {
    // An empty target property stands for the link's own name, as in get() and set(). A link
    // "Text" with no suffix therefore targets itself both with an empty target and with "Text".
    return d_widgetNameSuffix.empty() && (d_targetProperty.empty() || d_targetProperty == d_name);
}

// Stops endless recursion. If link A reads B and B links back to A, the second read of A finds
// d_busy set, logs it and returns empty text. The mark is not kept per window, so coming back
// through the same link on another window is stopped too.
bool PropertyLinkDefinition::reentered(const Window& window) const {
    if (!d_busy) return false;
    themeLog("PropertyLinkDefinition - the property link '" + d_name + "' of look '" + window.getLookNFeel() +
             "' leads back to itself; it is not followed.");
    return true;
}

namespace {

// Marks a link busy while it reads or writes its target.
struct LinkBusy {
    bool& busy;
    explicit LinkBusy(bool& b) : busy(b) { busy = true; }
    // Clearing in the destructor covers every return and also an exception from the target's
    // property; a mark left behind would make the link refuse all later calls.
    ~LinkBusy() { busy = false; }
};

}  // namespace

String PropertyLinkDefinition::get(const PropertyReceiver* receiver) const {
    const Window* wnd = themeWindowOf(receiver);
    if (!wnd) {
        themeLog("PropertyLinkDefinition::get: receiver is null. ");
        return String();
    }
    if (reentered(*wnd)) return String();
    // Must come after the reentered() test. A nested call that made its own mark would clear the
    // outer call's mark on leaving.
    LinkBusy busy(d_busy);
    if (const Window* target = getTargetWindow(*wnd))
        return target->getProperty(d_targetProperty.empty() ? d_name : d_targetProperty);
    themeLog("PropertyLinkDefinition::get(const PropertyReceiver* receiver) const: targetWindow is null. "
             "The name of the window is: " + wnd->getName() + ". The widget name suffix is: " + d_widgetNameSuffix);
    return String();
}

void PropertyLinkDefinition::set(PropertyReceiver* receiver, const String& value) {
    Window* wnd = themeWindowOf(receiver);
    if (!wnd) {
        themeLog("PropertyLinkDefinition::set: receiver is null. ");
        return;
    }
    if (reentered(*wnd)) return;
    LinkBusy busy(d_busy);
    if (Window* target = getTargetWindow(*wnd)) {
        // The value goes to the target alone, with no copy kept on the linking window, so the next
        // get() reads what the target then holds.
        target->setProperty(d_targetProperty.empty() ? d_name : d_targetProperty, value);
        // The receiver is the linking window, so this lays out and redraws that window and not the
        // target. It is skipped when no target is found.
        PropertyDefinitionBase::set(receiver, value);
        return;
    }
    themeLog("PropertyLinkDefinition::set(PropertyReceiver* receiver, const String& value): targetWindow is null. "
             "The name of the window is: " + wnd->getName() + ". The widget name suffix is: " + d_widgetNameSuffix);
}

// ---- PropertyInitialiser -------------------------------------------------------------------

void PropertyInitialiser::apply(PropertyReceiver& target) const {
    PropertySet* set = dynamic_cast<PropertySet*>(&target);
    // A target that is not a PropertySet is passed over without a log entry.
    if (!set) return;
    // Only this one exception type is absorbed, so that one failed value does not stop the caller;
    // others pass through.
    try {
        set->setProperty(d_propertyName, d_propertyValue);
    } catch (UnknownObjectException&) {
        // A value naming an unloaded resource leaves the property as it was.
    }
}

}  // namespace ZGUI
