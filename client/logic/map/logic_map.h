// SLMap: one loaded map as the game logic sees it. Its region grid holds every character,
// missile and ground object standing on it; it embeds the map's collision geometry, trap
// checker, spawner and turn-combat environment. Maps live in a fixed pool and are addressed by
// pool index everywhere.
#pragma once

#include <cstdint>

#include "base/logic_math.h"
#include "base/mempool.h"
#include "client/logic/map/map_geometry.h"
#include "client/logic/map/map_spawner.h"
#include "client/logic/map/map_trap.h"
#include "client/logic/combat/combat_mgr.h"

class SNpc;
class INpcMapLink;

enum { MAP_REGION_SIZE = 40960, MAP_MAX_REGIONS = 64, MAP_REGION_DIRS = 8, LMAP_POOL_ELEMENTS = 8,
       LMAP_USER_DATA = 15, LMAP_CHAR_DATA = 4, LMAP_TEXT_LEN = 256, LMAP_BATTLE_TEMPLATE = 175 };

// Map flag bits the program tests.
enum : uint32_t {
    LMAP_FLAG_NO_USER_REVIVE = 4,
    LMAP_FLAG_NO_LEAVE = 16,
    LMAP_FLAG_REPLAY = 256,
    LMAP_FLAG_NO_CREATURE = 1024,
    LMAP_FLAG_NO_COLLISION = 8192,
    LMAP_FLAG_SHOW_PLAYERS = 16384,
};

// A list of pool indices in order of entry, with cursors that survive removals: unlinking the
// node a cursor stands on moves that cursor to the next node.
class SMapIndexList {
public:
    struct Node {
        Node* m_Next;
        Node* m_Prev;
        int32_t m_Index;
    };
    enum { MAX_CURSORS = 4 };

    SMapIndexList() = default;
    ~SMapIndexList() { Clear(); }
    SMapIndexList(const SMapIndexList&) = delete;
    SMapIndexList& operator=(const SMapIndexList&) = delete;

    void Append(int32_t index);
    // Unlinks the first node of the index; false when it is not in the list.
    bool Remove(int32_t index);
    void Clear();
    bool Empty() const { return m_Head == nullptr; }
    const Node* First() const { return m_Head; }

    // Cursor c (0..MAX_CURSORS-1): rewinds to the first node; Next returns the index under the
    // cursor and advances, or -1 at the end.
    void Rewind(int c) { m_Cursors[c] = m_Head; }
    void ToEnd(int c) { m_Cursors[c] = nullptr; }
    int32_t Next(int c);

private:
    Node* m_Head = nullptr;
    Node* m_Tail = nullptr;
    Node* m_Cursors[MAX_CURSORS] = {};
};

// One square of a map's grid, from the process-wide region pool.
class SMapRegion {
public:
    enum { CURSOR_CLEAR = 0, CURSOR_WALK = 1, CURSOR_SPARE = 2, CURSOR_NAME = 3 };

    int32_t GetMapIndex() const { return m_MapIndex; }
    int32_t GetIndex() const { return m_Index; }
    void GetColRow(int32_t& col, int32_t& row) const
    {
        col = m_Col;
        row = m_Row;
    }
    // Neighbour index in direction 0..7 (-1 outside the grid).
    int32_t GetNeighbour(int32_t dir) const { return dir >= 0 && dir < MAP_REGION_DIRS ? m_Neighbours[dir] : -1; }
    // The walk used by missile hit tests: the next live character, or null at the end.
    void RestartNpcWalk() { m_Npcs.Rewind(CURSOR_WALK); }
    SNpc* NextNpc();
    SMapIndexList& Npcs() { return m_Npcs; }
    SMapIndexList& Objs() { return m_Objs; }
    SMapIndexList& Missles() { return m_Missles; }

private:
    friend class SLMap;
    int32_t m_MapIndex = -1;
    int32_t m_Col = -1;
    int32_t m_Row = -1;
    int32_t m_Index = -1;
    int32_t m_Neighbours[MAP_REGION_DIRS] = {-1, -1, -1, -1, -1, -1, -1, -1};
    SMapIndexList m_Npcs;
    SMapIndexList m_Objs;
    SMapIndexList m_Missles;
};

// Main thread only.
class SLMap {
public:
    SLMap();
    ~SLMap();
    SLMap(const SLMap&) = delete;
    SLMap& operator=(const SLMap&) = delete;

    // False (leaving no region taken and the map not live) when the combat environment cannot
    // start, the template row is missing, the grid needs more than 64 regions, the region pool
    // runs out or the geometry cannot start.
    bool Init(int32_t mapIndex, int32_t templateId, int32_t instanceLevel, int32_t instanceMode);
    void Uninit();
    // Tick count + 1, then one spawner step (once a second for the client map).
    void Update();
    void UpdateSpawner() { m_Spawner.Update(); }
    void UpdateCombat() { m_Combat.Update(); }

