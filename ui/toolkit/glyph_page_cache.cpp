// Glyph texture pages: slot hand-out, idle detection and least-recently-idle reuse.
#include "zgui/glyph_page_cache.h"

#include "zgui/font.h"
#include "zgui/imageset_manager.h"
#include "zgui/renderer.h"
#include "zgui/resource_provider.h"
#include "zgui/system.h"
#include "toolkit_shared.h"

#include <cstdio>
#include <vector>

namespace ZGUI {

namespace {

using ToolkitShared::logMessage;
using ToolkitShared::decimal;
// The font of a status, when it still exists.
Font* fontOf(const GlyphStatus& status) {
    FontManager* fonts = FontManager::getSingletonPtr();
    // Null when the font manager or the font itself is gone; both callers then skip the font and
    // still recycle the slot.
    return fonts ? fonts->get(status.font) : nullptr;
}
}  // namespace

GlyphPageCache::GlyphPageCache(const String& resourceGroup) : d_maxTextureSize(0) {
    System* system = System::getSingletonPtr();
    if (system && system->getRenderer()) d_maxTextureSize = system->getRenderer()->getMaxTextureSize();
    // Eight pages of 32-texel slots and two of 64-texel slots. Each cursor starts at the end of
    // its list, which sweep() takes as the sign to begin again at the front.
    d_small.pageCount = 8;
    d_small.slotSize = 32;
    d_small.cursor = d_small.active.end();
    d_large.pageCount = 2;
    d_large.slotSize = 64;
    d_large.cursor = d_large.active.end();

    ResourceProvider* provider = system ? system->getResourceProvider() : nullptr;
    if (!provider) return;
    RawDataContainer raw;
    provider->loadRawDataContainer("common_use_words.cfg", raw, resourceGroup);
    // The two extra zero bytes end the text for the String constructor below, so a load that
    // yields no data gives an empty string.
    std::vector<char> text(raw.getSize() + size_t(2), 0);
    if (raw.getDataPtr()) std::copy(raw.getDataPtr(), raw.getDataPtr() + raw.getSize(), text.begin());
    provider->unloadRawDataContainer(raw);
    const String words(reinterpret_cast<const utf8*>(text.data()));
    for (String::size_type i = 0; i < words.length(); ++i) d_commonCharacters[words[i]] = words[i];
}

GlyphPageCache::~GlyphPageCache() {}

Image* GlyphPageCache::allocate(const String& fontName, uint slotSize, utf32 codepoint, int glyphType,
                                uint8_t fontSize, float scale) {
    // Without a renderer at construction the maximum stays 0, so a request for a slot of one texel
    // or more gets null here.
    if (slotSize > 64 || d_maxTextureSize < slotSize) return nullptr;
    Group& g = group(slotSize);
    // Unused slots go first; an idle glyph loses its slot only when the pages have none left. With
    // nothing idle either, the caller gets null.
    Image* image = takeSlot(g, scale);
    if (!image) image = evict(g);
    if (!image) return nullptr;
    g.active.push_back(GlyphStatus{fontName.get_hash_val(), codepoint, fontSize, GlyphType(glyphType), image});
    image->updateLastUseTime();
    return image;
}

// Walks the pages in order, creating a page when it is first reached and defining its slots in
// batches, so textures appear only as they are needed. page.next is the next slot to hand out,
// page.defined how many are usable so far, page.capacity the limit. A slot handed out here is
// reused through evict(), since page.next does not go back.
Image* GlyphPageCache::takeSlot(Group& g, float scale) {
    for (uint i = 0; i < g.pageCount; ++i) {
        Page& page = g.pages[i];
        if (page.name.empty()) {
            createPage(g, i, scale);
        } else if (page.next >= page.defined) {
            if (page.defined >= page.capacity) continue;
            defineSlots(g, page);
        }
        Imageset* set = ImagesetManager::getSingleton().get(page.name.get_hash_val());
        if (!set || page.next >= page.defined || page.next >= page.capacity) continue;
        Image* image = set->getImageForUpdate(decimal(page.next));
        // Counted up before the image is checked, so a slot without an image is passed over
        // instead of being tried again.
        ++page.next;
        if (image) return image;
    }
    return nullptr;
}

void GlyphPageCache::createPage(Group& g, uint i, float scale) {
    Page& page = g.pages[i];
    // A non-empty name is what tells takeSlot() that the page exists and ownsImageset() that the
    // imageset is a glyph page.
    page.name = "FontTexture_" + decimal(g.slotSize) + "_" + decimal(i);
    Texture& texture = System::getSingleton().getRenderer()->createFontTexture();
    Imageset& set = ImagesetManager::getSingleton().create(page.name, texture);
    set.setImageScale(scale);
    const uint perRow = d_maxTextureSize / g.slotSize;
    // With a maximum of 1024 and 32-texel slots this is 32 a row and 1024 a page.
    page.capacity = perRow * perRow;
    defineSlots(g, page);
    set.setAlphaBlend(false, 60);
    // Texture coordinates follow the page texture's own side when it has one (a renderer may make
    // pages larger than the slots use); slots stay within the first d_maxTextureSize texels.
    const Size side = texture.getSize();
    set.setTextureWidth(side.d_width > 0 ? side.d_width : float(d_maxTextureSize));
    set.setTextureHeight(side.d_height > 0 ? side.d_height : float(d_maxTextureSize));
}

void GlyphPageCache::defineSlots(Group& g, Page& page) {
    Imageset* set = ImagesetManager::getSingleton().get(page.name.get_hash_val());
    if (!set) return;
    const uint perRow = d_maxTextureSize / g.slotSize;
    for (uint k = page.defined; k < page.defined + 10; ++k) {
        // Slots run left to right, then down: with 32 a row, slot 35 of 32 texels starts at (96,
        // 32). The area starts with no width or height.
        const Point corner(float(g.slotSize * (k % perRow)), float(g.slotSize * (k / perRow)));
        set->defineImage(decimal(k), Rect(corner.d_x, corner.d_y, corner.d_x, corner.d_y), Point(0, 0));
    }
    // Capped at the capacity: with room for 16, the second batch takes defined from 10 to 16, not
    // 20.
    page.defined = page.defined + 10 < page.capacity ? page.defined + 10 : page.capacity;
}

// Gives up the glyph that has been idle longest, which is at the front because makeIdle() appends.
// The font is told here as well, since a glyph that came through discard() went idle without that
// call. The index entry must go together with the list node, or reclaim() would follow a dead
// iterator.
Image* GlyphPageCache::evict(Group& g) {
    if (g.idle.empty()) return nullptr;
    // A copy, because pop_front() destroys the node before the image is returned.
    const GlyphStatus status = g.idle.front();
    if (Font* font = fontOf(status))
        font->releaseGlyphImage(status.codepoint, status.fontSize, status.glyphType, status.image);
    g.index.erase(status.image);
    g.idle.pop_front();
    return status.image;
}

void GlyphPageCache::makeIdle(Group& g, StatusList::iterator status) {
    // The cursor has to step off first: it would travel with the node and lead sweep() into the
    // idle list.
    if (g.cursor == status) ++g.cursor;
    // Splicing relinks the node without copying it, so the iterator stored in the index stays
    // valid.
    g.idle.splice(g.idle.end(), g.active, status);
    g.index[status->image] = status;
}

void GlyphPageCache::sweep() {
    sweep(d_small);
    sweep(d_large);
}

// Looks at no more than five glyphs a call and resumes at the cursor, which bounds the cost
// however many are active. With 12 in use, three calls cover 5, 5 and 2, and the fourth starts
// over.
void GlyphPageCache::sweep(Group& g) {
    if (g.cursor == g.active.end()) g.cursor = g.active.begin();
    for (int examined = 0; examined < 5 && g.cursor != g.active.end(); ++examined) {
        StatusList::iterator status = g.cursor;
        if (status->image->getUseCount() > 0) {
            ++g.cursor;
            continue;
        }
        if (Font* font = fontOf(*status))
            font->releaseGlyphImage(status->codepoint, status->fontSize, status->glyphType, status->image);
        // This also moves the cursor on, so the loop does not advance it here.
        makeIdle(g, status);
    }
}

bool GlyphPageCache::ownsImageset(const String& name) const {
    for (const Group* g : {&d_small, &d_large})
        for (uint i = 0; i < g->pageCount; ++i)
            if (!g->pages[i].name.empty() && g->pages[i].name == name) return true;
    return false;
}

// Brings an idle glyph back to the active list with its slot intact. Null means that the image is
// not idle, for instance because evict() has given its slot away.
Image* GlyphPageCache::reclaim(const Image* image, uint slotSize) {
    Group& g = group(slotSize);
    auto it = g.index.find(image);
    if (it == g.index.end()) return nullptr;
    if (g.index.size() != g.idle.size()) {
        logMessage("find last image count not matched !");
        logMessage("cur idx size: " + decimal(uint(g.index.size())));
        logMessage("cur free size: " + decimal(uint(g.idle.size())));
    }
    StatusList::iterator status = it->second;
    g.index.erase(it);
    g.active.splice(g.active.end(), g.idle, status);
    return status->image;
}

void GlyphPageCache::discard(const Image* image, uint slotSize) {
    if (!image) return;
    Group& g = group(slotSize);
    // Searches from the back, where newly allocated and reclaimed glyphs are appended.
    for (StatusList::iterator it = g.active.end(); it != g.active.begin();) {
        --it;
        if (it->image == image) {
            makeIdle(g, it);
            return;
        }
    }
}

}  // namespace ZGUI
