/*
 * Turns a string with tags in angle brackets into a RenderedString. Text between tags becomes text
 * components that carry the style held in the parser's members; a tag either changes that style
 * for what follows or appends an image or a window. The style is reset at the start of each parse,
 * so nothing carries over from one string to the next, but one parser cannot serve two parses at
 * the same time. The default parser knows no tags and puts the whole input into a single text
 * component.
 */
#include "zgui/rendered_string_parser.h"

#include "zgui/font.h"
#include "zgui/imageset_manager.h"
#include "zgui/property_helper.h"

#include <cstdio>

namespace ZGUI {

namespace {

// The cast makes String take the bytes as UTF-8 and not as plain char text.
String utf8String(const char* text) { return String(reinterpret_cast<const utf8*>(text)); }

}  // namespace

BasicRenderedStringParser::BasicRenderedStringParser()
    : d_initialColours(colour(0xFFFFFFFFu)), d_vertAlignment(BottomAligned), d_imageSize(0, 0), d_aspectLock(false),
      d_initialised(false) {
    // Copies the initial font name and colours into the working style. The tag handlers are
    // registered later, by the first parse.
    initialiseDefaultState();
}

BasicRenderedStringParser::BasicRenderedStringParser(const String& initial_font, const ColourRect& initial_colours)
    : d_initialFontName(initial_font), d_initialColours(initial_colours), d_vertAlignment(BottomAligned),
      d_imageSize(0, 0), d_aspectLock(false), d_initialised(false) {
    initialiseDefaultState();
}

BasicRenderedStringParser::~BasicRenderedStringParser() {}

RenderedString BasicRenderedStringParser::parse(const String& input_string, const Font* initial_font,
                                                uint8_t font_size, int glyph_type,
                                                const ColourRect* initial_colours) {
    if (!d_initialised) initialiseTagHandlers();
    initialiseDefaultState();
    // Must follow the reset, which would overwrite it. The font is kept by name because text
    // components are built from d_fontName, the same member that the font tag sets.
    if (initial_font) d_fontName = initial_font->getName();
    if (initial_colours) d_colours = *initial_colours;

    RenderedString rs;
    String pending;
    const String::size_type len = input_string.length();
    String::size_type p = 0;
    while (p < len) {
        const String::size_type open = input_string.find(utf32('<'), p);
        if (open == String::npos) {
            pending.append(input_string, p);
            appendRenderedText(rs, pending, font_size, glyph_type);
            return rs;
        }
        // A backslash before "<" makes it literal, and the backslash itself is dropped. In "a\<b",
        // open is 2: "a" and "<" go to pending and p becomes 3, so the text ends up as "a<b" in
        // one component. Testing open against p keeps the look back within text not yet consumed.
        if (open != p && input_string[open - 1] == '\\') {
            pending.append(input_string, p, open - 1 - p);
            pending += utf32('<');
            p = open + 1;
            continue;
        }
        pending.append(input_string, p, open - p);
        // The tag ends at the first ">", even one inside the quotes.
        const String::size_type close = input_string.find(utf32('>'), open);
        // A tag that is never closed is kept as text, with its "<".
        if (close == String::npos) {
            pending.append(input_string, open);
            appendRenderedText(rs, pending, font_size, glyph_type);
            return rs;
        }
        // The text before a tag must be appended first, while the style it was written under is
        // still in force.
        appendRenderedText(rs, pending, font_size, glyph_type);
        pending.clear();
        processControlString(rs, input_string.substr(open + 1, close - open - 1));
        p = close + 1;
    }
    // Text that ended right after a tag or a literal "<".
    appendRenderedText(rs, pending, font_size, glyph_type);
    return rs;
}

// Cuts the text at newlines and gives each piece the current style. "a\n\nb" yields three lines
// with the middle one empty, and a newline at the end leaves an empty last line. Empty text adds
// nothing.
void BasicRenderedStringParser::appendRenderedText(RenderedString& rs, const String& text, uint8_t font_size,
                                                   int glyph_type) const {
    String::size_type p = 0;
    const String::size_type len = text.length();
    while (p < len) {
        String::size_type nl = text.find(utf32('\n'), p);
        const bool lineBreak = nl != String::npos && nl < len;
        if (!lineBreak) nl = len;
        if (nl > p) {
            RenderedStringTextComponent rtc(text.substr(p, nl - p), d_fontName, font_size, glyph_type);
            rtc.setPadding(d_padding);
            rtc.setColours(d_colours);
            rtc.setVerticalFormatting(d_vertAlignment);
            rtc.setAspectLock(d_aspectLock);
            rs.appendComponent(rtc);
        }
        if (lineBreak) rs.appendLineBreak();
        p = nl + 1;
    }
}

void BasicRenderedStringParser::processControlString(RenderedString& rs, const String& text) {
    const String::size_type begin = 0, end = text.length();
    // name = 'value': blanks around the name and the equals sign; the name stops at a space or
    // "=", the value at the closing quote; each keeps at most 127 bytes of UTF-8. A tag whose
    // "= '" part is missing still runs with an empty value.
    const auto isBlank = [](utf32 c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const auto utf8Bytes = [](utf32 c) { return c < 0x80 ? 1u : c < 0x800 ? 2u : c < 0x10000 ? 3u : 4u; };
    // Moves i to the end of the token and returns where it began. A character that would pass 127
    // bytes is left out whole: of a long run of three-byte characters, 42 are kept, which is 126
    // bytes.
    const auto take = [&](String::size_type& i, bool (*stop)(utf32)) {
        const String::size_type from = i;
        uint32_t bytes = 0;
        while (i < end && !stop(text[i]) && bytes + utf8Bytes(text[i]) <= 127) bytes += utf8Bytes(text[i++]);
        return from;
    };
    bool hasEquals = false;
    for (String::size_type i = begin; i < end && !hasEquals; ++i) hasEquals = text[i] == '=';
    // A tag without an equals sign, such as "<b>", is dropped silently, and so is one with an
    // empty or unknown name below.
    if (!hasEquals) return;
    String::size_type i = begin;
    while (i < end && isBlank(text[i])) ++i;
    const String::size_type nameStart = take(i, [](utf32 c) { return c == ' ' || c == '='; });
    if (i == nameStart) return;
    const String name(text, nameStart, i - nameStart);
    TagHandlerMap::const_iterator it = d_tagHandlers.find(name);
    if (it == d_tagHandlers.end()) return;
    String::size_type valueStart = i, valueEnd = i;
    while (i < end && isBlank(text[i])) ++i;
    if (i < end && text[i] == '=') {
        ++i;
        while (i < end && isBlank(text[i])) ++i;
        if (i < end && text[i] == '\'') {
            ++i;
            valueStart = take(i, [](utf32 c) { return c == '\''; });
            valueEnd = i;
        }
    }
    (this->*(it->second))(rs, valueEnd > valueStart ? String(text, valueStart, valueEnd - valueStart) : String());
}

// An empty d_fontName means the default font, and an image size of 0 the image's own size.
void BasicRenderedStringParser::initialiseDefaultState() {
    d_padding = Rect(0, 0, 0, 0);
    d_colours = d_initialColours;
    d_fontName = d_initialFontName;
    d_vertAlignment = BottomAligned;
    d_imageSize = Size(0, 0);
    d_aspectLock = false;
}

// Runs once, on the first parse. A new tag needs an entry here and a handler of the same
// signature.
void BasicRenderedStringParser::initialiseTagHandlers() {
    d_tagHandlers[String("colour")] = &BasicRenderedStringParser::handleColour;
    d_tagHandlers[String("colour-rect")] = &BasicRenderedStringParser::handleColourRect;
    d_tagHandlers[String("font")] = &BasicRenderedStringParser::handleFont;
    d_tagHandlers[String("image")] = &BasicRenderedStringParser::handleImage;
    d_tagHandlers[String("window")] = &BasicRenderedStringParser::handleWindow;
    d_tagHandlers[String("vert-alignment")] = &BasicRenderedStringParser::handleVertAlignment;
    d_tagHandlers[String("padding")] = &BasicRenderedStringParser::handlePadding;
    d_tagHandlers[String("top-padding")] = &BasicRenderedStringParser::handleTopPadding;
    d_tagHandlers[String("bottom-padding")] = &BasicRenderedStringParser::handleBottomPadding;
    d_tagHandlers[String("left-padding")] = &BasicRenderedStringParser::handleLeftPadding;
    d_tagHandlers[String("right-padding")] = &BasicRenderedStringParser::handleRightPadding;
    d_tagHandlers[String("aspect-lock")] = &BasicRenderedStringParser::handleAspectLock;
    d_tagHandlers[String("image-size")] = &BasicRenderedStringParser::handleImageSize;
    d_tagHandlers[String("image-width")] = &BasicRenderedStringParser::handleImageWidth;
    d_tagHandlers[String("image-height")] = &BasicRenderedStringParser::handleImageHeight;
    d_initialised = true;
}

// Like the other handlers that only set style, this one affects components appended later; those
// already in the string keep their own copy of the colours.
void BasicRenderedStringParser::handleColour(RenderedString&, const String& value) {
    d_colours = ColourRect(PropertyHelper::stringToColour(value));
}

void BasicRenderedStringParser::handleColourRect(RenderedString&, const String& value) {
    d_colours = PropertyHelper::stringToColourRect(value);
}

void BasicRenderedStringParser::handleFont(RenderedString&, const String& value) { d_fontName = value; }

// Expects a value such as "set:Icons image:Coin". Names end at whitespace, so they cannot contain
// spaces, and 127 characters leave room for the terminator in the buffers. If the value does not
// match or the set is not found, a component with a null image is still appended; it takes no room
// and draws nothing.
void BasicRenderedStringParser::handleImage(RenderedString& rs, const String& value) {
    char setName[128] = "";
    char imageName[128] = "";
    const Image* image = nullptr;
    if (std::sscanf(value.c_str(), " set:%127s image:%127s", setName, imageName) == 2) {
        ImagesetManager* sets = ImagesetManager::getSingletonPtr();
        if (const Imageset* set = sets ? sets->get(utf8String(setName).get_hash_val()) : nullptr)
            image = set->getImage(utf8String(imageName));
    }
    RenderedStringImageComponent ric(image);
    ric.setPadding(d_padding);
    ric.setColours(d_colours);
    ric.setVerticalFormatting(d_vertAlignment);
    ric.setSize(d_imageSize);
    ric.setAspectLock(d_aspectLock);
    rs.appendComponent(ric);
}

// The value is the window's name. If no such window exists now, the component appended takes no
// room.
void BasicRenderedStringParser::handleWindow(RenderedString& rs, const String& value) {
    RenderedStringWidgetComponent rwc(value);
    rwc.setPadding(d_padding);
    rwc.setVerticalFormatting(d_vertAlignment);
    rwc.setAspectLock(d_aspectLock);
    rs.appendComponent(rwc);
}

// An unknown word leaves the alignment as it was.
void BasicRenderedStringParser::handleVertAlignment(RenderedString&, const String& value) {
    if (value == "top")
        d_vertAlignment = TopAligned;
    else if (value == "centre")
        d_vertAlignment = CentreAligned;
    else if (value == "bottom")
        d_vertAlignment = BottomAligned;
    else if (value == "stretch")
        d_vertAlignment = Stretched;
}

// Replaces all four sides, including any that an earlier single-side tag has set, so such a tag
// must come after this one.
void BasicRenderedStringParser::handlePadding(RenderedString&, const String& value) {
    d_padding = PropertyHelper::stringToRect(value);
}

void BasicRenderedStringParser::handleTopPadding(RenderedString&, const String& value) {
    d_padding.d_top = PropertyHelper::stringToFloat(value);
}

void BasicRenderedStringParser::handleBottomPadding(RenderedString&, const String& value) {
    d_padding.d_bottom = PropertyHelper::stringToFloat(value);
}

void BasicRenderedStringParser::handleLeftPadding(RenderedString&, const String& value) {
    d_padding.d_left = PropertyHelper::stringToFloat(value);
}

void BasicRenderedStringParser::handleRightPadding(RenderedString&, const String& value) {
    d_padding.d_right = PropertyHelper::stringToFloat(value);
}

void BasicRenderedStringParser::handleAspectLock(RenderedString&, const String& value) {
    d_aspectLock = PropertyHelper::stringToBool(value);
}

// Applies to the images that follow until it is changed. An axis set to 0 goes back to the image's
// own extent.
void BasicRenderedStringParser::handleImageSize(RenderedString&, const String& value) {
    d_imageSize = PropertyHelper::stringToSize(value);
}

void BasicRenderedStringParser::handleImageWidth(RenderedString&, const String& value) {
    d_imageSize.d_width = PropertyHelper::stringToFloat(value);
}

void BasicRenderedStringParser::handleImageHeight(RenderedString&, const String& value) {
    d_imageSize.d_height = PropertyHelper::stringToFloat(value);
}

// Tags and newlines stay in the text as they are, so the result has one line with one component. A
// null font means the default font, looked up when the text is measured or drawn, and without
// initial_colours the component keeps the colours from its constructor.
RenderedString DefaultRenderedStringParser::parse(const String& input_string, const Font* initial_font,
                                                  uint8_t font_size, int glyph_type,
                                                  const ColourRect* initial_colours) {
    RenderedString rs;
    RenderedStringTextComponent rtc(input_string, initial_font, font_size, glyph_type);
    if (initial_colours) rtc.setColours(*initial_colours);
    rs.appendComponent(rtc);
    return rs;
}

}  // namespace ZGUI
