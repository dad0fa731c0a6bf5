// The NPC module's server messages 23..73: the record checks, the characters' enter, appear and
// leave, and the dispatch of the others to the character they name.
#include <cstdint>
#include <cstring>
#include <string>

#include "client/core/client_log.h"
#include "client/core/client_graphic.h"
#include "client/core/record_schema.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_player_link.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_template.h"
#include "client/logic/npc/npc_upper_hooks.h"
#include "client/logic/npc/npc_wire.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "client/core/wire_fields.h"

namespace {

constexpr uint8_t kFirstCategory = 23;
constexpr uint8_t kLastCategory = 73;

// Cast effects of appearing and leaving player characters.
constexpr int32_t kAppearEffect = 20;
constexpr int32_t kLeaveEffect = 21;

SNpcUpperHooks g_UpperHooks;

using SWireFields::U32;
using SWireFields::U16;

// The bytes a category's handler reads of the fixed part (0: the category is ignored).
uint32_t FixedLength(uint8_t category, const uint8_t* msg, uint32_t length)
{
    switch (category) {
    case 23: return 48;
    case 24: return 54;
    case 25: return 14;
    case 26: return 6;
    case 27: return 13;
    case 28: case 29: case 30: case 31: case 33: case 43: case 55: case 62: return 5;
    case 32: return 36;
    case 34: return 32;
    case 35: return 22;
    case 36: return 21;
    case 37: case 39: case 41: return 12;
    case 38: case 40: case 42: return 13;
    case 44: return 28;
    case 45: return 19;
    case 46: return 35;
    case 47: return 9;
    case 48: return 21;
    case 49: return 31;
    case 50: return 15;
    case 51: return 27;
    case 52:
        // The glide's mode decides what follows it.
        if (length < 6)
            return 6;
        return msg[5] == 0 ? 34 : msg[5] == 1 ? 10 : 6;
    case 53: return 25;
    case 54: return 11;
    case 56: return 17;
    case 57: case 58: return 26;
    case 59: return 20;
    case 60: return 11;
    case 61: return 8;
    case 63: return 17;
    case 64: return 13;
    case 66: case 67: return 7;
    case 68: return 9;
    case 69: return 20;
    case 70: return 17;
    case 71: return 9;
    case 72: return 25;
    case 73: return 6;
    default: return 0;
    }
}

// Whether a record holds what its category's handler reads.
bool RecordFits(uint8_t category, const uint8_t* msg, uint32_t length)
{
    const uint32_t fixed = FixedLength(category, msg, length);
    if (length < fixed)
        return false;
    switch (category) {
    case 23: {
        // The name and the append name follow each other, each ended by a NUL.
        const void* nul = std::memchr(msg + 46, 0, length - 46);
        if (!nul)
            return false;
        const uint8_t* after = static_cast<const uint8_t*>(nul) + 1;
        const uint32_t rest = static_cast<uint32_t>(msg + length - after);
        return rest > 0 && std::memchr(after, 0, rest) != nullptr;
    }
    case 30:
        return SNpcWalkMaskedEntries(msg, length, 0x0F, nullptr, nullptr);
    case 31:
        return SNpcWalkMaskedEntries(msg, length, 0xFF, nullptr, nullptr);
    default:
        return true;
    }
}

void Refuse(uint8_t category, uint32_t length) { SRefuseRecord("Npc", category, 0, length, "length"); }

void CallTableFunction(const char* table, const char* function)
{
    SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath(table, function), false, nullptr, 0);
}

}  // namespace

void SSetNpcUpperHooks(const SNpcUpperHooks& hooks) { g_UpperHooks = hooks; }

const SNpcUpperHooks& SGetNpcUpperHooks() { return g_UpperHooks; }

bool SNpcWalkMaskedEntries(const uint8_t* msg, uint32_t length, uint32_t valueBits, SNpcMaskedVisit visit,
                           void* user)
{
    uint32_t pos = 5;
    while (pos < length) {
        if (length - pos < 2)
            return false;
        const int32_t key = msg[pos];
        const uint32_t mask = msg[pos + 1] & valueBits;
        pos += 2;
        for (int32_t bit = 0; bit < 8; ++bit) {
            if (!(mask & (1u << bit)))
                continue;
            if (length - pos < 4)
                return false;
            if (visit)
                visit(user, key, bit, SWireFields::I32(msg + pos));
            pos += 4;
        }
    }
    return true;
}

void SUnpackNpcPos(const uint8_t* b, int32_t& x, int32_t& y, int32_t& extra)
{
    x = b[0] | b[1] << 8 | (b[2] & 1) << 16;
    y = b[2] >> 1 | b[3] << 7 | (b[4] & 3) << 15;
    extra = b[4] >> 2 | b[5] << 6;
}

