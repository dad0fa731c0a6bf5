// The friend module.
#include "client/logic/social/friend_mgr.h"

#include <algorithm>
#include <cstring>

#include "base/ef_stat.h"
#include "client/core/c2s_rpc.h"
#include "client/core/client_cfg_data.h"
#include "client/core/client_graphic.h"
#include "client/core/logic_random.h"
#include "client/core/logic_world.h"
#include "client/core/string_res.h"
#include "client/logic/npc/npc.h"
#include "client/logic/player/local/player.h"
#include "client/logic/player/player_cfg.h"
#include "client/logic/social/society_utility_mgr.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "client/core/wire_fields.h"

namespace {

using SWireFields::U32;
using SWireFields::U16;

const int32_t kFriendStatCall = 1;


// A name field of `n` bytes: the field's end ends the name when no NUL does.
std::string NameIn(const uint8_t* p, size_t n)
{
    const void* nul = std::memchr(p, 0, n);
    return std::string(reinterpret_cast<const char*>(p), nul ? static_cast<const uint8_t*>(nul) - p : n);
}

bool EmptyText(const char* text) { return !text || !*text; }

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
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    SEFStatTimer timer(kFriendStatCall);
    SCallScriptPath(env, path, packed, packedLen, args...);
}

SClientSocietyUtiliyMgr* PartnerMgr()
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w ? w->m_pClientSocietyUtiliyMgr : nullptr;
}

STabConfigCreatorT<SFrdLimitCfg>& FrdLimitCreator()
{
    static STabConfigCreatorT<SFrdLimitCfg> creator("./settings/player/friendlimitcntlv.txt",
                                                    {STabInt("friend_limit_level"), STabInt("friend_limit_value")});
    return creator;
}

// Online in the high nibble, profession in the low one.
void ReadOnlineProf(uint8_t b, SFriendRtInfo& info)
{
    info.Online = b >> 4;
    info.Prof = b & 0x0F;
}

// The friend state block shared by the friend messages: online and profession, level, VIP level,
// head figure, last play time (read only where the message fills it), then the fatigue-gift fields.
void ReadStateBlock(const uint8_t* p, bool withPlayTime, SFriendRtInfo& info)
{
    ReadOnlineProf(p[0], info);
    info.Level = p[1];
    info.VipLv = p[2];
    info.HeadFigure = p[3];
    if (withPlayTime)
        info.LstPlayTime = U32(p + 4);
    info.GivFatiCnt = U16(p + 8);
    info.CanRecFati = U32(p + 10);
    info.bRecFati = U32(p + 14);
    info.bRecedFati = U32(p + 18);
}

}  // namespace

const SClientFriendMgr::Handler SClientFriendMgr::s_Handlers[SUB_ID_COUNT] = {
    &SClientFriendMgr::OnFullData,   &SClientFriendMgr::OnFriendAddedMsg, &SClientFriendMgr::OnFriendState,
    nullptr,                         &SClientFriendMgr::OnGiftCollected,  &SClientFriendMgr::OnGiftSent,
    &SClientFriendMgr::OnNewGift,    &SClientFriendMgr::OnDailyReset,     &SClientFriendMgr::OnFriendLimit,
    &SClientFriendMgr::OnSearchResult, &SClientFriendMgr::OnApplications, &SClientFriendMgr::OnFatigueCount,
};

STabConfigCreator& SGetFrdLimitCreator() { return FrdLimitCreator(); }

STabConfigCreator& SGetFirstGiftCfgCreator()
{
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
    IScriptEnv* env = SGetClientScriptEnv();
    if (env && (!env->PushObject(SSCRIPTOBJARG{this, "SClientFriendMgr"}) || !env->SetByPath("FrdMgr")))
        return false;
    m_PreventSetting = 0;
    return true;
}

void SClientFriendMgr::Unit()
{
    Clear();
    m_Applications.clear();
}

uint32_t SClientFriendMgr::GetMemUsed(std::ostringstream& out)
{
    out << "SClientFriendMgr:" << sizeof(*this) << "\n";
    return sizeof(*this);
}

void SClientFriendMgr::OnExit()
{
    Clear();
    m_PreventSetting = 0;
    m_Applications.clear();
    Call("G_FriendMgr:OnExit", nullptr, 0);
}

void SClientFriendMgr::ProcessSvrMsg(const uint8_t* data, uint32_t length)
{
    if (!data || length < 2 || data[1] >= SUB_ID_COUNT)
        return;
    if (const Handler h = s_Handlers[data[1]])
        (this->*h)(data, length);
}

// ---- the list's operations ----

