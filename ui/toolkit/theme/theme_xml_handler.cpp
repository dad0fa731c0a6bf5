// The look file reader and the look manager's parse entry.
#include "zgui/theme/theme_xml_handler.h"

#include "theme_log.h"
#include "zgui/property_helper.h"
#include "zgui/system.h"
#include "zgui/widget_look_manager.h"
#include "zgui/xml_parser.h"

namespace ZGUI {

namespace {

// AARRGGBB read as an unsigned 32-bit hexadecimal number after leading spaces. Text that does
// not begin with a hexadecimal digit gives opaque black, as unreadable colour text elsewhere.
colour themeHexColour(const String& text) {
    // Blanks and tabs are the characters skipped here; a line break in front of the digits counts
    // as unreadable text.
    size_t i = 0;
    while (i < text.length() && (text[i] == ' ' || text[i] == '\t')) ++i;
    uint32_t value = 0;
    // Tells a real zero from no number at all: "00000000" is read as fully transparent black,
    // while text without digits gets the opaque default below.
    bool any = false;
    for (; i < text.length(); ++i) {
        const utf32 c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            // The first other character ends the number and the digits before it stand, so
            // "FF00zz" gives 0x0000FF00.
            break;
        }
        // Each digit moves the earlier ones up four bits. Fewer than eight digits leave the top
        // bits zero, so "FF8000" is orange with an alpha of 0. With more than eight, the earliest
        // are shifted out and the last eight count: "1FFFFFFFF" ends as 0xFFFFFFFF.
        value = (value << 4) | digit;
        any = true;
    }
    if (!any) value = 0xFF000000u;
    // The alpha byte stands first in the text but goes last into the colour, and each byte is
    // scaled to 0..1. "80FF0000" gives red 1, green 0, blue 0 and alpha 128/255, about 0.5.
    return colour(((value >> 16) & 0xFF) / 255.0f, ((value >> 8) & 0xFF) / 255.0f, (value & 0xFF) / 255.0f,
                  ((value >> 24) & 0xFF) / 255.0f);
}

}  // namespace

