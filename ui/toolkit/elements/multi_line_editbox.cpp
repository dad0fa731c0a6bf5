// The multi-line edit box: line breaking and word wrap, scrollbar configuration, caret and
// selection, text and movement keys, pointer selection and its eight properties.
#include "zgui/elements/multi_line_editbox.h"

#include "editbox_shared.h"
#include "zgui/coord_converter.h"
#include "zgui/event_ids.h"
#include "zgui/font.h"
#include "zgui/input_event.h"
#include "zgui/property_helper.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"
#include "zgui/elements/scrollbar.h"

#include <algorithm>

namespace ZGUI {

typedef PropertyHelper PH;
// The templated editing code, bound to this class. The key, caret, pointer and touch handlers pass
// it *this, and the rightward moves also pass lastIndex() as their limit.
typedef EditboxShared<MultiLineEditbox> MultiShared;

namespace {

void mleLog(const String& message) {
    if (System* sys = System::getSingletonPtr()) sys->logEvent(message);
}

// The text is kept ending in this character. onLookNFeelAssigned and onTextChanged look at the
// last character before they append it, so "abc" becomes "abc\n" and "abc\n" stays as it is.
const utf32 mleLineFeed = '\n';

}  // namespace

// Each property converts between a string and the ordinary getter or setter, so setting one by
// name raises the same events as calling the setter in code.
ZGUI_ELEMENT_PROPERTY(MultiLineEditboxProperties, ReadOnly, MultiLineEditbox, "MultiLineReadOnly",
                      "Property to get/set the read-only setting for the edit box.  Value is either \"True\" or "
                      "\"False\".",
                      "bool", "False", true, false, PH::boolToString(w->isReadOnly()),
                      w->setReadOnly(PH::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(MultiLineEditboxProperties, WordWrap, MultiLineEditbox, "WordWrap",
                      "Property to get/set the word-wrap setting of the edit box.  Value is either \"True\" or "
                      "\"False\".",
                      "bool", "True", true, false, PH::boolToString(w->isWordWrapped()),
                      w->setWordWrap(PH::stringToBool(v)))
namespace MultiLineEditboxProperties {
typedef EditboxCaratIndexProperty<MultiLineEditbox> CaratIndex;
typedef EditboxSelectionStartProperty<MultiLineEditbox> SelectionStart;
typedef EditboxSelectionLengthProperty<MultiLineEditbox> SelectionLength;
typedef EditboxMaxTextLengthProperty<MultiLineEditbox> MaxTextLength;
}  // namespace MultiLineEditboxProperties

ZGUI_ELEMENT_PROPERTY(MultiLineEditboxProperties, SelectionBrushImage, MultiLineEditbox, "SelectionBrushImage",
                      "Property to get/set the selection brush image for the editbox.  Value should be "
                      "\"set:[imageset name] image:[image name]\".",
                      "string", "", true, false, PH::imageToString(w->getSelectionBrushImage()),
                      w->setSelectionBrushImage(PH::stringToImage(v)))
ZGUI_ELEMENT_PROPERTY(MultiLineEditboxProperties, ForceVertScrollbar, MultiLineEditbox, "ForceVertScrollbar",
                      "Property to get/set the 'always show' setting for the vertical scroll bar of the edit box.  "
                      "Value is either \"True\" or \"False\".",
                      "bool", "False", true, false, PH::boolToString(w->isVertScrollbarAlwaysShown()),
                      w->setShowVertScrollbar(PH::stringToBool(v)))

ClassPropertyTable& MultiLineEditbox::Initializer() {
    // The table is given the addresses of these objects. Statics are destroyed in reverse order,
    // so declaring the table last lets the properties outlive it. A new property needs a static
    // here and an entry in the table.
    static MultiLineEditboxProperties::ReadOnly readOnly;
    static MultiLineEditboxProperties::WordWrap wordWrap;
    static MultiLineEditboxProperties::CaratIndex caratIndex;
    static MultiLineEditboxProperties::SelectionStart selectionStart;
    static MultiLineEditboxProperties::SelectionLength selectionLength;
    static MultiLineEditboxProperties::MaxTextLength maxTextLength;
    static MultiLineEditboxProperties::SelectionBrushImage selectionBrush;
    static MultiLineEditboxProperties::ForceVertScrollbar forceVert;
    static ClassPropertyTable table{&readOnly,        &wordWrap,      &caratIndex,     &selectionStart,
                                    &selectionLength, &maxTextLength, &selectionBrush, &forceVert};
    return table;
}

const char* const MultiLineEditbox::VertScrollbarNameSuffix = "__auto_vscrollbar__";
const char* const MultiLineEditbox::HorzScrollbarNameSuffix = "__auto_hscrollbar__";

void MultiLineEditboxWindowRenderer::onLookNFeelAssigned() {
    if (!d_window) return;
    // Puts the final line feed in place before anything is typed, so that an empty box still
    // formats to one line.
    const String& text = d_window->getText();
    if (text.empty() || text[text.length() - 1] != mleLineFeed) {
        String copy(text);
        copy += mleLineFeed;
        d_window->setText(copy);
    }
}

// The caret and selection fields are indices into the text. d_lines stays empty until formatText
// has run with a font, so code that indexes it must check its size first.
MultiLineEditbox::MultiLineEditbox(const String& type, const String& name)
    : Window(type, name),
      d_readOnly(false),
      d_maxTextLen(1073741823),
      d_caratPos(0),
      d_selectionStart(0),
      d_selectionEnd(0),
      d_dragging(false),
      d_dragAnchorIdx(0),
      d_wordWrap(true),
      d_widestExtent(0),
      d_forceVertScroll(false),
      d_selectionBrush(nullptr) {
    setFlag(WF_TextParsingEnabled, false);
}

// The index of the final line feed, which is the last place the caret may stand. For "abc\n" it is
// 3; an empty text gives 0, as the unsigned length cannot go below zero.
size_t MultiLineEditbox::lastIndex() const { return getText().empty() ? 0 : getText().length() - 1; }

size_t MultiLineEditbox::contentLength() const { return lastIndex(); }

void MultiLineEditbox::fireSimple(int id) {
    WindowEventArgs args(this);
    fireWindowEvent(id, args);
}

// Finds the bar by name on each call instead of keeping a pointer. The result is null without a
// window manager or if the window found is not a Scrollbar, so callers must allow for that.
Scrollbar* MultiLineEditbox::getVertScrollbar() const {
    WindowManager* wm = WindowManager::getSingletonPtr();
    return wm ? dynamic_cast<Scrollbar*>(wm->getWindow(d_name + VertScrollbarNameSuffix)) : nullptr;
}

Scrollbar* MultiLineEditbox::getHorzScrollbar() const {
    WindowManager* wm = WindowManager::getSingletonPtr();
    return wm ? dynamic_cast<Scrollbar*>(wm->getWindow(d_name + HorzScrollbarNameSuffix)) : nullptr;
}

// The area can change as scrollbars appear and vanish, so callers ask for it again rather than
// keep it. Without a suitable renderer it has zero size, and formatText then leaves paragraphs
// unwrapped.
Rect MultiLineEditbox::getTextRenderArea() const {
    if (const MultiLineEditboxWindowRenderer* wr = dynamic_cast<const MultiLineEditboxWindowRenderer*>(d_windowRenderer))
        return wr->getTextRenderArea();
    mleLog("MultiLineEditbox::getTextRenderArea - This function must be implemented by the window renderer module");
    return Rect(0, 0, 0, 0);
}

float MultiLineEditbox::lineSpacing() const {
    const Font* font = getFont(true);
    return font ? font->getLineSpacing(d_fontSize, d_glyphType, 1.0f) : 0.0f;
}

String MultiLineEditbox::lineText(size_t line) const {
    const LineInfo& info = d_lines[line];
    return getText().substr(String::size_type(info.d_startIdx), String::size_type(info.d_length));
}

// Formatting comes before the layout, because formatText also decides which of the two bars are
// visible.
void MultiLineEditbox::initialiseComponents() {
    for (Scrollbar* bar : {getVertScrollbar(), getHorzScrollbar()}) {
        if (bar)
            bar->subscribeEvent(EventScrollPositionChanged,
                                SubscriberSlot::fromFunctor([this](const EventArgs& e) { return handleScrollChange(e); }));
    }
    formatText();
    performChildWindowLayout();
}

bool MultiLineEditbox::handleScrollChange(const EventArgs&) {
    invalidate();
    return true;
}

// ---- setters -----------------------------------------------------------------------------------

void MultiLineEditbox::setReadOnly(bool setting) {
    if (setting == d_readOnly) return;
    d_readOnly = setting;
    fireSimple(EventReadOnlyModeChanged);
}

// Clamps before comparing, so asking for 10 in "abc\n" gives 3, and asking again changes nothing
// and raises no event. The view follows the caret before subscribers are told.
void MultiLineEditbox::setCaratIndex(size_t carat_pos) {
    carat_pos = std::min(carat_pos, lastIndex());
    if (carat_pos == d_caratPos) return;
    d_caratPos = carat_pos;
    ensureCaratIsVisible();
    invalidate();
    fireSimple(EventCaratMoved);
}

// Takes the ends in either order. In "abc\n", 9 and 1 are clamped to 3 and 1, then swapped to 1
// and 3. Ordering comes before the comparison, so the same range given backwards raises no second
// event.
void MultiLineEditbox::setSelection(size_t start_pos, size_t end_pos) {
    start_pos = std::min(start_pos, lastIndex());
    end_pos = std::min(end_pos, lastIndex());
    if (start_pos > end_pos) std::swap(start_pos, end_pos);
    if (start_pos == d_selectionStart && end_pos == d_selectionEnd) return;
    d_selectionStart = start_pos;
    d_selectionEnd = end_pos;
    invalidate();
    fireSimple(EventTextSelectionChanged);
}

void MultiLineEditbox::setMaxTextLength(size_t max_len) {
    if (max_len == d_maxTextLen) return;
    d_maxTextLen = max_len;
    fireSimple(EventMaximumTextLengthChanged);
    // The cut can take the final line feed with it, and onTextChanged puts it back: "abcdef\n"
    // with a limit of 3 becomes "abc" and then "abc\n". The caret is also pulled back inside the
    // shorter text there.
    if (getText().length() > max_len) {
        String copy(getText());
        copy.resize(String::size_type(max_len));
        setText(copy);
        WindowEventArgs args(this);
        onTextChanged(args);
    }
}

void MultiLineEditbox::setWordWrap(bool setting) {
    if (setting == d_wordWrap) return;
    d_wordWrap = setting;
    formatText();
    fireSimple(EventWordWrapModeChanged);
}

void MultiLineEditbox::setShowVertScrollbar(bool setting) {
    if (setting == d_forceVertScroll) return;
    d_forceVertScroll = setting;
    configureScrollbars();
    invalidate();
    fireSimple(EventVertScrollbarModeChanged);
}

void MultiLineEditbox::setSelectionBrushImage(const Image* image) {
    d_selectionBrush = image;
    invalidate();
}

// ---- formatting --------------------------------------------------------------------------------

size_t MultiLineEditbox::getNextTokenLength(const String& text, size_t start_idx) {
    // A run of characters up to the next space, line feed, tab or carriage return is one token,
    // and each of those four is a token by itself. In "ab cd\n", index 0 gives 2, index 2 gives 1
    // and index 3 gives 2. A start inside the text gives at least 1, so formatText advances.
    const String::size_type pos = text.find_first_of(String(" \n\t\r"), String::size_type(start_idx));
    if (pos == String::npos) return text.length() - start_idx;
    if (pos == start_idx) return 1;
    return pos - start_idx;
}

void MultiLineEditbox::formatText() {
    // Rebuilds the list from nothing. With a font, the lines follow each other without gaps and
    // their lengths add up to the text length, which getLineNumberFromIndex depends on. Without a
    // font the list stays empty.
    d_lines.clear();
    d_widestExtent = 0;
    if (const Font* font = getFont(true)) {
        const String& text = getText();
        const size_t len = text.length();
        const float areaWidth = getTextRenderArea().getWidth();
        size_t curr = 0;
        while (curr < len) {
            const String::size_type lf = text.find(mleLineFeed, String::size_type(curr));
            // A paragraph includes its line feed, hence the plus 1: "ab\ncd\n" gives two
            // paragraphs of length 3, at 0 and 3.
            const size_t paraLen = lf == String::npos ? len - curr : lf - curr + 1;
            const String para = text.substr(String::size_type(curr), String::size_type(paraLen));
            // An area without width cannot guide the wrapping, so it is treated like wrapping
            // turned off.
            if (!d_wordWrap || areaWidth <= 0) {
                LineInfo line{curr, paraLen, font->getTextExtent(para, d_fontSize, d_glyphType, 1.0f)};
                d_lines.push_back(line);
                d_widestExtent = std::max(d_widestExtent, line.d_extent);
            } else {
                size_t offset = 0;
                while (offset < paraLen) {
                    // Fills one line with whole tokens. If letters and spaces are 10 wide and the
                    // area is 50, "abc def\n" puts "abc" and the space on the line for 40. Adding
                    // "def" would make 70, so the line ends with length 4 and the next starts at
                    // index 4.
                    LineInfo line{curr + offset, 0, 0};
                    size_t pos = offset;
                    while (pos < paraLen) {
                        const size_t tokLen = getNextTokenLength(para, pos);
                        const String token = para.substr(String::size_type(pos), String::size_type(tokLen));
                        const float tokExtent = font->getTextExtent(token, d_fontSize, d_glyphType, 1.0f);
                        if (line.d_extent + tokExtent <= areaWidth) {
                            line.d_length += tokLen;
                            line.d_extent += tokExtent;
                            pos += tokLen;
                            continue;
                        }
                        if (line.d_length == 0) {
                            // A token is split only when it stands first on its line. Otherwise it
                            // moves whole to the next line and is tried again there.
                            line.d_length = font->getCharAtPixel(token, 0, areaWidth, d_fontSize, d_glyphType, 1.0f);
                            // Not even one code point fits: take one anyway, so that breaking advances.
                            if (line.d_length == 0) line.d_length = 1;
                        }
                        break;
                    }
                    d_lines.push_back(line);
                    d_widestExtent = std::max(d_widestExtent, line.d_extent);
                    offset += line.d_length;
                }
            }
            curr += paraLen;
        }
    }
    configureScrollbars();
    invalidate();
}

// Showing one bar can shrink the area and so make the other necessary, which is why the area is
// read again after visibility changes. Take text 300 high and 95 wide in an area of 200 by 100:
// the vertical bar appears, and if it leaves a width of 88, the horizontal one appears too.
void MultiLineEditbox::configureScrollbars() {
    Scrollbar* vert = getVertScrollbar();
    Scrollbar* horz = getHorzScrollbar();
    if (!vert || !horz) return;
    const float totalHeight = lineSpacing() * float(d_lines.size());
    const float widest = d_widestExtent;
    Rect area = getTextRenderArea();
    if (totalHeight > area.getHeight() || d_forceVertScroll) {
        vert->setVisible(true);
        area = getTextRenderArea();
        horz->setVisible(widest > area.getWidth());
    } else if (widest > area.getWidth()) {
        horz->setVisible(true);
        area = getTextRenderArea();
        vert->setVisible(totalHeight > area.getHeight() || d_forceVertScroll);
    } else {
        vert->setVisible(false);
        horz->setVisible(false);
    }
    // The bars are fitted to the area left after the last visibility change. The final argument is
    // a tenth of it but at least 1: 200 gives 20, and 5 gives 1.
    area = getTextRenderArea();
    fitScrollbar(vert, totalHeight, area.getHeight(), std::max(1.0f, area.getHeight() / 10.0f));
    fitScrollbar(horz, widest, area.getWidth(), std::max(1.0f, area.getWidth() / 10.0f));
}

size_t MultiLineEditbox::getLineNumberFromIndex(size_t index) const {
    if (d_lines.empty()) return 0;
    if (index >= lastIndex()) return d_lines.size() - 1;
    size_t end = 0;
    for (size_t i = 0; i < d_lines.size(); ++i) {
        end += d_lines[i].d_length;
        if (end > index) return i;
    }
    mleLog("MultiLineEditbox::getLineNumberFromIndex - Unable to identify a line from the given, invalid, index.");
    return 0;
}

size_t MultiLineEditbox::getTextIndexFromPosition(const Vector2& pt) const {
    // No lines (no font): the start of the text.
    const Font* font = getFont(true);
    if (d_lines.empty() || !font) return 0;
    Vector2 wpt = CoordConverter::screenToWindow(*this, pt);
    const Rect area = getTextRenderArea();
    wpt.d_x -= area.d_left;
    wpt.d_y -= area.d_top;
    if (Scrollbar* horz = getHorzScrollbar()) wpt.d_x += horz->getScrollPosition();
    if (Scrollbar* vert = getVertScrollbar()) wpt.d_y += vert->getScrollPosition();
    const float spacing = lineSpacing();
    size_t line = wpt.d_y > 0 && spacing > 0 ? size_t(wpt.d_y / spacing) : 0;
    line = std::min(line, d_lines.size() - 1);
    const LineInfo& info = d_lines[line];
    size_t idx = font->getCharAtPixel(lineText(line), 0, wpt.d_x, d_fontSize, d_glyphType, 1.0f);
    // Keeps the index on the line that was hit, since start plus length already belongs to the
    // next one. In a line at 10 with length 6, a point far to the right gives 15.
    idx = info.d_length > 0 ? std::min(idx, info.d_length - 1) : 0;
    return info.d_startIdx + idx;
}

void MultiLineEditbox::ensureCaratIsVisible() {
    Scrollbar* vert = getVertScrollbar();
    Scrollbar* horz = getHorzScrollbar();
    const Font* font = getFont(true);
    if (!vert || !horz || !font || d_lines.empty()) return;
    const size_t line = getLineNumberFromIndex(d_caratPos);
    if (line >= d_lines.size()) return;
    const LineInfo& info = d_lines[line];
    const float spacing = lineSpacing();
    const Rect area = getTextRenderArea();
    const size_t inLine = d_caratPos > info.d_startIdx ? d_caratPos - info.d_startIdx : 0;
    float y = float(line) * spacing - vert->getScrollPosition();
    const float x =
        font->getTextExtent(getText().substr(String::size_type(info.d_startIdx), String::size_type(inLine)),
                            d_fontSize, d_glyphType, 1.0f) -
        horz->getScrollPosition();
    if (y < 0) {
        vert->setScrollPosition(vert->getScrollPosition() + y);
    } else {
        y += spacing;
        if (y > area.getHeight())
            vert->setScrollPosition(vert->getScrollPosition() + (y - area.getHeight()) + spacing);
    }
    // The extra 50 leaves some text in view beyond the caret, so that the next few steps need no
    // further scrolling.
    if (x < 0) {
        horz->setScrollPosition(horz->getScrollPosition() + x - 50);
    } else if (x > area.getWidth()) {
        horz->setScrollPosition(horz->getScrollPosition() + (x - area.getWidth()) + 50);
    }
}

// ---- editing -----------------------------------------------------------------------------------

void MultiLineEditbox::clearSelection() {
    // An empty selection may rest at 2 to 2, which setSelection(0, 0) would count as a change and
    // announce.
    if (getSelectionLength() != 0) setSelection(0, 0);
}

// The caret goes to the start first, because onTextChanged clears the selection and the start
// index is lost with it. With modify false the text stays, and just the caret and selection
// change.
void MultiLineEditbox::eraseSelectedText(bool modify) {
    if (getSelectionLength() == 0) return;
    setCaratIndex(d_selectionStart);
    if (modify) {
        String copy(getText());
        copy.erase(String::size_type(getSelectionStartIndex()), String::size_type(getSelectionLength()));
        setText(copy);
        WindowEventArgs args(this);
        onTextChanged(args);
    }
    clearSelection();
}

// Brings what depends on the text up to date, and the order matters: the final line feed must be
// there before the lines are broken, and the lines must be new before the caret is scrolled to.
// The editing methods call it after setText.
void MultiLineEditbox::onTextChanged(WindowEventArgs& e) {
    const String& text = getText();
    if (text.empty() || text[text.length() - 1] != mleLineFeed) {
        String copy(text);
        copy += mleLineFeed;
        setText(copy);
    }
    Window::onTextChanged(e);
    clearSelection();
    formatText();
    performChildWindowLayout();
    // Setting the caret to its own value clamps it to a text that may have shrunk. If the index is
    // still valid, setCaratIndex returns at once, so scrolling is asked for separately.
    setCaratIndex(d_caratPos);
    ensureCaratIsVisible();
    ++e.handled;
}

void MultiLineEditbox::onSized(WindowEventArgs& e) {
    formatText();
    Window::onSized(e);
    ++e.handled;
}

void MultiLineEditbox::onCharacter(KeyEventArgs& e) {
    fireWindowEvent(EventCharacterKey, e);
    if (e.handled != 0 || !hasInputFocus() || isReadOnly()) return;
    const Font* font = getFont(true);
    if (!font || !font->canShowCodepoint(e.codepoint, getFontSize(), getGlyphType())) return;
    // The selection goes before the length is tested, so typing over it works in a full box: at a
    // limit of 5, "hello" with one letter selected drops to 4 and takes the new one.
    eraseSelectedText(true);
    if (contentLength() < d_maxTextLen) {
        String copy(getText());
        copy.insert(String::size_type(std::min<size_t>(d_caratPos, copy.length())), 1, e.codepoint);
        setText(copy);
        ++d_caratPos;
        WindowEventArgs args(this);
        onTextChanged(args);
        ++e.handled;
    } else {
        fireSimple(EventEditboxFull);
    }
}

void MultiLineEditbox::onKeyDown(KeyEventArgs& e) {
    fireWindowEvent(EventKeyDown, e);
    if (e.handled != 0 || !hasInputFocus() || isReadOnly()) return;
    const uint keys = e.sysKeys;
    // The shared code gets the first try and the switch takes what it leaves. An unknown key
    // returns without being marked as handled.
    if (!MultiShared::handleCommonKey(*this, e)) {
        switch (e.scancode) {
        case Key::Return:
        case Key::NumpadEnter:
            handleNewLine();
            break;
        case Key::Home:
            if (keys & Control) {
                handleDocHome(keys);
            } else {
                handleLineHome(keys);
            }
            break;
        case Key::End:
            if (keys & Control) {
                handleDocEnd(keys);
            } else {
                handleLineEnd(keys);
            }
            break;
        case Key::ArrowUp:
            handleLineUp(keys);
            break;
        case Key::ArrowDown:
            handleLineDown(keys);
            break;
        case Key::PageUp:
            handlePageUp(keys);
            break;
        case Key::PageDown:
            handlePageDown(keys);
            break;
        default:
            return;
        }
    }
    ++e.handled;
}

void MultiLineEditbox::handleBackspace() {
    if (isReadOnly()) return;
    if (getSelectionLength() != 0) {
        eraseSelectedText(true);
    } else if (d_caratPos > 0) {
        // The copy is cut while d_caratPos still has its old value. With the caret at 2 in
        // "abc\n", index 1 is removed, leaving "ac\n" and the caret at 1.
        String copy(getText());
        copy.erase(String::size_type(d_caratPos - 1), 1);
        setCaratIndex(d_caratPos - 1);
        setText(copy);
        WindowEventArgs args(this);
        onTextChanged(args);
    }
}

void MultiLineEditbox::handleDelete() {
    if (isReadOnly()) return;
    if (getSelectionLength() != 0) {
        eraseSelectedText(true);
    } else if (d_caratPos < lastIndex()) {
        // Reached only in front of the final line feed, which is therefore never deleted here. The
        // caret keeps its index: at 1 in "abc\n" the result is "ac\n" with the caret before the c.
        String copy(getText());
        copy.erase(String::size_type(d_caratPos), 1);
        setText(copy);
        ensureCaratIsVisible();
        WindowEventArgs args(this);
        onTextChanged(args);
    }
}

void MultiLineEditbox::handleNewLine() {
    if (isReadOnly()) return;
    eraseSelectedText(true);
    if (contentLength() >= d_maxTextLen) return;
    String copy(getText());
    copy.insert(String::size_type(std::min<size_t>(d_caratPos, copy.length())), 1, mleLineFeed);
    setText(copy);
    ++d_caratPos;
    WindowEventArgs args(this);
    onTextChanged(args);
}

void MultiLineEditbox::finishCaretMove(uint sysKeys) {
    MultiShared::finishCaretMove(*this, sysKeys);
}

void MultiLineEditbox::handleCharLeft(uint sysKeys) {
    MultiShared::charLeft(*this, sysKeys);
}

void MultiLineEditbox::handleCharRight(uint sysKeys) {
    MultiShared::charRight(*this, lastIndex(), sysKeys);
}

void MultiLineEditbox::handleWordLeft(uint sysKeys) {
    MultiShared::wordLeft(*this, sysKeys);
}

void MultiLineEditbox::handleWordRight(uint sysKeys) {
    MultiShared::wordRight(*this, lastIndex(), sysKeys);
}

void MultiLineEditbox::handleDocHome(uint sysKeys) {
    MultiShared::textStart(*this, sysKeys);
}

void MultiLineEditbox::handleDocEnd(uint sysKeys) {
    MultiShared::textEnd(*this, lastIndex(), sysKeys);
}

// Works on the formatted line, so in a wrapped paragraph the caret goes to the start of its row,
// not of the paragraph.
void MultiLineEditbox::handleLineHome(uint sysKeys) {
    const size_t line = getLineNumberFromIndex(d_caratPos);
    if (line >= d_lines.size()) return;
    const size_t start = d_lines[line].d_startIdx;
    if (d_caratPos > start) setCaratIndex(start);
    finishCaretMove(sysKeys);
}

void MultiLineEditbox::handleLineEnd(uint sysKeys) {
    const size_t line = getLineNumberFromIndex(d_caratPos);
    if (line >= d_lines.size()) return;
    const LineInfo& info = d_lines[line];
    // Start plus length belongs to the next line, so the end is one less: a line at 4 with length
    // 4 ends at 7. Where the paragraph ends, that is just before its line feed.
    const size_t end = info.d_startIdx + (info.d_length > 0 ? info.d_length - 1 : 0);
    if (d_caratPos < end) setCaratIndex(end);
    finishCaretMove(sysKeys);
}

// Keeps the horizontal place: the text before the caret is measured, and that width is looked up
// in the target line. A target of d_lines.size() means there is no such line; the caret then
// stays, but finishCaretMove still runs.
void MultiLineEditbox::moveToLine(size_t target, uint sysKeys) {
    const size_t line = getLineNumberFromIndex(d_caratPos);
    const Font* font = getFont(true);
    if (font && line < d_lines.size() && target < d_lines.size()) {
        const LineInfo& info = d_lines[line];
        const size_t inLine = d_caratPos > info.d_startIdx ? d_caratPos - info.d_startIdx : 0;
        const float x =
            font->getTextExtent(getText().substr(String::size_type(info.d_startIdx), String::size_type(inLine)),
                                d_fontSize, d_glyphType, 1.0f);
        setCaratIndex(d_lines[target].d_startIdx +
                      font->getCharAtPixel(lineText(target), 0, x, d_fontSize, d_glyphType, 1.0f));
    }
    finishCaretMove(sysKeys);
}

void MultiLineEditbox::handleLineUp(uint sysKeys) {
    const size_t line = getLineNumberFromIndex(d_caratPos);
    moveToLine(line > 0 ? line - 1 : d_lines.size(), sysKeys);
}

void MultiLineEditbox::handleLineDown(uint sysKeys) {
    const size_t line = getLineNumberFromIndex(d_caratPos);
    moveToLine(d_lines.size() > 1 && line + 1 < d_lines.size() ? line + 1 : d_lines.size(), sysKeys);
}

void MultiLineEditbox::handlePageUp(uint sysKeys) {
    // Without lines (no font) there is no page to move by.
    if (d_lines.empty()) return;
    const float spacing = lineSpacing();
    // Whole lines that fit in the area: a height of 105 at a spacing of 20 gives 5. The test
    // avoids dividing by zero.
    const size_t page = spacing > 0 ? size_t(std::max(0.0f, getTextRenderArea().getHeight() / spacing)) : 0;
    const size_t line = getLineNumberFromIndex(d_caratPos);
    const size_t target = page < line ? line - page : 0;
    setCaratIndex(d_lines[target].d_startIdx);
    if (sysKeys & Shift) {
        setSelection(d_caratPos, d_selectionEnd);
    } else {
        clearSelection();
    }
    ensureCaratIsVisible();
}

void MultiLineEditbox::handlePageDown(uint sysKeys) {
    if (d_lines.empty()) return;
    const float spacing = lineSpacing();
    const size_t page = spacing > 0 ? size_t(std::max(0.0f, getTextRenderArea().getHeight() / spacing)) : 0;
    const size_t line = getLineNumberFromIndex(d_caratPos);
    const size_t target = std::min(line + page, d_lines.size() - 1);
    const LineInfo& info = d_lines[target];
    setCaratIndex(info.d_startIdx + (info.d_length > 0 ? info.d_length - 1 : 0));
    if (sysKeys & Shift) {
        setSelection(d_selectionStart, d_caratPos);
    } else {
        clearSelection();
    }
    ensureCaratIsVisible();
}

// ---- pointer -------------------------------------------------------------------------------------

void MultiLineEditbox::beginDrag(const Vector2& position) {
    // Pointer and touch handling is left to the shared code, except for the triple click and the
    // wheel, which need this class's lines and scrollbars.
    MultiShared::beginDrag(*this, position);
}

void MultiLineEditbox::dragTo(const Vector2& position) {
    MultiShared::dragTo(*this, position);
}

void MultiLineEditbox::selectWordAtCaret() {
    MultiShared::selectWord(*this);
}

void MultiLineEditbox::onMouseButtonDown(MouseEventArgs& e) {
    MultiShared::mouseButtonDown(*this, e);
}

void MultiLineEditbox::onMouseMove(MouseEventArgs& e) {
    MultiShared::mouseMove(*this, e);
}

void MultiLineEditbox::onMouseButtonUp(MouseEventArgs& e) {
    MultiShared::mouseButtonUp(*this, e);
}

void MultiLineEditbox::onCaptureLost(WindowEventArgs& e) {
    MultiShared::captureLost(*this, e);
}

void MultiLineEditbox::onMouseDoubleClicked(MouseEventArgs& e) {
    MultiShared::mouseDoubleClicked(*this, e);
}

void MultiLineEditbox::onMouseTripleClicked(MouseEventArgs& e) {
    Window::onMouseTripleClicked(e);
    if (e.button != LeftButton) return;
    // The caret's line is just a starting point. The ends are searched for by line feed, so a
    // paragraph wrapped over several lines is selected across them.
    const size_t lineStart = d_lines.empty() ? 0 : d_lines[getLineNumberFromIndex(d_caratPos)].d_startIdx;
    const String lf(1, mleLineFeed);
    String::size_type paraStart = getText().find_last_of(lf, String::size_type(lineStart));
    if (paraStart == String::npos) paraStart = 0;
    String::size_type paraEnd = getText().find_first_of(lf, String::size_type(lineStart));
    if (paraEnd == String::npos) {
        String copy(getText());
        copy += mleLineFeed;
        setText(copy);
        paraEnd = getText().length() - 1;
    }
    MultiShared::selectFrom(*this, paraStart, paraEnd);
    ++e.handled;
}

void MultiLineEditbox::onMouseWheel(MouseEventArgs& e) {
    Window::onMouseWheel(e);
    Scrollbar* vert = getVertScrollbar();
    Scrollbar* horz = getHorzScrollbar();
    scrollByWheel(vert, horz, e.wheelChange);
    ++e.handled;
}

void MultiLineEditbox::onTouchDown(TouchEventArgs& e) {
    MultiShared::touchDown(*this, e);
}

void MultiLineEditbox::onTouchMove(TouchEventArgs& e) {
    MultiShared::touchMove(*this, e);
}

void MultiLineEditbox::onTouchUp(TouchEventArgs& e) {
    MultiShared::touchUp(*this, e);
}

void MultiLineEditbox::onTouchDoubleClick(TouchEventArgs& e) {
    MultiShared::touchDoubleClick(*this, e);
}

}  // namespace ZGUI