int32_t SClientFriendMgr::DestroyGroup(uint32_t id) { return SPlayerFriends::DestroyGroup(id); }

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
    const SFriendInfo* f = FindFriend(name);
    const uint32_t old = f ? f->GroupId : 0;
    const int32_t code = SPlayerFriends::ChgGroup(name, group);
    if (code)
        return code;
    Call("G_FriendMgr:ProcessChgFriendGroup", nullptr, 0, old, group, name);
    Call("OnFriendEvent.OnFriendChgGroup", nullptr, 0, name, group, old);
    if (group == GROUP_FRIENDS)
        DeleteMemApplication(name);
    return 0;
}

int32_t SClientFriendMgr::RenameGroup(uint32_t id, const char* name) { return SPlayerFriends::RenameGroup(id, name); }

int32_t SClientFriendMgr::RemoveFriend(const char* name)
{
    const SFriendInfo* f = FindFriend(name);
    if (!f)
        return 11;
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
    const uint32_t id = res && code >= 0 ? res->OpResultStringId(static_cast<uint32_t>(code)) : 0;
    SSysMessageId(id, code, 2, 0);
}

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
    SC2SRPCCallerDef call(function);
    if (!call.PushVal(values...))
        return 0;
    call.DoCall(true, 10000, true);
    return 1;
}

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

int32_t SClientFriendMgr::ReqAddFrd(const char* name, uint32_t kind)
{
    if (!SGetLocalPlayer())
        return 0;
    if (kind == ADD_KIND_FRIEND) {
        if (HasApplication(name))
            return Refuse(35);
        if (const int32_t code = FriendRoomCheck())
            return Refuse(code);
        const SFriendInfo* f = FindFriend(name);
        if (f && f->GroupId == GROUP_BLOCKED)
            return Refuse(24);
    }
    if (kind == ADD_KIND_RECENT && FindFriend(name))
        return 0;
    if (const int32_t code = CanAddFriend(name, kind))
        return Refuse(code);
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
    const SPlayer* p = SGetLocalPlayer();
    const STabConfigHelper* table = SGetCfgAs<STabConfigHelper>("vipcfg");
    return p && table ? table->GetInt(p->GetVipLv() - 1, col) : -1;
}

}  // namespace

int32_t SClientFriendMgr::GetRealTopFriendLimit()
{
    const SNpc* self = SGetLocalPlayer() ? SGetLocalPlayerNpc() : nullptr;
    if (!self)
        return 0;
    const SFrdLimitCfg* table = SGetCfgAs<SFrdLimitCfg>("frdlimitcfg");
    const int32_t value = table ? table->GetLimit(self->GetLevel()) : -1;
    const int32_t vip = VipValue(kVipBuyFriendLimitCol);
    const int32_t bought = vip < 0 ? 0 : vip;
    return value < 0 ? bought : value + bought;
}

int32_t SClientFriendMgr::GetLimitPrice() { return SGetPlayerCommonVar(PLAYERCFG_FRIEND_LIMIT_PRICE); }

int32_t SClientFriendMgr::GetBuyLimitCnt() { return SGetPlayerCommonVar(PLAYERCFG_BUY_FRIEND_LIMIT_CNT); }

bool SClientFriendMgr::IsRecReachTop() const
{
    if (!SGetLocalPlayer())
        return true;
    return m_FatigueCnt >= VipValue(kVipReceiveFatigueCol);
}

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
    if (m_FriendLimit >= VipValue(kVipBuyFriendLimitCol))
        return Refuse(38);
    if (p->GetAvalebleIB() < SGetPlayerCommonVar(PLAYERCFG_FRIEND_LIMIT_PRICE)) {
        const SStringRes* res = SGetStringRes();
        SSysMessageId(res ? res->MsgStringId(140) : 0, 140, 11, 0);
        return 0;
    }
    return Send("ReqBuyFrdLmt");
}

int32_t SClientFriendMgr::ReqSearchRoleInfo(const char* name, int32_t n)
{
    if (!SGetLocalPlayer())
        return Refuse(1);
    return Send("FindRole", name ? name : "", n);
}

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
    return f->GroupId == group || (group == GROUP_RECENT && f->GroupId == GROUP_FRIENDS && f->Rt.IsContacter);
}

uint32_t SClientFriendMgr::GetFriendGroup(const char* groupName)
{
    const SFriendGroup* g = FindGroupByName(groupName);
    return g ? g->GroupId : 0;
}