// Builds the two tables that drive the reader: element name to member function, one table for
// opening tags and one for closing tags. Container elements create an object on opening and hand
// it to their parent on closing, so they are in both. Elements that just set something on an open
// object, such as Image or Colour, do all their work on opening and have no closing entry. The
// names must match the file's element names exactly.
Theme_xmlHandler::Theme_xmlHandler(WidgetLookManager& manager) : d_manager(manager), d_depth(0) {
    d_startHandlers["Theme"] = &Theme_xmlHandler::elementThemeStart;
    d_startHandlers["WidgetLook"] = &Theme_xmlHandler::elementWidgetLookStart;
    d_startHandlers["Child"] = &Theme_xmlHandler::elementChildStart;
    d_startHandlers["ImagerySection"] = &Theme_xmlHandler::elementImagerySectionStart;
    d_startHandlers["StateImagery"] = &Theme_xmlHandler::elementStateImageryStart;
    d_startHandlers["Layer"] = &Theme_xmlHandler::elementLayerStart;
    d_startHandlers["Section"] = &Theme_xmlHandler::elementSectionStart;
    d_startHandlers["ImageryComponent"] = &Theme_xmlHandler::elementImageryComponentStart;
    d_startHandlers["TextComponent"] = &Theme_xmlHandler::elementTextComponentStart;
    d_startHandlers["FrameComponent"] = &Theme_xmlHandler::elementFrameComponentStart;
    d_startHandlers["Area"] = &Theme_xmlHandler::elementAreaStart;
    d_startHandlers["Image"] = &Theme_xmlHandler::elementImageStart;
    d_startHandlers["Colours"] = &Theme_xmlHandler::elementColoursStart;
    d_startHandlers["VertFormat"] = &Theme_xmlHandler::elementVertFormatStart;
    d_startHandlers["HorzFormat"] = &Theme_xmlHandler::elementHorzFormatStart;
    d_startHandlers["VertAlignment"] = &Theme_xmlHandler::elementVertAlignmentStart;
    d_startHandlers["HorzAlignment"] = &Theme_xmlHandler::elementHorzAlignmentStart;
    d_startHandlers["Property"] = &Theme_xmlHandler::elementPropertyStart;
    d_startHandlers["Dim"] = &Theme_xmlHandler::elementDimStart;
    d_startHandlers["UnifiedDim"] = &Theme_xmlHandler::elementUnifiedDimStart;
    d_startHandlers["AbsoluteDim"] = &Theme_xmlHandler::elementAbsoluteDimStart;
    d_startHandlers["ImageDim"] = &Theme_xmlHandler::elementImageDimStart;
    d_startHandlers["WidgetDim"] = &Theme_xmlHandler::elementWidgetDimStart;
    d_startHandlers["FontDim"] = &Theme_xmlHandler::elementFontDimStart;
    d_startHandlers["PropertyDim"] = &Theme_xmlHandler::elementPropertyDimStart;
    d_startHandlers["Text"] = &Theme_xmlHandler::elementTextStart;
    d_startHandlers["ColourProperty"] = &Theme_xmlHandler::elementColourPropertyStart;
    d_startHandlers["ColourRectProperty"] = &Theme_xmlHandler::elementColourRectPropertyStart;
    d_startHandlers["NamedArea"] = &Theme_xmlHandler::elementNamedAreaStart;
    d_startHandlers["PropertyDefinition"] = &Theme_xmlHandler::elementPropertyDefinitionStart;
    d_startHandlers["PropertyLinkDefinition"] = &Theme_xmlHandler::elementPropertyLinkDefinitionStart;
    d_startHandlers["DimOperator"] = &Theme_xmlHandler::elementDimOperatorStart;
    d_startHandlers["VertFormatProperty"] = &Theme_xmlHandler::elementVertFormatPropertyStart;
    d_startHandlers["HorzFormatProperty"] = &Theme_xmlHandler::elementHorzFormatPropertyStart;
    d_startHandlers["AreaProperty"] = &Theme_xmlHandler::elementAreaPropertyStart;
    d_startHandlers["ImageProperty"] = &Theme_xmlHandler::elementImagePropertyStart;
    d_startHandlers["TextProperty"] = &Theme_xmlHandler::elementTextPropertyStart;
    d_startHandlers["FontProperty"] = &Theme_xmlHandler::elementFontPropertyStart;
    d_startHandlers["Colour"] = &Theme_xmlHandler::elementColourStart;
    d_startHandlers["ImageryRenderMode"] = &Theme_xmlHandler::elementImageryRenderModeStart;
    d_startHandlers["ImageryRenderModeProperty"] = &Theme_xmlHandler::elementImageryRenderModePropertyStart;
    d_startHandlers["TopColour"] = &Theme_xmlHandler::elementTopColourStart;
    d_startHandlers["CentreColour"] = &Theme_xmlHandler::elementCentreColourStart;
    d_startHandlers["BottomColour"] = &Theme_xmlHandler::elementBottomColourStart;
    d_startHandlers["TopColourProperty"] = &Theme_xmlHandler::elementTopColourPropertyStart;
    d_startHandlers["CentreColourProperty"] = &Theme_xmlHandler::elementCentreColourPropertyStart;
    d_startHandlers["BottomColourProperty"] = &Theme_xmlHandler::elementBottomColourPropertyStart;
    d_startHandlers["UsePolychromeText"] = &Theme_xmlHandler::elementUsePolychromeTextStart;
    d_startHandlers["UsePolychromeTextProperty"] = &Theme_xmlHandler::elementUsePolychromeTextPropertyStart;

    d_endHandlers["Theme"] = &Theme_xmlHandler::elementThemeEnd;
    d_endHandlers["WidgetLook"] = &Theme_xmlHandler::elementWidgetLookEnd;
    d_endHandlers["Child"] = &Theme_xmlHandler::elementChildEnd;
    d_endHandlers["ImagerySection"] = &Theme_xmlHandler::elementImagerySectionEnd;
    d_endHandlers["StateImagery"] = &Theme_xmlHandler::elementStateImageryEnd;
    d_endHandlers["Layer"] = &Theme_xmlHandler::elementLayerEnd;
    d_endHandlers["Section"] = &Theme_xmlHandler::elementSectionEnd;
    d_endHandlers["ImageryComponent"] = &Theme_xmlHandler::elementImageryComponentEnd;
    d_endHandlers["TextComponent"] = &Theme_xmlHandler::elementTextComponentEnd;
    d_endHandlers["FrameComponent"] = &Theme_xmlHandler::elementFrameComponentEnd;
    d_endHandlers["Area"] = &Theme_xmlHandler::elementAreaEnd;
    // The six dimension elements share one closing handler, since by then the object on top of
    // d_dimStack holds all that set them apart.
    d_endHandlers["UnifiedDim"] = &Theme_xmlHandler::elementAnyDimEnd;
    d_endHandlers["AbsoluteDim"] = &Theme_xmlHandler::elementAnyDimEnd;
    d_endHandlers["ImageDim"] = &Theme_xmlHandler::elementAnyDimEnd;
    d_endHandlers["WidgetDim"] = &Theme_xmlHandler::elementAnyDimEnd;
    d_endHandlers["FontDim"] = &Theme_xmlHandler::elementAnyDimEnd;
    d_endHandlers["PropertyDim"] = &Theme_xmlHandler::elementAnyDimEnd;
    d_endHandlers["NamedArea"] = &Theme_xmlHandler::elementNamedAreaEnd;
}

// Nothing is freed by hand: half-built objects and open dimensions sit in smart pointers, so they
// go with the handler even when a parse breaks off in mid-element.
Theme_xmlHandler::~Theme_xmlHandler() {}

