// The local player: the role that logged in. Holds what the server tells about the role beyond
// its character (currencies, VIP, energy, experience, guide flags, points, world gifts), owns the
// role's parts, raises the player script events and sends the player's requests. The role's body
// is an ordinary character that the player names by pool index and never owns.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "base/logic_math.h"
#include "base/mempool.h"
#include "client/logic/item/player_item_list.h"
#include "client/logic/item/player_shop_parts.h"
#include "client/logic/map/player_instance_choicer.h"
#include "client/logic/movie/player_movie.h"
#include "client/logic/npc/npc_handle.h"
#include "client/logic/player_local/player_combat.h"
#include "client/logic/player_local/player_parts.h"
#include "client/logic/social_player/player_social_parts.h"
#include "client/logic/task/player_task.h"

class SNpc;
class SRecordValues;
class SLMap;
class SItem;
class IItemListOwner;
class ISocialPartOwner;

// Player attribute kinds with a fixed use.
enum : int32_t {
    PLAYER_ATTR_SERIES = 0,
    PLAYER_ATTR_FLAGS = 1,
    PLAYER_ATTR_NEWROLE = 2,
    PLAYER_ATTR_ACTIVITY = 3,
    PLAYER_ATTR_IB = 4,
    PLAYER_ATTR_BIND_IB = 5,
    PLAYER_ATTR_ENERGY = 6,
    PLAYER_ATTR_VOUCHER = 7,
    PLAYER_ATTR_IB_TOTAL = 8,
    PLAYER_ATTR_VIP_GIFT = 10,
    PLAYER_ATTR_VIP_SCORE = 11,
    PLAYER_ATTR_BROADCAST = 12,
    PLAYER_ATTR_CAPSKILL_RESETS = 13,
    PLAYER_ATTR_COUNT = 24,
};

// Main thread only.
class SPlayer {
public:
    enum { FEEL_LEN = 33, NAME_BYTES = 17, CHKSYS_BYTES = 513, CHKSYS_TEXT = 256 };

    // A world-gift entry as the server sends it (20 bytes on the wire).
    struct SCWGift {
        int32_t m_Genre;
        int32_t m_Detail;
        int32_t m_Particular;
        int32_t m_Level;
        int32_t m_Count;
    };

    SPlayer();
    SPlayer(const SPlayer&) = delete;
    SPlayer& operator=(const SPlayer&) = delete;

    // Life cycle (the player module). feel may be null (zeros).
    void Init(uint32_t id, const char* name, const uint8_t* feel, int32_t poolIndex);
    void Reset();
    bool IsValid() const { return m_Id != 0; }

    // Identity.
    int32_t GetIndex() const { return m_PoolIndex; }
    uint32_t GetID() const { return m_Id; }
    // Only the player module re-keys a player (a second role-enter message).
    void SetID(uint32_t id) { m_Id = id; }
    // At most 16 characters.
    const char* GetName() const { return m_Name; }
    const uint8_t* GetFeel() const { return m_Feel; }
    uint32_t GetGMFlag() const { return m_GMFlag; }
    void SetGMFlag(uint32_t flag) { m_GMFlag = flag; }
    uint32_t GetLastPlayIP() const { return m_LastPlayIP; }
    bool IsFirstLogin() const { return m_FirstLogin != 0; }
    uint32_t GetCreateTime() const { return m_CreateTime; }
    uint32_t GetInitTime() const { return m_InitTime; }
    uint32_t GetTransTime() const { return m_TransTime; }
    const char* GetAccount() const;

    // The character: its pool index is handed over by the NPC module.
    int32_t GetNpcIndex() const { return m_NpcIndex; }
    void SetNpcIndex(int32_t index) { m_NpcIndex = index; }
    SNpc* GetNpc() const;
    SLMap* GetMap() const;
    int32_t GetLevel() const;
    int32_t GetProf() const;
    int32_t GetSex() const;
    int32_t GetVipLv() const;
    int32_t GetTeamId() const;
    bool IsInTeam() const { return GetTeamId() != 0; }
    void SetActAccPercent(int32_t value);

