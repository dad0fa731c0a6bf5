// The bitmap font glyph table the facade builds at start-up: printable ASCII to rectangles of the
// texture "znv_font_max".
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

class STexture;

struct SFontCharacter {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

class SFontCharacterTable {
public:
    // Fills the 95 glyphs and takes the font texture from the resource cache (when there is one).
    SFontCharacterTable();
    // Releases the texture.
    ~SFontCharacterTable();
    SFontCharacterTable(const SFontCharacterTable&) = delete;
    SFontCharacterTable& operator=(const SFontCharacterTable&) = delete;

    // False for characters outside the table.
    bool Find(char c, SFontCharacter* out) const;
    size_t GetCount() const { return m_Glyphs.size(); }
    STexture* GetTexture() const { return m_pTexture; }

private:
    std::map<char, SFontCharacter> m_Glyphs;
    STexture* m_pTexture;
};
