// The local player's instance part: server records of category 127, the choice screen's
// selection, the enter rule and the instance requests.
#include "client/logic/map/player_instance_choicer.h"

#include <cstring>
#include <string>

#include "client/core/c2s_rpc.h"
#include "client/core/client_log.h"
#include "client/core/logic_world.h"
#include "client/core/record_schema.h"
#include "client/logic/map/instance_cfg.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/map/map_set.h"
#include "client/logic/map/map_template.h"
#include "script/script_call.h"
#include "script/script_env.h"

namespace {

using SInsRec = SPlayerInstanceChoicer::SInsRec;

// A counter of an instance record; 0 without a record.
template <class T>
uint32_t RecCount(const SInsRec* rec, T SInsRec::*field)
{
    // The member pointer lets the four record getters share one null test; the 8-bit star level is
    // widened to the common return type here.
    return rec ? rec->*field : 0;
}

// Passed to DoCall by both forms of SendInstanceCall, so the requests sent through them share one
// limit.
const int32_t kInstRequestTimeoutMs = 10000;
// Bits of a sub map's level mask and of a group's reward flags.
const int32_t kHeroLevelBit = 0x2;
// These two bits are independent: flags of 3 mean that both rewards of the group are marked.
const uint16_t kNormalStarRwdBit = 0x1;
const uint16_t kHeroStarRwdBit = 0x2;
// 32767 is 0x7FFF, the fifteen low bits all set; CanEnter hands it to the map module's basic
// check.
const int32_t kBasicCheckMask = 32767;

// The instance records of category 127 after their category and sub-id bytes.
using namespace SRecordFields;
// The fixed fields take 2 + 1 + 1 + 1 + 2 + 2 + 2 = 11 bytes; whatever follows is the packed table
// that OnLevelRecord passes on to the script.
constexpr SRecordField kLevelRecord[] = {U16("map"),   U8("level"),   U8("star"), Skip(1), U16("day"),
                                         U16("total"), U16("bought"), Rest("packed")};
constexpr SRecordField kGroupRecord[] = {U16("group"), U8("open"), U16("flags"), U16("resets")};
// A name of 17 bytes whose last counts as its NUL: a full field is cut, never refused.
constexpr SRecordField kClearGift[] = {U32("value"),  I32("score"),  Bytes("image", SDefPlayerRwder::IMAGE_SIZE),
                                       I32("kind"),   I32("prof"),   I32("skill"),
                                       I32("combat"), I32("points"), I32("times"),
                                       I32("stranger"), NameCut("name", SAssistInfo::NAME_SIZE)};
// One entry takes 17 + 4 * 4 + 1 + 4 = 38 bytes. The order and the one-byte prof differ from
// SAssistInfo, so entries are copied field by field and not as a block.
constexpr SRecordField kAssistFields[] = {NameCut("name", SAssistInfo::NAME_SIZE),
                                          I32("combat"), I32("times"), I32("points"), I32("skill"), U8("prof"),
                                          I32("kind")};
constexpr SRecordLayout kAssist = SRecordLayoutOf(0, kAssistFields);
// The list stops at the first entry that does not fit; the entries before it are kept.
constexpr SRecordField kAssistList[] = {U8("kind"), U32("count"),
                                        List("assists", kAssist, SRecordListCount::WhileInside, 1)};
// Bytes 3..6 carry nothing for a single entry; the entry itself may be missing.
constexpr SRecordField kAssistEntry[] = {U8("kind"), Skip(4), List("assists", kAssist, SRecordListCount::Whole)};
// The first argument of each layout is the sub-id that ProcessRecord switches on, so a new layout
// needs a case there too.
constexpr SRecordLayout kInstanceLayouts[] = {SRecordLayoutOf(0, kLevelRecord), SRecordLayoutOf(1, kGroupRecord),
                                              SRecordLayoutOf(2, kClearGift), SRecordLayoutOf(3, kAssistList),
                                              SRecordLayoutOf(4, kAssistEntry)};
constexpr SRecordSchema kInstanceSchema = SRecordSchemaOf("Instance", true, kInstanceLayouts);

// The layouts' structs.
struct InLevelRecord {
    // The members stand in the order of the layout's fields, with an SRecordSkip where the layout
    // has a Skip. Change the two together.
    static constexpr const auto& kFields = kLevelRecord;
    uint32_t map, level, star;
    SRecordSkip skipped;
    uint32_t day, total, bought;
    SRecordArea packed;
};
struct InGroupRecord {
    static constexpr const auto& kFields = kGroupRecord;
    uint32_t group, open, flags, resets;
};
struct InClearGift {
    static constexpr const auto& kFields = kClearGift;
    uint32_t value;
    int32_t score;
    SRecordArea image;
    int32_t kind, prof, skill, combat, points, times, stranger;
    std::string name;
};
// The element type of both assist records, the full list and the single entry.
struct InAssist {
    static constexpr const auto& kFields = kAssistFields;
    std::string name;
    int32_t combat, times, points, skill;
    uint32_t prof;
    int32_t kind;
};
struct InAssistList {
    static constexpr const auto& kFields = kAssistList;
    uint32_t kind, count;
    SRecordList assists;
};
// Has no count member: the Skip(4) of its layout covers the bytes where the list record carries
// its count.
struct InAssistEntry {
    static constexpr const auto& kFields = kAssistEntry;
    uint32_t kind;
    SRecordSkip skipped;
    SRecordList assists;
};

// "OnInstanceEvent.<name>"(args...); "G_MapMgr:ProcessSync" passes its table first.
template <class... A>
void InstanceEvent(const char* path, const uint8_t* packed, int32_t packedLen, const A&... args)
{
    SCallScriptPath(SGetClientScriptEnv(), path, packed, packedLen, args...);
}

void SetAssistName(SAssistInfo& info, const std::string& name)
{
    // The whole field is zeroed and at most 16 characters are copied, so the 17th byte stays NUL:
    // a 20-character name keeps its first 16.
    std::memset(info.PlayerName, 0, sizeof info.PlayerName);
    std::memcpy(info.PlayerName, name.data(), std::min(name.size(), sizeof info.PlayerName - 1));
}

// An entry of the assist lists.
void ReadAssistEntry(const InAssist& e, SAssistInfo& info)
{
    // The target may be an existing map entry, so it is set back to defaults before the new values
    // go in.
    info = SAssistInfo();
    SetAssistName(info, e.name);
    info.CombatVal = e.combat;
    info.AssistTimes = e.times;
    info.FriendPoint = e.points;
    info.SkillID = e.skill;
    info.Prof = static_cast<int32_t>(e.prof);
    info.Kind = e.kind;
    // The list entries carry no stranger field; just the clear message does.
    info.bStranger = 0;
}

const SInstanceChoice* IchChoiceTable() { return SGetInstanceChoiceTable(); }

bool IchGroupRowExists(uint32_t group) { return SInstChoiceGroupRow(static_cast<int32_t>(group)).IsValid(); }

int32_t IchSubMap(uint32_t group, int32_t sub)
{
    return SInstChoiceSubInt(static_cast<int32_t>(group), sub, ICH_MAP_ID);
}

// Tests a single bit of the mask, so a mask of 3 counts as hero and a mask of 1 does not.
bool IchSubIsHero(uint32_t group, int32_t sub)
{
    return (SInstChoiceSubInt(static_cast<int32_t>(group), sub, ICH_MAP_LVMASK) & kHeroLevelBit) != 0;
}

// Null while there is no logic world, so callers must test the result.
SMapSet* IchMapModule()
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w ? w->m_pMapSet : nullptr;
}

