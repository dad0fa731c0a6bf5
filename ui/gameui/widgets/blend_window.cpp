// The blend window, its shared image table, its properties and its renderer.
#include "ui/gameui/widgets/blend_window.h"

#include <algorithm>

#include "ui/gameui/bridge/zgui_texture.h"
#include "zgui/coord_converter.h"
#include "zgui/image.h"
#include "zgui/imageset.h"
#include "zgui/property_helper.h"

namespace ZGUI {

namespace {

// One slot of the table that all blend windows share. A window owns a slot by holding its index in
// m_Slots, and a default-constructed entry is a free slot.
struct SBlendEntry {
    URect area;
    // The area in pixels of the owning window, kept up to date by Resolve.
    Rect absolute;
    const Image* image = nullptr;
    // 0 or 1, so GetUsedEntryCount can sum it.
    uint32_t inUse = 0;
    String name;
};

SBlendEntry* BlendTable()
{
    static SBlendEntry s_Table[SBlendWindow::TableSize];
    return s_Table;
}

// The table index where AddBlendImage starts looking for a free slot, shared by all blend windows
// like the table.
uint32_t& BlendSearchHint()
{
    static uint32_t s_Hint = 0;
    return s_Hint;
}

// The render state that makes a texture mask what was drawn before it.
const int32_t kMaskRenderState[SZGUITexture::RENDER_STATE_WORDS] = {0, 2, 9, 8, 0, 1, 1, 1, 0, 0};

}  // namespace

ZGUI_ELEMENT_PROPERTY(SBlendWindowProperties, SAlphaImage, SBlendWindow, "AlphaImage", "", "image", "", true, false,
                      w ? PropertyHelper::imageToString(w->GetAlphaImage()) : String(),
                      w->SetAlphaImage(PropertyHelper::stringToImage(v)))
ZGUI_ELEMENT_PROPERTY(SBlendWindowProperties, SBackground, SBlendWindow, "BlendBackground", "", "image", "", true,
                      false, w ? w->GetBackground() : String(), w->SetBackground(v))
ZGUI_ELEMENT_PROPERTY(SBlendWindowProperties, SBackgroundArea, SBlendWindow, "BlendBackgroundArea", "", "urect", "",
                      true, false, w ? PropertyHelper::urectToString(w->GetBackgroundArea()) : String(),
                      w->SetBackgroundArea(PropertyHelper::stringToURect(v)))
ZGUI_ELEMENT_PROPERTY(SBlendWindowProperties, STrackCenter, SBlendWindow, "TrackCenter", "", "vector2", "x:0 y:0",
                      true, false, w ? PropertyHelper::pointToString(w->GetTrackCenter()) : String(),
                      w->SetTrackCenter(PropertyHelper::stringToPoint(v)))
ZGUI_ELEMENT_PROPERTY(SBlendWindowProperties, STrackXSemiaxis, SBlendWindow, "TrackXSemiaxis", "", "float", "0", true,
                      false, w ? PropertyHelper::floatToString(w->GetTrackXSemiaxis()) : String(),
                      w->SetTrackXSemiaxis(PropertyHelper::stringToFloat(v)))
ZGUI_ELEMENT_PROPERTY(SBlendWindowProperties, STrackYSemiaxis, SBlendWindow, "TrackYSemiaxis", "", "float", "0", true,
                      false, w ? PropertyHelper::floatToString(w->GetTrackYSemiaxis()) : String(),
                      w->SetTrackYSemiaxis(PropertyHelper::stringToFloat(v)))

ClassPropertyTable& SBlendWindow::Initializer()
{
    static SBlendWindowProperties::SAlphaImage alphaImage;
    static SBlendWindowProperties::SBackground background;
    static SBlendWindowProperties::SBackgroundArea backgroundArea;
    static SBlendWindowProperties::STrackCenter trackCenter;
    static SBlendWindowProperties::STrackXSemiaxis trackX;
    static SBlendWindowProperties::STrackYSemiaxis trackY;
    static ClassPropertyTable table{&alphaImage, &background, &backgroundArea, &trackCenter, &trackX, &trackY};
    return table;
}

SBlendWindow::~SBlendWindow()
{
    // The table outlives the window, so the slots must be handed back here for other windows to
    // use.
    for (uint32_t index : m_Slots) FreeEntry(index);
}

SBlendImageParam& SBlendWindow::BlendImageParam()
{
    static SBlendImageParam s_Param;
    // One object is shared and reset by each call, so a reference from an earlier call sees its
    // values wiped. Fill it and pass it to SetBlendImageParamByName before asking for it again.
    s_Param = SBlendImageParam();
    return s_Param;
}

uint32_t SBlendWindow::GetSearchHint() { return BlendSearchHint(); }

uint32_t SBlendWindow::GetUsedEntryCount()
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < TableSize; ++i) n += BlendTable()[i].inUse;
    return n;
}