    // Attributes.
    uint32_t GetSyncAttr(int32_t kind) const
    {
        return kind >= 0 && kind < PLAYER_ATTR_COUNT ? m_Attrs[kind] : 0;
    }
    // Kinds 0..23; an unchanged value raises nothing.
    void SetAttr(int32_t kind, uint32_t value);
    int32_t GetSeries() const { return static_cast<int32_t>(m_Attrs[PLAYER_ATTR_SERIES]); }
    int32_t GetIB() const { return static_cast<int32_t>(m_Attrs[PLAYER_ATTR_IB]); }
    int32_t GetBindIB() const { return static_cast<int32_t>(m_Attrs[PLAYER_ATTR_BIND_IB]); }
    int32_t GetVoucher() const { return static_cast<int32_t>(m_Attrs[PLAYER_ATTR_VOUCHER]); }
    int32_t GetAvalebleIB() const { return GetIB() + GetBindIB(); }
    int32_t GetEnergyPoint() const { return static_cast<int32_t>(m_Attrs[PLAYER_ATTR_ENERGY]); }
    int32_t GetEnergyPLimit() const { return 2147483647; }
    int32_t GetVipScore() const { return static_cast<int32_t>(m_Attrs[PLAYER_ATTR_VIP_SCORE]); }
    int32_t GetIBTotal() const { return static_cast<int32_t>(m_Attrs[PLAYER_ATTR_IB_TOTAL]); }
    bool ChkFlags(uint32_t bits) const { return (m_Attrs[PLAYER_ATTR_FLAGS] & bits) != 0; }
    bool ChkNewroleFlags(uint32_t bits) const { return (m_Attrs[PLAYER_ATTR_NEWROLE] & bits) != 0; }
    // The extended new-role flags: task value 53.
    bool ChkNewroleFlagEx(uint32_t bits) const
    {
        return (m_Task.GetTaskUVal(SPlayerTask::TASK_VAL_NEWROLE_EX) & bits) != 0;
    }
    int32_t GetDoubleExpTime() const { return 0; }
    int32_t GetTribbleExpTime() const { return 0; }

    // Experience and fatigue.
    int64_t GetExp() const { return m_Exp.GetExp(); }
    int32_t GetMaxLv() const { return m_Exp.GetMaxLv(); }
    int64_t GetLvExp() const { return m_Exp.IsLvAvailable() ? m_Exp.GetLvMaxExp() : 0; }
    bool CanLevelUp() const { return m_Exp.CanLevelUp(); }
    int32_t GetTotalFatigue() const { return m_Fatigue.GetTotal(); }
    int32_t GetCurFatigueMax() const { return m_Fatigue.GetCurGiveLimit(); }
    int32_t GetCombatVal() const;

    // Parts.
    SPlayerExp& GetExpMan() { return m_Exp; }
    SPlayerItemList& GetItemList() { return m_ItemList; }
    SPlayerBuySell& GetBuySell() { return m_BuySell; }
    SPlayerTask& GetTask() { return m_Task; }
    SPlayerShortCut& GetShortCut() { return m_ShortCut; }
    SPlayerItemViewer& GetItemViewer() { return m_ItemViewer; }
    SPlayerFatigue& GetFatigue() { return m_Fatigue; }
    SPlayerInstanceChoicer& GetInstanceChoicer() { return m_InstanceChoicer; }
    const SPlayerInstanceChoicer& GetInstanceChoicer() const { return m_InstanceChoicer; }
    SPlayerGodViewer& GetGodViewer() { return m_GodViewer; }
    SPlayerComInvite& GetComInviter() { return m_ComInvite; }
    SPlayerCompound& GetCompound() { return m_Compound; }
    SPlayerBattleMan& GetBattleMan() { return m_BattleMan; }
    SPlayerLeague& GetLeague() { return m_League; }
    SPlayerSigngup& GetDailySignup() { return m_Signup; }
    SPlayerCreatureViewer& GetCreatureViewer() { return m_CreatureViewer; }
    SPlayerIBProvider& GetIBProvider() { return m_IBProvider; }
    SPlayerEmptyPart& GetEmptyPart() { return m_EmptyPart; }
    SPlayerReward& GetReward() { return m_Reward; }
    SPlayerCombat& GetCombat() { return m_Combat; }
    SPlayerMovie& GetMovie() { return m_Movie; }
    SPlayerMovieDialog& GetMovieDialog() { return m_MovieDialog; }

