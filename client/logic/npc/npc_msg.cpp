// The NPC module's server messages 23..73: the record checks, the characters' enter, appear and
// leave, and the dispatch of the others to the character they name.
#include <cstdint>
#include <cstring>
#include <string>

#include "client/core/client_log.h"
#include "client/core/client_graphic.h"
#include "client/core/logic_links.h"
#include "client/core/record_schema.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_player_link.h"
#include "client/logic/npc/npc_records.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_template.h"
#include "client/logic/npc/npc_upper_hooks.h"
#include "client/logic/npc/npc_wire.h"
#include "script/script_call.h"
#include "script/script_env.h"

namespace {

// Turns the server's decoded records into changes on characters. ProcessRecord is the entry: it
// creates and removes characters itself, tests the packed parts of the masked and glide records
// before they touch a character, and leaves the rest to ApplyToNpc, which finds the character by
// id and calls one of its methods. The handlers share the set's map from id to index, so a
// character must have been entered or have appeared under an id before other records for that id
// have an effect; records for an unknown id are dropped.
constexpr uint8_t kFirstCategory = 23;
constexpr uint8_t kLastCategory = 73;

// Cast effects of appearing and leaving player characters.
constexpr int32_t kAppearEffect = 20;
constexpr int32_t kLeaveEffect = 21;

using namespace SNpcRecords;
// Ties each category to the layout its record is read with; some categories share one, as 37 and
// 41 do. The struct a handler passes to SRecordAs must belong to the layout listed here for its
// category. A new category needs its row here and a case in ProcessRecord or ApplyToNpc, otherwise
// it falls through to a default that does nothing.
constexpr SRecordLayout kNpcLayouts[] = {
    SRecordLayoutOf(23, kEnter),        SRecordLayoutOf(24, kAppear),         SRecordLayoutOf(25, kAppearAtSpawn),
    SRecordLayoutOf(26, kLeave),        SRecordLayoutOf(27, kLifeMana),       SRecordLayoutOf(28, kIgnoredWithId),
    SRecordLayoutOf(29, kNumerics),     SRecordLayoutOf(30, kMasked),         SRecordLayoutOf(31, kMasked),
    SRecordLayoutOf(32, kHurt),         SRecordLayoutOf(33, kIdOnly),         SRecordLayoutOf(34, kDeath),
    SRecordLayoutOf(35, kDodge),        SRecordLayoutOf(36, kTurnAction),     SRecordLayoutOf(37, kRun),
    SRecordLayoutOf(38, kRunChecked),   SRecordLayoutOf(39, kRunLong),        SRecordLayoutOf(40, kRunChecked),
    SRecordLayoutOf(41, kRun),          SRecordLayoutOf(42, kRunChecked),     SRecordLayoutOf(43, kIdOnly),
    SRecordLayoutOf(44, kCastAt),       SRecordLayoutOf(45, kCastAtTarget),   SRecordLayoutOf(46, kJumpCast),
    SRecordLayoutOf(47, kCastDir),      SRecordLayoutOf(48, kCastDirAt),      SRecordLayoutOf(49, kSkillHitAt),
    SRecordLayoutOf(50, kSkillHit),     SRecordLayoutOf(51, kCastPush),       SRecordLayoutOf(52, kGlide),
    SRecordLayoutOf(53, kSpecialAct),   SRecordLayoutOf(54, kAttach),         SRecordLayoutOf(55, kIdOnly),
    SRecordLayoutOf(56, kPosOnly),      SRecordLayoutOf(57, kJump),           SRecordLayoutOf(58, kJump),
    SRecordLayoutOf(59, kTransfer),     SRecordLayoutOf(60, kCastEffect),     SRecordLayoutOf(61, kBodyEffect),
    SRecordLayoutOf(62, kIdOnly),       SRecordLayoutOf(63, kPosOnly),        SRecordLayoutOf(64, kLook),
    SRecordLayoutOf(65, kIgnored),      SRecordLayoutOf(66, kDirection),      SRecordLayoutOf(67, kDirection),
    SRecordLayoutOf(68, kDirectionLate), SRecordLayoutOf(69, kMoverChannel),  SRecordLayoutOf(70, kPosOnly),
    SRecordLayoutOf(71, kType),         SRecordLayoutOf(72, kActionFix),      SRecordLayoutOf(73, kLevel)};
constexpr SRecordSchema kNpcSchema = SRecordSchemaOf("Npc", false, kNpcLayouts);

// Reads the record as its layout's struct R and applies it to the character it names, when known.
template <class R, class F>
void ApplyTo(const SNpcSet& set, const SRecordValues& v, F&& apply)
{
    // R needs an npc field, since the lookup below goes by it. A record whose id is not in the set
    // ends here without any effect.
    const R r = SRecordAs<R>(v);
    if (SNpc* npc = set.FindNpcByID(r.npc))
        apply(*npc, r);
}

// Lets the switch pass a method of SNpc directly: R is then deduced from the method's parameter,
// so the record is read as exactly the struct the method takes. A lambda gives nothing to deduce
// from, which is why those calls name R themselves.
template <class R>
void ApplyTo(const SNpcSet& set, const SRecordValues& v, void (SNpc::*apply)(const R&))
{
    ApplyTo<R>(set, v, [apply](SNpc& npc, const R& r) { (npc.*apply)(r); });
}

void CallTableFunction(const char* table, const char* function)
{
    SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath(table, function), false, nullptr, 0);
}

}  // namespace

