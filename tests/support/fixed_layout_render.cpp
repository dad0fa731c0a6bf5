// The fixed-metric measuring render of rich-text layouts.
#include "tests/support/fixed_layout_render.h"

namespace {

std::vector<unsigned short> UnitsOf(const unsigned short* text)
{
    std::vector<unsigned short> v;
    if (text)
        for (; *text; ++text)
            v.push_back(*text);
    return v;
}

int UnitCount(const unsigned short* text)
{
    int n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

}  // namespace

void SFixedLayoutRender::SetImage(const char* name, int width, int height)
{
    std::vector<unsigned short> key;
    for (; *name; ++name)
        key.push_back(static_cast<unsigned char>(*name));
    m_Images[key] = SLORect{0, 0, width, height};
}

SLORect SFixedLayoutRender::GetCharRect(unsigned short, const char*, int size, int glyphType)
{
    return SLORect{0, 0, kAdvance, GetFontHeight(nullptr, size, glyphType)};
}

int SFixedLayoutRender::GetFontHeight(const char*, int size, int)
{
    return size > 64 ? 0 : size + 2;
}

int SFixedLayoutRender::GetTextWidth(const unsigned short* text, const char*, int, int)
{
    return UnitCount(text) * kAdvance;
}

int SFixedLayoutRender::GetCharCountInWidth(const unsigned short* text, int start, int width, const char*, int, int)
{
    int len = UnitCount(text);
    if (start < 0 || start > len)
        return len;
    if (width <= 0)
        return start;
    int fit = width / kAdvance;
    return fit >= len - start ? len : start + fit;
}

void SFixedLayoutRender::DrawText(const unsigned short*, const char*, const SLORect&, const SLOColorRect&, float,
                                  const SLORect&, int, int, int, float, int, int)
{
    ++m_Draws;
}

SLORect SFixedLayoutRender::GetImageRect(const unsigned short* imageName)
{
    auto it = m_Images.find(UnitsOf(imageName));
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
