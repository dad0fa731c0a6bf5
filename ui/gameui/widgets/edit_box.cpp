// The game's rich-text edit box: properties, content, writing, scrolling, input and its renderer.
#include "ui/gameui/widgets/edit_box.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/fast_math.h"
#include "base/utf16.h"
#include "ui/gameui/richtext/translator.h"
#include "ui/gameui/services/ui_logger.h"
#include "ui/gameui/widgets/layout_render.h"
#include "zgui/coord_converter.h"
#include "zgui/event_ids.h"
#include "zgui/font.h"
#include "zgui/input_event.h"
#include "zgui/property_helper.h"
#include "zgui/system.h"

namespace ZGUI {

namespace {

// The corner order is top left, top right, bottom left, bottom right. EditToColourRect reads the
// corners back in the same order, so a colour property survives being written and read again.
SLOColorRect EditToLoColours(const ColourRect& c)
{
    SLOColorRect out;
    const colour* corners[4] = {&c.d_top_left, &c.d_top_right, &c.d_bottom_left, &c.d_bottom_right};
    for (int i = 0; i < 4; ++i)
        out.m_Corners[i] = SLOColor{corners[i]->getRed(), corners[i]->getGreen(), corners[i]->getBlue(),
                                    corners[i]->getAlpha()};
    return out;
}

ColourRect EditToColourRect(const SLOColorRect& c)
{
    colour corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = colour(c.m_Corners[i].r, c.m_Corners[i].g, c.m_Corners[i].b, c.m_Corners[i].a);
    return ColourRect(corners[0], corners[1], corners[2], corners[3]);
}

// "{scale,offset}" with both numbers present and finite.
bool EditParseUDim(const String& text, UDim& out)
{
    float scale = 0.0f, offset = 0.0f;
    // sscanf serves only as a check, and the value itself is read by stringToUDim below. The
    // result counts converted numbers, so "{0.5,}" gives 1 and is refused, while "{ 1 , -20 }"
    // gives 2. A blank in the pattern matches any run of white space, including none.
    if (std::sscanf(text.c_str(), " { %g , %g }", &scale, &offset) != 2)
        return false;
    // %g also accepts the text "nan", and NaN is the one value that differs from itself.
    if (!(scale == scale) || !(offset == offset))
        return false;
    out = PropertyHelper::stringToUDim(text);
    return true;
}

// The comparison is with a default-built SLOColorRect, so it really asks whether the colours were
// left untouched. Write uses the answer to give such elements the box's own colours. An element
// deliberately set to the default colours can't be told apart and is recoloured too.
bool EditIsWhite(const SLOColorRect& c)
{
    SLOColorRect white;
    return c.SameAs(white);
}

// The layout's mask is one UTF-16 unit: a code point beyond it keeps the default mask.
unsigned short EditMaskUnit(utf32 cp) { return cp <= 0xFFFF ? static_cast<unsigned short>(cp) : '*'; }

// A plain text element as typed: shown as it is, its description the same text.
SLOElemInfo EditTextElem()
{
    SLOElemInfo elem;
    elem.Reset();
    elem.m_ElemType = SLOET_TEXT;
    elem.m_VAlign = 1;
    elem.SetShowDes(false);
    return elem;
}

SLOElemInfo EditTextElem(const std::vector<uint16_t>& units)
{
    SLOElemInfo elem = EditTextElem();
    elem.m_Content.Assign(units.data(), static_cast<uint32_t>(units.size()));
    elem.m_Description = elem.m_Content;
    return elem;
}

// Code points above 0xFFFF become two units, for example 0x1F600 becomes D83D DE00, and values
// above 0x10FFFF become the replacement character FFFD. A lone surrogate passes through as one
// unit, which onCharacter relies on when a character arrives in two halves.
void EditAppendUnits(utf32 cp, std::vector<uint16_t>& out)
{
    if (cp > 0x10FFFF)
        cp = 0xFFFD;
    if (cp >= 0x10000) {
        out.push_back(SUtf16HighOf(cp));
        out.push_back(SUtf16LowOf(cp));
    } else {
        out.push_back(static_cast<uint16_t>(cp));
    }
}

// The UTF-16 unit at a position of the layout's text; 0 where an image stands or past the end.
uint16_t EditUnitAt(const std::vector<SLOElemInfo>& elems, uint32_t pos)
{
    // Each element that ends before the position takes its length off it. With text elements of 3
    // and 4 units, position 5 skips the first, becomes 2 and reads the third unit of the second.
    for (const SLOElemInfo& e : elems) {
        const uint32_t length = SLOElemLength(e, e.m_Content);
        if (pos < length)
            return e.m_ElemType == SLOET_TEXT && pos < e.m_Content.Length() ? e.m_Content.Data()[pos] : 0;
        pos -= length;
    }
    return 0;
}

// Whether the units at pos and pos + 1 are one character beyond the BMP, which a key removes whole.
bool EditPairAt(const std::vector<SLOElemInfo>& elems, uint32_t pos)
{
    // A position past the end reads as 0, which is no surrogate, so callers may ask about the last
    // unit or beyond without a range check.
    return SIsUtf16High(EditUnitAt(elems, pos)) && SIsUtf16Low(EditUnitAt(elems, pos + 1));
}

}  // namespace

// Surrogate pairs are joined into one code point before encoding. A half without its partner
// becomes U+FFFD, since UTF-8 has no valid form for it.
std::string SUtf16ToUtf8(const uint16_t* units, size_t count)
{
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i
            // then skips the low half, which would otherwise come out again as a replacement
            // character.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            // The lead byte takes the bits above the low six. For 0xE9 these are 3 and 0x29, which
            // gives C3 A9.
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            // 0x1F600 splits into 0, 0x1F, 0x18 and 0, which gives F0 9F 98 80.
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// ---- properties ----------------------------------------------------------------------------------

ZGUI_ELEMENT_PROPERTY(SEditBoxProperties, SLayoutWidth, SEditBox, "LayoutWidth", "", "udim", "{0,0}", true, false,
                      PropertyHelper::udimToString(w->GetLayoutWidth()), {
                          UDim width;
                          if (EditParseUDim(v, width))
                              w->SetLayoutWidth(width);
                          else
                              SUiLog(kLogToolkit, "SEditBox::LayoutWidth: refused the value '%s'. ", v.c_str());
                      })
ZGUI_ELEMENT_PROPERTY(SEditBoxProperties, SUseLayout, SEditBox, "EditUseLayout", "", "bool", "False", true, false,
                      PropertyHelper::boolToString(w->IsUsingLayout()), w->UseLayout(PropertyHelper::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(SEditBoxProperties, SInputNumberOnly, SEditBox, "InputNumberOnly", "", "bool", "False", true,
                      false, PropertyHelper::boolToString(w->GetInputNumberOnly()),
                      w->SetInputNumberOnly(PropertyHelper::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(SEditBoxProperties, SInputCharacterOnly, SEditBox, "InputCharacterOnly", "", "bool", "False",
                      true, false, PropertyHelper::boolToString(w->GetInputCharacterOnly()),
                      w->SetInputCharacterOnly(PropertyHelper::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(SEditBoxProperties, SSelectionBrush, SEditBox, "SelectionBrush", "", "image", "", true, false,
                      w->GetLayout() ? String(SUtf16ToUtf8(w->GetLayout()->GetSelectionBrush().Data(),
                                                           w->GetLayout()->GetSelectionBrush().Length()))
                                     : String(),
                      {
                          // The brush is kept by the layout alone. A value set before
                          // "EditUseLayout" is dropped, and turning the layout on again starts
                          // with a new one that doesn't have it. The same holds for the selection
                          // colour below.
                          if (ILayout* layout = w->GetLayout()) {
                              SLOString brush;
                              std::vector<uint16_t> units;
                              // The property value is indexed by code point while the layout
                              // stores UTF-16, so one character may add two units.
                              for (size_t i = 0; i < v.length(); ++i)
                                  EditAppendUnits(v[i], units);
                              brush.Assign(units.data(), static_cast<uint32_t>(units.size()));
                              layout->SetSelectionBrush(brush);
                          }
                      })
ZGUI_ELEMENT_PROPERTY(SEditBoxProperties, SSelectionColor, SEditBox, "SelectionColor", "", "colorrect", "", true,
                      false,
                      PropertyHelper::colourRectToString(w->GetLayout()
                                                             ? EditToColourRect(w->GetLayout()->GetSelectionColor())
                                                             : ColourRect(colour(0.0f, 0.0f, 0.0f, 1.0f))),
                      {
                          if (ILayout* layout = w->GetLayout())
                              layout->SetSelectionColor(EditToLoColours(PropertyHelper::stringToColourRect(v)));
                      })
ZGUI_ELEMENT_PROPERTY(SEditBoxProperties, STextArea, SEditBox, "EditTextArea", "Area of edit rect", "urect",
                      "{{0,0},{0,0},{0,0},{0,0}}", true, false, PropertyHelper::urectToString(w->GetTextArea()),
                      w->SetTextArea(PropertyHelper::stringToURect(v)))
ZGUI_ELEMENT_PROPERTY(SEditBoxProperties, STextColors, SEditBox, "TextColors", "The color rect of the text.",
                      "colorrect", "tl:FFFFFFFF tr:FFFFFFFF bl:FFFFFFFF br:FFFFFFFF", true, false,
                      PropertyHelper::colourRectToString(EditToColourRect(w->GetTextColors())),
                      w->SetTextColor(v.c_str()))
ZGUI_ELEMENT_PROPERTY(SEditBoxProperties, STextHorzAlignment, SEditBox, "TextHorzAlignment",
                      "Property to get/set the horizontal formatting mode. Value is one of the \"left\", \"right\", "
                      "\"center\".",
                      "string", "left", true, false, w->GetHorzAlignment(), w->SetHorzAlignment(v))
ZGUI_ELEMENT_PROPERTY(SEditBoxProperties, SCanPasteElement, SEditBox, "CanPasteElement", "", "bool", "True", true,
                      false, PropertyHelper::boolToString(w->GetCanPasteElement()),
                      w->SetCanPasteElement(PropertyHelper::stringToBool(v)))

ClassPropertyTable& SEditBox::Initializer()
{
    // The property objects are function statics, built on the first call and alive until the
    // program ends, because the table keeps their addresses.
    static SEditBoxProperties::SLayoutWidth layoutWidth;
    static SEditBoxProperties::SUseLayout useLayout;
    static SEditBoxProperties::SInputNumberOnly inputNumberOnly;
    static SEditBoxProperties::SInputCharacterOnly inputCharacterOnly;
    static SEditBoxProperties::SSelectionBrush selectionBrush;
    static SEditBoxProperties::SSelectionColor selectionColor;
    static SEditBoxProperties::STextArea textArea;
    static SEditBoxProperties::STextColors textColors;
    static SEditBoxProperties::STextHorzAlignment horzAlignment;
    static SEditBoxProperties::SCanPasteElement canPasteElement;
    static ClassPropertyTable table{&layoutWidth,  &useLayout,      &inputNumberOnly, &inputCharacterOnly,
                                    &selectionBrush, &selectionColor, &textArea,        &textColors,
                                    &horzAlignment,  &canPasteElement};
    return table;
}

// ---- construction and content ----------------------------------------------------------------------

SEditBox::SEditBox(const String& type, const String& name) : Editbox(type, name)
{
    // The table maps scan codes to member functions and is read by HandleKeyTable. Character input
    // doesn't pass through it but arrives in onCharacter.
    m_KeyHandlers[Key::ArrowLeft] = &SEditBox::KeyArrowLeft;
    m_KeyHandlers[Key::ArrowRight] = &SEditBox::KeyArrowRight;
    m_KeyHandlers[Key::Home] = &SEditBox::KeyHome;
    m_KeyHandlers[Key::End] = &SEditBox::KeyEnd;
    m_KeyHandlers[Key::Backspace] = &SEditBox::KeyBackspace;
    m_KeyHandlers[Key::Delete] = &SEditBox::KeyDelete;
    m_KeyHandlers[Key::Return] = &SEditBox::KeyReturn;
    m_KeyHandlers[Key::NumpadEnter] = &SEditBox::KeyReturn;
    // These letters have an entry that does nothing, so pressing them still repaints the box and
    // shows the caret, as the other keys in the table do.
    m_KeyHandlers[Key::C] = &SEditBox::KeyNothing;
    m_KeyHandlers[Key::V] = &SEditBox::KeyNothing;
    m_KeyHandlers[Key::X] = &SEditBox::KeyNothing;
}

SEditBox::~SEditBox() = default;

uint SEditBox::getMemoryUsage() const
{
    // The base call already accounts for the Editbox part, so only the size this class adds is
    // counted. The layout is a separate heap object and reports its own bytes.
    uint bytes = Editbox::getMemoryUsage() + m_HorzAlignment.getMemoryUsage() +
                 static_cast<uint>(sizeof(SEditBox) - sizeof(Editbox));
    return m_Layout ? bytes + m_Layout->GetMemBytes() : bytes;
}

// One static element serves all callers and is reset on each call. Fill it and pass it to Write
// before anything asks for another, because the earlier reference points to the same object.
SLOElemInfo& SEditBox::GetNewElemInfo()
{
    static SLOElemInfo s_Scratch;
    s_Scratch.Reset();
    return s_Scratch;
}

// Null leaves the element's colours as they are. The argument itself is returned, so the result
// lives no longer than the caller's string.
const char* SEditBox::SetElemInfoTextColor(SLOElemInfo& elem, const char* colours)
{
    if (colours)
        elem.m_Colors = EditToLoColours(PropertyHelper::stringToColourRect(colours));
    return colours;
}

// The old layout goes first in both cases, so its content, selection and brush are lost even when
// the argument is true and a layout was already in use. ClearText must follow the creation, since
// it gives the new layout its first segment, mask and clip.
void SEditBox::UseLayout(bool use)
{
    m_Layout.reset();
    if (!use)
        return;
    m_Layout.reset(SCreateLayout(&SLayoutRender::Instance()));
    ClearText();
    ScrollToCarat();
    OnSetLayout();
}

// The scale part follows the box's width: {1,-20} in a box 300 pixels wide gives 280.
int32_t SEditBox::GetLayoutPixelWidth() const { return STruncToInt(m_LayoutWidth.asAbsolute(getPixelSize().d_width)); }

Rect SEditBox::TextAreaPixels() const { return m_TextArea.asAbsolute(getPixelSize()); }

// The layout wants left, top, width and height, not two corners. An area from 5,5 to 105,25
// becomes 5, 5, 100, 20. Without a layout nothing is stored, and ClearText applies the clip once
// one exists.
void SEditBox::ApplyClipRect()
{
    if (!m_Layout)
        return;
    const Rect r = TextAreaPixels();
    m_Layout->SetClipRect(
        SLORect{STruncToInt(r.d_left), STruncToInt(r.d_top), STruncToInt(r.getWidth()), STruncToInt(r.getHeight())});
}

void SEditBox::ClearText()
{
    if (!m_Layout)
        return;
    // An empty box still needs a segment to carry the alignment, for example "<Layout w=280><Seg
    // tha=left></Seg></Layout>". Width and alignment are written into this markup, which is why
    // changing either goes through ClearText and loses the content.
    const std::string markup = "<Layout w=" + std::to_string(GetLayoutPixelWidth()) + "><Seg tha=" +
                               m_HorzAlignment.c_str() + "></Seg></Layout>";
    m_Layout->Clear();
    m_Layout->SetLayoutText(markup.c_str());
    m_Layout->Update();
    m_Layout->SetSelection(0, 0);
    // The mask state is pushed again from the window after the content is rebuilt, so the box's
    // own setting wins over whatever the layout holds at that point.
    m_Layout->SetMasked(isTextMasked() ? 1u : 0u);
    m_Layout->SetMaskChar(EditMaskUnit(getMaskCodePoint()));
    ApplyClipRect();
    ScrollToCarat();
    invalidate();
}

void SEditBox::SetLayoutWidth(const UDim& width)
{
    // The width is stored even without a layout, and UseLayout picks it up later through
    // ClearText. With a layout the typed text is cleared, so set the width before writing.
    m_LayoutWidth = width;
    ClearText();
}

void SEditBox::SetHorzAlignment(const String& alignment)
{
    // The match is exact: "Left" or an empty string ends up as "center". As with the width, the
    // content is cleared.
    m_HorzAlignment = (alignment == "right" || alignment == "left") ? alignment : String("center");
    ClearText();
}

void SEditBox::SetTextArea(const URect& area)
{
    m_TextArea = area;
    // The clip follows the area: a layout file sets the area after "EditUseLayout".
    ApplyClipRect();
    // The old scroll was measured against the old area, so it starts again from 0 and
    // ScrollToCarat moves it just as far as the new area needs.
    m_ScrollX = 0;
    ScrollToCarat();
    invalidate();
}

void SEditBox::SetTextColors(const SLOColorRect& colours)
{
    // Without a layout the colours aren't even remembered, so "TextColors" has an effect only
    // after "EditUseLayout". The stored copy is what Write gives to elements that bring no colours
    // of their own.
    if (!m_Layout)
        return;
    m_TextColors = colours;
    m_Layout->SetTextColor(colours);
    invalidate();
}

void SEditBox::SetTextColor(const char* colours)
{
    if (colours)
        SetTextColors(EditToLoColours(PropertyHelper::stringToColourRect(colours)));
}

// Refills the cache that GetElemInfoByIdx points into. Pointers from an earlier round are invalid
// after this call, and also after GetUtf8Text and GetGameText, which call it themselves.
uint32_t SEditBox::GetElemInfosCount()
{
    m_ElemCache.clear();
    if (!m_Layout)
        return 0;
    return m_Layout->GetElemInfos(m_ElemCache);
}

// The index refers to the cache as last filled, so call GetElemInfosCount first. Changes made
// through the pointer reach the cached copy, not the layout.
SLOElemInfo* SEditBox::GetElemInfoByIdx(uint32_t index) { return index < m_ElemCache.size() ? &m_ElemCache[index] : nullptr; }

uint32_t SEditBox::GetTextLength() const
{
    // The two modes count differently: the layout counts its own positions, where a character
    // beyond the BMP takes two, while the base text counts the characters of its String.
    return m_Layout ? m_Layout->GetLength() : static_cast<uint32_t>(getText().length());
}

// The end is where the caret stands, so start may be larger than end after a backward selection.
// Code that needs the length has to take the absolute difference, as Write does.
void SEditBox::SetSelection(uint32_t start, uint32_t end)
{
    if (m_Layout)
        m_Layout->SetSelection(start, end);
    else
        setSelection(start, end);
    ScrollToCarat();
}

uint32_t SEditBox::GetEditMask() const
{
    // The bits are 1 for characters only, 2 for numbers only and 4 for masked, so a masked number
    // box gives 6.
    return (m_InputCharacterOnly ? 1u : 0u) | (m_InputNumberOnly ? 2u : 0u) | (isTextMasked() ? 4u : 0u);
}

std::string SEditBox::GetUtf8Text()
{
    GetElemInfosCount();
    // All units are gathered before the conversion, so a surrogate pair split between two
    // neighbouring text elements still becomes one character. Images and links add nothing here;
    // GetGameText keeps the links.
    std::vector<uint16_t> units;
    for (const SLOElemInfo& e : m_ElemCache)
        if (e.m_ElemType == SLOET_TEXT)
            units.insert(units.end(), e.m_Content.Data(), e.m_Content.Data() + e.m_Content.Length());
    return SUtf16ToUtf8(units.data(), units.size());
}

std::string SEditBox::GetGameText()
{
    GetElemInfosCount();
    std::string out;
    SUITranslator& translator = SUITranslator::Instance();
    for (const SLOElemInfo& e : m_ElemCache) {
        // Links read back as image elements; plain pictures have no game-text form.
        const bool link = e.m_ElemType == SLOET_IMAGE && e.m_GameObjType != SLOGOT_NOTHING;
        if (e.m_ElemType == SLOET_TEXT || link)
            out += translator.ElemInfoToText(e, '\xFF');
    }
    return out;
}

float SEditBox::GetLayoutScreenYOffset() const
{
    if (!m_Layout)
        return getPixelSize().d_height;
    // The caret's height is the one ReportCarat last stored, so it stays at the old value while
    // the box is unfocused or read-only. With the box at 400, the caret at 10 and a font height of
    // 20 the result is 400 + 10 + 30 = 440.
    const float y = getScreenPosition().d_y + static_cast<float>(m_ReportedCaratY);
    const char* face = m_Layout->GetCaratFont();
    Font* font = SLayoutRender::FindFont(face);
    float h = getPixelSize().d_height;
    if (font) {
        const int size = m_Layout->GetCaratFontSize();
        // The font takes the size as one byte. Without the clamp a size of 300 would wrap to 44.
        h = font->getFontHeight(static_cast<uint8_t>(size < 0 ? 0 : (size > 255 ? 255 : size)),
                                m_Layout->GetCaratGlyphType(), 1.0f);
    }
    return y + h * 1.5f;
}

void SEditBox::Write(const char* text)
{
    if (!text)
        return;
    // The text is taken as it is, not as markup, and the length limit is applied by the element
    // overload that this one ends in.
    SLOElemInfo elem = EditTextElem();
    elem.SetContent(text);
    elem.m_Description = elem.m_Content;
    Write(elem);
}

void SEditBox::WriteCodePoint(utf32 cp)
{
    std::vector<uint16_t> units;
    EditAppendUnits(cp, units);
    Write(EditTextElem(units));
}

void SEditBox::Write(const SLOElemInfo& given)
{
    if (!m_Layout)
        return;
    SLOElemInfo elem = given;
    const int64_t elemLength = SLOElemLength(elem, elem.m_Content);
    uint32_t start = 0, end = 0;
    m_Layout->GetSelection(start, end);
    const int64_t textLength = m_Layout->GetLength();
    // The selection counts as room because the new element takes its place. It is measured without
    // regard to direction, in 64 bits so that no subtraction can wrap.
    const int64_t selection = start > end ? int64_t(start) - end : int64_t(end) - start;
    const int64_t maxLength = static_cast<int64_t>(getMaxTextLength());
    if (maxLength <= textLength - selection)
        return;
    // With a limit of 10, a text of 9 and 3 units selected, the room is 4, so an element of 6
    // units keeps its first 4. If the fourth is the first half of a pair, only 3 are kept.
    const int64_t room = maxLength - textLength + selection;
    int64_t keep = std::min(room, elemLength);
    // A character beyond the BMP is two units: what fills the box never ends on the first half of
    // one, whose second half (cut off, or still to come from the keyboard) would find no room.
    if (keep == room && keep > 0 && elem.m_ElemType == SLOET_TEXT && keep <= int64_t(elem.m_Content.Length()) &&
        SIsUtf16High(elem.m_Content.Data()[keep - 1]))
        --keep;
    // A high half typed with room for just one unit ends here with keep reduced to 0. Nothing is
    // inserted and no event fires, and onCharacter then refuses the low half that follows.
    if (keep <= 0)
        return;
    if (keep < elemLength)
        elem.m_Content = elem.m_Content.Sub(0, static_cast<uint32_t>(keep));
    // Alignment and font size are the box's and overwrite what the caller set. Colours from the
    // caller are kept unless they are the default ones.
    elem.m_VAlign = 1;
    if (EditIsWhite(elem.m_Colors))
        elem.m_Colors = m_TextColors;
    elem.SetFontSize(getFontSize());
    m_Layout->InsertElem(elem);
    // The layout has to be updated before ScrollToCarat asks it for the caret's new position.
    m_Layout->Update();
    ScrollToCarat();
    invalidate();
    FireBaseTextChanged();
}

void SEditBox::Overwrite(const char* text)
{
    // Null text leaves the box empty, since the clearing happens before Write turns null away.
    ClearText();
    Write(text);
}

void SEditBox::RefreshLayout()
{
    if (!m_Layout)
        return;
    m_Layout->Update();
    ScrollToCarat();
    invalidate();
}

void SEditBox::FireBaseTextChanged()
{
    // This goes straight to Window's handler and skips Editbox's, because the content that changed
    // is the layout's and not the base box's text.
    WindowEventArgs args(this);
    Window::onTextChanged(args);
}

// ---- scrolling and drawing ----------------------------------------------------------------------------

void SEditBox::ScrollToCarat()
{
    if (!m_Layout)
        return;
    // Caret positions are relative to the layout, so adding the scroll gives the place in the
    // window. The code below changes the scroll only when that place lies outside the area, which
    // keeps the text still while the caret moves within view.
    const Rect area = TextAreaPixels();
    const int32_t left = STruncToInt(area.d_left);
    const int32_t width = STruncToInt(area.d_right - area.d_left);
    const SLOPoint caret = m_Layout->GetCaratPos();
    const int64_t p = int64_t(m_ScrollX) + caret.x;
    // Centred text scrolls right only to follow the caret past the right edge. Once the caret is
    // left of the middle it returns to a fixed position taken from the width's offset part: an
    // area of 200 at left 0 and an offset of 300 give 100 - 150 = -50.
    if (m_HorzAlignment == "center") {
        if (p > int64_t(left) + width)
            m_ScrollX = left + width - caret.x;
        else if (p < (int64_t(left) + width) / 2)
            m_ScrollX = width / 2 - STruncToInt(m_LayoutWidth.d_offset) / 2;
    } else if (p < left) {
        // This also gives unscrolled text its indent: with the area starting at 5 and the caret at
        // 0, the scroll becomes 5 and the text begins at the area's edge.
        m_ScrollX = left - caret.x;
    } else if (p > int64_t(left) + width) {
        // Puts the caret exactly on the right edge. With left 5, width 100 and the caret at 250
        // the scroll becomes -145, and -145 + 250 is 105.
        m_ScrollX = left + width - caret.x;
    }
    if (m_HorzAlignment != "center" && m_ScrollX < left) {
        // Text deleted from a scrolled box: the part hidden on the left comes back into the room
        // freed on the right, so the box never shows empty space beside hidden text.
        const int64_t end = int64_t(m_ScrollX) + m_Layout->GetCaratPosAt(m_Layout->GetLength()).x;
        // With left 0, width 100, a scroll of -145 and a text 200 wide, the end stands at 55. The
        // free 45 pixels are given back and the scroll becomes -100. The minimum stops a short
        // text from moving beyond the left edge.
        if (end < int64_t(left) + width)
            m_ScrollX = static_cast<int32_t>(std::min<int64_t>(left, m_ScrollX + (int64_t(left) + width - end)));
    }
    // There is no vertical scrolling: the first line stays at the top of the area.
    m_ScrollY = STruncToInt(area.d_top);
    ReportCarat();
}

void SEditBox::ReportCarat()
{
    if (!m_Layout || !hasInputFocus() || !IsWritable())
        return;
    const SLOPoint caret = m_Layout->GetCaratPos();
    if (m_ScrollX + caret.x != m_ReportedCaratX) {
        // The new position is stored before the event fires, because the event carries no
        // coordinates and a listener that calls GetLayoutScreenYOffset must find the current
        // value.
        m_ReportedCaratX = m_ScrollX + caret.x;
        WindowEventArgs args(this);
        fireWindowEvent(EventCaratMovedX, args);
    }
    if (m_ScrollY + caret.y != m_ReportedCaratY) {
        m_ReportedCaratY = m_ScrollY + caret.y;
        WindowEventArgs args(this);
        fireWindowEvent(EventCaratMovedY, args);
    }
}

void SEditBox::DrawLayout()
{
    if (!m_Layout)
        return;
    // The caret needs all three: focus, a writable box and the shown half of the blink.
    m_Layout->ShowCarat(hasInputFocus() && IsWritable() && m_CaratShown);
    SLayoutRender& render = SLayoutRender::Instance();
    // The renderer is shared by all boxes, so it is pointed at this window's geometry for the
    // length of one draw and released afterwards. Otherwise a later draw could add to this box's
    // buffer.
    render.SetTargetBuffer(getGeometryBuffer());
    m_Layout->SetCaratFontSize(getFontSize());
    m_Layout->Draw(m_ScrollX, m_ScrollY, 0, getScale(), getEffectiveAlpha());
    render.SetTargetBuffer(nullptr);
}

void SEditBox::onSized(WindowEventArgs& e)
{
    Editbox::onSized(e);
    if (!m_Layout)
        return;
    // The width is set on the layout directly instead of through SetLayoutWidth, which would clear
    // the text on every resize.
    m_Layout->SetLayoutWidth(GetLayoutPixelWidth());
    ApplyClipRect();
    ScrollToCarat();
}

// Fires both events without comparing positions. When the window moves, the caret's place inside
// it stays the same, so ReportCarat would see no change although the place on the screen is new.
void SEditBox::FireCaratMoved()
{
    WindowEventArgs x(this);
    fireWindowEvent(EventCaratMovedX, x);
    WindowEventArgs y(this);
    fireWindowEvent(EventCaratMovedY, y);
}

void SEditBox::onMoved(WindowEventArgs& e)
{
    Editbox::onMoved(e);
    FireCaratMoved();
}

void SEditBox::onParentMoved(WindowEventArgs& e)
{
    Editbox::onParentMoved(e);
    FireCaratMoved();
}

void SEditBox::onMaskedRenderingModeChanged(WindowEventArgs& e)
{
    Editbox::onMaskedRenderingModeChanged(e);
    if (m_Layout)
        m_Layout->SetMasked(isTextMasked() ? 1u : 0u);
}

void SEditBox::onMaskCodePointChanged(WindowEventArgs& e)
{
    Editbox::onMaskCodePointChanged(e);
    if (m_Layout)
        m_Layout->SetMaskChar(EditMaskUnit(getMaskCodePoint()));
}

// ---- keys ------------------------------------------------------------------------------------------

uint32_t SEditBox::SelectionEnd() const
{
    // The layout is used without a null check here and in the key functions below, so callers have
    // to test it first, as HandleKeyTable and the pointer handlers do.
    uint32_t start = 0, end = 0;
    m_Layout->GetSelection(start, end);
    return end;
}

uint32_t SEditBox::MoveCaret(const KeyEventArgs& e, uint32_t next)
{
    uint32_t start = 0, end = 0;
    m_Layout->GetSelection(start, end);
    // Shift keeps the start as the anchor and moves the end; without it both go to the new place.
    // From a selection of 2 to 5, Left with Shift gives 2 to 4 and Left alone gives a caret at 4.
    SetSelection((e.sysKeys & Shift) ? start : next, next);
    return 1;
}

uint32_t SEditBox::DeleteSelected()
{
    m_Layout->DeleteSelection();
    ScrollToCarat();
    FireBaseTextChanged();
    return 1;
}

uint32_t SEditBox::KeyArrowLeft(const KeyEventArgs& e)
{
    const uint32_t end = SelectionEnd();
    // The position is unsigned, so 0 has to stay 0 instead of wrapping to the largest value.
    return MoveCaret(e, end == 0 ? 0 : end - 1);
}

uint32_t SEditBox::KeyArrowRight(const KeyEventArgs& e) { return MoveCaret(e, SelectionEnd() + 1); }

uint32_t SEditBox::KeyHome(const KeyEventArgs& e) { return MoveCaret(e, 0); }

uint32_t SEditBox::KeyEnd(const KeyEventArgs& e) { return MoveCaret(e, m_Layout->GetLength()); }

uint32_t SEditBox::KeyBackspace(const KeyEventArgs&)
{
    uint32_t start = 0, end = 0;
    m_Layout->GetSelection(start, end);
    // With nothing selected, the character before the caret is selected first and then deleted
    // like any selection. With the caret at 5 and a pair at 3 and 4, the selection becomes 3 to 5.
    // At position 0 it stays empty.
    if (start == end && start > 0) {
        std::vector<SLOElemInfo> elems;
        m_Layout->GetElemInfos(elems);
        m_Layout->SetSelection(start >= 2 && EditPairAt(elems, start - 2) ? start - 2 : start - 1, start);
    }
    return DeleteSelected();
}

uint32_t SEditBox::KeyDelete(const KeyEventArgs&)
{
    uint32_t start = 0, end = 0;
    m_Layout->GetSelection(start, end);
    // The mirror of backspace: the caret stays the start and the selection grows forward, by two
    // units when a pair begins there.
    if (start == end) {
        std::vector<SLOElemInfo> elems;
        m_Layout->GetElemInfos(elems);
        m_Layout->SetSelection(start, EditPairAt(elems, start) ? start + 2 : start + 1);
    }
    return DeleteSelected();
}

uint32_t SEditBox::KeyReturn(const KeyEventArgs&)
{
    // Return inserts no line break; it only reports the text as accepted.
    WindowEventArgs args(this);
    onTextAccepted(args);
    return args.handled;
}

uint32_t SEditBox::KeyNothing(const KeyEventArgs&) { return 0; }

void SEditBox::HandleKeyTable(const KeyEventArgs& e)
{
    // Keys that reach a read-only box change nothing.
    if (!m_Layout || !IsWritable())
        return;
    auto it = m_KeyHandlers.find(e.scancode);
    if (it == m_KeyHandlers.end())
        return;
    (this->*(it->second))(e);
    // Whatever the key did, the caret is shown at once, so it stays visible while it is being
    // moved.
    invalidate();
    m_CaratShown = true;
}

void SEditBox::onKeyDown(KeyEventArgs& e)
{
    // The table runs before Window's handler, so subscribers to the key event find the caret
    // already moved and the text already changed. The double-press handler below has the opposite
    // order.
    HandleKeyTable(e);
    Window::onKeyDown(e);
    // A focused, writable box claims the key even when the table has no entry for it, so typing
    // doesn't also trigger key handling elsewhere.
    if (hasInputFocus() && IsWritable())
        ++e.handled;
}

void SEditBox::onDoubleKeyDown(KeyEventArgs& e)
{
    Window::onDoubleKeyDown(e);
    HandleKeyTable(e);
    if (hasInputFocus() && IsWritable())
        ++e.handled;
}

void SEditBox::onKeyUp(KeyEventArgs& e)
{
    if (hasInputFocus() && IsWritable())
        ++e.handled;
    Window::onKeyUp(e);
}

void SEditBox::onCharacter(KeyEventArgs& e)
{
    m_CaratShown = true;
    if (!m_Layout) {
        Editbox::onCharacter(e);
        return;
    }
    if (!hasInputFocus() || !IsWritable())
        return;
    const utf32 cp = e.codepoint;
    // Control characters are dropped here, since Backspace and Return are already served as keys
    // by the table.
    if (cp < 32)
        return;
    // The character filter comes first and admits 32 to 127, digits included. When both filters
    // are on, the number filter is never consulted.
    if (m_InputCharacterOnly) {
        if (cp > 127)
            return;
    } else if (m_InputNumberOnly && (cp < '0' || cp > '9')) {
        return;
    }
    // The second half of a character whose first half found no room has nothing to complete.
    if (SIsUtf16Low(cp)) {
        // A low half is accepted only directly behind a high half and with nothing selected,
        // because writing over a selection would part it from the half it belongs to.
        uint32_t start = 0, end = 0;
        m_Layout->GetSelection(start, end);
        std::vector<SLOElemInfo> elems;
        m_Layout->GetElemInfos(elems);
        if (start != end || start == 0 || !SIsUtf16High(EditUnitAt(elems, start - 1)))
            return;
    }
    WriteCodePoint(cp);
    ++e.handled;
    Window::onCharacter(e);
}

void SEditBox::onStringInput(StringEventArgs& e)
{
    if (m_Layout && hasInputFocus() && IsWritable()) {
        if (getMaxTextLength() == 0) {
            // Nothing could replace the content: keep it.
            SUiLog(kLogToolkit, "SEditBox::onStringInput: the box takes no text; the string is refused. ");
        } else {
            // The string replaces the whole content instead of being inserted at the caret. Write
            // then cuts it to the maximum length without splitting a pair.
            std::vector<uint16_t> units;
            units.reserve(e.text.length());
            for (size_t i = 0; i < e.text.length(); ++i)
                EditAppendUnits(e.text[i], units);
            ClearText();
            Write(EditTextElem(units));
        }
    }
    Editbox::onStringInput(e);
}

// ---- pointer ---------------------------------------------------------------------------------------

void SEditBox::PressPoint(const Vector2& screen, int32_t& x, int32_t& y) const
{
    // Taking off the scroll turns a window position into a layout position. A press at 150 in a
    // window starting at 100 with a scroll of -40 lands on 150 - 100 + 40 = 90.
    const Rect outer = getUnclippedOuterRect();
    x = STruncToInt(screen.d_x - outer.d_left - static_cast<float>(m_ScrollX));
    y = STruncToInt(screen.d_y - outer.d_top - static_cast<float>(m_ScrollY));
}

void SEditBox::MovePoint(const Vector2& screen, int32_t& x, int32_t& y) const
{
    const Vector2 local = CoordConverter::screenToWindow(*this, screen);
    x = STruncToInt(local.d_x - static_cast<float>(m_ScrollX));
    y = STruncToInt(local.d_y - static_cast<float>(m_ScrollY));
}

// A press puts the caret under the point and starts a selection drag.
bool SEditBox::PressAt(const Vector2& screen)
{
    // The capture keeps moves and the release coming to this box when the pointer leaves it. If it
    // is refused, no drag starts and the caller leaves the event unhandled.
    if (!captureInput())
        return false;
    int32_t x = 0, y = 0;
    PressPoint(screen, x, y);
    m_Layout->MoveCaratTo(x, y, false);
    m_Layout->ShowCarat(true);
    m_TouchSelecting = true;
    m_CaratShown = false;
    ScrollToCarat();
    invalidate();
    return true;
}

void SEditBox::DragTo(const Vector2& screen)
{
    int32_t x = 0, y = 0;
    MovePoint(screen, x, y);
    // The last argument extends the selection from the point of the press, where PressAt passes
    // false to start a new one. ScrollToCarat then lets a drag past the edge pull hidden text into
    // view.
    m_Layout->MoveCaratTo(x, y, true);
    ScrollToCarat();
    invalidate();
}

void SEditBox::EndPress()
{
    releaseInput();
    m_TouchSelecting = false;
}

// A double press selects from the start up to the selection's end.
void SEditBox::SelectToStart()
{
    SetSelection(0, SelectionEnd());
    invalidate();
}

void SEditBox::onMouseButtonDown(MouseEventArgs& e)
{
    if (!m_Layout) {
        Editbox::onMouseButtonDown(e);
        return;
    }
    // With a layout the pointer handlers call Window's versions, so that Editbox's own selection
    // code doesn't run beside the layout's.
    Window::onMouseButtonDown(e);
    if (PressAt(e.position))
        ++e.handled;
}

void SEditBox::onTouchDown(TouchEventArgs& e)
{
    if (!m_Layout) {
        Editbox::onTouchDown(e);
        return;
    }
    Window::onTouchDown(e);
    if (PressAt(e.position))
        ++e.handled;
}

void SEditBox::onMouseMove(MouseEventArgs& e)
{
    if (!m_Layout) {
        Editbox::onMouseMove(e);
        return;
    }
    Window::onMouseMove(e);
    // A mouse also moves with no button down, and mere hovering must not change the selection.
    // Touch moves come only from a finger that is down, so onTouchMove has no such test.
    if (!m_TouchSelecting)
        return;
    DragTo(e.position);
    ++e.handled;
}

void SEditBox::onTouchMove(TouchEventArgs& e)
{
    if (!m_Layout) {
        Editbox::onTouchMove(e);
        return;
    }
    Window::onTouchMove(e);
    DragTo(e.position);
    ++e.handled;
}

void SEditBox::onMouseButtonUp(MouseEventArgs& e)
{
    if (!m_Layout) {
        Editbox::onMouseButtonUp(e);
        return;
    }
    Window::onMouseButtonUp(e);
    EndPress();
    ++e.handled;
}

void SEditBox::onTouchUp(TouchEventArgs& e)
{
    if (!m_Layout) {
        Editbox::onTouchUp(e);
    } else {
        Window::onTouchUp(e);
        EndPress();
        ++e.handled;
    }
    // Activation fires only once, so this is what brings the keyboard back when the user taps a
    // box that already has the focus. It runs with or without a layout.
    if (hasInputFocus() && IsWritable()) {
        WindowEventArgs args(this);
        fireWindowEvent(EventShowKeyboard, args);
    }
}

void SEditBox::onMouseDoubleClicked(MouseEventArgs& e)
{
    if (!m_Layout) {
        Editbox::onMouseDoubleClicked(e);
        return;
    }
    Window::onMouseDoubleClicked(e);
    SelectToStart();
    ++e.handled;
}

void SEditBox::onTouchDoubleClick(TouchEventArgs& e)
{
    if (!m_Layout) {
        Editbox::onTouchDoubleClick(e);
        return;
    }
    Window::onTouchDoubleClick(e);
    SelectToStart();
    ++e.handled;
}

// ---- focus, blink, read-only -----------------------------------------------------------------------------

SEditBox::SCaretBlinks& SEditBox::CaretBlinks()
{
    // One record is shared by all edit boxes. It counts the flips and holds the shortest time
    // until any of them has to flip next.
    static SCaretBlinks blinks;
    return blinks;
}

void SEditBox::updateSelf(float elapsed)
{
    Editbox::updateSelf(elapsed);
    // The blink keeps the pulse's own length: a resting frame loop pulses at its beat, longer
    // than the windows' cap, and the caret still flips at its interval.
    const System* sys = System::getSingletonPtr();
    const float pulse = sys ? sys->getTimePulse() : 0.0f;
    // The time runs on before the focus test, so a box that was idle for longer than the interval
    // flips on its first focused update.
    m_ElapsedTime += pulse > elapsed ? pulse : elapsed;
    if (!hasInputFocus() || !IsWritable())
        return;
    SCaretBlinks& blinks = CaretBlinks();
    if (m_ElapsedTime > m_LastBlinkTime + m_BlinkInterval) {
        m_CaratShown = !m_CaratShown;
        m_LastBlinkTime = m_ElapsedTime;
        ++blinks.nFlips;
        invalidate();
    }
    // With the last flip at 2.0, an interval of 0.5 and the clock at 2.3, the next flip is 0.2
    // away. A negative fNextIn means no box has reported yet, so a rounding error below zero is
    // stored as 0 and can't be mistaken for that.
    const float nextIn = m_LastBlinkTime + m_BlinkInterval - m_ElapsedTime;
    if (blinks.fNextIn < 0 || nextIn < blinks.fNextIn)
        blinks.fNextIn = nextIn < 0 ? 0 : nextIn;
}

void SEditBox::onActivated(ActivationEventArgs& e)
{
    Editbox::onActivated(e);
    if (!IsWritable())
        return;
    // The keyboard is asked for first and its kind second; either input filter selects the
    // restricted kind. A read-only box asks for neither.
    fireWindowEvent(EventShowKeyboard, e);
    fireWindowEvent((m_InputNumberOnly || m_InputCharacterOnly) ? EventRestrictedKeyboard : EventFreeKeyboard, e);
}

void SEditBox::onDeactivated(ActivationEventArgs& e)
{
    Editbox::onDeactivated(e);
    if (IsWritable())
        fireWindowEvent(EventHideKeyboard, e);
    // A box deactivated in the middle of a drag would otherwise keep receiving the pointer input
    // meant for other windows.
    if (isCapturedByThis())
        releaseInput();
}

void SEditBox::onReadOnlyChanged(WindowEventArgs& e)
{
    Editbox::onReadOnlyChanged(e);
    // Switching a focused box to read-only or back changes no activation, so the keyboard has to
    // be shown or hidden from here.
    if (hasInputFocus())
        fireWindowEvent(IsWritable() ? EventShowKeyboard : EventHideKeyboard, e);
}

// ---- renderer ----------------------------------------------------------------------------------------

const char* const SFalEditBox::TypeName = "Theme/LayoutEditBox";

void SFalEditBox::render()
{
    // A renderer can be attached to other window types, and those draw nothing here, as does an
    // edit box that isn't using a layout.
    if (SEditBox* box = dynamic_cast<SEditBox*>(d_window))
        if (box->IsUsingLayout())
            box->DrawLayout();
}

size_t SFalEditBox::getTextIndexFromPosition(const Vector2& pt) const
{
    SEditBox* box = dynamic_cast<SEditBox*>(d_window);
    if (!box || !box->GetLayout())
        return 0;
    // Uses the same conversion as MovePoint, window position less scroll, so a hit test and a drag
    // agree on the character under a point. Without a layout the answer is 0.
    const Vector2 local = CoordConverter::screenToWindow(*box, pt);
    return box->GetLayout()->HitTest(STruncToInt(local.d_x) - box->GetScrollX(),
                                     STruncToInt(local.d_y) - box->GetScrollY());
}

}  // namespace ZGUI