// Returns TableSize for an unknown name; callers must test for that before using the result as an
// index.
uint32_t SBlendWindow::Find(const String& name) const
{
    auto it = m_Names.find(name);
    return it != m_Names.end() && it->second < TableSize ? it->second : TableSize;
}

// Needed after each change of an entry's area or of the window's size, since drawing and
// GetBlendImageRect read the pixel rectangle. An edge with scale 0.5 and offset 10 lies at 110 in
// a window 200 wide.
void SBlendWindow::Resolve(uint32_t index)
{
    SBlendEntry& e = BlendTable()[index];
    e.absolute = e.area.asAbsolute(getPixelSize());
}

void SBlendWindow::FreeEntry(uint32_t index)
{
    if (index < TableSize) BlendTable()[index] = SBlendEntry();
}

void SBlendWindow::AddBlendImage(const URect& area, const String& image, const String& name)
{
    // A name already used in this window keeps its first image; the new one is ignored. Other
    // windows may use the same name, as each has its own map.
    if (m_Names.count(name)) return;
    uint32_t& hint = BlendSearchHint();
    uint32_t i = hint;
    while (i < TableSize && BlendTable()[i].inUse) ++i;
    if (i >= TableSize) {
        hint = 0;
        return;
    }
    SBlendEntry& e = BlendTable()[i];
    e.area = area;
    e.image = PropertyHelper::stringToImage(image);
    e.inUse = 1;
    e.name = name;
    Resolve(i);
    // The order of m_Slots is the drawing order, so an image added later covers earlier ones,
    // whatever table index it got.
    m_Slots.push_back(i);
    m_Names[name] = i;
    // The next search starts at the slot just taken and steps past it while it is in use.
    hint = i;
    invalidate(true);
}

void SBlendWindow::SetBlendImage(uint32_t position, const String& image)
{
    // The position counts this window's images in the order they were added, not table slots.
    // Removing an image moves the later ones down by one.
    if (position >= m_Slots.size() || m_Slots[position] >= TableSize) return;
    BlendTable()[m_Slots[position]].image = PropertyHelper::stringToImage(image);
    invalidate(true);
}

void SBlendWindow::SetBlendImageByName(const String& name, const String& image)
{
    const uint32_t i = Find(name);
    if (i >= TableSize) return;
    BlendTable()[i].image = PropertyHelper::stringToImage(image);
    invalidate(true);
}

void SBlendWindow::SetBlendImagePosByName(const UVector2& position, const String& name)
{
    const uint32_t i = Find(name);
    if (i >= TableSize) return;
    URect& a = BlendTable()[i].area;
    // Taken before d_min changes, so the image moves without changing size: an edge pair 10..50
    // moved to 30 becomes 30..70.
    const UVector2 size = a.getSize();
    a.d_min = position;
    a.d_max = position + size;
    Resolve(i);
    invalidate(true);
}

void SBlendWindow::SetBlendImagePosByName(float xScale, float xOffset, float yScale, float yOffset, const String& name)
{
    SetBlendImagePosByName(UVector2(UDim(xScale, xOffset), UDim(yScale, yOffset)), name);
}

