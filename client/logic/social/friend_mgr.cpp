// The friend module.
#include "client/logic/social/friend_mgr.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "base/ef_stat.h"
#include "base/int_range.h"
#include "client/core/c2s_rpc.h"
#include "client/core/client_cfg_data.h"
#include "client/core/client_graphic.h"
#include "client/core/logic_random.h"
#include "client/core/logic_world.h"
#include "client/core/string_res.h"
#include "client/logic/npc/npc.h"
#include "client/logic/player_local/player.h"
#include "client/logic/player/player_cfg.h"
#include "client/logic/social/society_utility_mgr.h"
#include "script/script_call.h"
#include "script/script_env.h"

namespace {

// The index given to SEFStatTimer, used by Call and by OnSearchResult, which builds its script
// calls by hand.
const int32_t kFriendStatCall = 1;


// Null and "" count the same here, so OnReqAddFrd can refuse both with one test.
bool EmptyText(const char* text) { return !text || !*text; }

// Null means there is no local player yet, so callers use the one result both as the presence
// check and for the self comparison. The pointer comes straight from the player object, so use it
// at once and don't keep it.
const char* OwnName()
{
    const SPlayer* p = SGetLocalPlayer();
    return p ? p->GetName() : nullptr;
}

// Calls a path ("OnFriendEvent.X" plain, "G_FriendMgr:X" with the table first) with the
// arguments and then the packed values, inside statistics counter 1.
template <class... A>
void Call(const char* path, const uint8_t* packed, int32_t packedLen, const A&... args)
{
    // Without a script environment the event is dropped and the C++ state still changes, so
    // callers need no check of their own.
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    SEFStatTimer timer(kFriendStatCall);
    SCallScriptPath(env, path, packed, packedLen, args...);
}

// Null while there is no logic world; FriendAdded then skips the partner notice.
SClientSocietyUtiliyMgr* PartnerMgr()
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w ? w->m_pClientSocietyUtiliyMgr : nullptr;
}

STabConfigCreatorT<SFrdLimitCfg>& FrdLimitCreator()
{
    // A function-local static is built on the first call, so the creator doesn't depend on the
    // initialization order of other source files, and later calls get the same object.
    static STabConfigCreatorT<SFrdLimitCfg> creator("./settings/player/friendlimitcntlv.txt",
                                                    {STabInt("friend_limit_level"), STabInt("friend_limit_value")});
    return creator;
}

// Online in the high nibble, profession in the low one.
void ReadOnlineProf(uint8_t b, SFriendRtInfo& info)
{
    // For example 0x13 gives Online 1 and Prof 3. Both halves have four bits, so the values run
    // from 0 to 15.
    info.Online = b >> 4;
    info.Prof = b & 0x0F;
}

// The friend state fields shared by the friend records: online and profession, level, VIP level,
// head figure, then the fatigue-gift fields (the last play time is read where a record has it).
template <class R>
void ReadState(const R& r, SFriendRtInfo& info)
{
    // R can be any record struct with these member names; FrEntry, FrAdded and FrState all have
    // them. IsContacter and LstPlayTime are left alone, so the caller sets them where its record
    // carries them.
    ReadOnlineProf(static_cast<uint8_t>(r.onlineProf), info);
    info.Level = r.level;
    info.VipLv = r.vip;
    info.HeadFigure = r.head;
    info.GivFatiCnt = r.givFati;
    info.CanRecFati = r.canRecFati;
    info.bRecFati = r.recFati;
    info.bRecedFati = r.recedFati;
}

// The friend records after the category and sub-id bytes. Lists take the entries that lie inside
// the record, at most as many as their count says.
using namespace SRecordFields;
// A group entry has its own, shorter name field: 11 against the 17 of a friend's name.
constexpr SRecordField kGroupEntryFields[] = {Name("name", 11), U32("group")};
constexpr SRecordLayout kGroupEntry = SRecordLayoutOf(0, kGroupEntryFields);
// The 11 in Block is the position of packedLen counted from 0 (name is 0, group 1, up to recedFati
// 10). Adding or removing a field before packedLen means changing that number too.
constexpr SRecordField kFriendEntryFields[] = {
    Name("name", 17),   U32("group"),     U8("onlineProf"),  U8("level"),       U8("vip"), U8("head"),
    U32("playTime"),    U16("givFati"),   U32("canRecFati"), U32("recFati"),    U32("recedFati"),
    U16("packedLen"),   Block("packed", 11)};
constexpr SRecordLayout kFriendEntry = SRecordLayoutOf(0, kFriendEntryFields);
// The last argument of List is the position of its count field: 0 for groups and 1 for friends.
// Inserting a field before them shifts both.
constexpr SRecordField kFullData[] = {U8("groups"), U8("friends"),
                                      List("groupList", kGroupEntry, SRecordListCount::WhileInside, 0),
                                      List("friendList", kFriendEntry, SRecordListCount::WhileInside, 1)};
// The packed values count only when all L bytes are there.
constexpr SRecordField kFriendAdded[] = {Name("name", 17), U32("group"),   U8("onlineProf"),  U8("level"),
                                         U8("vip"),        U8("head"),     Skip(4),           U16("givFati"),
                                         U32("canRecFati"), U32("recFati"), U32("recedFati"), U16("packedLen"),
                                         Rest("packed")};
