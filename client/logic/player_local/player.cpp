// The local player.
#include "client/logic/player_local/player.h"

#include <cstring>
#include <memory>
#include <string>

#include "client/core/c2s_rpc.h"
#include "client/core/client_log.h"
#include "client/core/client_login_mgr.h"
#include "client/core/client_settings.h"
#include "client/core/engine_wrappers.h"
#include "client/core/logic_world.h"
#include "client/core/record_schema.h"
#include "client/core/string_res.h"
#include "client/core/client_cfg_data.h"
#include "client/core/text_format.h"
#include "client/logic/item/item.h"
#include "client/logic/item/item_mgr.h"
#include "client/logic/item/obj_set.h"
#include "client/core/user_func_mgr.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/map/map_set.h"
#include "client/logic/map/map_template.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_pools.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/player/player_cfg.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "client/logic/player/skill_list.h"
#include "client/logic/player/push_token.h"
#include "client/logic/player_local/player_records.h"
#include "client/logic/social_player/player_league.h"
#include "system/time.h"

namespace {

// The event raised when an attribute kind changes, before "G_PlayerSet:SyncAttrChged".
const char* AttrEvent(int32_t kind)
{
    // Null means the kind has no event of its own; SetAttr then goes straight to the script call.
    switch (kind) {
    case PLAYER_ATTR_NEWROLE: return "OnNewroleFlagChged";
    case PLAYER_ATTR_ACTIVITY: return "ActivityChg";
    case PLAYER_ATTR_IB: return "OnIbChged";
    case PLAYER_ATTR_BIND_IB: return "OnBindIbChged";
    case PLAYER_ATTR_ENERGY: return "EnergyChged";
    case PLAYER_ATTR_VOUCHER: return "OnVoucherChged";
    case PLAYER_ATTR_VIP_GIFT: return "VIPGiftChged";
    case PLAYER_ATTR_VIP_SCORE: return "OnVipScoreChged";
    default: return nullptr;
    }
}

}  // namespace

SMtFLArray<SPlayer>& SGetPlayerPool()
{
    // The pool is built on the first call and set up once; the IsInit test keeps later calls from
    // setting it up again.
    static SMtFLArray<SPlayer> pool;
    if (!pool.IsInit())
        pool.Init(1);
    return pool;
}

// An element can exist without holding a player, so the pointer alone proves nothing and IsValid
// decides. The lookups by owner index in the classes below all go through here.
SPlayer* SGetPlayerByIndex(int32_t index)
{
    SPlayer* p = SGetPlayerPool().Get(index);
    return p && p->IsValid() ? p : nullptr;
}

SPlayer* SGetLocalPlayer()
{
    // The pool hands out one player at a time, in whichever element of its page.
    SMtFLArray<SPlayer>& pool = SGetPlayerPool();
    // With nobody in use the scan below is skipped.
    if (pool.GetUsedCount() == 0)
        return nullptr;
    // The scan takes the first valid element, which is enough because one player is in use at a
    // time.
    for (int32_t i = 0; i < pool.GetCount(); ++i) {
        if (SPlayer* p = SGetPlayerByIndex(i))
            return p;
    }
    return nullptr;
}