void SUnpackNpcPos5(const uint8_t* b, int32_t& x, int32_t& y, int32_t& extra)
{
    x = b[0] | b[1] << 8 | (b[2] & 1) << 16;
    y = b[2] >> 1 | b[3] << 7 | (b[4] & 3) << 15;
    extra = b[4] >> 2;
}

void SNpcSet::RekeyNpc(int32_t index, uint32_t newId)
{
    SNpc* npc = SGetLiveNpc(index);
    if (!npc || newId == 0)
        return;
    const auto it = m_Npcs.find(static_cast<uint32_t>(npc->GetId()));
    if (it != m_Npcs.end() && it->second == index)
        EraseNpc(it);
    npc->SetId(static_cast<int32_t>(newId));
    m_Npcs[newId] = index;
}

void SNpcSet::ProcessSvrMsg(const uint8_t* data, uint32_t length)
{
    if (!data || length == 0 || data[0] < kFirstCategory || data[0] > kLastCategory)
        return;
    const uint8_t category = data[0];
    if (category == 65)
        return;
    if (!RecordFits(category, data, length)) {
        Refuse(category, length);
        return;
    }
    switch (category) {
    case 23:
        OnEnter(data, length);
        return;
    case 24:
        OnAppear(data, length);
        return;
    case 25:
        OnAppearAtSpawn(data, length);
        return;
    case 26:
        OnLeave(data);
        return;
    default:
        break;
    }
    if (SNpc* npc = FindNpcByID(U32(data + 1)))
        ApplyToNpc(*npc, data, length);
}

void SNpcSet::OnEnter(const uint8_t* msg, uint32_t length)
{
    const uint32_t id = U32(msg + 1);
    const int32_t level = msg[7];
    int32_t index = FindNpcIndexByID(id);
    bool known = true;
    if (SNpc* npc = SGetLiveNpc(index)) {
        npc->SetLevel(level);
    } else if (SNpc* mine = SGetLocalPlayerNpc()) {
        index = mine->GetIndex();
        RekeyNpc(index, id);
    } else {
        index = Create(U16(msg + 5), level, -1, true, id, 1);
        known = false;
    }
    SNpc* npc = SGetLiveNpc(index);
    if (!npc)
        return;
    const uint32_t playerId = SGetNpcPlayerLink().TakeCharacter(index);
    npc->SetPlayerIndex(0);
    npc->SetPlayerId(playerId);
    npc->ApplyEnterInfo(msg, length, known);
    RegisterPlayerNpc(playerId, index);
    if (g_UpperHooks.RefreshBackpackSize)
        g_UpperHooks.RefreshBackpackSize();
    if (!known) {
        CallTableFunction("OnLoginEvent", "LoginDone");
        CallTableFunction("MainUI", "Hide");
    }
}

void SNpcSet::OnAppear(const uint8_t* msg, uint32_t length)
{
    const uint32_t id = U32(msg + 1);
    const int32_t old = FindNpcIndexByID(id);
    if (old >= 0)
        Destroy(old);
    INpcMapLink* link = SGetNpcMapLink();
    const int32_t map = link ? link->GetClientMapIndex() : -1;
    if (map < 0 || !SIsValidNpcMap(map))
        return;
    int32_t x = 0, y = 0, templateId = 0;
    SUnpackNpcPos(msg + 5, x, y, templateId);
    SNpcTemplateQueryer q(templateId);
    const int32_t createModel = !q.IsValid() || q.GetInt(NPCTA_TYPE) != 0 ? 1 : (link->ShowsPlayers(map) ? 1 : 0);
    const int32_t index = CreateOnMap(templateId, msg[14], map, x, y, U16(msg + 11), false, id, false, "", 0, 0, -1,
                                      createModel);
    SNpc* npc = SGetLiveNpc(index);
    if (!npc)
        return;
    npc->ProcessSync(msg, length);
    char name[18] = {};
    std::memcpy(name, msg + 37, 17);
    npc->SetName(name);
    npc->ChgFigure(0, msg[36]);
    npc->GetAI().OnRevive();
    if ((U16(msg + 34) & 0x800) && npc->GetType() == NPC_TYPE_PLAYER)
        npc->GetRepresent().ClientCastEF(kAppearEffect, -1);
    SRaiseNpcEvent("OnMapEvent", "OnPlayerAdded", npc);
}