// Laid out like the added-friend record, but with contacter in place of the group, and with
// playTime where that record skips four bytes.
constexpr SRecordField kFriendState[] = {Name("name", 17), U8("contacter"), U8("onlineProf"), U8("level"),
                                         U8("vip"),        U8("head"),      U32("playTime"),  U16("givFati"),
                                         U32("canRecFati"), U32("recFati"), U32("recedFati"), U16("packedLen"),
                                         Rest("packed")};
// Shared by the three gift records, sub-ids 4, 5 and 6, which carry just the friend's name.
constexpr SRecordField kNamed[] = {Name("name", 17)};
// Shared by sub-ids 8 and 11. The value is one byte, so the bought places and the day's gift count
// arrive as 0 to 255.
constexpr SRecordField kValue[] = {U8("value")};
constexpr SRecordField kSearchEntryFields[] = {Name("name", 17), U16("level"), U8("b"), U8("prof"), U32("t")};
constexpr SRecordLayout kSearchEntry = SRecordLayoutOf(0, kSearchEntryFields);
// The count is field 1 because Skip takes position 0. The same holds for the application list
// below.
constexpr SRecordField kSearchResult[] = {Skip(4), U8("count"), U8("flag"),
                                          List("entries", kSearchEntry, SRecordListCount::WhileInside, 1)};
constexpr SRecordField kApplicationEntryFields[] = {Name("name", 17), U16("a"), U16("b"), U32("c")};
constexpr SRecordLayout kApplicationEntry = SRecordLayoutOf(0, kApplicationEntryFields);
constexpr SRecordField kApplications[] = {Skip(4), U8("count"),
                                          List("entries", kApplicationEntry, SRecordListCount::WhileInside, 1)};
// The first number is the sub-id and must agree with the slot in s_Handlers. Sub-id 3 has neither
// layout nor handler, and 7 has a layout without fields because its handler reads nothing.
constexpr SRecordLayout kFriendLayouts[] = {
    SRecordLayoutOf(0, kFullData),      SRecordLayoutOf(1, kFriendAdded), SRecordLayoutOf(2, kFriendState),
    SRecordLayoutOf(4, kNamed),         SRecordLayoutOf(5, kNamed),       SRecordLayoutOf(6, kNamed),
    {7, nullptr, 0},                    SRecordLayoutOf(8, kValue),       SRecordLayoutOf(9, kSearchResult),
    SRecordLayoutOf(10, kApplications), SRecordLayoutOf(11, kValue),
};
constexpr SRecordSchema kFriendSchema = SRecordSchemaOf("Friend", true, kFriendLayouts);

// The layouts' structs.
struct FrGroup {
    // kFields ties the struct to its field table. In these structs the members stand in the same
    // order as the fields, so a change to one side needs the same change on the other.
    static constexpr const auto& kFields = kGroupEntryFields;
    std::string name;
    uint32_t group;
};
struct FrEntry {
    static constexpr const auto& kFields = kFriendEntryFields;
    std::string name;
    uint32_t group, onlineProf, level, vip, head, playTime, givFati, canRecFati, recFati, recedFati, packedLen;
    SRecordArea packed;
};
struct FrFullData {
    static constexpr const auto& kFields = kFullData;
    uint32_t groups, friends;
    SRecordList groupList, friendList;
};
struct FrAdded {
    static constexpr const auto& kFields = kFriendAdded;
    std::string name;
    uint32_t group, onlineProf, level, vip, head;
    // Holds the place of Skip(4), which keeps the members in step with the fields. The skipped
    // bytes are where the other friend records have playTime, so this record gives no last play
    // time.
    SRecordSkip skipped;
    uint32_t givFati, canRecFati, recFati, recedFati, packedLen;
    SRecordArea packed;
};
struct FrState {
    static constexpr const auto& kFields = kFriendState;
    std::string name;
    uint32_t contacter, onlineProf, level, vip, head, playTime, givFati, canRecFati, recFati, recedFati, packedLen;
    SRecordArea packed;
};
struct FrNamed {
    static constexpr const auto& kFields = kNamed;
    std::string name;
};
struct FrValue {
    static constexpr const auto& kFields = kValue;
    uint32_t value;
};
struct FrSearchEntry {
    static constexpr const auto& kFields = kSearchEntryFields;
    std::string name;
    uint32_t level, b, prof, t;
};
struct FrSearchResult {
    static constexpr const auto& kFields = kSearchResult;
    SRecordSkip skipped;
    uint32_t count, flag;
    SRecordList entries;
};
struct FrApplication {
    static constexpr const auto& kFields = kApplicationEntryFields;
    std::string name;
    uint32_t a, b, c;
};
struct FrApplications {
    static constexpr const auto& kFields = kApplications;
    SRecordSkip skipped;
    uint32_t count;
    SRecordList entries;
};

}  // namespace