namespace {

// The item list reaches its owner and the owner's task part through the player pool.
class SPlayerItemOwner : public IItemListOwner {
public:
    // The owner number is the pool index that SPlayer::Init gave the item list. Every call looks
    // the player up again instead of keeping a pointer, so after the player is gone these methods
    // answer null, 0 or an empty text and the notifications do nothing.
    SPlayerItemList* GetItemList(int32_t owner) override
    {
        SPlayer* p = SGetPlayerByIndex(owner);
        return p ? &p->GetItemList() : nullptr;
    }
    // Answers -1 without a player, the same value Reset leaves in the player's own index.
    int32_t GetLocalOwner() override
    {
        SPlayer* p = SGetLocalPlayer();
        return p ? p->GetIndex() : -1;
    }
    SNpc* GetNpc(int32_t owner) override
    {
        SPlayer* p = SGetPlayerByIndex(owner);
        return p ? p->GetNpc() : nullptr;
    }
    int32_t GetTaskVal(int32_t owner, int32_t i) override
    {
        SPlayer* p = SGetPlayerByIndex(owner);
        return p ? p->GetTask().GetTaskVal(i) : 0;
    }
    void OnBagChged(int32_t owner) override
    {
        if (SPlayer* p = SGetPlayerByIndex(owner))
            p->GetTask().OnBagChged();
    }
    void OnItemLost(int32_t owner, const SItemTemplateId& id) override
    {
        if (SPlayer* p = SGetPlayerByIndex(owner))
            p->GetTask().OnItemLost(id);
    }
    uint32_t GetPlayerId(int32_t owner) override
    {
        SPlayer* p = SGetPlayerByIndex(owner);
        return p ? p->GetID() : 0;
    }
    // Gives an empty text rather than null, so the result can be used as a string without a check.
    const char* GetPlayerName(int32_t owner) override
    {
        SPlayer* p = SGetPlayerByIndex(owner);
        return p ? p->GetName() : "";
    }
    void RegUIPos(int32_t owner) override
    {
        if (SPlayer* p = SGetPlayerByIndex(owner))
            p->RegUIPos();
    }
    int32_t GetVipScore(int32_t owner) override
    {
        SPlayer* p = SGetPlayerByIndex(owner);
        return p ? p->GetVipScore() : 0;
    }
    int32_t GetFatigue(int32_t owner) override
    {
        SPlayer* p = SGetPlayerByIndex(owner);
        return p ? p->GetTotalFatigue() : 0;
    }
    SPlayerBuySell* GetBuySell(int32_t owner) override
    {
        SPlayer* p = SGetPlayerByIndex(owner);
        return p ? &p->GetBuySell() : nullptr;
    }
    SPlayerItemViewer* GetItemViewer(int32_t owner) override
    {
        SPlayer* p = SGetPlayerByIndex(owner);
        return p ? &p->GetItemViewer() : nullptr;
    }
    SPlayerCompound* GetCompound(int32_t owner) override
    {
        SPlayer* p = SGetPlayerByIndex(owner);
        return p ? &p->GetCompound() : nullptr;
    }
};

// The social parts reach their owner's task values, attributes and VIP level the same way.
class SPlayerSocialOwner : public ISocialPartOwner {
public:
    // Lets a social part ask whether its owner still exists, which the 0 answers of the other
    // methods can't tell it.
    bool IsLive(int32_t owner) override { return SGetPlayerByIndex(owner) != nullptr; }
    int32_t GetTaskVal(int32_t owner, int32_t i) override
    {
        SPlayer* p = SGetPlayerByIndex(owner);
        return p ? p->GetTask().GetTaskVal(i) : 0;
    }
    int32_t GetTaskDoneCnt(int32_t owner, int32_t id) override
    {
        SPlayer* p = SGetPlayerByIndex(owner);
        // The sign is tested before the cast, since -1 would otherwise be looked up as id
        // 4294967295.
        return p && id > 0 ? p->GetTask().GetTaskDoneCnt(static_cast<uint32_t>(id)) : 0;
    }
    uint32_t GetAttr(int32_t owner, int32_t kind) override
    {
        SPlayer* p = SGetPlayerByIndex(owner);
        return p ? p->GetSyncAttr(kind) : 0;
    }
    int32_t GetVipLv(int32_t owner) override
    {
        SPlayer* p = SGetPlayerByIndex(owner);
        return p ? p->GetVipLv() : 0;
    }
    int32_t GetEmptyPartOwner(int32_t owner) override
    {
        SPlayer* p = SGetPlayerByIndex(owner);
        // Here a missing player is -1, not 0, because 0 can be a real index.
        return p ? p->GetEmptyPart().GetOwner() : -1;
    }
};

}  // namespace

IItemListOwner* SLogicItemListOwner()
{
    // One object serves all callers. It has no data of its own and lives until the program ends,
    // so callers must not delete it.
    static SPlayerItemOwner s_Owner;
    return &s_Owner;
}

ISocialPartOwner* SLogicSocialPartOwner()
{
    static SPlayerSocialOwner s_Owner;
    return &s_Owner;
}

// For callers that hold just the pool index; it does nothing once that player is gone.
void SOnNewroleFlagExChged(int32_t owner)
{
    if (SPlayer* p = SGetPlayerByIndex(owner))
        p->OnNewroleFlagExChged();
}

// Construction doesn't make a usable player. Init gives it its identity and its parts, and Reset
// takes them away again.
SPlayer::SPlayer() = default;

// Sets up the player in its pool element: its own fields first, then each part with the pool
// index.
void SPlayer::Init(uint32_t id, const char* name, const uint8_t* feel, int32_t poolIndex)
{
    m_PoolIndex = poolIndex;
    m_Id = id;
    // No character is attached yet; -1 is also what Reset leaves here.
    m_NpcIndex = -1;
    // A given buffer must hold at least FEEL_LEN bytes. Without one the field is zeroed, so no
    // bytes of an earlier use remain.
    if (feel)
        std::memcpy(m_Feel, feel, FEEL_LEN);
    else
        std::memset(m_Feel, 0, FEEL_LEN);
    // The name field holds 16 characters and its terminator.
    std::strncpy(m_Name, name ? name : "", NAME_BYTES - 1);
    // strncpy writes no terminator when the name fills the space: a name of 20 characters is cut
    // to 16, and this line ends it.
    m_Name[NAME_BYTES - 1] = 0;
    m_LastPlayIP = 0;
    m_GMFlag = 0;
    // The values are cleared directly and not through SetAttr, so setting up a player raises no
    // events and calls no script.
    for (uint32_t& a : m_Attrs)
        a = 0;
    m_CreateTime = 0;
    // The parts get an index and not a pointer. The item list, for one, finds its player again
    // through SPlayerItemOwner, so the index has to be the element this player really sits in.
    m_Exp.Init(poolIndex);
    m_Task.Init(poolIndex);
    m_ItemList.InitItemList(poolIndex);
    m_BuySell.Init(poolIndex);
    m_ShortCut.Init(poolIndex);
    m_ItemViewer.Init(poolIndex);
    m_Fatigue.Init(poolIndex);
    m_InstanceChoicer.Init(poolIndex);
    m_GodViewer.Init(poolIndex);
    m_ComInvite.Init(poolIndex);
    m_Compound.Init(poolIndex);
    m_BattleMan.Init(poolIndex);
    m_League.Init(poolIndex);
    m_Signup.Init(poolIndex);
    m_CreatureViewer.Init(poolIndex);
    m_IBProvider.Init(poolIndex);
    m_EmptyPart.Init(poolIndex);
    m_Reward.Init(poolIndex);
    m_Combat.Init(poolIndex);
    m_Movie.Init(poolIndex);
    m_MovieDialog.Init(poolIndex);
    m_FirstLogin = 0;
    m_TransTime = 0;
    ClearRegisteredPos();
    m_InitTime = SGetMilliSecondes();
}

