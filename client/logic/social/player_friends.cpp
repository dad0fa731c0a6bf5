// The local player's friend list.
#include "client/logic/social/player_friends.h"

#include <cstring>

#include "client/core/client_cfg_data.h"
#include "client/core/string_res.h"

namespace {

// Keeps the friend list in two maps that must agree: m_Friends holds an entry per name with its
// group id, and m_Groups holds groups that list member names in order. Changes run a Can... check
// first and return its code; adding, moving and removing then update both maps together. AddFriend
// hands a name that is already listed to ChgGroup, so a name sits in one group at a time. m_Pos
// and m_Pos2 point into m_Friends and are stepped on before an entry is erased.
bool EmptyName(const char* name) { return !name || !*name; }

// 1 to 10 characters.
bool GoodGroupName(const char* name)
{
    if (!name)
        return false;
    // strlen counts bytes, so a name in a multi-byte encoding reaches the limit of 10 with fewer
    // visible characters.
    const size_t n = std::strlen(name);
    return n >= 1 && n <= SPlayerFriends::GROUP_NAME_MAX;
}

// Names from CreateGroup and RenameGroup have already passed GoodGroupName, so the cut matters for
// the default names in EnsureBuiltInGroup. Null gives an empty string.
std::string CutGroupName(const char* name)
{
    return name ? std::string(name, strnlen(name, SPlayerFriends::GROUP_NAME_MAX)) : std::string();
}

bool BuiltInGroup(uint32_t id) { return id >= 1 && id <= 3; }

}  // namespace

// m_Friends is declared before both positions, so it is already constructed when end() is taken
// here.
SPlayerFriends::SPlayerFriends() : m_Pos(m_Friends.end()), m_Pos2(m_Friends.end()) {}

int32_t SPlayerFriends::CanCreateGroup(const char* name)
{
    if (!GoodGroupName(name))
        return 2;
    if (m_Groups.size() > MAX_GROUPS)
        return 5;
    if (FindGroupByName(name))
        return 4;
    return 0;
}

int32_t SPlayerFriends::CreateGroup(const char* name, uint32_t* outId, uint32_t id)
{
    if (outId)
        *outId = 0;
    // Every refusal leaves through here with *outId already 0 and no group added.
    if (const int32_t code = CanCreateGroup(name))
        return code;
    if (id == 0) {
        // New ids count up from -999, stored unsigned as 4294966297. The count steps over 0, which
        // means "pick an id", and over the built-in ids 1 to 3: after -1 comes 0, then 1, then 5.
        int32_t next = m_LastGroupId + 1;
        if (next == 0)
            next = 1;
        if (next >= 1 && next <= 3)
            next += 4;
        m_LastGroupId = next;
        id = static_cast<uint32_t>(next);
    }
    // An explicit id that is already in use keeps its members and gets the new name.
    SFriendGroup& g = m_Groups[id];
    g.GroupId = id;
    g.Name = CutGroupName(name);
    if (outId)
        *outId = id;
    return 0;
}

int32_t SPlayerFriends::CanDestroyGroup(uint32_t id)
{
    const SFriendGroup* g = FindGroup(id);
    if (!g)
        return 6;
    // Members are tested before the built-in ids, so a filled built-in group gives 7 and an empty
    // one gives 1; neither can be destroyed.
    if (!g->Members.empty())
        return 7;
    if (BuiltInGroup(id))
        return 1;
    return 0;
}

int32_t SPlayerFriends::DestroyGroup(uint32_t id)
{
    if (const int32_t code = CanDestroyGroup(id))
        return code;
    m_Groups.erase(id);
    return 0;
}

int32_t SPlayerFriends::CanAddFriend(const char* name, uint32_t group)
{
    if (EmptyName(name))
        return 10;
    // A name listed in another group passes, because AddFriend turns that case into a move.
    if (const SFriendInfo* f = FindFriend(name))
        if (f->GroupId == group)
            return group == GROUP_FRIENDS ? 8 : group == GROUP_BLOCKED ? 24 : 1;
    if (FindGroup(group))
        return 0;
    if (!BuiltInGroup(group))
        return 6;
    // This check can change state: a missing built-in group is created here, so AddFriend and
    // ChgGroup then find it.
    EnsureBuiltInGroup(group);
    return 0;
}

SFriendGroup& SPlayerFriends::EnsureBuiltInGroup(uint32_t id)
{
    const auto it = m_Groups.find(id);
    if (it != m_Groups.end())
        return it->second;
    SFriendGroup& g = m_Groups[id];
    g.GroupId = id;
    const SStringRes* res = SGetStringRes();
    g.Name = CutGroupName(res ? res->DefFriendGroupName(id) : "");
    return g;
}

int32_t SPlayerFriends::AddFriend(const char* name, uint32_t group, int32_t* outExisted, const SFriendRtInfo* info)
{
    if (outExisted)
        *outExisted = 0;
    if (const int32_t code = CanAddFriend(name, group))
        return code;
    // For a listed name the entry's data stays as it was and info is ignored; only the group
    // changes.
    if (FindFriend(name)) {
        if (outExisted)
            *outExisted = 1;
        return ChgGroup(name, group);
    }
    SFriendGroup* g = FindGroup(group);
    if (!g)
        return 6;
    g->Members.push_back(name);
    SFriendInfo& f = m_Friends[name];
    f = SFriendInfo();
    if (info)
        f.Rt = *info;
    f.GroupId = group;
    f.Blocked = group == GROUP_BLOCKED ? 1 : 0;
    return 0;
}