    // Money of the bag (item box 0).
    int32_t GetMoneyInBox() const { return m_ItemList.GetItemboxMoney(); }
    // Money and bound money of the bag, in 64 bits: each may be up to 2,000,000,000.
    int64_t GetCommonMoneyInBox() const
    {
        return static_cast<int64_t>(m_ItemList.GetItemboxMoney()) + m_ItemList.GetItemboxBindMoney();
    }
    int32_t GetBagSpace() const { return m_ItemList.GetFreeCells(0); }
    // Whether an equipment slot holds an item of detail type b, particular c and level d (a is
    // not used).
    bool HaveItemEquiped(int32_t a, int32_t b, int32_t c, int32_t d) const;
    // Items of genre a, detail type b and particular c (d is not used): in the bag, in the bag
    // and the other boxes, in the task box.
    int64_t CountItemInBox(int32_t a, int32_t b, int32_t c, int32_t /*d*/) const { return m_ItemList.CountItemInBox(a, b, c); }
    int64_t CountItemInAllBox(int32_t a, int32_t b, int32_t c, int32_t d) const
    {
        return m_ItemList.CountItemInAllBox(a, b, c, d, true);
    }
    int64_t CountItemInTaskBox(int32_t a, int32_t b, int32_t c, int32_t /*d*/) const
    {
        return m_ItemList.CountItemInTaskBox(a, b, c);
    }
    int32_t GetGemSpace() const { return m_ItemList.GetFreeCells(9); }
    // The bag money within 0..2,000,000,000; a negative amount or one that leaves it is refused.
    bool Earn(int64_t n);
    bool Pay(int64_t n);
    // Spends IB locally: IB first, bound IB for the rest.
    void ClientCostIB(int32_t n);

    // Map rules.
    bool CanUserRevive() const;
    bool CanUserLeave() const;
    bool IsCurCanLeaveMap() const { return CanUserLeave(); }
    bool IsCurCanLocalRevive() const;
    bool IsCurCanDefPRevive() const;
    bool IsDefReviveChoice() const { return true; }
    // The map module's enter checks (all of them, difficulty 0) find nothing against the map.
    bool CanTrans(int32_t mapId) const;
    // A ground object lies in a region near the character (at most 8 regions, 1600 units).
    bool ObjAround() const;

    // Points and world gifts.
    uint32_t GetPointVal(uint32_t key) const;
    void SetPointVal(uint32_t key, uint32_t value);
    int32_t GetWorldGiftCnt() const { return static_cast<int32_t>(m_WorldGifts.size()); }
    const std::vector<SCWGift>& GetWorldGifts() const { return m_WorldGifts; }
    // A descriptive item for gift i with the gift's count; null outside the list.
    SItem* GetWorldGiftByIdx(int32_t i) const;

    // The last dialogue partner: null (and forgotten) once it is gone or on another map.
    SNpc* GetLastDlger();
    void SetLastDlger(const SNpc* npc);
    void ClearLastDlger() { m_LastDlger.Clear(); }
    const SLogicVectorBase& GetRegisteredPos() const { return m_RegPos; }
    void RegUIPos();
    void ClearRegisteredPos() { m_RegPos = SLogicVectorBase{-1, -1, -1}; }

    // Server messages (the player module).
    void OnSyncInfo(const SRecordValues& v);
    void OnExpChged(const SRecordValues& v);
    void OnWorldGiftLs(const SRecordValues& v);

    // Hooks of the player's character.
    void OnLevelUp(int32_t level);
    void OnDeath();
    void OnKillExpContributed(SNpc* npc);
    void OnChgMapReady();
    void OnCombatValChanged(int32_t value);
    // The character moved to pos: with state flag 0x20 "OnPlayerEvent.Step", and "Moved" once
    // it is more than 512 units from the registered position, which is then forgotten.
    void OnCharacterMoved(const SLogicVectorBase& pos);
    void RefreshCombatVal();
    void OnNewroleFlagExChged();
    void ShowGuide(int32_t n);
    void TimeTrigger1FPS();