// Takes the player apart in order: the character, then the parts, and the pool index and id at the
// very end. Parts that ask for their owner's index or id while being reset still find them.
void SPlayer::Reset()
{
    // The index may belong to a character that is already gone, so only a live one is destroyed.
    if (SGetLiveNpc(m_NpcIndex)) {
        if (SNpcSet* npcs = SNpcSet::Instance())
            npcs->Destroy(m_NpcIndex);
    }
    // Cleared even if nothing was destroyed, so that the part resets below can't reach the old
    // character.
    m_NpcIndex = -1;
    m_Combat.Reset();
    m_Reward.Reset();
    m_Exp.Reset();
    m_ItemList.ClearItemList();
    m_BuySell.Reset();
    m_Task.Reset();
    m_ShortCut.Reset();
    m_ItemViewer.Reset();
    m_Fatigue.Reset();
    m_InstanceChoicer.Reset();
    m_GodViewer.Reset();
    m_ComInvite.Reset();
    m_Compound.Reset();
    m_BattleMan.Reset();
    m_League.Reset();
    m_Signup.Reset();
    m_CreatureViewer.Reset();
    m_IBProvider.Reset();
    m_EmptyPart.Reset();
    m_Movie.Reset();
    m_Points.clear();
    m_PoolIndex = -1;
    m_Id = 0;
}

// The account isn't kept in the player but asked from the login manager each time. Without the
// world or the manager it is an empty text, not null.
const char* SPlayer::GetAccount() const
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w && w->m_pClientLoginMgr ? w->m_pClientLoginMgr->GetAccount() : "";
}

// ---- character ----

SNpc* SPlayer::GetNpc() const { return SGetLiveNpc(m_NpcIndex); }

// The map is found through the character, so a player without one has no map either. The map rules
// and requests below treat that null as a refusal.
SLMap* SPlayer::GetMap() const
{
    const SNpc* npc = GetNpc();
    return npc ? SGetLMap(npc->GetMapIndex()) : nullptr;
}

// Level, profession, sex and VIP level belong to the character and are read from it at each call.
// 0 therefore also means that there is no character.
int32_t SPlayer::GetLevel() const
{
    const SNpc* npc = GetNpc();
    return npc ? npc->GetLevel() : 0;
}

int32_t SPlayer::GetProf() const
{
    const SNpc* npc = GetNpc();
    return npc ? npc->GetProfession() : 0;
}

int32_t SPlayer::GetSex() const
{
    const SNpc* npc = GetNpc();
    return npc ? npc->GetSex() : 0;
}

int32_t SPlayer::GetVipLv() const
{
    const SNpc* npc = GetNpc();
    return npc ? npc->GetVip() : 0;
}

int32_t SPlayer::GetTeamId() const
{
    const SNpc* npc = GetNpc();
    // The team id sits in the character's NPC_NUM_TEAMID value, the same one SetActAccPercent
    // writes.
    return npc ? npc->GetActAccPercent(NPC_NUM_TEAMID) : 0;
}

void SPlayer::SetActAccPercent(int32_t value)
{
    if (SNpc* npc = GetNpc())
        npc->SetActAccPercent(NPC_NUM_TEAMID, value);
}

// Adds the character's own value, the total of its skill list and the combat part's value. Without
// a character the result is 0, even if the combat part would have something to add.
int32_t SPlayer::GetCombatVal() const
{
    SNpc* npc = GetNpc();
    return npc ? npc->CalcCombatVal() + npc->GetSkillList().GetTotalCombatVal() + m_Combat.CalcCombatVal(0) : 0;
}

// ---- attributes ----

