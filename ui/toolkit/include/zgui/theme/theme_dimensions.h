// Dimensions and component areas: how every piece of a look that occupies space resolves to a
// pixel rectangle for a given window. A dimension is one float from a constant, an image, a
// window, a font, a look-defined property or a unified pair, chained to further dimensions by
// arithmetic: a op1 (b op2 c).
#pragma once

#include "zgui/rect.h"
#include "zgui/u_dim.h"
#include "zgui/theme/theme_enums.h"

namespace ZGUI {

class Window;
class PropertyDefinitionBase;
class FlatImagery;

class BaseDim {
public:
    BaseDim() : d_operator(DOP_NOOP), d_operand(nullptr) {}
    BaseDim(const BaseDim& other);
    BaseDim& operator=(const BaseDim&) = delete;
    virtual ~BaseDim();

    float getValue(const Window& wnd) const;
    // Unified dimensions resolve against the container; the other kinds take their window value
    // and then apply the operator once more with the operand in container form.
    float getValue(const Window& wnd, const Rect& container) const;
    BaseDim* clone() const;

    DimensionOperator getDimensionOperator() const { return d_operator; }
    void setDimensionOperator(DimensionOperator op) { d_operator = op; }
    const BaseDim* getOperand() const { return d_operand; }
    // Stores a clone; null drops the operand.
    void setOperand(const BaseDim& operand);

    virtual uint getMemoryUsage() const;

protected:
    virtual float getValue_impl(const Window& wnd) const = 0;
    virtual float getValue_impl(const Window& wnd, const Rect& container) const = 0;
    // A copy without operator and operand.
    virtual BaseDim* clone_impl() const = 0;

private:
    float applyOperand(float value, const Window& wnd, const Rect* container) const;

    DimensionOperator d_operator;
    BaseDim* d_operand;
};

class AbsoluteDim : public BaseDim {
public:
    explicit AbsoluteDim(float val) : d_val(val) {}
    void setValue(float val) { d_val = val; }

protected:
    float getValue_impl(const Window&) const override { return d_val; }
    float getValue_impl(const Window&, const Rect&) const override { return d_val; }
    BaseDim* clone_impl() const override { return new AbsoluteDim(d_val); }

private:
    friend class FlatImagery;
    float d_val;
};

class ImageDim : public BaseDim {
public:
    ImageDim(const String& imageset, const String& image, DimensionType dim)
        : d_imageset(imageset), d_image(image), d_what(dim) {}
    uint getMemoryUsage() const override;

protected:
    float getValue_impl(const Window& wnd) const override;
    float getValue_impl(const Window& wnd, const Rect& container) const override;
    BaseDim* clone_impl() const override { return new ImageDim(d_imageset, d_image, d_what); }

private:
    friend class FlatImagery;
    String d_imageset;
    String d_image;
    DimensionType d_what;
};

class WidgetDim : public BaseDim {
public:
    WidgetDim(const String& name, DimensionType dim) : d_widgetName(name), d_what(dim) {}
    uint getMemoryUsage() const override;

protected:
    float getValue_impl(const Window& wnd) const override;
    float getValue_impl(const Window& wnd, const Rect& container) const override;
    BaseDim* clone_impl() const override { return new WidgetDim(d_widgetName, d_what); }

private:
    String d_widgetName;
    DimensionType d_what;
};

class FontDim : public BaseDim {
public:
    FontDim(const String& name, const String& font, const String& text, FontMetricType metric, float padding = 0)
        : d_font(font), d_text(text), d_childSuffix(name), d_metric(metric), d_padding(padding) {}
    uint getMemoryUsage() const override;

protected:
    float getValue_impl(const Window& wnd) const override;
    float getValue_impl(const Window& wnd, const Rect& container) const override;
    BaseDim* clone_impl() const override { return new FontDim(d_childSuffix, d_font, d_text, d_metric, d_padding); }

private:
    String d_font;
    String d_text;
    String d_childSuffix;
    FontMetricType d_metric;
    float d_padding;
};

class PropertyDim : public BaseDim {
public:
    PropertyDim(const String& name, const PropertyDefinitionBase* property, DimensionType type,
                bool readsUVector2 = false)
        : d_property(property), d_childSuffix(name), d_type(type), d_readsUVector2(readsUVector2) {}
    uint getMemoryUsage() const override;

protected:
    float getValue_impl(const Window& wnd) const override;
    float getValue_impl(const Window& wnd, const Rect& container) const override;
    BaseDim* clone_impl() const override { return new PropertyDim(d_childSuffix, d_property, d_type, d_readsUVector2); }

private:
    const PropertyDefinitionBase* d_property;
    String d_childSuffix;
    DimensionType d_type;
    bool d_readsUVector2;
};

class UnifiedDim : public BaseDim {
public:
    UnifiedDim(const UDim& value, DimensionType dim) : d_value(value), d_what(dim) {}

protected:
    float getValue_impl(const Window& wnd) const override;
    float getValue_impl(const Window& wnd, const Rect& container) const override;
    BaseDim* clone_impl() const override { return new UnifiedDim(d_value, d_what); }

private:
    friend class FlatImagery;
    float resolve(float width, float height) const;

    UDim d_value;
    DimensionType d_what;
};

// A dimension chain with the area slot it is meant for; copies clone the chain.
class Dimension {
public:
    Dimension() : d_value(nullptr), d_type(DT_INVALID) {}
    Dimension(const BaseDim& dim, DimensionType type) : d_value(dim.clone()), d_type(type) {}
    Dimension(const Dimension& other);
    Dimension& operator=(const Dimension& other);
    ~Dimension();

    const BaseDim* getBaseDimension() const { return d_value; }
    void setBaseDimension(const BaseDim& dim);
    DimensionType getDimensionType() const { return d_type; }
    void setDimensionType(DimensionType type) { d_type = type; }

private:
    BaseDim* d_value;
    DimensionType d_type;
};

class ComponentArea {
public:
    ComponentArea() : d_areaProperty(nullptr) {}

    Rect getPixelRect(const Window& wnd) const;
    Rect getPixelRect(const Window& wnd, const Rect& container) const;

    // A "urect" definition; null goes back to the four dimensions.
    void setAreaPropertySource(const PropertyDefinitionBase* property) { d_areaProperty = property; }
    const PropertyDefinitionBase* getAreaPropertySource() const { return d_areaProperty; }
    bool isAreaFetchedFromProperty() const { return d_areaProperty != nullptr; }

    Dimension d_left;
    Dimension d_top;
    Dimension d_right_or_width;
    Dimension d_bottom_or_height;

private:
    friend class FlatImagery;
    bool isResolvable() const;
    Rect resolve(const Window& wnd, const Rect* container) const;

    const PropertyDefinitionBase* d_areaProperty;
};

}  // namespace ZGUI
