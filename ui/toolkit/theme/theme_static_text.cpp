// The static text renderer.
#include "zgui/theme/theme_static_text.h"

#include "theme_log.h"
#include "zgui/event_ids.h"
#include "zgui/font.h"
#include "zgui/formatted_rendered_string.h"
#include "zgui/property.h"
#include "zgui/property_helper.h"
#include "zgui/widget_look_feel.h"
#include "zgui/window.h"
#include "zgui/theme/theme_components.h"

namespace ZGUI {

// Formats a window's text into an area named by its look and draws it there, aligned both ways, in
// corner colours or polychrome. Formatting is lazy: window events clear d_formatValid, and the
// next render or extent query calls updateFormatting if formatCurrent says the lines are stale.
// Event subscriptions start when a look is assigned and end when it is removed, on detach or in
// the destructor. The assertion here protects setupStringFormatter, which casts one formatting
// enum to the other by number.
static_assert(static_cast<int>(ThemeStaticText::LeftAligned) == HTF_LEFT_ALIGNED &&
                  static_cast<int>(ThemeStaticText::RightAligned) == HTF_RIGHT_ALIGNED &&
                  static_cast<int>(ThemeStaticText::HorzCentred) == HTF_CENTRE_ALIGNED &&
                  static_cast<int>(ThemeStaticText::HorzJustified) == HTF_JUSTIFIED &&
                  static_cast<int>(ThemeStaticText::WordWrapLeftAligned) == HTF_WORDWRAP_LEFT_ALIGNED &&
                  static_cast<int>(ThemeStaticText::WordWrapRightAligned) == HTF_WORDWRAP_RIGHT_ALIGNED &&
                  static_cast<int>(ThemeStaticText::WordWrapCentred) == HTF_WORDWRAP_CENTRE_ALIGNED &&
                  static_cast<int>(ThemeStaticText::WordWrapJustified) == HTF_WORDWRAP_JUSTIFIED,
              "static text formatting follows the text formatting enum");

const char* const ThemeStaticText::TypeName = "Theme/StaticText";

namespace {

// Gives null unless the receiver is a window whose renderer is a ThemeStaticText. It takes a const
// receiver yet returns a writable renderer, so the property getters and setters can share it.
ThemeStaticText* themeStaticTextOf(const PropertyReceiver* receiver) {
    const Window* w = dynamic_cast<const Window*>(receiver);
    return w ? dynamic_cast<ThemeStaticText*>(w->getWindowRenderer()) : nullptr;
}

// The order has to be the numeric order of HorzFormatting, because the property indexes this table
// with the enum value and casts the index back.
const char* const themeHorzFormatNames[] = {"LeftAligned",         "RightAligned",          "HorzCentred",
                                            "HorzJustified",       "WordWrapLeftAligned",   "WordWrapRightAligned",
                                            "WordWrapCentred",     "WordWrapJustified"};

}  // namespace

namespace ThemeStaticTextProperties {

// A renderer property read and written through two small functions.
class Simple : public Property {
public:
    // Plain function pointers suffice because the lambdas below capture nothing and so convert to
    // them.
    typedef String (*Getter)(const ThemeStaticText&);
    typedef void (*Setter)(ThemeStaticText&, const String&);