// A request by name with its values; nothing without a name or connection.
template <class... V>
void SendInstanceCall(const char* name, bool ensure, const V&... values)
{
    // The values are pushed first, and if that fails the call is dropped and not sent with part of
    // its arguments.
    SC2SRPCCallerDef call(name);
    if (call.PushVal(values...))
        call.DoCall(ensure, kInstRequestTimeoutMs, true);
}
void SendInstanceCall(const char* name, bool ensure)
{
    SC2SRPCCallerDef call(name);
    call.DoCall(ensure, kInstRequestTimeoutMs, true);
}

}  // namespace

// Binds the chooser to a player and clears the selection, the walks and the last clear's reward.
// The level, group and assist records are left alone. Setting the task cursor to the list's size
// makes IterGetRelatedTask report the end until RestartGetRelatedTask is called.
void SPlayerInstanceChoicer::Init(int32_t playerIndex)
{
    m_PlayerIndex = playerIndex;
    m_CurGroup = 0;
    m_CurSelIdx = -1;
    m_CurSelLv = 0;
    m_CurSelMode = 0;
    m_RelatedCursor = m_RelatedTasks.size();
    m_ChoiceMapStarted = false;
    m_ChoiceMapLast = 0;
    m_ClearScore = 0;
    m_ClearRwd.Clear();
}