void SPlayer::SetAttr(int32_t kind, uint32_t value)
{
    // An unknown kind or an unchanged value ends here, so a server sync that repeats the same
    // numbers stays silent.
    if (kind < 0 || kind >= PLAYER_ATTR_COUNT || m_Attrs[kind] == value)
        return;
    const uint32_t old = m_Attrs[kind];
    // The old value is saved for the script call and the new one stored before any event, so a
    // handler that reads the attribute sees the new value.
    m_Attrs[kind] = value;
    // Two kinds differ from the table above: energy sends its new value along, and the VIP score
    // raises a second event.
    if (kind == PLAYER_ATTR_ENERGY)
        SRaisePlayerEvent("EnergyChged", static_cast<int>(value));
    else if (kind == PLAYER_ATTR_VIP_SCORE)
        SRaisePlayerEvent("OnVipScoreChged"), SRaisePlayerEvent("VIPChged");
    else if (const char* event = AttrEvent(kind))
        SRaisePlayerEvent(event);
    // The script runs for every change, after the events, and gets the kind, the old value and the
    // difference. The subtraction wraps in unsigned, so going from 10 to 7 arrives as -3.
    SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath("G_PlayerSet", "SyncAttrChged"), true, nullptr, 0,
                     static_cast<int>(kind), static_cast<int>(old), static_cast<int>(value - old));
}

// The money lives in the item list, whose answer is passed on unchanged.
bool SPlayer::Earn(int64_t n) { return m_ItemList.Earn(n); }

bool SPlayer::Pay(int64_t n) { return m_ItemList.Pay(n); }

// Takes the cost from the local numbers without sending anything: first from the IB attribute,
// then from the bound one. With 30 and 50, a cost of 40 leaves 0 and 40 and lowers the total by
// 40.
void SPlayer::ClientCostIB(int32_t n)
{
    // The attributes are stored unsigned but read as signed here, and widened so that their sum
    // can't overflow.
    const int64_t ib = static_cast<int32_t>(m_Attrs[PLAYER_ATTR_IB]);
    const int64_t bound = static_cast<int32_t>(m_Attrs[PLAYER_ATTR_BIND_IB]);
    // If both together don't cover the cost, nothing is taken at all.
    if (ib + bound < n)
        return;
    // The bound amount is left alone while the first one is larger than the cost. An equal cost
    // takes the other branch, which empties the first and skips the bound one.
    if (n < ib) {
        if (n != 0)
            SetAttr(PLAYER_ATTR_IB, static_cast<uint32_t>(ib - n));
    } else {
        if (ib != 0)
            SetAttr(PLAYER_ATTR_IB, 0);
        // Uses the copies read at the top, as the attribute itself is already 0 by now: 30 + 50 -
        // 40 gives 40.
        if (n != ib)
            SetAttr(PLAYER_ATTR_BIND_IB, static_cast<uint32_t>(ib + bound - n));
    }
    // The total drops by the full cost, whichever of the two paid it.
    if (n != 0)
        SetAttr(PLAYER_ATTR_IB_TOTAL, m_Attrs[PLAYER_ATTR_IB_TOTAL] - static_cast<uint32_t>(n));
}

// ---- map rules ----

bool SPlayer::CanUserRevive() const
{
    const SLMap* map = GetMap();
    // Map type 3 is refused whatever its flags say.
    return map && map->GetType() != 3 && !map->HaveSpecialFlagBit(LMAP_FLAG_NO_USER_REVIVE);
}

bool SPlayer::CanUserLeave() const
{
    const SLMap* map = GetMap();
    return map && !map->HaveSpecialFlagBit(LMAP_FLAG_NO_LEAVE);
}

bool SPlayer::IsCurCanLocalRevive() const
{
    const SLMap* map = GetMap();
    // Bit 0 of the detail allows this way of reviving and bit 1 the one in IsCurCanDefPRevive: 3
    // allows both, 2 just the other. The map's flag overrules both bits.
    return map && !map->HaveSpecialFlagBit(LMAP_FLAG_NO_USER_REVIVE) && (map->GetUserReviveDetail() & 1) != 0;
}

bool SPlayer::IsCurCanDefPRevive() const
{
    const SLMap* map = GetMap();
    return map && !map->HaveSpecialFlagBit(LMAP_FLAG_NO_USER_REVIVE) && (map->GetUserReviveDetail() & 2) != 0;
}

bool SPlayer::CanTrans(int32_t mapId) const
{
    SClientLogicWorld* w = SGetLogicWorld();
    // The check answers 0 when entry is allowed; any other number is a refusal. A missing world or
    // map set also counts as no.
    return w && w->m_pMapSet && w->m_pMapSet->BasicChkCanEnter(mapId, m_PoolIndex, 0, 255) == 0;
}

bool SPlayer::ObjAround() const
{
    const SNpc* npc = GetNpc();
    const SLMap* map = npc ? SGetLMap(npc->GetMapIndex()) : nullptr;
    if (!map)
        return false;
    int32_t regions[8];
    // At most 8 regions are looked at. The answer is per region, so one object anywhere in a
    // listed region is enough, whatever its exact distance.
    const int32_t n = map->GetNearRegions(npc->GetPos(), regions, 8, 1600);
    for (int32_t i = 0; i < n; ++i) {
        SMapRegion* region = map->GetRegion(regions[i]);
        if (region && !region->Objs().Empty())
            return true;
    }
    return false;
}

// The first argument is ignored; detail type, particular and level must all match on the same
// piece. Empty slots give null and are skipped.
bool SPlayer::HaveItemEquiped(int32_t /*a*/, int32_t b, int32_t c, int32_t d) const
{
    for (int32_t i = 0; i < ITEM_EQUIP_PARTS; ++i) {
        const SItem* item = m_ItemList.GetEquipment(i);
        if (item && item->GetDetailType() == b && item->GetParticular() == c && item->GetLevel() == d)
            return true;
    }
    return false;
}

