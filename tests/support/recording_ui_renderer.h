// A recording IUiRenderer: every call in order with its arguments, what each geometry buffer
// received, and answers a test can set (by default the answers of the engine's renderer).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/graphic/iui_renderer.h"

namespace znvtest {

// Records what UI code asks of its renderer and draws nothing. Overrides pass their name and
// numeric arguments to Add, which appends them to one ordered list; calls that concern a geometry
// buffer may also update that buffer's entry in a map keyed by id. Return values come from public
// fields, so a test sets those before running the code that depends on them. Afterwards it reads
// the sequence through Ops, CallsOf and CountFor, and the state of a buffer through BufferOf.
class RecordingUiRenderer : public IUiRenderer {
public:
    // A double holds every 32-bit integer and every float exactly, so recorded arguments can be
    // compared with == without a tolerance.
    struct Call {
        std::string op;
        std::vector<double> args;  // integers and floats alike, in argument order
        std::string text;          // the texture name of CreateTexture
    };
    struct Transform {
        SVector3 translation, rotation, pivot;
    };
    // What one buffer id received.
    struct Buffer {
        // Filled only while m_bKeepRecords is set. Clearing or destroying the buffer does not
        // empty it, so records from before such a call remain readable.
        std::vector<SUiVertexRecord> records;
        // One entry per transform update, oldest first; the one in force is at the back.
        std::vector<Transform> transforms;
        // Counts AddRenderQueue only; queuing the buffer into a render target through
        // AddRenderTargetQueue leaves it unchanged.
        int queued = 0;
        int cleared = 0;
        int destroyed = 0;
    };

    // Counts its references, starting with the one its owner keeps; never deletes itself.
    int AddRef() override { return ++m_nRefs; }
    int Release() override { return --m_nRefs; }
    int GetRef() const override { return m_nRefs; }

