// The turn-combat environment each logic map embeds: two sides of fighters, the per-round
// action queue, the seeded random numbers every client draws alike, the result, the server's
// combat messages and the script hooks of "SCombatEnv".
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "base/logic_math.h"
#include "base/mempool.h"
#include "client/logic/player/def_player_rwder.h"

class SCombatArranger;
class SCombatUnit;
class SLMap;
class SNpc;
class SPlayer;
class SRecordValues;

// Main thread only. Embedded in its map by value and never copied.
class SCombatMgr {
public:
    enum {
        STATE_IDLE = 0,
        STATE_GENERATED = 1,
        STATE_PRESCENE = 2,
        STATE_PLAYING = 4,
        STATE_END_WAITING = 5,
        STATE_FINISHED = 6,
    };
    enum { MAX_UNITS = 512, UTIL_ARRANGERS = 3, FOCUS_TEMPLATE = 348 };
    // instfight.txt columns the combat reads.
    enum {
        IFC_SHOWTIMETYPE = 4,
        IFC_MUSIC = 5,
        IFC_MAP_SPAWN = 15,
        IFC_CENTER = 16,
        IFC_ENEMY_TEMPLATE = 19,
        IFC_EXCHANGE = 20,
        IFC_ON_RP_ENTER = 60,
        IFC_OFF_RP_ENTER = 61,
        IFC_MAX_ROUND = 90,
        IFC_UI_SHOW = 91,
        IFC_ARRANGE_TYPE = 92,
        IFC_UI_ENDTYPE = 93,
        IFC_RUNTIME_ARRANGE = 94,
        IFC_CAMERA_SCALE = 95,
        IFC_SPECIAL_FLAG = 96,
        IFC_SPECIAL_EF = 97,
        IFC_FIGHT_CATE = 98,
        IFC_EQUAL_RULE = 99,
        IFC_CANJUMP_FUNC = 100,
        IFC_TIMEOUT_RESULTTYPE = 101,
        IFC_TIMEOUT_USERFUNC = 102,
    };

    // One side: fighters by their character's id, ascending id is the order everywhere.
    using SSide = std::map<uint32_t, SCombatUnit*>;

    // An entry of the action queue: lower action value first, ties by the fight's equal rule.
    struct SCombatQueueElem {
        SCombatUnit* m_Unit = nullptr;
        bool operator<(const SCombatQueueElem& other) const;
    };
    // The same order on the initial action values (the tie-break of a new round).
    struct SCombatOrgQueueElem {
        SCombatUnit* m_Unit = nullptr;
        bool operator<(const SCombatOrgQueueElem& other) const;
    };

    SCombatMgr();
    ~SCombatMgr();
    SCombatMgr(const SCombatMgr&) = delete;
    SCombatMgr& operator=(const SCombatMgr&) = delete;

    // --- life cycle with the owning map ---
    // The map's reset of its manager: everything cleared, the parent map noted, the focus
    // character created. False on failure.
    bool Init(int32_t parentMapIndex);
    // The owning map is torn down (after Stop): unloads again and destroys the focus character.
    void Reset();
    // One tick at 20 Hz (the client map's manager only).
    void Update();