// Indexed by sub-id, so the order of the entries matters. The null in slot 3 keeps the later
// handlers at their numbers, and ProcessRecord passes over it.
const SClientFriendMgr::Handler SClientFriendMgr::s_Handlers[SUB_ID_COUNT] = {
    &SClientFriendMgr::OnFullData,   &SClientFriendMgr::OnFriendAddedMsg, &SClientFriendMgr::OnFriendState,
    nullptr,                         &SClientFriendMgr::OnGiftCollected,  &SClientFriendMgr::OnGiftSent,
    &SClientFriendMgr::OnNewGift,    &SClientFriendMgr::OnDailyReset,     &SClientFriendMgr::OnFriendLimit,
    &SClientFriendMgr::OnSearchResult, &SClientFriendMgr::OnApplications, &SClientFriendMgr::OnFatigueCount,
};

STabConfigCreator& SGetFrdLimitCreator() { return FrdLimitCreator(); }

STabConfigCreator& SGetFirstGiftCfgCreator()
{
    // Two integer columns come first, then five pairs of goods name and number. Counted from 0,
    // pair i has its name in column 2 + 2i and its number in 3 + 2i, so pair 4 uses columns 10 and
    // 11.
    static STabConfigCreator creator(
        "./settings/player/firstgift.txt",
        {STabInt("firstgift_rs_0"), STabInt("firstgift_rs_1"), STabStr("firstgift_goodsname0", 64),
         STabInt("firstgift_goodsnum0"), STabStr("firstgift_goodsname1", 64), STabInt("firstgift_goodsnum1"),
         STabStr("firstgift_goodsname2", 64), STabInt("firstgift_goodsnum2"), STabStr("firstgift_goodsname3", 64),
         STabInt("firstgift_goodsnum3"), STabStr("firstgift_goodsname4", 64), STabInt("firstgift_goodsnum4")});
    return creator;
}

SClientFriendMgr::SClientFriendMgr() = default;

bool SClientFriendMgr::Init()
{
    // Publishes this object to scripts under the path FrdMgr. A missing script environment isn't a
    // failure, but one that can't take the object makes Init fail.
    IScriptEnv* env = SGetClientScriptEnv();
    if (env && (!env->PushObject(SSCRIPTOBJARG{this, "SClientFriendMgr"}) || !env->SetByPath("FrdMgr")))
        return false;
    m_PreventSetting = 0;
    return true;
}

void SClientFriendMgr::Unit()
{
    // Clear empties the inherited friend list; the applications live in this class and have to be
    // emptied separately.
    Clear();
    m_Applications.clear();
}

uint32_t SClientFriendMgr::GetMemUsed(std::ostringstream& out)
{
    // Counts the object itself, not the heap memory behind the friends, groups and applications.
    out << "SClientFriendMgr:" << sizeof(*this) << "\n";
    return sizeof(*this);
}

void SClientFriendMgr::OnExit()
{
    Clear();
    m_PreventSetting = 0;
    m_Applications.clear();
    // Called last, so the script's own exit code finds the friend list and the applications
    // already empty.
    Call("G_FriendMgr:OnExit", nullptr, 0);
}

const SRecordSchema* SClientFriendMgr::GetRecordSchema() const { return &kFriendSchema; }

void SClientFriendMgr::ProcessRecord(const SRecordValues& v)
{
    // The range check has to come before the table is read, since the sub-id comes from the
    // record. Sub-ids out of range or with a null slot are ignored.
    if (v.GetSubId() < SUB_ID_COUNT)
        if (const Handler h = s_Handlers[v.GetSubId()])
            (this->*h)(v);
}

// ---- the list's operations ----

int32_t SClientFriendMgr::DestroyGroup(uint32_t id) { return SPlayerFriends::DestroyGroup(id); }

// Adds two refusals, both code 1, in front of the list's own rules: no local player, and the
// player's own name. A null name skips the comparison, as strcmp can't take it, and is left to the
// base check.
int32_t SClientFriendMgr::CanAddFriend(const char* name, uint32_t group)
{
    const char* own = OwnName();
    if (!own)
        return 1;
    if (name && std::strcmp(name, own) == 0)
        return 1;
    return SPlayerFriends::CanAddFriend(name, group);
}

int32_t SClientFriendMgr::ChgGroup(const char* name, uint32_t group)
{
    // The old group must be read before the change, because ChgGroup of the base class changes the
    // entry it comes from. It is 0 when the name isn't listed.
    const SFriendInfo* f = FindFriend(name);
    const uint32_t old = f ? f->GroupId : 0;
    const int32_t code = SPlayerFriends::ChgGroup(name, group);
    if (code)
        return code;
    // The two script functions take the same values in different orders: old, new, name here, and
    // name, new, old in the event below.
    Call("G_FriendMgr:ProcessChgFriendGroup", nullptr, 0, old, group, name);
    Call("OnFriendEvent.OnFriendChgGroup", nullptr, 0, name, group, old);
    // Someone who is now a friend has no open application any more. If it stayed, HasApplication
    // would make ReqAddFrd refuse the name with 35.
    if (group == GROUP_FRIENDS)
        DeleteMemApplication(name);
    return 0;
}

int32_t SClientFriendMgr::RenameGroup(uint32_t id, const char* name) { return SPlayerFriends::RenameGroup(id, name); }