    void SetDeviceLostCallback(SUiDeviceLostFun callback) override
    {
        // The latest callback replaces the earlier one and is not called here. A test fires it
        // itself through the public field, which is null until something registers.
        m_pfnDeviceLost = callback;
        Add("SetDeviceLostCallback", {});
    }
    void SetDisplaySizeCallback(SUiDisplaySizeFun callback) override
    {
        m_pfnDisplaySize = callback;
        Add("SetDisplaySizeCallback", {});
    }
    int32_t CreateTexture(uint32_t handle, const char* name, int32_t flag) override
    {
        // The call is recorded before an answer is chosen, so failed creations show up too. A null
        // name is stored as empty text, and the two look the same in the record.
        Add("CreateTexture", {double(handle), double(flag)}).text = name ? name : "";
        if (!name) return 0;
        // An answer registered for the name wins over the general one. With {"a", 0} in the map
        // and m_nCreateTexture at 1, "a" gets 0 and any other non-null name gets 1.
        auto it = m_CreateTextureAnswers.find(name);
        return it != m_CreateTextureAnswers.end() ? it->second : m_nCreateTexture;
    }
    int32_t TestTransparent(uint32_t handle, int32_t x, int32_t y) override
    {
        Add("TestTransparent", {double(handle), double(x), double(y)});
        return m_nTestTransparent;
    }
    void Reserved7(int32_t value) override { Add("Reserved7", {double(value)}); }
    int32_t CreateAnimRenderTarget(uint32_t handle, int32_t nodeID, const SAnimRenderData* data) override
    {
        Add("CreateAnimRenderTarget", {double(handle), double(nodeID)});
        // Shares one slot with SetAnimRenderData, whichever handle is named, so the later call
        // wins. Null data leaves the previous record in place.
        if (data) m_LastAnimData = *data;
        return 1;
    }
    void SetAnimRenderData(uint32_t handle, const SAnimRenderData* data) override
    {
        Add("SetAnimRenderData", {double(handle)});
        if (data) m_LastAnimData = *data;
    }
    void SetAnimRenderTargetVisible(uint32_t handle, int32_t flag) override
    {
        Add("SetAnimRenderTargetVisible", {double(handle), double(flag)});
    }
    void SetAnimVisibleByID(int32_t id, int32_t flag) override { Add("SetAnimVisibleByID", {double(id), double(flag)}); }
    int32_t CreateEmptyTexture(uint32_t handle, int32_t width, int32_t height, int32_t flag) override
    {
        Add("CreateEmptyTexture", {double(handle), double(width), double(height), double(flag)});
        return m_nCreateEmptyTexture;
    }
    int32_t CreateTextureFromMemory(uint32_t handle, const void*, int32_t width, int32_t height,
                                    int32_t pixelFormat) override
    {
        // The pixel pointer is neither read nor recorded, so a test may pass any pointer.
        Add("CreateTextureFromMemory", {double(handle), double(width), double(height), double(pixelFormat)});
        return m_nCreateTextureFromMemory;
    }
    int32_t CreateSceneNodeHeadTexture(uint32_t handle, int32_t width, int32_t height, int32_t nodeID, int32_t kind,
                                       int32_t placement) override
    {
        Add("CreateSceneNodeHeadTexture",
            {double(handle), double(width), double(height), double(nodeID), double(kind), double(placement)});
        return 1;
    }
    int32_t CreateScenNodeInteractiveTexture(uint32_t handle, int32_t width, int32_t height, int32_t nodeID,
                                             int32_t kind) override
    {
        Add("CreateScenNodeInteractiveTexture", {double(handle), double(width), double(height), double(nodeID),
                                                 double(kind)});
        return 1;
    }
    void DestroyAnimRenderTarget(int32_t nodeID, uint32_t handle) override
    {
        // The node id comes first here, while CreateAnimRenderTarget records the handle first.
        // CountFor looks at the first argument, so it needs the node id for this call and the
        // handle for the creating one.
        Add("DestroyAnimRenderTarget", {double(nodeID), double(handle)});
    }
    void DestorySceneNodeHeadTexture(int32_t nodeID, uint32_t handle) override
    {
        Add("DestorySceneNodeHeadTexture", {double(nodeID), double(handle)});
    }
    void HideSceneNodeHeadTexture(int32_t nodeID, uint32_t handle) override
    {
        Add("HideSceneNodeHeadTexture", {double(nodeID), double(handle)});
    }
    void DestroyTexture(uint32_t handle) override { Add("DestroyTexture", {double(handle)}); }
    void AddRenderQueue(uint32_t bufferID) override
    {
        Add("AddRenderQueue", {double(bufferID)});
        // Indexing the map creates the entry with zero counts when the id is new, so no earlier
        // call for that buffer is required.
        ++m_Buffers[bufferID].queued;
    }
    void AddRenderEffect(uint32_t bufferID, int32_t effectID, float value1, float value2) override
    {
        Add("AddRenderEffect", {double(bufferID), double(effectID), double(value1), double(value2)});
    }
    void RemoveRenderEffect(uint32_t bufferID) override { Add("RemoveRenderEffect", {double(bufferID)}); }
    void BeginAddRenderTargetQueue(uint32_t handle, int32_t offsetX, int32_t offsetY) override
    {
        Add("BeginAddRenderTargetQueue", {double(handle), double(offsetX), double(offsetY)});
    }
    void AddRenderTargetQueue(uint32_t handle, uint32_t bufferID) override
    {
        // The render target's handle is the first argument and the buffer the second, so CountFor
        // finds these calls by handle.
        Add("AddRenderTargetQueue", {double(handle), double(bufferID)});
    }
    void EndAddRenderTargetQueue(uint32_t handle) override { Add("EndAddRenderTargetQueue", {double(handle)}); }
    void ClearRenderQueue() override { Add("ClearRenderQueue", {}); }
    void GetFontTextureSize(uint32_t* size) override
    {
        Add("GetFontTextureSize", {});
        if (size) *size = m_nFontTextureSize;
    }
    void CreateFontTexture(uint32_t handle) override { Add("CreateFontTexture", {double(handle)}); }
    int32_t DrawBatchTexToFont(uint32_t handle, const uint16_t*, int32_t x, int32_t y, int32_t width,
                               int32_t height) override
    {
        // Recorded before the size check, so refused blocks appear in the list as well. A block of
        // 64 by 1 gets the set answer; 65 by 1 or 0 by 8 gets 0 whatever that answer is.
        Add("DrawBatchTexToFont", {double(handle), double(x), double(y), double(width), double(height)});
        // The engine's render thread takes blocks of 1 to 64 texels a side.
        if (width < 1 || width > 64 || height < 1 || height > 64) return 0;
        return m_nDrawBatchTexToFont;
    }
    void Reserved30(int32_t value) override { Add("Reserved30", {double(value)}); }
    void DoRender() override { Add("DoRender", {}); }
    void AddBatchRenderData(const SUiVertexRecord* record) override
    {
        // A null record leaves no trace at all, unlike the other calls taking a pointer, since the
        // arguments logged below are read from it.
        if (!record) return;
        Add("AddBatchRenderData", {double(record->nBufferID), double(record->nCount), double(record->nTexture),
                                   double(record->nGray), double(record->nKind)});
        // With the switch off the call and its five numbers are still logged, but no entry is made
        // for the buffer.
        if (m_bKeepRecords) m_Buffers[record->nBufferID].records.push_back(*record);
    }
    void ClearBatchRenderData(uint32_t bufferID) override
    {
        Add("ClearBatchRenderData", {double(bufferID)});
        // Only the count moves; the records stay so that a test can still see what was added
        // before the clear.
        ++m_Buffers[bufferID].cleared;
    }
    void DestoryGeomeBuffer(uint32_t bufferID) override
    {
        Add("DestoryGeomeBuffer", {double(bufferID)});
        // The entry outlives the buffer. If the id is used again, its counts and records carry on
        // from the old ones.
        ++m_Buffers[bufferID].destroyed;
    }
    void UpdateBatchRenderVerticesTransform(uint32_t bufferID, const SVector3& translation, const SVector3& rotation,
                                            const SVector3& pivot) override
    {
        // Ten arguments: the buffer id at 0, translation at 1 to 3, rotation at 4 to 6 and pivot
        // at 7 to 9. The same vectors are kept unflattened in the buffer's transforms.
        Add("UpdateBatchRenderVerticesTransform", {double(bufferID), translation.x, translation.y, translation.z,
                                                   rotation.x, rotation.y, rotation.z, pivot.x, pivot.y, pivot.z});
        m_Buffers[bufferID].transforms.push_back(Transform{translation, rotation, pivot});
    }
    // Moves the point by minus the translation: enough for tests of who calls it with what.
    void UnprojectPoint(SVector3* point, const SVector3& translation, const SVector3& rotation,
                        const SVector3& pivot) override
    {
        // Logged before the point moves, so the record holds the input. A point (10, 7) with
        // translation (4, 2) is recorded as 10, 7, 4, 2 and comes back as (6, 5); z, rotation and
        // pivot play no part.
        Add("UnprojectPoint", {point ? point->x : 0.0, point ? point->y : 0.0, translation.x, translation.y});
        if (point) {
            point->x -= translation.x;
            point->y -= translation.y;
        }
    }
    void Reserved37() override { Add("Reserved37", {}); }
    void StopMovie(int32_t id) override { Add("StopMovie", {double(id)}); }
    void PlayMovie(int32_t id) override { Add("PlayMovie", {double(id)}); }
    void SetHeadInfoVisible(int32_t flag) override { Add("SetHeadInfoVisible", {double(flag)}); }
    void BegineCreateInteractiveTexture() override { Add("BegineCreateInteractiveTexture", {}); }
    void EndCreateInteractiveTexture() override { Add("EndCreateInteractiveTexture", {}); }
    void SetAnimClipRect(uint32_t handle, const SUiClipRect* rect) override
    {
        // A null rect is recorded as four zeros, which a test cannot tell from a rect whose sides
        // are all 0.
        Add("SetAnimClipRect", {double(handle), rect ? double(rect->left) : 0.0, rect ? double(rect->top) : 0.0,
                                rect ? double(rect->right) : 0.0, rect ? double(rect->bottom) : 0.0});
    }
    void Reserved44(int32_t a, int32_t b) override { Add("Reserved44", {double(a), double(b)}); }
    void AddEffectToHeadInfo(int32_t effectID, int32_t nodeID, int32_t ignored, int32_t x, int32_t y) override
    {
        Add("AddEffectToHeadInfo", {double(effectID), double(nodeID), double(ignored), double(x), double(y)});
    }
    void ClearEffectFromHeadInfo(int32_t nodeID, int32_t ignored) override
    {
        Add("ClearEffectFromHeadInfo", {double(nodeID), double(ignored)});
    }
    void Reserved47(int32_t value) override { Add("Reserved47", {double(value)}); }
    void EnableAnimTextureAutoRotation(uint32_t handle, int32_t flag, float speedX, float speedY,
                                       float speedZ) override
    {
        Add("EnableAnimTextureAutoRotation", {double(handle), double(flag), speedX, speedY, speedZ});
    }
    void SetAnimTextureSceneNodeRot(uint32_t handle, int32_t flag, float angleX, float angleY, float angleZ) override
    {
        Add("SetAnimTextureSceneNodeRot", {double(handle), double(flag), angleX, angleY, angleZ});
    }
    void ChangeAnimTextureSceneNodeRot(uint32_t handle, int32_t flag, float angleX, float angleY, float angleZ,
                                       float duration) override
    {
        Add("ChangeAnimTextureSceneNodeRot", {double(handle), double(flag), angleX, angleY, angleZ, duration});
    }

