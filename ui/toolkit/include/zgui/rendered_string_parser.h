// Parsers that turn window text into rendered strings: with inline markup tags, or as plain text.
#pragma once

#include "zgui/rendered_string.h"

#include <map>

namespace ZGUI {

// Text goes in through one virtual parse(), and the result comes back by value, so callers need
// not know which parser they hold. The markup parser keeps a table from strings to member
// functions, which all take the rendered string being built and a value. Those functions and the
// text appender share the formatting members of the parser object, so two parses on one object
// work on the same state. The plain parser has no such state.
class RenderedStringParser {
public:
    virtual RenderedString parse(const String& input_string, const Font* initial_font, uint8_t font_size,
                                 int glyph_type, const ColourRect* initial_colours) = 0;
    virtual ~RenderedStringParser() {}
};

// Tags are a name and a quoted value between "<" and ">", as in <colour='FFFF0000'>; a backslash
// before "<" makes it literal. Malformed and unknown tags are ignored.
class BasicRenderedStringParser : public RenderedStringParser {
public:
    BasicRenderedStringParser();
    BasicRenderedStringParser(const String& initial_font, const ColourRect& initial_colours);
    ~BasicRenderedStringParser() override;

    RenderedString parse(const String& input_string, const Font* initial_font, uint8_t font_size, int glyph_type,
                         const ColourRect* initial_colours) override;

    void setInitialFontName(const String& font_name) { d_initialFontName = font_name; }
    void setInitialColours(const ColourRect& colours) { d_initialColours = colours; }
    const String& getInitialFontName() const { return d_initialFontName; }
    const ColourRect& getInitialColours() const { return d_initialColours; }

protected:
    // One signature lets a single map hold every handler. A call needs an object as well, as in
    // (this->*handler)(rs, value), and a handler declared in a derived class must be cast to this
    // type before it can be stored.
    typedef void (BasicRenderedStringParser::*TagHandler)(RenderedString&, const String&);
    typedef std::map<String, TagHandler, String::FastLessCompare> TagHandlerMap;

    // Being const, this can read the current formatting but not change it. The font size and glyph
    // type are arguments because the parser has no members for them.
    virtual void appendRenderedText(RenderedString& rs, const String& text, uint8_t font_size, int glyph_type) const;
    virtual void processControlString(RenderedString& rs, const String& ctrl_str);
    // A call from this class's constructors would run this version, not a derived override.
    virtual void initialiseDefaultState();
    void initialiseTagHandlers();

    void handleColour(RenderedString& rs, const String& value);
    void handleColourRect(RenderedString& rs, const String& value);
    void handleFont(RenderedString& rs, const String& value);
    void handleImage(RenderedString& rs, const String& value);
    void handleWindow(RenderedString& rs, const String& value);
    void handleVertAlignment(RenderedString& rs, const String& value);
    void handlePadding(RenderedString& rs, const String& value);
    void handleTopPadding(RenderedString& rs, const String& value);
    void handleBottomPadding(RenderedString& rs, const String& value);
    void handleLeftPadding(RenderedString& rs, const String& value);
    void handleRightPadding(RenderedString& rs, const String& value);
    void handleAspectLock(RenderedString& rs, const String& value);
    void handleImageSize(RenderedString& rs, const String& value);
    void handleImageWidth(RenderedString& rs, const String& value);
    void handleImageHeight(RenderedString& rs, const String& value);

    String d_initialFontName;
    ColourRect d_initialColours;
    Rect d_padding;
    // Separate from d_initialColours, so changing it leaves the configured colours as they were.
    ColourRect d_colours;
    String d_fontName;
    VerticalFormatting d_vertAlignment;
    Size d_imageSize;
    bool d_aspectLock;
    bool d_initialised;
    TagHandlerMap d_tagHandlers;
};

// No markup: the whole text is one text component, newlines included.
class DefaultRenderedStringParser : public RenderedStringParser {
public:
    // With no data members here, nothing carries over from one parse to the next.
    RenderedString parse(const String& input_string, const Font* initial_font, uint8_t font_size, int glyph_type,
                         const ColourRect* initial_colours) override;
};

}  // namespace ZGUI
