// The SMapSet game logic module (category 127): owns the client map and the movie map, performs
// the client side of a map switch with its script events, keeps the link graph of the maps and
// the extra trap pairs of the route finder, answers map template and instance group questions,
// and computes NPC drop rewards with a seeded draw.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/logic_math.h"
#include "client/core/logic_module.h"
#include "client/logic/player/def_player_rwder.h"

class SLMap;
class SRecordValues;
class SNpc;

// A pair of traps of one map that the route finder may use: walk to the entry trap, go on from
// the exit trap.
struct SMapExtraTrap {
    uint32_t m_EntryTrap;
    uint32_t m_ExitTrap;
    std::string m_Name;
};

// What the map module asks of the parts above it (the local player, cut-scenes, items); each
// may be null. The logic world's "map set hooks".
struct SMapSetUpperHooks {
    // The local player (an SPlayer), or null.
    void* (*LocalPlayer)() = nullptr;
    // Whether the cut-scene manager holds a loaded movie, and unloading it.
    bool (*IsMovieLoaded)() = nullptr;
    void (*UnloadMovie)() = nullptr;
    // The cut-scene manager's direct play of a movie, and its stop.
    void (*PlaySceneMovie)(int32_t movieId) = nullptr;
    void (*StopSceneMovie)() = nullptr;
    // The local player asks the server for the next instance step.
    void (*ReqInstStep)() = nullptr;
    // The player of the pool index is valid and has a character: true with its fatigue.
    bool (*PlayerFacts)(int32_t playerIndex, int32_t& fatigue) = nullptr;
    // Whether the player has done the task.
    bool (*IsTaskProc)(int32_t playerIndex, int32_t taskId) = nullptr;
    // The description item (an SItem) of an item text "%d,%d,%d,%d", or null.
    void* (*DescItem)(const char* text) = nullptr;
    // A category 127 record for the local player's instance chooser.
    void (*InstanceMsg)(const SRecordValues& v) = nullptr;
    // What the instance chooser asks of its player: whether it is valid; whether it may choose
    // (alone, or the team's captain); its map (an SLMap), or null; its task value i; leaving its
    // instance.
    bool (*PlayerValid)(int32_t playerIndex) = nullptr;
    bool (*CanChooseInstance)(int32_t playerIndex) = nullptr;
    SLMap* (*PlayerMap)(int32_t playerIndex) = nullptr;
    int32_t (*PlayerTaskVal)(int32_t playerIndex, int32_t i) = nullptr;
    void (*LeaveInstance)(int32_t playerIndex) = nullptr;
    // The ids of the tasks related to a map, in the task module's order.
    void (*MapRelatedTasks)(int32_t mapId, std::vector<uint32_t>& out) = nullptr;
    // Empties the ranking module's instance-time records.
    void (*ClearInstTimeRecords)() = nullptr;
    // The local player's last dialogue partner, or null.
    SNpc* (*LastDialogPartner)() = nullptr;
};
const SMapSetUpperHooks& SGetMapSetUpperHooks();

// Main thread only.
class SMapSet : public IClientLogicModule {
public:
    enum { GROUP_MAP_MAX = 20 };
    // Codes of BasicChkCanEnter.
    enum : int32_t { ENTER_OK = 0, ENTER_UNCHECKABLE = 1, ENTER_NO_FATIGUE = 0x40, ENTER_PRECOND_TASK = 0x4000 };

    struct SMapExtraInfo {
        uint32_t m_SrcMap;
        int32_t m_X, m_Y, m_Z;
        int32_t m_GroupId;
        int32_t m_SubIdx;
    };

    SMapSet();
    ~SMapSet() override;

    bool Init() override;
    void Unit() override;
    uint32_t GetMemUsed(std::ostringstream& out) override;
    // Records 127 by their sub-ids, decoded by their layouts.
    const SRecordSchema* GetRecordSchema() const override;
    void ProcessRecord(const SRecordValues& v) override;
    void OnExit() override;

    // --- maps ---
    // The map switch; the enter position is not read.
    void ReloadCilent(int32_t templateId, const SLogicVectorBase& pos, int32_t instanceLevel = 0,
                      int32_t instanceMode = 0);
    void ReloadMovie(int32_t templateId);
    void UnloadMovie();
    SLMap* GetClientMap() const;
    SLMap* GetMovieMap() const;
    int32_t GetClientMapIndex() const { return m_ClientMap; }
    int32_t GetMovieMapIndex() const { return m_MovieMap; }
    int32_t FindMapIdx(int32_t templateId) const;
    SLMap* FindMap(int32_t templateId) const;
    void RefreshMapAudio();
    void LocalEfSwitch(const char* name);
    bool ReloadScripts();
    // Where the NPCs of that template stand on the client map; false when unknown.
    bool FindLocalNpcPath(int32_t npcTemplateId, SLogicVectorBase& out) const;
    const SLogicVector* FindLocalNpcPos(int32_t npcTemplateId) const;
    int32_t FindRevivePos(int32_t templateId, const char* name) const;
    int32_t GetRevPosX(int32_t templateId, int32_t reviveId) const;
    int32_t GetRevPosY(int32_t templateId, int32_t reviveId) const;
    int32_t GetRevPosZ(int32_t templateId, int32_t reviveId) const;
    int32_t GetTrapPosX(int32_t templateId, int32_t trap) const;
    int32_t GetTrapPosY(int32_t templateId, int32_t trap) const;
    int32_t GetTrapPosZ(int32_t templateId, int32_t trap) const;
    int32_t GetTrapInstanceGroupId(int32_t templateId, int32_t trap) const;
    int32_t GetTrapStyle(int32_t templateId, int32_t trap) const;
    void AddExtraTrapData(int32_t templateId, uint32_t entryTrap, uint32_t exitTrap, const char* name);
    // The extra traps of the template, or null.
    const std::vector<SMapExtraTrap>* GetExtraTraps(int32_t templateId) const;
    uint32_t GetMapEnterMapId(int32_t templateId) const;
    const char* GetMapEnterDesc(int32_t templateId) const;
    bool GetMapEnterInfo(int32_t templateId, SMapExtraInfo& out) const;
    // The trap that leads from the current map towards the destination (the first found, not
    // the nearest); the current position when already there.
    bool FindMapExitPos(int32_t curMap, const SLogicVectorBase& curPos, int32_t destMap, SLogicVectorBase& out) const;
    // The trap of the first linked map of type 0; remembers that map.
    bool FindOpenMapExitPos(int32_t curMap, const SLogicVectorBase& curPos, int32_t& remembered,
                            SLogicVectorBase& out) const;