    bool IsValid() const { return m_TemplateId != 0; }
    int32_t GetMapIndex() const { return m_MapIndex; }
    int32_t GetTemplateID() const { return m_TemplateId; }
    int32_t GetTickCount() const { return m_TickCount; }
    int32_t GetInstanceLv() const { return m_InstanceLevel; }
    int32_t GetInstanceMode() const { return m_InstanceMode; }
    int32_t GetInstanceId() const { return m_InstanceId; }
    void SetInstanceId(int32_t id) { m_InstanceId = id; }
    uint32_t GetSpecialFlags() const { return m_Flags; }
    // Stores changed flags and raises "OnMapEvent.OnSpecialFlagsChg"; equal flags change nothing.
    void SetSpecialFlags(uint32_t flags);
    bool HaveSpecialFlagBit(uint32_t mask) const { return (m_Flags & mask) != 0; }
    bool TestFlag14() const { return HaveSpecialFlagBit(LMAP_FLAG_SHOW_PLAYERS); }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetCols() const { return m_Cols; }
    int32_t GetRows() const { return m_Rows; }
    int32_t GetRegionCount() const { return m_Count; }

    // Template columns (-1 and "" without a row).
    const char* GetName() const;
    const char* GetResName() const;
    int32_t GetType() const;
    bool IsInstance() const;
    bool IsCate(int32_t cate) const;
    int32_t GetMapActivityId() const;
    int32_t GetUserReviveDetail() const;
    int32_t GetSkillLimitCate(int32_t i) const;
    int32_t GetItemLimitCate(int32_t i) const;
    int32_t GetParentTemplateId() const;
    // The number of leading positive values of map_instance_fight_0..4.
    int32_t GetCombatCnt() const;
    bool IsBattle() const { return m_TemplateId == LMAP_BATTLE_TEMPLATE; }
    bool IsGamingInstance() const;
    bool CanReplay() const { return IsGamingInstance() && HaveSpecialFlagBit(LMAP_FLAG_REPLAY); }
    bool IsUserReviveForbidden() const;
    bool CanRoll() const;
    bool CanUseCreature() const { return !HaveSpecialFlagBit(LMAP_FLAG_NO_CREATURE); }
    int32_t GetCollideMask() const { return 0; }

    // Script data: 15 numbers and 4 texts of at most 255 characters.
    int32_t GetUserData(int32_t i) const;
    void SetUserData(int32_t i, int32_t v);
    void ModUserData(int32_t i, int32_t delta);
    const char* GetCharData(int32_t i) const;
    void SetCharData(int32_t i, const char* text);
    const char* GetOwnerName() const { return m_OwnerName; }
    void SetOwnerName(const char* name);
    int32_t GetCurGameStep() const { return m_GameStep; }
    // Only on a gaming instance.
    void SetCurGameStep(int32_t step);
    bool IsGameEnd() const { return m_GameEnd != 0; }
    bool IsBossDead() const { return m_BossDead != 0; }
    // Sets the boss-dead flag and raises "OnMapEvent.OnBossDead" (null changes nothing).
    void OnBossDead(SNpc* npc);
    void ToClose() {}
    // Cut-scene and sound of scripts: the movie plays as the cut-scene manager's direct play;
    // the sound through the local control with the remaining arguments 0.
    void PlaySceneMovie(int32_t movieId);
    void StopSceneMovie();
    void PlayAudio(int32_t a, int32_t b);
    void StopAudio(int32_t a);
    // Only on a gaming instance: the local player's character goes to the step's revive point (1
    // for step 0, else the revive table's combat position of step - 1); nothing without it.
    void TransLocalPlayerToStepPos();
    // a is handed to the character creation, b is the level (below 1: the point's own).
    void EnableSpawn(const char* name, bool enable, float a = -1.0f, float b = -1.0f)
    {
        m_Spawner.EnableSpawn(name, enable, static_cast<int32_t>(a), static_cast<int32_t>(b));
    }
    void OnSpawnNpcGone(int32_t spawnIndex) { m_Spawner.OnSpawnGone(spawnIndex); }
    bool CanSpawn() const { return true; }
    // Revive point n (1-based) of the map's revive table; false without one, for n out of range
    // or a negative coordinate.
    bool GetRevivePos(int32_t n, SLogicVectorBase& out) const;

