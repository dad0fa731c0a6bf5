// ZGUI::SEditBox ("ZGUI/LayoutEditBox"): the game's text-entry box. Without a layout it is the
// toolkit's single-line edit box; once "EditUseLayout" is true its content is a rich-text document
// of text, image and link elements, typed into at the caret, kept in view by scrolling and drawn by
// "Theme/LayoutEditBox". It asks the scripts for the system keyboard by numbered events. Main
// thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/gameui/richtext/ilayout.h"
#include "ui/gameui/widgets/game_window.h"
#include "zgui/u_dim.h"
#include "zgui/window_renderer.h"
#include "zgui/elements/editbox.h"

namespace ZGUI {

class SEditBox : public Editbox {
    ZGUI_ELEMENT_PROPERTY_SET(Editbox)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/LayoutEditBox";
    // Requests to the scripts: show the keyboard, dismiss it, free-text or restricted keyboard.
    static constexpr int EventShowKeyboard = 170;
    static constexpr int EventHideKeyboard = 171;
    static constexpr int EventFreeKeyboard = 175;
    static constexpr int EventRestrictedKeyboard = 176;
    // The caret moved on screen horizontally or vertically.
    static constexpr int EventCaratMovedX = 183;
    static constexpr int EventCaratMovedY = 184;

    // The caret blinks of the focused, writable boxes, as of the last UI pulse: the flips so far
    // (each one redraws its box) and the seconds of pulse until the next one is due (negative:
    // no caret blinks). The frame loop rests between flips and wakes for the next. Main thread.
    struct SCaretBlinks {
        uint64_t nFlips = 0;
        float fNextIn = -1.0f;
    };
    static SCaretBlinks& CaretBlinks();

    SEditBox(const String& type, const String& name);
    ~SEditBox() override;

    uint getMemoryUsage() const override;

    // The one scratch element, reset.
    static SLOElemInfo& GetNewElemInfo();
    // Stores the parsed colour rect as the element's four corners; returns the text.
    static const char* SetElemInfoTextColor(SLOElemInfo& elem, const char* colours);

    // true: a new layout (the old one destroyed), emptied; false: back to the plain edit box.
    void UseLayout(bool use);
    bool IsUsingLayout() const { return m_Layout != nullptr; }
    ILayout* GetLayout() const { return m_Layout.get(); }

    uint32_t GetElemInfosCount();
    // Null when the index is not below the last count.
    SLOElemInfo* GetElemInfoByIdx(uint32_t index);
    // With a layout: an empty document of the box's width and alignment.
    void ClearText();
    void SetTextColor(const char* colours);
    uint32_t GetTextLength() const;
    void SetSelection(uint32_t start, uint32_t end);
    // Bit 0 input character only, bit 1 input number only, bit 2 masked.
    uint32_t GetEditMask() const;
    std::string GetUtf8Text();
    // The content with every text and link element in its game-text form, framed by 0xFF.
    std::string GetGameText();
    float GetLayoutScreenYOffset() const;
    // Text in the UI code page; null is ignored.
    void Write(const char* text);
    void Write(const SLOElemInfo& elem);
    void Overwrite(const char* text);
    void RefreshLayout();
    // The render step of "Theme/LayoutEditBox".
    void DrawLayout();

    // Property values.
    void SetLayoutWidth(const UDim& width);
    const UDim& GetLayoutWidth() const { return m_LayoutWidth; }
    void SetHorzAlignment(const String& alignment);
    const String& GetHorzAlignment() const { return m_HorzAlignment; }
    void SetTextArea(const URect& area);
    const URect& GetTextArea() const { return m_TextArea; }
    void SetTextColors(const SLOColorRect& colours);
    const SLOColorRect& GetTextColors() const { return m_TextColors; }
    void SetInputNumberOnly(bool on) { m_InputNumberOnly = on; }
    bool GetInputNumberOnly() const { return m_InputNumberOnly; }
    void SetInputCharacterOnly(bool on) { m_InputCharacterOnly = on; }
    bool GetInputCharacterOnly() const { return m_InputCharacterOnly; }
    void SetCanPasteElement(bool on) { m_CanPasteElement = on; }
    bool GetCanPasteElement() const { return m_CanPasteElement; }
    int32_t GetScrollX() const { return m_ScrollX; }
    int32_t GetScrollY() const { return m_ScrollY; }
    bool IsCaratShown() const { return m_CaratShown; }
    // The layout width in whole pixels.
    int32_t GetLayoutPixelWidth() const;