const SNpcUpperHooks& SGetNpcUpperHooks() { return SGetLogicHooks(&SLogicWorldLinks::pNpcHooks); }

// Walks entries made of a head, with a key and a mask byte, followed by one value per set bit,
// lowest bit first. Returns false as soon as a head or value cannot be decoded; an empty area is
// valid. With a null visit it is a pure check. With a visit, the values before a broken one have
// already been handed out, so check first when the record must apply whole or not at all.
bool SNpcWalkMaskedEntries(const SRecordArea& entries, uint32_t valueBits, SNpcMaskedVisit visit, void* user)
{
    uint32_t pos = 0;
    while (pos < entries.size) {
        SRecordValues head;
        const int64_t used = SDecodeRecordEntry(kMaskHead, entries.data + pos, entries.size - pos, head);
        if (used < 0)
            return false;
        pos += static_cast<uint32_t>(used);
        const SMaskHead h = SRecordAs<SMaskHead>(head);
        const int32_t key = Int(h.key);
        // Bits outside valueBits are dropped and take no bytes from the entry. Mask 0x35 with
        // valueBits 0x0F leaves 0x05, so two values follow, for bits 0 and 2; with 0xFF four
        // follow, for bits 0, 2, 4 and 5. A wrong valueBits would therefore misread everything
        // after the head.
        const uint32_t mask = h.mask & valueBits;
        for (int32_t bit = 0; bit < 8; ++bit) {
            if (!(mask & (1u << bit)))
                continue;
            SRecordValues value;
            const int64_t n = SDecodeRecordEntry(kMaskValue, entries.data + pos, entries.size - pos, value);
            if (n < 0)
                return false;
            if (visit)
                visit(user, key, bit, SRecordAs<SMaskValue>(value).value);
            // Moves on by the size the decoder reports, so that pos stands on the next value or,
            // after the last set bit, on the next head.
            pos += static_cast<uint32_t>(n);
        }
    }
    return true;
}

// The form for record fields: the size test keeps the raw unpacking from reading past the field. A
// missing or short field gives 0 for all three results; bytes after the sixth are ignored.
void SUnpackNpcPos(const SRecordArea& packed, int32_t& x, int32_t& y, int32_t& extra)
{
    x = y = extra = 0;
    if (packed.data && packed.size >= 6)
        SUnpackNpcPos(packed.data, x, y, extra);
}

void SUnpackNpcPos5(const SRecordArea& packed, int32_t& x, int32_t& y, int32_t& extra)
{
    x = y = extra = 0;
    if (packed.data && packed.size >= 5)
        SUnpackNpcPos5(packed.data, x, y, extra);
}