// ---- points, gifts, dialogue ----

uint32_t SPlayer::GetPointVal(uint32_t key) const
{
    // Searches instead of using the index operator, which would add an entry for each key asked.
    // An unknown key and a stored 0 look the same to the caller.
    const auto it = m_Points.find(key);
    return it == m_Points.end() ? 0 : it->second;
}

void SPlayer::SetPointVal(uint32_t key, uint32_t value)
{
    // Adds the key or overwrites it. Unlike SetAttr it raises its event even when the value stays
    // the same.
    m_Points[key] = value;
    SRaisePlayerEvent("OnPointChged", key, value);
}

SItem* SPlayer::GetWorldGiftByIdx(int32_t i) const
{
    if (i < 0 || i >= GetWorldGiftCnt())
        return nullptr;
    SClientLogicWorld* w = SGetLogicWorld();
    SItemMgr* items = w ? w->m_pItemMgr : nullptr;
    if (!items)
        return nullptr;
    const SCWGift& g = m_WorldGifts[static_cast<size_t>(i)];
    SItem* item = nullptr;
    // Currencies show as their own descriptive items.
    static const int32_t kCurrencyDetail[5] = {756, 755, 758, 757, 759};
    if (g.m_Genre == 7 && g.m_Detail >= 0 && g.m_Detail < 5)
        item = items->GetDescItem(2, kCurrencyDetail[g.m_Detail], 0, 0);
    // Also reached when the currency's descriptive item wasn't found, which then falls back to the
    // gift's own ids.
    if (!item)
        item = items->GetDescItem(g.m_Genre, g.m_Detail, g.m_Particular, g.m_Level);
    // The count isn't part of the lookup, so it has to be set on the item afterwards.
    if (item)
        item->SetCount(g.m_Count);
    return item;
}

SNpc* SPlayer::GetLastDlger()
{
    SNpc* self = GetNpc();
    // Without an own character the answer is null, but the remembered partner is kept.
    if (!self)
        return nullptr;
    SNpc* npc = SGetLiveNpc(m_LastDlger.GetIndex());
    // An index alone isn't enough, since another character may have taken it by now; the stored id
    // must match too, and the partner must be on the player's map. If any of this fails the memory
    // is cleared, so later calls don't bring the partner back.
    if (!npc || npc->GetId() != m_LastDlger.GetId() || !m_LastDlger.IsOnMapOfNpc(self->GetIndex())) {
        m_LastDlger.Clear();
        return nullptr;
    }
    return npc;
}

void SPlayer::SetLastDlger(const SNpc* npc)
{
    // Null leaves the earlier partner in place.
    if (npc)
        m_LastDlger.Set(npc->GetId(), npc->GetIndex());
}

// Remembers where the character stands now, as the point OnCharacterMoved measures from. Without a
// character the earlier point stays.
void SPlayer::RegUIPos()
{
    if (const SNpc* npc = GetNpc())
        m_RegPos = npc->GetPos();
}

// ---- server messages ----

void SPlayer::OnSyncInfo(const SRecordValues& v)
{
    const SPlayerRecords::SSyncInfo r = SRecordAs<SPlayerRecords::SSyncInfo>(v);
    // The experience comes in two 32-bit halves: high 1 and low 5 make 4294967301.
    m_Exp.SetExp(static_cast<int64_t>((static_cast<uint64_t>(r.expHigh) << 32) | r.expLow));
    m_GMFlag = static_cast<uint8_t>(r.gm);
    // These go through SetAttr, so only the ones that really changed raise events. Fields written
    // directly, such as the GM flag and the last address, change silently.
    SetAttr(PLAYER_ATTR_SERIES, r.series);
    SetAttr(PLAYER_ATTR_FLAGS, r.flags);
    SetAttr(PLAYER_ATTR_NEWROLE, static_cast<uint32_t>(r.newRole));
    m_LastPlayIP = r.lastIp;
    // Number 0 takes the carried money and 1 the box money; number 2 has no value in the record
    // and is set to 0.
    m_ItemList.SetItemboxMoney(0, r.money);
    m_ItemList.SetItemboxMoney(1, r.boxMoney);
    m_ItemList.SetItemboxMoney(2, 0);
    m_ItemList.SetItemboxBindMoney(0, r.boundMoney);
    m_ItemList.SetItemboxBindMoney(1, r.boxBoundMoney);
    m_Fatigue.SetFatigue(r.fatigue);
    m_FirstLogin = r.firstLogin;
    // The bound amount is set before the other, so a handler of OnIbChged already reads both new
    // values.
    SetAttr(PLAYER_ATTR_BIND_IB, static_cast<uint32_t>(r.boundIb));
    SetAttr(PLAYER_ATTR_IB, static_cast<uint32_t>(r.ib));
    m_CreateTime = r.created;
    // The hook is optional; without it the chat field is ignored.
    if (const auto sync = SGetLogicHooks(&SLogicWorldLinks::pLeagueHooks).SyncChatChannels)
        sync(r.chat);
}

