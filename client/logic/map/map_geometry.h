// A logic map's collision geometry: the map's size in collision cells and the navigation world
// of its template, through which movement, placement, line and path questions are answered.
// Navigation worlds are loaded once per template and shared through the client's navigation
// cache.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/logic_math.h"
#include "engine/core/inavigation.h"
#include "engine/core/object.h"

struct SNpcCollideRecord;

// The logic's geometry interface, as handed to the engine side.
class ILogicGeometry : public IZenvor {
public:
    // Horizontal move query in floats from (x, y, z) by (dx, dy); outputs start as the input.
    virtual int MoveTestF(float x, float y, float z, float dx, float dy, float* outX, float* outY, float* outZ) = 0;
    // The same in three dimensions.
    virtual int MoveTest3DF(float x, float y, float z, float dx, float dy, float dz, float* outX, float* outY,
                            float* outZ) = 0;
    // Spin lock of at most 1000 tries; writes 0 to result and answers 0 whether taken or not.
    virtual int Lock(int32_t* result) = 0;
    virtual void Unlock() = 0;
    // 2 without a navigation world, else 0.
    virtual int CheckNpc(int32_t npcIndex) = 0;

protected:
    ~ILogicGeometry() = default;
};

// Main thread only (the lock and the registration counter are atomic).
class SMapGeometry final : public ILogicGeometry {
public:
    enum { CELL_SIZE = 3200, MAX_CELLS = 2147480448 };

    SMapGeometry() = default;
    SMapGeometry(const SMapGeometry&) = delete;
    SMapGeometry& operator=(const SMapGeometry&) = delete;

    // Binds the template's navigation world (loading it into the cache on first use); true also
    // without a world. False for a missing template row or a size outside 1..MAX_CELLS cells.
    bool Init(int32_t templateId);
    // Unbinds the world; reference count 0.
    void Reset();

    int AddRef() override { return ++m_Ref; }
    // At 0 unbinds the world like Reset.
    int Release() override;
    int GetRef() const override { return m_Ref; }

    int MoveTestF(float x, float y, float z, float dx, float dy, float* outX, float* outY, float* outZ) override;
    int MoveTest3DF(float x, float y, float z, float dx, float dy, float dz, float* outX, float* outY,
                    float* outZ) override;
    int Lock(int32_t* result) override;
    void Unlock() override { m_LockWord.store(0, std::memory_order_release); }
    int CheckNpc(int32_t npcIndex) override;

    INavigation* GetNavigation() const { return m_pNav; }
    int32_t GetCols() const { return m_Cols; }
    int32_t GetRows() const { return m_Rows; }
    int32_t GetTemplateId() const { return m_TemplateId; }
    // Layer mask of the queries: 1 on maps whose flags have bit 13 (or without a template row), else 3.
    int32_t GetLayerMask() const { return m_LayerMask; }

    // The ground under (x, y) from z. False when a height was found (written to height); true
    // when the query failed. Without a world: false, height = z.
    bool GetGroundHeight(const SLogicVectorBase& pos, int32_t& height, SNpcCollideRecord* record = nullptr,
                         int32_t collideMask = 3);
    // A horizontal move by (dx, dy): 1 with the start for a zero move; else the reachable end
    // (the move query's answer). Without a world: 0 and the target.
    int MoveTest2D(int32_t x, int32_t y, int32_t z, int32_t dx, int32_t dy, int32_t& outX, int32_t& outY,
                   int32_t& outZ, SNpcCollideRecord* record = nullptr, int32_t* blocked = nullptr);
    // The same move query between two points; end starts as to.
    int MoveTestTo(const SLogicVectorBase& from, const SLogicVectorBase& to, int32_t length, SLogicVectorBase& end,
                   SNpcCollideRecord* record = nullptr);
    // A sweep by (dx, dy, dz); end starts as (-1, -1, -1). kind: (flags >> 1) & 3, + 4 for flag 8.
    int MoveTest3D(int32_t x, int32_t y, int32_t z, int32_t dx, int32_t dy, int32_t dz, SLogicVectorBase& end,
                   int32_t& kind, SNpcCollideRecord* record = nullptr);
    // The line query: 1 when nothing is hit; 2 without a world.
    int RayTest(const SLogicVectorBase& from, const SLogicVectorBase& to, SLogicVectorBase* hit = nullptr);
    // The ground test of a character at pos: 0 nothing under it (also beyond the world's floor),
    // 1 it rests on something within 32 units below, 2 inside a body, and 2 without a world.
    int RayTest(const SLogicVectorBase& pos, SNpcCollideRecord* record);
    // False with the projected point and its values written when the world answers 0; true
    // otherwise (and without a world), nothing written.
    bool ProjectPos(const SLogicVectorBase& pos, SLogicVectorBase& point, int32_t& a, int32_t& b, int32_t& c);
    // A path from start to the grounded target, at most capacity points; 0 without a world or
    // when the target has no ground; start and target (2 points) when the world finds no path.
    int32_t FindPath(const SLogicVectorBase& start, const SLogicVectorBase& target, SLogicVectorBase* points,
                     int32_t capacity, SNpcCollideRecord* record = nullptr);
    // The named point list of the world between two named points; 0 without a world.
    int32_t QueryNavPath(const char* list, SLogicCameraPoint* points, int32_t capacity, const char* from,
                         const char* to);
    int ShapeCheckShape(int32_t shape, const void* parameters, void* output);
    bool CanSee() const { return true; }

    // Collision registration of a character's record; the counter is process-wide.
    bool RegisterNpc(SNpcCollideRecord* record);
    void UnregisterNpc(SNpcCollideRecord* record);
    void OnNpcMoved(SNpcCollideRecord*) {}

    // The map module's 20 Hz hook (nothing) and 100 Hz lock step.
    void Update() {}
    void LockStep();
    void RequestLock(bool on) { m_LockRequest = on ? 1 : 0; }
    bool IsLockRequested() const { return m_LockRequest != 0; }
    bool IsLocked() const { return m_LockWord.load(std::memory_order_acquire) != 0; }

private:
    bool TryLock();

    int32_t m_Cols = 0;
    int32_t m_Rows = 0;
    int32_t m_LockSpare = 0;
    int32_t m_LockRequest = 0;
    std::atomic<int32_t> m_LockWord{0};
    int32_t m_TemplateId = 0;
    int32_t m_Ref = 0;
    INavigation* m_pNav = nullptr;
    int32_t m_Handle = -1;
    int32_t m_LayerMask = 3;
};