// Unpacks 48 bits, lowest first: 17 for x, 17 for y and 14 for extra, so x and y reach 131071 and
// extra 16383. The caller must supply six readable bytes. What extra means depends on the record:
// OnAppear takes it as the template id, OnAppearAtSpawn as the spawn number.
void SUnpackNpcPos(const uint8_t* b, int32_t& x, int32_t& y, int32_t& extra)
{
    // Bytes 0x10, 0x27, 0x01 give 0x2710 plus bit 16, that is 10000 + 65536 = 75536. The other
    // seven bits of the third byte belong to y.
    x = b[0] | b[1] << 8 | (b[2] & 1) << 16;
    // Takes 7 bits from b[2], 8 from b[3] and 2 from b[4]. With 0x01, 0x02 and 0x05 in those bytes
    // y is 0 + 256 + 32768 = 33024, and with b[5] = 0x03 extra is 1 + 192 = 193.
    y = b[2] >> 1 | b[3] << 7 | (b[4] & 3) << 15;
    extra = b[4] >> 2 | b[5] << 6;
}

// The same packing of x and y in 40 bits, which leaves 6 bits for extra, 0 to 63. Five readable
// bytes are enough.
void SUnpackNpcPos5(const uint8_t* b, int32_t& x, int32_t& y, int32_t& extra)
{
    x = b[0] | b[1] << 8 | (b[2] & 1) << 16;
    y = b[2] >> 1 | b[3] << 7 | (b[4] & 3) << 15;
    extra = b[4] >> 2;
}

// Moves a live character to a new id while it keeps its index, so indexes held elsewhere still
// point to it. A new id of 0 or a dead index changes nothing. An entry already stored under the
// new id is overwritten.
void SNpcSet::RekeyNpc(int32_t index, uint32_t newId)
{
    SNpc* npc = SGetLiveNpc(index);
    if (!npc || newId == 0)
        return;
    const auto it = m_Npcs.find(static_cast<uint32_t>(npc->GetId()));
    // The old id may by now lead to another character; its entry is erased just when it still
    // points to this one.
    if (it != m_Npcs.end() && it->second == index)
        EraseNpc(it);
    npc->SetId(static_cast<int32_t>(newId));
    m_Npcs[newId] = index;
}

const SRecordSchema* SNpcSet::GetRecordSchema() const { return &kNpcSchema; }

// Sends a record to its handler. A break out of this switch means the record goes on to
// ApplyToNpc, a return means it is finished here, whether handled, refused or ignored.
void SNpcSet::ProcessRecord(const SRecordValues& v)
{
    const uint8_t category = v.GetCategory();
    switch (category) {
    case 23:
        OnEnter(v);
        return;
    case 24:
        OnAppear(v);
        return;
    case 25:
        OnAppearAtSpawn(v);
        return;
    case 26:
        OnLeave(v);
        return;
    case 30:
    // Category 30 uses the low four mask bits, 31 all eight. The null visit makes this a dry run,
    // so a record with a broken entry is refused before the character has changed.
    case 31:
        // The masked entries are checked whole before any is applied.
        if (!SNpcWalkMaskedEntries(SRecordAs<SMasked>(v).entries, category == 30 ? 0x0F : 0xFF, nullptr, nullptr)) {
            SRefuseRecord("Npc", category, 0, v.GetLength(), "entries");
            return;
        }
        break;
    case 52: {
        // A mode's values are read whole by its layout; a mode past them carries nothing to do.
        const SGlide r = SRecordAs<SGlide>(v);
        SRecordValues g;
        // The mode is tested before it indexes kGlideModes, which has to stay first in the
        // condition. For mode 3 and up nothing is decoded, and ApplyGlide gets an empty g.
        if (r.mode < 3 && SDecodeRecordEntry(kGlideModes[r.mode], r.glide.data, r.glide.size, g) < 0) {
            SRefuseRecord("Npc", category, 0, v.GetLength(), "glide");
            return;
        }
        if (SNpc* npc = FindNpcByID(r.npc))
            npc->ApplyGlide(r.mode, g);
        return;
    }
    case 65:
        return;
    default:
        break;
    }
    ApplyToNpc(v);
}

