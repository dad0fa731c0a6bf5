// The single-line text entry: caret, selection, read-only and masked modes and a maximum
// length, edited by injected character and key events and selected with the pointer. Its
// renderer draws it and maps screen points to text indices. UI thread only.
#pragma once

#include "zgui/window.h"
#include "zgui/window_renderer.h"
#include "zgui/elements/element_properties.h"

namespace ZGUI {

class EditboxWindowRenderer : public WindowRenderer {
public:
    explicit EditboxWindowRenderer(const String& name) : WindowRenderer(name, "Editbox") {}
    // The text index under a point in screen pixels.
    virtual size_t getTextIndexFromPosition(const Vector2& pt) const = 0;
};

class Editbox : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)
    // The caret, key and pointer handling both edit boxes share.
    template <class>
    friend struct EditboxShared;

public:
    static constexpr const char* WidgetTypeName = "ZGUI/Editbox";

    Editbox(const String& type, const String& name);
    ~Editbox() override {}

    uint getMemoryUsage() const override;

    bool hasInputFocus() const { return isActive(); }
    bool isReadOnly() const { return d_readOnly; }
    bool isTextMasked() const { return d_maskText; }
    // No validation is available: every text is valid.
    bool isTextValid() const { return true; }
    const String& getValidationString() const { return d_validationString; }
    size_t getCaratIndex() const { return d_caratPos; }
    size_t getSelectionStartIndex() const { return d_selectionStart != d_selectionEnd ? d_selectionStart : d_caratPos; }
    size_t getSelectionEndIndex() const { return d_selectionStart != d_selectionEnd ? d_selectionEnd : d_caratPos; }
    size_t getSelectionLength() const { return d_selectionEnd - d_selectionStart; }
    utf32 getMaskCodePoint() const { return d_maskCodePoint; }
    size_t getMaxTextLength() const { return d_maxTextLen; }
    // The renderer's answer; 0 (logged) without a renderer.
    size_t getTextIndexFromPosition(const Vector2& pt) const;

    void setReadOnly(bool setting);
    void setTextMasked(bool setting);
    // Logs only: this build has no regular expressions.
    void setValidationString(const String& validation_string);
    void setCaratIndex(size_t carat_pos);
    void setSelection(size_t start_pos, size_t end_pos);
    void setMaskCodePoint(utf32 code_point);
    // A shorter limit cuts the text, which fires the text-changed event twice.
    void setMaxTextLength(size_t max_len);

    virtual void onReadOnlyChanged(WindowEventArgs& e);
    virtual void onMaskedRenderingModeChanged(WindowEventArgs& e);
    virtual void onMaskCodePointChanged(WindowEventArgs& e);
    virtual void onValidationStringChanged(WindowEventArgs& e);
    virtual void onMaximumTextLengthChanged(WindowEventArgs& e);
    virtual void onTextInvalidated(WindowEventArgs& e);
    virtual void onInvalidEntryAttempted(WindowEventArgs& e);
    virtual void onCaratMoved(WindowEventArgs& e);
    virtual void onTextSelectionChanged(WindowEventArgs& e);
    virtual void onEditboxFull(WindowEventArgs& e);
    virtual void onTextAccepted(WindowEventArgs& e);

    void onTextChanged(WindowEventArgs& e) override;
    void onCaptureLost(WindowEventArgs& e) override;
    void onMouseMove(MouseEventArgs& e) override;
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

    bool validateWindowRenderer(const String& name) const override { return name == "Editbox"; }

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "Editbox" || Window::testClassName_impl(class_name);
    }

    void clearSelection();
    // Moves the caret to the selection start and clears the selection; the caller edits the text.
    void eraseSelectedText();
    void handleBackspace();
    void handleDelete();
    void handleCharLeft(uint sysKeys);
    void handleWordLeft(uint sysKeys);
    void handleCharRight(uint sysKeys);
    void handleWordRight(uint sysKeys);
    void handleHome(uint sysKeys);
    void handleEnd(uint sysKeys);
    // The selection step every caret movement ends with.
    void finishCaretMove(uint sysKeys);
    void beginDrag(const Vector2& position);
    void dragTo(const Vector2& position);
    void selectWordAtCaret();

    bool d_readOnly;
    bool d_maskText;
    utf32 d_maskCodePoint;
    size_t d_maxTextLen;
    size_t d_caratPos;
    size_t d_selectionStart;
    size_t d_selectionEnd;
    String d_validationString;
    bool d_dragging;
    size_t d_dragAnchorIdx;
};

}  // namespace ZGUI