    // --- generation (set-up and formations) ---
    bool BeginGen(int32_t mapTemplateId);
    bool BeginGenByInstFight(uint32_t fightId);
    SCombatUnit* RefUnit(int32_t side, SNpc* npc, const SLogicVectorBase& pos, int32_t dir, int32_t matrixPos);
    bool RefPlayerCombatData(const uint8_t* record, uint32_t size, SCombatArranger* arranger, int32_t playerTemplates,
                             int32_t build, int32_t keepAI);
    bool RefPlayerMatrixCombat(SPlayer* player, SCombatArranger* arranger, int32_t flag);
    // The new character's id, 0 on failure.
    uint32_t DefRefPlayerUnitCombat(SPlayer* player, SCombatArranger* arranger, int32_t row);
    int32_t RefPlayerFollowAlly(SPlayer* player, SCombatArranger* arranger, int32_t build);
    int32_t RefPlayerFollowEnemy(SPlayer* player, SCombatArranger* arranger, int32_t build);
    SNpc* RefNpc(SCombatArranger* arranger, int32_t templateId, int32_t level, int32_t row);
    void RefOneNpc(SNpc* npc, int32_t row, SCombatArranger* arranger);
    // The values after level: name, fight soul id, colour, the bases of compound attributes 1, 2,
    // 9, 5, 3, 4, 10, 6, the life limit, group-0 skills [4], group-1 and group-2 skills [3], a
    // script text, the formation row and the bases of attributes 7 and 8.
    struct SSpeNpcArgs {
        const char* Name = nullptr;
        int32_t FightSoul = 0;
        int32_t Color = 0;
        int32_t B1 = 0, B2 = 0, B9 = 0, B5 = 0, B3 = 0, B4 = 0, B10 = 0, B6 = 0;
        int32_t LifeLimit = 0;
        int32_t Group0[4] = {};
        int32_t Group1[3] = {};
        int32_t Group2[3] = {};
        const char* Script = nullptr;
        int32_t Row = 0;
        int32_t B7 = 0, B8 = 0;
    };
    SNpc* RefSpeNpc(SCombatArranger* arranger, int32_t templateId, int32_t level, const SSpeNpcArgs& args);
    void Arrange(SCombatArranger* arranger, const SLogicVectorBase& centre, int32_t dir, int32_t side);
    void ReArrange();
    bool EndGen() { return true; }
    // Arrangers 0..2 for the scripts; null for any other index.
    SCombatArranger* GetUtilArranger(int32_t index);
    bool IsSinglePVE() const;
    bool IsCooperate() const;
    // The server's start of an instance fight (category 85, sub-id 0), decoded.
    void ApplySvrBeginFight(const SRecordValues& v);

    // --- presentation ---
    // Play's pre-scene: scene, music, cameras, the fighters' entrance.
    void BeginPreScene();
    // Each tick of state 2: the AI start, the walk-in and the request for the rounds.
    void PreSceneStep();
    // Prepares one fighter for the pre-scene.
    void PrepareUnit(SCombatUnit* unit);
    // Camera refresh of state 4: focus point and, every 200 ms, the side centres.
    void ChkRP();
    void RefreshSideCenters();
    void PlaceFocus(bool start);
    // mode 0: random switch from Step; 1: plain choice from TriggerPlay; 2: the pre-scene's
    // choice, with start set for pre-scene mode 1.
    void ChooseCamera(int32_t mode, bool start);
    // After Unload in Stop (keepWorld false), or inside a re-entering BeginGen (true).
    void LeaveEnv(bool keepWorld);
    void SetUnitsVisible(bool visible);
    void EnableMusic(int32_t on);
    // A hit on a fighter of the side counted for "OnHitCnt".
    void OnHitCnt(int32_t side);

    // --- rounds ---
    bool Play();
    void TriggerPlay();
    void Stop();
    void Unload();
    void ScheduleRound();
    void EndRound();
    void Step();
    void TriggerQueue();
    void ChkQueue();
    void ChkResult();
    // The result decided elsewhere (scripts, the server): the beaten side dies, then OnResult.
    // While a fighter's blow still waits for its hit frame in the scene, that waits for the end
    // wait (the blow landed, or its time ran out).
    void Chk(int32_t result);
    // A fighter's blow has results still waiting for its hit frame.
    bool BlowsPending() const;
    void OnResult();
    void Resort();
    void RequestResort() { m_ResortRequested = 1; }
    bool IsResortRequested() const { return m_ResortRequested != 0; }
    void QueueToEnd(SCombatUnit* unit);

    // --- random numbers ---
    // One step of the fight generator on a seed word and its 15-bit value.
    static int32_t StepSeed(uint32_t& seed);
    // The draw for a bound n: r * n / 32768 in 64 bits; 0 without a step for n 0.
    static int32_t DrawSeed(uint32_t& seed, int32_t n);
    // Refused (0, no step, "Invalid CombatRand") inside a calculation with no acting unit.
    int32_t CombatRand(int32_t n);
    bool CombatRandP(int32_t percent);
    // Never refused; a bound of 0 still steps.
    int32_t ClientCombatRand(int32_t n);
    bool ClientCombatRandP(int32_t percent);
    // One draw of a fighter's seed from the gift seed.
    int32_t GiftRand(int32_t n) { return DrawSeed(m_GiftSeed, n); }
    // Sets the combat, logged and client seeds together.
    void SetCombatRandSeed(int32_t seed);
    // Puts the four seeds back as they were (after a test combat that drew from them).
    void RestoreSeeds(int32_t combat, int32_t log, int32_t client, int32_t gift)
    {
        m_CombatSeed = static_cast<uint32_t>(combat);
        m_LogSeed = static_cast<uint32_t>(log);
        m_ClientSeed = static_cast<uint32_t>(client);
        m_GiftSeed = static_cast<uint32_t>(gift);
    }
    int32_t GetCombatRandSeed() const { return static_cast<int32_t>(m_CombatSeed); }
    int32_t GetLogSeed() const { return static_cast<int32_t>(m_LogSeed); }
    int32_t GetClientSeed() const { return static_cast<int32_t>(m_ClientSeed); }
    void SetGiftSeed(int32_t seed) { m_GiftSeed = static_cast<uint32_t>(seed); }
    int32_t GetGiftSeed() const { return static_cast<int32_t>(m_GiftSeed); }