// Changes the local list and tells the scripts. Asking the server to remove a friend is the work
// of ReqRmvFrd.
int32_t SClientFriendMgr::RemoveFriend(const char* name)
{
    const SFriendInfo* f = FindFriend(name);
    if (!f)
        return 11;
    // Group and name are copied before the removal because the entry is gone afterwards, and the
    // caller's name may itself point into it. Both script calls use the copies.
    const uint32_t group = f->GroupId;
    const std::string keep = name;
    const int32_t code = SPlayerFriends::RemoveFriend(name);
    if (code)
        return code;
    Call("G_FriendMgr:ProcessDeleteFriend", nullptr, 0, group, keep.c_str());
    Call("OnFriendEvent.OnFriendRmved", nullptr, 0, group, keep.c_str());
    return 0;
}

// ---- requests ----

void SClientFriendMgr::ReportFriendError(int32_t code)
{
    const SStringRes* res = SGetStringRes();
    // A negative code or missing string resources give text id 0. The code itself is passed along
    // in either case.
    const uint32_t id = res && code >= 0 ? res->OpResultStringId(static_cast<uint32_t>(code)) : 0;
    SSysMessageId(id, code, 2, 0);
}

// Returns 0 when one more friend fits, 1 without a local player and 9 when full. With a limit of
// 50, 49 members pass and 50 give 9.
int32_t SClientFriendMgr::FriendRoomCheck()
{
    if (!SGetLocalPlayer())
        return 1;
    const int32_t limit = GetRealFriendLimit();
    SFriendGroup& g = EnsureBuiltInGroup(GROUP_FRIENDS);
    return static_cast<int32_t>(g.Members.size()) >= limit ? 9 : 0;
}

namespace {

// Sends a named call with its values; 1 once handed over.
template <class... A>
int32_t Send(const char* function, const A&... values)
{
    // 1 means the call was handed over, not that the server agreed; the friend list is not changed
    // here. If the values can't be pushed, nothing is called and the result is 0.
    SC2SRPCCallerDef call(function);
    if (!call.PushVal(values...))
        return 0;
    call.DoCall(true, 10000, true);
    return 1;
}

// Overload for calls without values. Being no template, it is preferred over the one above for a
// lone function name, so PushVal is never called with nothing.
int32_t Send(const char* function)
{
    SC2SRPCCallerDef call(function);
    call.DoCall(true, 10000, true);
    return 1;
}

// A refusal: its notice and 0.
int32_t Refuse(int32_t code)
{
    SClientFriendMgr::ReportFriendError(code);
    return 0;
}

}  // namespace

// The kind also serves as the target group: it is what CanAddFriend checks and what the server
// receives. The checks run in order and the first that fails decides the notice.
int32_t SClientFriendMgr::ReqAddFrd(const char* name, uint32_t kind)
{
    if (!SGetLocalPlayer())
        return 0;
    if (kind == ADD_KIND_FRIEND) {
        // This person has already applied to the player, so the request is refused; ReplyReqAddFrd
        // is the way to answer an application.
        if (HasApplication(name))
            return Refuse(35);
        if (const int32_t code = FriendRoomCheck())
            return Refuse(code);
        const SFriendInfo* f = FindFriend(name);
        if (f && f->GroupId == GROUP_BLOCKED)
            return Refuse(24);
    }
    // A name that is already in the list, in whatever group, needs no recent entry. This ends
    // without a notice, unlike the refusals.
    if (kind == ADD_KIND_RECENT && FindFriend(name))
        return 0;
    if (const int32_t code = CanAddFriend(name, kind))
        return Refuse(code);
    // Here the notice is no refusal: it is shown and the request still goes out.
    if (kind == ADD_KIND_FRIEND)
        ReportFriendError(33);
    return Send("FAddFrd", name, kind);
}

int32_t SClientFriendMgr::ReqRmvFrd(const char* name)
{
    if (const int32_t code = CanRemoveFriend(name))
        return Refuse(code);
    return Send("FRmvFrd", name);
}

// Gifts go only to members of GROUP_FRIENDS. The codes are 1 for no player or the player's own
// name, 11 for not a friend, 27 when GivFatiCnt shows a gift already given, and 26 when CanRecFati
// is 0.
int32_t SClientFriendMgr::ReqGiveFatigue(const char* name)
{
    const char* own = OwnName();
    if (!own || (name && std::strcmp(name, own) == 0))
        return Refuse(1);
    const SFriendInfo* f = FindFriend(name);
    if (!f || f->GroupId != GROUP_FRIENDS)
        return Refuse(11);
    if (f->Rt.GivFatiCnt != 0)
        return Refuse(27);
    if (f->Rt.CanRecFati == 0)
        return Refuse(26);
    return Send("FGiveFat", name);
}

namespace {

// Columns of the VIP table: friend places one may buy, fatigue gifts one may collect a day.
constexpr int32_t kVipBuyFriendLimitCol = 8;
constexpr int32_t kVipReceiveFatigueCol = 9;

// The VIP table's value for the local player's VIP level; -1 without the row.
int32_t VipValue(int32_t col)
{
    // VIP levels count from 1 and rows from 0, so level 3 reads row 2. Callers must expect -1, and
    // they treat it differently: GetRealTopFriendLimit takes it as 0, while the two limit checks
    // compare with it directly.
    const SPlayer* p = SGetLocalPlayer();
    const STabConfigHelper* table = SGetCfgAs<STabConfigHelper>("vipcfg");
    return p && table ? table->GetInt(p->GetVipLv() - 1, col) : -1;
}

}  // namespace