    // The region grid.
    void CalcRegionCoord(const SLogicVectorBase& pos, int32_t& col, int32_t& row) const;
    // Answers the column; index -1 outside the grid.
    int32_t CalcRegionIndex(const SLogicVectorBase& pos, int32_t& index) const;
    SMapRegion* GetRegion(int32_t i) const { return i >= 0 && i < m_Count ? m_Regions[i] : nullptr; }
    SMapRegion* GetNeighbourRegion(int32_t i, int32_t dir) const;
    // The region of pos first, then the neighbours whose border lies within distance; at most
    // capacity entries. 0 for no list, capacity < 1 or a position without a region.
    int32_t GetNearRegions(const SLogicVectorBase& pos, int32_t* list, int32_t capacity, int32_t distance) const;
    bool IsPosInMap(const SLogicVectorBase& pos) const;

    // Membership by pool index.
    bool AddNpc(SNpc* npc, const SLogicVectorBase& pos);
    void RemoveNpc(SNpc* npc);
    // Only with a local player: shows every character but the player's own and those of type 4,
    // or hides them except the player's last dialogue partner.
    void ShowNpcsForDialog(int32_t show);
    void ChgNpcRegion(SNpc* npc, int32_t from, int32_t to);
    // Missiles and ground objects keep their own map and region fields: these answer the
    // region index (-1 when refused).
    int32_t AddMissle(int32_t missleIndex, const SLogicVectorBase& pos);
    bool RemoveMissle(int32_t missleIndex, int32_t regionIndex);
    bool ChgMissleRegion(int32_t missleIndex, int32_t from, int32_t to);
    int32_t AddObj(int32_t objIndex, const SLogicVectorBase& pos);
    bool RemoveObj(int32_t objIndex, int32_t regionIndex);

    // Where a character placed at pos ends up.
    bool FindStandPos(SNpc* npc, const SLogicVectorBase& pos, SLogicVectorBase& out);
    // out = pos with the ground height; the geometry's answer (false: a height was found).
    bool SnapToGround(const SLogicVectorBase& pos, SLogicVectorBase& out, SNpcCollideRecord* record = nullptr);
    SNpc* FindNpcById(int32_t id) const;
    SNpc* FindNpcByTemplateId(int32_t templateId, const char* text = nullptr) const;
    void RestartIterNpc();
    // The next live character (named so, when name is not empty), or null past the last region.
    SNpc* IterNpc(const char* name);
    void SetAllNpcVisible(bool show);

    // Traps: the move of a character; leaves its trap and enters the new one.
    void CheckNpcTrap(SNpc* npc, const SLogicVectorBase& from, const SLogicVectorBase& to, bool walk);
    void OnNpcEnterTrap(SNpc* npc, int32_t trapId);
    void OnNpcLeaveTrap(SNpc* npc, int32_t trapId);

    SMapGeometry& GetGeometry() { return m_Geometry; }
    SMapTrapChecker& GetTrapChecker() { return m_TrapChecker; }
    SMapSpawner& GetSpawner() { return m_Spawner; }
    SCombatMgr& GetCombatMgr() { return m_Combat; }

    // Packed positions of the server's character messages: 17-bit x and y, then a 14-bit (six
    // bytes) or 6-bit (five bytes) extra value.
    static void UnpackPos(const uint8_t* bytes, int32_t& x, int32_t& y, int32_t& extra);
    static void UnpackPos5(const uint8_t* bytes, int32_t& x, int32_t& y, int32_t& extra);

private:
    void ReleaseRegions();
    void ClearRegion(SMapRegion* region);
    void OnNpcLeaving(SNpc* npc);

    int32_t m_MapIndex = -1;
    int32_t m_TemplateId = 0;
    int32_t m_TickCount = 0;
    int32_t m_InstanceLevel = 0;
    int32_t m_InstanceMode = 0;
    uint32_t m_Flags = 0;
    SMapRegion* m_Regions[MAP_MAX_REGIONS] = {};
    int32_t m_Cols = 0;
    int32_t m_Rows = 0;
    int32_t m_Count = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_InstanceId = 0;
    int32_t m_IterCursor = -1;
    int32_t m_UserData[LMAP_USER_DATA] = {};
    char m_CharData[LMAP_CHAR_DATA][LMAP_TEXT_LEN] = {};
    SMapGeometry m_Geometry;
    SMapTrapChecker m_TrapChecker;
    SMapSpawner m_Spawner;
    int32_t m_GameStep = 0;
    SCombatMgr m_Combat;
    int32_t m_GameEnd = 0;
    int32_t m_BossDead = 0;
    char m_OwnerName[LMAP_TEXT_LEN] = {};
};

// The map pool (LMAP_POOL_ELEMENTS maps) and the region pool, made in the client's global data
// step.
bool SCreateLMapPool();
SMtFLArray<SLMap>* SGetLMapPool();
void SDestroyLMapPool();
// The maps' link for the characters, for the logic world's table; without the pool it finds no map.
INpcMapLink* SLogicNpcMapLink();
// The map in use under the pool index, or null.
SLMap* SGetLMap(int32_t index);
