// Evaluation of dimension chains and component areas.
#include "zgui/theme/theme_dimensions.h"

#include "theme_log.h"
#include "zgui/font.h"
#include "zgui/image.h"
#include "zgui/imageset.h"
#include "zgui/imageset_manager.h"
#include "zgui/property_helper.h"
#include "zgui/system.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"
#include "zgui/theme/theme_property_definitions.h"

namespace ZGUI {

void themeLog(const String& message) {
    if (System* sys = System::getSingletonPtr()) sys->logEvent(message);
}

// Null comes back when there is no window manager, so the dimension classes test the result before
// using it. Window A with suffix /b is looked up as A/b. The cast lets one return type serve both
// cases.
Window* themeTargetWindow(const Window& wnd, const String& suffix) {
    if (suffix.empty()) return const_cast<Window*>(&wnd);
    WindowManager* wm = WindowManager::getSingletonPtr();
    return wm ? wm->getWindow(wnd.getName() + suffix) : nullptr;
}

// ---- BaseDim -----------------------------------------------------------------------------

BaseDim::BaseDim(const BaseDim& other)
    : d_operator(other.d_operator), d_operand(other.d_operand ? other.d_operand->clone() : nullptr) {}

BaseDim::~BaseDim() { delete d_operand; }

// The operand is asked through getValue, which applies its own operand first, so a chain is
// grouped from the right: without a container, 10 subtract 5 subtract 2 is 10 - (5 - 2) = 7 and
// not 3. The container, if given, is passed on to the operand.
float BaseDim::applyOperand(float value, const Window& wnd, const Rect* container) const {
    if (!d_operand) return value;
    switch (d_operator) {
    case DOP_ADD:
        return value + (container ? d_operand->getValue(wnd, *container) : d_operand->getValue(wnd));
    case DOP_SUBTRACT:
        return value - (container ? d_operand->getValue(wnd, *container) : d_operand->getValue(wnd));
    case DOP_MULTIPLY:
        return value * (container ? d_operand->getValue(wnd, *container) : d_operand->getValue(wnd));
    case DOP_DIVIDE:
        return value / (container ? d_operand->getValue(wnd, *container) : d_operand->getValue(wnd));
    default:
        return value;
    }
}

float BaseDim::getValue(const Window& wnd) const { return applyOperand(getValue_impl(wnd), wnd, nullptr); }

float BaseDim::getValue(const Window& wnd, const Rect& container) const {
    return applyOperand(getValue_impl(wnd, container), wnd, &container);
}

// clone_impl supplies an object of the concrete type; the operator and a deep copy of the operand
// chain are added here. The caller owns the result and must delete it.
BaseDim* BaseDim::clone() const {
    BaseDim* copy = clone_impl();
    copy->d_operator = d_operator;
    if (d_operand) copy->d_operand = d_operand->clone();
    return copy;
}

// The copy is made before the old operand is deleted because the argument may be that operand or
// sit further down its chain. The argument stays the caller's.
void BaseDim::setOperand(const BaseDim& operand) {
    BaseDim* copy = operand.clone();
    delete d_operand;
    d_operand = copy;
}

uint BaseDim::getMemoryUsage() const { return 16 + (d_operand ? d_operand->getMemoryUsage() : 0); }

// ---- ImageDim ------------------------------------------------------------------------------

uint ImageDim::getMemoryUsage() const {
    return BaseDim::getMemoryUsage() + 4 + d_imageset.getMemoryUsage() + d_image.getMemoryUsage();
}

// Edges and positions come from the image's area in its texture, so they are texture coordinates
// and not places on screen; width, height and offsets are the image's own. The window plays no
// part.
float ImageDim::getValue_impl(const Window&) const {
    const Image* img = ImagesetManager::getSingleton().get(d_imageset).getImage(d_image);
    // Only this term becomes 0; the operand still applies, so without a container a missing image
    // plus 5 gives 5.
    if (!img) return 0;
    switch (d_what) {
    case DT_LEFT_EDGE:
    case DT_X_POSITION:
        return img->getSourceTextureArea().d_left;
    case DT_TOP_EDGE:
    case DT_Y_POSITION:
        return img->getSourceTextureArea().d_top;
    case DT_RIGHT_EDGE:
        return img->getSourceTextureArea().d_right;
    case DT_BOTTOM_EDGE:
        return img->getSourceTextureArea().d_bottom;
    case DT_WIDTH:
        return img->getWidth();
    case DT_HEIGHT:
        return img->getHeight();
    case DT_X_OFFSET:
        return img->getScaledOffsets().d_x;
    case DT_Y_OFFSET:
        return img->getScaledOffsets().d_y;
    default:
        themeLog("ImageDim::getValue - unknown or unsupported DimensionType encountered.");
        return 0;
    }
}

float ImageDim::getValue_impl(const Window& wnd, const Rect&) const { return getValue(wnd); }

// ---- WidgetDim -----------------------------------------------------------------------------

uint WidgetDim::getMemoryUsage() const { return BaseDim::getMemoryUsage() + 4 + d_widgetName.getMemoryUsage(); }

// Edges are taken from the target's area and made absolute against its parent's pixel size, so
// they are relative to that parent. Width and height use the target's present pixel size instead.
// A missing target is logged and counts as 0.
float WidgetDim::getValue_impl(const Window& wnd) const {
    const Window* target = themeTargetWindow(wnd, d_widgetName);
    if (!target) {
        themeLog("WidgetDim::getValue_impl(const Window& wnd) const: widget is null. ");
        return 0;
    }
    const Size parent = target->getParentPixelSize();
    const URect& area = target->getArea();
    switch (d_what) {
    case DT_LEFT_EDGE:
    case DT_X_POSITION:
        return area.d_min.d_x.asAbsolute(parent.d_width);
    case DT_TOP_EDGE:
    case DT_Y_POSITION:
        return area.d_min.d_y.asAbsolute(parent.d_height);
    case DT_RIGHT_EDGE:
        return area.d_max.d_x.asAbsolute(parent.d_width);
    case DT_BOTTOM_EDGE:
        return area.d_max.d_y.asAbsolute(parent.d_height);
    case DT_WIDTH:
        return target->getPixelSize().d_width;
    case DT_HEIGHT:
        return target->getPixelSize().d_height;
    case DT_X_OFFSET:
    case DT_Y_OFFSET:
        return 0;
    default:
        themeLog("WidgetDim::getValue - unknown or unsupported DimensionType encountered.");
        return 0;
    }
}

float WidgetDim::getValue_impl(const Window& wnd, const Rect&) const { return getValue(wnd); }

// ---- FontDim -------------------------------------------------------------------------------

uint FontDim::getMemoryUsage() const {
    return BaseDim::getMemoryUsage() + 8 + d_font.getMemoryUsage() + d_text.getMemoryUsage() +
           d_childSuffix.getMemoryUsage();
}

// An empty d_childSuffix measures wnd itself. The target supplies the font when d_font is empty
// and the text when d_text is empty, so a look can measure a child's current text or a fixed
// string.
float FontDim::getValue_impl(const Window& wnd) const {
    const Window* target = themeTargetWindow(wnd, d_childSuffix);
    if (!target) {
        themeLog("FontDim::getValue_impl(const Window& wnd) const: sourceWindow is null. ");
        return 0;
    }
    const Font* font = d_font.empty() ? target->getFont(true) : &FontManager::getSingleton().get(d_font);
    if (!font) return d_padding;
    // Size and glyph type come from the window being drawn, never from the target.
    const uint8_t size = wnd.getFontSize();
    const int type = wnd.getGlyphType();
    switch (d_metric) {
    case FMT_LINE_SPACING:
        return font->getLineSpacing(size, type, 1.0f) + d_padding;
    case FMT_BASELINE:
        return font->getBaseline(size, type, 1.0f) + d_padding;
    case FMT_HORZ_EXTENT:
        return font->getTextExtent(d_text.empty() ? target->getText() : d_text, size, type, 1.0f) + d_padding;
    default:
        themeLog("FontDim::getValue - unknown or unsupported FontMetricType encountered.");
        return 0;
    }
}

float FontDim::getValue_impl(const Window& wnd, const Rect&) const { return getValue(wnd); }

// ---- PropertyDim ---------------------------------------------------------------------------

uint PropertyDim::getMemoryUsage() const { return BaseDim::getMemoryUsage() + 12 + d_childSuffix.getMemoryUsage(); }

// d_readsUVector2 picks how the property is read, as a two-axis value or as a single one. In both
// cases d_type chooses the axis, DT_INVALID stands for a plain number that needs no size, and
// scales refer to the target's own pixel size, not its parent's.
float PropertyDim::getValue_impl(const Window& wnd) const {
    const Window* target = themeTargetWindow(wnd, d_childSuffix);
    if (d_readsUVector2) {
        if (!target) {
            themeLog("PropertyDim::getUVector2Value(const Window& wnd): sourceWindow is null. ");
            return 0;
        }
        // The plain-number case comes before the vector is read, as its text is taken as a single
        // float. A null property counts as 0.
        if (d_type == DT_INVALID) return d_property ? PropertyHelper::stringToFloat(d_property->get(target)) : 0.0f;
        const UVector2 v = themeUVector2Value(d_property, *target);
        switch (d_type) {
        case DT_WIDTH:
            return v.d_x.d_offset + v.d_x.d_scale * target->getPixelSize().d_width;
        case DT_HEIGHT:
            return v.d_y.d_offset + v.d_y.d_scale * target->getPixelSize().d_height;
        default:
            themeLog("PropertyDim::getValue - unknown or unsupported DimensionType encountered.");
            return 0;
        }
    }
    if (!target) {
        themeLog("PropertyDim::getUDimValue(const Window& wnd) const: sourceWindow is null. ");
        return 0;
    }
    const String text = themeStringValue(d_property, *target);
    if (d_type == DT_INVALID) return PropertyHelper::stringToFloat(text);
    // The single value carries no axis, so d_type decides: scale 0.25 and offset 4 give 24 for a
    // height of 80.
    const UDim d = PropertyHelper::stringToUDim(text);
    switch (d_type) {
    case DT_WIDTH:
        return d.d_offset + d.d_scale * target->getPixelSize().d_width;
    case DT_HEIGHT:
        return d.d_offset + d.d_scale * target->getPixelSize().d_height;
    default:
        themeLog("PropertyDim::getValue - unknown or unsupported DimensionType encountered.");
        return 0;
    }
}

float PropertyDim::getValue_impl(const Window& wnd, const Rect&) const { return getValue(wnd); }

// ---- UnifiedDim ----------------------------------------------------------------------------

float UnifiedDim::resolve(float width, float height) const {
    // The kind only chooses the axis to scale by; a right edge is computed like a width. Scale 0.5
    // and offset -4 against a width of 200 give 96.
    switch (d_what) {
    case DT_LEFT_EDGE:
    case DT_X_POSITION:
    case DT_RIGHT_EDGE:
    case DT_WIDTH:
    case DT_X_OFFSET:
        return d_value.d_offset + d_value.d_scale * width;
    case DT_TOP_EDGE:
    case DT_Y_POSITION:
    case DT_BOTTOM_EDGE:
    case DT_HEIGHT:
    case DT_Y_OFFSET:
        return d_value.d_offset + d_value.d_scale * height;
    default:
        themeLog("UnifiedDim::getValue - unknown or unsupported DimensionType encountered.");
        return 0;
    }
}

float UnifiedDim::getValue_impl(const Window& wnd) const {
    return resolve(wnd.getPixelSize().d_width, wnd.getPixelSize().d_height);
}

// Only the container's size counts here. Its position is added later by
// ComponentArea::getPixelRect, so adding it here as well would shift the area twice.
float UnifiedDim::getValue_impl(const Window&, const Rect& container) const {
    return resolve(container.getWidth(), container.getHeight());
}

// ---- Dimension -----------------------------------------------------------------------------

Dimension::Dimension(const Dimension& other)
    : d_value(other.d_value ? other.d_value->clone() : nullptr), d_type(other.d_type) {}

// The clone is made before the old value is deleted, so a clone that throws leaves this object
// unchanged. The guard for self-assignment spares a needless copy.
Dimension& Dimension::operator=(const Dimension& other) {
    if (this != &other) {
        BaseDim* copy = other.d_value ? other.d_value->clone() : nullptr;
        delete d_value;
        d_value = copy;
        d_type = other.d_type;
    }
    return *this;
}

Dimension::~Dimension() { delete d_value; }

void Dimension::setBaseDimension(const BaseDim& dim) {
    BaseDim* copy = dim.clone();
    delete d_value;
    d_value = copy;
}

// ---- ComponentArea -------------------------------------------------------------------------

bool ComponentArea::isResolvable() const {
    const DimensionType l = d_left.getDimensionType();
    const DimensionType t = d_top.getDimensionType();
    const DimensionType r = d_right_or_width.getDimensionType();
    const DimensionType b = d_bottom_or_height.getDimensionType();
    // resolve uses the four dimensions without testing them again, so a null must be caught here.
    // The type tests also refuse a mismatch, such as a DT_WIDTH in d_left, and leave only edge or
    // size for the last two.
    return d_left.getBaseDimension() && d_top.getBaseDimension() && d_right_or_width.getBaseDimension() &&
           d_bottom_or_height.getBaseDimension() && (l == DT_LEFT_EDGE || l == DT_X_POSITION) &&
           (t == DT_TOP_EDGE || t == DT_Y_POSITION) && (r == DT_RIGHT_EDGE || r == DT_WIDTH) &&
           (b == DT_BOTTOM_EDGE || b == DT_HEIGHT);
}

Rect ComponentArea::resolve(const Window& wnd, const Rect* container) const {
    // An area property replaces the four dimensions, which may then be unset. Its scales refer to
    // the size of wnd even when a container is given: from scale 0, offset 5 to scale 1, offset -5
    // on a width of 100 spans 5 to 95.
    if (d_areaProperty) {
        const URect area = themeURectValue(d_areaProperty, wnd);
        const Size& sz = wnd.getPixelSize();
        return Rect(area.d_min.d_x.d_scale * sz.d_width + area.d_min.d_x.d_offset,
                    area.d_min.d_y.d_scale * sz.d_height + area.d_min.d_y.d_offset,
                    area.d_max.d_x.d_scale * sz.d_width + area.d_max.d_x.d_offset,
                    area.d_max.d_y.d_scale * sz.d_height + area.d_max.d_y.d_offset);
    }
    if (!isResolvable()) {
        // The default named area of a look, or an Area element that lacked a Dim.
        themeLog("ComponentArea::getPixelRect - the area lacks a dimension; it is empty.");
        return Rect();
    }
    Rect r;
    if (container) {
        r.d_left = d_left.getBaseDimension()->getValue(wnd, *container);
        r.d_top = d_top.getBaseDimension()->getValue(wnd, *container);
        r.d_right = d_right_or_width.getBaseDimension()->getValue(wnd, *container);
        r.d_bottom = d_bottom_or_height.getBaseDimension()->getValue(wnd, *container);
    } else {
        r.d_left = d_left.getBaseDimension()->getValue(wnd);
        r.d_top = d_top.getBaseDimension()->getValue(wnd);
        r.d_right = d_right_or_width.getBaseDimension()->getValue(wnd);
        r.d_bottom = d_bottom_or_height.getBaseDimension()->getValue(wnd);
    }
    // Until here d_right may hold a width and d_bottom a height. The left and top values must be
    // known before the sum: left 10 and width 50 give a right side of 60.
    if (d_right_or_width.getDimensionType() == DT_WIDTH) r.d_right += r.d_left;
    if (d_bottom_or_height.getDimensionType() == DT_HEIGHT) r.d_bottom += r.d_top;
    return r;
}

Rect ComponentArea::getPixelRect(const Window& wnd) const { return resolve(wnd, nullptr); }

// resolve leaves out the container's position, so both sides of each axis are moved by the same
// amount and the size is kept: 10 to 60 in a container at 30 becomes 40 to 90.
Rect ComponentArea::getPixelRect(const Window& wnd, const Rect& container) const {
    Rect r = resolve(wnd, &container);
    r.d_left += container.d_left;
    r.d_right += container.d_left;
    r.d_top += container.d_top;
    r.d_bottom += container.d_top;
    return r;
}

}  // namespace ZGUI