void SBlendWindow::SetBlendImageSizeByName(float wScale, float wOffset, float hScale, float hOffset, const String& name)
{
    const uint32_t i = Find(name);
    if (i >= TableSize) return;
    URect& a = BlendTable()[i].area;
    // The top left corner stays and the far corner follows from the new size.
    a.d_max = a.d_min + UVector2(UDim(wScale, wOffset), UDim(hScale, hOffset));
    Resolve(i);
    invalidate(true);
}

void SBlendWindow::SetBlendImageAreaByName(const URect& area, const String& name)
{
    const uint32_t i = Find(name);
    if (i >= TableSize) return;
    BlendTable()[i].area = area;
    Resolve(i);
    invalidate(true);
}

void SBlendWindow::SetBlendImageParamByName(const SBlendImageParam& param)
{
    // The name picks the entry; area and image are both replaced, so a field left at its default
    // overwrites the old value as well.
    const uint32_t i = Find(param.m_Name);
    if (i >= TableSize) return;
    BlendTable()[i].area = param.m_Area;
    BlendTable()[i].image = PropertyHelper::stringToImage(param.m_Image);
    Resolve(i);
    invalidate(true);
}

void SBlendWindow::RemoveBlendImageByName(const String& name)
{
    const uint32_t i = Find(name);
    if (i >= TableSize) return;
    auto it = std::find(m_Slots.begin(), m_Slots.end(), i);
    // Erasing keeps the order of the remaining images, and so which one covers which.
    if (it != m_Slots.end()) m_Slots.erase(it);
    m_Names.erase(name);
    // The slot is open to any blend window from here on, so this window's index and name for it
    // are dropped first.
    FreeEntry(i);
    invalidate(true);
}

void SBlendWindow::RemoveAllBlendImage()
{
    // Gives back this window's slots alone; those of other blend windows stay in the shared table.
    for (auto it = m_Slots.rbegin(); it != m_Slots.rend(); ++it) FreeEntry(*it);
    m_Slots.clear();
    m_Names.clear();
}

Rect SBlendWindow::GetBlendImageRect(const String& name) const
{
    const uint32_t i = Find(name);
    // The rectangle does not include the offset set by SetOffset. An unknown name gives a default
    // rectangle.
    return i < TableSize ? BlendTable()[i].absolute : Rect();
}

void SBlendWindow::SetOffset(float x, float y)
{
    // Applied while drawing, so the stored rectangles need no new Resolve.
    m_Offset = Vector2(x, y);
    invalidate(true);
}

// The window keeps the image's name, not a pointer, and looks it up on each call.
const Image* SBlendWindow::GetAlphaImage() const { return PropertyHelper::stringToImage(m_AlphaImage); }

void SBlendWindow::SetAlphaImage(const Image* image)
{
    m_AlphaImage = PropertyHelper::imageToString(image);
    invalidate(true);
}

void SBlendWindow::SetBackground(const String& image)
{
    if (image == m_Background) return;
    // Kept as text and looked up at each drawing.
    m_Background = image;
    invalidate(true);
}

void SBlendWindow::SetBackgroundArea(const URect& area)
{
    if (std::memcmp(&area, &m_BackgroundArea, sizeof(URect)) == 0) return;
    m_BackgroundArea = area;
    invalidate(true);
}

bool SBlendWindow::IsPointInTrackArea(float x, float y) const
{
    // Takes a point in window coordinates. isHit expects screen coordinates and converts them
    // back, hence the conversion here. Passing true lets a disabled window report a hit as well.
    return isHit(CoordConverter::windowToScreen(*this, Vector2(x, y)), true);
}