void SPlayerInstanceChoicer::Reset()
{
    m_RelatedTasks.clear();
    m_RelatedCursor = 0;
    m_InsRecs.clear();
    // With the index at -1 both OwnerValid and CanChoice are false, which stops the requests
    // guarded by them until Init gives a new index.
    m_PlayerIndex = -1;
}

// The player check comes through a hook set from outside; while the hook is unset the owner counts
// as not valid.
bool SPlayerInstanceChoicer::OwnerValid() const
{
    const SMapSetUpperHooks& hooks = SGetMapSetUpperHooks();
    return m_PlayerIndex >= 0 && hooks.PlayerValid && hooks.PlayerValid(m_PlayerIndex);
}

// ---- server records ----

const SRecordSchema& SGetInstanceRecordSchema() { return kInstanceSchema; }

void SPlayerInstanceChoicer::ProcessSvrMsg(const uint8_t* msg, uint32_t length)
{
    SRecordValues v;
    // A record that does not decode is dropped before any handler runs, so it changes no state
    // here.
    if (SDecodeRecordOrRefuse(kInstanceSchema, msg, length, v))
        ProcessRecord(v);
}

// Entry for records that are already decoded. A sub-id without a case is ignored.
void SPlayerInstanceChoicer::ProcessRecord(const SRecordValues& v)
{
    switch (v.GetSubId()) {
    case 0: OnLevelRecord(v); break;
    case 1: OnGroupRecord(v); break;
    case 2: OnClearGift(v); break;
    case 3: OnAssistList(v); break;
    case 4: OnAssistEntry(v); break;
    default: break;
    }
}

// Stores the counters of one map and level, replacing earlier values, and then hands the packed
// rest to the script. The record is written before the event, so a script that asks the getters
// from within it sees the new numbers.
void SPlayerInstanceChoicer::OnLevelRecord(const SRecordValues& v)
{
    const InLevelRecord r = SRecordAs<InLevelRecord>(v);
    const uint32_t map = r.map, level = r.level;
    SInsRec& rec = m_InsRecs[SInstanceTemplateKey{map, static_cast<int32_t>(level)}];
    rec.m_DayCmpTimes = r.day;
    rec.m_StarLv = static_cast<uint8_t>(r.star);
    rec.m_TotalCmpTimes = r.total;
    rec.m_DayBuyTimes = r.bought;
    const SRecordArea packed = r.packed;
    InstanceEvent("G_MapMgr:ProcessSync", packed.data, packed.PackedLen(), static_cast<unsigned int>(map),
                  static_cast<int>(level));
}

void SPlayerInstanceChoicer::OnGroupRecord(const SRecordValues& v)
{
    const InGroupRecord r = SRecordAs<InGroupRecord>(v);
    const uint32_t group = r.group;
    // Creates the group's record on first sight. The GroupOpen event below is raised for each
    // group record, whatever its open value is.
    SGroupRec& rec = m_GroupRecs[group];
    rec.m_Open = static_cast<uint8_t>(r.open);
    rec.m_RwdFlag = static_cast<uint16_t>(r.flags);
    rec.m_HeroResetTimes = static_cast<uint16_t>(r.resets);
    InstanceEvent("OnInstanceEvent.GroupOpen", nullptr, 0, static_cast<unsigned int>(group));
}