void SNpcSet::OnAppearAtSpawn(const uint8_t* msg, uint32_t length)
{
    const uint32_t id = U32(msg + 1);
    const int32_t old = FindNpcIndexByID(id);
    if (old >= 0)
        Destroy(old);
    INpcMapLink* link = SGetNpcMapLink();
    const int32_t map = link ? link->GetClientMapIndex() : -1;
    if (map < 0 || !SIsValidNpcMap(map) || !link->HasSpawnTable(map))
        return;
    int32_t x = 0, y = 0, spawn = 0;
    SUnpackNpcPos(msg + 5, x, y, spawn);
    const int32_t templateId = link->GetSpawnInt(map, spawn + 1, 2);
    const int32_t level = link->GetSpawnInt(map, spawn + 1, 3);
    const int32_t index =
        CreateOnMap(templateId, level, map, x, y, U16(msg + 11), false, id, false, "", 0, 0, -1, 1);
    if (SNpc* npc = SGetLiveNpc(index)) {
        npc->ProcessSyncTiny(msg, length);
        npc->GetAI().OnRevive();
    }
}

void SNpcSet::OnLeave(const uint8_t* msg)
{
    const uint32_t id = U32(msg + 1);
    const int32_t index = FindNpcIndexByID(id);
    SNpc* npc = SGetLiveNpc(index);
    if (id == 0 || !npc)
        return;
    if (npc->GetType() == NPC_TYPE_PLAYER) {
        SRaiseNpcEvent("OnMapEvent", "OnPlayerLeft", npc);
        if (msg[5] == 1)
            npc->GetRepresent().ClientCastEF(kLeaveEffect, -1);
    }
    const SNpc* me = SGetLocalPlayerNpc();
    const int32_t team = me ? me->GetNumeric(NPC_NUM_TEAMID) : 0;
    if (team != 0 && npc != me && npc->GetNumeric(NPC_NUM_TEAMID) == team && g_UpperHooks.TeamMemberLeft)
        g_UpperHooks.TeamMemberLeft(npc);
    Destroy(index);
}

void SNpcSet::ApplyToNpc(SNpc& npc, const uint8_t* msg, uint32_t length)
{
    switch (msg[0]) {
    case 27: npc.ApplyLifeMana(static_cast<int32_t>(U32(msg + 5)), static_cast<int32_t>(U32(msg + 9))); break;
    case 29: npc.ApplyNumerics(msg, length); break;
    case 30: npc.ApplyCompoundAttrs(msg, length); break;
    case 31: npc.ApplyExtraCompounds(msg, length); break;
    case 32: npc.ApplyHurt(msg); break;
    case 34: npc.ApplyDeath(msg); break;
    case 35: npc.ApplyDodge(msg); break;
    case 36: npc.ApplyTurnAction(msg); break;
    case 37: npc.ApplyRun(msg, 0, 0); break;
    case 38: npc.ApplyRunChecked(msg, 0, 0); break;
    case 39: npc.ApplyRun(msg, 1, 0); break;
    case 40: npc.ApplyRunChecked(msg, 1, 0); break;
    case 41: npc.ApplyRun(msg, 0, 1); break;
    case 42: npc.ApplyRunChecked(msg, 0, 1); break;
    case 43: npc.ApplyStop(); break;
    case 44: npc.ApplyCastAt(msg); break;
    case 45: npc.ApplyCastAtTarget(msg); break;
    case 46: npc.ApplyJumpCast(msg); break;
    case 47: npc.ApplyCastDir(msg); break;
    case 48: npc.ApplyCastDirAt(msg); break;
    case 49: npc.ApplySkillHitAt(msg); break;
    case 50: npc.ApplySkillHit(msg); break;
    case 51: npc.ApplyCastPush(msg); break;
    case 52: npc.ApplyGlide(msg); break;
    case 53: npc.ApplySpecialAct(msg); break;
    case 54: npc.ApplyAttach(msg); break;
    case 55: npc.ApplyAttachDone(msg, false); break;
    case 56: npc.ApplyAttachDone(msg, true); break;
    case 57: npc.ApplyJump(msg); break;
    case 58: npc.ApplyJumpFix(msg); break;
    case 59: npc.ApplyTransfer(msg); break;
    case 60: npc.ApplyCastEffect(msg); break;
    case 61: npc.ApplyBodyEffect(msg); break;
    case 62: npc.ApplyAppear(); break;
    case 63: npc.ApplyServerPos(msg); break;
    case 64: npc.ApplyLook(msg, length); break;
    case 66: case 67: npc.ApplyDirection(U16(msg + 5)); break;
    case 68: npc.ApplyDirection(U16(msg + 7)); break;
    case 69: npc.ApplyMoverChannel(msg); break;
    case 70: npc.ApplyRoute(msg); break;
    case 71: npc.SetType(static_cast<int32_t>(U32(msg + 5))); break;
    case 72: npc.ApplyActionFix(msg); break;
    case 73: npc.SetLevel(msg[5]); break;
    default:
        // 28 and 33 carry nothing to do.
        break;
    }
}
