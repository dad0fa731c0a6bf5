// Rich-text measuring and drawing through the toolkit.
#include "ui/gameui/widgets/layout_render.h"

#include <cmath>

#include "base/utf16.h"
#include "zgui/font.h"
#include "zgui/image.h"
#include "zgui/property_helper.h"
#include "zgui/renderer.h"
#include "zgui/system.h"

namespace ZGUI {

namespace {

// Glyph types the fonts do not know draw as the plain type.
int GlyphTypeOf(int type) { return type >= 0 && type < GT_Count ? type : 0; }

// Clamps instead of casting directly, because a plain cast would wrap: a size of 300 would become
// 44, while here it becomes 255, and -1 becomes 0.
uint8_t SizeOf(int size) { return static_cast<uint8_t>(size < 0 ? 0 : size > 255 ? 255 : size); }

// Joins UTF-16 pairs into single code points, so the units D83D DE00 become one character, 1F600.
// The input must end with a zero unit; null gives an empty string.
String FromUnits(const unsigned short* text)
{
    String s;
    if (!text)
        return s;
    for (size_t i = 0; text[i]; ++i) {
        uint32_t u = text[i];
        // Looking one unit ahead stays inside the text, since the unit after the last character is
        // the terminating zero. A high half without its low half is copied as it stands.
        if (SIsUtf16High(u) && SIsUtf16Low(text[i + 1])) {
            u = SUtf16Join(u, text[i + 1]);
            ++i;
        }
        s.push_back(u);
    }
    return s;
}

// The alpha multiplies only each corner's own alpha and leaves red, green and blue alone: a corner
// at 0.8 drawn with 0.5 comes out at 0.4.
ColourRect ToColours(const SLOColorRect& c, float alpha)
{
    auto one = [alpha](const SLOColor& k) { return colour(k.r, k.g, k.b, k.a * alpha); };
    return ColourRect(one(c.m_Corners[0]), one(c.m_Corners[1]), one(c.m_Corners[2]), one(c.m_Corners[3]));
}

// Turns position and size into edges, so x 10 with w 30 gives a right edge of 40. The sums are
// made in float, where large values cannot overflow an int.
Rect ToRect(const SLORect& r)
{
    return Rect(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.x) + static_cast<float>(r.w),
                static_cast<float>(r.y) + static_cast<float>(r.h));
}

const Image* FindImage(const unsigned short* name)
{
    if (!name || !*name)
        return nullptr;
    return PropertyHelper::stringToImage(FromUnits(name));
}

}  // namespace

// The object lives on the heap and is not deleted, so the reference stays valid even for code that
// runs during static destruction.
SLayoutRender& SLayoutRender::Instance()
{
    static SLayoutRender* s_Render = new SLayoutRender();
    return *s_Render;
}

// Every measuring and drawing method that needs a font gets it here, so a face that falls back to
// the default font is measured with the same font it is drawn with.
Font* SLayoutRender::FindFont(const char* face)
{
    if (face && *face && FontManager::getSingletonPtr() && FontManager::getSingleton().isDefined(face))
        return &FontManager::getSingleton().get(face);
    System* sys = System::getSingletonPtr();
    return sys ? sys->getDefaultFont() : nullptr;
}

// The width is the glyph's advance, cut to whole pixels (7.6 gives 7), and the height is that of
// its image. A glyph without an image still has its width but a height of 0.
SLORect SLayoutRender::GetCharRect(unsigned short ch, const char* face, int size, int glyphType)
{
    Font* font = FindFont(face);
    if (!font)
        return SLORect();
    const GlyphEntry* g = font->getGlyphData(ch, SizeOf(size), GlyphTypeOf(glyphType));
    if (!g)
        return SLORect();
    int height = g->image ? static_cast<int>(g->image->getHeight()) : 0;
    return SLORect{0, 0, static_cast<int>(g->advance), height};
}

// This is the line spacing, whereas DrawCarat takes its height from getFontHeight. Sizes above 64
// yield 0 before a font is looked up.
int SLayoutRender::GetFontHeight(const char* face, int size, int glyphType)
{
    if (size > 64)
        return 0;
    Font* font = FindFont(face);
    return font ? static_cast<int>(font->getLineSpacing(SizeOf(size), GlyphTypeOf(glyphType), 1.0f)) : 0;
}

int SLayoutRender::GetTextWidth(const unsigned short* text, const char* face, int size, int glyphType)
{
    Font* font = FindFont(face);
    if (!font || !text)
        return 0;
    return static_cast<int>(font->getTextExtent(FromUnits(text), SizeOf(size), GlyphTypeOf(glyphType), 1.0f));
}

