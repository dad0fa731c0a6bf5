// SNavigation: the navigation and collision world of one map (world box, flat floor, collision
// octree, waypoint graph, camera point lists), shared per map name.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/inavigation.h"
#include "engine/core/math.h"

class SArchive;
struct SNavOctreeNode;

// A map object's collision data as the map hands it over.
struct SCollisionData {
    int32_t shape = 0;  // 0 box, 1 sphere, others never collide
    uint32_t words[5] = {0, 0, 0, 0, 0};
    float boxCentreX = 0, boxBaseY = 0, boxCentreZ = 0, boxWidth = 0, boxHeight = 0, boxDepth = 0;
    float sphereX = 0, sphereY = 0, sphereZ = 0, sphereRadius = 0;
};

struct SCollisionDesc {
    int32_t shape = 0;
    uint32_t words[5] = {0, 0, 0, 0, 0};
    SBox box;
    SSphere sphere;
};

struct SCollisionNode {
    SCollisionDesc desc;
    uint32_t word = 0;
    uint32_t stamp = 0;
    int32_t id = 0;
    int32_t value = 0;
    SNavOctreeNode* node = nullptr;
};

struct SNavOctreeNode {
    std::unique_ptr<SNavOctreeNode[]> children;
    std::vector<SCollisionNode*> items;
    uint32_t count = 0;
    SNavOctreeNode* parent = nullptr;
};

// The chosen hit of a line check; node is null for the floor.
struct SNavCheckResult {
    const SCollisionNode* node = nullptr;
    SVector3 point;
    float distance = 0.0f;
};

class SNavigation final : public INavigation {
public:
    enum { NOT_CONNECTED = 99999999, VERSION_CAMERA_LISTS = 305, VERSION_POINT_NAMES = 315 };
    static constexpr float ROOT_HALF = 262144.0f;

    // Navigation cache: an existing world gains a reference; null for a null name.
    static SNavigation* GetOrCreate(const char* mapName);
    static size_t CacheSize();

    int AddRef() override;
    int Release() override;
    int GetRef() const override { return m_nRef.load(std::memory_order_acquire); }

    int GetGroundHeight(int32_t x, int32_t y, int32_t fromHeight, SNavResult* outPoint, int32_t* outHeight) override;
    int FindPath(const SLogicVectorBase& start, const SLogicVectorBase& end, SLogicVectorBase* outPoints,
                 int32_t* outCount) override;
    int GetReachablePoint(int32_t fromX, int32_t fromY, int32_t fromHeight, int32_t toX, int32_t toY,
                          SLogicVectorF* out) override;
    int TryMove(const SLogicVectorBase& start, int32_t targetX, int32_t targetY, float maxDistance,
                SNavResult* out) override;
    int LineCheck2D(const SLogicVectorBase& from, const SLogicVectorBase& to, SNavResult* out) override;
    int LineCheckFloat(const SLogicVectorF& from, const SLogicVectorF& to, SLogicVectorF* out) override;
    int LineCheck(const SLogicVectorBase& from, const SLogicVectorBase& to, SLogicVectorBase* out) override;
    int ShapeCheckShape(int32_t, const void*, void*) override { return 0; }
    int CheckPosition(const SLogicVectorBase& position, SNavResult* out) override;
    void Reserved12(SLogicVectorBase* out) override;
    int GetMapSize(SLogicVectorBase* out) override;
    int EngineToLogic(SLogicVectorBase* out, const SVector3& engine) override;
    int EngineToLogicF(SLogicVectorF* out, const SVector3& engine) override;
    int LogicToEngine(SVector3* out, const SLogicVectorBase& logic) override;
    int LogicToEngineF(SVector3* out, const SLogicVectorF& logic) override;
    int GetCameraPoints(const char* listName, SLogicCameraPoint* outPoints, int32_t* outCount, int32_t maxCount,
                        const char* fromName, const char* toName) override;

    // Reads a ".Nav" file (two leading words, then the body); false when it cannot be opened or
    // is damaged (the defaults stay).
    bool Load(const char* path);
    bool Read(SArchive& archive);
    // The body without the two leading words.
    void Write(SArchive& archive) const;
    void SetReady(bool ready);
    // Gives the world an empty collision table when it has none, so that a map without collision
    // objects still answers its queries once ready.
    void EnsureCollisionTable();
    bool AddCollisionObject(int32_t id, const SCollisionData& data, int32_t value);
    bool PointCollision(const SVector3& engine, int32_t excludedId);
    // The body that holds an engine point, other than the excluded one; null for none.
    const SCollisionNode* BodyAt(const SVector3& engine, int32_t excludedId);
    bool LineCheckEngine(const SVector3& from, const SVector3& to, int32_t excludedId, SNavCheckResult* out);

    void SetFloor(const SVector3& centre, float halfX, float halfZ);
    void SetBoundsMode(uint32_t mode) { m_nBoundsMode = mode; }
    void SetWaypoints(const std::vector<SVector3>& points, const std::vector<std::vector<uint32_t>>& distances);
    void SetCameraList(const char* name, const std::vector<SLogicCameraPoint>& points);
    const SNavOctreeNode* GetRoot() const { return m_pRoot.get(); }
    size_t GetCollisionCount() const { return m_Objects.size(); }
    const std::string& GetName() const { return m_strName; }

private:
    SNavigation() = default;
    ~SNavigation();

    bool Usable() const { return m_pRoot && m_bReady; }
    SVector3 ToEngine(float x, float y, float h) const;
    SLogicVectorF ToLogicF(const SVector3& e) const;
    SLogicVectorBase ToLogic(const SVector3& e) const;
    bool LineCheckLocked(const SVector3& from, const SVector3& to, int32_t excludedId, SNavCheckResult* out);
    int TryMoveLocked(const SLogicVectorBase& start, int32_t tx, int32_t ty, float maxDistance, SNavResult* out);
    void RemoveObject(int32_t id);
    void InsertItem(SNavOctreeNode* node, SCollisionNode* item, const SVector3& centre, float half);
    // Whether an engine point lies over the base floor's rectangle (its edges included).
    bool OnFloor(const SVector3& p) const;
    void ClampToFloor(SVector3& p) const;

    mutable std::recursive_mutex m_Lock;
    uint32_t m_nStamp = 0;
    std::map<int32_t, std::unique_ptr<SCollisionNode>> m_Objects;
    std::unique_ptr<SNavOctreeNode> m_pRoot;
    SVector3 m_BoxMin = SVector3(-5000, -5000, -5000);
    SVector3 m_BoxMax = SVector3(5000, 5000, 5000);
    uint32_t m_nBoundsMode = 1;
    int32_t m_bReady = 0;
    std::string m_strName;
    std::atomic<int32_t> m_nRef{0};
    SVector3 m_FloorCentre;
    float m_fFloorHalfX = 5000.0f, m_fFloorHalfZ = 5000.0f;
    std::map<uint32_t, std::vector<SLogicCameraPoint>> m_CameraLists;
    std::vector<SVector3> m_Waypoints;
    std::vector<std::vector<uint32_t>> m_Distances;
};