// Keeps the score and the reward image for the getters, and passes the helping friend to the
// script without storing him in m_Assists.
void SPlayerInstanceChoicer::OnClearGift(const SRecordValues& v)
{
    const InClearGift r = SRecordAs<InClearGift>(v);
    m_ClearScore = r.score;
    m_ClearRwd.ReadImage(r.image.data, SDefPlayerRwder::IMAGE_SIZE);
    SAssistInfo friendInfo;
    friendInfo.Kind = r.kind;
    friendInfo.Prof = r.prof;
    friendInfo.SkillID = r.skill;
    friendInfo.CombatVal = r.combat;
    friendInfo.FriendPoint = r.points;
    friendInfo.AssistTimes = r.times;
    friendInfo.bStranger = r.stranger;
    SetAssistName(friendInfo, r.name);
    // friendInfo is a local object, so its address holds good just while this call runs.
    InstanceEvent("OnInstanceEvent.OnGift", nullptr, 0, static_cast<unsigned int>(r.value),
                  SSCRIPTOBJARG{&friendInfo, "SAssistInfo"});
}

// Replaces the whole assist list. Entries are keyed by name, so of two with the same name the
// later one stays.
void SPlayerInstanceChoicer::OnAssistList(const SRecordValues& v)
{
    const InAssistList r = SRecordAs<InAssistList>(v);
    m_AssistKind = r.kind;
    m_Assists.clear();
    r.assists.Each<InAssist>([this](const InAssist& e) { ReadAssistEntry(e, m_Assists[e.name]); });
    // Only a list read whole is announced.
    if (r.assists.count == r.count)
        InstanceEvent("OnInstanceEvent.RefreshFrdAssist", nullptr, 0);
}

// Adds or overwrites one friend and leaves the others in place. The kind is taken over as well,
// which changes what NextFrdAssistIter lets through, and no event is raised.
void SPlayerInstanceChoicer::OnAssistEntry(const SRecordValues& v)
{
    const InAssistEntry r = SRecordAs<InAssistEntry>(v);
    m_AssistKind = r.kind;
    bool first = true;
    r.assists.Each<InAssist>([this, &first](const InAssist& e) {
        // Each visits the whole list, so the flag makes it ignore what comes after the first
        // entry.
        if (!first)
            return;
        first = false;
        ReadAssistEntry(e, m_Assists[e.name]);
    });
}

// ---- the choice screen ----

bool SPlayerInstanceChoicer::CanChoice() const
{
    const SMapSetUpperHooks& hooks = SGetMapSetUpperHooks();
    return m_PlayerIndex >= 0 && hooks.CanChooseInstance && hooks.CanChooseInstance(m_PlayerIndex);
}

// Starts a fresh selection in a group. An unknown group leaves the current selection as it is and
// raises no event.
void SPlayerInstanceChoicer::Open(uint32_t group)
{
    if (!IchGroupRowExists(group))
        return;
    m_CurGroup = group;
    m_CurSelIdx = -1;
    m_CurSelLv = 0;
    m_CurSelMode = 0;
    InstanceEvent("OnInstanceEvent.InstanceChoiceOpen", nullptr, 0, static_cast<unsigned int>(group), 0u, -1, 0, 0);
}

// Tells the script that the screen is closed. The selection fields keep their values, and the next
// successful Open resets them.
void SPlayerInstanceChoicer::Close()
{
    const SMapSetUpperHooks& hooks = SGetMapSetUpperHooks();
    if (hooks.ClearInstTimeRecords)
        hooks.ClearInstTimeRecords();
    InstanceEvent("OnInstanceEvent.InstanceChoiceClose", nullptr, 0);
}

// Changes the selected instance and tells the script. Choosing the same index again, or having no
// valid group, returns true without an event; false means that the index is out of range. With a
// map count of 5, indexes 0 to 4 are accepted.
bool SPlayerInstanceChoicer::SelInstance(int32_t index)
{
    if (index == m_CurSelIdx || !IchGroupRowExists(m_CurGroup))
        return true;
    if (index < 0 || index >= SInstChoiceGroupInt(static_cast<int32_t>(m_CurGroup), ICH_GROUP_MAPCOUNT))
        return false;
    m_CurSelIdx = index;
    InstanceEvent("OnInstanceEvent.InstanceSel", nullptr, 0, index);
    return true;
}

