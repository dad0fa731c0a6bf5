// SLayoutRender: the one ILayoutRender of the program, measuring and drawing rich text through the
// toolkit's fonts, images and the geometry buffer of the widget that draws. Main (UI) thread only.
#pragma once

#include "ui/gameui/richtext/ilayout.h"

namespace ZGUI {

class Font;
class GeometryBuffer;

class SLayoutRender : public ILayoutRender {
public:
    // Made on first use, never destroyed.
    static SLayoutRender& Instance();

    int AddRef() { return 0; }
    int Release() { return 0; }
    int GetRef() const { return 0; }

    // The buffer the next draw calls fill; a widget sets its own right before it draws a layout.
    void SetTargetBuffer(GeometryBuffer* buffer) { m_Target = buffer; }
    GeometryBuffer* GetTargetBuffer() const { return m_Target; }

    SLORect GetCharRect(unsigned short ch, const char* face, int size, int glyphType) override;
    int GetFontHeight(const char* face, int size, int glyphType) override;
    int GetTextWidth(const unsigned short* text, const char* face, int size, int glyphType) override;
    int GetCharCountInWidth(const unsigned short* text, int start, int width, const char* face, int size,
                            int glyphType) override;
    void DrawText(const unsigned short* text, const char* face, const SLORect& pos, const SLOColorRect& colors,
                  float alpha, const SLORect& clip, int tag, int drawParam, int underline, float scale, int size,
                  int glyphType) override;
    SLORect GetImageRect(const unsigned short* imageName) override;
    void PreloadImage(const unsigned short*) override {}
    void DrawImage(const unsigned short* imageName, const SLORect& dest, const SLOColorRect& colors, float alpha,
                   const SLORect& clip, int tag, float scale) override;
    void DrawCarat(const SLOPoint& pos, const char* face, const SLOColorRect& colors, float alpha,
                   const SLORect& clip, float scale, int size, int glyphType) override;

    // The font of that face; the default font for a null, empty or unknown face (null without one).
    static Font* FindFont(const char* face);

private:
    GeometryBuffer* m_Target = nullptr;
};

}  // namespace ZGUI