// Binds the local player's character to the id the server gave. There are three ways: the id is
// already known and gets the new level; the local player has a character under another id, which
// is rekeyed and kept; or neither exists and a character is created. Just the last one counts as
// not known, which ApplyEnterInfo is told and which starts the login scripts.
void SNpcSet::OnEnter(const SRecordValues& v)
{
    const SEnter r = SRecordAs<SEnter>(v);
    const uint32_t id = r.npc;
    const int32_t level = Int(r.level);
    int32_t index = FindNpcIndexByID(id);
    bool known = true;
    if (SNpc* npc = SGetLiveNpc(index)) {
        npc->SetLevel(level);
    } else if (SNpc* mine = SGetLocalPlayerNpc()) {
        index = mine->GetIndex();
        RekeyNpc(index, id);
    } else {
        index = Create(Int(r.templateId), level, -1, true, id, 1);
        known = false;
    }
    // Looked up again because index may have changed above, and creation may have failed.
    SNpc* npc = SGetLiveNpc(index);
    if (!npc)
        return;
    // The player link hands back the player id for this character; the same id is set on the
    // character and registered below, so that both lookups agree.
    const uint32_t playerId = SGetNpcPlayerLink().TakeCharacter(index);
    npc->SetPlayerIndex(0);
    npc->SetPlayerId(playerId);
    npc->ApplyEnterInfo(r, known);
    RegisterPlayerNpc(playerId, index);
    // The upper hooks are optional function pointers, so each is tested before it is called.
    if (SGetNpcUpperHooks().RefreshBackpackSize)
        SGetNpcUpperHooks().RefreshBackpackSize();
    if (!known) {
        CallTableFunction("OnLoginEvent", "LoginDone");
        CallTableFunction("MainUI", "Hide");
    }
}

// Creates a character that came into view. A character already holding the id is destroyed first,
// so a repeated record replaces it instead of leaving two. This happens before the map test:
// without a valid client map the old one is gone and no new one is made.
void SNpcSet::OnAppear(const SRecordValues& v)
{
    const SAppear r = SRecordAs<SAppear>(v);
    const uint32_t id = r.npc;
    const int32_t old = FindNpcIndexByID(id);
    if (old >= 0)
        Destroy(old);
    INpcMapLink* link = SGetNpcMapLink();
    const int32_t map = link ? link->GetClientMapIndex() : -1;
    // Passing this test also proves link is not null, because map is -1 without a link; the code
    // below relies on that.
    if (map < 0 || !SIsValidNpcMap(map))
        return;
    int32_t x = 0, y = 0, templateId = 0;
    SUnpackNpcPos(r.position, x, y, templateId);
    SNpcTemplateQueryer q(templateId);
    // A template of type 0 gets a model if the map shows players; other types, and templates that
    // cannot be queried, get one regardless.
    const int32_t createModel = !q.IsValid() || q.GetInt(NPCTA_TYPE) != 0 ? 1 : (link->ShowsPlayers(map) ? 1 : 0);
    const int32_t index = CreateOnMap(templateId, Int(r.level), map, x, y, Int(r.direction), false, id, false, "",
                                      0, 0, -1, createModel);
    SNpc* npc = SGetLiveNpc(index);
    if (!npc)
        return;
    npc->ProcessSync(r);
    npc->SetName(r.name.Text().c_str());
    npc->ChgFigure(0, Int(r.figure));
    npc->GetAI().OnRevive();
    // Another player's character carries his player's id: by it a target, a walk to him and his
    // team find him, as the local player's own is found by its player id.
    if (npc->GetType() == NPC_TYPE_PLAYER) {
        npc->SetPlayerId(id);
        RegisterPlayerNpc(id, index);
    }
    if ((r.flags & 0x800) && npc->GetType() == NPC_TYPE_PLAYER)
        npc->GetRepresent().ClientCastEF(kAppearEffect, -1);
    SRaiseNpcEvent("OnMapEvent", "OnPlayerAdded", npc);
}

