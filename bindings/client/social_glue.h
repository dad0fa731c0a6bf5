// Script functions of chat, society, friends, ranking, the item mall, the league configuration,
// game-master questions, the mailbox and compound values whose script name or body departs from a native
// member; each is named after its script name, which the "invalid 'self'" error names. Truth
// values come back as 1 or 0.
#pragma once

#include <cstdint>
#include <vector>

#include "base/ef_stat.h"
#include "client/core/client_cfg_data.h"
#include "client/logic/player/compound_var.h"
#include "client/logic/social/chat_mgr.h"
#include "client/logic/social/friend_mgr.h"
#include "client/logic/social/ib_shop.h"
#include "client/logic/social/league_cfg.h"
#include "client/logic/social/mail_mgr.h"
#include "client/logic/social/player_friends.h"
#include "client/logic/social/ranking_mgr.h"
#include "client/logic/social/social_cfg.h"
#include "client/logic/social/society_utility_mgr.h"

// --- SClientChatMgr ---
// A runtime notice (kind 1, 2000 ms); SysMsgToAll is the same function.
inline void SysMessage(SClientChatMgr* self, const char* text, unsigned int a, unsigned int b)
{
    // The casts keep the 32 bits of a and b and only change how they read: a script value of
    // 4294967295 arrives as -1. No range is checked here.
    self->SysMessage(text, static_cast<int32_t>(a), static_cast<int32_t>(b));
}
inline void ShowSysMsg(SClientChatMgr* self, const char* text, unsigned int a, unsigned int b, const char* text2,
                       unsigned int time, int kind, int extra)
{
    // Only a, b and time change type; kind and extra are signed already. A time above 2147483647
    // would turn negative on the way, so scripts must stay below that.
    self->ShowSysMsg(text, static_cast<int32_t>(a), static_cast<int32_t>(b), text2, static_cast<int32_t>(time), kind,
                     extra);
}
inline void ChgPrivateTyping(SClientChatMgr* self, unsigned int state, const char* name)
{
    // The state is cut to its low 8 bits, so only 0 to 255 arrive unchanged: 256 becomes 0 and 257
    // becomes 1.
    self->ChgPrivateTyping(static_cast<uint8_t>(state), name);
}
// The text argument is accepted so that the script call keeps its form, but it is dropped; the
// native routine takes none.
inline void ReqIterpt(SClientChatMgr* self, const char*) { self->ReqIterpt(); }
// The number is not used: the text is always the current local time.
inline const char* TimeToString(SClientChatMgr* self, unsigned int) { return self->TimeToString(); }
inline const char* GetPlayerLinkStr(SClientChatMgr* self, const char* name, int n)
{
    // A negative n isn't refused here: -1 arrives as 4294967295.
    return self->GetPlayerLinkStr(name, static_cast<uint32_t>(n));
}

// --- SChatImageSet ---
inline int IsValidImage(SChatImageSet* self, unsigned int n)
{
    // Image numbers start at 1. A negative number from a script has become a huge unsigned one by
    // now and fails the upper bound. With 5 images, 1 and 5 give 1, while 0 and 6 give 0.
    return n >= 1 && n <= static_cast<uint32_t>(self->GetImageNum()) ? 1 : 0;
}
inline const char* GetImage(SChatImageSet* self, unsigned int n)
{
    // The range test comes first, so the native getter sees only numbers from 1 to the image
    // count. The number goes on without subtracting 1. A number out of range reads as an empty
    // text, not nil, which lets scripts join the result to other text.
    return IsValidImage(self, n) ? self->GetImage(static_cast<int32_t>(n)) : "";
}