// The most friends the player could have at this level: the level's limit plus all places the VIP
// level lets one buy. GetRealFriendLimit adds the places already bought instead. A missing part
// counts as 0, so 50 from the level and no VIP row give 50.
int32_t SClientFriendMgr::GetRealTopFriendLimit()
{
    const SNpc* self = SGetLocalPlayer() ? SGetLocalPlayerNpc() : nullptr;
    if (!self)
        return 0;
    const SFrdLimitCfg* table = SGetCfgAs<SFrdLimitCfg>("frdlimitcfg");
    const int32_t value = table ? table->GetLimit(self->GetLevel()) : -1;
    const int32_t vip = VipValue(kVipBuyFriendLimitCol);
    const int32_t bought = vip < 0 ? 0 : vip;
    return value < 0 ? bought : SSaturatedAdd(value, bought);
}

int32_t SClientFriendMgr::GetLimitPrice() { return SGetPlayerCommonVar(PLAYERCFG_FRIEND_LIMIT_PRICE); }

int32_t SClientFriendMgr::GetBuyLimitCnt() { return SGetPlayerCommonVar(PLAYERCFG_BUY_FRIEND_LIMIT_CNT); }

bool SClientFriendMgr::IsRecReachTop() const
{
    // Without a player the answer is true, which stops ReqReceiveFatigue. A missing VIP row does
    // the same: the limit is then -1, and a count of 0 already reaches it.
    if (!SGetLocalPlayer())
        return true;
    return m_FatigueCnt >= VipValue(kVipReceiveFatigueCol);
}

// The checks run from the general to the particular, and the first that fails picks the notice:
// the friend, the daily limit (25), a gift present (28), not yet collected (29), and last whether
// the player has room for more fatigue (30).
int32_t SClientFriendMgr::ReqReceiveFatigue(const char* name)
{
    const char* own = OwnName();
    if (!own || (name && std::strcmp(name, own) == 0))
        return Refuse(1);
    const SFriendInfo* f = FindFriend(name);
    if (!f || f->GroupId != GROUP_FRIENDS)
        return Refuse(11);
    if (IsRecReachTop())
        return Refuse(25);
    if (f->Rt.bRecFati == 0)
        return Refuse(28);
    if (f->Rt.bRecedFati != 0)
        return Refuse(29);
    // Needs no null check: OwnName has already returned a name, which it can't do without a local
    // player.
    const SPlayer* p = SGetLocalPlayer();
    if (p->GetTotalFatigue() >= p->GetCurFatigueMax())
        return Refuse(30);
    return Send("FRecFat", name);
}

int32_t SClientFriendMgr::ReqBuyFriendLimit()
{
    const SPlayer* p = SGetLocalPlayer();
    if (!p)
        return Refuse(1);
    // m_FriendLimit holds the places bought so far. With 10 allowed, 9 may buy once more and 10 is
    // refused. A missing VIP row gives -1, so a count of 0 is refused too.
    if (m_FriendLimit >= VipValue(kVipBuyFriendLimitCol))
        return Refuse(38);
    // Having exactly the price is enough. This notice is looked up with MsgStringId rather than
    // the operation results, so it can't go through Refuse.
    if (p->GetAvalebleIB() < SGetPlayerCommonVar(PLAYERCFG_FRIEND_LIMIT_PRICE)) {
        const SStringRes* res = SGetStringRes();
        SSysMessageId(res ? res->MsgStringId(140) : 0, 140, 11, 0);
        return 0;
    }
    // m_FriendLimit isn't raised here. It changes when the server's sub-id 8 record arrives or
    // through AddFriendLimit.
    return Send("ReqBuyFrdLmt");
}

int32_t SClientFriendMgr::ReqSearchRoleInfo(const char* name, int32_t n)
{
    if (!SGetLocalPlayer())
        return Refuse(1);
    // A null name is sent as "", so the call always has a string to push.
    return Send("FindRole", name ? name : "", n);
}

// Answers an application that is still in m_Applications; without one the code is 1. Turning
// someone down skips the friend checks, so it works with a full list as well. The application
// isn't removed here: OnReplyAddSuc does that, as does ChgGroup into GROUP_FRIENDS.
int32_t SClientFriendMgr::ReplyReqAddFrd(uint32_t accept, const char* name, uint32_t group)
{
    if (!HasApplication(name))
        return Refuse(1);
    if (accept) {
        const SFriendInfo* f = FindFriend(name);
        if (f && f->GroupId == GROUP_BLOCKED)
            return Refuse(24);
        if (const int32_t code = FriendRoomCheck())
            return Refuse(code);
        if (const int32_t code = CanAddFriend(name, group))
            return Refuse(code);
    }
    return Send("FRplAddFrd", accept, name, group);
}

// ---- script operations ----