bool SPlayerInstanceChoicer::SelLv(int32_t level)
{
    if (level == m_CurSelLv || !IchGroupRowExists(m_CurGroup))
        return true;
    // The unsigned cast turns a negative level into a huge number, so one comparison refuses both
    // ends: -1 becomes 4294967295.
    if (static_cast<uint32_t>(level) > 2)
        return false;
    // The event sees the old level.
    InstanceEvent("OnInstanceEvent.InstanceLvSel", nullptr, 0, level);
    m_CurSelLv = level;
    return true;
}

// Works like SelLv with two modes, 0 and 1, but needs no valid group. Here too the field changes
// after the event, so a script reading GetCurSelMode inside it gets the old mode.
bool SPlayerInstanceChoicer::SelMode(int32_t mode)
{
    if (mode == m_CurSelMode)
        return true;
    if (static_cast<uint32_t>(mode) > 1)
        return false;
    InstanceEvent("OnInstanceEvent.InstanceModSel", nullptr, 0, mode);
    m_CurSelMode = mode;
    return true;
}

void SPlayerInstanceChoicer::OnFailedCond(int32_t a, uint32_t b)
{
    InstanceEvent("OnInstanceEvent.InstanceCondFailed", nullptr, 0, a, static_cast<unsigned int>(b));
}

// ---- records ----

const SPlayerInstanceChoicer::SInsRec* SPlayerInstanceChoicer::FindRec(uint32_t map, int32_t level) const
{
    // find and not operator[], so asking about an unknown instance does not create an empty
    // record.
    auto it = m_InsRecs.find(SInstanceTemplateKey{map, level});
    return it == m_InsRecs.end() ? nullptr : &it->second;
}

const SPlayerInstanceChoicer::SGroupRec* SPlayerInstanceChoicer::FindGroup(uint32_t group) const
{
    auto it = m_GroupRecs.find(group);
    return it == m_GroupRecs.end() ? nullptr : &it->second;
}

// Tells whether the total count of a level is non-zero; level -1 asks about any level of the map.
bool SPlayerInstanceChoicer::HasEntered(uint32_t map, int32_t level) const
{
    if (level == -1) {
        // Keys sort by map first and level second, so starting at the lowest possible level meets
        // the map's records in one run, which ends at the first other map.
        for (auto it = m_InsRecs.lower_bound(SInstanceTemplateKey{map, INT32_MIN});
             it != m_InsRecs.end() && it->first.m_Map == map; ++it)
            if (it->second.m_TotalCmpTimes != 0)
                return true;
        return false;
    }
    const SInsRec* rec = FindRec(map, level);
    return rec && rec->m_TotalCmpTimes != 0;
}

// Like the three counter getters below, gives 0 for an instance the server has not reported.
uint32_t SPlayerInstanceChoicer::GetStarLv(uint32_t map, int32_t level) const
{
    return RecCount(FindRec(map, level), &SInsRec::m_StarLv);
}

uint32_t SPlayerInstanceChoicer::GetDayCmpTimes(uint32_t map, int32_t level) const
{
    return RecCount(FindRec(map, level), &SInsRec::m_DayCmpTimes);
}

uint32_t SPlayerInstanceChoicer::GetTotalCmpTimes(uint32_t map, int32_t level) const
{
    return RecCount(FindRec(map, level), &SInsRec::m_TotalCmpTimes);
}

uint32_t SPlayerInstanceChoicer::GetDayBuyTimes(uint32_t map, int32_t level) const
{
    return RecCount(FindRec(map, level), &SInsRec::m_DayBuyTimes);
}

int32_t SPlayerInstanceChoicer::GetEnterTimesLimit(uint32_t map, int32_t level) const
{
    if (level < 0 || level > 2)
        return 0;
    SMapTemplateQueryer q(static_cast<int32_t>(map));
    // Each level has five columns and the limit is the first of them: level 0 reads column 54,
    // level 1 column 59, level 2 column 64.
    return q.IsValid() ? q.GetInt(MAPT_INSTANCE_LV + 5 * level) : 0;
}

