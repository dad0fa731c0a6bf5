// The shared texture pages that FreeType glyphs are rasterised into: 32-pixel slots on eight
// pages, 64-pixel slots on two. Idle glyphs keep their slot until it is needed for another glyph.
// Main (UI) thread only.
#pragma once

#include "zgui/image.h"
#include "zgui/singleton.h"
#include "zgui/string.h"

#include <list>
#include <map>

namespace ZGUI {

struct GlyphStatus {
    uint32_t font;  // hash of the font's name
    utf32 codepoint;
    uint8_t fontSize;
    GlyphType glyphType;
    Image* image;
};

class GlyphPageCache : public Singleton<GlyphPageCache> {
public:
    // Reads "common_use_words.cfg" of the resource group.
    explicit GlyphPageCache(const String& resourceGroup);
    ~GlyphPageCache();

    // A free slot image, or the slot of the oldest idle glyph; null for slots above 64 pixels or
    // when every page of the size is full and nothing is idle.
    Image* allocate(const String& fontName, uint slotSize, utf32 codepoint, int glyphType, uint8_t fontSize,
                    float scale);
    // The idle slot image back to its glyph; null once the slot went to another glyph.
    Image* reclaim(const Image* image, uint slotSize);
    // A slot whose glyph failed to upload becomes idle.
    void discard(const Image* image, uint slotSize);
    // Once per time pulse: up to five glyphs of each size are checked for being idle.
    void sweep();

    const std::map<utf32, utf32>& getCommonCharacters() const { return d_commonCharacters; }
    // Whether the imageset of that name is one of the pages.
    bool ownsImageset(const String& name) const;
    size_t getActiveCount(uint slotSize) const { return group(slotSize).active.size(); }
    size_t getIdleCount(uint slotSize) const { return group(slotSize).idle.size(); }

private:
    typedef std::list<GlyphStatus> StatusList;
    struct Page {
        String name;
        uint defined = 0;
        uint capacity = 0;
        uint next = 0;
    };
    struct Group {
        Page pages[8];
        uint pageCount;
        uint slotSize;
        StatusList active;
        StatusList idle;
        StatusList::iterator cursor;
        std::map<const Image*, StatusList::iterator> index;
    };

    Group& group(uint slotSize) { return slotSize <= 32 ? d_small : d_large; }
    const Group& group(uint slotSize) const { return slotSize <= 32 ? d_small : d_large; }
    Image* takeSlot(Group& g, float scale);
    void createPage(Group& g, uint i, float scale);
    void defineSlots(Group& g, Page& page);
    Image* evict(Group& g);
    void sweep(Group& g);
    // Moves an active status to the end of the idle list, keeping the cursor in the active list.
    void makeIdle(Group& g, StatusList::iterator status);

    uint d_maxTextureSize;
    Group d_small;
    Group d_large;
    std::map<utf32, utf32> d_commonCharacters;
};

}  // namespace ZGUI
