// The SNpcSet game logic module (categories 23-73): owns the character pool, hands out
// character ids, keeps the id registry, creates, ticks and destroys characters.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>

#include "base/flarray.h"
#include "base/logic_math.h"
#include "base/mempool.h"
#include "client/core/logic_module.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_pools.h"

class SNpc;

// Relations of GetRelation.
enum { NPC_RELATION_NONE = 1, NPC_RELATION_SELF = 2, NPC_RELATION_FRIEND = 4, NPC_RELATION_ENEMY = 8,
       NPC_RELATION_NEUTRAL = 16 };

// Where a template's character is found: map id and position.
struct SNpcAutoPathPos {
    int32_t m_MapId = 0;
    int32_t m_Reserved = 0;
    SLogicVectorBase m_Pos{-1, -1, -1};
};

// Main thread only (the id counter and the pool's slots are atomic).
class SNpcSet : public IClientLogicModule {
public:
    enum { MODEL_SLOTS = 11, MAX_CLIENT_ID = 4999, COMBAT_RESULT_MAX = 512, COMBAT_RESULT_SIZE = 72 };

    SNpcSet();
    ~SNpcSet() override;

    bool Init() override;
    void Unit() override;
    uint32_t GetMemUsed(std::ostringstream& out) override;
    void OnExit() override;
    // Character messages 23..73: each record is checked against its category's layout (a short
    // record, or one whose counts or masks ask for more bytes than it holds, is refused with one
    // log line and changes nothing), then applied to the character of the id at offset 1.
    // Records 23..73, decoded by their layouts.
    const SRecordSchema* GetRecordSchema() const override;
    void ProcessRecord(const SRecordValues& v) override;

    // Pool set-up: 1024 slots (more only for load measurements), one reserved for the local
    // player's character and held in the list while free. False when the pool or the list
    // cannot be made.
    static bool InitNpcPool(SFLArray<int>& reserved, int32_t slots = NPC_POOL_ELEMENTS);
    static void UninitNpcPool(SFLArray<int>& reserved);
    // A slot (constructed character) and a new client-made id; -1 when none is left.
    static int32_t AllocNpcSlot(bool fromReserved, uint32_t* id);
    static void FreeNpcSlot(bool toReserved, int32_t index);
    // Ids run 1..4999 and then 1 again; never 0.
    static uint32_t NewClientId();
    // For tests of the wrap: the value the next draw starts from.
    static void SetIdCounter(uint32_t next);

    // Each answers a pool index, -1 on failure.
    int32_t Create(int32_t templateId, int32_t level, int32_t grade, bool fromReserved, uint32_t serverId,
                   int32_t createModel);
    int32_t CreateOnMap(int32_t templateId, int32_t level, int32_t mapIndex, int32_t x, int32_t y, int32_t z,
                        bool fromReserved, uint32_t serverId, bool revive, const char* spawnGroup, int32_t combatSide,
                        int32_t reviveQuiet, int32_t direction, int32_t createModel);
    bool AddNpcToMap(int32_t index, int32_t mapIndex, int32_t x, int32_t y, int32_t z);
    void Destroy(int32_t index);
    void UnregisterNpc(int32_t index);
    // Takes the character off its map and out of the id index, keeping it (the local player's
    // character when its map goes).
    void DetachNpc(int32_t index);
    void DestroyAllExceptClient();
    void RmvGroup(const char* group);

    int32_t FindNpcIndexByID(uint32_t id) const;
    SNpc* FindNpcByID(uint32_t id) const;
    // The character of that id as `from` sees it: a fighter sees the fighters of its map, a
    // cut-scene's character the characters of the cut-scene's roles; null for a null `from`.
    SNpc* FindCombatTarget(const SNpc* from, uint32_t id) const;
    SNpc* FindNpcByTemplateID(int32_t templateId) const;
    SNpc* FindNpcByName(const char* name) const;
    int32_t FindPlayerNpcIndex(uint32_t playerId) const;
    SNpc* FindPlayerNpc(uint32_t playerId) const;
    // Enters the character under its player id (the local player's character).
    void RegisterPlayerNpc(uint32_t playerId, int32_t index);
    // Gives a registered character a new id (the local player's character on a new enter).
    void RekeyNpc(int32_t index, uint32_t newId);
    // Forgets a player id (the local player was given a new one).
    void UnregisterPlayerId(uint32_t playerId);
    SNpc* FindNpcByFunctionType(int32_t mask) const;
    SNpc* FindBestAutoTarget() const;
    // The player character nearest to the local player's on its map, or null.
    SNpc* PickNearbyPlayer() const;
    int32_t GetCount() const { return static_cast<int32_t>(m_Npcs.size()); }