int32_t SPlayerFriends::ChgGroup(const char* name, uint32_t group)
{
    if (EmptyName(name))
        return 10;
    SFriendInfo* f = FindFriend(name);
    if (!f)
        return 11;
    SFriendGroup* from = FindGroup(f->GroupId);
    SFriendGroup* to = FindGroup(group);
    if (!from || !to)
        return 6;
    // Moving a name to the group it is already in puts it at the end of that group's order.
    from->Members.remove(name);
    to->Members.push_back(name);
    // Clearing comes before setting, so a move from group 2 to group 2 ends with Blocked at 1.
    if (f->GroupId == GROUP_BLOCKED)
        f->Blocked = 0;
    if (group == GROUP_BLOCKED)
        f->Blocked = 1;
    f->GroupId = group;
    return 0;
}

int32_t SPlayerFriends::CanRenameGroup(uint32_t id, const char* name)
{
    if (BuiltInGroup(id))
        return 1;
    if (!GoodGroupName(name))
        return 2;
    const SFriendGroup* g = FindGroup(id);
    if (!g)
        return 6;
    if (g->Name == name)
        return 3;
    return 0;
}

int32_t SPlayerFriends::RenameGroup(uint32_t id, const char* name)
{
    if (const int32_t code = CanRenameGroup(id, name))
        return code;
    SFriendGroup* g = FindGroup(id);
    if (!g)
        return 6;
    g->Name = CutGroupName(name);
    return 0;
}

int32_t SPlayerFriends::CanRemoveFriend(const char* name) { return FindFriend(name) ? 0 : 11; }

int32_t SPlayerFriends::RemoveFriend(const char* name)
{
    if (const int32_t code = CanRemoveFriend(name))
        return code;
    const SFriendMap::iterator it = m_Friends.find(name);
    if (it == m_Friends.end())
        return 11;
    SFriendGroup* g = FindGroup(it->second.GroupId);
    if (!g)
        return 11;
    g->Members.remove(name);
    // Erasing a map entry invalidates iterators to it, so both positions must move on before the
    // erase.
    StepPastEntry(it);
    m_Friends.erase(it);
    return 0;
}

int32_t SPlayerFriends::CheckEntryA(const char* name) { return FindFriend(name) ? 0 : 11; }
int32_t SPlayerFriends::CheckEntryB(const char* name) { return FindFriend(name) ? 0 : 11; }
int32_t SPlayerFriends::CheckEntryC(const char* name) { return FindFriend(name) ? 0 : 11; }

SFriendInfo* SPlayerFriends::FindFriend(const char* name)
{
    if (EmptyName(name))
        return nullptr;
    const SFriendMap::iterator it = m_Friends.find(name);
    return it == m_Friends.end() ? nullptr : &it->second;
}

bool SPlayerFriends::IsChatBlocked(const char* name)
{
    // With m_PreventUnFamiliar at 0 an unknown name may chat and a listed one is judged by its
    // Blocked flag. Otherwise unknown names and groups other than 1 are refused.
    const SFriendInfo* f = FindFriend(name);
    if (!f)
        return m_PreventUnFamiliar != 0;
    if (!m_PreventUnFamiliar)
        return f->Blocked != 0;
    return f->GroupId == GROUP_FRIENDS ? f->Blocked != 0 : true;
}

bool SPlayerFriends::IsAppendRelation(const char* name, uint32_t mask)
{
    const SFriendInfo* f = FindFriend(name);
    // One shared bit is enough: relation 6 matches mask 2 but not mask 1.
    return f && (f->Rt.AppendRelation & mask) != 0;
}

SFriendGroup* SPlayerFriends::FindGroupByName(const char* name)
{
    if (!name)
        return nullptr;
    for (auto& e : m_Groups)
        if (e.second.Name == name)
            return &e.second;
    return nullptr;
}

SFriendGroup* SPlayerFriends::FindGroup(uint32_t id)
{
    const auto it = m_Groups.find(id);
    return it == m_Groups.end() ? nullptr : &it->second;
}

void SPlayerFriends::Clear()
{
    m_Friends.clear();
    m_Groups.clear();
    // Clearing the map invalidates positions that pointed at entries, so both go back to end().
    // m_LastGroupId is kept, and new group ids go on from the old count.
    m_Pos = m_Friends.end();
    m_Pos2 = m_Friends.end();
}

int32_t SPlayerFriends::GetFrdLevel(const char* name)
{
    const SFriendInfo* f = FindFriend(name);
    return f ? static_cast<int32_t>(f->Rt.Level) : 0;
}

int32_t SPlayerFriends::GetFrdVipLv(const char* name)
{
    const SFriendInfo* f = FindFriend(name);
    return f ? static_cast<int32_t>(f->Rt.VipLv) : 0;
}

int32_t SPlayerFriends::GetFrdProf(const char* name)
{
    const SFriendInfo* f = FindFriend(name);
    return f ? static_cast<int32_t>(f->Rt.Prof) : 0;
}

void SPlayerFriends::StepPastEntry(SFriendMap::iterator at)
{
    if (m_Pos == at)
        ++m_Pos;
    if (m_Pos2 == at)
        ++m_Pos2;
}