// Narrows the base class's hit area to an ellipse around m_TrackCenter, so the point must pass
// both tests.
bool SBlendWindow::isHit(const Vector2& position, bool allowDisabled) const
{
    if (!Window::isHit(position, allowDisabled)) return false;
    const Vector2 p = CoordConverter::screenToWindow(*this, position);
    const float dx = p.d_x - m_TrackCenter.d_x, dy = p.d_y - m_TrackCenter.d_y;
    float sum = 0.0f;
    // An axis not above 0 adds nothing, which removes the limit in that direction; with both at 0
    // the base test alone decides. With semiaxes 100 and 50, a point 60 and 30 from the centre
    // gives 0.36 + 0.36 = 0.72 and hits, while 80 and 40 gives 1.28 and misses.
    if (m_TrackXSemiaxis > 0) sum += dx * dx / (m_TrackXSemiaxis * m_TrackXSemiaxis);
    if (m_TrackYSemiaxis > 0) sum += dy * dy / (m_TrackYSemiaxis * m_TrackYSemiaxis);
    return sum <= 1.0f;
}

void SBlendWindow::onSized(WindowEventArgs& e)
{
    Window::onSized(e);
    // Areas may have parts relative to the window's size, so their pixel rectangles are worked out
    // again.
    for (uint32_t i : m_Slots)
        if (i < TableSize) Resolve(i);
}

// Draws the background, then the images in m_Slots order, then the mask. The mask has to be last
// because it acts on what was drawn before it.
void SBlendWindow::populateGeometryBuffer()
{
    GeometryBuffer* buffer = getGeometryBuffer();
    if (!buffer) return;
    const Size& size = getPixelSize();
    const Rect d(0, 0, size.d_width, size.d_height);
    const float scale = getEffectiveScale();
    const ColourRect white(colour(1, 1, 1, 1));
    if (const Image* background = PropertyHelper::stringToImage(m_Background))
        background->draw(*buffer, m_BackgroundArea.asAbsolute(size), nullptr, scale, white, TopLeftToBottomRight, 0);
    for (uint32_t i : m_Slots) {
        if (i >= TableSize || !BlendTable()[i].image) continue;
        // A copy, so the offset does not add up in the table from one drawing to the next.
        Rect r = BlendTable()[i].absolute;
        r.offset(m_Offset);
        // Skips images wholly outside the window; one that just touches an edge counts as outside.
        // In a window 200 wide, a left edge at 200 is skipped and one at 199 is drawn.
        if (r.d_left >= d.d_right || r.d_right <= d.d_left || r.d_top >= d.d_bottom || r.d_bottom <= d.d_top) continue;
        BlendTable()[i].image->draw(*buffer, r, nullptr, scale, white, TopLeftToBottomRight, 0);
    }
    const Image* mask = GetAlphaImage();
    // Without a usable mask texture the background and images stay as drawn, unmasked.
    if (!mask || !mask->getImageset() || !mask->getImageset()->getTexture()) return;
    // The state stays with the texture: later images from it, here or elsewhere, draw with it too.
    if (auto* texture = dynamic_cast<SZGUITexture*>(mask->getImageset()->getTexture()))
        texture->setRenderParam(kMaskRenderState);
    mask->draw(*buffer, d, nullptr, scale, white, TopLeftToBottomRight, 0);
}

uint SBlendWindow::getMemoryUsage() const
{
    // Counts the window's own containers and fields; the shared table is not included, and the
    // text held by the strings is not added.
    return Window::getMemoryUsage() +
           uint(sizeof(m_Slots) + m_Slots.capacity() * sizeof(uint32_t) + sizeof(m_Names) +
                m_Names.size() * (sizeof(String) + sizeof(uint32_t)) + sizeof(m_AlphaImage) + sizeof(m_Background) +
                sizeof(m_BackgroundArea) + sizeof(m_Offset) + sizeof(m_TrackCenter) + sizeof(m_TrackXSemiaxis) +
                sizeof(m_TrackYSemiaxis));
}

const char* const SFalBlendWindow::TypeName = "Theme/BlendWindow";

void SFalBlendWindow::render()
{
    if (d_window) d_window->populateGeometryBuffer();
}

}  // namespace ZGUI