// The day's limit less the day's count; the full limit without a record, and 0 when the limit is
// not positive.
int32_t SPlayerInstanceChoicer::GetAvalbleTimes(uint32_t map, int32_t level) const
{
    const int32_t limit = GetEnterTimesLimit(map, level);
    if (limit <= 0)
        return 0;
    const SInsRec* rec = FindRec(map, level);
    // The result can be negative: a limit of 3 with a count of 5 gives -2. Test it with < 1, as
    // ReqEnterInstance does, and not with == 0.
    return rec ? static_cast<int32_t>(static_cast<uint32_t>(limit) - rec->m_DayCmpTimes) : limit;
}

// Applies the order in which instances unlock, then leaves the verdict to the map module's basic
// check. A failed unlock rule returns 1; otherwise the basic check's own code is returned.
int32_t SPlayerInstanceChoicer::CanEnter(uint32_t group, int32_t sub, int32_t level) const
{
    const SInstanceChoice* t = IchChoiceTable();
    const uint32_t prev = t ? static_cast<uint32_t>(t->GetPrevGroupId(static_cast<int32_t>(group))) : 0;
    // A missing table and a group without a previous id are both refused.
    if (prev == 0)
        return 1;
    const int32_t map = IchSubMap(group, sub);
    // The instance before this one must have been cleared with a star.
    auto starred = [this](int32_t m, int32_t lv) {
        const SInsRec* rec = FindRec(static_cast<uint32_t>(m), lv);
        return rec && rec->m_StarLv > 0;
    };
    // Becomes the map that has to be cleared first. If it stays 0 there is no such map and the
    // condition is skipped.
    int32_t before = 0;
    if (level == 1) {
        // Level 1 needs a sub map with the hero bit, and the same map must already have a star at
        // level 0.
        if (!IchSubIsHero(group, sub) || !starred(map, 0))
            return 1;
        for (int32_t s = sub - 1; s >= 1 && before == 0; --s)
            if (IchSubIsHero(group, s))
                before = IchSubMap(group, s);
        // Falls back to the previous group, searched from its last sub map down so that its latest
        // hero map counts. A group that names itself as previous has nothing before it.
        if (before == 0 && prev != group)
            for (int32_t s = INST_CHOICE_SUBS - 1; s >= 0 && before == 0; --s)
                if (IchSubIsHero(prev, s))
                    before = IchSubMap(prev, s);
        if (before > 0 && !starred(before, 1))
            return 1;
    } else {
        // The other levels look at the sub map directly before. For the first one it is the last
        // sub map with an id in the previous group, and the star must be of the same level as the
        // one asked for.
        if (sub >= 1)
            before = IchSubMap(group, sub - 1);
        else if (prev != group)
            for (int32_t s = INST_CHOICE_SUBS - 1; s >= 0 && before == 0; --s)
                before = IchSubMap(prev, s);
        if (before > 0 && !starred(before, level))
            return 1;
    }
    const SMapSet* maps = IchMapModule();
    // Without a map module nothing can be checked, so entry is refused.
    return maps ? maps->BasicChkCanEnter(map, m_PlayerIndex, level, kBasicCheckMask) : 1;
}

// Fills the task list for one sub map and puts the cursor at its start. An unknown group or an
// unset hook leaves the list empty, so the walk ends at once.
void SPlayerInstanceChoicer::RestartGetRelatedTask(uint32_t group, int32_t sub)
{
    m_RelatedTasks.clear();
    const SMapSetUpperHooks& hooks = SGetMapSetUpperHooks();
    if (IchGroupRowExists(group) && hooks.MapRelatedTasks)
        hooks.MapRelatedTasks(IchSubMap(group, sub), m_RelatedTasks);
    m_RelatedCursor = 0;
}

uint32_t SPlayerInstanceChoicer::IterGetRelatedTask()
{
    // 0 marks the end of the walk; the cursor then stays put and further calls give 0 again.
    return m_RelatedCursor < m_RelatedTasks.size() ? m_RelatedTasks[m_RelatedCursor++] : 0;
}