int32_t SClientFriendMgr::CreateGroupById(uint32_t id, const char* name)
{
    // CreateGroup reports the id it gave the group through made, and the event carries that id. On
    // failure no event is raised and the code is returned.
    uint32_t made = 0;
    const int32_t code = CreateGroup(name, &made, id);
    if (code == 0)
        Call("OnFriendEvent.OnGroupAdded", nullptr, 0, made, name);
    return code;
}

bool SClientFriendMgr::HaveFrdInGroup(const char* name, uint32_t group)
{
    const SFriendInfo* f = FindFriend(name);
    if (!f)
        return false;
    // An entry has one GroupId, so a friend who is also a recent contact is stored under
    // GROUP_FRIENDS with IsContacter set. Such a friend counts as being in both groups.
    return f->GroupId == group || (group == GROUP_RECENT && f->GroupId == GROUP_FRIENDS && f->Rt.IsContacter);
}

uint32_t SClientFriendMgr::GetFriendGroup(const char* groupName)
{
    const SFriendGroup* g = FindGroupByName(groupName);
    // 0 means that no group has this name.
    return g ? g->GroupId : 0;
}

// Adjusts the bought places by n, while OnFriendLimit replaces the number outright.
void SClientFriendMgr::AddFriendLimit(int32_t n) { m_FriendLimit = SSaturatedAdd(m_FriendLimit, n); }

// The limit in force now: the level's limit plus the places bought. With 50 from the table and 10
// bought it is 60; without a table value only the bought places count, here 10. FriendRoomCheck
// compares the group's size with it.
int32_t SClientFriendMgr::GetRealFriendLimit()
{
    if (!SGetLocalPlayer())
        return 0;
    const SNpc* self = SGetLocalPlayerNpc();
    const SFrdLimitCfg* table = SGetCfgAs<SFrdLimitCfg>("frdlimitcfg");
    const int32_t value = table && self ? table->GetLimit(self->GetLevel()) : -1;
    return value < 0 ? m_FriendLimit : SSaturatedAdd(value, m_FriendLimit);
}

// Only looks the group up and gives 0 when it is absent, whereas FriendRoomCheck goes through
// EnsureBuiltInGroup.
int32_t SClientFriendMgr::GetRealFriendNum()
{
    const SFriendGroup* g = FindGroup(GROUP_FRIENDS);
    return g ? static_cast<int32_t>(g->Members.size()) : 0;
}

bool SClientFriendMgr::HasApplication(const char* name) const
{
    if (!name)
        return false;
    for (const SFriendApplication& a : m_Applications)
        if (a.Name == name)
            return true;
    return false;
}

void SClientFriendMgr::DeleteMemApplication(const char* name)
{
    if (!name)
        return;
    m_Applications.remove_if([name](const SFriendApplication& a) { return a.Name == name; });
}

void SClientFriendMgr::OnReqAddFrd(const char* name, uint16_t a, uint16_t b, uint32_t c)
{
    // An application from the same name is taken once; a repeat changes nothing and raises no
    // event.
    if (EmptyText(name) || HasApplication(name))
        return;
    // New applications go to the front, so the back holds the oldest. Dropping it before the
    // insertion keeps the list within MAX_APPLICATIONS.
    if (m_Applications.size() >= MAX_APPLICATIONS)
        m_Applications.pop_back();
    SFriendApplication app;
    app.Name = std::string(name).substr(0, 16);
    app.A = a;
    app.B = b;
    app.C = c;
    m_Applications.push_front(app);
    // The script gets the values in the order a, c, b, not in the order of the parameters.
    Call("OnFriendEvent.OnReqAddFrd", nullptr, 0, name, static_cast<uint32_t>(a), c, static_cast<uint32_t>(b));
}

void SClientFriendMgr::OnReplyAddSuc(const char* name, int32_t n)
{
    DeleteMemApplication(name);
    Call("OnFriendEvent.OnReplyAddSuc", nullptr, 0, name ? name : "", n);
}

// Stores the setting and passes it to the scripts. Init and OnExit put it back to 0.
void SClientFriendMgr::OnSetPrevent(uint32_t n)
{
    m_PreventSetting = n;
    Call("OnFriendEvent.OnSetPreventSuc", nullptr, 0, n);
}

// Empties the friends before a full sync and tells the scripts to do likewise. The applications
// stay, since they are synced by a record of their own, handled in OnApplications.
void SClientFriendMgr::CleanData()
{
    Clear();
    Call("G_FriendMgr:ClearData", nullptr, 0);
    Call("OnFriendEvent.OnStartSyncFrdInfo", nullptr, 0);
}

// Announces an entry; it doesn't add one, so AddFriend must have run before. The flag is 1 for a
// friend added singly and 0 for entries from a full sync or a new recent contact.
void SClientFriendMgr::FriendAdded(const char* name, uint32_t group, const SFriendRtInfo& info, int32_t flag)
{
    if (SClientSocietyUtiliyMgr* partners = PartnerMgr())
        partners->RpNotify(name, nullptr, static_cast<int32_t>(info.Level), static_cast<int32_t>(info.VipLv),
                           static_cast<int32_t>(info.Prof), info.Online ? 1u : 0u);
    // The script receives the state stored in the list, not the caller's info, which may be a
    // local that ends with the handler. When the list didn't take the name, the object pointer is
    // null.
    SFriendInfo* f = FindFriend(name);
    Call("OnFriendEvent.OnFriendAdded", nullptr, 0, name, group, SSCRIPTOBJARG{f ? &f->Rt : nullptr, "SFriendRtInfo"},
         flag);
}

