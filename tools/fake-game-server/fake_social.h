// The fake server's social side: the Guide's private answers (the Guide then one of the role's
// recent contacts), the friends and their fatigue gifts, his team invitation (script call 3)
// and the answer to it, the day's sign-in (login reward, told by a mail from the Guide, which the
// role opens and takes the money and item it holds from) and a target reward. What they leave (the
// team, the mailbox, the sign-ins, the rewards taken) is held and sent again whenever the role
// enters the game.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "tools/fake-game-server/fake_game_server.h"
#include "tools/fake-game-server/fake_world.h"

// A private line to "Guide" is echoed and answered by him alone; a line said nearby (chat room 3)
// is echoed to the room and answered by his speech.
constexpr uint32_t kFakeNearbyChannel = 3;
// The named calls, with their values: "RespInvite" (kind 'u', inviter id 'u', accepted 'u'),
// "ReqLoginRwd" (none), "ReqTgtRwd" (target 'i') and "ReqRkLs" (list 'u', score key 'u', cached version
// 'i', cached 'u', label 'i').
constexpr const char* kFakeRespInviteCall = "RespInvite";
// The script call that invites the role (kind, inviter id), and the kind of a team invitation.
constexpr uint32_t kFakeInviteScriptCall = 3;
constexpr uint32_t kFakeTeamInviteKind = 1;
// The team the Guide forms with the role once it accepts, the role its captain.
constexpr uint32_t kFakeTeamId = 7;
constexpr uint32_t kFakeFirstMemberId = 2001;
// The Archer joins the role's team once it came to the glade, and stays outside the glade's hollow
// in a group of his own when the role enters it.
constexpr uint32_t kFakeArcherMemberId = 2002;
constexpr uint8_t kFakeOutsideGroup = 2;
// The task value that holds a login reward waiting (non-zero) and the one that counts sign-ins.
constexpr uint16_t kFakeLoginRewardValue = 7;
constexpr uint16_t kFakeSignupValue = 3;
// The sample data's one target reward (target 1) and the task whose done count marks it taken.
constexpr int32_t kFakeTarget = 1;
constexpr uint32_t kFakeTargetTask = 2;
// The sample's one rank list, and the Guide's level it ranks him by.
constexpr uint32_t kFakeRankList = 1;
constexpr int32_t kFakeGuideLevel = 5;
// The glade's hollow in the ranks: "ReqFirstK" and "ReqInstT" (instance 'u', kind 'i') of its map
// at the normal level (kind 0) are answered with its first kill, by Rook's team of two on this
// day (Unix seconds), and its best time, Wren's alone, in seconds.
constexpr uint32_t kFakeRankedInstance = 2;
constexpr uint32_t kFakeFirstKillTime = 1797692400;
constexpr uint32_t kFakeBestInstanceTime = 245;
// The login reward: a healing herb into the bag's third cell.
constexpr uint32_t kFakeLoginRewardItemId = 5003;
// The Guide's mail of the sign-in holds money and two healing herbs, taken by the client's take
// records (category 17) once the mail was opened by the named call "ReqOpenMail" (mail id 'u').
constexpr const char* kFakeOpenMailCall = "ReqOpenMail";
constexpr uint8_t kFakeMailCategory = 17;
constexpr int32_t kFakeMailMoney = 25;
constexpr uint32_t kFakeMailItemId = 5004;