    // --- accessors ---
    int32_t GetState() const { return m_State; }
    void SetState(int32_t state) { m_State = state; }
    int32_t GetResult() const { return m_Result; }
    void SetResult(int32_t result) { m_Result = result; }
    int32_t GetLeftRound() const { return m_MaxRound - m_Round; }
    int32_t GetRound() const { return m_Round; }
    void SetRound(int32_t round) { m_Round = round; }
    int32_t GetMaxRound() const { return m_MaxRound; }
    void SetMaxRound(int32_t rounds) { m_MaxRound = rounds; }
    int32_t GetCurStep() const { return m_CurStep; }
    int32_t GetProcTime() const { return m_ProcTime; }
    void AddProcTime(int32_t ticks) { m_ProcTime += ticks; }
    int32_t GetActCnt() const { return m_ActCnt; }
    void AddActCnt() { ++m_ActCnt; }
    uint32_t GetFightId() const { return m_FightId; }
    void SetFightId(uint32_t id) { m_FightId = id; }
    int32_t GetQueueCnt() const { return m_UnitCnt; }
    // The unit count is taken from the sides (as Play does).
    void ResetQueueCnt() { m_UnitCnt = CountSide(1) + CountSide(2); }
    bool IsProcessing() const { return m_Processing != 0; }
    void SetProcessing(bool on) { m_Processing = on ? 1 : 0; }
    bool IsPlaying() const { return m_State == STATE_PLAYING; }
    bool IsEndWaiting() const { return m_State == STATE_END_WAITING; }
    bool IsFinished() const { return m_CombatMapIndex == -1; }
    bool IsNull() const { return m_CombatMapIndex == -1; }
    // Neither a fight runs nor its end waits: Update does nothing.
    bool IsIdle() const { return m_State != STATE_END_WAITING && m_CombatMapIndex == -1; }
    bool IsJurger() const { return m_SyncType == 0; }
    int32_t GetSyncType() const { return m_SyncType; }
    void ResetSyncType(int32_t type) { m_SyncType = type; }
    int32_t GetSelfSide() const { return m_SelfSide; }
    void ResetSelfSide(int32_t side) { m_SelfSide = side; }
    int32_t GetMapIndex() const { return m_ParentMapIndex; }
    int32_t GetParentMapIndex() const { return m_ParentMapIndex; }
    SLMap* GetParentMap() const;
    void ResetParentMap(int32_t mapIndex) { m_ParentMapIndex = mapIndex; }
    int32_t GetCombatMapIndex() const { return m_CombatMapIndex; }
    void SetCombatMapIndex(int32_t mapIndex) { m_CombatMapIndex = mapIndex; }
    SLMap* GetCombatMap() const;
    int32_t GetQueueStyle() const { return m_QueueStyle; }
    void SetQueueStyle(int32_t style) { m_QueueStyle = style; }
    SCombatUnit* GetCurTriggering() const { return m_CurTriggering; }
    void RegTriggering(SCombatUnit* unit) { m_CurTriggering = unit; }
    // The head of the queue, or null.
    SCombatUnit* GetPreparingUnit() const;
    SCombatUnit* GetCombatFocuseUnit() const { return m_CurTriggering; }
    // The focus character the camera follows, or null.
    SNpc* GetCombatFocuse() const;
    int32_t GetCombatFocuseIndex() const { return m_FocusNpc; }
    SDefPlayerRwder& GetRwd() { return m_Rwd; }
    void ClearRwd() { m_Rwd.Clear(); }
    std::list<SCombatUnit*>& GetSelUtility() { return m_SelUtility; }
    const std::string& GetUIEndScripts() const { return m_UIEndScripts; }
    void ResetEndUIScrips(const char* text) { m_UIEndScripts = text ? text : ""; }
    const std::string& GetMusicName() const { return m_MusicName; }
    void SetMusicName(const char* name) { m_MusicName = name ? name : ""; }
    // False while the request for the rounds is out.
    bool CanUseSkill() const { return m_TriggerPlayRequested == 0; }
    uint32_t GetIdentifySum() const { return m_IdentifySum; }
    uint32_t GetUnitIdCounter() const { return m_UnitIdCounter; }
    void SetUnitIdCounter(uint32_t counter) { m_UnitIdCounter = counter; }
    int32_t GetTriggerPlayFunc() const { return m_TriggerPlayFunc; }
    void SetTriggerPlayFunc(int32_t id) { m_TriggerPlayFunc = id; }
    int32_t GetResultFunc() const { return m_ResultFunc; }
    void SetResultFunc(int32_t id) { m_ResultFunc = id; }
    bool IsWideFormation() const { return m_WideFormation != 0; }
    void SetWideFormation(bool on) { m_WideFormation = on ? 1 : 0; }
    const SLogicVectorBase& GetCombatCenter() const { return m_Center; }
    void SetCombatCenter(const SLogicVectorBase& centre) { m_Center = centre; }
    int32_t GetCombatDir() const { return m_Dir; }
    void SetCombatDir(int32_t dir) { m_Dir = dir; }
    // Side centre and radius (sides 1 and 2; side 1's for any other number).
    const SLogicVectorBase& GetSideCenter(int32_t side) const { return m_SideCenter[side == 2 ? 1 : 0]; }
    int32_t GetSideR(int32_t side) const { return m_SideR[side == 2 ? 1 : 0]; }
    void SetSideR(int32_t side, int32_t r) { m_SideR[side == 2 ? 1 : 0] = r; }
    int64_t GetPlayTime() const { return m_PlayTime; }
    int64_t GetTriggerPlayTime() const { return m_TriggerPlayTime; }
    int32_t GetPreSceneMode() const { return m_PreSceneMode; }
    void SetPreSceneMode(int32_t mode) { m_PreSceneMode = mode; }
    bool IsReEntered() const { return m_ReEntered != 0; }
    void SetReEntered(bool on) { m_ReEntered = on ? 1 : 0; }
    bool IsTriggerPlayRequested() const { return m_TriggerPlayRequested != 0; }
    void SetTriggerPlayRequested(bool on) { m_TriggerPlayRequested = on ? 1 : 0; }
    bool IsAIStarted() const { return m_AIStarted != 0; }
    void SetAIStarted(bool on) { m_AIStarted = on ? 1 : 0; }
    float GetCameraScale() const { return m_CameraScale; }
    void SetCameraScale(float scale) { m_CameraScale = scale; }
    int32_t GetHitCnt() const { return m_HitCnt; }
    void SetHitCnt(int32_t count) { m_HitCnt = count; }
    // Pool index of the local player's fighting character, -1 for none.
    int32_t GetFightingNpc() const { return m_FightingNpc; }
    void SetFightingNpc(int32_t poolIndex) { m_FightingNpc = poolIndex; }
    int64_t GetLastCameraSwitch() const { return m_LastCameraSwitch; }
    void SetLastCameraSwitch(int64_t ms) { m_LastCameraSwitch = ms; }
    int64_t GetSideCenterTime() const { return m_SideCenterTime; }
    void SetSideCenterTime(int64_t ms) { m_SideCenterTime = ms; }
    // The pre-scene's camera values: the camera position, the offsets centre minus camera and
    // their 3-D distance.
    SLogicVectorBase& PreSceneCamera() { return m_PreCameraPos; }
    SLogicVectorBase& PreSceneCameraOffset() { return m_CameraOffset; }
    int32_t GetPreSceneCameraDist() const { return m_CameraDist; }
    void SetPreSceneCameraDist(int32_t dist) { m_CameraDist = dist; }