    // ---- Reading what was recorded ----
    std::vector<std::string> Ops() const
    {
        // Names alone, in call order, which lets a test compare a whole sequence with one expected
        // list.
        std::vector<std::string> out;
        for (const Call& c : m_Calls) out.push_back(c.op);
        return out;
    }
    // Returns copies, so the result stays valid after further calls or after Clear.
    std::vector<Call> CallsOf(const std::string& op) const
    {
        std::vector<Call> out;
        for (const Call& c : m_Calls)
            if (c.op == op) out.push_back(c);
        return out;
    }
    // The name must match in full: counting "CreateTexture" leaves out "CreateTextureFromMemory".
    size_t Count(const std::string& op) const { return CallsOf(op).size(); }
    // The calls of `op` naming `id` as their first argument.
    size_t CountFor(const std::string& op, uint32_t id) const
    {
        size_t n = 0;
        // The check for empty arguments comes before args[0] is read, because calls such as
        // DoRender are recorded without any.
        for (const Call& c : m_Calls)
            if (c.op == op && !c.args.empty() && c.args[0] == double(id)) ++n;
        return n;
    }
    // Not const because asking for an unknown id inserts an empty entry; a test that inspects
    // m_Buffers directly will see that id afterwards. The reference holds until Clear, as
    // inserting into a std::map does not move its other entries.
    const Buffer& BufferOf(uint32_t id) { return m_Buffers[id]; }
    // Forgets calls and buffers only. The set answers, the reference count, the callbacks and
    // m_LastAnimData carry over, so a test can clear after its setup and record just the part it
    // checks.
    void Clear()
    {
        m_Calls.clear();
        m_Buffers.clear();
    }