void SPlayer::OnExpChged(const SRecordValues& v)
{
    const SPlayerRecords::SExp r = SRecordAs<SPlayerRecords::SExp>(v);
    const int64_t now = static_cast<int64_t>((static_cast<uint64_t>(r.expHigh) << 32) | r.expLow);
    // Has to be taken before SetExp replaces the old value. The subtraction is unsigned because a
    // signed one could overflow: from 100 to 250 gives 150, from 100 to 40 gives -60.
    const int64_t delta = static_cast<int64_t>(static_cast<uint64_t>(now) - static_cast<uint64_t>(m_Exp.GetExp()));
    m_Exp.SetExp(now);
    // The script and the event get the low 32 bits, while the text below is formatted from the
    // full 64-bit gain.
    const int low = static_cast<int>(static_cast<uint32_t>(delta));
    // Only a gain is announced as a combat text; a loss or no change goes straight to the event.
    if (delta > 0) {
        const SStringRes* res = SGetStringRes();
        const char* format = res ? res->IdToText(res->CombatStringId(0)) : nullptr;
        const std::string text = SFormatText(format, static_cast<long long>(delta));
        // An empty result, for example from an empty format, suppresses the script call but not
        // the event after it.
        if (!text.empty()) {
            if (IScriptEnv* env = SGetClientScriptEnv()) {
                SScriptCallHelper call(env, SScriptFuncPath("OnCombatEvent", "Exp"), false);
                if (call.PushArg(text.c_str(), low))
                    call.Call();
            }
        }
    }
    SRaisePlayerEvent("ExpChged", low);
}

void SPlayer::OnWorldGiftLs(const SRecordValues& v)
{
    // Each message replaces the whole list, so an empty one leaves no gifts.
    m_WorldGifts.clear();
    const SPlayerRecords::SWorldGifts r = SRecordAs<SPlayerRecords::SWorldGifts>(v);
    r.gifts.Each<SPlayerRecords::SGift>([this](const SPlayerRecords::SGift& e) {
        m_WorldGifts.push_back(SCWGift{e.genre, e.detail, e.particular, e.level, e.count});
    });
    // Raised after the list is filled, so a handler can already fetch the new gifts with
    // GetWorldGiftByIdx.
    SRaisePlayerEvent("OnWorldGiftLs", r.value);
}

// ---- character hooks ----

void SPlayer::OnLevelUp(int32_t level)
{
    STabConfigQueryer row;
    // The row used is level - 2, so reaching level 2 reads row 0. If there is no table the row
    // stays invalid and no AttrChged events follow.
    if (SPlayerLvCfg* table = SGetPlayerLvCfg(GetProf(), GetSeries()))
        table->GetQueryer(level - 1 - 1, row);
    SRaisePlayerEvent("LevelUp");
    SRaisePlayerEvent("BeginLvUpTrigger");
    // In each pair the first number is sent with the event and the second is the column to read.
    // The events come in the order of this list.
    static const int32_t kPairs[][2] = {{0, LV_LIFEUPLIMIT}, {22, LV_MINISTUN}, {24, LV_MINISTUNRESIST},
                                        {10, LV_EXPLODE},    {12, LV_EXPLODERESIST}, {2, LV_ATTACK},
                                        {6, LV_DEFENSE},     {4, LV_MAGATTACK},      {8, LV_MAGDEFENSE}};
    if (row.IsValid()) {
        for (const auto& pair : kPairs) {
            const int32_t value = row.GetInt(pair[1]);
            // A gain of 0 is left out, so handlers only hear about attributes that the row really
            // raises.
            if (value != 0)
                SRaisePlayerEvent("AttrChged", static_cast<int>(pair[0]), static_cast<int>(value));
        }
    }
    // Begin and End enclose the AttrChged events and are raised even when there are none, so a
    // handler that opens something at Begin can rely on End.
    SRaisePlayerEvent("EndLvUpTrigger");
    m_ItemList.RefreshBackpackSize();
}

void SPlayer::OnDeath()
{
    SClientLogicWorld* w = SGetLogicWorld();
    // Following stops before the Death event goes out, so its handlers don't find it still
    // running.
    if (w && w->m_pClientPlayerCtrMgr)
        w->m_pClientPlayerCtrMgr->ClearFollow();
    SRaisePlayerEvent("Death");
    SSetGraphicStateFlag(1);
}

void SPlayer::OnKillExpContributed(SNpc* npc)
{
    // Sends the node id of the character's representation, not its logic index.
    if (npc)
        SRaisePlayerEvent("KillExpContributed", static_cast<unsigned>(npc->GetRepresent().GetNodeId()));
}

