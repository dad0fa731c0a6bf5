// ZGUI::SBillBoard: UI window trees rendered into textures that the engine shows at scene nodes:
// a head texture and a bubble per node, kept up to date by their updates, and interactive
// textures rendered once into a pool of 50. A tree rendered this way is no longer drawn on the
// screen. Its geometry buffers take engine ids from the engine's UI renderer like every other
// buffer. A process-wide singleton; the UI manager releases it before the UI system goes. Main
// thread only.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "zgui/res_hook.h"

namespace ZGUI {

class GeometryBuffer;
class Texture;
class Window;

class SBillBoard {
public:
    struct SBufferIDInfo {
        uint32_t id;
        uint32_t used;
    };
    typedef std::map<const GeometryBuffer*, SBufferIDInfo> BufferIDMap;

    struct STextureInfo {
        Texture* texture = nullptr;
        uint32_t headValue = 0;
        uint32_t width = 0, height = 0;
        ResHook hook;
        BufferIDMap bufferIds;

        STextureInfo() = default;
        // The hook is never copied: a copy starts with an empty one, an assignment keeps its own.
        STextureInfo(const STextureInfo& o)
            : texture(o.texture), headValue(o.headValue), width(o.width), height(o.height), bufferIds(o.bufferIds)
        {
        }
        STextureInfo& operator=(const STextureInfo& o)
        {
            texture = o.texture;
            headValue = o.headValue;
            width = o.width;
            height = o.height;
            bufferIds = o.bufferIds;
            return *this;
        }
    };

    enum { POOL_SIZE = 50 };

    static SBillBoard& Instance();

    void UpdateSceneNode(uint32_t id, Window* window, int32_t parameter = 0, uint32_t value = 0, uint32_t width = 0,
                         uint32_t height = 0);
    void UpdateBubble(uint32_t id, Window* window, int32_t parameter);
    void CreateSceneNodeInteractive(uint32_t id, Window* window, int32_t kind = 0, uint32_t width = 0,
                                    uint32_t height = 0);
    void BeginScendNodeInteractive();
    void EndSceneNodeInteractive();
    void HideSceneNode(uint32_t id);
    void DestorySceneNode(uint32_t id);
    void DestoryBubble(uint32_t id);
    // Every head texture, then every bubble.
    void Release();
    void ReleaseTexturePool();
    void SetBillBoardEnabled(uint32_t flag);
    // Tests: back to the state of a fresh process (counters, switch, pool cursor). Release the
    // entries and the pool first while the renderer still exists.
    void ResetForTests();
    bool IsBillBoardEnabled() const { return m_Enabled; }
    uint32_t GetCreatedCount() const { return m_CreatedCount; }
    uint32_t GetDestoriedCount() const { return m_DestroyedCount; }

    // For tests and tools: the entries as they stand.
    const std::map<uint32_t, STextureInfo>& GetHeadTextures() const { return m_HeadTextures; }
    const std::map<uint32_t, STextureInfo>& GetBubbles() const { return m_Bubbles; }
    size_t GetPoolSize() const { return m_Pool.size(); }

private:
    SBillBoard();
    SBillBoard(const SBillBoard&) = delete;
    SBillBoard& operator=(const SBillBoard&) = delete;

    void FillPool();
    void MakeEntry(uint32_t id, Window* window, int32_t kind, int32_t parameter, uint32_t width, uint32_t height,
                   STextureInfo& entry);
    void DestroyEntry(uint32_t id, STextureInfo& entry);
    void RenderEntry(uint32_t id, Window* window, STextureInfo& entry, bool fresh);
    void AssignIds(Window* window, BufferIDMap& ids, bool fresh);
    bool Queue(uint32_t id, Window* window, uint32_t handle, ResHook* hook);

    std::vector<Texture*> m_Pool;
    std::map<uint32_t, STextureInfo> m_HeadTextures;
    std::map<uint32_t, STextureInfo> m_Bubbles;
    uint32_t m_NextPool = 0;
    bool m_Enabled = true;
    uint32_t m_CreatedCount = 0;
    uint32_t m_DestroyedCount = 0;
};

}  // namespace ZGUI