    // ---- Answers (the engine's own by default) ----
    int32_t m_nCreateTexture = 1;
    std::map<std::string, int32_t> m_CreateTextureAnswers;  // by texture name, before the default
    int32_t m_nCreateEmptyTexture = 1;
    // Zero unlike the other creation answers, so a test that needs this creation to return nonzero
    // must set it.
    int32_t m_nCreateTextureFromMemory = 0;
    int32_t m_nDrawBatchTexToFont = 1;
    int32_t m_nTestTransparent = 1;
    uint32_t m_nFontTextureSize = 1024;
    // Off for long runs that need no vertex copies.
    bool m_bKeepRecords = true;

    // Begins at 1 for the owner. Back at 1 after the tested code finishes means that its AddRef
    // and Release calls balanced.
    int m_nRefs = 1;
    SUiDeviceLostFun m_pfnDeviceLost = nullptr;
    SUiDisplaySizeFun m_pfnDisplaySize = nullptr;
    std::vector<Call> m_Calls;
    std::map<uint32_t, Buffer> m_Buffers;
    // The last model-view record the engine was given, copied as the engine copies it.
    SAnimRenderData m_LastAnimData{};

private:
    Call& Add(const char* op, std::vector<double> args)
    {
        // The argument vector is moved in, while the text starts empty and is filled by the caller
        // where there is one. The returned reference is good only until the next Add, which may
        // reallocate the vector.
        m_Calls.push_back(Call{op, std::move(args), std::string()});
        return m_Calls.back();
    }
};

}  // namespace znvtest