// The result is an index into the whole text, not a count from start: it names the first character
// that no longer fits. With advances of 10, start 2 and width 25, the sums run 10, 20, 30, so the
// answer is 4 and characters 2 and 3 fit.
int SLayoutRender::GetCharCountInWidth(const unsigned short* text, int start, int width, const char* face, int size,
                                       int glyphType)
{
    if (!text)
        return 0;
    int len = 0;
    while (text[len])
        ++len;
    // With nothing to measure, start comes back clamped to 0..len, which tells the caller that no
    // character fits.
    if (start < 0 || start >= len || width <= 0)
        return start < 0 ? 0 : start > len ? len : start;
    Font* font = FindFont(face);
    if (!font)
        return len;
    // Advances are not whole pixels at every UI scale: they are summed as they are, as the text's
    // extent sums them.
    double x = 0;
    for (int i = start; i < len; ++i) {
        const GlyphEntry* g = font->getGlyphData(text[i], SizeOf(size), GlyphTypeOf(glyphType));
        x += g ? static_cast<double>(g->advance) : 0.0;
        // The comparison is strict, so a character that ends exactly at the width still fits.
        if (x > width)
            return i;
    }
    return len;
}

// Only the top left corner of pos is used; its width and height do not limit the text, which is
// cut by clip alone. Nothing is drawn until SetTargetBuffer has given a buffer, and underline
// counts only when it is exactly 1.
void SLayoutRender::DrawText(const unsigned short* text, const char* face, const SLORect& pos,
                             const SLOColorRect& colors, float alpha, const SLORect& clip, int, int, int underline,
                             float scale, int size, int glyphType)
{
    if (!text || !*text || !m_Target)
        return;
    Font* font = FindFont(face);
    if (!font)
        return;
    Rect clipRect = ToRect(clip);
    font->drawText(*m_Target, FromUnits(text), Point(static_cast<float>(pos.x), static_cast<float>(pos.y)), &clipRect,
                   scale, ToColours(colors, alpha), SizeOf(size), GlyphTypeOf(glyphType), 0.0f, 1.0f, 1.0f,
                   underline == 1, false);
}

SLORect SLayoutRender::GetImageRect(const unsigned short* imageName)
{
    const Image* image = FindImage(imageName);
    if (!image)
        return SLORect();
    return SLORect{0, 0, static_cast<int>(image->getWidth()), static_cast<int>(image->getHeight())};
}

// Unlike DrawText, this uses the whole dest rectangle, so the image takes its size from dest and
// not from GetImageRect.
void SLayoutRender::DrawImage(const unsigned short* imageName, const SLORect& dest, const SLOColorRect& colors,
                              float alpha, const SLORect& clip, int, float scale)
{
    if (!imageName || !*imageName || !m_Target)
        return;
    const Image* image = FindImage(imageName);
    if (!image)
        return;
    Rect clipRect = ToRect(clip);
    image->draw(*m_Target, ToRect(dest), &clipRect, scale, ToColours(colors, alpha), TopLeftToBottomRight, 0);
}

// Builds the caret by hand as a bar one unit wide, since no font or image call does the clipping
// and scaling for it.
void SLayoutRender::DrawCarat(const SLOPoint& pos, const char* face, const SLOColorRect& colors, float alpha,
                              const SLORect& clip, float scale, int size, int glyphType)
{
    Font* font = FindFont(face);
    if (!m_Target || !font)
        return;
    float x = static_cast<float>(pos.x);
    float top = static_cast<float>(pos.y);
    float bottom = top + font->getFontHeight(SizeOf(size), GlyphTypeOf(glyphType), 1.0f);
    Rect c = ToRect(clip);
    if (bottom <= c.d_top || top >= c.d_bottom || x < c.d_left || x > c.d_right)
        return;
    // Trims the bar to the clip: a caret from 90 to 110 in a clip from 100 to 200 keeps 100 to
    // 110. The test above has already dropped carets wholly outside. This comes before scaling, as
    // the clip is in unscaled coordinates.
    top = std::max(top, c.d_top);
    bottom = std::min(bottom, c.d_bottom);
    ColourRect k = ToColours(colors, alpha);
    const Vector2 pivot = m_Target->getScalePivot();
    // Scales around the buffer's pivot: with the pivot at 100 and a scale of 0.5, a point at 120
    // lands on 110.
    auto at = [&](float px, float py) {
        return Vector3(pivot.d_x + scale * (px - pivot.d_x), pivot.d_y + scale * (py - pivot.d_y), 0);
    };
    const Vertex tl = {at(x, top), Vector2(0, 0), k.d_top_left};
    const Vertex tr = {at(x + 1, top), Vector2(0, 0), k.d_top_right};
    const Vertex bl = {at(x, bottom), Vector2(0, 0), k.d_bottom_left};
    const Vertex br = {at(x + 1, bottom), Vector2(0, 0), k.d_bottom_right};
    // Two triangles that share the edge from top left to bottom right.
    const Vertex quad[6] = {tl, br, bl, tl, tr, br};
    // The texture must be cleared before the vertices are added, so that the bar is filled with
    // its plain vertex colours.
    m_Target->setActiveTexture(nullptr, 0);
    m_Target->appendGeometry(quad, 6, 0);
}

}  // namespace ZGUI