    // --- sides, queue and lookups ---
    // Side 1 or 2, else null.
    SSide* GetSide(int32_t side);
    const SSide* GetSide(int32_t side) const;
    std::list<SCombatQueueElem>& GetQueue() { return m_Queue; }
    std::list<SCombatUnit*>& GetActedList() { return m_Acted; }
    // Players of the fight by their id.
    void AddCombater(uint32_t playerId, SPlayer* player) { m_Players[playerId] = player; }
    SPlayer* FindCombater(uint32_t playerId) const;
    SCombatUnit* FindUnit(uint32_t unitId) const;
    SNpc* FindByID(uint32_t npcId) const;
    int32_t SearchSide(const char* name) const;
    SNpc* SearchPlayerNpc(int32_t side) const;
    SCombatUnit* GetCombatUnit(int32_t side, int32_t matrixPos) const;
    SNpc* GetCombatUnitNpc(int32_t side, int32_t matrixPos) const;
    const char* GetCombatUnitName(int32_t side, int32_t matrixPos) const;
    int32_t GetCombatUnitType(int32_t side, int32_t matrixPos) const;
    SCombatUnit* RestartIter(int32_t side);
    SCombatUnit* NextIter();
    int32_t CalcCombatSideLifeP(int32_t side) const;
    int32_t CalcCombatSideLifePOrg(int32_t side) const;
    int32_t CalcCombatSideVal(int32_t side) const;

