// The font glyph table.
#include "engine/graphic/font_character.h"

#include "engine/core/resource_cache.h"
#include "engine/graphic/texture.h"

namespace {

// Left and right edges, one pair per character: the top row from space (32) to "`" (96), the
// second row from "a" (97) to "~" (126).
const int16_t kTopRow[][2] = {
    {0, 1},       {2, 5},       {6, 15},      {16, 33},     {34, 50},     {51, 75},     {76, 95},
    {96, 99},     {100, 108},   {109, 117},   {118, 128},   {129, 144},   {145, 148},   {149, 158},
    {159, 162},   {163, 172},   {173, 189},   {190, 199},   {200, 215},   {216, 232},   {233, 249},
    {250, 266},   {267, 283},   {284, 299},   {300, 316},   {317, 333},   {334, 337},   {338, 341},
    {342, 357},   {358, 373},   {374, 389},   {390, 406},   {407, 437},   {438, 459},   {460, 477},
    {478, 499},   {500, 519},   {520, 536},   {537, 553},   {554, 576},   {577, 594},   {595, 598},
    {599, 611},   {612, 631},   {632, 646},   {647, 668},   {669, 686},   {687, 710},   {711, 728},
    {729, 752},   {753, 772},   {773, 791},   {792, 811},   {812, 829},   {830, 851},   {852, 883},
    {884, 905},   {906, 927},   {928, 947},   {948, 954},   {955, 964},   {965, 971},   {972, 984},
    {985, 1004},  {1005, 1011},
};
// Indexed by character code minus 97: "m" (109) takes entry 12, the pair {149, 172}. The x values
// start again at 0 because this row lies below the first in the texture.
const int16_t kSecondRow[][2] = {
    {0, 15},    {16, 30},   {31, 45},   {46, 60},   {61, 76},   {77, 87},   {88, 102},  {103, 117},
    {118, 121}, {122, 129}, {130, 144}, {145, 148}, {149, 172}, {173, 187}, {188, 203}, {204, 218},
    {219, 233}, {234, 243}, {244, 258}, {259, 267}, {268, 282}, {283, 298}, {299, 324}, {325, 339},
    {340, 355}, {356, 370}, {371, 380}, {381, 383}, {384, 393}, {394, 410},
};
// The constructor indexes both tables without a bounds check, so a missing pair would be read past
// the end; 65 pairs here and 30 below make the 95 glyphs.
static_assert(sizeof(kTopRow) / sizeof(kTopRow[0]) == 96 - 32 + 1, "top row");
static_assert(sizeof(kSecondRow) / sizeof(kSecondRow[0]) == 126 - 97 + 1, "second row");

}  // namespace

SFontCharacterTable::SFontCharacterTable() : m_pTexture(nullptr)
{
    // "A" (65) takes pair 33 and becomes left 438, top 0, right 459, bottom 36.
    for (int c = 32; c <= 96; ++c)
        m_Glyphs[static_cast<char>(c)] = SFontCharacter{kTopRow[c - 32][0], 0, kTopRow[c - 32][1], 36};
    for (int c = 97; c <= 126; ++c)
        m_Glyphs[static_cast<char>(c)] = SFontCharacter{kSecondRow[c - 97][0], 37, kSecondRow[c - 97][1], 73};
    // SGraphic sets the resource cache before it makes this table; without a cache the texture
    // stays null and the glyph rectangles still work.
    if (SResourceCache* cache = SGetResourceCache()) {
        SGraphicObject* object = cache->GetOrCreate("STexture", "znv_font_max", 1);
        // The class is checked before the downcast. An object of another class is released at
        // once, since the destructor releases only m_pTexture.
        if (object && object->IsKindOf(&ZNV_RUNTIME_CLASS(STexture)))
            m_pTexture = static_cast<STexture*>(object);
        else if (object)
            object->Release();
    }
}

// SGraphic::Shutdown deletes this table before the resource cache, so the texture's reference is
// given back while the cache still exists.
SFontCharacterTable::~SFontCharacterTable()
{
    if (m_pTexture)
        m_pTexture->Release();
}

// A miss, such as a line feed (10), leaves *out untouched; a null out only asks whether the glyph
// exists.
bool SFontCharacterTable::Find(char c, SFontCharacter* out) const
{
    auto it = m_Glyphs.find(c);
    if (it == m_Glyphs.end())
        return false;
    if (out)
        *out = it->second;
    return true;
}
