// Recent chat partners.
#include "client/logic/social/society_utility_mgr.h"

#include <sstream>

#include "client/core/client_core.h"
#include "client/core/client_graphic.h"
#include "client/core/logic_world.h"
#include "client/logic/social/friend_mgr.h"
#include "script/script_call.h"
#include "system/time.h"

namespace {

// Keeps a list of at most 20 chat partners, newest first, and serves their last reported data to
// scripts. Touch puts a name at the front, RpNotify fills in a listed name and raises a script
// event, and the level, profession and online getters go through Want, which lists an unknown name
// and marks it wanted. Script iteration uses one read position held in the module, so code that
// moves or removes an entry must keep m_ReadPos valid, and two iterations cannot run side by side.
SClientFriendMgr* FriendMgr()
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w ? w->m_pClientFriendMgr : nullptr;
}

}  // namespace

// The read position starts at the end, so NextRecentTouch before any BeginItrRecentTouch gives
// null. It depends on m_Partners being declared, and so constructed, first.
SClientSocietyUtiliyMgr::SClientSocietyUtiliyMgr() : m_ReadPos(m_Partners.end()) {}

bool SClientSocietyUtiliyMgr::Init()
{
    // Without a script environment the module still starts; only a failed registration makes Init
    // fail.
    IScriptEnv* env = SGetClientScriptEnv();
    if (env && (!env->PushObject(SSCRIPTOBJARG{this, "SClientSocietyUtiliyMgr"}) || !env->SetByPath("SocietyUtility")))
        return false;
    // The trigger has nothing to do: a world without a core's scheduler starts all the same.
    SRegTimeTrigger(STTL_1FPS, &TimeTrigger1FPSInvoker, this);
    return true;
}

void SClientSocietyUtiliyMgr::TimeTrigger1FPSInvoker(void*) {}

void SClientSocietyUtiliyMgr::Unit()
{
    m_Partners.clear();
    // Clearing the list invalidates iterators to its entries, so the read position must be set
    // anew.
    m_ReadPos = m_Partners.end();
}

uint32_t SClientSocietyUtiliyMgr::GetMemUsed(std::ostringstream& out)
{
    out << "SClientSocietyUtiliyMgr:" << sizeof(*this) << "\n";
    return sizeof(*this);
}

void SClientSocietyUtiliyMgr::OnExit()
{
    Unit();
    m_SelfText.clear();
}

SSocialInfo* SClientSocietyUtiliyMgr::Find(const char* name)
{
    if (!name || !*name)
        return nullptr;
    for (SSocialInfo& p : m_Partners)
        if (p.Name == name)
            return &p;
    return nullptr;
}

void SClientSocietyUtiliyMgr::Touch(const char* name)
{
    if (!name || !*name)
        return;
    auto it = m_Partners.begin();
    while (it != m_Partners.end() && it->Name != name)
        ++it;
    if (it != m_Partners.end()) {
        // splice keeps iterators valid, so a read position on this entry would travel to the front
        // with it; it steps to the following entry first.
        if (m_ReadPos == it)
            ++m_ReadPos;
        m_Partners.splice(m_Partners.begin(), m_Partners, it);
    } else {
        // At 20 entries the back one is dropped before the new one goes in. Erasing invalidates
        // iterators to that entry, so a read position on it moves to the end first.
        if (m_Partners.size() >= MAX_PARTNERS) {
            auto last = std::prev(m_Partners.end());
            if (m_ReadPos == last)
                m_ReadPos = m_Partners.end();
            m_Partners.erase(last);
        }
        SSocialInfo p;
        p.Name = name;
        // Until the first report a new partner counts as online and wanted, with level and
        // profession 0.
        p.OnlineFlags = 1;
        p.Wanted = 1;
        m_Partners.push_front(p);
    }
    // Runs for partners already listed too, so the request repeats on each touch while the friend
    // list lacks the name.
    SClientFriendMgr* friends = FriendMgr();
    if (friends && !friends->FindFriend(name))
        friends->ReqAddFrd(name, SClientFriendMgr::ADD_KIND_RECENT);
}

void SClientSocietyUtiliyMgr::RpNotify(const char* name, const char* feel, int32_t level, int32_t vipLv, int32_t prof,
                                       uint32_t onlineFlags)
{
    SSocialInfo* p = Find(name);
    if (!p)
        return;
    // Bit 0 decides the source: an online partner takes the reported values, an offline one those
    // of the friend list, or 0 without a friend module.
    if (onlineFlags & 1) {
        p->Level = level;
        p->VipLv = vipLv;
        p->Prof = prof;
    } else {
        SClientFriendMgr* friends = FriendMgr();
        p->Level = friends ? friends->GetFrdLevel(name) : 0;
        p->VipLv = friends ? friends->GetFrdVipLv(name) : 0;
        p->Prof = friends ? friends->GetFrdProf(name) : 0;
    }
    p->Feel = feel ? feel : "";
    p->Wanted = 0;
    p->OnlineFlags = onlineFlags;
    p->UpdateTime = static_cast<uint32_t>(SGetMilliSecondes());
    // Raised after the fields are stored, so a handler that reads the partner back gets the new
    // values.
    SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath("OnChatEvent", "ChaterInfoChg"), false, nullptr, 0, name);
}

SSocialInfo* SClientSocietyUtiliyMgr::Want(const char* name)
{
    if (!name || !*name)
        return nullptr;
    SSocialInfo* p = Find(name);
    if (!p) {
        Touch(name);
        p = Find(name);
    }
    if (p)
        p->Wanted = 1;
    return p;
}

uint32_t SClientSocietyUtiliyMgr::GetOnlineState(const char* name)
{
    const SSocialInfo* p = Want(name);
    return p ? p->OnlineFlags & 1u : 0;
}

int32_t SClientSocietyUtiliyMgr::GetLv(const char* name)
{
    const SSocialInfo* p = Want(name);
    return p ? p->Level : 0;
}

int32_t SClientSocietyUtiliyMgr::GetProf(const char* name)
{
    const SSocialInfo* p = Want(name);
    return p ? p->Prof : 0;
}

// Unlike the other getters this neither lists the name nor marks it wanted. The pointer belongs to
// the entry and lasts until its text changes or the entry is dropped.
const char* SClientSocietyUtiliyMgr::GetFeel(const char* name) const
{
    if (!name)
        return "";
    for (const SSocialInfo& p : m_Partners)
        if (p.Name == name)
            return p.Feel.c_str();
    return "";
}

const char* SClientSocietyUtiliyMgr::BeginItrRecentTouch()
{
    m_ReadPos = m_Partners.begin();
    return m_ReadPos == m_Partners.end() ? nullptr : m_ReadPos->Name.c_str();
}

const char* SClientSocietyUtiliyMgr::NextRecentTouch()
{
    if (m_ReadPos == m_Partners.end())
        return nullptr;
    ++m_ReadPos;
    return m_ReadPos == m_Partners.end() ? nullptr : m_ReadPos->Name.c_str();
}