    // --- map templates ---
    const char* GetMapName(int32_t t) const;
    const char* GetMapDesc(int32_t t) const;
    int32_t GetMapType(int32_t t) const;
    int32_t GetFatigueCost(int32_t t, int32_t lv) const;
    int32_t GetMapCondRefreshType(int32_t t, int32_t lv) const;
    int32_t GetInstParentTemplateId(int32_t t) const;
    // The description item (an SItem) of drop item i (hero: the hero list), or null.
    void* GetInstRewardItem(int32_t t, int32_t hero, int32_t i) const;
    int32_t GetInstanceMinLv(int32_t) const { return 0; }
    int32_t GetReqPlayerCount(int32_t) const { return 0; }
    int32_t GetRecommendLv(int32_t) const { return 0; }
    int32_t BasicChkCanEnter(int32_t t, int32_t playerIndex, int32_t lv, int32_t mask = 32767) const;

    // --- instance groups ---
    const char* GetInstanceGroupName(int32_t g) const;
    const char* GetInstanceGroupDesc(int32_t g) const;
    const char* GetInstanceGroupImage(int32_t g) const;
    int32_t GetInstacneGroupMapNum(int32_t g) const;
    int32_t GetInstacneGroupMapID(int32_t g) const;
    int32_t GetInstanceGroupMapSubId(int32_t g, int32_t s) const;
    const char* GetInstanceGroupMapSubFlag(int32_t g, int32_t s) const;
    const char* GetInstanceGroupMapSubDesc(int32_t g, int32_t s, int32_t hero) const;
    const char* GetMapSubImage(int32_t g, int32_t s) const;
    int32_t GetInstacneGroupBossID(int32_t g, int32_t s) const;
    int32_t GetInstanceGroupMapSubPriority(int32_t g, int32_t s) const;
    bool ChkIsHeroInst(int32_t g, int32_t s) const;
    bool IsInstanceGroupMapSubLvEnabled(int32_t g, int32_t s, int32_t lv) const;
    int32_t GetGroupMapMaxNum() const { return GROUP_MAP_MAX; }
    int32_t GetInstGroupId(int32_t t) const;
    int32_t GetInstSelId(int32_t t) const;

    // --- rewards ---
    SDefPlayerRwder* GetInstRwder();
    SDefPlayerRwder* GetNpcRwder();
    SDefPlayerRwder* GetResultRwder();
    void CombineNpcRwd() { m_InstRwder.Combine(m_NpcRwder); }
    void CombineResultRwd() { m_InstRwder.Combine(m_ResultRwder); }
    // Drop ids 1..rows of the NPC drop table; seed null draws on the program-wide seed.
    void GetNpcCommonRwd(int32_t dropId, uint32_t* seed, SDefPlayerRwder* rwd);
    // row is the 0-based drop table row.
    void GenItemMultiRwd(int32_t row, SDefPlayerRwder* rwd, uint32_t* seed);
    void GenItemJurgeRwd(int32_t row, SDefPlayerRwder* rwd, uint32_t* seed);
    uint32_t GetRandSeed() const { return m_RandSeed; }
    uint32_t* GetRandPSeed() { return &m_RandSeed; }
    void SetRandSeed(uint32_t seed) { m_RandSeed = seed; }

    // --- time triggers ---
    void TimeTrigger100FPS();
    void TimeTrigger20FPS();
    // The two fast ticks have nothing to do: no lock asked of the client map, no fight on it.
    bool IsLockStepIdle() const;
    bool IsCombatIdle() const;
    void TimeTrigger1FPS();

    // Releasing a pooled map, the client map (with its events) and the reload events.
    static void ReleaseMap(int32_t index);
    void ReleaseClientMap();
    void FireMapReload(int32_t prevTemplateId);
    static bool IsMapReachable(const std::vector<std::map<int32_t, SLogicVector>>& links, int32_t m, int32_t dest,
                               std::set<int32_t>& visited);

private:
    void LoadMapLinks();
    const std::map<int32_t, SLogicVector>* LinksOf(int32_t templateId) const;
    // The script's rule when it has one (true), else false.
    bool CallShareUtility(const char* function, int32_t row, SDefPlayerRwder* rwd, uint32_t* seed);

    uint32_t m_RandSeed = 0;
    int32_t m_ClientMap = -1;
    int32_t m_MovieMap = -1;
    std::vector<std::map<int32_t, SLogicVector>> m_MapLinks;
    std::map<int32_t, std::vector<SMapExtraTrap>> m_ExtraTraps;
    std::map<int32_t, SMapExtraInfo> m_EnterInfo;
    std::map<int32_t, SLogicVector> m_NpcPos;
    SDefPlayerRwder m_InstRwder;
    SDefPlayerRwder m_NpcRwder;
    SDefPlayerRwder m_ResultRwder;
};