// Looks up the opening handler and runs it. A handler returns false when its element cannot stand
// where it was found; an element that is accepted but has nothing to act on returns true and stays
// unlogged.
void Theme_xmlHandler::elementStart(const String& element, const XMLAttributes& attributes) {
    // Counted before the lookup, so unknown elements count too and elementEnd sees the same depth
    // for the matching closing tag.
    ++d_depth;
    auto it = d_startHandlers.find(element);
    // Unknown elements are ignored without a log line, but their children still reach their own
    // handlers.
    if (it == d_startHandlers.end()) return;
    if (!(this->*(it->second))(attributes)) {
        themeLog("Theme_xmlHandler - the element '" + element + "' is out of place and was passed over.");
        // Remembers the refused element by depth, so that its closing tag does not run an end
        // handler. Its children are not suppressed and act on whatever objects are open around
        // them.
        d_skipped.push_back(d_depth);
    }
}

// Undoes one level of elementStart. Take a WidgetLook at depth 2 with another inside it at depth
// 3: the inner one is refused and 3 is noted. Its closing tag at depth 3 removes the note and
// returns, so the outer look stays open until the closing tag at depth 2.
void Theme_xmlHandler::elementEnd(const String& element) {
    // The depth is read before it is lowered, because elementStart noted it after raising it.
    const size_t depth = d_depth;
    // The test keeps the counter from going below zero on a closing tag without an opening one.
    if (d_depth) --d_depth;
    // Comparing the last entry is enough: elements close in reverse order, so the deepest refused
    // element is the first to end.
    if (!d_skipped.empty() && d_skipped.back() == depth) {
        d_skipped.pop_back();
        return;
    }
    auto it = d_endHandlers.find(element);
    if (it != d_endHandlers.end()) (this->*(it->second))();
}

// ---- helpers -------------------------------------------------------------------------------

const PropertyDefinitionBase* Theme_xmlHandler::findDefinition(const XMLAttributes& attributes) const {
    // The name is looked up at the moment the element is read, so the result depends on the
    // definitions the open look holds by then. Without an open look the result is null.
    return d_widgetlook ? d_widgetlook->findPropertyDefinition(attributes.getValueAsString("name")) : nullptr;
}

// Gives the component that colour and formatting elements should act on, or null. The handler
// keeps ownership, and the pointer is good until that component's closing tag resets it. Each
// component type has its own slot and the start handlers do not exclude one another, so this order
// decides if several are open.
ThemeComponentBase* Theme_xmlHandler::openComponent() const {
    if (d_framecomponent) return d_framecomponent.get();
    if (d_imagerycomponent) return d_imagerycomponent.get();
    if (d_textcomponent) return d_textcomponent.get();
    return nullptr;
}

// Gives the colours to the innermost open object that can take them. Components must be tested
// first, because they open inside an imagery section and that section is still open around them.
// With no target open, the colours are dropped.
void Theme_xmlHandler::assignColours(const ColourRect& cols) {
    if (ThemeComponentBase* c = openComponent()) {
        c->setColours(cols);
    } else if (d_imagerysection) {
        d_imagerysection->setMasterColours(cols);
    } else if (d_section) {
        d_section->setOverrideColours(cols);
        // The flag goes with the colours, so naming colours inside a Section is what turns the
        // override on.
        d_section->setUsingOverrideColours(true);
    }
}

// Same choice of target as assignColours, but the colours come from a property. isRect is false
// for ColourProperty and true for ColourRectProperty, and is passed through unchanged.
void Theme_xmlHandler::assignColoursProperty(const XMLAttributes& attributes, bool isRect) {
    if (!d_widgetlook) return;
    const PropertyDefinitionBase* def = findDefinition(attributes);
    if (ThemeComponentBase* c = openComponent()) {
        c->setColoursPropertySource(def, isRect);
    } else if (d_imagerysection) {
        d_imagerysection->setMasterColoursPropertySource(def, isRect);
    } else if (d_section) {
        d_section->setOverrideColoursPropertySource(def, isRect);
        d_section->setUsingOverrideColours(true);
    }
}

// Stores a finished dimension in one of the four slots of the open area. Edge and position or size
// types share a slot, so a second dimension for the same slot replaces the first.
void Theme_xmlHandler::assignAreaDimension(const Dimension& dim) {
    // A dimension that ends outside an Area has nowhere to go and is dropped without a log line.
    if (!d_area) return;
    switch (dim.getDimensionType()) {
    case DT_LEFT_EDGE:
    case DT_X_POSITION:
        d_area->d_left = dim;
        break;
    case DT_TOP_EDGE:
    case DT_Y_POSITION:
        d_area->d_top = dim;
        break;
    case DT_RIGHT_EDGE:
    case DT_WIDTH:
        // The slot takes either a right edge or a width. The stored dimension keeps its type,
        // which is what tells the two apart later; the bottom and height slot works the same way.
        d_area->d_right_or_width = dim;
        break;
    case DT_BOTTOM_EDGE:
    case DT_HEIGHT:
        d_area->d_bottom_or_height = dim;
        break;
    default:
        // Types without a slot leave the area as it was.
        themeLog("Theme::xmlHandler::assignAreaDimension - Invalid DimensionType specified for area component.");
        break;
    }
}