// ---- server messages ----

void SClientFriendMgr::OnFullData(const SRecordValues& v)
{
    // The record replaces the whole list, so the old one goes first. Groups are then created
    // before the friends that refer to them by id.
    CleanData();
    const FrFullData r = SRecordAs<FrFullData>(v);
    r.groupList.Each<FrGroup>([this](const FrGroup& g) {
        CreateGroupById(g.group, g.name.c_str());
        Call("G_FriendMgr:ProcessCrtGroup", nullptr, 0, g.group);
    });
    r.friendList.Each<FrEntry>([this](const FrEntry& e) {
        const std::string& name = e.name;
        const uint32_t group = e.group;
        SFriendRtInfo info;
        ReadState(e, info);
        info.LstPlayTime = e.playTime;
        const SRecordArea packed = e.packed;
        // The packed values go to the script before the entry is added, so they have been
        // delivered by the time OnFriendAdded is raised from FriendAdded.
        Call("G_FriendMgr:ProcessSyncData", packed.data, packed.PackedLen(), group, name.c_str());
        int32_t existed = 0;
        AddFriend(name.c_str(), group, &existed, &info);
        FriendAdded(name.c_str(), group, info, 0);
    });
}

void SClientFriendMgr::OnFriendAddedMsg(const SRecordValues& v)
{
    const FrAdded r = SRecordAs<FrAdded>(v);
    // Rest yields everything to the end of the record; Slice narrows it to the packedLen bytes
    // that were announced.
    const SRecordArea packed = r.packed.Slice(0, r.packedLen);
    const std::string& name = r.name;
    const uint32_t group = r.group;
    SFriendRtInfo info;
    ReadState(r, info);
    Call("G_FriendMgr:ProcessAddFriend", packed.data, packed.PackedLen(), group, name.c_str());
    // Must be asked before AddFriend, after which the name would be found either way. Looking it
    // up again afterwards makes sure that the list took it. Only a new member of GROUP_FRIENDS
    // closes an open application through OnReplyAddSuc; a known name doesn't.
    const bool isNew = FindFriend(name.c_str()) == nullptr;
    int32_t existed = 0;
    AddFriend(name.c_str(), group, &existed, &info);
    if (isNew && FindFriend(name.c_str()) && group == GROUP_FRIENDS)
        OnReplyAddSuc(name.c_str(), 0);
    FriendAdded(name.c_str(), group, info, 1);
}

void SClientFriendMgr::OnFriendState(const SRecordValues& v)
{
    const FrState r = SRecordAs<FrState>(v);
    const std::string& name = r.name;
    // An update for a name that isn't listed is ignored; it never creates an entry.
    SFriendInfo* f = FindFriend(name.c_str());
    if (!f)
        return;
    const SRecordArea packed = r.packed.Slice(0, r.packedLen);
    SFriendRtInfo& info = f->Rt;
    // Compared before ReadState, which overwrites info.Online with the new value. The event fires
    // on a change in either direction and carries the new state.
    const uint32_t online = r.onlineProf >> 4;
    if (online != info.Online)
        Call("OnFriendEvent.OnFriendOnline", nullptr, 0, name.c_str(), online);
    ReadState(r, info);
    info.LstPlayTime = r.playTime;
    const uint32_t group = f->GroupId;
    Call("G_FriendMgr:ProcessUpdateFriend", packed.data, packed.PackedLen(), group, name.c_str());
    const uint32_t contacter = r.contacter;
    // Compared before the assignment for the same reason. ReadState doesn't touch IsContacter, so
    // the old value is still there.
    const bool changed = contacter != info.IsContacter;
    info.IsContacter = contacter;
    Call("OnFriendEvent.OnFriendUpdate", nullptr, 0, name.c_str(), group, SSCRIPTOBJARG{&info, "SFriendRtInfo"});
    // Friends and blocked names keep their own group, so a contact change doesn't show them as
    // added or removed. For the others it appears to scripts as joining or leaving GROUP_RECENT,
    // while the stored GroupId stays as it is.
    if (changed && group != GROUP_FRIENDS && group != GROUP_BLOCKED) {
        if (contacter)
            FriendAdded(name.c_str(), GROUP_RECENT, info, 0);
        else
            Call("OnFriendEvent.OnFriendRmved", nullptr, 0, static_cast<uint32_t>(GROUP_RECENT), name.c_str());
    }
}

// Common start of the three gift handlers: fills name for their events and returns the entry, or
// null for an unlisted name, which they then ignore.
SFriendInfo* SClientFriendMgr::NamedFriend(const SRecordValues& v, std::string& name)
{
    name = SRecordAs<FrNamed>(v).name;
    return FindFriend(name.c_str());
}