    // --- fight properties and helpers ---
    // A column of the fight's instfight.txt row; -1 without a fight or row.
    int32_t GetFightInt(int32_t column) const;
    const char* GetFightText(int32_t column) const;
    int32_t GetArrangeType() const { return GetFightInt(IFC_ARRANGE_TYPE); }
    // "inst_fight_special_flag"; no flags without a fight row.
    int32_t GetFightSpecialFlag() const { return NonNegative(GetFightInt(IFC_SPECIAL_FLAG)); }
    // "inst_equal_rule", negative read as 0.
    int32_t GetEqualRule() const;
    bool IsPvp() const;
    int32_t GetCate() const;
    int32_t GetUIEndStyle() const;
    bool ChkUIProperty(int32_t bits) const;
    bool CanJump(SPlayer* player);
    bool IsRef(SCombatUnit* unit, SCombatUnit* other) const;
    bool IsClientAIType(SNpc* npc) const;
    static bool IsRobotAI(SNpc* npc);
    void RefreshRobotState();
    void ShowCombatMsg(const char* text);
    void DoScripts(const char* text);
    void Do(SCombatUnit* unit, int32_t kind, int32_t a, int32_t b, int32_t c);
    void Dump(int32_t) {}
    void DumpQueue() {}
    static void EnableLog(bool on);
    static bool IsLogEnabled();
    static bool IsCombatPlayerType(const SNpc* npc);
    static bool IsCombatPlayerSameType(const SNpc* npc);

    // --- fighters from the pool ---
    // A fresh fighter from the manager's pool, null when the 512 are used.
    SCombatUnit* AllocUnit();
    // Back to the pool; null is ignored.
    void FreeUnit(SCombatUnit* unit);
    // The next unit id: 1..255, then 1 again.
    uint32_t NextUnitId();

    // --- results and the server's combat messages ---
    // A fighter's character died.
    void OnUnitDeath(SCombatUnit* unit);
    // The character module's hooks: its fighter died (to its manager's OnUnitDeath), and a
    // fighter's death was noticed (status event 24 on every other fighter not combat-dead, with
    // the dead fighter's unit id and side).
    static void OnNpcUnitDied(SCombatUnit* unit, SNpc* npc);
    static void OnNpcDeathSeen(SCombatUnit* unit, SNpc* npc);
    // The server's act of a fighter with its four seeds.
    void ApplySvrAct(uint32_t unitId, int32_t skillId, int32_t seedD, int32_t seedC, int32_t seedB, int32_t seedA);
    void ApplySvrStrategy(uint32_t unitId, int32_t skillId);
    // The synchronise message (sub-id 6), decoded.
    void ApplySvrSync(const SRecordValues& v);
    void ApplySvrFinishRound();
    // A category-85 record, decoded by its sub-id's layout, for the client map's manager (sub-ids
    // 0, 2..8).
    static void OnSvrCombatMsg(const SRecordValues& v);