void SPlayerInstanceChoicer::RestartIterChoiceMap()
{
    m_ChoiceMapStarted = true;
    m_ChoiceMapLast = 0;
}

// Gives the sub map ids in ascending order after RestartIterChoiceMap, then 0. It remembers the
// last id and not an iterator, so the set may change between calls.
int32_t SPlayerInstanceChoicer::NextIterChoiceMap()
{
    const SInstanceChoice* t = IchChoiceTable();
    if (!t || !m_ChoiceMapStarted)
        return 0;
    const std::set<int32_t>& ids = t->GetSubMapIds();
    auto it = m_ChoiceMapLast == 0 ? ids.begin() : ids.upper_bound(m_ChoiceMapLast);
    // An id of 0 would look like the end to the caller, so it is passed over: the ids 0, 12, 30
    // come out as 12, 30 and then the closing 0.
    while (it != ids.end() && *it == 0)
        ++it;
    if (it == ids.end()) {
        // Switched off at the end, so later calls return 0 and do not begin again from the first
        // id.
        m_ChoiceMapStarted = false;
        return 0;
    }
    m_ChoiceMapLast = *it;
    return *it;
}

// Kind 0 asks for the normal star reward and kind 1 for the hero one. Other kinds, and groups
// without a record, give false.
bool SPlayerInstanceChoicer::ChkHasGotStarReward(uint32_t group, int32_t kind) const
{
    const SGroupRec* rec = FindGroup(group);
    const uint16_t flags = rec ? rec->m_RwdFlag : 0;
    if (kind == 1)
        return (flags & kHeroStarRwdBit) != 0;
    if (kind == 0)
        return (flags & kNormalStarRwdBit) != 0;
    return false;
}

uint32_t SPlayerInstanceChoicer::GetGroupRwdFlag(uint32_t group) const
{
    const SGroupRec* rec = FindGroup(group);
    return rec ? rec->m_RwdFlag : 0;
}

// Returns the server's open value as it came, not reduced to 0 or 1; an unknown group counts as 0.
uint32_t SPlayerInstanceChoicer::ChkGroupIsOpen(uint32_t group) const
{
    const SGroupRec* rec = FindGroup(group);
    return rec ? rec->m_Open : 0;
}

uint32_t SPlayerInstanceChoicer::GetHeroGroupResetTimes(uint32_t group) const
{
    const SGroupRec* rec = FindGroup(group);
    return rec ? rec->m_HeroResetTimes : 0;
}

// ---- friends who assist ----

void SPlayerInstanceChoicer::BeginFrdAssistIter()
{
    // Forgets the last name given. Since m_AssistIterDone starts as true, NextFrdAssistIter
    // returns null until this has run once.
    m_AssistIterStarted = false;
    m_AssistIterDone = false;
    m_AssistLast.clear();
}

// Goes through the friends in name order and gives those whose kind equals m_AssistKind. The
// pointer leads into m_Assists, so it is good until that friend is removed or a new list arrives.
const SAssistInfo* SPlayerInstanceChoicer::NextFrdAssistIter()
{
    if (m_AssistIterDone)
        return nullptr;
    // Looks for the first name after the last one given, which works even if that friend has been
    // erased since.
    auto it = m_AssistIterStarted ? m_Assists.upper_bound(m_AssistLast) : m_Assists.begin();
    while (it != m_Assists.end() && static_cast<uint32_t>(it->second.Kind) != m_AssistKind)
        ++it;
    if (it == m_Assists.end()) {
        m_AssistIterDone = true;
        return nullptr;
    }
    m_AssistIterStarted = true;
    m_AssistLast = it->first;
    return &it->second;
}

void SPlayerInstanceChoicer::RemoveFrdAssist(const char* name)
{
    // A null name is stopped here because it cannot be made into the std::string key; a name not
    // in the list erases nothing.
    if (name)
        m_Assists.erase(name);
}