int32_t SClientFriendMgr::GetRealFriendLimit()
{
    if (!SGetLocalPlayer())
        return 0;
    const SNpc* self = SGetLocalPlayerNpc();
    const SFrdLimitCfg* table = SGetCfgAs<SFrdLimitCfg>("frdlimitcfg");
    const int32_t value = table && self ? table->GetLimit(self->GetLevel()) : -1;
    return value < 0 ? m_FriendLimit : value + m_FriendLimit;
}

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
    if (EmptyText(name) || HasApplication(name))
        return;
    if (m_Applications.size() >= MAX_APPLICATIONS)
        m_Applications.pop_back();
    SFriendApplication app;
    app.Name = std::string(name).substr(0, 16);
    app.A = a;
    app.B = b;
    app.C = c;
    m_Applications.push_front(app);
    Call("OnFriendEvent.OnReqAddFrd", nullptr, 0, name, static_cast<uint32_t>(a), c, static_cast<uint32_t>(b));
}

void SClientFriendMgr::OnReplyAddSuc(const char* name, int32_t n)
{
    DeleteMemApplication(name);
    Call("OnFriendEvent.OnReplyAddSuc", nullptr, 0, name ? name : "", n);
}

void SClientFriendMgr::OnSetPrevent(uint32_t n)
{
    m_PreventSetting = n;
    Call("OnFriendEvent.OnSetPreventSuc", nullptr, 0, n);
}

void SClientFriendMgr::CleanData()
{
    Clear();
    Call("G_FriendMgr:ClearData", nullptr, 0);
    Call("OnFriendEvent.OnStartSyncFrdInfo", nullptr, 0);
}

void SClientFriendMgr::FriendAdded(const char* name, uint32_t group, const SFriendRtInfo& info, int32_t flag)
{
    if (SClientSocietyUtiliyMgr* partners = PartnerMgr())
        partners->RpNotify(name, nullptr, static_cast<int32_t>(info.Level), static_cast<int32_t>(info.VipLv),
                           static_cast<int32_t>(info.Prof), info.Online ? 1u : 0u);
    SFriendInfo* f = FindFriend(name);
    Call("OnFriendEvent.OnFriendAdded", nullptr, 0, name, group, SSCRIPTOBJARG{f ? &f->Rt : nullptr, "SFriendRtInfo"},
         flag);
}

// ---- server messages ----

void SClientFriendMgr::OnFullData(const uint8_t* msg, uint32_t len)
{
    if (len < 4)
        return;
    const uint32_t groups = msg[2], friends = msg[3];
    CleanData();
    uint32_t at = 4;
    for (uint32_t i = 0; i < groups && at + 15 <= len; ++i, at += 15) {
        const std::string name = NameIn(msg + at, 11);
        const uint32_t id = U32(msg + at + 11);
        CreateGroupById(id, name.c_str());
        Call("G_FriendMgr:ProcessCrtGroup", nullptr, 0, id);
    }
    for (uint32_t i = 0; i < friends && at + 45 <= len; ++i) {
        const uint8_t* e = msg + at;
        const uint32_t l = U16(e + 43);
        if (at + 45 + l > len)
            break;
        const std::string name = NameIn(e, 17);
        const uint32_t group = U32(e + 17);
        SFriendRtInfo info;
        ReadStateBlock(e + 21, true, info);
        Call("G_FriendMgr:ProcessSyncData", e + 45, static_cast<int32_t>(l), group, name.c_str());
        int32_t existed = 0;
        AddFriend(name.c_str(), group, &existed, &info);
        FriendAdded(name.c_str(), group, info, 0);
        at += 45 + l;
    }
}

void SClientFriendMgr::OnFriendAddedMsg(const uint8_t* msg, uint32_t len)
{
    if (len < 47)
        return;
    const uint32_t l = U16(msg + 45);
    const int32_t packedLen = 47 + l <= len ? static_cast<int32_t>(l) : 0;
    const std::string name = NameIn(msg + 2, 17);
    const uint32_t group = U32(msg + 19);
    SFriendRtInfo info;
    ReadStateBlock(msg + 23, false, info);
    Call("G_FriendMgr:ProcessAddFriend", msg + 47, packedLen, group, name.c_str());
    const bool isNew = FindFriend(name.c_str()) == nullptr;
    int32_t existed = 0;
    AddFriend(name.c_str(), group, &existed, &info);
    if (isNew && FindFriend(name.c_str()) && group == GROUP_FRIENDS)
        OnReplyAddSuc(name.c_str(), 0);
    FriendAdded(name.c_str(), group, info, 1);
}

