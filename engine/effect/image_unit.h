// SImageUnit: free-standing 2D images on the screen, placed in pixels, layered, rotated about a
// chosen corner, faded and scaled, and animated towards a target over a given time. The unit is
// itself the vertex source of its drawing (six vertices per image).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/interpolation.h"
#include "engine/core/math.h"
#include "engine/core/stream.h"
#include "engine/graphic/graphic_hooks.h"

class STexture;

// Engine thread only; ids that are not present are ignored by every operation.
class SImageUnit : public IImageUnits, public SVertexStream {
public:
    struct SImageDesc {
        uint32_t nUses = 0;
        STexture* pTexture = nullptr;  // one reference
    };
    struct SImage {
        uint32_t nID = 0xFFFFFFFFu;
        uint32_t nTextureCrc = 0xFFFFFFFFu;
        SVector3 Position;
        int32_t nOrder = 0;
        float fRotation = 0.0f;
        float fScaleX = 1.0f, fScaleY = 1.0f;
        uint32_t nPivot = 0;  // 0 centre, 1 top-left, 2 top-right, 3 bottom-left, 4 bottom-right
        float fAlpha = 1.0f;
        SImageDesc* pDesc = nullptr;
        uint32_t bPaused = 0;
        uint32_t nType = 0;  // 0 a quad of the image's size, else the whole viewport
        SQuadraticInterpolation<SVector3> PosAnim;
        SQuadraticInterpolation<float> RotAnim;
        SQuadraticInterpolation<float> AlphaAnim;
        SQuadraticInterpolation<SVector2> ScaleAnim;
    };
    // Vertex of the drawing: position, colour (alpha in the top byte over white), texture u, v.
    struct SImageVertex {
        float x, y, z;
        uint32_t nColor;
        float u, v;
    };
    static_assert(sizeof(SImageVertex) == 24, "image vertex is 24 bytes");

    SImageUnit();
    ~SImageUnit() override;
    SImageUnit(const SImageUnit&) = delete;
    SImageUnit& operator=(const SImageUnit&) = delete;

    // ---- Facade operations (times in milliseconds, positions in screen pixels) ----
    void CreateImageUnit(int32_t id, const char* texture) override;
    void DestoryImageUnit(int32_t id) override;
    // word1 is the order; word2 is not read.
    void SetImageUnitPos(int32_t id, int32_t x, int32_t y, int32_t order, int32_t word2) override;
    // x, y, a word that is not read, duration, ease flag.
    void ChangeImageUnitPos(int32_t id, int32_t x, int32_t y, int32_t word, int32_t timeMs, int32_t ease) override;
    void SetImageUnitType(int32_t id, int32_t type) override;
    void SetImageUnitRot(int32_t id, float radians) override;
    void ChangeImageUnitRot(int32_t id, float radians, int32_t timeMs) override;
    void SetImageUnitAlpha(int32_t id, float alpha) override;
    void ChangeImageUnitAlpha(int32_t id, float alpha, int32_t timeMs) override;
    void SetImageUnitScale(int32_t id, float sx, float sy) override;
    void ChangeImageUnitScale(int32_t id, float sx, float sy, int32_t timeMs) override;
    void SetImageUnitPivot(int32_t id, int32_t pivot) override;
    void SeekImageUnitImage(int32_t id, int32_t timeMs) override;
    void PauseImageUnit(int32_t id, int32_t flag) override;
    void SetBaseCoordinate(int32_t width, int32_t height) override;
    void Update(float dt) override;
    // Pass 0 draws the images of order >= 0, pass 1 those below 0.
    void Render(IRenderInterface* ri, SViewport* viewport, int32_t pass) override;
    // Units move, turn, fade and play their frames: any unit shown counts.
    bool IsAnimating() const override { return !m_Images.empty(); }
    void Clear();

    const SImage* FindImage(int32_t id) const;
    size_t GetTextureCount() const { return m_Textures.size(); }
    // Images in the draw list of the latest render, in drawing order.
    const std::vector<SImage*>& GetDrawList() const { return m_DrawList; }
    uint32_t GetDrawCount() const { return m_nDrawCount; }
    // The unit as a vertex source draws for this viewport (null outside a render).
    void SetCurrentViewport(SViewport* viewport) { m_pViewport = viewport; }

    // ---- SVertexStream ----
    uint64_t GetCacheID() const override { return m_nCacheID; }
    uint32_t GetCacheRevision() const override { return m_nRevision; }
    uint32_t GetStride() const override { return sizeof(SImageVertex); }
    uint32_t GetDataSize() const override { return sizeof(SImageVertex) * GetCount(); }
    uint32_t GetCount() const override { return 6 * m_nDrawCount; }
    bool IsDynamic() const override { return false; }
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override;

private:
    SImage* Find(int32_t id);
    static void Advance(SImage& image, float t);
    // Six vertices of one image.
    void FillImage(const SImage& image, SImageVertex* out) const;

    std::map<uint32_t, SImageDesc> m_Textures;
    std::map<uint32_t, SImage> m_Images;
    std::vector<SImage*> m_DrawList;
    uint32_t m_nDrawCount = 0;
    uint32_t m_nBaseWidth = 0;
    uint32_t m_nBaseHeight = 0;
    SViewport* m_pViewport = nullptr;
    uint32_t m_nRevision = 1;
    uint64_t m_nCacheID;
};