// --- SFriendRtInfo / SClientFriendMgr ---
// Routines the client keeps empty: the server decides groups, summons, intimate actions,
// appended relations, recommendations and the stranger setting.
inline void ReqCrtGrp(SClientFriendMgr*, const char*) {}
// Like its neighbours, this has an empty body: a script may call it, but nothing is sent, stored
// or returned. Code that needs an effect on the client has to use the forwarding functions further
// down.
inline void ReqDelGrp(SClientFriendMgr*, unsigned int) {}
inline void ReqRenGrp(SClientFriendMgr*, unsigned int, const char*) {}
inline void ReqAddStarFrd(SClientFriendMgr*, const char*) {}
inline void ReqSummon(SClientFriendMgr*, const char*) {}
inline void OnReqSummon(SClientFriendMgr*, const char*, unsigned int) {}
inline void ReplyReqSummon(SClientFriendMgr*, unsigned int, const char*, unsigned int) {}
inline void ReqImtAction(SClientFriendMgr*, const char*) {}
inline void OnReqImtAction(SClientFriendMgr*, const char*, unsigned int) {}
inline void ReplyReqImtAction(SClientFriendMgr*, unsigned int, const char*, unsigned int) {}
inline void SetPreventUnFamiliar(SClientFriendMgr*, unsigned int) {}
inline void ReqAddAppendRelation(SClientFriendMgr*, const char*, unsigned int) {}
inline void ReqRmvAppendRelation(SClientFriendMgr*, const char*, unsigned int) {}
inline void ReqRecommendFriends(SClientFriendMgr*) {}
inline unsigned int CreateGroup(SClientFriendMgr* self, unsigned int group, const char* name)
{
    // The caller picks the group's id, which is why this goes to the ById form. The native result
    // is passed on as unsigned, so a negative one would show up in the script as a large positive
    // number.
    return static_cast<uint32_t>(self->CreateGroupById(group, name));
}
inline unsigned int DestroyGroup(SClientFriendMgr* self, unsigned int group)
{
    return static_cast<uint32_t>(self->DestroyGroup(group));
}
inline unsigned int ChgGroup(SClientFriendMgr* self, const char* name, unsigned int group)
{
    // The name comes before the group here, the reverse of CreateGroup and RenameGroup.
    return static_cast<uint32_t>(self->ChgGroup(name, group));
}
inline unsigned int RenameGroup(SClientFriendMgr* self, unsigned int group, const char* name)
{
    return static_cast<uint32_t>(self->RenameGroup(group, name));
}
inline unsigned int RemoveFriend(SClientFriendMgr* self, const char* name)
{
    return static_cast<uint32_t>(self->RemoveFriend(name));
}
inline void OnReqAddFrd(SClientFriendMgr* self, const char* name, int a, int b, int c)
{
    // a and b keep only their low 16 bits: 65537 arrives as 1 and -1 as 65535. c keeps all 32
    // bits.
    self->OnReqAddFrd(name, static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint32_t>(c));
}
inline void OnReplyAddSuc(SClientFriendMgr* self, const char* name, unsigned int value)
{
    self->OnReplyAddSuc(name, static_cast<int32_t>(value));
}
inline int HaveFrdInGroup(SClientFriendMgr* self, const char* name, unsigned int group)
{
    // The native answer is reduced to exactly 1 or 0, so a script can compare it with 1. In Lua
    // the number 0 counts as true, so a bare test of the result would always pass.
    return self->HaveFrdInGroup(name, group) ? 1 : 0;
}
inline int IsAppendRelation(SClientFriendMgr* self, const char* name, unsigned int mask)
{
    return self->IsAppendRelation(name, mask) ? 1 : 0;
}
inline int IsRecReachTop(SClientFriendMgr* self) { return self->IsRecReachTop() ? 1 : 0; }
inline int HasApplication(SClientFriendMgr* self, const char* name) { return self->HasApplication(name) ? 1 : 0; }

// --- SAssistantCfg: fixed columns of the assistant table ---
inline int GetAssistantTotalNum(SAssistantCfg* self) { return self->GetRowNum(); }
// The column numbers in this group, 0 to 6, must match the layout of the table. Inserting a column
// means renumbering the getters after it. The row isn't checked here.
inline int GetAssistantOrder(SAssistantCfg* self, int row) { return self->GetInt(row, 0); }
inline const char* GetAssistantName(SAssistantCfg* self, int row) { return self->GetStr(row, 1); }
inline int GetAssistantType(SAssistantCfg* self, int row) { return self->GetInt(row, 2); }
inline const char* GetAssistantIcon(SAssistantCfg* self, int row) { return self->GetStr(row, 3); }
inline const char* GetAssistantDesc(SAssistantCfg* self, int row) { return self->GetStr(row, 4); }
inline const char* GetAssistantCallBack(SAssistantCfg* self, int row) { return self->GetStr(row, 5); }
// Column 6 is read as text, unlike the order and type columns, which are read as integers.
inline const char* GetAssistantCD(SAssistantCfg* self, int row) { return self->GetStr(row, 6); }
// The cast gives null when the configuration object is of another class or is null itself, so a
// caller has to be ready for nil.
inline SAssistantCfg* SScriptAssistantCfg() { return dynamic_cast<SAssistantCfg*>(SGetAssistantCfg()); }