// Takes ownership of dim. The top of the stack is the innermost dimension element still open, and
// elementAnyDimEnd takes it off again.
void Theme_xmlHandler::pushDimension(BaseDim* dim) { d_dimStack.emplace_back(dim); }

// ---- structure -----------------------------------------------------------------------------

bool Theme_xmlHandler::elementWidgetLookStart(const XMLAttributes& attributes) {
    // Looks do not nest. Replacing the open one here would throw away everything read for it so
    // far.
    if (d_widgetlook) return false;
    d_widgetlook.reset(new WidgetLookFeel(attributes.getValueAsString("name")));
    return true;
}

void Theme_xmlHandler::elementWidgetLookEnd() {
    if (!d_widgetlook) return;
    // The manager gets the look at its closing tag and not before, so a look cut short by a parse
    // failure is not added.
    d_manager.addWidgetLook(*d_widgetlook);
    d_widgetlook.reset();
}

bool Theme_xmlHandler::elementChildStart(const XMLAttributes& attributes) {
    // A second Child inside an open one is refused, as there is a single slot for the child being
    // built.
    if (d_childcomponent || !d_widgetlook) return false;
    d_childcomponent.reset(new WidgetComponent(attributes.getValueAsString("type"), attributes.getValueAsString("look"),
                                               attributes.getValueAsString("nameSuffix"),
                                               attributes.getValueAsString("renderer")));
    return true;
}

void Theme_xmlHandler::elementChildEnd() {
    if (d_childcomponent && d_widgetlook) d_widgetlook->addWidgetComponent(*d_childcomponent);
    // Emptying the slot lets the next Child open, and sends later Area and Property elements back
    // to the look's other objects.
    d_childcomponent.reset();
}

bool Theme_xmlHandler::elementImagerySectionStart(const XMLAttributes& attributes) {
    if (d_imagerysection || !d_widgetlook) return false;
    d_imagerysection.reset(new ImagerySection(attributes.getValueAsString("name")));
    return true;
}

void Theme_xmlHandler::elementImagerySectionEnd() {
    if (d_imagerysection && d_widgetlook) d_widgetlook->addImagerySection(*d_imagerysection);
    d_imagerysection.reset();
}

bool Theme_xmlHandler::elementStateImageryStart(const XMLAttributes& attributes) {
    if (d_stateimagery || !d_widgetlook) return false;
    d_stateimagery.reset(new StateImagery(attributes.getValueAsString("name")));
    // The attribute is passed on inverted: clipped="false" calls setClippedToDisplay(true), and
    // leaving it out counts as clipped, which passes false.
    d_stateimagery->setClippedToDisplay(!attributes.getValueAsBool("clipped", true));
    return true;
}

void Theme_xmlHandler::elementStateImageryEnd() {
    if (d_stateimagery && d_widgetlook) d_widgetlook->addStateSpecification(*d_stateimagery);
    d_stateimagery.reset();
}

bool Theme_xmlHandler::elementLayerStart(const XMLAttributes& attributes) {
    if (d_layer || !d_stateimagery) return false;
    // The signed number becomes unsigned, so priorities from 0 up keep their value while -1 would
    // turn into 4294967295.
    d_layer.reset(new LayerSpecification(uint32_t(attributes.getValueAsInteger("priority", 0))));
    return true;
}

void Theme_xmlHandler::elementLayerEnd() {
    if (d_layer && d_stateimagery) d_stateimagery->addLayer(*d_layer);
    d_layer.reset();
}

bool Theme_xmlHandler::elementSectionStart(const XMLAttributes& attributes) {
    // A Section needs an open layer, which in turn needs an open StateImagery; it refers to an
    // ImagerySection and does not contain one.
    if (d_section || !d_widgetlook || !d_layer) return false;
    String owner = attributes.getValueAsString("look");
    // Without a look attribute the section is taken from the look being read. In a look named
    // "Button", an entry with just section="frame" refers to "frame" of "Button".
    if (owner.empty()) owner = d_widgetlook->getName();
    d_section.reset(new SectionSpecification(owner, attributes.getValueAsString("section"),
                                             attributes.getValueAsString("controlProperty")));
    return true;
}

void Theme_xmlHandler::elementSectionEnd() {
    if (d_section && d_layer) d_layer->addSectionSpecification(*d_section);
    d_section.reset();
}

bool Theme_xmlHandler::elementImageryComponentStart(const XMLAttributes&) {
    // Components belong inside an ImagerySection. The slot must be free, so one of the same kind
    // inside an open one is refused.
    if (d_imagerycomponent || !d_imagerysection) return false;
    d_imagerycomponent.reset(new ImageryComponent());
    return true;
}

