// The local player's small parts.
#include "client/logic/player_local/player_parts.h"

#include "client/core/client_log.h"
#include "client/core/client_scene.h"
#include "client/core/logic_cfg.h"
#include "client/core/logic_world.h"
#include "client/core/record_schema.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/player_local/player.h"
#include "client/logic/player_local/player_records.h"
#include "client/logic/player/player_cfg.h"
#include "client/logic/player/player_ctr_mgr.h"

namespace {

// How the camera swings onto the viewed character.
constexpr int32_t kGodViewFollowMs = 500;

// The VIP table's column of fatigue purchases per day.
constexpr int32_t kVipFatigueBuyCol = 6;

}  // namespace

// ---- experience ----

void SPlayerExp::Init(int32_t owner)
{
    m_Exp = 0;
    m_History = 0;
    m_HistoryRank = 1;
    m_Owner = owner;
}

// The player is looked up by index at every call, so a released player or one without a character
// simply gives false, and the callers then answer 0 or false. The outputs are written only on
// success. Level and profession come from the character, but the series comes from the player
// itself.
bool SPlayerExp::OwnerLevel(int32_t& level, int32_t& prof, int32_t& sub) const
{
    const SPlayer* p = SGetPlayerByIndex(m_Owner);
    const SNpc* npc = p ? p->GetNpc() : nullptr;
    if (!npc)
        return false;
    level = npc->GetLevel();
    prof = npc->GetProfession();
    sub = p->GetSeries();
    return true;
}

int64_t SPlayerExp::GetLvMaxExp() const
{
    int32_t level = 0, prof = 0, sub = 0;
    if (!OwnerLevel(level, prof, sub))
        return 0;
    // Profession and series together pick the table, so two players of the same level can need
    // different experience.
    const SPlayerLvCfg* table = SGetPlayerLvCfg(prof, sub);
    return table ? table->GetLvExp(level) : 0;
}

int64_t SPlayerExp::GetSelLvMaxExp(int32_t n) const
{
    int32_t level = 0, prof = 0, sub = 0;
    if (!OwnerLevel(level, prof, sub))
        return 0;
    const SPlayerLvCfg* table = SGetPlayerLvCfg(prof, sub);
    return table ? table->GetLvExp(n) : 0;
}

int32_t SPlayerExp::GetMaxLv() const
{
    int32_t level = 0, prof = 0, sub = 0;
    if (!OwnerLevel(level, prof, sub))
        return 0;
    const SPlayerLvCfg* table = SGetPlayerLvCfg(prof, sub);
    // A missing table counts as zero rows, which a positive cap cannot raise: the maximum level is
    // then 0 and no level-up is offered.
    const int32_t rows = table ? table->GetRowNum() : 0;
    const int32_t cap = SGetPlayerCommonVar(PLAYERCFG_MAX_LV);
    // With 120 rows and a cap of 100 the answer is 100; with 80 rows and the same cap it is 80.
    return rows < cap ? rows : cap;
}

bool SPlayerExp::IsLvAvailable() const
{
    int32_t level = 0, prof = 0, sub = 0;
    if (!OwnerLevel(level, prof, sub))
        return false;
    const SPlayerLvCfg* table = SGetPlayerLvCfg(prof, sub);
    // At level 80 in a table of 80 rows, 81 <= 80 fails and there is no next level. With 120 rows
    // and a cap of 80 the first test passes, but 80 < 80 stops it.
    return table && level + 1 <= table->GetRowNum() && level < GetMaxLv();
}

// The availability test has to come first: without an owner or a table GetLvMaxExp answers 0, and
// any experience from 0 up would pass the comparison.
bool SPlayerExp::CanLevelUp() const { return IsLvAvailable() && m_Exp >= GetLvMaxExp(); }

// ---- fatigue ----

void SPlayerFatigue::Init(int32_t owner)
{
    m_Owner = owner;
    m_Buyed = 0;
    m_ExtraLimit = 0;
    m_Fatigue = 0;
}

void SPlayerFatigue::SetFatigue(int32_t fatigue)
{
    // The value is stored before the event, so a script that asks GetFatigue from inside the
    // handler gets the new one.
    m_Fatigue = fatigue;
    SRaisePlayerEvent("FatigueChged", static_cast<int>(fatigue));
}

void SPlayerFatigue::OnFatigueSync(const SRecordValues& v)
{
    const SPlayerRecords::SFatigue r = SRecordAs<SPlayerRecords::SFatigue>(v);
    // Both members are replaced before the first event goes out, so its handlers see fatigue and
    // purchases of the same record. The wait time is not kept: it exists only as the argument of
    // the second event.
    m_Fatigue = r.fatigue;
    m_Buyed = r.bought;
    SRaisePlayerEvent("FatigueChged", static_cast<int>(m_Fatigue));
    SRaisePlayerEvent("OnFatigueWaitTimeChged", static_cast<int>(r.wait));
}