    void onSized(WindowEventArgs& e) override;
    void onMoved(WindowEventArgs& e) override;
    void onParentMoved(WindowEventArgs& e) override;
    void onActivated(ActivationEventArgs& e) override;
    void onDeactivated(ActivationEventArgs& e) override;
    void onMouseMove(MouseEventArgs& e) override;
    void onMouseButtonDown(MouseEventArgs& e) override;
    void onMouseButtonUp(MouseEventArgs& e) override;
    void onMouseDoubleClicked(MouseEventArgs& e) override;
    void onKeyDown(KeyEventArgs& e) override;
    void onDoubleKeyDown(KeyEventArgs& e) override;
    void onKeyUp(KeyEventArgs& e) override;
    void onCharacter(KeyEventArgs& e) override;
    void onTouchDown(TouchEventArgs& e) override;
    void onTouchDoubleClick(TouchEventArgs& e) override;
    void onTouchUp(TouchEventArgs& e) override;
    void onTouchMove(TouchEventArgs& e) override;
    void updateSelf(float elapsed) override;
    void onStringInput(StringEventArgs& e) override;
    void onReadOnlyChanged(WindowEventArgs& e) override;
    void onMaskedRenderingModeChanged(WindowEventArgs& e) override;
    void onMaskCodePointChanged(WindowEventArgs& e) override;

    // After a new layout is attached.
    virtual void OnSetLayout() {}
    // Keeps the caret inside the text area, then reports caret movement.
    virtual void ScrollToCarat();

protected:
    using KeyHandler = uint32_t (SEditBox::*)(const KeyEventArgs& e);

    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "SEditBox" || Editbox::testClassName_impl(class_name);
    }

    bool IsWritable() const { return !isReadOnly(); }
    // The text area in window pixels.
    Rect TextAreaPixels() const;
    void ApplyClipRect();
    // Events 183 and 184 when the caret's place in the window changed (focused, writable, layout).
    void ReportCarat();
    // Events 183 and 184 whatever the caret did: the window itself moved.
    void FireCaratMoved();
    void FireBaseTextChanged();
    // A press or move point in layout coordinates.
    void PressPoint(const Vector2& screen, int32_t& x, int32_t& y) const;
    void MovePoint(const Vector2& screen, int32_t& x, int32_t& y) const;
    bool PressAt(const Vector2& screen);
    void DragTo(const Vector2& screen);
    void EndPress();
    void SelectToStart();
    // A code point as UTF-16 units written at the caret.
    void WriteCodePoint(utf32 cp);
    // The window text: key handlers, then the base handling, then the marking.
    void HandleKeyTable(const KeyEventArgs& e);

    // The selection's end (the caret) within the layout.
    uint32_t SelectionEnd() const;
    // The caret to next; with Shift the selection's start stays.
    uint32_t MoveCaret(const KeyEventArgs& e, uint32_t next);
    // The selection deleted, reported as a text change.
    uint32_t DeleteSelected();

    uint32_t KeyArrowLeft(const KeyEventArgs& e);
    uint32_t KeyArrowRight(const KeyEventArgs& e);
    uint32_t KeyHome(const KeyEventArgs& e);
    uint32_t KeyEnd(const KeyEventArgs& e);
    uint32_t KeyBackspace(const KeyEventArgs& e);
    uint32_t KeyDelete(const KeyEventArgs& e);
    uint32_t KeyReturn(const KeyEventArgs& e);
    uint32_t KeyNothing(const KeyEventArgs& e);

    std::unique_ptr<ILayout> m_Layout;
    int32_t m_ScrollX = 0;
    int32_t m_ScrollY = 0;
    int32_t m_ReportedCaratX = 0;
    int32_t m_ReportedCaratY = 0;
    bool m_TouchSelecting = false;
    bool m_CaratShown = false;
    bool m_InputNumberOnly = false;
    bool m_InputCharacterOnly = false;
    bool m_CanPasteElement = true;
    float m_BlinkInterval = 0.5f;
    float m_LastBlinkTime = 0.0f;
    float m_ElapsedTime = 0.0f;
    std::map<uint32_t, KeyHandler> m_KeyHandlers;
    SLOColorRect m_TextColors;
    std::vector<SLOElemInfo> m_ElemCache;
    URect m_TextArea;
    UDim m_LayoutWidth;
    String m_HorzAlignment = "left";
};

class SEditBoxFactory : public SGameWindowFactory<SEditBox> {
public:
    SEditBoxFactory() : SGameWindowFactory<SEditBox>(SEditBox::WidgetTypeName) {}
};

// "Theme/LayoutEditBox": the box's layout, when it has one.
class SFalEditBox : public EditboxWindowRenderer {
public:
    static const char* const TypeName;
    explicit SFalEditBox(const String& type) : EditboxWindowRenderer(type) {}
    void render() override;
    // The layout's caret index under the point; 0 without a layout.
    size_t getTextIndexFromPosition(const Vector2& pt) const override;
};

// UTF-16 units as UTF-8: a surrogate pair is one 4-byte sequence, a lone surrogate U+FFFD.
std::string SUtf16ToUtf8(const uint16_t* units, size_t count);

}  // namespace ZGUI