void Theme_xmlHandler::elementImageryComponentEnd() {
    // The component is added at its closing tag, once its area, image, colours and formatting have
    // been read.
    if (d_imagerycomponent && d_imagerysection) d_imagerysection->addImageryComponent(*d_imagerycomponent);
    d_imagerycomponent.reset();
}

bool Theme_xmlHandler::elementTextComponentStart(const XMLAttributes&) {
    if (d_textcomponent || !d_imagerysection) return false;
    d_textcomponent.reset(new TextComponent());
    return true;
}

void Theme_xmlHandler::elementTextComponentEnd() {
    if (d_textcomponent && d_imagerysection) d_imagerysection->addTextComponent(*d_textcomponent);
    d_textcomponent.reset();
}

bool Theme_xmlHandler::elementFrameComponentStart(const XMLAttributes&) {
    if (d_framecomponent || !d_imagerysection) return false;
    d_framecomponent.reset(new FrameComponent());
    return true;
}

void Theme_xmlHandler::elementFrameComponentEnd() {
    // Added before the reset below, which destroys the handler's object; swapping the two would
    // dereference an empty pointer.
    if (d_framecomponent && d_imagerysection) d_imagerysection->addFrameComponent(*d_framecomponent);
    d_framecomponent.reset();
}

bool Theme_xmlHandler::elementNamedAreaStart(const XMLAttributes& attributes) {
    if (d_namedArea || !d_widgetlook) return false;
    d_namedArea.reset(new NamedArea(attributes.getValueAsString("name")));
    return true;
}

void Theme_xmlHandler::elementNamedAreaEnd() {
    if (d_namedArea && d_widgetlook) d_widgetlook->addNamedArea(*d_namedArea);
    d_namedArea.reset();
}

bool Theme_xmlHandler::elementAreaStart(const XMLAttributes&) {
    // An Area must lie inside something that elementAreaEnd can give it to, so these five
    // conditions match the five branches there.
    if (d_area || !(d_childcomponent || d_framecomponent || d_imagerycomponent || d_textcomponent || d_namedArea))
        return false;
    d_area.reset(new ComponentArea());
    return true;
}

// Hands the filled area to its owner. This works because the Area's closing tag comes before the
// owner's, while the owner's slot is still set. If several owners are open, the first in this
// order receives it.
void Theme_xmlHandler::elementAreaEnd() {
    if (!d_area) return;
    if (d_childcomponent) {
        d_childcomponent->setComponentArea(*d_area);
    } else if (d_framecomponent) {
        d_framecomponent->setComponentArea(*d_area);
    } else if (d_imagerycomponent) {
        d_imagerycomponent->setComponentArea(*d_area);
    } else if (d_textcomponent) {
        d_textcomponent->setComponentArea(*d_area);
    } else if (d_namedArea) {
        d_namedArea->setArea(*d_area);
    }
    d_area.reset();
}

bool Theme_xmlHandler::elementAreaPropertyStart(const XMLAttributes& attributes) {
    if (!d_area) return false;
    // The area then takes its value from a property; dimensions read in the same Area are still
    // stored beside it.
    d_area->setAreaPropertySource(findDefinition(attributes));
    return true;
}

bool Theme_xmlHandler::elementPropertyStart(const XMLAttributes& attributes) {
    if (!d_widgetlook) return false;
    const PropertyInitialiser prop(attributes.getValueAsString("name"), attributes.getValueAsString("value"),
                                   attributes.getValueAsString("propertyType"),
                                   attributes.getValueAsBool("SelfDefault", false));
    // The same element serves two places: inside a Child it sets a property of that child,
    // elsewhere in the look it sets one of the look itself.
    if (d_childcomponent) {
        d_childcomponent->addPropertyInitialiser(prop);
    } else {
        d_widgetlook->addPropertyInitialiser(prop);
    }
    return true;
}

bool Theme_xmlHandler::elementPropertyDefinitionStart(const XMLAttributes& attributes) {
    if (!d_widgetlook) return false;
    PropertyDefinitionBase* def = createPropertyDefinition(
        attributes.getValueAsString("name"), attributes.getValueAsString("initialValue"),
        attributes.getValueAsString("propertyType"), attributes.getValueAsBool("redrawOnWrite", false),
        attributes.getValueAsBool("layoutOnWrite", false), attributes.getValueAsBool("canScale", false));
    // The definition goes to the manager at once, not at the end of the look, and the look
    // receives the pointer that the adoption returns.
    d_widgetlook->addPropertyDefinition(d_manager.adoptPropertyDefinition(def));
    return true;
}

