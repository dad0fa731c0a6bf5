// SImageUnit: the screen-space image units.
#include "engine/effect/image_unit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/crc32.h"
#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/core/resource_cache.h"
#include "engine/graphic/irender_interface.h"
#include "engine/graphic/texture.h"

namespace {

// Draws textured rectangles in screen space, each found by an id and animated by separate runs for
// position, rotation, alpha and scale. Images made from the same name share one counted texture
// entry, and each image points into that entry. Update advances the runs; Render collects the
// loaded images of a pass, sorts them and passes the unit itself as the vertex stream, whose
// GetData fills six vertices per image. The draw list holds pointers into the image map, so it
// must not outlive a change that removes images.
constexpr float IMAGE_DEPTH = 100.0f;
constexpr float TWO_PI = 6.283185307f;

float ReduceAngle(float a)
{
    // The cast cuts towards zero, so a negative angle leaves a negative remainder and needs one
    // more turn. For -7 this gives -0.717, then 5.566.
    a = a - TWO_PI * float(int(a / TWO_PI));
    if (a < 0.0f) a += TWO_PI;
    return a;
}

// A constant-speed run of total over seconds.
template <class T>
void StartLinear(SQuadraticInterpolation<T>& run, const T& total, float seconds)
{
    // A duration of 0 or less gives zero speed instead of a division by zero. Every field is
    // overwritten, so a run already in progress is replaced.
    run.m_Speed = seconds > 0.0f ? total * (1.0f / seconds) : T();
    run.m_Acceleration = T();
    run.m_Total = total;
    run.m_fDuration = seconds;
    run.m_fElapsed = 0.0;
    run.m_Accumulated = T();
    run.m_Step = T();
    run.m_bDecelerate = 1;
    run.m_bActive = 1;
}

SVector3 Rotate(const SVector3& v, float c, float s) { return SVector3(v.x * c - v.y * s, v.x * s + v.y * c, v.z); }

}  // namespace

SImageUnit::SImageUnit() : m_nCacheID(SNewCacheID(CACHE_KIND_VERTEX)) {}

SImageUnit::~SImageUnit() { Clear(); }

void SImageUnit::Clear()
{
    // Each entry holds one texture reference however many images use it, so it is released once
    // per entry. Images point into the entries and the draw list into the images, so all three are
    // emptied together.
    for (auto& t : m_Textures)
        if (t.second.pTexture) t.second.pTexture->Release();
    m_Textures.clear();
    m_Images.clear();
    m_DrawList.clear();
    m_nDrawCount = 0;
}

SImageUnit::SImage* SImageUnit::Find(int32_t id)
{
    auto it = m_Images.find(uint32_t(id));
    return it == m_Images.end() ? nullptr : &it->second;
}

const SImageUnit::SImage* SImageUnit::FindImage(int32_t id) const
{
    auto it = m_Images.find(uint32_t(id));
    return it == m_Images.end() ? nullptr : &it->second;
}

void SImageUnit::CreateImageUnit(int32_t id, const char* name)
{
    // An id already in use is left as it is; to give it another texture, the image has to be
    // destroyed first.
    if (!name || id == -1 || m_Images.count(uint32_t(id))) return;
    const uint32_t crc = SToCrc32(name, int(strlen(name)));
    auto t = m_Textures.find(crc);
    if (t == m_Textures.end()) {
        SResourceCache* cache = SGetResourceCache();
        SGraphicObject* made = cache ? cache->GetOrCreate("STexture", name, 1) : nullptr;
        STexture* texture = made ? dynamic_cast<STexture*>(made) : nullptr;
        if (!texture) {
            // The cache may return an object that isn't a texture; its reference is given back
            // before leaving. No image is stored, so later calls with this id do nothing.
            if (made) made->Release();
            SGraphicLogLine() << "Warning: Material " << name << " Is Not Found CreateImageUnit Failed ";
            return;
        }
        SImageDesc desc;
        desc.pTexture = texture;
        t = m_Textures.emplace(crc, desc).first;
    }
    SImage image;
    image.nID = uint32_t(id);
    image.nTextureCrc = crc;
    // This pointer relies on the map keeping an entry's address while others are added or removed.
    // The use count raised below keeps the entry itself alive.
    image.pDesc = &t->second;
    m_Images.emplace(uint32_t(id), image);
    ++t->second.nUses;
}

void SImageUnit::DestoryImageUnit(int32_t id)
{
    auto it = m_Images.find(uint32_t(id));
    if (it == m_Images.end()) return;
    // Copied out first, because erasing the image destroys the record that holds it.
    const uint32_t crc = it->second.nTextureCrc;
    m_Images.erase(it);
    // The draw list points into the map; it is rebuilt at the next render.
    m_DrawList.clear();
    m_nDrawCount = 0;
    auto t = m_Textures.find(crc);
    if (t == m_Textures.end()) return;
    if (t->second.nUses > 0) --t->second.nUses;
    // The last image using a texture gives up the entry's reference and removes the entry.
    if (t->second.nUses == 0) {
        if (t->second.pTexture) t->second.pTexture->Release();
        m_Textures.erase(t);
    }
}