    // --- script hooks of "SCombatEnv" ---
    // Calls the hook as a method of "SCombatEnv" (with the fighter, or the character, when
    // given); true when it answered 1 (the script handled the step).
    static bool CallHook(const char* hook);
    static bool CallHook(const char* hook, SCombatUnit* unit);
    static bool CallHookNpc(const char* hook, SNpc* npc);

    static int32_t NonNegative(int32_t v) { return v < 0 ? 0 : v; }
    // The order of two fighters of equal action values by the fight's equal rule.
    static bool EqualRuleLess(SCombatUnit* a, SCombatUnit* b);
    // Templates 289, 290, 291, 1, 4 and 6.
    static bool IsPlayerLikeTemplate(int32_t templateId);

private:
    int32_t CountSide(int32_t side) const;
    // No fighter of the side has life.
    bool SideBeaten(int32_t side) const;
    // Kills the side's characters that are not dead yet.
    void KillSide(int32_t side);
    // Chk's kill of the beaten side and OnResult.
    void ApplyResult(int32_t result);
    void StepSides();
    void ScheduleSide(int32_t side, bool arrange);
    bool AnyActing() const;
    bool HasFightRow() const;
    static bool IsRandRefused();
    void WriteLog();
    // Announces one reward part of a dead fighter's drop; false stops the announcing.
    void AnnounceDrop(const SDefPlayerRwder& rwd);
    void ReleaseArrangers();

    int32_t m_SyncType = 0;
    int32_t m_State = STATE_IDLE;
    int32_t m_CombatMapIndex = -1;
    uint32_t m_UnitIdCounter = 0;
    int32_t m_ParentMapIndex = -1;
    int32_t m_CurStep = 0;
    int64_t m_LastCameraSwitch = 0;
    int32_t m_Round = 0;
    int32_t m_UnitCnt = 0;
    SSide m_Sides[2];
    int32_t m_IterSide = 0;
    SSide::iterator m_IterPos;
    int32_t m_Result = -1;
    // A result Chk received while blows were pending, applied when the end wait ends; -1: none.
    int32_t m_DeferredResult = -1;
    SDefPlayerRwder m_Rwd;
    int32_t m_ProcTime = 0;
    int32_t m_ActCnt = 0;
    uint32_t m_FightId = 0;
    int32_t m_WideFormation = 0;
    int64_t m_PlayTime = 0;
    int32_t m_MaxRound = 50;
    SCombatUnit* m_CurTriggering = nullptr;
    uint32_t m_CombatSeed = 0;
    uint32_t m_LogSeed = 0;
    uint32_t m_GiftSeed = 0;
    int32_t m_QueueStyle = 0;
    SLogicVectorBase m_Center{0, 0, 0};
    int32_t m_Dir = 0;
    SLogicVectorBase m_SideCenter[2]{};
    int32_t m_SideR[2]{};
    int32_t m_Processing = 0;
    int64_t m_TriggerPlayTime = 0;
    std::map<uint32_t, SPlayer*> m_Players;
    std::list<SCombatQueueElem> m_Queue;
    std::list<SCombatUnit*> m_Acted;
    int32_t m_TriggerPlayFunc = 0;
    int32_t m_ResultFunc = 0;
    int64_t m_QueueWaitStart = 0;
    int32_t m_ResortRequested = 0;
    std::list<SCombatUnit*> m_SelUtility;
    uint32_t m_IdentifySum = 0;
    // Made on first use by GetUtilArranger, released with the manager.
    SCombatArranger* m_UtilArrangers[UTIL_ARRANGERS]{};
    std::string m_MusicName;
    std::string m_UIEndScripts;
    int32_t m_HitCnt = 0;
    uint32_t m_ClientSeed = 0;
    int32_t m_SelfSide = 0;
    int32_t m_FocusNpc = -1;
    SLogicVectorBase m_PreCameraPos{0, 0, 0};
    SLogicVectorBase m_CameraOffset{0, 0, 0};
    int32_t m_CameraDist = 0;
    int64_t m_SideCenterTime = 0;
    int32_t m_TriggerPlayRequested = 0;
    int32_t m_PreSceneMode = 0;
    float m_CameraScale = 1.0f;
    int32_t m_ReEntered = 0;
    int32_t m_FightingNpc = -1;
    int32_t m_AIStarted = 0;
    SFixedMemPool m_UnitPool;
    int32_t m_UnitsInUse = 0;
};