int32_t SPlayerInstanceChoicer::GetSelfFrdPoint() const
{
    const SMapSetUpperHooks& hooks = SGetMapSetUpperHooks();
    // An invalid owner or an unset hook reads as 0 points.
    if (!OwnerValid() || !hooks.PlayerTaskVal)
        return 0;
    return hooks.PlayerTaskVal(m_PlayerIndex, 6);
}

// Points by relation: 10 for 0 and below, 5 for 1, and 0 for 2 and above.
int32_t SPlayerInstanceChoicer::GetTemplateFrdPoint(int32_t relation)
{
    if (relation <= 0)
        return 10;
    return relation == 1 ? 5 : 0;
}

// ---- requests ----

void SPlayerInstanceChoicer::ReqSelLv(int32_t level)
{
    // Just sends the wish to the server; the local selection changes in SelLv. ReqSelMode and
    // ReqSelInstance are split from SelMode and SelInstance in the same way.
    if (CanChoice())
        SendInstanceCall("ReqSelIsLv", false, level);
}

void SPlayerInstanceChoicer::ReqSelMode(int32_t mode)
{
    if (CanChoice())
        SendInstanceCall("ReqSelIsMd", false, mode);
}

void SPlayerInstanceChoicer::ReqSelInstance(int32_t index)
{
    if (CanChoice())
        SendInstanceCall("ReqSelIsMap", false, index);
}

void SPlayerInstanceChoicer::ReqClose()
{
    if (CanChoice())
        SendInstanceCall("ReqSellsClose", false);
}

void SPlayerInstanceChoicer::ReqEnter()
{
    if (CanChoice())
        SendInstanceCall("ReqEnter", false);
}

// Goes out without the CanChoice test that its neighbours make.
void SPlayerInstanceChoicer::ReqCanEnter() { SendInstanceCall("ReqIsCanE", false); }

void SPlayerInstanceChoicer::ReCreateInst()
{
    const SMapSetUpperHooks& hooks = SGetMapSetUpperHooks();
    const SLMap* map = m_PlayerIndex >= 0 && hooks.PlayerMap ? hooks.PlayerMap(m_PlayerIndex) : nullptr;
    // Three conditions must hold: the player's map is known, that map can be replayed, and the
    // player may choose an instance.
    if (map && map->CanReplay() && CanChoice())
        SendInstanceCall("ReqRecreateIst", false);
}

void SPlayerInstanceChoicer::ReqInstCooperate(uint32_t value)
{
    // This request and the two below ask for ensure = true and test the owner, where the choice
    // screen's requests pass false and test CanChoice.
    if (OwnerValid())
        SendInstanceCall("ReqInstCoop", true, static_cast<unsigned int>(value));
}

void SPlayerInstanceChoicer::ReqGetStarReward(uint32_t group, int32_t kind)
{
    if (OwnerValid())
        SendInstanceCall("ReqStarRwd", true, static_cast<unsigned int>(group), kind);
}

// Asks to enter a sub map directly, without using the screen's selection. CanEnter is not
// consulted, so a caller who wants the unlock rules applied must ask it first.
void SPlayerInstanceChoicer::ReqEnterInstance(uint32_t group, int32_t sub, int32_t level, const char* text)
{
    if (!OwnerValid())
        return;
    const int32_t map = IchSubMap(group, sub);
    // A map id of 0 means that there is no such sub map, so nothing is sent.
    if (map == 0)
        return;
    // Level 1 is held back when no attempts are left today; the other levels are sent without this
    // count being looked at.
    if (level == 1 && GetAvalbleTimes(static_cast<uint32_t>(map), 1) < 1)
        return;
    // A null text is sent as an empty string, so the pushed value is a valid C string whatever the
    // caller gave.
    SendInstanceCall("ReqEnterInst", true, static_cast<unsigned int>(group), sub, level, text ? text : "");
}

// Leaves through the upper layer's hook and sends no instance call from here; without a player
// index or the hook it does nothing.
void SPlayerInstanceChoicer::ReqAbandon()
{
    const SMapSetUpperHooks& hooks = SGetMapSetUpperHooks();
    if (m_PlayerIndex >= 0 && hooks.LeaveInstance)
        hooks.LeaveInstance(m_PlayerIndex);
}