void SImageUnit::SetImageUnitPos(int32_t id, int32_t x, int32_t y, int32_t order, int32_t)
{
    if (SImage* image = Find(id)) {
        // A position run in progress isn't stopped: its remaining steps are added to the new
        // position. The setters for rotation, alpha and scale behave the same way.
        image->Position = SVector3(float(x), float(y), IMAGE_DEPTH);
        image->nOrder = order;
    }
}

void SImageUnit::SetImageUnitType(int32_t id, int32_t type)
{
    if (SImage* image = Find(id)) image->nType = uint32_t(type);
}

void SImageUnit::SetImageUnitRot(int32_t id, float radians)
{
    if (SImage* image = Find(id)) image->fRotation = radians;
}

void SImageUnit::SetImageUnitPivot(int32_t id, int32_t pivot)
{
    if (SImage* image = Find(id)) image->nPivot = uint32_t(pivot);
}

void SImageUnit::SetImageUnitAlpha(int32_t id, float alpha)
{
    if (SImage* image = Find(id)) image->fAlpha = alpha;
}

void SImageUnit::SetImageUnitScale(int32_t id, float sx, float sy)
{
    if (SImage* image = Find(id)) {
        image->fScaleX = sx;
        image->fScaleY = sy;
    }
}

void SImageUnit::ChangeImageUnitPos(int32_t id, int32_t x, int32_t y, int32_t, int32_t timeMs, int32_t ease)
{
    SImage* image = Find(id);
    if (!image) return;
    const float t = float(timeMs) * 0.001f;
    const SVector3& p = image->Position;
    // Runs store the distance to cover, not the target. Going from x = 100 to 300 in 500 ms is a
    // total of 200 at 400 units per second.
    const SVector3 d(float(x) - p.x, float(y) - p.y, IMAGE_DEPTH - p.z);
    if (ease) {
        image->PosAnim.Start(d, t);
        image->PosAnim.m_bDecelerate = 1;
    } else {
        StartLinear(image->PosAnim, d, t);
    }
}

void SImageUnit::ChangeImageUnitRot(int32_t id, float radians, int32_t timeMs)
{
    SImage* image = Find(id);
    if (!image) return;
    float d = ReduceAngle(radians) - ReduceAngle(image->fRotation);
    // Takes the shorter way round: from 6.1 to 0.2 the difference is -5.9, which becomes about
    // 0.383, a small turn forwards through zero.
    if (d > SMath::PI)
        d -= TWO_PI;
    else if (d < -SMath::PI)
        d += TWO_PI;
    StartLinear(image->RotAnim, d, float(timeMs) * 0.001f);
}

void SImageUnit::ChangeImageUnitAlpha(int32_t id, float alpha, int32_t timeMs)
{
    if (SImage* image = Find(id)) StartLinear(image->AlphaAnim, alpha - image->fAlpha, float(timeMs) * 0.001f);
}

void SImageUnit::ChangeImageUnitScale(int32_t id, float sx, float sy, int32_t timeMs)
{
    if (SImage* image = Find(id))
        StartLinear(image->ScaleAnim, SVector2(sx - image->fScaleX, sy - image->fScaleY), float(timeMs) * 0.001f);
}

void SImageUnit::SeekImageUnitImage(int32_t id, int32_t timeMs)
{
    // Moves the runs on by timeMs from where they are now, not to an absolute time, and does so
    // even when the image is paused.
    if (SImage* image = Find(id)) Advance(*image, float(timeMs) * 0.001f);
}

void SImageUnit::PauseImageUnit(int32_t id, int32_t flag)
{
    if (SImage* image = Find(id)) image->bPaused = flag ? 1 : 0;
}

void SImageUnit::SetBaseCoordinate(int32_t width, int32_t height)
{
    // A width or height of 0 or less is stored as 0, which makes FillImage use positions and sizes
    // as plain viewport pixels.
    m_nBaseWidth = width > 0 ? uint32_t(width) : 0u;
    m_nBaseHeight = height > 0 ? uint32_t(height) : 0u;
}

