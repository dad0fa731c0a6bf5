// Caret, selection, key and pointer handling and the caret and selection properties the single-
// and multi-line edit boxes have in common. Box is Editbox or MultiLineEditbox (both befriend
// EditboxShared); `end` is the last index the caret may take in that box.
#pragma once

#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/property.h"
#include "zgui/property_helper.h"
#include "zgui/text_utils.h"
#include "zgui/window.h"

namespace ZGUI {

// Works on the caret and selection of the box passed in and keeps no state of its own: caret, drag
// anchor and drag flag are the box's d_caratPos, d_dragAnchorIdx and d_dragging. A caret movement
// first sets the index and then extends or drops the selection. A pointer press captures input and
// plants the anchor, moves stretch the selection from there, and losing the capture ends the drag.
// The property classes further down reach the same caret and selection through the box's public
// getters and setters.
template <class Box>
struct EditboxShared {
    // The selection step every caret movement ends with.
    static void finishCaretMove(Box& b, uint sysKeys) {
        // The anchor stays put while Shift is held. With caret and anchor at 5, two steps right
        // give setSelection(7, 5), so the caret may lie on either side of the anchor.
        if (sysKeys & Shift) {
            b.setSelection(b.d_caratPos, b.d_dragAnchorIdx);
        } else {
            b.clearSelection();
        }
    }

    static void charLeft(Box& b, uint sysKeys) {
        // The guard keeps the index from passing below 0. The selection step runs even when the
        // caret cannot move, so a plain left arrow at index 0 still drops the selection.
        if (b.d_caratPos > 0) b.setCaratIndex(b.d_caratPos - 1);
        finishCaretMove(b, sysKeys);
    }

    static void charRight(Box& b, size_t end, uint sysKeys) {
        if (b.d_caratPos < end) b.setCaratIndex(b.d_caratPos + 1);
        finishCaretMove(b, sysKeys);
    }

    static void wordLeft(Box& b, uint sysKeys) {
        if (b.d_caratPos > 0)
            b.setCaratIndex(TextUtils::getWordStartIdx(b.getText(), String::size_type(b.d_caratPos)));
        finishCaretMove(b, sysKeys);
    }

    static void wordRight(Box& b, size_t end, uint sysKeys) {
        // At the end there is no next word to look for, so the search is skipped and just the
        // selection step runs.
        if (b.d_caratPos < end)
            b.setCaratIndex(TextUtils::getNextWordStartIdx(b.getText(), String::size_type(b.d_caratPos)));
        finishCaretMove(b, sysKeys);
    }

    static void textStart(Box& b, uint sysKeys) {
        if (b.d_caratPos > 0) b.setCaratIndex(0);
        finishCaretMove(b, sysKeys);
    }

    static void textEnd(Box& b, size_t end, uint sysKeys) {
        if (b.d_caratPos < end) b.setCaratIndex(end);
        finishCaretMove(b, sysKeys);
    }

    // The keys both boxes treat alike; false leaves the key to the box.
    static bool handleCommonKey(Box& b, const KeyEventArgs& e) {
        switch (e.scancode) {
        case Key::Backspace:
            b.handleBackspace();
            return true;
        case Key::Delete:
            b.handleDelete();
            return true;
        case Key::LeftShift:
        case Key::RightShift:
            // The anchor is planted only when nothing is selected. With a selection present it
            // must stay, or the next Shift movement would start a new selection instead of
            // extending the old one.
            if (b.getSelectionLength() == 0) b.d_dragAnchorIdx = b.d_caratPos;
            return true;
        case Key::ArrowLeft:
            // Control turns a character step into a word step. Both go through the box's own
            // handlers, which get sysKeys so that Shift can still select.
            if (e.sysKeys & Control) {
                b.handleWordLeft(e.sysKeys);
            } else {
                b.handleCharLeft(e.sysKeys);
            }
            return true;
        case Key::ArrowRight:
            if (e.sysKeys & Control) {
                b.handleWordRight(e.sysKeys);
            } else {
                b.handleCharRight(e.sysKeys);
            }
            return true;
        default:
            return false;
        }
    }

    static void beginDrag(Box& b, const Vector2& position) {
        // If the capture is refused, nothing changes: the old selection, the caret and the drag
        // flag stay as they were.
        if (!b.captureInput()) return;
        b.clearSelection();
        b.d_dragging = true;
        // Anchor and caret start at the same index, so a press without movement selects nothing.
        b.d_dragAnchorIdx = b.getTextIndexFromPosition(position);
        b.setCaratIndex(b.d_dragAnchorIdx);
    }

    static void dragTo(Box& b, const Vector2& position) {
        if (!b.d_dragging) return;
        b.setCaratIndex(b.getTextIndexFromPosition(position));
        // The stored caret is used, not the index just looked up, so the selection agrees with
        // what setCaratIndex kept. Pressing at 8 and dragging to 3 gives setSelection(3, 8).
        b.setSelection(b.d_caratPos, b.d_dragAnchorIdx);
    }

    // The selection from anchor to the caret, put at caret.
    static void selectFrom(Box& b, size_t anchor, size_t caret) {
        b.d_dragAnchorIdx = anchor;
        b.setCaratIndex(caret);
        b.setSelection(b.d_dragAnchorIdx, b.d_caratPos);
    }