// The shorter form of OnAppear for characters listed in the map's spawn table: the record carries
// a spawn number, and template and level come from the table. It replaces an old holder of the id
// in the same way, and also gives up when the map has no such table.
void SNpcSet::OnAppearAtSpawn(const SRecordValues& v)
{
    const SAppearAtSpawn r = SRecordAs<SAppearAtSpawn>(v);
    const uint32_t id = r.npc;
    const int32_t old = FindNpcIndexByID(id);
    if (old >= 0)
        Destroy(old);
    INpcMapLink* link = SGetNpcMapLink();
    const int32_t map = link ? link->GetClientMapIndex() : -1;
    if (map < 0 || !SIsValidNpcMap(map) || !link->HasSpawnTable(map))
        return;
    int32_t x = 0, y = 0, spawn = 0;
    SUnpackNpcPos(r.position, x, y, spawn);
    // The record counts spawns from 0 and the table rows from 1, so spawn 0 reads row 1. Column 2
    // holds the template, column 3 the level.
    const int32_t templateId = link->GetSpawnInt(map, spawn + 1, 2);
    const int32_t level = link->GetSpawnInt(map, spawn + 1, 3);
    const int32_t index =
        CreateOnMap(templateId, level, map, x, y, Int(r.direction), false, id, false, "", 0, 0, -1, 1);
    if (SNpc* npc = SGetLiveNpc(index)) {
        npc->ProcessSyncTiny(r);
        npc->GetAI().OnRevive();
    }
}

// Removes a character. The event, the effect and the team hook all need the living character, so
// Destroy must stay last. An id of 0 or one without a live character is ignored.
void SNpcSet::OnLeave(const SRecordValues& v)
{
    const SLeave r = SRecordAs<SLeave>(v);
    const uint32_t id = r.npc;
    const int32_t index = FindNpcIndexByID(id);
    SNpc* npc = SGetLiveNpc(index);
    if (id == 0 || !npc)
        return;
    if (npc->GetType() == NPC_TYPE_PLAYER) {
        SRaiseNpcEvent("OnMapEvent", "OnPlayerLeft", npc);
        if (r.effect == 1)
            npc->GetRepresent().ClientCastEF(kLeaveEffect, -1);
    }
    const SNpc* me = SGetLocalPlayerNpc();
    const int32_t team = me ? me->GetNumeric(NPC_NUM_TEAMID) : 0;
    // Team 0 means no team; without that test, two characters without a team would count as team
    // mates. The local player's own leaving is not reported.
    if (team != 0 && npc != me && npc->GetNumeric(NPC_NUM_TEAMID) == team && SGetNpcUpperHooks().TeamMemberLeft)
        SGetNpcUpperHooks().TeamMemberLeft(npc);
    Destroy(index);
}