void SImageUnit::Advance(SImage& image, float t)
{
    // m_Step is the change for this step alone, so it is added to the current value. The depth is
    // set back to its constant instead of accumulating.
    if (image.PosAnim.Interpolation(t)) {
        image.Position.x += image.PosAnim.m_Step.x;
        image.Position.y += image.PosAnim.m_Step.y;
        image.Position.z = IMAGE_DEPTH;
    }
    if (image.RotAnim.Interpolation(t)) image.fRotation += image.RotAnim.m_Step;
    if (image.AlphaAnim.Interpolation(t)) image.fAlpha += image.AlphaAnim.m_Step;
    if (image.ScaleAnim.Interpolation(t)) {
        image.fScaleX += image.ScaleAnim.m_Step.x;
        image.fScaleY += image.ScaleAnim.m_Step.y;
    }
}

void SImageUnit::Update(float dt)
{
    for (auto& entry : m_Images)
        if (!entry.second.bPaused) Advance(entry.second, dt);
}

void SImageUnit::Render(IRenderInterface* ri, SViewport* viewport, int32_t pass)
{
    if (m_DrawList.capacity() < m_Images.size()) m_DrawList.reserve(m_Images.size());
    // Emptied before the early return, so a call without an interface or viewport leaves no
    // pointers from an earlier pass.
    m_DrawList.clear();
    m_nDrawCount = 0;
    if (!ri || !viewport) return;
    for (auto& entry : m_Images) {
        SImage& image = entry.second;
        STexture* texture = image.pDesc ? image.pDesc->pTexture : nullptr;
        if (!texture) continue;
        // An image whose texture isn't loaded yet is left out of this pass; the load is requested
        // here and the image is considered again at the next render.
        if (!texture->IsLoaded()) {
            if (!texture->IsLoadPending())
                texture->RequestAsyncLoad();
            else
                texture->WaitLoadHook();
            continue;
        }
        // Pass 0 takes images with an order of 0 or more, and any other pass takes the negative
        // ones.
        if ((pass == 0) == (image.nOrder >= 0)) m_DrawList.push_back(&image);
    }
    if (m_DrawList.empty()) return;
    m_nDrawCount = uint32_t(m_DrawList.size());

    const float w = float(viewport->m_nWidth), h = float(viewport->m_nHeight);
    const float nearClip = viewport->m_Camera.GetNearClip(), farClip = viewport->m_Camera.GetFarClip();
    const float depth = farClip - nearClip != 0.0f ? 1.0f / (farClip - nearClip) : 0.0f;
    // Maps pixels to clip space with y pointing down and a half-pixel shift: at a width of 800, x
    // = 0.5 lands on -1 and x = 800.5 on 1. Depth goes from 0 at the near plane to 1 at the far
    // plane, so IMAGE_DEPTH has to lie between them. An empty viewport gives zeros instead of
    // divisions by zero.
    const SMatrix4 projection(w > 0.0f ? 2.0f / w : 0.0f, 0, 0, 0,
                              0, h > 0.0f ? -2.0f / h : 0.0f, 0, 0,
                              0, 0, depth, 0,
                              w > 0.0f ? -(w / 2.0f + 0.5f) * 2.0f / w : 0.0f,
                              h > 0.0f ? (h / 2.0f + 0.5f) * 2.0f / h : 0.0f, -nearClip * depth, 1.0f);
    // The pass's transforms and draw state stay with it, away from the UI drawn next.
    const bool pushed = ri->PushState();
    ri->SetTransform(0, SMatrix4());
    ri->SetTransform(1, SMatrix4());
    ri->SetTransform(2, projection);
    ri->SetIndexStream(nullptr);
    // Higher orders are drawn first, so lower ones end up on top. Within an order, equal textures
    // are brought together for batching. Sorting must precede the stream fill, because the draw
    // calls use list positions as vertex offsets.
    std::sort(m_DrawList.begin(), m_DrawList.end(), [](const SImage* a, const SImage* b) {
        if (a->nOrder != b->nOrder) return a->nOrder > b->nOrder;
        return a->nTextureCrc < b->nTextureCrc;
    });
    // FillImage reads this viewport while the stream is being filled, so it is set just for the
    // span of the draw.
    m_pViewport = viewport;
    if (ri->SetDynamicVertexStream(1, this, 0)) {
        size_t i = 0;
        while (i < m_DrawList.size()) {
            size_t end = i + 1;
            while (end < m_DrawList.size() && m_DrawList[end]->pDesc == m_DrawList[i]->pDesc) ++end;
            // Each image's alpha is in its vertex colour.
            ri->ResetDrawState(0, 0, 1, 0, 0, 0);
            if (ri->SetMaterial(m_DrawList[i]->pDesc->pTexture))
                ri->DrawPrimitive(3, int32_t(i * 6), int32_t((end - i) * 2), 0);
            i = end;
        }
    }
    m_pViewport = nullptr;
    if (pushed)
        ri->PopState();
    else
        ri->ResetDrawState(0, 0, 0, 0, 0, 0);
}