    // Model slots 0..10: UI characters not on any map.
    SNpc* GetModelNpc(int32_t slot) const;
    // A model character of the template at level 1 in the slot (replacing the one there).
    SNpc* CreateModelNpcAt(int32_t slot, int32_t templateId);
    void DestroyModelNpcAt(int32_t slot);
    SNpc* CreateModelNpc(int32_t templateId);
    void DestroyModelNpc(SNpc* npc);

    // 1 none, 2 self, 4 friendly, 8 hostile, 16 neutral (NPC_RELATION_*).
    int32_t GetRelation(int32_t a, int32_t b) const;
    // The description character dressed as the template; null for an unknown template.
    SNpc* GetDescNpc(int32_t templateId);
    // The scratch character of the attribute previews; null before Init.
    SNpc* GetPreviewNpc() const;
    // The fixed auto-path text first, then the plain one; false when neither parses.
    bool GetNpcAutoPathPos(int32_t templateId, SNpcAutoPathPos& out) const;
    // A character of the client's own on the current client map; null without one.
    SNpc* ClientCreateNpc(int32_t templateId, int32_t level, int32_t x, int32_t y, int32_t z);
    // A follow creature of the creature table's character template, summoned by the owner at
    // up to 150 units off its position in x and y; hidden while a movie plays. Null without an
    // owner on a map or a creature row.
    SNpc* SummonFollowCreature(int32_t creatureTemplateId, SNpc* owner);
    // Preview nodes of RequireRPID dressed with a figure: the local player's own look (other
    // players through the local player's equipment viewer), a profession with a head figure, or
    // a template's figure with no parts.
    void SwitchRPByPlayerID(int32_t node, uint32_t playerId);
    void SwitchRPByPlayerName(int32_t node, const char* name);
    // The equipment viewer's model of another player (view kind 2) dresses the preview node.
    void OnViewModel(const SNpc* model, int32_t node);
    void SwitchRPByProfAndHeadFigure(int32_t node, int32_t prof, uint32_t headFigure);
    void SwitchRPByNpcTemplateID(int32_t node, int32_t templateId);
    // Hide reason 1 of every registered character (spawn points that keep their character shown
    // vote 1), and of the local player's character.
    void SetAllNpcHidden(int32_t value);
    void CheckMapVisibility();
    // Copies in to out, then drops out onto the map's ground unless the template keeps its spawn
    // height (special flag bit 1); false for an unknown template or when no ground is found.
    bool SnapSpawnPos(int32_t templateId, int32_t mapIndex, const SLogicVectorBase& in, SLogicVectorBase& out) const;
    // A standing place near pos for a spawn around centre: the ground under pos, or under the
    // centre when pos has none (a point drawn off the ground falls back inside the range); false
    // when neither has ground.
    bool FindSpawnPos(int32_t templateId, int32_t mapIndex, const SLogicVectorBase& centre,
                      SLogicVectorBase& pos) const;
    // A registered character stands for the spawn point (0-based row of the map's spawn table).
    bool HasSpawnNpc(int32_t spawnRow) const;
    // A new preview model node of the facade; -1 without one.
    static int32_t RequireRPID();
    static void AbandonRPID(int32_t node);
    // "OnRepresentEvent.SwitchBoss" when the boss shown changes.
    void SetBossTarget(SNpc* npc);
    void ClearBossTarget(SNpc* npc);
    int32_t GetBossId() const { return m_BossId; }

    // A block of the combat result pool (COMBAT_RESULT_SIZE bytes, not cleared); null when the
    // pool is exhausted. Free takes null.
    void* AllocCombatResult() { return m_CombatResults.Alloc(); }
    void FreeCombatResult(void* block) { m_CombatResults.Free(block); }

    // The module that ran Init last (there is one); null before and after its life.
    static SNpcSet* Instance();

    // npcta_reviveframe of the template in 50 ms frames; 0 for an unknown template.
    static int32_t GetReviveFrame(int32_t templateId);

