// The fixed-metric measuring render of rich-text layouts.
#include "tests/support/fixed_layout_render.h"

namespace {

// Answers a layout's measuring questions from two lookup tables, without fonts or image files.
// SetAdvance and SetImage fill the tables; the character, width and fitting queries all take their
// advances from AdvanceOf, so they agree with each other. Image names are keyed by their 16-bit
// units without the closing zero, which lets the narrow name given to SetImage match the wide name
// a layout asks for.
std::vector<unsigned short> UnitsOf(const unsigned short* text)
{
    std::vector<unsigned short> v;
    if (text)
        for (; *text; ++text)
            v.push_back(*text);
    return v;
}

}  // namespace

void SFixedLayoutRender::SetImage(const char* name, int width, int height)
{
    std::vector<unsigned short> key;
    for (; *name; ++name)
        key.push_back(static_cast<unsigned char>(*name));
    m_Images[key] = SLORect{0, 0, width, height};
}

int SFixedLayoutRender::AdvanceOf(unsigned short ch) const
{
    auto it = m_Advances.find(ch);
    return it == m_Advances.end() ? kAdvance : it->second;
}

SLORect SFixedLayoutRender::GetCharRect(unsigned short ch, const char*, int size, int glyphType)
{
    return SLORect{0, 0, AdvanceOf(ch), GetFontHeight(nullptr, size, glyphType)};
}

int SFixedLayoutRender::GetFontHeight(const char*, int size, int)
{
    return size > 64 ? 0 : size + 2;
}

int SFixedLayoutRender::GetTextWidth(const unsigned short* text, const char*, int, int)
{
    int width = 0;
    if (text)
        for (; *text; ++text)
            width += AdvanceOf(*text);
    return width;
}

// Returns an index from the beginning of the text, not a count from start: with advances of 10,
// start 2 and width 25 give 4, as characters 2 and 3 fit and the next would reach 30. A start past
// the end gives the text length.
int SFixedLayoutRender::GetCharCountInWidth(const unsigned short* text, int start, int width, const char*, int, int)
{
    if (!text || start < 0)
        return 0;
    for (int i = 0; i < start; ++i)
        if (!text[i])
            return i;
    if (width <= 0)
        return start;
    int right = 0;
    int i = start;
    for (; text[i]; ++i) {
        right += AdvanceOf(text[i]);
        if (right > width)
            return i;
    }
    return i;
}

void SFixedLayoutRender::DrawText(const unsigned short*, const char*, const SLORect&, const SLOColorRect&, float,
                                  const SLORect&, int, int, int, float, int, int)
{
    ++m_Draws;
}

SLORect SFixedLayoutRender::GetImageRect(const unsigned short* imageName)
{
    auto it = m_Images.find(UnitsOf(imageName));
    // An unknown name measures as a default rect; nothing is reported.
    return it == m_Images.end() ? SLORect() : it->second;
}

void SFixedLayoutRender::PreloadImage(const unsigned short*) { ++m_Preloads; }

void SFixedLayoutRender::DrawImage(const unsigned short*, const SLORect&, const SLOColorRect&, float, const SLORect&,
                                   int, float)
{
    ++m_Draws;
}

void SFixedLayoutRender::DrawCarat(const SLOPoint&, const char*, const SLOColorRect&, float, const SLORect&, float,
                                   int, int)
{
    ++m_Draws;
}