// --- SClientRankingMgr ---
inline void ReqApplyLeague(SClientRankingMgr* self, unsigned int, int) { self->ReqApplyLeague(); }
// Both numbers are dropped; the request carries nothing of what the script passed.
inline unsigned int HaveCacheRkLsPageData(SClientRankingMgr* self, unsigned int list, int label, int page)
{
    return self->HaveCacheRkLsPageData(static_cast<int32_t>(list), label, page) ? 1u : 0u;
}
// The argument is dropped, here and in OnNotifyInstTime, so the native routine can't tell one
// notice from another by it.
inline void OnNotifyFirstKill(SClientRankingMgr* self, unsigned int) { self->OnNotifyFirstKill(); }
inline void OnNotifyInstTime(SClientRankingMgr* self, unsigned int) { self->OnNotifyInstTime(); }

// --- SClientIBShop ---
// A nil text asks for nothing.
inline void Search(SClientIBShop* self, int n1, int n2, int n3, int n4, unsigned int n5, int n6, int n7,
                   const char* text1, const char* text2, unsigned int n8)
{
    // One nil text is enough to drop the whole search, even when the other is set. The test is on
    // the pointers, so an empty text still goes through.
    if (text1 && text2)
        self->Search(n1, n2, n3, n4, n5, n6, n7, text1, text2, n8);
}
// The template form: the item of the key, tried on at price times percent / 100.
inline void Try(SClientIBShop* self, int t1, int t2, int t3, int t4, int sellId, int price, int percent)
{
    // The script gives the price before the percentage, while the native call takes the percentage
    // first. A price of 200 at 50 percent goes on as 50, 200. Both are plain ints, so the compiler
    // wouldn't notice if they were exchanged.
    self->Try(t1, t2, t3, t4, static_cast<uint32_t>(sellId), percent, price);
}
inline int IsBusy(SClientIBShop* self) { return self->IsBusy() ? 1 : 0; }

// --- SLeagueCfg ---
inline unsigned int IsEnterWarTime(SLeagueCfg* self, int slot) { return self->IsEnterWarTime(slot) ? 1u : 0u; }

// --- SClientListMailInfo / SClientMailMgr ---
inline const char* GetLeftText(const SClientListMailInfo* self) { return self->LeftText.c_str(); }
// Counts the same list that GetMail indexes, so the valid indexes run from 0 to this number minus
// 1.
inline int GetMailNum(SClientMailMgr* self) { return static_cast<int>(self->GetMailList().size()); }
// A line of the page, from 0; nil past its end.
inline const SClientListMailInfo* GetMail(SClientMailMgr* self, int index)
{
    // The pointer handed out below refers to an element of this vector. It holds only while the
    // elements stay in place, so a script must fetch it again after the list changes.
    const std::vector<SClientListMailInfo>& list = self->GetMailList();
    // With 3 mails, indexes 0 to 2 give a line, while 3 and -1 give nil. An empty list gives nil
    // for any index.
    return index >= 0 && static_cast<size_t>(index) < list.size() ? &list[static_cast<size_t>(index)] : nullptr;
}
inline int IsMailOpen(SClientMailMgr* self) { return self->IsMailOpen() ? 1 : 0; }
// Nil while no mail is open.
inline const SClientListMailInfo* GetCurMail(SClientMailMgr* self)
{
    // The open state is asked first because GetCurMail returns a reference, which has no way to
    // say that there is no mail.
    return self->IsMailOpen() ? &self->GetCurMail() : nullptr;
}
inline int HasNewMail(SClientMailMgr* self) { return self->HasNewMail() ? 1 : 0; }
inline int IsAutoFetching(SClientMailMgr* self) { return self->IsAutoFetching() ? 1 : 0; }