void SImageUnit::FillImage(const SImage& image, SImageVertex* out) const
{
    float k = 1.0f;
    SVector3 o = image.Position;
    const float vw = m_pViewport ? float(m_pViewport->m_nWidth) : 0.0f;
    const float vh = m_pViewport ? float(m_pViewport->m_nHeight) : 0.0f;
    if (m_nBaseWidth && m_nBaseHeight && m_pViewport) {
        // The scale follows the height alone, and the scaled base area is centred across the
        // width. With a 1024 x 768 base on a 1920 x 1080 viewport, k is 1.40625 and the area is
        // 1440 wide, so x = 0 lands at 240 and x = 1024 at 1680.
        k = vh / float(m_nBaseHeight);
        o = SVector3(k * image.Position.x - (k * float(m_nBaseWidth) - vw) / 2.0f, k * image.Position.y, IMAGE_DEPTH);
    }
    const STexture* texture = image.pDesc ? image.pDesc->pTexture : nullptr;
    const float w = (texture ? float(texture->GetWidth()) : 0.0f) * image.fScaleX * k;
    const float h = (texture ? float(texture->GetHeight()) : 0.0f) * image.fScaleY * k;
    // Alpha goes into the top byte over white, with the fraction cut off: 0.5 becomes 127.
    const uint32_t color = (uint32_t(int32_t(image.fAlpha * 255.0f)) << 24) | 0xFFFFFFu;
    SVector3 right(w, 0, 0), down(0, h, 0);
    if (image.fRotation != 0.0f) {
        const float c = std::cos(image.fRotation), s = std::sin(image.fRotation);
        SVector3 pivot;
        // The pivot is an offset from the top left corner: 0 is the centre, 2 the top right, 3 the
        // bottom left, 4 the bottom right, and other values the top left itself.
        switch (image.nPivot) {
        case 0: pivot = SVector3(w / 2.0f, h / 2.0f, 0); break;
        case 2: pivot = SVector3(w, 0, 0); break;
        case 3: pivot = SVector3(0, h, 0); break;
        case 4: pivot = SVector3(w, h, 0); break;
        default: break;
        }
        right = Rotate(right, c, s);
        down = Rotate(down, c, s);
        // Shifts the origin so that the pivot stays in place on screen. For a 100 x 50 image
        // turned a quarter about its centre, (50, 25) rotates to (-25, 50), so the origin moves by
        // (75, -25).
        o = o + pivot - Rotate(pivot, c, s);
    }
    SVector3 corners[4];
    float uv[4][2];
    if (image.nType == 0) {
        corners[0] = o;
        corners[1] = o + right;
        corners[2] = o + down;
        corners[3] = o + right + down;
        const float base[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        memcpy(uv, base, sizeof(uv));
    } else {
        const float r = right.Length(), d = down.Length();
        corners[0] = SVector3(0, 0, o.z);
        corners[1] = SVector3(vw, 0, o.z);
        corners[2] = SVector3(0, vh, o.z);
        corners[3] = SVector3(vw, vh, o.z);
        // Other types cover the whole viewport, and the coordinates are chosen so that one copy of
        // the texture starts at o. With r = 200, o.x = 50 and a viewport 800 wide, u runs from
        // -0.25 to 3.75. Rotation can move o here but doesn't turn the texture.
        const float u0 = r > 0.0f ? -o.x / r : 0.0f, v0 = d > 0.0f ? -o.y / d : 0.0f;
        const float u1 = r > 0.0f ? 1.0f + (vw - (r + o.x)) / r : 0.0f;
        const float v1 = d > 0.0f ? 1.0f + (vh - (d + o.y)) / d : 0.0f;
        const float full[4][2] = {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}};
        memcpy(uv, full, sizeof(uv));
    }
    // There is no index stream, so corners 1 and 2 are written twice to form the two triangles.
    static const int order[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; ++i) {
        const int c = order[i];
        out[i] = SImageVertex{corners[c].x, corners[c].y, corners[c].z, color, uv[c][0], uv[c][1]};
    }
}

bool SImageUnit::GetData(void* dst) const
{
    // The count and list come from Render, so a fill outside it, or after an image was destroyed,
    // has nothing to write.
    if (m_nDrawCount == 0 || !dst) return false;
    SImageVertex* out = static_cast<SImageVertex*>(dst);
    for (uint32_t i = 0; i < m_nDrawCount; ++i) FillImage(*m_DrawList[i], out + 6 * i);
    return true;
}

int SImageUnit::GetComponents(SVertexComponent* out) const
{
    // The order and types have to match the layout of SImageVertex as FillImage writes it:
    // position, packed colour, texture coordinates.
    out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
    out[1] = SVertexComponent(VCT_UBYTE4N, VU_COLOR);
    out[2] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD);
    return 3;
}