bool Theme_xmlHandler::elementPropertyLinkDefinitionStart(const XMLAttributes& attributes) {
    if (!d_widgetlook) return false;
    PropertyLinkDefinition* link = new PropertyLinkDefinition(
        attributes.getValueAsString("name"), attributes.getValueAsString("widget"),
        attributes.getValueAsString("targetProperty"), attributes.getValueAsString("initialValue"),
        attributes.getValueAsString("propertyType"), attributes.getValueAsBool("redrawOnWrite", false),
        attributes.getValueAsBool("layoutOnWrite", false), attributes.getValueAsBool("canScale", false));
    // Checked before the adoption, while this function still owns the link and may delete it.
    if (link->targetsItself()) {
        themeLog("Theme::xmlHandler - the property link '" + link->getName() + "' of look '" +
                 d_widgetlook->getName() + "' targets itself; it is left out.");
        delete link;
        // Returns true because the element was in a proper place; false would add a second,
        // misleading log line from elementStart.
        return true;
    }
    // Ownership passes to the manager here, so the link must not be deleted after this line.
    d_manager.adoptPropertyDefinition(link);
    d_widgetlook->addPropertyLinkDefinition(link);
    return true;
}

bool Theme_xmlHandler::elementVertAlignmentStart(const XMLAttributes& attributes) {
    // Alignment applies to child widgets alone; anywhere else the element is reported as out of
    // place.
    if (!d_childcomponent) return false;
    d_childcomponent->setVerticalWidgetAlignment(stringToVerticalAlignment(attributes.getValueAsString("type")));
    return true;
}

bool Theme_xmlHandler::elementHorzAlignmentStart(const XMLAttributes& attributes) {
    if (!d_childcomponent) return false;
    d_childcomponent->setHorizontalWidgetAlignment(stringToHorizontalAlignment(attributes.getValueAsString("type")));
    return true;
}

// ---- dimensions ----------------------------------------------------------------------------

bool Theme_xmlHandler::elementDimStart(const XMLAttributes& attributes) {
    // Sets just the type of the shared d_dimension. The value follows from the dimension element
    // inside, whose closing tag combines the two, so Dim needs no closing handler.
    d_dimension.setDimensionType(stringToDimensionType(attributes.getValueAsString("type")));
    return true;
}

bool Theme_xmlHandler::elementUnifiedDimStart(const XMLAttributes& attributes) {
    // Like the other dimension elements, this one stays on the stack until its closing tag, so
    // that an operator and operand inside it can be attached.
    pushDimension(new UnifiedDim(
        UDim(attributes.getValueAsFloat("scale", 0.0f), attributes.getValueAsFloat("offset", 0.0f)),
        stringToDimensionType(attributes.getValueAsString("type"))));
    return true;
}

bool Theme_xmlHandler::elementAbsoluteDimStart(const XMLAttributes& attributes) {
    pushDimension(new AbsoluteDim(attributes.getValueAsFloat("value", 0.0f)));
    return true;
}

bool Theme_xmlHandler::elementImageDimStart(const XMLAttributes& attributes) {
    pushDimension(new ImageDim(attributes.getValueAsString("imageset"), attributes.getValueAsString("image"),
                               stringToDimensionType(attributes.getValueAsString("dimension"))));
    return true;
}

bool Theme_xmlHandler::elementWidgetDimStart(const XMLAttributes& attributes) {
    pushDimension(new WidgetDim(attributes.getValueAsString("widget"),
                                stringToDimensionType(attributes.getValueAsString("dimension"))));
    return true;
}

bool Theme_xmlHandler::elementFontDimStart(const XMLAttributes& attributes) {
    pushDimension(new FontDim(attributes.getValueAsString("widget"), attributes.getValueAsString("font"),
                              attributes.getValueAsString("string"),
                              stringToFontMetricType(attributes.getValueAsString("type")),
                              attributes.getValueAsFloat("padding", 0.0f)));
    return true;
}

bool Theme_xmlHandler::elementPropertyDimStart(const XMLAttributes& attributes) {
    // The property is resolved here through findDefinition, while the widget stays a name. The
    // last argument records whether propertyType names a two-part vector type.
    pushDimension(new PropertyDim(attributes.getValueAsString("widget"), findDefinition(attributes),
                                  stringToDimensionType(attributes.getValueAsString("type")),
                                  isUVector2Type(attributes.getValueAsString("propertyType"))));
    return true;
}

bool Theme_xmlHandler::elementDimOperatorStart(const XMLAttributes& attributes) {
    // The operator belongs to the dimension around it, the top of the stack, and joins that one to
    // the operand that follows. Outside a dimension it is ignored.
    if (!d_dimStack.empty())
        d_dimStack.back()->setDimensionOperator(stringToDimensionOperator(attributes.getValueAsString("op")));
    return true;
}

// Closes the innermost dimension. With an AbsoluteDim inside a UnifiedDim the stack holds two
// entries: the first closing tag takes off the absolute one and makes it the operand of the
// unified one. The second finds the stack empty afterwards, so the unified one becomes the base of
// d_dimension and goes to the area.
void Theme_xmlHandler::elementAnyDimEnd() {
    if (d_dimStack.empty()) return;
    // The move leaves an empty pointer in the slot that pop_back then removes. The dimension lives
    // in popped until this function returns.
    std::unique_ptr<BaseDim> popped(std::move(d_dimStack.back()));
    d_dimStack.pop_back();
    if (d_dimStack.empty()) {
        // The base has to be set before the assignment, as the area slot is assigned from
        // d_dimension as it stands at that moment.
        d_dimension.setBaseDimension(*popped);
        assignAreaDimension(d_dimension);
    } else {
        // The last of several operands wins.
        d_dimStack.back()->setOperand(*popped);
    }
}