    // Template queries for scripts: "" or 0 (false) for an unknown template.
    static const char* GetNpcName(int32_t templateId);
    // Negative ids read as 0.
    static int32_t GetNpcDlgId(int32_t templateId);
    // Bit 22 of the special flags is clear.
    static bool IsNpcAutoLsVisible(int32_t templateId);
    static bool IsNpcCate(int32_t templateId, int32_t category);
    // The map of the template's auto-path position; 0 without one.
    int32_t GetNpcMapId(int32_t templateId) const;
    // The scene node of model slot 0's model; -1 when the slot is empty.
    int32_t GetClientModelID() const;
    // The item model preview (slot 1) and the item mall's try-on model (slot 9).
    SNpc* GetIBModelNpc() const { return GetModelNpc(1); }
    SNpc* GetIBTryModelNpc() const { return GetModelNpc(9); }
    // The parameter blocks handed to the attribute previews.
    SNpcAttrParam* GetModParam() { return &m_ParamBlocks[0]; }
    SNpcAttrParam* GetCompParam() { return &m_ParamBlocks[1]; }
    // Another player's character or creature, not of the local player's team and not its own.
    static bool IsOtherPlayersNpc(const SNpc& npc);
    // Stores the flag, then shows or hides (reason 2) every registered other player's character.
    void VisibleForAllPlayer(bool visible);
    // Walks the player map; Next answers null at the end or on an entry without a live
    // character (the cursor then stays).
    void BeginLocalPlayerNpcIter() { m_PlayerCursor = m_Players.begin(); }
    SNpc* NextLocalPlayerNpcIter();
    // Server texts and values for the character of the id; nothing for an unknown id.
    void ProcessNpcName(uint32_t id, const char* text);
    void ProcessNpcAppName(uint32_t id, const char* text);
    void ProcessNpcDesc(uint32_t id, const char* text);
    void ProcessNpcCoupleName(uint32_t id, const char* text);
    void ProcessNpcSynvValBuff(uint32_t id, int32_t slot, int32_t value);
    int32_t GetNpcTasks() const { return 0; }
    // Runs the preload script and the AI scripts not loaded yet; false when the preload fails.
    bool ReloadScripts();
    // The developer check of the combat data: runs the hit functions of the cast motions and the
    // status hooks on the local player's fighting character in a test combat, logs what fails
    // and takes the test combat down again. Nothing without a local player's character.
    void ChkCombatCfgs();

    void SetMinimapDirty() { m_MinimapDirty = 1; }
    uint32_t GetTickCounter() const { return m_TickCounter; }
    bool GetVisibleForOtherPlayers() const { return m_VisibleForOthers != 0; }
    void SetVisibleForOtherPlayers(bool visible) { m_VisibleForOthers = visible ? 1 : 0; }

    // Time triggers: 25 ms, 200 ms and 1000 ms.
    void TimeTrigger40FPSInvoker();
    // True while the 25 ms tick has nothing to do: every character at rest, no model slot in use
    // and no script that hears the tick ("G_NpcSet.Active", "OnRepresentEvent.NpcCommonUpdate").
    bool IsTickIdle() const;
    void TimeTrigger5FPSInvoker();
    void TimeTrigger1FPSInvoker() {}
    // Whether an editor host is installed (the round-robin job then does not run).
    void SetEditorHost(bool on) { m_EditorHost = on; }

private:
    typedef std::map<uint32_t, int32_t> SNpcMap;

    // Erases an entry, first moving any cursor off it.
    void EraseNpc(SNpcMap::iterator it);
    void CommonUpdateJob();
    void OnEnter(const SRecordValues& v);
    void OnAppear(const SRecordValues& v);
    void OnAppearAtSpawn(const SRecordValues& v);
    void OnLeave(const SRecordValues& v);
    // A record that names its character, applied when the character is known.
    void ApplyToNpc(const SRecordValues& v);
    void CallNpcSetScript(const char* function, SNpc* npc);
    int32_t MakeScratchNpc();

    SNpcMap m_Npcs;
    SNpcMap::iterator m_Cursor;
    uint32_t m_TickCounter = 0;
    SNpcMap m_Players;
    SNpcMap::iterator m_PlayerCursor;
    SNpcMap::iterator m_RoundRobin;
    int32_t m_DescNpc = -1;
    int32_t m_PreviewNpc = -1;
    int32_t m_ModelSlots[MODEL_SLOTS];
    SNpcAttrParam m_ParamBlocks[2];
    SFixedMemPool m_CombatResults;
    int32_t m_BossId = 0;
    uint32_t m_VisibleForOthers = 1;
    uint32_t m_MinimapDirty = 0;
    bool m_EditorHost = false;
};