    // From the start of the word under the caret to the start of the next one.
    static void selectWord(Box& b) {
        const String& text = b.getText();
        // Searching from one past the caret makes a caret on a word's first letter find that word,
        // not the one before. In "one two" with the caret at 0, the search starts at 1 and finds
        // 0, the next word starts at 4, and 0 to 4 is selected. At the text's end there is no
        // further character to step over.
        const size_t from = b.d_caratPos < text.length() ? b.d_caratPos + 1 : b.d_caratPos;
        b.d_dragAnchorIdx = TextUtils::getWordStartIdx(text, String::size_type(from));
        b.d_caratPos = TextUtils::getNextWordStartIdx(text, String::size_type(b.d_caratPos));
        b.setSelection(b.d_dragAnchorIdx, b.d_caratPos);
    }

    static void mouseButtonDown(Box& b, MouseEventArgs& e) {
        b.Window::onMouseButtonDown(e);
        // Other buttons leave the event as the base handler left it, without counting it as
        // handled.
        if (e.button != LeftButton) return;
        b.beginDrag(e.position);
        ++e.handled;
    }

    static void mouseMove(Box& b, MouseEventArgs& e) {
        b.Window::onMouseMove(e);
        b.dragTo(e.position);
        // Moves count as handled even when no drag is under way.
        ++e.handled;
    }

    static void mouseButtonUp(Box& b, MouseEventArgs& e) {
        b.Window::onMouseButtonUp(e);
        if (e.button != LeftButton) return;
        // The drag flag is not touched here; captureLost is the place that clears it.
        b.releaseInput();
        ++e.handled;
    }

    static void captureLost(Box& b, WindowEventArgs& e) {
        // Cleared before the base handler runs, so whatever that sets off already sees the drag as
        // over.
        b.d_dragging = false;
        b.Window::onCaptureLost(e);
        ++e.handled;
    }

    static void mouseDoubleClicked(Box& b, MouseEventArgs& e) {
        b.Window::onMouseDoubleClicked(e);
        if (e.button != LeftButton) return;
        // The word is found from the caret, not from e.position, so this relies on the caret
        // already being where the press put it.
        b.selectWordAtCaret();
        ++e.handled;
    }

    static void touchDown(Box& b, TouchEventArgs& e) {
        b.Window::onTouchDown(e);
        b.beginDrag(e.position);
        ++e.handled;
    }

    static void touchMove(Box& b, TouchEventArgs& e) {
        b.Window::onTouchMove(e);
        b.dragTo(e.position);
        ++e.handled;
    }

    static void touchUp(Box& b, TouchEventArgs& e) {
        b.Window::onTouchUp(e);
        b.releaseInput();
        ++e.handled;
    }

    static void touchDoubleClick(Box& b, TouchEventArgs& e) {
        b.Window::onTouchDoubleClick(e);
        b.selectWordAtCaret();
        ++e.handled;
    }
};

// The receiver comes in with each call, so one property object can serve many boxes. The
// static_cast is unchecked: these properties may be registered only on windows that really are a
// Box.
template <class Box>
class EditboxCaratIndexProperty : public Property {
public:
    EditboxCaratIndexProperty()
        : Property("CaratIndex", "Property to get/set the current carat index.  Value is \"[uint]\".", "uint", "0",
                   true, false) {}
    String get(const PropertyReceiver* r) const override {
        return PropertyHelper::uintToString(uint(static_cast<const Box*>(r)->getCaratIndex()));
    }
    void set(PropertyReceiver* r, const String& v) override {
        static_cast<Box*>(r)->setCaratIndex(PropertyHelper::stringToUint(v));
    }
};

template <class Box>
class EditboxSelectionStartProperty : public Property {
public:
    EditboxSelectionStartProperty()
        : Property("SelectionStart",
                   "Property to get/set the zero based index of the selection start position within the text.  "
                   "Value is \"[uint]\".",
                   "uint", "0", true, false) {}
    String get(const PropertyReceiver* r) const override {
        return PropertyHelper::uintToString(uint(static_cast<const Box*>(r)->getSelectionStartIndex()));
    }
    void set(PropertyReceiver* r, const String& v) override {
        Box* w = static_cast<Box*>(r);
        const size_t start = PropertyHelper::stringToUint(v);
        // Moving the start keeps the length. A selection from 2 to 5 whose start is set to 10
        // becomes 10 to 13.
        w->setSelection(start, start + w->getSelectionLength());
    }
};

template <class Box>
class EditboxSelectionLengthProperty : public Property {
public:
    EditboxSelectionLengthProperty()
        : Property("SelectionLength",
                   "Property to get/set the length of the selection (as a count of the number of code points "
                   "selected).  Value is \"[uint]\".",
                   "uint", "0", true, false) {}
    String get(const PropertyReceiver* r) const override {
        return PropertyHelper::uintToString(uint(static_cast<const Box*>(r)->getSelectionLength()));
    }
    void set(PropertyReceiver* r, const String& v) override {
        Box* w = static_cast<Box*>(r);
        const size_t start = w->getSelectionStartIndex();
        // The start stays and the end moves: start 2 with a new length of 4 selects 2 to 6.
        w->setSelection(start, start + PropertyHelper::stringToUint(v));
    }
};

template <class Box>
class EditboxMaxTextLengthProperty : public Property {
public:
    EditboxMaxTextLengthProperty()
        : Property("MaxTextLength",
                   "Property to get/set the the maximum allowed text length (as a count of code points).  Value "
                   "is \"[uint]\".",
                   "uint", "1073741824", true, false) {}
    String get(const PropertyReceiver* r) const override {
        return PropertyHelper::uintToString(uint(static_cast<const Box*>(r)->getMaxTextLength()));
    }
    void set(PropertyReceiver* r, const String& v) override {
        static_cast<Box*>(r)->setMaxTextLength(PropertyHelper::stringToUint(v));
    }
};

}  // namespace ZGUI