// ---- component content -----------------------------------------------------------------------

bool Theme_xmlHandler::elementImageStart(const XMLAttributes& attributes) {
    const String imageset = attributes.getValueAsString("imageset");
    const String image = attributes.getValueAsString("image");
    if (d_imagerycomponent) {
        d_imagerycomponent->setImage(imageset, image);
    } else if (d_framecomponent) {
        // A frame is made of several images, so the type attribute selects which of them this
        // element sets; an imagery component has one and needs no type.
        d_framecomponent->setImage(stringToFrameImageComponent(attributes.getValueAsString("type")), imageset, image);
    }
    return true;
}

bool Theme_xmlHandler::elementImagePropertyStart(const XMLAttributes& attributes) {
    const PropertyDefinitionBase* def = findDefinition(attributes);
    if (d_imagerycomponent) {
        d_imagerycomponent->setImagePropertySource(def);
    } else if (d_framecomponent) {
        // As for Image, the type attribute selects the piece of the frame whose image comes from
        // the property.
        d_framecomponent->setImagePropertySource(stringToFrameImageComponent(attributes.getValueAsString("type")), def);
    }
    return true;
}

bool Theme_xmlHandler::elementVertFormatStart(const XMLAttributes& attributes) {
    const String type = attributes.getValueAsString("type");
    if (d_framecomponent) {
        // For a frame the formatting applies to its background image.
        d_framecomponent->setBackgroundVerticalFormatting(stringToVerticalFormatting(type));
    } else if (d_imagerycomponent) {
        d_imagerycomponent->setVerticalFormatting(stringToVerticalFormatting(type));
    } else if (d_textcomponent) {
        // Text has its own set of formatting names and values, hence a different conversion from
        // the one used for images.
        d_textcomponent->setVerticalFormatting(stringToVerticalTextFormatting(type));
    }
    return true;
}

bool Theme_xmlHandler::elementHorzFormatStart(const XMLAttributes& attributes) {
    const String type = attributes.getValueAsString("type");
    if (d_framecomponent) {
        d_framecomponent->setBackgroundHorizontalFormatting(stringToHorizontalFormatting(type));
    } else if (d_imagerycomponent) {
        d_imagerycomponent->setHorizontalFormatting(stringToHorizontalFormatting(type));
    } else if (d_textcomponent) {
        d_textcomponent->setHorizontalFormatting(stringToHorizontalTextFormatting(type));
    }
    return true;
}

bool Theme_xmlHandler::elementVertFormatPropertyStart(const XMLAttributes& attributes) {
    if (!d_widgetlook) return true;
    // The source can be set through the common base class, so one call serves all three component
    // types, unlike the fixed formats above.
    if (ThemeComponentBase* c = openComponent()) c->setVertFormattingPropertySource(findDefinition(attributes));
    return true;
}

bool Theme_xmlHandler::elementHorzFormatPropertyStart(const XMLAttributes& attributes) {
    if (!d_widgetlook) return true;
    if (ThemeComponentBase* c = openComponent()) c->setHorzFormattingPropertySource(findDefinition(attributes));
    return true;
}

bool Theme_xmlHandler::elementImageryRenderModeStart(const XMLAttributes& attributes) {
    const int mode = stringToImageryRenderMode(attributes.getValueAsString("mode"));
    // Two separate tests and no else: the mode goes to each of the two component types that is
    // open. A text component takes none.
    if (d_imagerycomponent) d_imagerycomponent->setRenderMode(mode);
    if (d_framecomponent) d_framecomponent->setRenderMode(mode);
    return true;
}

bool Theme_xmlHandler::elementImageryRenderModePropertyStart(const XMLAttributes& attributes) {
    const String name = attributes.getValueAsString("name");
    // The property is handed over by name, not resolved through findDefinition as the formatting
    // properties are.
    if (d_imagerycomponent) d_imagerycomponent->setRenderModeProperty(name);
    if (d_framecomponent) d_framecomponent->setRenderModeProperty(name);
    return true;
}

bool Theme_xmlHandler::elementTextStart(const XMLAttributes& attributes) {
    if (!d_textcomponent) return false;
    // Text and font are both written by each Text element, so a later one in the same component
    // replaces both.
    d_textcomponent->setText(attributes.getValueAsString("string"));
    d_textcomponent->setFont(attributes.getValueAsString("font"));
    return true;
}

bool Theme_xmlHandler::elementTextPropertyStart(const XMLAttributes& attributes) {
    if (!d_textcomponent) return false;
    // Passed on as a name, so no definition in this look is searched for; FontProperty does the
    // same.
    d_textcomponent->setTextPropertySource(attributes.getValueAsString("name"));
    return true;
}

