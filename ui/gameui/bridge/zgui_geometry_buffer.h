// SZGUIGeometryBuffer: a toolkit geometry buffer whose vertices live in the engine. Each append
// is packed at once into 64-vertex records for the engine's UI renderer, keyed by the buffer's
// id; the buffer keeps only its transform, clip, active texture, collected UI effects and the
// images drawn into it. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "zgui/renderer.h"
#include "zgui/res_hook.h"

class IUiRenderer;

namespace ZGUI {

class SZGUIRenderer;

struct SUIEffectData {
    int32_t effect;
    int32_t x, y;
};

class SZGUIGeometryBuffer final : public GeometryBuffer {
public:
    SZGUIGeometryBuffer(SZGUIRenderer* renderer, uint32_t bufferId);
    ~SZGUIGeometryBuffer() override;
    SZGUIGeometryBuffer(const SZGUIGeometryBuffer&) = delete;
    SZGUIGeometryBuffer& operator=(const SZGUIGeometryBuffer&) = delete;

    void draw() override;
    bool setTranslation(const Vector3& v) override;
    Vector3 getTranslation() const override { return m_Translation; }
    bool setRotation(const Vector3& r) override;
    bool setPivot(const Vector3& p) override;
    void setClippingRegion(const Rect& region) override { m_Clip = region; }
    Rect getClippingRegion() const override { return m_Clip; }
    void appendVertex(const Vertex& v) { appendGeometry(&v, 1, 0); }
    void appendGeometry(const Vertex* vbuff, uint vertex_count, int renderFlag) override;
    // The line cut to the clipping region, as a two-vertex line record.
    void appendLine(const Vertex& v1, const Vertex& v2) override;
    void setActiveTexture(Texture* texture, int flag) override;
    Texture* getActiveTexture() const { return m_pActiveTexture; }
    void reset() override;
    void clearUIEffects() override;
    void setScalePivot(const Vector2& p) { m_ScalePivot = p; }
    Vector2 getScalePivot() const override { return m_ScalePivot; }
    void onDetached() override {}
    void setDrawTranslation(const Vector3& v) override { m_DrawTranslation = SVector3(v.d_x, v.d_y, v.d_z); }
    Vector3 getDrawTranslation() const override { return ToolkitVector(m_DrawTranslation); }
    // While the head render flag is set the effect is collected, else the engine gets it.
    int addUIEffect(int effect, float x, float y) override;
    void addImage(const Image* image) override { m_Images.addImage(image); }
    uint getMemoryUsage() const override;
    void updateTransform() override;
    bool place(const Vector3& translation, const Rect& clip) override;
    void clipped() override { m_bClipped = true; }
    bool isClipped() const override { return m_bClipped; }
    // A packed vertex is the engine's own: it is copied into the records as it stands.
    bool takesPackedVertices() const override { return true; }
    void appendPackedGeometry(const PackedVertex* vbuff, uint vertex_count, int renderFlag) override;
    // Every kept call of a redraw, made here without a virtual call each.
    void appendCalls(const DrawCall* calls, size_t count, const Vertex* vertices, const PackedVertex* packed) override;
    void resetAndAppendCalls(const DrawCall* calls, size_t count, const Vertex* vertices, const PackedVertex* packed,
                             bool thenUpdateTransform) override;

    void collectImages(ResHook& hook) const { hook.addImages(m_Images); }
    void setBufferId(uint32_t id) { m_nBufferId = id; }
    uint32_t getBufferId() const { return m_nBufferId; }
    const std::vector<SUIEffectData>& getUIEffects() const { return m_Effects; }
    bool hasGeometry() const { return m_nHasGeometry != 0; }
    bool isTransformDirty() const { return m_nTransformDirty != 0; }
    Vector3 getRotation() const { return ToolkitVector(m_Rotation); }
    Vector3 getPivot() const { return ToolkitVector(m_Pivot); }

    // The process-wide head render flag: set while a window tree renders into a scene-node
    // texture, so that the UI effects met meanwhile are collected for it instead of drawn.
    static void setHeadRender(bool on) { s_bHeadRender = on; }
    static bool isHeadRender() { return s_bHeadRender; }

private:
    IUiRenderer* engine() const;
    bool store(Vector3& field, const Vector3& v);
    bool store(SVector3& field, const Vector3& v);
    static Vector3 ToolkitVector(const SVector3& v) { return Vector3(v.x, v.y, v.z); }

    static bool s_bHeadRender;

    int32_t m_nTransformDirty = 1;
    Texture* m_pActiveTexture = nullptr;
    uint32_t m_nActiveHandle;
    Rect m_Clip;
    Vector3 m_Translation;
    // What the engine's transform call takes, kept in its form: every redraw sends them.
    SVector3 m_Rotation, m_Pivot;
    SZGUIRenderer* m_pRenderer;
    bool m_bClipped = false;
    Vector2 m_ScalePivot;
    SVector3 m_DrawTranslation;
    std::vector<SUIEffectData> m_Effects;
    uint32_t m_nBufferId;
    int32_t m_nHasGeometry = 0;
    ResHook m_Images;
};

}  // namespace ZGUI