int32_t SPlayerFatigue::GetCurGiveLimit() const
{
    const SPlayer* p = SGetPlayerByIndex(m_Owner);
    if (!p)
        return 0;
    const SFatigueLevelCfg* table = SGetFatigueLevelTable();
    const int32_t rows = table ? table->GetRowNum() : 0;
    int32_t level = p->GetLevel();
    // Levels beyond the table use its last row: level 90 with 80 rows reads index 79. A level
    // below 1 or a missing table gives 0 for the base value, but the extra limit is still added.
    if (level > rows)
        level = rows;
    const int32_t value = table && level >= 1 ? table->GetInt(level - 1, FATIGUE_LEVEL_VALUE) : 0;
    return SSaturatedAdd(value, m_ExtraLimit);
}

int32_t SPlayerFatigue::GetLeftBuyTimes() const
{
    const SPlayer* p = SGetPlayerByIndex(m_Owner);
    const int32_t vip = p ? p->GetVipLv() : 0;
    // VIP levels start at 1 and rows at 0, so VIP 3 reads row 2. Without the table the allowance
    // is -1, which with no purchases counted leaves -1, and Buy takes that as none left. The
    // result can go below zero in either branch, so callers test for more than zero.
    if (vip > 0) {
        const STabConfigHelper* table = SGetCfgAs<STabConfigHelper>("vipcfg");
        return SSaturatedSub(table ? table->GetInt(vip - 1, kVipFatigueBuyCol) : -1, m_Buyed);
    }
    return SSaturatedSub(SGetPlayerCommonVar(PLAYERCFG_FATIGUE_NORMBUYTIMES), m_Buyed);
}

int32_t SPlayerFatigue::Price() const
{
    const SFatigueConsumeIbCfg* table = SGetFatigueConsumeIbTable();
    if (!table)
        return -1;
    // After 2 purchases the third is priced, from row index 2. After 12 purchases in a table of 10
    // rows, 13 is cut to 10 and row index 9 is read. A missing table gives -1, not a price of
    // zero.
    int32_t n = m_Buyed + 1;
    if (n > table->GetRowNum())
        n = table->GetRowNum();
    return table->GetInt(n - 1, FATIGUE_CONSUME_IB);
}

void SPlayerFatigue::Buy()
{
    // Both conditions are checked here before anything is sent, and a total equal to the limit
    // already refuses. Nothing is counted locally: m_Buyed and m_Fatigue keep their values until
    // OnFatigueSync or a setter changes them.
    if (GetLeftBuyTimes() > 0 && GetTotal() < GetCurGiveLimit())
        SPlayerRequest(true, "BuyFatigue");
}

// ---- shortcuts ----

void SPlayerShortCut::SetShortCut(int32_t slot, int32_t type, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    if (slot < 0 || slot >= SLOTS)
        return;
    // The local slot changes at once, without waiting for an answer; a later OnShortcutSync
    // overwrites it with what the server holds.
    m_Slots[slot] = SSlot{type, {static_cast<int32_t>(a), static_cast<int32_t>(b), static_cast<int32_t>(c),
                                 static_cast<int32_t>(d)}};
    SPlayerRequest(false, "SetShtct", static_cast<int>(slot), static_cast<uint32_t>(type), a, b, c, d);
}

void SPlayerShortCut::ClearShortcut(int32_t slot)
{
    if (slot < 0 || slot >= SLOTS)
        return;
    // An empty slot is all zeros, the same answer the getters give for a slot out of range, so
    // callers cannot tell the two apart.
    m_Slots[slot] = SSlot{};
    SPlayerRequest(false, "ClrShtct", static_cast<int>(slot));
}

int32_t SPlayerShortCut::GetShortcutType(int32_t slot) const { return slot >= 0 && slot < SLOTS ? m_Slots[slot].m_Type : 0; }

int32_t SPlayerShortCut::GetShortcutId(int32_t slot, int32_t j) const
{
    if (slot < 0 || slot >= SLOTS || j < 0 || j >= VALUES)
        return 0;
    return m_Slots[slot].m_Value[j];
}

void SPlayerShortCut::OnShortcutSync(const SRecordValues& v)
{
    // The entries carry no slot number: their position in the list is the slot, counted here
    // across the calls of the lambda.
    int32_t i = 0;
    const SPlayerRecords::SShortcuts r = SRecordAs<SPlayerRecords::SShortcuts>(v);
    r.slots.Each<SPlayerRecords::SShortcut>([this, &i](const SPlayerRecords::SShortcut& e) {
        if (i >= SLOTS)
            return;
        SSlot& s = m_Slots[i];
        s.m_Type = static_cast<int32_t>(e.type);
        const uint32_t values[VALUES] = {e.value0, e.value1, e.value2, e.value3};
        for (int32_t j = 0; j < VALUES; ++j)
            s.m_Value[j] = static_cast<int32_t>(values[j]);
        // The event goes out as soon as this slot is stored. During the event for slot 5, slots 0
        // to 5 are new while 6 and above still hold their former content.
        SRaisePlayerEvent("RecvShortcut", static_cast<int>(i), static_cast<int>(s.m_Type),
                          static_cast<uint32_t>(s.m_Value[0]), static_cast<uint32_t>(s.m_Value[1]),
                          static_cast<uint32_t>(s.m_Value[2]), static_cast<uint32_t>(s.m_Value[3]));
        ++i;
    });
}