void SClientFriendMgr::OnGiftCollected(const SRecordValues& v)
{
    std::string name;
    if (SFriendInfo* f = NamedFriend(v, name)) {
        // From now on ReqReceiveFatigue refuses this friend with 29. The day's total isn't counted
        // up here; it comes with sub-id 11.
        f->Rt.bRecedFati = 1;
        Call("OnFriendEvent.OnReceiveFatigue", nullptr, 0, name.c_str());
    }
}

void SClientFriendMgr::OnGiftSent(const SRecordValues& v)
{
    std::string name;
    if (SFriendInfo* f = NamedFriend(v, name)) {
        // A count other than 0 makes ReqGiveFatigue refuse with 27, until the daily reset or a
        // fresh state record sets it back to 0.
        ++f->Rt.GivFatiCnt;
        Call("OnFriendEvent.OnSendFatigue", nullptr, 0, name.c_str());
    }
}

void SClientFriendMgr::OnNewGift(const SRecordValues& v)
{
    std::string name;
    if (SFriendInfo* f = NamedFriend(v, name)) {
        // Opens the check in ReqReceiveFatigue that otherwise refuses with 28.
        f->Rt.bRecFati = 1;
        Call("OnFriendEvent.OnReceiveNewFatigue", nullptr, 0, name.c_str());
    }
}

// Puts the gift fields of the friends back to a new day: giving is possible again and nothing
// waits to be collected. Entries in other groups are skipped, as gifts require GROUP_FRIENDS. An
// update event follows for each friend changed.
void SClientFriendMgr::OnDailyReset(const SRecordValues&)
{
    for (auto& e : m_Friends) {
        if (e.second.GroupId != GROUP_FRIENDS)
            continue;
        SFriendRtInfo& info = e.second.Rt;
        info.CanRecFati = 1;
        info.bRecFati = 0;
        info.bRecedFati = 0;
        info.GivFatiCnt = 0;
        Call("OnFriendEvent.OnFriendUpdate", nullptr, 0, e.first.c_str(), static_cast<uint32_t>(GROUP_FRIENDS),
             SSCRIPTOBJARG{&info, "SFriendRtInfo"});
    }
    m_FatigueCnt = 0;
}

void SClientFriendMgr::OnFriendLimit(const SRecordValues& v)
{
    // The server's number replaces the local one, including changes made by AddFriendLimit.
    m_FriendLimit = static_cast<int32_t>(SRecordAs<FrValue>(v).value);
}

void SClientFriendMgr::OnSearchResult(const SRecordValues& v)
{
    IScriptEnv* env = SGetClientScriptEnv();
    const FrSearchResult r = SRecordAs<FrSearchResult>(v);
    // An empty result still raises the event once, with an empty table, so the script learns that
    // the search has ended. The notice 34 comes only when flag is 0 as well, and doesn't need a
    // script environment.
    if (r.count == 0) {
        if (r.flag == 0)
            ReportFriendError(34);
        if (!env)
            return;
        SEFStatTimer timer(kFriendStatCall);
        SScriptCallHelper call(env, "OnFriendEvent.OnFriendSearch", 0);
        if (call.IsFound()) {
            lua_newtable(env->GetLuaState());
            call.Call();
        }
        return;
    }
    if (!env)
        return;
    // Cleared when the script has no handler, so the remaining entries return at once instead of
    // repeating the lookup.
    bool found = true;
    r.entries.Each<FrSearchEntry>([env, &found](const FrSearchEntry& e) {
        if (!found)
            return;
        SEFStatTimer timer(kFriendStatCall);
        SScriptCallHelper call(env, "OnFriendEvent.OnFriendSearch", 0);
        if (!call.IsFound()) {
            found = false;
            return;
        }
        lua_State* L = env->GetLuaState();
        // Each entry becomes one call with one table. lua_setfield pops the value it stores, so
        // the table is back on top after each field and sits at -2 whenever the next value is
        // pushed.
        lua_newtable(L);
        lua_pushstring(L, e.name.c_str());
        lua_setfield(L, -2, "n");
        lua_pushnumber(L, e.level);
        lua_setfield(L, -2, "l");
        lua_pushnumber(L, e.b);
        lua_setfield(L, -2, "b");
        lua_pushnumber(L, e.prof);
        lua_setfield(L, -2, "p");
        lua_pushnumber(L, e.t);
        lua_setfield(L, -2, "t");
        call.Call();
    });
}

void SClientFriendMgr::OnApplications(const SRecordValues& v)
{
    // The record replaces the stored applications. Its entries go through OnReqAddFrd, so repeats
    // and empty names are dropped and the limit holds. As each is put in front, the last entry of
    // the record ends up first.
    m_Applications.clear();
    Call("OnFriendEvent.OnStartSyncAppInfo", nullptr, 0);
    SRecordAs<FrApplications>(v).entries.Each<FrApplication>([this](const FrApplication& e) {
        OnReqAddFrd(e.name.c_str(), static_cast<uint16_t>(e.a), static_cast<uint16_t>(e.b), e.c);
    });
}

void SClientFriendMgr::OnFatigueCount(const SRecordValues& v)
{
    // The server's count of gifts collected replaces the local one; IsRecReachTop compares it with
    // the VIP limit. OnDailyReset sets it to 0.
    m_FatigueCnt = static_cast<int32_t>(SRecordAs<FrValue>(v).value);
}