bool Theme_xmlHandler::elementFontPropertyStart(const XMLAttributes& attributes) {
    if (!d_textcomponent) return false;
    d_textcomponent->setFontPropertySource(attributes.getValueAsString("name"));
    return true;
}

bool Theme_xmlHandler::elementTopColourStart(const XMLAttributes& attributes) {
    // These text colours go through PropertyHelper, while Colour and Colours use themeHexColour,
    // so malformed text need not give the same result in both.
    if (d_textcomponent)
        d_textcomponent->setTopColour(PropertyHelper::stringToColour(attributes.getValueAsString("colour")));
    return true;
}

bool Theme_xmlHandler::elementCentreColourStart(const XMLAttributes& attributes) {
    if (d_textcomponent)
        d_textcomponent->setCentreColour(PropertyHelper::stringToColour(attributes.getValueAsString("colour")));
    return true;
}

bool Theme_xmlHandler::elementBottomColourStart(const XMLAttributes& attributes) {
    if (d_textcomponent)
        d_textcomponent->setBottomColour(PropertyHelper::stringToColour(attributes.getValueAsString("colour")));
    return true;
}

bool Theme_xmlHandler::elementTopColourPropertyStart(const XMLAttributes& attributes) {
    // Outside a text component the element has no effect, but it is still accepted and not logged.
    if (d_textcomponent) d_textcomponent->setTopColourPropertySource(findDefinition(attributes));
    return true;
}

bool Theme_xmlHandler::elementCentreColourPropertyStart(const XMLAttributes& attributes) {
    if (d_textcomponent) d_textcomponent->setCentreColourPropertySource(findDefinition(attributes));
    return true;
}

bool Theme_xmlHandler::elementBottomColourPropertyStart(const XMLAttributes& attributes) {
    if (d_textcomponent) d_textcomponent->setBottomColourPropertySource(findDefinition(attributes));
    return true;
}

bool Theme_xmlHandler::elementUsePolychromeTextStart(const XMLAttributes& attributes) {
    // Only "True" and "true" switch it on here.
    if (d_textcomponent)
        d_textcomponent->setUsePolychromeText(PropertyHelper::stringToBool(attributes.getValueAsString("value")));
    return true;
}

bool Theme_xmlHandler::elementUsePolychromeTextPropertyStart(const XMLAttributes& attributes) {
    // Takes the property's name where the three colour properties above take a definition.
    if (d_textcomponent) d_textcomponent->setUsePolychromeTextProperty(attributes.getValueAsString("name"));
    return true;
}

// ---- colours -------------------------------------------------------------------------------

bool Theme_xmlHandler::elementColoursStart(const XMLAttributes& attributes) {
    // The corners go in row by row: top left, top right, bottom left, bottom right. Each is read
    // on its own, so one unreadable corner turns opaque black without affecting the others.
    assignColours(ColourRect(themeHexColour(attributes.getValueAsString("topLeft")),
                             themeHexColour(attributes.getValueAsString("topRight")),
                             themeHexColour(attributes.getValueAsString("bottomLeft")),
                             themeHexColour(attributes.getValueAsString("bottomRight"))));
    return true;
}

bool Theme_xmlHandler::elementColourStart(const XMLAttributes& attributes) {
    // A single colour is widened to a ColourRect, so both elements share the choice of target in
    // assignColours.
    assignColours(ColourRect(themeHexColour(attributes.getValueAsString("colour"))));
    return true;
}

bool Theme_xmlHandler::elementColourPropertyStart(const XMLAttributes& attributes) {
    assignColoursProperty(attributes, false);
    return true;
}

bool Theme_xmlHandler::elementColourRectPropertyStart(const XMLAttributes& attributes) {
    assignColoursProperty(attributes, true);
    return true;
}

// ---- the manager's parse entry -------------------------------------------------------------

void WidgetLookManager::parseLookNFeelSpecification(const String& filename, const String& resourceGroup) {
    // An empty name is logged and ends the call without an exception, before any parser is
    // involved.
    if (filename.empty()) {
        themeLog("WidgetLookManager::parseLookNFeelSpecification - Filename supplied for look & feel file must be "
                 "valid");
        return;
    }
    System* sys = System::getSingletonPtr();
    // Without a System or an XML parser nothing is read and nothing is logged.
    if (!sys || !sys->getXMLParser()) return;
    // A new handler for each call, so depth, refused elements and open objects do not carry over
    // from one file to the next. Finished looks go to this manager.
    Theme_xmlHandler handler(*this);
    // No exception from the parser or the handlers leaves this function, so a caller cannot learn
    // of a failed load that way.
    try {
        // An empty group stands for the manager's default group, which is looked up at each call.
        sys->getXMLParser()->parseXMLFile(handler, filename, LookSchemaName,
                                          resourceGroup.empty() ? getDefaultResourceGroup() : resourceGroup);
    } catch (...) {
        // Looks completed before the failure stay; the parser reported the error.
    }
}

}  // namespace ZGUI