    Simple(const char* name, const char* help, const char* type, const char* def, Getter g, Setter s,
           bool writesXML = true)
        : Property(name, help, type, def, writesXML, false), d_get(g), d_set(s) {}
    String get(const PropertyReceiver* receiver) const override {
        const ThemeStaticText* r = themeStaticTextOf(receiver);
        return r ? d_get(*r) : String();
    }
    // A property built with a null setter is read-only: writing to it is ignored without an error.
    void set(PropertyReceiver* receiver, const String& value) override {
        ThemeStaticText* r = themeStaticTextOf(receiver);
        if (r && d_set) d_set(*r, value);
    }

private:
    // Called without a null test, so each property has to supply a getter; only the setter may be
    // null.
    Getter d_get;
    Setter d_set;
};

Simple TextColours(
    "TextColours",
    "Property to get/set the text colours for the Theme::StaticText widget.  Value is "
    "\"tl:[aarrggbb] tr:[aarrggbb] bl:[aarrggbb] br:[aarrggbb]\".",
    "colorrect", "tl:FFFFFFFF tr:FFFFFFFF bl:FFFFFFFF br:FFFFFFFF",
    [](const ThemeStaticText& r) { return PropertyHelper::colourRectToString(r.getTextColours()); },
    [](ThemeStaticText& r, const String& v) { r.setTextColours(PropertyHelper::stringToColourRect(v)); });

// Reading and writing both treat TopAligned as the fallback.
Simple VertFormatting(
    "StaticTextVertFormatting",
    "Property to get/set the vertical formatting mode.  Value is one of the VertFormatting strings.", "string",
    "VertCentred",
    [](const ThemeStaticText& r) {
        switch (r.getVerticalFormatting()) {
        case ThemeStaticText::VertCentred:
            return String("VertCentred");
        case ThemeStaticText::BottomAligned:
            return String("BottomAligned");
        default:
            return String("TopAligned");
        }
    },
    [](ThemeStaticText& r, const String& v) {
        // The comparison is exact, so text that differs even in case from the two names tested
        // gives TopAligned.
        r.setVerticalFormatting(v == "BottomAligned" ? ThemeStaticText::BottomAligned
                                : v == "VertCentred" ? ThemeStaticText::VertCentred
                                                     : ThemeStaticText::TopAligned);
    });

Simple HorzFormatting(
    "StaticTextHorzFormatting",
    "Property to get/set the horizontal formatting mode.  Value is one of the HorzFormatting strings.", "string",
    "LeftAligned",
    [](const ThemeStaticText& r) {
        // A value outside the table reads as entry 0, LeftAligned, rather than running past the
        // array.
        const int h = r.getHorizontalFormatting();
        return String(themeHorzFormatNames[h >= 0 && h < 8 ? h : 0]);
    },
    [](ThemeStaticText& r, const String& v) {
        // Unknown text leaves h at 0 and so selects LeftAligned. "HorzCentred" matches entry 2,
        // and 2 is then cast to the enum.
        int h = 0;
        for (int i = 0; i < 8; ++i)
            if (v == themeHorzFormatNames[i]) h = i;
        r.setHorizontalFormatting(ThemeStaticText::HorzFormatting(h));
    });

Simple VertScrollbar(
    "VertScrollbar", "Property to get/set the setting for the vertical scroll bar.  Value is either \"True\" or \"False\".",
    "bool", "False",
    [](const ThemeStaticText& r) { return PropertyHelper::boolToString(r.isVerticalScrollbarEnabled()); },
    [](ThemeStaticText& r, const String& v) { r.setVerticalScrollbarEnabled(PropertyHelper::stringToBool(v)); });

Simple HorzScrollbar(
    "HorzScrollbar",
    "Property to get/set the setting for the horizontal scroll bar.  Value is either \"True\" or \"False\".", "bool",
    "False", [](const ThemeStaticText& r) { return PropertyHelper::boolToString(r.isHorizontalScrollbarEnabled()); },
    [](ThemeStaticText& r, const String& v) { r.setHorizontalScrollbarEnabled(PropertyHelper::stringToBool(v)); });

// Has no setter, and passes false for writesXML because the value is computed from the text.
// Reading it can trigger formatting, as the extent functions bring stale lines up to date first.
Simple HorzExtent(
    "HorzExtent", "Property to get the current horizontal extent of the formatted text string.  Value is a float.",
    "float", "0",
    [](const ThemeStaticText& r) { return PropertyHelper::floatToString(r.getHorizontalTextExtent()); }, nullptr,
    false);

Simple VertExtent(
    "VertExtent", "Property to get the current vertical extent of the formatted text string.  Value is a float.",
    "float", "0", [](const ThemeStaticText& r) { return PropertyHelper::floatToString(r.getVerticalTextExtent()); },
    nullptr, false);

// Each of the three polychrome properties holds a single colour, unlike TextColours, which holds
// one for each corner.
Simple PolychromeTopColour(
    "PolychromeTopColour", "Property to get/set the top colour of polychrome text.  Value is \"aarrggbb\".", "color",
    "FFFFFFFF", [](const ThemeStaticText& r) { return PropertyHelper::colourToString(r.getPolychromeTopColour()); },
    [](ThemeStaticText& r, const String& v) { r.setPolychromeTopColour(PropertyHelper::stringToColour(v)); });

Simple PolychromeCentreColour(
    "PolychromeCentreColour", "Property to get/set the centre colour of polychrome text.  Value is \"aarrggbb\".",
    "color", "FFFFFFFF",
    [](const ThemeStaticText& r) { return PropertyHelper::colourToString(r.getPolychromeCentreColour()); },
    [](ThemeStaticText& r, const String& v) { r.setPolychromeCentreColour(PropertyHelper::stringToColour(v)); });

Simple PolychromeBottomColour(
    "PolychromeBottomColour", "Property to get/set the bottom colour of polychrome text.  Value is \"aarrggbb\".",
    "color", "FFFFFFFF",
    [](const ThemeStaticText& r) { return PropertyHelper::colourToString(r.getPolychromeBottomColour()); },
    [](ThemeStaticText& r, const String& v) { r.setPolychromeBottomColour(PropertyHelper::stringToColour(v)); });

// While this is on, render uses the three polychrome colours and leaves the text colours aside.
Simple UsePolychromeText(
    "UsePolychromeText", "Property to get/set whether text is drawn in polychrome.  Value is either \"True\" or \"False\".",
    "bool", "False", [](const ThemeStaticText& r) { return PropertyHelper::boolToString(r.isUsingPolychromeText()); },
    [](ThemeStaticText& r, const String& v) { r.setUsePolychromeText(PropertyHelper::stringToBool(v)); });

}  // namespace ThemeStaticTextProperties

// The format starts out invalid and no formatter is made, since there is no window to take text
// from yet; the first query or render builds it.
ThemeStaticText::ThemeStaticText(const String& type)
    : ThemeStatic(type),
      d_horzFormatting(LeftAligned),
      d_vertFormatting(VertCentred),
      d_textCols(colour(0xFFFFFFFFu)),
      d_enableVertScrollbar(false),
      d_enableHorzScrollbar(false),
      d_usePolychromeText(false),
      d_formatValid(false),
      d_topColour(0xFFFFFFFFu),
      d_centreColour(0xFFFFFFFFu),
      d_bottomColour(0xFFFFFFFFu) {
    registerProperty(&ThemeStaticTextProperties::TextColours);
    registerProperty(&ThemeStaticTextProperties::VertFormatting);
    registerProperty(&ThemeStaticTextProperties::HorzFormatting);
    registerProperty(&ThemeStaticTextProperties::VertScrollbar);
    registerProperty(&ThemeStaticTextProperties::HorzScrollbar);
    registerProperty(&ThemeStaticTextProperties::HorzExtent);
    registerProperty(&ThemeStaticTextProperties::VertExtent);
    registerProperty(&ThemeStaticTextProperties::PolychromeTopColour);
    registerProperty(&ThemeStaticTextProperties::PolychromeCentreColour);
    registerProperty(&ThemeStaticTextProperties::PolychromeBottomColour);
    registerProperty(&ThemeStaticTextProperties::UsePolychromeText);
}

// The subscribed slots hold a pointer to this object, so they have to be cut before it goes away
// or a later event would call into freed memory.
ThemeStaticText::~ThemeStaticText() { disconnectAll(); }

// The list is emptied after disconnecting, so a second call finds nothing to do. That matters
// because look removal, detaching and destruction can follow one another.
void ThemeStaticText::disconnectAll() {
    for (Event::Connection& c : d_connections) c->disconnect();
    d_connections.clear();
}

void ThemeStaticText::invalidateWindow() const {
    if (d_window) d_window->invalidate();
}

// Subtracts the base class size so that part is not counted twice, and uses the vector's capacity
// because reserved slots take memory as well.
uint ThemeStaticText::getMemoryUsage() const {
    return WindowRenderer::getMemoryUsage() + uint(sizeof(*this) - sizeof(WindowRenderer)) +
           uint(d_connections.capacity() * sizeof(Event::Connection)) +
           (d_formattedRenderedString ? d_formattedRenderedString->getMemoryUsage() : 0);
}

// ---- settings ------------------------------------------------------------------------------

void ThemeStaticText::setTextColours(const ColourRect& colours) {
    // Colours are applied when drawing, so the formatted lines stay valid and only a redraw is
    // needed.
    d_textCols = colours;
    invalidateWindow();
}

// Vertical alignment only moves the starting point in render, so the lines need no new formatting.
void ThemeStaticText::setVerticalFormatting(VertFormatting v) {
    d_vertFormatting = v;
    invalidateWindow();
}

void ThemeStaticText::setHorizontalFormatting(HorzFormatting h) {
    // Each horizontal mode has its own formatter class, so a real change rebuilds the object; this
    // test spares that work when nothing changed.
    if (h == d_horzFormatting) return;
    d_horzFormatting = h;
    setupStringFormatter();
    invalidateWindow();
}

void ThemeStaticText::setVerticalScrollbarEnabled(bool setting) {
    // Asks the window to lay out its children again, where the text settings ask for a redraw.
    d_enableVertScrollbar = setting;
    if (d_window) d_window->performChildWindowLayout();
}

void ThemeStaticText::setHorizontalScrollbarEnabled(bool setting) {
    d_enableHorzScrollbar = setting;
    if (d_window) d_window->performChildWindowLayout();
}

// Both ways of drawing use the same formatted lines, so switching between them needs no new
// layout.
void ThemeStaticText::setUsePolychromeText(bool setting) {
    d_usePolychromeText = setting;
    invalidateWindow();
}

void ThemeStaticText::setPolychromeTopColour(const colour& c) {
    d_topColour = c;
    invalidateWindow();
}

void ThemeStaticText::setPolychromeCentreColour(const colour& c) {
    d_centreColour = c;
    invalidateWindow();
}

void ThemeStaticText::setPolychromeBottomColour(const colour& c) {
    d_bottomColour = c;
    invalidateWindow();
}

// ---- formatting ----------------------------------------------------------------------------

void ThemeStaticText::setupStringFormatter() const {
    // The old formatter is dropped before the window test, so without a window the pointer stays
    // null. Callers have to check for that.
    d_formattedRenderedString.reset();
    // A new formatter has measured nothing yet, so lines counted as valid before no longer exist.
    d_formatValid = false;
    if (!d_window) return;
    // The two formatting enums share their numbering (asserted at the top).
    d_formattedRenderedString.reset(
        createTextFormatter(static_cast<HorizontalTextFormatting>(d_horzFormatting), d_window->getRenderedString()));
}

// Brings the lines up to date for an area of the given size. The text has to be set before format
// runs, and the result is marked valid only after that. Without a window it returns with the
// format still unchanged.
void ThemeStaticText::updateFormatting(const Size& areaSize) const {
    if (!d_window) return;
    if (!d_formattedRenderedString) setupStringFormatter();
    // The window keeps one rendered string object and reparses into it; the formatter keeps
    // pointing at it.
    d_formattedRenderedString->setRenderedString(d_window->getRenderedString());
    d_formattedRenderedString->format(areaSize);
    d_formatValid = true;
    // Remembered so that formatCurrent can notice when the fonts have changed since these lines
    // were measured.
    d_formatFontGeneration = Font::getGeneration();
}

// The formatted lines keep the fonts they were measured with: a destroyed font formats them anew.
bool ThemeStaticText::formatCurrent() const {
    // The generation is compared only once a format is valid, so its value before the first
    // updateFormatting does not matter.
    return d_formatValid && d_formatFontGeneration == Font::getGeneration();
}

// Returns the pixel rectangle for the text, or an empty one when the look is missing or the area
// cannot be resolved.
Rect ThemeStaticText::getTextRenderArea() const {
    const WidgetLookFeel* wlf = getLookNFeel();
    if (!wlf) {
        themeLog("ThemeStaticText::getTextRenderArea: wlf is null. ");
        return Rect();
    }
    try {
        const char* name = d_frameEnabled ? "WithFrameTextRenderArea" : "NoFrameTextRenderArea";
        // The frameless area is optional. A look that lacks it has its framed area used instead,
        // by the lookup on the next line.
        if (wlf->isNamedAreaDefined(name)) return wlf->getNamedArea(name).getArea().getPixelRect(*d_window);
        return wlf->getNamedArea("WithFrameTextRenderArea").getArea().getPixelRect(*d_window);
    } catch (...) {
        // An area naming an unloaded imageset or font.
        return Rect();
    }
}

// Formats first if the lines are stale, so a caller that has just changed the text gets the new
// width. The result is 0 when no formatter could be made.
float ThemeStaticText::getHorizontalTextExtent() const {
    if (!formatCurrent()) updateFormatting(getTextRenderArea().getSize());
    return d_formattedRenderedString ? d_formattedRenderedString->getHorizontalExtent() : 0.0f;
}

float ThemeStaticText::getVerticalTextExtent() const {
    if (!formatCurrent()) updateFormatting(getTextRenderArea().getSize());
    return d_formattedRenderedString ? d_formattedRenderedString->getVerticalExtent() : 0.0f;
}

// The base class draws background, frame and state first, so the text ends up on top of them.
void ThemeStaticText::render() {
    ThemeStatic::render();
    const Rect area = getTextRenderArea();
    // The area is read on each render, but the lines are formatted again only when stale.
    if (!formatCurrent()) updateFormatting(area.getSize());
    if (!d_formattedRenderedString) return;
    GeometryBuffer* buffer = d_window->getGeometryBuffer();
    if (!buffer) return;

    // With an area from 10 to 110 and text 40 high, bottom alignment starts at 110 - 40 = 70 and
    // centring at 10 + (100 - 40) * 0.5 = 40. Text 140 high would be centred from -10, sticking
    // out 20 at each end; the area is also passed as the clip rectangle when drawing. Top
    // alignment keeps the initial position.
    const float extent = d_formattedRenderedString->getVerticalExtent();
    Point position(area.d_left, area.d_top);
    if (d_vertFormatting == BottomAligned) {
        position.d_y = area.d_bottom - extent;
    } else if (d_vertFormatting == VertCentred) {
        position.d_y = area.d_top + (area.getHeight() - extent) * 0.5f;
    }
    const float scale = d_window->getEffectiveScale();
    const bool underline = d_window->testFlag(Window::WF_UnderLine);
    const bool strikeout = d_window->testFlag(Window::WF_Strikeout);
    if (d_usePolychromeText) {
        d_formattedRenderedString->drawPolychrome(*buffer, position, d_topColour, d_centreColour, d_bottomColour, &area,
                                                  scale, underline, strikeout);
        return;
    }
    // Works on a copy, because the alpha is multiplied in. Applied to d_textCols itself, it would
    // fade the text further with each render.
    ColourRect cols(d_textCols);
    cols.modulateAlpha(d_window->getEffectiveAlpha());
    d_formattedRenderedString->draw(*buffer, position, &cols, &area, scale, underline, strikeout);
}

// ---- look and events -----------------------------------------------------------------------

void ThemeStaticText::onLookNFeelAssigned() {
    d_window->performChildWindowLayout();
    // Clears earlier subscriptions first; otherwise assigning a second look would make each
    // handler run twice per event.
    disconnectAll();
    // The connections are kept so that disconnectAll can end them later.
    d_connections.push_back(
        d_window->subscribeEvent(EventTextChanged, SubscriberSlot(&ThemeStaticText::onTextChanged, this)));
    d_connections.push_back(d_window->subscribeEvent(EventSized, SubscriberSlot(&ThemeStaticText::onSized, this)));
    d_connections.push_back(d_window->subscribeEvent(3, SubscriberSlot(&ThemeStaticText::onFontChanged, this)));
    d_connections.push_back(
        d_window->subscribeEvent(EventMouseWheel, SubscriberSlot(&ThemeStaticText::onMouseWheel, this)));
}

void ThemeStaticText::onLookNFeelUnassigned() { disconnectAll(); }

// The subscriptions are on the window being left, so they are ended before the base class handles
// the detach.
void ThemeStaticText::onDetach() {
    disconnectAll();
    ThemeStatic::onDetach();
}

bool ThemeStaticText::onTextChanged(const EventArgs&) {
    // Marked stale before the redraw is requested, so that the next render measures the new text
    // instead of drawing the old lines.
    d_formatValid = false;
    invalidateWindow();
    return true;
}

bool ThemeStaticText::onSized(const EventArgs&) {
    // The lines were fitted to the old area, which matters for wrapped and aligned text. Only the
    // flag is cleared here; no redraw is requested.
    d_formatValid = false;
    return true;
}

bool ThemeStaticText::onFontChanged(const EventArgs&) {
    // Glyph sizes may differ now, so the lines have to be measured again as well as redrawn.
    d_formatValid = false;
    invalidateWindow();
    return true;
}

bool ThemeStaticText::onMouseWheel(const EventArgs&) { return true; }

}  // namespace ZGUI