void SPlayer::OnChgMapReady()
{
    // The character reports everything before the script runs. The script is called even if there
    // is no character or map.
    if (SNpc* npc = GetNpc())
        npc->ReportAllChanged();
    SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath("OnMapEvent", "ChgMapReady"), false, nullptr, 0);
    SLMap* map = GetMap();
    if (!map)
        return;
    const int32_t func = SMapTemplateQueryer(map->GetTemplateID()).GetInt(MAPT_ENTER_RP_FUNC);
    SClientLogicWorld* w = SGetLogicWorld();
    // A function number of 1 or more in the map template takes the place of the default step. If
    // its manager is missing nothing happens; there is no fall back to the step request.
    if (func >= 1) {
        if (w && w->m_pUserFuncMgr)
            w->m_pUserFuncMgr->CallObjPairFunc(func, map, "SLMap", this, "SPlayer");
    } else if (SGetLocalPlayer() && (map->GetType() == 1 || map->GetType() == 3)) {
        // ReqInstStep makes its own check that the map is a gaming instance, so the map type alone
        // doesn't send a request.
        ReqInstStep();
    }
}

// The value passed in is dropped and the event carries none, so listeners have to ask GetCombatVal
// for the number.
void SPlayer::OnCombatValChanged(int32_t) { RefreshCombatVal(); }

void SPlayer::OnCharacterMoved(const SLogicVectorBase& pos)
{
    // This flag gates both events below, so without it not even Step is raised.
    if (!ChkFlags(0x20))
        return;
    SRaisePlayerEvent("Step");
    // A negative coordinate means that no position is registered; Step has gone out by then, only
    // the distance test is skipped.
    if (m_RegPos.x < 0 || m_RegPos.y < 0 || m_RegPos.z < 0)
        return;
    // Widened before subtracting, because the square of a difference above 46340 no longer fits in
    // 32 bits.
    const int64_t dx = int64_t{pos.x} - m_RegPos.x;
    const int64_t dy = int64_t{pos.y} - m_RegPos.y;
    const int64_t dz = int64_t{pos.z} - m_RegPos.z;
    // Compares squares to save the root: 262144 is 512 times 512. A move by 400 and 320 gives
    // 262400 and counts, exactly 512 doesn't.
    if (dx * dx + dy * dy + dz * dz > 262144) {
        SRaisePlayerEvent("Moved");
        // Dropping the position makes Moved fire once per registration; RegUIPos has to set a new
        // one before it can fire again.
        ClearRegisteredPos();
    }
}

void SPlayer::RefreshCombatVal() { SRaisePlayerEvent("OnCombatValChged"); }

void SPlayer::OnNewroleFlagExChged() { SRaisePlayerEvent("OnNewroleFlagExChged"); }

void SPlayer::ShowGuide(int32_t n) { SRaisePlayerEvent("OnShowGuide", static_cast<int>(n)); }

// Passes the tick on to these four parts; the others get nothing from here.
void SPlayer::TimeTrigger1FPS()
{
    m_GodViewer.TimeTrigger1FPS();
    m_ItemViewer.TimeTrigger1FPS();
    m_Signup.TimeTrigger1FPS();
    m_IBProvider.TimeTrigger1FPS();
}

// ---- requests ----

bool SPlayer::ChgMapChnl(uint32_t channel)
{
    const SLMap* map = GetMap();
    // Inside an instance the channel can't be changed, so false is answered without sending
    // anything.
    if (!map || map->IsInstance())
        return false;
    return SPlayerRequest(false, "ChgCnl", channel);
}

bool SPlayer::TrapTo(uint32_t a, uint32_t b, uint32_t c, int32_t d, int32_t e)
{
    // The result of the request is ignored: true doesn't mean that it was sent.
    SPlayerRequest(false, "ReqTrapto", a, b, c, static_cast<int>(d), static_cast<int>(e));
    return true;
}

void SPlayer::MapLoadReady() { SPlayerRequest(false, "MapLReady"); }

void SPlayer::Pick(int32_t objectIndex)
{
    const SObj* obj = SGetObj(objectIndex);
    if (!obj)
        return;
    switch (obj->GetType()) {
    case 1:
        // Type 1 needs a free cell in box 0. When it is full the player gets a message and the
        // server isn't asked; types 2 and 3 skip this test.
        if (m_ItemList.GetFreeCells(0) <= 0) {
            SShowItemResultMsg(2);
            return;
        }
        break;
    case 2:
    case 3: break;
    default: return;
    }
    // The local index has no meaning to the server, so the object's own id is sent.
    SPlayerRequest(false, "Pick", obj->GetID());
}

void SPlayer::Dialog(int32_t npcIndex)
{
    const SNpc* npc = SGetLiveNpc(npcIndex);
    const SNpc* self = GetNpc();
    // Its edge included, as the talk step counts it: a role right on it gave up its walk there.
    if (!npc || !self || !npc->IsPlayerInRadius(self->GetIndex()))
        return;
    SPlayerRequest(false, "Dialg", static_cast<uint32_t>(npc->GetId()));
}

void SPlayer::ReqReviveOrLeave()
{
    const SLMap* map = GetMap();
    // Leaves the map where that is allowed and otherwise asks to revive. Without a map the second
    // way is taken too, and ReqRemoteRevive then does nothing.
    if (map && !map->HaveSpecialFlagBit(LMAP_FLAG_NO_LEAVE))
        SPlayerRequest(false, "LInst");
    else
        ReqRemoteRevive();
}