void SClientFriendMgr::OnFriendState(const uint8_t* msg, uint32_t len)
{
    if (len < 44)
        return;
    const std::string name = NameIn(msg + 2, 17);
    SFriendInfo* f = FindFriend(name.c_str());
    if (!f)
        return;
    const uint32_t l = U16(msg + 42);
    const int32_t packedLen = 44 + l <= len ? static_cast<int32_t>(l) : 0;
    SFriendRtInfo& info = f->Rt;
    const uint32_t online = msg[20] >> 4;
    if (online != info.Online)
        Call("OnFriendEvent.OnFriendOnline", nullptr, 0, name.c_str(), online);
    ReadStateBlock(msg + 20, true, info);
    const uint32_t group = f->GroupId;
    Call("G_FriendMgr:ProcessUpdateFriend", msg + 44, packedLen, group, name.c_str());
    const uint32_t contacter = msg[19];
    const bool changed = contacter != info.IsContacter;
    info.IsContacter = contacter;
    Call("OnFriendEvent.OnFriendUpdate", nullptr, 0, name.c_str(), group, SSCRIPTOBJARG{&info, "SFriendRtInfo"});
    if (changed && group != GROUP_FRIENDS && group != GROUP_BLOCKED) {
        if (contacter)
            FriendAdded(name.c_str(), GROUP_RECENT, info, 0);
        else
            Call("OnFriendEvent.OnFriendRmved", nullptr, 0, static_cast<uint32_t>(GROUP_RECENT), name.c_str());
    }
}

SFriendInfo* SClientFriendMgr::NamedFriend(const uint8_t* msg, uint32_t len, std::string& name)
{
    if (len < 19)
        return nullptr;
    name = NameIn(msg + 2, 17);
    return FindFriend(name.c_str());
}

void SClientFriendMgr::OnGiftCollected(const uint8_t* msg, uint32_t len)
{
    std::string name;
    if (SFriendInfo* f = NamedFriend(msg, len, name)) {
        f->Rt.bRecedFati = 1;
        Call("OnFriendEvent.OnReceiveFatigue", nullptr, 0, name.c_str());
    }
}

void SClientFriendMgr::OnGiftSent(const uint8_t* msg, uint32_t len)
{
    std::string name;
    if (SFriendInfo* f = NamedFriend(msg, len, name)) {
        ++f->Rt.GivFatiCnt;
        Call("OnFriendEvent.OnSendFatigue", nullptr, 0, name.c_str());
    }
}

void SClientFriendMgr::OnNewGift(const uint8_t* msg, uint32_t len)
{
    std::string name;
    if (SFriendInfo* f = NamedFriend(msg, len, name)) {
        f->Rt.bRecFati = 1;
        Call("OnFriendEvent.OnReceiveNewFatigue", nullptr, 0, name.c_str());
    }
}

void SClientFriendMgr::OnDailyReset(const uint8_t*, uint32_t)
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

void SClientFriendMgr::OnFriendLimit(const uint8_t* msg, uint32_t len)
{
    if (len >= 3)
        m_FriendLimit = msg[2];
}

void SClientFriendMgr::OnSearchResult(const uint8_t* msg, uint32_t len)
{
    if (len < 8)
        return;
    const uint32_t n = msg[6];
    IScriptEnv* env = SGetClientScriptEnv();
    if (n == 0) {
        if (msg[7] == 0)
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
    if (len < 25 || !env)
        return;
    uint32_t sent = 0;
    for (uint32_t at = 8; at + 25 <= len && sent < n; at += 25, ++sent) {
        const uint8_t* e = msg + at;
        SEFStatTimer timer(kFriendStatCall);
        SScriptCallHelper call(env, "OnFriendEvent.OnFriendSearch", 0);
        if (!call.IsFound())
            return;
        lua_State* L = env->GetLuaState();
        lua_newtable(L);
        lua_pushstring(L, NameIn(e, 17).c_str());
        lua_setfield(L, -2, "n");
        lua_pushnumber(L, U16(e + 17));
        lua_setfield(L, -2, "l");
        lua_pushnumber(L, e[19]);
        lua_setfield(L, -2, "b");
        lua_pushnumber(L, e[20]);
        lua_setfield(L, -2, "p");
        lua_pushnumber(L, U32(e + 21));
        lua_setfield(L, -2, "t");
        call.Call();
    }
}

void SClientFriendMgr::OnApplications(const uint8_t* msg, uint32_t len)
{
    if (len < 7)
        return;
    const uint32_t n = msg[6];
    m_Applications.clear();
    Call("OnFriendEvent.OnStartSyncAppInfo", nullptr, 0);
    for (uint32_t i = 0, at = 7; i < n && at + 25 <= len; ++i, at += 25) {
        const uint8_t* e = msg + at;
        const std::string name = NameIn(e, 17);
        OnReqAddFrd(name.c_str(), U16(e + 17), U16(e + 19), U32(e + 21));
    }
}

void SClientFriendMgr::OnFatigueCount(const uint8_t* msg, uint32_t len)
{
    if (len >= 3)
        m_FatigueCnt = msg[2];
}
