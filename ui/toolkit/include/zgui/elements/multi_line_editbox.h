// The multi-line text entry: the text broken into paragraphs at line feeds and, with word wrap,
// into lines that fit the text area, scrolled by two scrollbar children; caret, selection,
// read-only mode and a maximum length as in the single-line edit box, plus line and page
// movement. Its renderer supplies the text area and draws the lines. UI thread only.
#pragma once

#include "zgui/image.h"
#include "zgui/window.h"
#include "zgui/window_renderer.h"
#include "zgui/elements/element_properties.h"

#include <vector>

namespace ZGUI {

class Scrollbar;

class MultiLineEditboxWindowRenderer : public WindowRenderer {
public:
    explicit MultiLineEditboxWindowRenderer(const String& name) : WindowRenderer(name, "MultiLineEditbox") {}
    // The text always ends with the final line feed once the look is there.
    void onLookNFeelAssigned() override;
    // Where the lines are drawn, in window pixels.
    virtual Rect getTextRenderArea() const = 0;
};

class MultiLineEditbox : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)
    // The caret, key and pointer handling both edit boxes share.
    template <class>
    friend struct EditboxShared;

public:
    static constexpr const char* WidgetTypeName = "ZGUI/MultiLineEditbox";
    static const char* const VertScrollbarNameSuffix;  // "__auto_vscrollbar__"
    static const char* const HorzScrollbarNameSuffix;  // "__auto_hscrollbar__"

    struct LineInfo {
        size_t d_startIdx;
        // Code points, a paragraph's closing line feed included.
        size_t d_length;
        float d_extent;
    };
    typedef std::vector<LineInfo> LineList;

    MultiLineEditbox(const String& type, const String& name);
    ~MultiLineEditbox() override {}

    void initialiseComponents() override;

    bool hasInputFocus() const { return isActive(); }
    bool isReadOnly() const { return d_readOnly; }
    size_t getCaratIndex() const { return d_caratPos; }
    size_t getSelectionStartIndex() const { return d_selectionStart != d_selectionEnd ? d_selectionStart : d_caratPos; }
    size_t getSelectionEndIndex() const { return d_selectionStart != d_selectionEnd ? d_selectionEnd : d_caratPos; }
    size_t getSelectionLength() const { return d_selectionEnd - d_selectionStart; }
    size_t getMaxTextLength() const { return d_maxTextLen; }
    bool isWordWrapped() const { return d_wordWrap; }
    bool isVertScrollbarAlwaysShown() const { return d_forceVertScroll; }
    const Image* getSelectionBrushImage() const { return d_selectionBrush; }
    const LineList& getFormattedLines() const { return d_lines; }
    float getWidestExtent() const { return d_widestExtent; }

    void setReadOnly(bool setting);
    // Caret and selection stay at or before the final line feed.
    void setCaratIndex(size_t carat_pos);
    void setSelection(size_t start_pos, size_t end_pos);
    void setMaxTextLength(size_t max_len);
    void setWordWrap(bool setting);
    void setShowVertScrollbar(bool setting);
    // Not owned.
    void setSelectionBrushImage(const Image* image);

    // The renderer's answer; empty, logged, without one.
    Rect getTextRenderArea() const;
    size_t getLineNumberFromIndex(size_t index) const;
    size_t getTextIndexFromPosition(const Vector2& pt) const;
    // Null (logged by the window manager) when the look made none.
    Scrollbar* getVertScrollbar() const;
    Scrollbar* getHorzScrollbar() const;

    void formatText();
    void configureScrollbars();
    void ensureCaratIsVisible();

    void onSized(WindowEventArgs& e) override;
    void onTextChanged(WindowEventArgs& e) override;
    void onCaptureLost(WindowEventArgs& e) override;
    void onMouseMove(MouseEventArgs& e) override;
    void onMouseWheel(MouseEventArgs& e) override;
    void onMouseButtonDown(MouseEventArgs& e) override;
    void onMouseButtonUp(MouseEventArgs& e) override;
    void onMouseDoubleClicked(MouseEventArgs& e) override;
    void onMouseTripleClicked(MouseEventArgs& e) override;
    // Key and character input do not travel to the parent.
    void onKeyDown(KeyEventArgs& e) override;
    void onCharacter(KeyEventArgs& e) override;
    void onTouchDown(TouchEventArgs& e) override;
    void onTouchDoubleClick(TouchEventArgs& e) override;
    void onTouchUp(TouchEventArgs& e) override;
    void onTouchMove(TouchEventArgs& e) override;

    bool validateWindowRenderer(const String& name) const override { return name == "MultiLineEditbox"; }

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "MultiLineEditBox" || class_name == "MultiLineEditbox" ||
               Window::testClassName_impl(class_name);
    }

    // The index of the final line feed: the last place for the caret (0 for an empty text).
    size_t lastIndex() const;
    // The text's length without the final line feed.
    size_t contentLength() const;
    void fireSimple(int id);
    void clearSelection();
    void eraseSelectedText(bool modify = true);
    static size_t getNextTokenLength(const String& text, size_t start_idx);
    String lineText(size_t line) const;
    float lineSpacing() const;
    void handleBackspace();
    void handleDelete();
    void handleNewLine();
    void handleCharLeft(uint sysKeys);
    void handleWordLeft(uint sysKeys);
    void handleCharRight(uint sysKeys);
    void handleWordRight(uint sysKeys);
    void handleDocHome(uint sysKeys);
    void handleDocEnd(uint sysKeys);
    void handleLineHome(uint sysKeys);
    void handleLineEnd(uint sysKeys);
    void handleLineUp(uint sysKeys);
    void handleLineDown(uint sysKeys);
    void handlePageUp(uint sysKeys);
    void handlePageDown(uint sysKeys);
    void moveToLine(size_t line, uint sysKeys);
    void finishCaretMove(uint sysKeys);
    void beginDrag(const Vector2& position);
    void dragTo(const Vector2& position);
    void selectWordAtCaret();
    bool handleScrollChange(const EventArgs& e);

    bool d_readOnly;
    size_t d_maxTextLen;
    size_t d_caratPos;
    size_t d_selectionStart;
    size_t d_selectionEnd;
    bool d_dragging;
    size_t d_dragAnchorIdx;
    bool d_wordWrap;
    LineList d_lines;
    float d_widestExtent;
    bool d_forceVertScroll;
    ImageRef d_selectionBrush;
};

}  // namespace ZGUI
