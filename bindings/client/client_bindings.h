// Constants of the "Client" package that belong to no native header of their own.
#pragma once

#include "client/core/ini_config.h"

// A text cell as scripts hold it: a one-pointer box owned by the script. Its collector
// frees the box only; the text stays the table's.
struct SLPCSTR {
    const char* m_Text = "";
};

// The INI builder's script face: a declared section as 1 or 0, and the path from a text box.
inline unsigned int SIniLocateDecSection(SIniConfigCreator* self, const char* name)
{
    return self->LocateDecSection(name) ? 1u : 0u;
}
inline void SIniSetFilePath(SIniConfigCreator* self, SLPCSTR path) { self->SetFilePath(path.m_Text ? path.m_Text : ""); }

// NPCs one combat arranger holds.
#define ZNV_MAX_COMBAT_UNITS_PERSIDE 13

#include <string>
#include <vector>

#include "client/core/client_core.h"
#include "client/core/logic_random.h"
#include "client/core/text_filter.h"

// SFilterText for scripts: masks a copy and hands the masked text back through `text`.
inline int SScriptFilterText(std::string& text, int mask)
{
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    const int found = SFilterText(buf.data(), static_cast<char>(mask));
    text.assign(buf.data(), text.size());
    return found;
}

// SLogicRandBySeed for scripts: the stepped seed comes back as the second result; without a seed
// the global one is stepped.
inline int SScriptLogicRandBySeed(int n, unsigned int& seed)
{
    return SLogicRandBySeed(n, &seed);
}
inline int SScriptLogicRandBySeed(int n)
{
    return SLogicRandBySeed(n, nullptr);
}

// SRegScriptCallback for scripts: a rate class outside STTL_100FPS..STTL_1FPS (negative ones
// included) or a nil text registers nothing and answers 0.
inline int SScriptRegScriptCallback(const char* text, int rate)
{
    return rate >= 0 && SRegScriptCallback(text, static_cast<uint32_t>(rate)) ? 1 : 0;
}