// ---- god viewer ----

void SPlayerGodViewer::Init(int32_t owner)
{
    m_Active = 0;
    m_Id = 0;
    m_Index = 0;
    m_Owner = owner;
}

void SPlayerGodViewer::Reset()
{
    // The watch must end while m_Owner is still set, because EndView finds the character to show
    // again through it.
    EndView();
    m_Owner = -1;
}

void SPlayerGodViewer::Focus(int32_t id)
{
    const SPlayer* p = SGetPlayerByIndex(m_Owner);
    SNpc* self = p ? p->GetNpc() : nullptr;
    if (!self)
        return;
    // Changing from one watched character to another first closes the old watch. Unlike StopView
    // this leaves the camera alone, since the next tick points it at the new character.
    EndView();
    m_Active = 1;
    m_Id = id;
    // -1 means not found yet: TimeTrigger1FPS then searches by m_Id. 0 would be taken for an index
    // already found.
    m_Index = -1;
    self->GetRepresent().SetVisible(0, 0, 1);
    // Unseen, the role no longer turns with the camera (the stand step leaves it alone meanwhile).
    self->GetRepresent().SetCameraRotation(0);
}

void SPlayerGodViewer::StopView()
{
    // Without an active watch the camera was never handed over, so it is not reset.
    if (!EndView())
        return;
    // The camera was handed to the watched character: left there it would go on following him
    // (or stay where he vanished) while the role is seen again elsewhere.
    SClientLogicWorld* w = SGetLogicWorld();
    if (w && w->m_pClientPlayerCtrMgr)
        w->m_pClientPlayerCtrMgr->ResetMapCameraSoon();
}

// Shared by Focus, StopView and Reset. The flag and the character are both needed; otherwise
// nothing is changed and the answer is false.
bool SPlayerGodViewer::EndView()
{
    const SPlayer* p = SGetPlayerByIndex(m_Owner);
    SNpc* self = p ? p->GetNpc() : nullptr;
    if (!m_Active || !self)
        return false;
    // The watch moved the role with the watched character while its model stayed hidden where the
    // watch began: shown there, the player would see the role where the server and the others no
    // longer have it.
    self->GetRepresent().MoveTo(self->GetPos(), 1, 0, -1);
    self->GetRepresent().SetVisible(0, 1, 1);
    m_Active = 0;
    m_Id = 0;
    m_Index = 0;
    return true;
}

void SPlayerGodViewer::TimeTrigger1FPS()
{
    const SPlayer* p = SGetPlayerByIndex(m_Owner);
    SNpc* self = p ? p->GetNpc() : nullptr;
    if (!self || !m_Active)
        return;
    // The search and the camera's follow happen only while the index is unknown, so the swing
    // starts once per find and not on each tick. A character not in view yet is simply searched
    // for again a second later.
    if (m_Index == -1) {
        const SNpcSet* npcs = SNpcSet::Instance();
        m_Index = npcs ? npcs->FindNpcIndexByID(static_cast<uint32_t>(m_Id)) : -1;
        if (SNpc* found = SGetLiveNpc(m_Index))
            SGetClientScene().Camera().SetFollow(&found->GetRepresent().GetMesh(), kGodViewFollowMs, 0, 0, nullptr,
                                                 nullptr);
    }
    const SNpcHandle viewed(m_Id, m_Index);
    const SNpc* target = SGetLiveNpc(m_Index);
    // A pool index can pass to another character, so the id is compared as well. If id 501 was
    // found at index 12 and index 12 now holds 733, the index falls back to -1 and the next tick
    // searches for 501 again. The watched character must also share the role's map before the role
    // is moved to its position.
    if (target && target->GetId() == m_Id && viewed.IsOnMapOfNpc(self->GetIndex()))
        self->ChgPos(target->GetPos(), 0, 0);
    else
        m_Index = -1;
}

// ---- invitations and the creature viewer ----

void SPlayerComInvite::ReqRespons(uint32_t a, uint32_t b, uint32_t c) { SPlayerRequest(false, "RespInvite", a, b, c); }

void SPlayerCreatureViewer::ReqViewCreatureById(uint32_t playerId, uint32_t creatureId)
{
    if (SGetLocalPlayer())
        SPlayerRequest(false, "ViewCrt", playerId, creatureId);
}

// A null name goes out as an empty string, so the request always carries its two values.
void SPlayerCreatureViewer::ReqViewCreatureByName(const char* name, uint32_t creatureId)
{
    if (SGetLocalPlayer())
        SPlayerRequest(false, "ViewCrtN", name ? name : "", creatureId);
}

void SPlayerCreatureViewer::ReqViewCreatureByUUID(const char* uuid, const char* text)
{
    if (SGetLocalPlayer())
        SPlayerRequest(false, "ViewCrtU", uuid ? uuid : "", text ? text : "");
}
