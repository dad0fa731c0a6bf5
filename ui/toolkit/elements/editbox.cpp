// The single-line edit box: its setters and events, typed characters, editing and caret keys,
// pointer selection and its eight properties.
#include "zgui/elements/editbox.h"

#include "editbox_shared.h"
#include "zgui/event_ids.h"
#include "zgui/font.h"
#include "zgui/input_event.h"
#include "zgui/property_helper.h"
#include "zgui/system.h"

#include <algorithm>

namespace ZGUI {

typedef PropertyHelper PH;
// The key, caret and pointer methods below that only forward pass the box itself to this
// template's static functions. A change in the template therefore affects them without any edit
// here.
typedef EditboxShared<Editbox> EditShared;

namespace {
// With no System yet, the message is dropped silently, so logging here is possible at any time.
void editboxLog(const String& message) {
    if (System* sys = System::getSingletonPtr()) sys->logEvent(message);
}
}  // namespace

// The defaults are text and must agree with the constructor: 42 is the code point of the '*' set
// there, and ".*" is the initial validation string.
ZGUI_ELEMENT_PROPERTY(EditboxProperties, ReadOnly, Editbox, "EditReadOnly",
                      "Property to get/set the read-only setting for the Editbox.  Value is either \"True\" or "
                      "\"False\".",
                      "bool", "False", true, false, PH::boolToString(w->isReadOnly()),
                      w->setReadOnly(PH::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(EditboxProperties, MaskText, Editbox, "MaskText",
                      "Property to get/set the mask text setting for the Editbox.  Value is either \"True\" or "
                      "\"False\".",
                      "bool", "False", true, false, PH::boolToString(w->isTextMasked()),
                      w->setTextMasked(PH::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(EditboxProperties, MaskCodepoint, Editbox, "MaskCodepoint",
                      "Property to get/set the utf32 codepoint value used for masking text.  Value is "
                      "\"[uint]\".",
                      "uint", "42", true, false, PH::uintToString(w->getMaskCodePoint()),
                      w->setMaskCodePoint(PH::stringToUint(v)))
ZGUI_ELEMENT_PROPERTY(EditboxProperties, ValidationString, Editbox, "ValidationString",
                      "Property to get/set the validation string Editbox.  Value is a text string.", "string", ".*",
                      true, false, w->getValidationString(), w->setValidationString(v))
namespace EditboxProperties {
// These four come from templates that take the box class as a parameter, unlike the properties
// above, which are written out for Editbox. They go into the same table in Initializer.
typedef EditboxCaratIndexProperty<Editbox> CaratIndex;
typedef EditboxSelectionStartProperty<Editbox> SelectionStart;
typedef EditboxSelectionLengthProperty<Editbox> SelectionLength;
typedef EditboxMaxTextLengthProperty<Editbox> MaxTextLength;
}  // namespace EditboxProperties

ClassPropertyTable& Editbox::Initializer() {
    // Static because the table keeps their addresses beyond this call. Later calls return the same
    // table.
    static EditboxProperties::ReadOnly readOnly;
    static EditboxProperties::MaskText maskText;
    static EditboxProperties::MaskCodepoint maskCodepoint;
    static EditboxProperties::ValidationString validationString;
    static EditboxProperties::CaratIndex caratIndex;
    static EditboxProperties::SelectionStart selectionStart;
    static EditboxProperties::SelectionLength selectionLength;
    static EditboxProperties::MaxTextLength maxTextLength;
    static ClassPropertyTable table{&readOnly,       &maskText,        &maskCodepoint,   &validationString,
                                    &caratIndex,     &selectionStart,  &selectionLength, &maxTextLength};
    return table;
}

// The box starts empty of state: caret at 0, and start and end of the selection equal, which means
// nothing is selected. The length limit is 2^30 - 1 characters, far above what is typed in
// practice.
Editbox::Editbox(const String& type, const String& name)
    : Window(type, name),
      d_readOnly(false),
      d_maskText(false),
      d_maskCodePoint('*'),
      d_maxTextLen(1073741823),
      d_caratPos(0),
      d_selectionStart(0),
      d_selectionEnd(0),
      d_validationString(".*"),
      d_dragging(false),
      d_dragAnchorIdx(0) {
    // The text shows literally: no markup in what the user types.
    setFlag(WF_TextParsingEnabled, false);
}

// Adds the box's own fields to the base figure, and for the validation string also the memory the
// string reports for itself. A new field has to be added to this sum by hand.
uint Editbox::getMemoryUsage() const {
    return Window::getMemoryUsage() +
           uint(sizeof(d_readOnly) + sizeof(d_maskText) + sizeof(d_maskCodePoint) + sizeof(d_maxTextLen) +
                sizeof(d_caratPos) + sizeof(d_selectionStart) + sizeof(d_selectionEnd) + sizeof(d_validationString) +
                d_validationString.getMemoryUsage() + sizeof(d_dragging) + sizeof(d_dragAnchorIdx));
}

// Only the renderer knows how the text is laid out, so the question goes to it. The cast yields
// null both for no renderer and for one of another kind; then a message is logged and the answer
// is index 0, the start of the text.
size_t Editbox::getTextIndexFromPosition(const Vector2& pt) const {
    if (const EditboxWindowRenderer* wr = dynamic_cast<const EditboxWindowRenderer*>(d_windowRenderer))
        return wr->getTextIndexFromPosition(pt);
    editboxLog("Editbox::getTextIndexFromPosition: This function must be implemented by the window renderer");
    return 0;
}

// ---- setters ---------------------------------------------------------------------------------

void Editbox::setReadOnly(bool setting) {
    // As in the other setters, an unchanged value returns early, so it causes neither a redraw nor
    // an event.
    if (d_readOnly == setting) return;
    d_readOnly = setting;
    WindowEventArgs args(this);
    onReadOnlyChanged(args);
}

void Editbox::setTextMasked(bool setting) {
    if (d_maskText == setting) return;
    d_maskText = setting;
    WindowEventArgs args(this);
    onMaskedRenderingModeChanged(args);
}

// The argument is ignored: d_validationString keeps the ".*" from the constructor and no change
// event fires. The ValidationString property ends up here too, so setting it only writes the log
// message.
void Editbox::setValidationString(const String&) {
    editboxLog("Editbox::setValidationString: Unable to set validation string because ZGUI was compiled without "
               "regular expression support");
}

void Editbox::setCaratIndex(size_t carat_pos) {
    // The index may equal the length, which puts the caret after the last character. In a text of
    // 5 characters, 9 becomes 5. The limit comes from the current text, so a caret meant for
    // longer text must not be set through here before that text is.
    carat_pos = std::min<size_t>(carat_pos, getText().length());
    if (carat_pos == d_caratPos) return;
    d_caratPos = carat_pos;
    WindowEventArgs args(this);
    onCaratMoved(args);
}

// The ends may come in either order and lie beyond the text. For 5 characters, (7,2) is first
// limited to (5,2) and then swapped to (2,5). This keeps start <= end <= length at the time of the
// call, and the comparison with the old range is made on these corrected values.
void Editbox::setSelection(size_t start_pos, size_t end_pos) {
    const size_t len = getText().length();
    start_pos = std::min(start_pos, len);
    end_pos = std::min(end_pos, len);
    if (start_pos > end_pos) std::swap(start_pos, end_pos);
    if (start_pos == d_selectionStart && end_pos == d_selectionEnd) return;
    d_selectionStart = start_pos;
    d_selectionEnd = end_pos;
    WindowEventArgs args(this);
    onTextSelectionChanged(args);
}

void Editbox::setMaskCodePoint(utf32 code_point) {
    if (code_point == d_maskCodePoint) return;
    d_maskCodePoint = code_point;
    WindowEventArgs args(this);
    onMaskCodePointChanged(args);
}

void Editbox::setMaxTextLength(size_t max_len) {
    if (max_len == d_maxTextLen) return;
    d_maxTextLen = max_len;
    WindowEventArgs args(this);
    onMaximumTextLengthChanged(args);
    // The limit is stored and announced before the text is cut. With "hello" and a new limit of 3
    // the text becomes "hel", and onTextChanged pulls a caret at 5 back to 3.
    if (getText().length() > max_len) {
        String copy(getText());
        copy.resize(String::size_type(max_len));
        setText(copy);
        // Kept on purpose: subscribers see the text change twice.
        WindowEventArgs again(this);
        onTextChanged(again);
    }
}

// ---- notifications ---------------------------------------------------------------------------

void Editbox::onReadOnlyChanged(WindowEventArgs& e) {
    invalidate();
    fireWindowEvent(EventReadOnlyModeChanged, e);
}

void Editbox::onMaskedRenderingModeChanged(WindowEventArgs& e) {
    invalidate();
    fireWindowEvent(EventMaskedRenderingModeChanged, e);
}

void Editbox::onMaskCodePointChanged(WindowEventArgs& e) {
    // The mask character is visible only while masking is on, so otherwise no redraw is needed.
    // The event fires in both cases.
    if (d_maskText) invalidate();
    fireWindowEvent(EventMaskCodePointChanged, e);
}

void Editbox::onValidationStringChanged(WindowEventArgs& e) { fireWindowEvent(EventValidationStringChanged, e); }

void Editbox::onMaximumTextLengthChanged(WindowEventArgs& e) { fireWindowEvent(EventMaximumTextLengthChanged, e); }

void Editbox::onTextInvalidated(WindowEventArgs& e) { fireWindowEvent(EventTextInvalidated, e); }

void Editbox::onInvalidEntryAttempted(WindowEventArgs& e) { fireWindowEvent(EventInvalidEntryAttempted, e); }

void Editbox::onCaratMoved(WindowEventArgs& e) {
    invalidate();
    fireWindowEvent(EventCaratMoved, e);
}

void Editbox::onTextSelectionChanged(WindowEventArgs& e) {
    invalidate();
    fireWindowEvent(EventTextSelectionChanged, e);
}

void Editbox::onEditboxFull(WindowEventArgs& e) { fireWindowEvent(EventEditboxFull, e); }

void Editbox::onTextAccepted(WindowEventArgs& e) { fireWindowEvent(EventTextAccepted, e); }

// The selection's indices belong to the old text, so a text change drops it. The caret is moved
// only when it lies beyond the new end; editing code that wants it elsewhere has to place it
// before calling setText.
void Editbox::onTextChanged(WindowEventArgs& e) {
    Window::onTextChanged(e);
    clearSelection();
    if (d_caratPos > getText().length()) setCaratIndex(getText().length());
    ++e.handled;
}

// ---- editing -----------------------------------------------------------------------------------

void Editbox::clearSelection() {
    // The check avoids a selection event when nothing is selected. After a real clear both ends
    // are 0, so whoever needs the old start must read it first.
    if (getSelectionLength() != 0) setSelection(0, 0);
}

// Removes no characters: it moves the caret to where the selection began and clears the selection.
// Callers erase the range from their own copy and then pass that to setText. The caret goes first
// because clearing resets d_selectionStart to 0.
void Editbox::eraseSelectedText() {
    if (getSelectionLength() == 0) return;
    setCaratIndex(d_selectionStart);
    clearSelection();
}

// Subscribers see the character first and can keep it from being inserted by marking the event as
// handled. A box without input focus or in read-only mode fires the event but takes no text.
void Editbox::onCharacter(KeyEventArgs& e) {
    fireWindowEvent(EventCharacterKey, e);
    if (e.handled != 0 || !hasInputFocus() || isReadOnly()) return;
    // No font or no glyph: the character cannot be shown, so it is dropped.
    const Font* font = getFont(true);
    if (!font || !font->canShowCodepoint(e.codepoint, getFontSize(), getGlyphType())) return;

    // Works on a copy so that a full box changes nothing, the selection included. The length is
    // checked after the selected part is gone: with a limit of 5, typing over 2 selected
    // characters of "hello" leaves 3 and is accepted, while with no selection 5 >= 5 raises the
    // full event.
    String copy(getText());
    copy.erase(String::size_type(getSelectionStartIndex()), String::size_type(getSelectionLength()));
    if (copy.length() >= d_maxTextLen) {
        WindowEventArgs args(this);
        onEditboxFull(args);
        return;
    }
    // The insertion point is read before eraseSelectedText, which clears the selection it may come
    // from.
    copy.insert(String::size_type(getSelectionStartIndex()), 1, e.codepoint);
    eraseSelectedText();
    // Written directly because setCaratIndex limits to the old text: at the end of "abc" it would
    // turn 4 back into 3. The longer text follows on the next line, so the caret is valid again
    // when onTextChanged checks it. No caret event fires for this step.
    ++d_caratPos;
    setText(copy);
    ++e.handled;
}

void Editbox::onKeyDown(KeyEventArgs& e) {
    fireWindowEvent(EventKeyDown, e);
    if (e.handled != 0 || !hasInputFocus() || isReadOnly()) return;
    // The shared code gets the key first, and only keys it declines reach the switch. Tab and both
    // Enter keys accept the text. An unknown key returns without being counted as handled, so
    // others can still use it.
    if (!EditShared::handleCommonKey(*this, e)) {
        switch (e.scancode) {
        case Key::Tab:
        case Key::Return:
        case Key::NumpadEnter: {
            WindowEventArgs args(this);
            onTextAccepted(args);
            break;
        }
        case Key::Home:
            handleHome(e.sysKeys);
            break;
        case Key::End:
            handleEnd(e.sysKeys);
            break;
        default:
            return;
        }
    }
    ++e.handled;
}

// A selection is deleted as a whole; otherwise the character before the caret goes, and at
// position 0 nothing happens.
void Editbox::handleBackspace() {
    if (isReadOnly()) return;
    String copy(getText());
    if (getSelectionLength() != 0) {
        copy.erase(String::size_type(getSelectionStartIndex()), String::size_type(getSelectionLength()));
        eraseSelectedText();
        setText(copy);
    } else if (d_caratPos > 0) {
        copy.erase(String::size_type(d_caratPos - 1), 1);
        // The caret must move before setText. At the end of "abc", setting "ab" first would make
        // onTextChanged pull the caret from 3 to 2, and the step back would then take it to 1.
        setCaratIndex(d_caratPos - 1);
        setText(copy);
    }
}

// Without a selection the character after the caret is removed and the caret keeps its index,
// since the following text moves up to it. At the end of the text nothing changes and no text
// event fires.
void Editbox::handleDelete() {
    if (isReadOnly()) return;
    String copy(getText());
    if (getSelectionLength() != 0) {
        // The range is cut from the copy first, because eraseSelectedText clears the indices used
        // here.
        copy.erase(String::size_type(getSelectionStartIndex()), String::size_type(getSelectionLength()));
        eraseSelectedText();
        setText(copy);
    } else if (d_caratPos < copy.length()) {
        copy.erase(String::size_type(d_caratPos), 1);
        setText(copy);
    }
}

void Editbox::finishCaretMove(uint sysKeys) {
    EditShared::finishCaretMove(*this, sysKeys);
}

void Editbox::handleCharLeft(uint sysKeys) {
    EditShared::charLeft(*this, sysKeys);
}

void Editbox::handleWordLeft(uint sysKeys) {
    EditShared::wordLeft(*this, sysKeys);
}

// Moves to the right pass the text length as their limit, read anew on each call. The modifier
// keys go along unread; the shared code decides what they do.
void Editbox::handleCharRight(uint sysKeys) {
    EditShared::charRight(*this, getText().length(), sysKeys);
}

void Editbox::handleWordRight(uint sysKeys) {
    EditShared::wordRight(*this, getText().length(), sysKeys);
}

void Editbox::handleHome(uint sysKeys) {
    EditShared::textStart(*this, sysKeys);
}

void Editbox::handleEnd(uint sysKeys) {
    EditShared::textEnd(*this, getText().length(), sysKeys);
}

// ---- pointer selection -------------------------------------------------------------------------

void Editbox::beginDrag(const Vector2& position) {
    EditShared::beginDrag(*this, position);
}

void Editbox::dragTo(const Vector2& position) {
    EditShared::dragTo(*this, position);
}

void Editbox::selectWordAtCaret() {
    // Unmasked text leaves the search for word boundaries to the shared code.
    if (!isTextMasked()) {
        EditShared::selectWord(*this);
        return;
    }
    // Words would give away the hidden text: select it all.
    EditShared::selectFrom(*this, 0, getText().length());
}

// The forwarding pointer handlers do not touch e.handled or call the base class themselves; both
// are left to the shared code.
void Editbox::onMouseButtonDown(MouseEventArgs& e) {
    EditShared::mouseButtonDown(*this, e);
}

void Editbox::onMouseMove(MouseEventArgs& e) {
    EditShared::mouseMove(*this, e);
}

void Editbox::onMouseButtonUp(MouseEventArgs& e) {
    EditShared::mouseButtonUp(*this, e);
}

void Editbox::onCaptureLost(WindowEventArgs& e) {
    EditShared::captureLost(*this, e);
}

void Editbox::onMouseDoubleClicked(MouseEventArgs& e) {
    EditShared::mouseDoubleClicked(*this, e);
}

// Handled here in full: the base class runs for any button, then a left click selects from 0 to
// the end, masked or not, and counts as handled.
void Editbox::onMouseTripleClicked(MouseEventArgs& e) {
    Window::onMouseTripleClicked(e);
    if (e.button != LeftButton) return;
    EditShared::selectFrom(*this, 0, getText().length());
    ++e.handled;
}

void Editbox::onTouchDown(TouchEventArgs& e) {
    EditShared::touchDown(*this, e);
}

void Editbox::onTouchMove(TouchEventArgs& e) {
    EditShared::touchMove(*this, e);
}

void Editbox::onTouchUp(TouchEventArgs& e) {
    EditShared::touchUp(*this, e);
}

void Editbox::onTouchDoubleClick(TouchEventArgs& e) {
    EditShared::touchDoubleClick(*this, e);
}

}  // namespace ZGUI
