// The reader of look-and-feel files: turns the elements of one file into widget looks and hands
// each finished look to the look manager. Elements it does not know are passed over (their
// children still count); an element out of place is logged and passed over with its own end.
#pragma once

#include "zgui/widget_look_feel.h"
#include "zgui/xml_attributes.h"

#include <map>
#include <memory>
#include <vector>

namespace ZGUI {

// Builds widget looks from a stream of element start and end calls. The name of an element selects
// a member function from one of two maps, and that function works on the half-built parts kept in
// members between calls. A start handler refuses its element by returning false, and the depth
// bookkeeping then ties that refusal to the right end. Parts close from the inside out, so each
// must be stored in its parent before the parent is passed on, the widget look last.
class WidgetLookManager;

class Theme_xmlHandler : public XMLHandler {
public:
    explicit Theme_xmlHandler(WidgetLookManager& manager);
    ~Theme_xmlHandler() override;

    // Calls must come in properly nested start and end pairs, since depth is what ties an end to
    // its start.
    void elementStart(const String& element, const XMLAttributes& attributes) override;
    void elementEnd(const String& element) override;

private:
    // False when the element is out of place: it and its end are then passed over.
    typedef bool (Theme_xmlHandler::*ElementStartHandler)(const XMLAttributes&);
    typedef void (Theme_xmlHandler::*ElementEndHandler)();

    void assignAreaDimension(const Dimension& dim);
    void assignColours(const ColourRect& cols);
    void assignColoursProperty(const XMLAttributes& attributes, bool isRect);
    const PropertyDefinitionBase* findDefinition(const XMLAttributes& attributes) const;
    ThemeComponentBase* openComponent() const;
    void pushDimension(BaseDim* dim);

    bool elementThemeStart(const XMLAttributes&) { return true; }
    bool elementWidgetLookStart(const XMLAttributes& attributes);
    bool elementChildStart(const XMLAttributes& attributes);
    bool elementImagerySectionStart(const XMLAttributes& attributes);
    bool elementStateImageryStart(const XMLAttributes& attributes);
    bool elementLayerStart(const XMLAttributes& attributes);
    bool elementSectionStart(const XMLAttributes& attributes);
    bool elementImageryComponentStart(const XMLAttributes& attributes);
    bool elementTextComponentStart(const XMLAttributes& attributes);
    bool elementFrameComponentStart(const XMLAttributes& attributes);
    bool elementAreaStart(const XMLAttributes& attributes);
    bool elementImageStart(const XMLAttributes& attributes);
    bool elementColoursStart(const XMLAttributes& attributes);
    bool elementVertFormatStart(const XMLAttributes& attributes);
    bool elementHorzFormatStart(const XMLAttributes& attributes);
    bool elementVertAlignmentStart(const XMLAttributes& attributes);
    bool elementHorzAlignmentStart(const XMLAttributes& attributes);
    bool elementPropertyStart(const XMLAttributes& attributes);
    bool elementDimStart(const XMLAttributes& attributes);
    bool elementUnifiedDimStart(const XMLAttributes& attributes);
    bool elementAbsoluteDimStart(const XMLAttributes& attributes);
    bool elementImageDimStart(const XMLAttributes& attributes);
    bool elementWidgetDimStart(const XMLAttributes& attributes);
    bool elementFontDimStart(const XMLAttributes& attributes);
    bool elementPropertyDimStart(const XMLAttributes& attributes);
    bool elementTextStart(const XMLAttributes& attributes);
    bool elementColourPropertyStart(const XMLAttributes& attributes);
    bool elementColourRectPropertyStart(const XMLAttributes& attributes);
    bool elementNamedAreaStart(const XMLAttributes& attributes);
    // A look stores only a pointer to a definition, so ownership belongs with the manager, through
    // adoptPropertyDefinition(); one owned by this handler would dangle once the handler is gone.
    bool elementPropertyDefinitionStart(const XMLAttributes& attributes);
    bool elementPropertyLinkDefinitionStart(const XMLAttributes& attributes);
    bool elementDimOperatorStart(const XMLAttributes& attributes);
    bool elementVertFormatPropertyStart(const XMLAttributes& attributes);
    bool elementHorzFormatPropertyStart(const XMLAttributes& attributes);
    bool elementAreaPropertyStart(const XMLAttributes& attributes);
    bool elementImagePropertyStart(const XMLAttributes& attributes);
    bool elementTextPropertyStart(const XMLAttributes& attributes);
    bool elementFontPropertyStart(const XMLAttributes& attributes);
    bool elementColourStart(const XMLAttributes& attributes);
    bool elementImageryRenderModeStart(const XMLAttributes& attributes);
    bool elementImageryRenderModePropertyStart(const XMLAttributes& attributes);
    bool elementTopColourStart(const XMLAttributes& attributes);
    bool elementCentreColourStart(const XMLAttributes& attributes);
    bool elementBottomColourStart(const XMLAttributes& attributes);
    bool elementTopColourPropertyStart(const XMLAttributes& attributes);
    bool elementCentreColourPropertyStart(const XMLAttributes& attributes);
    bool elementBottomColourPropertyStart(const XMLAttributes& attributes);
    bool elementUsePolychromeTextStart(const XMLAttributes& attributes);
    bool elementUsePolychromeTextPropertyStart(const XMLAttributes& attributes);