// The role's friend list at entry: Wren, another player, online. The named calls "FAddFrd" (name
// 's', kind 'u') add a player as a friend (kind 1) and "FRmvFrd" (name 's') removes one; the list
// is kept for the next entry.
// "ReqShareT" (task 'u', team 'u') of a task the role holds, to its team: the team's first member,
// the Guide, says he will tell the others (a task say of his template).
constexpr const char* kFakeShareCall = "ReqShareT";
constexpr const char* kFakeShareAnswer = "I will tell the others of your task.";
constexpr const char* kFakeFriendName = "Wren";
constexpr uint8_t kFakeFriendLevel = 4;
// "ViewEquipN" (name 's', mask, kind, value 'i') of a friend shows its equipment: a charm worn in
// this slot; an online friend goes offline once shown, a player added comes online. "ViewItem"
// (owner 'u', item 'u') of the Guide's chat link shows the role's item of that id (the herbs he
// gave).
constexpr uint32_t kFakeViewedSlot = 3;
// Rook, another player, asks to be the role's friend: the request waits in the list of requests
// sent at every entry until the role answers it with "FRplAddFrd" (accept 'u', name 's', group
// 'u'). Taken, Rook is a friend (online, as he is playing); turned down, the request goes.
constexpr const char* kFakeAskerName = "Rook";
constexpr uint8_t kFakeAskerLevel = 3;
// The day's fatigue gifts: a player added as a friend sends the role one once he came into the
// game ("FRecFat" (name 's') collects it, one a day), and a friend may be sent one a day
// ("FGiveFat" (name 's')). The role bought one friend place before (told at every entry with the
// gifts collected today).
constexpr uint8_t kFakeFriendPlacesBought = 1;
constexpr uint8_t kFakeGiftsADay = 1;
// A player the role exchanged private lines with who is no friend ("FAddFrd" kind 3) is kept as a
// recent contact (group 3), online at the level the world has him at (the Guide at his).
constexpr uint32_t kFakeRecentKind = 3;

// Thread rule: every operation may be called from any thread.
class SFakeSocial {
public:
    explicit SFakeSocial(SFakeWorld& world) : m_World(world) {}

    // Answers one of the calls above; true (with one line of what it did in what) when it sent
    // anything.
    bool Answer(SFakeGameServer& server, const SFakeRecord& rec, std::string& what);
    // The social state to send after an entry into the game (after the world's own records).
    std::vector<SFakeBytes> EntryRecords();
    // The team's changes once the role arrived on a map (the world answered its travel there) and
    // once it entered the glade's hollow: true (with what it sent in what) when anything changed.
    bool Arrived(SFakeGameServer& server, uint16_t map, std::string& what);
    bool EnteredInstance(SFakeGameServer& server, std::string& what);

private:
    std::vector<SFakeBytes> TeamRecords();
    std::vector<SFakeBytes> MailRecords();
    SFakeMail* FindMail(uint32_t id);
    bool AnswerTake(const SFakeRecord& rec, std::vector<SFakeBytes>& out, std::string& what);
    SFakeBytes MonthRecord(bool success);
    bool AnswerFriend(const SFakeRecord& rec, std::vector<SFakeBytes>& out, std::string& what);
    bool AnswerFriendRequest(const SFakeRecord& rec, std::vector<SFakeBytes>& out, std::string& what);
    bool AnswerContact(const SFakeRecord& rec, std::vector<SFakeBytes>& out, std::string& what);
    bool AnswerGift(const SFakeRecord& rec, std::vector<SFakeBytes>& out, std::string& what);
    // The friends and the recent contacts, as the whole list sends them.
    std::vector<SFakeFriend> ListedFriends() const;

    SFakeWorld& m_World;
    std::mutex m_Mutex;  // guards everything below
    std::vector<SFakeTeamMember> m_Members;
    std::vector<SFakeMail> m_Mails;
    std::vector<uint32_t> m_SignIns;
    bool m_LoginRewardTaken = false;
    bool m_TargetTaken = false;
    uint32_t m_OpenMail = 0;
    std::vector<SFakeFriend> m_Friends = {SFakeFriend{kFakeFriendName, 1, 2, kFakeFriendLevel, 1, 0, 1, 0, 0}};
    std::vector<SFakeFriend> m_Contacts;
    uint8_t m_GiftsCollected = 0;
    std::vector<SFakeFriend> m_Askers = {SFakeFriend{kFakeAskerName, 1, 1, kFakeAskerLevel}};
};
