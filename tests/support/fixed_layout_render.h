// A measuring render for rich-text layouts with fixed metrics: every character advances 10 px (unless set otherwise),
// a line is the font size + 2 high (0 above size 64), images have the sizes set on it. Draw
// calls are counted only.
#pragma once

#include <map>
#include <vector>

#include "ui/gameui/richtext/ilayout.h"

class SFixedLayoutRender : public ILayoutRender {
public:
    static constexpr int kAdvance = 10;

    // Makes the named image known with the given size.
    void SetImage(const char* name, int width, int height);
    // Gives one character its own advance (a mask character narrower than the text, say).
    void SetAdvance(unsigned short ch, int advance) { m_Advances[ch] = advance; }

    SLORect GetCharRect(unsigned short ch, const char* face, int size, int glyphType) override;
    int GetFontHeight(const char* face, int size, int glyphType) override;
    int GetTextWidth(const unsigned short* text, const char* face, int size, int glyphType) override;
    int GetCharCountInWidth(const unsigned short* text, int start, int width, const char* face, int size,
                            int glyphType) override;
    void DrawText(const unsigned short* text, const char* face, const SLORect& pos, const SLOColorRect& colors,
                  float alpha, const SLORect& clip, int tag, int drawParam, int underline, float scale, int size,
                  int glyphType) override;
    SLORect GetImageRect(const unsigned short* imageName) override;
    void PreloadImage(const unsigned short* imageName) override;
    void DrawImage(const unsigned short* imageName, const SLORect& dest, const SLOColorRect& colors, float alpha,
                   const SLORect& clip, int tag, float scale) override;
    void DrawCarat(const SLOPoint& pos, const char* face, const SLOColorRect& colors, float alpha,
                   const SLORect& clip, float scale, int size, int glyphType) override;

    int m_Preloads = 0;
    int m_Draws = 0;

private:
    int AdvanceOf(unsigned short ch) const;

    std::map<unsigned short, int> m_Advances;
    std::map<std::vector<unsigned short>, SLORect> m_Images;
};