void SPlayer::ReqLeaveInstance() { SPlayerRequest(false, "LInst"); }

void SPlayer::ReqLeaveCurMap() { SPlayerRequest(true, "LInst"); }

void SPlayer::ReqRemoteRevive()
{
    const SLMap* map = GetMap();
    if (!map)
        return;
    // Outside an instance, or with this flag set, the player revives; in other instances the
    // request is to leave.
    if (ChkFlags(0x40) || !map->IsInstance())
        ReqRevive(1);
    else
        SPlayerRequest(false, "LInst");
}

void SPlayer::ReqRevive(int32_t kind)
{
    if (GetNpc())
        SPlayerRequest(false, "Revive", static_cast<int>(kind));
}

void SPlayer::ReqChgNewroleFlag(uint32_t bits)
{
    // Nothing is sent when the check finds the bits already set, so callers can ask again freely.
    if (ChkNewroleFlags(bits))
        return;
    SPlayerRequest(true, "ReqSetNewroleFlag", static_cast<int>(bits), 0);
    // The bits are set locally at once, without waiting for an answer, and the old ones are kept:
    // 4 with 1 added gives 5. Going through SetAttr raises the flag event.
    SetAttr(PLAYER_ATTR_NEWROLE, m_Attrs[PLAYER_ATTR_NEWROLE] | bits);
}

void SPlayer::ReqChgNewroleFlagEx(uint32_t bits)
{
    if (ChkNewroleFlagEx(bits))
        return;
    // The same message as in ReqChgNewroleFlag, told apart by the last argument: 0 there, 1 here.
    // These bits are kept in a task value instead of an attribute.
    SPlayerRequest(false, "ReqSetNewroleFlag", static_cast<int>(bits), 1);
    const uint32_t now = m_Task.GetTaskUVal(SPlayerTask::TASK_VAL_NEWROLE_EX);
    m_Task.ChgTaskVal(SPlayerTask::TASK_VAL_NEWROLE_EX, static_cast<int32_t>(now | bits));
}

void SPlayer::ReqChgBroadcastEnable(uint32_t v)
{
    // Sends only a value that differs from the current one. The attribute isn't changed here,
    // unlike the new-role flags.
    if (v != m_Attrs[PLAYER_ATTR_BROADCAST])
        SPlayerRequest(false, "ReqChgBcE", v);
}

void SPlayer::ReqTrans(uint32_t mapId, int32_t b)
{
    const SLMap* map = GetMap();
    // A request for the map template the player is already on is dropped, and so is one without a
    // map.
    if (!map || static_cast<uint32_t>(map->GetTemplateID()) == mapId)
        return;
    // The time is noted only for requests that pass the test above.
    m_TransTime = SGetMilliSecondes();
    SPlayerRequest(true, "ReqTrans", mapId, static_cast<int>(b));
}

void SPlayer::ReqLevelUp()
{
    if (m_Exp.CanLevelUp())
        SPlayerRequest(false, "ReqLvUp");
}

void SPlayer::ReqBeginInstGift() { SPlayerRequest(false, "ReqInstGTurn"); }
void SPlayer::ReqInstGift() { SPlayerRequest(false, "ReqInsGift"); }
void SPlayer::AcceptInstGift() { SPlayerRequest(false, "AcptGift"); }
void SPlayer::ReqWorldGiftLs(uint32_t n) { SPlayerRequest(false, "ReqWGift", n); }
void SPlayer::AcptGainWorldGift(int32_t n) { SPlayerRequest(false, "AcptWGift", static_cast<int>(n)); }

void SPlayer::ReqProcBox(int32_t n)
{
    const SLMap* map = GetMap();
    // Outside a running instance the request is dropped silently.
    if (map && map->IsGamingInstance())
        SPlayerRequest(false, "ReqProcBox", static_cast<int>(n));
}

void SPlayer::ReqBattleWith(const char* name) { SPlayerRequest(false, "ReqBttleWith", name ? name : ""); }

// The argument is unused and the answer is 0 in every case, so it doesn't tell whether a step was
// requested.
int32_t SPlayer::ReqInstStep(uint32_t /*n*/)
{
    const SLMap* map = GetMap();
    if (map && map->IsGamingInstance())
        m_Combat.ReqStep();
    return 0;
}

bool SPlayer::OnChkSys()
{
    // The record starts zeroed, which also supplies the terminators of both text fields: at most
    // CHKSYS_TEXT - 1 bytes are copied into each, so its last byte stays 0.
    uint8_t record[CHKSYS_BYTES] = {};
    record[0] = 19;
    const char* device = SGetDeviceIdText();
    std::strncpy(reinterpret_cast<char*>(record + 1), device ? device : "", CHKSYS_TEXT - 1);
    // The second text begins one full field after the first, however short the first is. The
    // record size has to cover one byte plus two fields.
    std::strncpy(reinterpret_cast<char*>(record + 1 + CHKSYS_TEXT), g_PushTokenText.c_str(), CHKSYS_TEXT - 1);
    // The whole record is sent at its fixed length, whatever the length of the texts.
    return SSendToSvr(record, CHKSYS_BYTES, false, 10000, true);
}