    // Requests.
    bool ChgMapChnl(uint32_t channel);
    bool TrapTo(uint32_t a, uint32_t b, uint32_t c = 0, int32_t d = 1, int32_t e = 0);
    void MapLoadReady();
    // The ground object of the pool index: kinds 2 and 3, and a dropped item (kind 1) while the
    // bag has a free cell (else item result 2 is shown); nothing for other kinds.
    void Pick(int32_t objectIndex);
    void Dialog(int32_t npcIndex);
    void ReqReviveOrLeave();
    void ReqLeaveInstance();
    void ReqLeaveCurMap();
    void ReqRemoteRevive();
    void ReqRevive(int32_t kind);
    void ReqLocalRevive() { ReqRevive(0); }
    void ReqDefPosRevive() { ReqRevive(1); }
    void ReqChgNewroleFlag(uint32_t bits);
    // Only bits task value 53 lacks: sent, then set in the task value.
    void ReqChgNewroleFlagEx(uint32_t bits);
    void ReqChgBroadcastEnable(uint32_t v);
    void ReqTrans(uint32_t mapId, int32_t b);
    void ReqLevelUp();
    void ReqBeginInstGift();
    void ReqInstGift();
    void AcceptInstGift();
    void ReqWorldGiftLs(uint32_t n);
    void AcptGainWorldGift(int32_t n);
    void ReqProcBox(int32_t n);
    void ReqBattleWith(const char* name);
    // The combat part's step request on a gaming instance map; n is not used. 0.
    int32_t ReqInstStep(uint32_t n = 0);
    // Sends the device text and the push token (a raw record of 513 bytes).
    bool OnChkSys();

private:
    int32_t m_PoolIndex = -1;
    uint32_t m_Id = 0;
    int32_t m_NpcIndex = -1;
    uint8_t m_Feel[FEEL_LEN] = {};
    char m_Name[NAME_BYTES] = {};
    uint32_t m_LastPlayIP = 0;
    uint32_t m_GMFlag = 0;
    uint32_t m_Attrs[PLAYER_ATTR_COUNT] = {};
    uint32_t m_CreateTime = 0;
    SPlayerExp m_Exp;
    SPlayerItemList m_ItemList;
    SPlayerBuySell m_BuySell;
    SPlayerTask m_Task;
    SPlayerShortCut m_ShortCut;
    SPlayerItemViewer m_ItemViewer;
    SPlayerFatigue m_Fatigue;
    SPlayerInstanceChoicer m_InstanceChoicer;
    SPlayerGodViewer m_GodViewer;
    SPlayerComInvite m_ComInvite;
    SPlayerCompound m_Compound;
    SPlayerBattleMan m_BattleMan;
    SPlayerLeague m_League;
    SPlayerSigngup m_Signup;
    SPlayerCreatureViewer m_CreatureViewer;
    SPlayerIBProvider m_IBProvider;
    SPlayerEmptyPart m_EmptyPart;
    SPlayerReward m_Reward;
    SPlayerCombat m_Combat;
    SPlayerMovie m_Movie;
    SPlayerMovieDialog m_MovieDialog;
    SLogicVectorBase m_RegPos{-1, -1, -1};
    SNpcHandle m_LastDlger;
    uint32_t m_TransTime = 0;
    int32_t m_FirstLogin = 0;
    std::map<uint32_t, uint32_t> m_Points;
    uint32_t m_InitTime = 0;
    std::vector<SCWGift> m_WorldGifts;
};

// The player pool: one element, made on first use.
SMtFLArray<SPlayer>& SGetPlayerPool();
// The one valid player of the pool, else null.
SPlayer* SGetLocalPlayer();
// For the logic world's table: the item lists' and the social parts' way to their players, and
// the players' handler of a change of their extended new-role flags.
IItemListOwner* SLogicItemListOwner();
ISocialPartOwner* SLogicSocialPartOwner();
void SOnNewroleFlagExChged(int32_t owner);