// Picks one SNpc method per category. ProcessRecord has already checked the entries of 30 and 31,
// so calling this directly with such a record would skip that check.
void SNpcSet::ApplyToNpc(const SRecordValues& v)
{
    const SNpcSet& set = *this;
    switch (v.GetCategory()) {
    case 27: ApplyTo<SLifeMana>(set, v, [](SNpc& n, const SLifeMana& r) { n.ApplyLifeMana(r.life, r.mana); }); break;
    case 29: ApplyTo(set, v, &SNpc::ApplyNumerics); break;
    case 30: ApplyTo(set, v, &SNpc::ApplyCompoundAttrs); break;
    case 31: ApplyTo(set, v, &SNpc::ApplyExtraCompounds); break;
    case 32: ApplyTo(set, v, &SNpc::ApplyHurt); break;
    case 34: ApplyTo(set, v, &SNpc::ApplyDeath); break;
    case 35: ApplyTo(set, v, &SNpc::ApplyDodge); break;
    case 36: ApplyTo(set, v, &SNpc::ApplyTurnAction); break;
    // Categories 37 to 42 are three pairs, a plain run and a checked one, that differ in the last
    // two arguments: 37 and 38 pass 0, 0; 39 and 40 pass 1, 0; 41 and 42 pass 0, 1. Keep both
    // halves of a pair in step.
    case 37:
        ApplyTo<SRun>(set, v, [](SNpc& n, const SRun& r) { n.ApplyRun(Int(r.direction), r.position, 0, 0); });
        break;
    case 38: ApplyTo<SRunChecked>(set, v, [](SNpc& n, const SRunChecked& r) { n.ApplyRunChecked(r, 0, 0); }); break;
    case 39:
        ApplyTo<SRunLong>(set, v, [](SNpc& n, const SRunLong& r) { n.ApplyRun(Int(r.direction), r.position, 1, 0); });
        break;
    case 40: ApplyTo<SRunChecked>(set, v, [](SNpc& n, const SRunChecked& r) { n.ApplyRunChecked(r, 1, 0); }); break;
    case 41:
        ApplyTo<SRun>(set, v, [](SNpc& n, const SRun& r) { n.ApplyRun(Int(r.direction), r.position, 0, 1); });
        break;
    case 42: ApplyTo<SRunChecked>(set, v, [](SNpc& n, const SRunChecked& r) { n.ApplyRunChecked(r, 0, 1); }); break;
    case 43: ApplyTo<SIdOnly>(set, v, [](SNpc& n, const SIdOnly&) { n.ApplyStop(); }); break;
    case 44: ApplyTo(set, v, &SNpc::ApplyCastAt); break;
    case 45: ApplyTo(set, v, &SNpc::ApplyCastAtTarget); break;
    case 46: ApplyTo(set, v, &SNpc::ApplyJumpCast); break;
    case 47: ApplyTo(set, v, &SNpc::ApplyCastDir); break;
    case 48: ApplyTo(set, v, &SNpc::ApplyCastDirAt); break;
    case 49: ApplyTo(set, v, &SNpc::ApplySkillHitAt); break;
    case 50: ApplyTo<SSkillHit>(set, v, [](SNpc& n, const SSkillHit&) { n.ApplySkillHit(); }); break;
    case 51: ApplyTo(set, v, &SNpc::ApplyCastPush); break;
    case 53: ApplyTo(set, v, &SNpc::ApplySpecialAct); break;
    case 54: ApplyTo(set, v, &SNpc::ApplyAttach); break;
    // Ends an attach without a position, hence the null pointer; category 56 does the same with
    // one.
    case 55: ApplyTo<SIdOnly>(set, v, [](SNpc& n, const SIdOnly&) { n.ApplyAttachDone(nullptr); }); break;
    case 56:
        ApplyTo<SPosOnly>(set, v, [](SNpc& n, const SPosOnly& r) {
            const SLogicVectorBase pos = Pos(r);
            // The pointer is to a local variable of this lambda and is valid during the call
            // alone.
            n.ApplyAttachDone(&pos);
        });
        break;
    case 57: ApplyTo(set, v, &SNpc::ApplyJump); break;
    case 58: ApplyTo(set, v, &SNpc::ApplyJumpFix); break;
    case 59: ApplyTo(set, v, &SNpc::ApplyTransfer); break;
    case 60: ApplyTo(set, v, &SNpc::ApplyCastEffect); break;
    case 61: ApplyTo(set, v, &SNpc::ApplyBodyEffect); break;
    case 62: ApplyTo<SIdOnly>(set, v, [](SNpc& n, const SIdOnly&) { n.ApplyAppear(); }); break;
    case 63: ApplyTo(set, v, &SNpc::ApplyServerPos); break;
    case 64: ApplyTo(set, v, &SNpc::ApplyLook); break;
    case 66:
    case 67:
        ApplyTo<SDirection>(set, v, [](SNpc& n, const SDirection& r) { n.ApplyDirection(Int(r.direction)); });
        break;
    // Has its own case because its layout differs from that of 66 and 67; the effect on the
    // character is the same.
    case 68:
        ApplyTo<SDirectionLate>(set, v, [](SNpc& n, const SDirectionLate& r) { n.ApplyDirection(Int(r.direction)); });
        break;
    case 69: ApplyTo(set, v, &SNpc::ApplyMoverChannel); break;
    case 70: ApplyTo(set, v, &SNpc::ApplyRoute); break;
    case 71: ApplyTo<SType>(set, v, [](SNpc& n, const SType& r) { n.SetType(Int(r.type)); }); break;
    case 72: ApplyTo(set, v, &SNpc::ApplyActionFix); break;
    case 73: ApplyTo<SLevel>(set, v, [](SNpc& n, const SLevel& r) { n.SetLevel(Int(r.level)); }); break;
    default:
        // 28 and 33 carry nothing to do.
        break;
    }
}