    void elementThemeEnd() {}
    void elementWidgetLookEnd();
    void elementChildEnd();
    void elementImagerySectionEnd();
    void elementStateImageryEnd();
    void elementLayerEnd();
    void elementSectionEnd();
    void elementImageryComponentEnd();
    void elementTextComponentEnd();
    void elementFrameComponentEnd();
    void elementAreaEnd();
    // The stack holds dimensions as BaseDim pointers, so one end handler can serve several kinds
    // of dimension element.
    void elementAnyDimEnd();
    void elementNamedAreaEnd();

    // A reference, so the manager must outlive the handler.
    WidgetLookManager& d_manager;
    // Look names up with find(): operator[] would insert a null member pointer for an unknown
    // element, and calling that is undefined.
    std::map<String, ElementStartHandler, String::FastLessCompare> d_startHandlers;
    std::map<String, ElementEndHandler, String::FastLessCompare> d_endHandlers;

    // One slot for each kind of part, null until filled, so two parts of one kind cannot be open
    // at once. WidgetLookFeel keeps its sections, states and children by value: a change made to a
    // slot after the part was added does not reach the look.
    std::unique_ptr<WidgetLookFeel> d_widgetlook;
    std::unique_ptr<WidgetComponent> d_childcomponent;
    std::unique_ptr<ImagerySection> d_imagerysection;
    std::unique_ptr<StateImagery> d_stateimagery;
    std::unique_ptr<LayerSpecification> d_layer;
    std::unique_ptr<SectionSpecification> d_section;
    std::unique_ptr<ImageryComponent> d_imagerycomponent;
    std::unique_ptr<ComponentArea> d_area;
    // A plain value with no empty state, unlike the slots around it: it keeps the previous
    // dimension's contents until overwritten.
    Dimension d_dimension;
    std::unique_ptr<TextComponent> d_textcomponent;
    std::unique_ptr<NamedArea> d_namedArea;
    std::unique_ptr<FrameComponent> d_framecomponent;
    // A stack because dimensions can nest as operands of one another, the innermost at the back.
    // Move an entry out before pop_back(), which would otherwise destroy it.
    std::vector<std::unique_ptr<BaseDim>> d_dimStack;

    // Nesting depth, and the depths of elements passed over as out of place.
    size_t d_depth;
    // Depths rather than names, because a refused element may contain an accepted one of the same
    // name. Nested refusals end deepest first, so the last entry is the next to match.
    std::vector<size_t> d_skipped;
};

}  // namespace ZGUI
