// The scroll bar: a clamped position over a document of which one page shows, moved by steps,
// pages, thumb drags and the wheel; its geometry is its renderer's. UI thread only.
#pragma once

#include "zgui/window.h"
#include "zgui/window_renderer.h"
#include "zgui/elements/element_properties.h"
#include "zgui/elements/thumb.h"

namespace ZGUI {

class PushButton;

class ScrollbarWindowRenderer : public WindowRenderer {
public:
    explicit ScrollbarWindowRenderer(const String& name) : WindowRenderer(name, "Scrollbar") {}
    // Sets the thumb's ranges and places it for the current document, page and position.
    virtual void updateThumb() = 0;
    // The scroll position that the thumb's place stands for.
    virtual float getValueFromThumb() const = 0;
    // -1 before the thumb, +1 after it, 0 on it; `point` in screen pixels.
    virtual float getAdjustDirectionFromPoint(const Vector2& point) const = 0;
};

class Scrollbar : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/Scrollbar";
    static const char* const ThumbNameSuffix;            // "__auto_thumb__"
    static const char* const IncreaseButtonNameSuffix;   // "__auto_incbtn__"
    static const char* const DecreaseButtonNameSuffix;   // "__auto_decbtn__"

    Scrollbar(const String& type, const String& name);
    ~Scrollbar() override {}

    float getDocumentSize() const { return d_documentSize; }
    float getPageSize() const { return d_pageSize; }
    float getStepSize() const { return d_stepSize; }
    float getOverlapSize() const { return d_overlapSize; }
    float getScrollPosition() const { return d_position; }
    bool isScrollShadeAlpha() const { return d_scrollShadeAlpha; }
    void setScrollShadeAlpha(bool setting) { d_scrollShadeAlpha = setting; }

    // The position is not re-clamped: an owner that shrinks the document sets it again.
    void setDocumentSize(float size);
    void setPageSize(float size);
    void setStepSize(float size);
    void setOverlapSize(float size);
    // Clamped to 0 .. max(0, document - page).
    void setScrollPosition(float position);

    // Looked up by name on each call; null (logged by the manager) when the look made none.
    Thumb* getThumb() const;
    PushButton* getIncreaseButton() const;
    PushButton* getDecreaseButton() const;

    void updateThumb();
    float getValueFromThumb() const;
    float getAdjustDirectionFromPoint(const Vector2& point) const;

    void initialiseComponents() override;
    bool validateWindowRenderer(const String& name) const override { return name == "Scrollbar"; }

    virtual void onScrollPositionChanged(WindowEventArgs& e);
    virtual void onThumbTrackStarted(WindowEventArgs& e);
    virtual void onThumbTrackEnded(WindowEventArgs& e);
    virtual void onScrollConfigChanged(WindowEventArgs& e);

    void onMouseWheel(MouseEventArgs& e) override;
    void onMouseButtonDown(MouseEventArgs& e) override;
    void onTouchDown(TouchEventArgs& e) override;

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "Scrollbar" || Window::testClassName_impl(class_name);
    }
    // A scrollbar its owner made is configured by that owner from its content and view at every
    // layout: sizes written back, in pixels of the display they were written on, would stand
    // scaled on another until the owner's next layout. Its position is the reader's and stays.
    bool isPropertyWrittenToLayout(const Property* property) const override {
        if (!isAutoWindow() || !property) return true;
        const String& name = property->getName();
        return name != "DocumentSize" && name != "PageSize" && name != "ScrollbarStepSize" && name != "OverlapSize";
    }
    Window* findChild(const char* suffix) const;
    bool handleThumbMoved(const EventArgs& e);
    bool handleThumbTrackStarted(const EventArgs& e);
    bool handleThumbTrackEnded(const EventArgs& e);
    bool handleIncreaseClicked(const EventArgs& e);
    bool handleDecreaseClicked(const EventArgs& e);
    bool handleIncreaseTouched(const EventArgs& e);
    bool handleDecreaseTouched(const EventArgs& e);
    void pageTowards(const Vector2& position);
    void configChanged();

    float d_documentSize;
    float d_pageSize;
    float d_stepSize;
    float d_overlapSize;
    float d_position;
    bool d_scrollShadeAlpha;
};

// A wheel turn over a scrolling window moves the vertical bar when it shows and has something to
// scroll, otherwise the horizontal one under the same test. Either bar may be null.
void scrollByWheel(Scrollbar* vert, Scrollbar* horz, float wheelChange);

// A scrolling window's bar measured anew: document, page and step sizes, then the position set
// again so that it stays within the new range.
void fitScrollbar(Scrollbar* bar, float documentSize, float pageSize, float stepSize);

// A row of a scrolling list brought into view: a row above the view, or one taller than it, goes to
// the top; one below it, to the bottom. scrollWhenFlush also moves a row whose bottom sits exactly
// on the view's bottom edge (the list box does, the tree does not).
void scrollRowIntoView(Scrollbar& bar, float rowTop, float rowHeight, float viewHeight, bool scrollWhenFlush);

}  // namespace ZGUI
