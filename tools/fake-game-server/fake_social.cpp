// The fake server's social answers.
#include "tools/fake-game-server/fake_social.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "tools/fake-game-server/fake_scenario.h"

namespace {

// An unsigned value as the decoder writes it ("u:N"); false for anything else.
bool ArgUnsigned(const SFakeRecord& rec, size_t index, uint32_t& value)
{
    // The bounds check comes first, so a call with too few arguments is turned away here and
    // callers may pass any index. compare clamps its length to the string, so an argument shorter
    // than two characters simply fails to match. On false, value keeps what the caller put in it.
    if (index >= rec.m_Args.size() || rec.m_Args[index].compare(0, 2, "u:") != 0)
        return false;
    // The number starts behind the two prefix characters: "u:12" gives 12, and a bare "u:" gives
    // 0.
    value = static_cast<uint32_t>(std::strtoul(rec.m_Args[index].c_str() + 2, nullptr, 10));
    return true;
}

// A signed value as the decoder writes it ("i:N"); false for anything else.
bool ArgSigned(const SFakeRecord& rec, size_t index, int32_t& value)
{
    // The prefix decides, not the digits: "u:5" is refused here just as "i:5" is by ArgUnsigned,
    // so a caller must ask for the type the client writes at that place.
    if (index >= rec.m_Args.size() || rec.m_Args[index].compare(0, 2, "i:") != 0)
        return false;
    value = static_cast<int32_t>(std::strtol(rec.m_Args[index].c_str() + 2, nullptr, 10));
    return true;
}

bool IsCall(const SFakeRecord& rec, const char* name)
{
    // Named calls are told apart by the checksum of their name. A call whose arguments could not
    // be decoded matches no name, so the branches that use IsCall may rely on m_Args.
    return rec.m_IsNamedCall && rec.m_ArgsOk && rec.m_NameCrc == SFakeGameServer::NameCrc(name);
}

// A mail is kept a week.
constexpr int32_t kMailSeconds = 7 * 86400;

}  // namespace

// Runs the record through one chain of branches; the first that matches decides alone, and a false
// from inside it tries no later branch. The branch changes the state under the lock, fills out
// with the reply records and what with a line for the log, and the records go out at the end.
// False means nothing was sent.
bool SFakeSocial::Answer(SFakeGameServer& server, const SFakeRecord& rec, std::string& what)
{
    // Declared outside the locked block so that the replies outlive the lock and can be sent after
    // it.
    std::vector<SFakeBytes> out;
    {
        // Covers all reads and changes of the members, mails, friends and flags below. The private
        // helpers called from here take no lock themselves and count on this one; EntryRecords,
        // Arrived and EnteredInstance do take it, and a std::mutex must not be locked twice by one
        // thread, so none of them may be called from inside this block.
        std::lock_guard<std::mutex> lock(m_Mutex);
        // This test must stand before the next one, which looks at the sub-id alone and takes the
        // line to be for the Guide.
        if (rec.m_ChatSubId == 1 && rec.m_ChatTo != "Guide") {
            // No other player is in this world: the line reaches no one, and the role is told so.
            out = {SFakeNotice(SFakeNotInGame(rec.m_ChatTo))};
            what = "the role said to " + rec.m_ChatTo + ", who is not in the game: " + rec.m_ChatText;
        } else if (rec.m_ChatSubId == 1) {
            // A private line to the Guide comes back as said to him, and he answers it alone.
            out = {SFakePrivateLine("Guide", false, rec.m_ChatText),
                   SFakePrivateLine("Guide", true, "I hear you, " + m_World.GetRole() + ". Come and talk to me.")};
            what = "the role said to Guide: " + rec.m_ChatText + "; Guide answered it alone";
        } else if (rec.m_ChatSubId == 0 && rec.m_ChatChannel == kFakeNearbyChannel) {
            // A line said nearby comes back to the room, and the Guide, standing by, answers aloud.
            out = {SFakeChatLine(m_World.GetRole(), kFakeNearbyChannel, rec.m_ChatText),
                   SFakeNpcSpeech(kFakeNpcId, "Aye, " + m_World.GetRole() + ", a fine day for it!")};
            what = "the role said nearby: " + rec.m_ChatText + "; Guide answered aloud";
        } else if (IsCall(rec, "ReqChatBS")) {
            if (rec.m_Args.size() != 1 || rec.m_Args[0].compare(0, 2, "s:") != 0)
                return false;
            const std::string text = rec.m_Args[0].substr(2);
            out = {SFakeChatLine(m_World.GetRole(), kFakeSpeakerChannel, text, kFakeBigSpeakerKind)};
            what = "the role cried by the loudspeaker: " + text;
        } else if (IsCall(rec, kFakeRespInviteCall)) {
            // The role accepts the Guide's invitation: a team with the role as captain.
            uint32_t kind = 0, from = 0, accepted = 0;
            // Only a yes to the Guide's own invitation counts, and only while there is no team, so
            // a repeated yes cannot add him twice. A refusal changes nothing: the member list
            // stays empty, and EntryRecords invites the role again.
            if (!ArgUnsigned(rec, 0, kind) || !ArgUnsigned(rec, 1, from) || !ArgUnsigned(rec, 2, accepted) ||
                kind != kFakeTeamInviteKind || from != kFakeNpcId || accepted != 1 || !m_Members.empty())
                return false;
            SFakeTeamMember m;
            m.m_Id = kFakeFirstMemberId;
            m.m_Role = 1;
            m.m_Name = "Guide";
            // Must come before TeamRecords, which returns no record while the list is empty.
            m_Members.push_back(m);
            out = TeamRecords();
            what = "the role accepted the Guide's invitation: Guide joined the role's team " +
                   std::to_string(kFakeTeamId);
        } else if (IsCall(rec, kFakeShareCall)) {
            uint32_t task = 0, team = 0;
            if (rec.m_Args.size() != 2 || !ArgUnsigned(rec, 0, task) || !ArgUnsigned(rec, 1, team))
                return false;
            // The member list is tested here also because the reply's text takes front() of it,
            // which needs at least one member.
            if (m_Members.empty() || team != kFakeTeamId || !m_World.HoldsTask(task)) {
                // The one refusal in this method that fills what although it returns false, so the
                // caller can tell why nothing was sent.
                what = "refused to share task " + std::to_string(task) + " with team " + std::to_string(team) +
                       ": not the role's team, or a task it does not hold";
                return false;
            }
            out = {SFakeTaskSay(kFakeGuideTemplate, kFakeShareAnswer)};
            what = "the role shared task " + std::to_string(task) + " with its team; " + m_Members.front().m_Name +
                   " answered";
        } else if (IsCall(rec, "ReqLoginRwd")) {
            // The reward is given once in this object's life as far as this code goes: a second
            // request finds the flag set, gets no answer and adds no sign-in.
            if (m_LoginRewardTaken)
                return false;
            m_LoginRewardTaken = true;
            // The sign-in is stored before the records are built, since the sign-up value takes
            // the list's size and MonthRecord passes the whole list: the first sign-in is sent as
            // 1, not 0.
            m_SignIns.push_back(static_cast<uint32_t>(time(nullptr)));
            SFakeItem herb;
            herb.m_Id = kFakeLoginRewardItemId;
            herb.m_Genre = 1;
            herb.m_Detail = 1;
            herb.m_Level = 1;
            herb.m_Col = 2;
            herb.m_Count = 1;
            m_World.PutItem(herb);
            out = {SFakeTaskValue(kFakeLoginRewardValue, 0),
                   SFakeTaskValue(kFakeSignupValue, static_cast<int32_t>(m_SignIns.size())), MonthRecord(true),
                   SFakeBagItem(herb, 0)};
            // The Guide tells of the reward by mail.
            SFakeMail mail;
            // Ids run 1, 2, 3 with the list's length. That keeps them unique only because no mail
            // is removed from m_Mails here; code that deletes mails would need another way to
            // number them.
            mail.m_Id = static_cast<uint32_t>(m_Mails.size()) + 1;
            mail.m_Sender = "Guide";
            mail.m_Title = "Your sign-in reward";
            mail.m_SecondsLeft = kMailSeconds;
            mail.m_Text = "Well signed, " + m_World.GetRole() + "! Two more herbs for the road.";
            mail.m_Money = kFakeMailMoney;
            // The attachment starts as a copy of the herb put in the bag, but needs its own id,
            // because ViewItem looks items up by id alone.
            SFakeItem herbs = herb;
            herbs.m_Id = kFakeMailItemId;
            herbs.m_Count = 2;
            mail.m_Items.push_back(herbs);
            m_Mails.push_back(mail);
            out.push_back(SFakeNewMail(mail.m_Sender, mail.m_Title));
            // Called after the new mail is in m_Mails, so the unread count and the page already
            // include it.
            for (SFakeBytes& r : MailRecords())
                out.push_back(std::move(r));
            what = "signed in (" + std::to_string(m_SignIns.size()) +
                   " this month): the login reward, item 1,1,0,1 (id 5003), into the bag, told by a mail from Guide";
        } else if (IsCall(rec, kFakeOpenMailCall)) {
            uint32_t id = 0;
            // A missing or wrongly typed id and an id no mail has both end as a null pointer, so
            // one test covers the two cases.
            SFakeMail* mail = ArgUnsigned(rec, 0, id) ? FindMail(id) : nullptr;
            if (!mail)
                return false;
            // Changes the stored mail through the pointer; MailRecords counts the unread ones from
            // this flag the next time it runs.
            mail->m_Read = true;
            // The take records are matched to this mail, not to an id of their own, so a mail must
            // be opened before its money or items can be taken.
            m_OpenMail = id;
            out = {SFakeMailOpened(*mail)};
            what = "opened mail " + std::to_string(id) + " from " + mail->m_Sender + ": " +
                   std::to_string(mail->m_Money) + " money and " + std::to_string(mail->m_Items.size()) +
                   " item(s) attached";
        } else if (rec.m_Category == kFakeMailCategory) {
            if (!AnswerTake(rec, out, what))
                return false;
        } else if (IsCall(rec, "ReqRkLs")) {
            // The first list's page: the role, then the Guide, by level.
            uint32_t list = 0, key = 0;
            int32_t label = 0;
            // The label is the fifth argument, so a call with fewer than five is refused; the
            // third and fourth are not looked at. List, key and label go back in the page as they
            // came.
            if (!ArgUnsigned(rec, 0, list) || !ArgUnsigned(rec, 1, key) || !ArgSigned(rec, 4, label) ||
                list != kFakeRankList)
                return false;
            out = {SFakeRankPage(static_cast<uint16_t>(list), label, key,
                                 {{1, m_World.GetRole(), m_World.GetLevel()}, {2, "Guide", kFakeGuideLevel}})};
            what = "rank list " + std::to_string(list) + " label " + std::to_string(label) + ": " + m_World.GetRole() +
                   " and Guide";
        } else if (IsCall(rec, "ReqFirstK") || IsCall(rec, "ReqInstT")) {
            uint32_t instance = 0;
            int32_t kind = -1;
            if (rec.m_Args.size() != 2 || !ArgUnsigned(rec, 0, instance) || !ArgSigned(rec, 1, kind) ||
                instance != kFakeRankedInstance || kind != 0)
                return false;
            const bool first = IsCall(rec, "ReqFirstK");
            // Packs both numbers into one key, the instance in the upper 16 bits and the kind in
            // the lower: instance 3 with kind 0 would give 196608. The check above lets only kind
            // 0 through, so a negative kind cannot spill into the upper half.
            const uint32_t key = instance << 16 | static_cast<uint32_t>(kind);
            if (first) {
                out = {SFakeInstRankRecord(true, key, kFakeFirstKillTime, {{kFakeAskerName, true}, {kFakeFriendName, false}})};
                what = "the first kill of instance " + std::to_string(instance) + ": " + kFakeAskerName + "'s team of 2";
            } else {
                out = {SFakeInstRankRecord(false, key, kFakeBestInstanceTime, {{kFakeFriendName, true}})};
                what = "the best time of instance " + std::to_string(instance) + ": " +
                       std::to_string(kFakeBestInstanceTime) + " s by " + kFakeFriendName;
            }
        } else if (IsCall(rec, "FAddFrd") || IsCall(rec, "FRmvFrd")) {
            // The contact is tried first. It returns false without touching any state unless the
            // call asks for the recent kind, and then AnswerFriend has its turn; that one adds
            // only kind 1, so no call is served by both.
            if (!AnswerContact(rec, out, what) && !AnswerFriend(rec, out, what))
                return false;
        } else if (IsCall(rec, "FGiveFat") || IsCall(rec, "FRecFat")) {
            if (!AnswerGift(rec, out, what))
                return false;
        } else if (IsCall(rec, "FRplAddFrd")) {
            if (!AnswerFriendRequest(rec, out, what))
                return false;
        } else if (IsCall(rec, "ViewEquipN")) {
            // A friend's equipment: the charm each wears.
            if (rec.m_Args.empty() || rec.m_Args[0].compare(0, 2, "s:") != 0)
                return false;
            const std::string name = rec.m_Args[0].substr(2);
            const auto f = std::find_if(m_Friends.begin(), m_Friends.end(),
                                        [&](const SFakeFriend& x) { return x.m_Name == name; });
            // Only m_Friends is searched: a recent contact who is not a friend has no equipment to
            // show.
            if (f == m_Friends.end())
                return false;
            SFakeItem charm;
            charm.m_Genre = 0;
            charm.m_Detail = 3;
            charm.m_Particular = 1;
            charm.m_Level = 1;
            out = {SFakeEquipView(*f, "A friend of the meadow", kFakeViewedSlot, charm)};
            what = "showed " + name + "'s equipment: a charm in slot " + std::to_string(kFakeViewedSlot);
            // Shown, an online friend leaves the game: the friends hear her go offline.
            if (f->m_Online != 0) {
                // The iterator points into m_Friends, so the change lasts: the next entry lists
                // her as offline, and viewing her again sends the equipment without a second state
                // record. The equipment view was built before this, from her state while still
                // online.
                f->m_Online = 0;
                out.push_back(SFakeFriendState(*f));
                what += ", then " + name + " went offline";
            }
        } else if (IsCall(rec, "ViewItem")) {
            // An item a chat link names: the Guide's link names the herbs he gave the role, shown
            // as the role now holds them.
            uint32_t owner = 0, id = 0;
            if (!ArgUnsigned(rec, 0, owner) || !ArgUnsigned(rec, 1, id) || owner != kFakeNpcId)
                return false;
            // Kept in a local so that begin, end and the iterator found all belong to the same
            // vector, which lives until the reply is built.
            const std::vector<SFakeItem> items = m_World.GetItems();
            const auto item =
                std::find_if(items.begin(), items.end(), [&](const SFakeItem& i) { return i.m_Id == id; });
            if (item == items.end())
                return false;
            out = {SFakeItemView(*item)};
            what = "showed item " + std::to_string(id) + " the Guide's link names: " + std::to_string(item->m_Genre) +
                   "," + std::to_string(item->m_Detail) + "," + std::to_string(item->m_Particular) + "," +
                   std::to_string(item->m_Level) + " x" + std::to_string(item->m_Count);
        } else if (IsCall(rec, "ReqTgtRwd")) {
            // The first argument is compared as text, type prefix included, so the same number
            // sent as "u:" is refused. The flag lets the reward through once.
            if (rec.m_Args.empty() || rec.m_Args[0] != "i:" + std::to_string(kFakeTarget) || m_TargetTaken)
                return false;
            m_TargetTaken = true;
            out = {SFakeTaskDoneCount(kFakeTargetTask, 1)};
            what = "target reward " + std::to_string(kFakeTarget) + " taken: task " + std::to_string(kFakeTargetTask) +
                   " done once";
        } else {
            // No branch knows this record; no state has changed.
            return false;
        }
    }
    // The records leave in the order the branch listed them, and the lock is already released, so
    // a slow send does not keep other threads from the social state.
    for (const SFakeBytes& r : out)
        server.SendRecord(r);
    return true;
}

// Builds the social state anew from the members at each call and returns it without sending. What
// earlier answers changed, such as a team joined, a mail read or a gift collected, therefore shows
// up again at a later entry.
std::vector<SFakeBytes> SFakeSocial::EntryRecords()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // 1 offers the login reward and 0 withdraws it; the answer to "ReqLoginRwd" sends the same
    // value as 0 once the reward is given.
    std::vector<SFakeBytes> out = {SFakeTaskValue(kFakeLoginRewardValue, m_LoginRewardTaken ? 0 : 1),
                                   SFakeTaskValue(kFakeSignupValue, static_cast<int32_t>(m_SignIns.size())),
                                   MonthRecord(false)};
    if (m_TargetTaken)
        out.push_back(SFakeTaskDoneCount(kFakeTargetTask, 1));
    for (SFakeBytes& r : TeamRecords())
        out.push_back(std::move(r));
    // Until the role has a team the Guide invites it again at every entry.
    if (m_Members.empty())
        out.push_back(SFakeScriptCall(kFakeInviteScriptCall,
                                      {static_cast<int32_t>(kFakeTeamInviteKind), static_cast<int32_t>(kFakeNpcId)}));
    for (SFakeBytes& r : MailRecords())
        out.push_back(std::move(r));
    out.push_back(SFakeFriendList(ListedFriends()));
    out.push_back(SFakeFriendRequests(m_Askers));
    out.push_back(SFakeFriendValue(8, kFakeFriendPlacesBought));
    // Value 11 is the same one AnswerGift updates, so a role entering again starts from the gifts
    // it already collected.
    out.push_back(SFakeFriendValue(11, m_GiftsCollected));
    return out;
}

// Friends first, then recent contacts, told apart by their group. Used wherever the list is sent
// whole, so that removing a friend does not also drop the contacts from it. The caller holds
// m_Mutex.
std::vector<SFakeFriend> SFakeSocial::ListedFriends() const
{
    std::vector<SFakeFriend> all = m_Friends;
    all.insert(all.end(), m_Contacts.begin(), m_Contacts.end());
    return all;
}

// A recent contact asked for (kind 3) who is neither a friend nor a contact yet: the Guide, whom
// the role whispered with, listed among the recent contacts, online.
bool SFakeSocial::AnswerContact(const SFakeRecord& rec, std::vector<SFakeBytes>& out, std::string& what)
{
    uint32_t kind = 0;
    if (!IsCall(rec, "FAddFrd") || rec.m_Args.empty() || rec.m_Args[0].compare(0, 2, "s:") != 0 ||
        !ArgUnsigned(rec, 1, kind) || kind != kFakeRecentKind)
        return false;
    const std::string name = rec.m_Args[0].substr(2);
    const auto named = [&](const SFakeFriend& f) { return f.m_Name == name; };
    // Only the Guide can become a contact, and only once: asked again he is found in m_Contacts
    // and the call stays unanswered.
    if (name != "Guide" || std::any_of(m_Friends.begin(), m_Friends.end(), named) ||
        std::any_of(m_Contacts.begin(), m_Contacts.end(), named))
        return false;
    SFakeFriend contact{name, 1, 1, static_cast<uint8_t>(kFakeGuideLevel)};
    contact.m_Group = kFakeRecentKind;
    m_Contacts.push_back(contact);
    out = {SFakeFriendAdded(contact)};
    what = "listed " + name + " among the role's recent contacts, online at level " + std::to_string(kFakeGuideLevel);
    return true;
}

// A fatigue gift: sent to a friend who may have one and got none from the role today; collected
// from a friend who sent one, while the role collected fewer than a day allows (the count goes
// with it).
bool SFakeSocial::AnswerGift(const SFakeRecord& rec, std::vector<SFakeBytes>& out, std::string& what)
{
    if (rec.m_Args.size() != 1 || rec.m_Args[0].compare(0, 2, "s:") != 0)
        return false;
    const std::string name = rec.m_Args[0].substr(2);
    const auto f =
        std::find_if(m_Friends.begin(), m_Friends.end(), [&](const SFakeFriend& x) { return x.m_Name == name; });
    if (f == m_Friends.end())
        return false;
    if (IsCall(rec, "FGiveFat")) {
        // Marking the gift as given bars a second one to the same friend; nothing in this code
        // clears the mark.
        if (f->m_CanGift == 0 || f->m_GiftsGiven != 0)
            return false;
        f->m_GiftsGiven = 1;
        // The number tells what happened to the gift: 5 for one sent, 4 for one collected, and 6
        // in AnswerFriend for one that has come in.
        out = {SFakeFriendGift(5, name)};
        what = "sent " + name + " the role's fatigue gift";
        return true;
    }
    // The waiting mark stays set after collecting, so it is m_GiftTaken that stops a second
    // helping. At the daily limit the request is refused before anything changes, so the count
    // cannot pass it.
    if (f->m_GiftWaiting == 0 || f->m_GiftTaken != 0 || m_GiftsCollected >= kFakeGiftsADay)
        return false;
    f->m_GiftTaken = 1;
    ++m_GiftsCollected;
    // The count goes first: the client tells of the gift as soon as it hears of it.
    out = {SFakeFriendValue(11, m_GiftsCollected), SFakeFriendGift(4, name)};
    what = "the role collected " + name + "'s fatigue gift (" + std::to_string(m_GiftsCollected) + " today)";
    return true;
}

// A player asked for as a friend is added at once (a player of the world, offline, at level 1),
// and comes into the game just after; one removed goes from the list, which the server sends
// whole again.
bool SFakeSocial::AnswerFriend(const SFakeRecord& rec, std::vector<SFakeBytes>& out, std::string& what)
{
    const bool add = IsCall(rec, "FAddFrd");
    uint32_t kind = 0;
    // Only an add carries a kind that matters, and it must be 1; a removal needs just the name.
    if (rec.m_Args.empty() || rec.m_Args[0].compare(0, 2, "s:") != 0 ||
        (add && (!ArgUnsigned(rec, 1, kind) || kind != 1)))
        return false;
    const std::string name = rec.m_Args[0].substr(2);
    const auto known =
        std::find_if(m_Friends.begin(), m_Friends.end(), [&](const SFakeFriend& f) { return f.m_Name == name; });
    // The last test refuses both pointless cases at once: adding a name already listed (true ==
    // true) and removing one that is not (false == false). Past it, known is a real entry whenever
    // add is false, which the erase below needs.
    if (name.empty() || name == m_World.GetRole() || add == (known != m_Friends.end()))
        return false;
    if (add) {
        // push_back may move the vector's storage, so known must not be used after this; the lines
        // below reach the new friend through back().
        m_Friends.push_back(SFakeFriend{name, 0, 1, 1, 1, 0, 1, 0, 0});
        // Built while the friend is still offline. The online mark is set only afterwards, so the
        // client first gets the entry and then a separate record of the change.
        out = {SFakeFriendAdded(m_Friends.back())};
        m_Friends.back().m_Online = 1;
        out.push_back(SFakeFriendState(m_Friends.back()));
        // Come into the game, the new friend sends the role the day's fatigue gift.
        m_Friends.back().m_GiftWaiting = 1;
        out.push_back(SFakeFriendGift(6, name));
        what = "added " + name + " as a friend of the role, who then came online";
    } else {
        m_Friends.erase(known);
        // The erase comes first, so the list is already without the friend.
        out = {SFakeFriendList(ListedFriends())};
        what = "removed " + name + " from the role's friends";
    }
    what += " (" + std::to_string(m_Friends.size()) + " friend(s))";
    if (add)
        what += "; " + name + " sent the role a fatigue gift";
    return true;
}

// A waiting request answered: taken, the player is a friend at once; turned down, the request
// goes and the requests are sent again without it. A name that asked nothing is no answer.
bool SFakeSocial::AnswerFriendRequest(const SFakeRecord& rec, std::vector<SFakeBytes>& out, std::string& what)
{
    uint32_t accept = 0, group = 0;
    if (!ArgUnsigned(rec, 0, accept) || rec.m_Args.size() < 2 || rec.m_Args[1].compare(0, 2, "s:") != 0 ||
        !ArgUnsigned(rec, 2, group))
        return false;
    const std::string name = rec.m_Args[1].substr(2);
    const auto asker =
        std::find_if(m_Askers.begin(), m_Askers.end(), [&](const SFakeFriend& f) { return f.m_Name == name; });
    if (asker == m_Askers.end())
        return false;
    // Copied before the erase, which makes the iterator invalid; the copy is what joins the
    // friends below.
    const SFakeFriend f = *asker;
    m_Askers.erase(asker);
    // Accepting takes a nonzero answer, group 1 and a name not yet among the friends. In any other
    // case the request is gone all the same, and the shortened list is sent.
    if (accept != 0 && group == 1 &&
        std::none_of(m_Friends.begin(), m_Friends.end(), [&](const SFakeFriend& x) { return x.m_Name == name; })) {
        m_Friends.push_back(f);
        out = {SFakeFriendAdded(f)};
        what = "took " + name + "'s friend request: " + name + " is a friend of the role";
    } else {
        out = {SFakeFriendRequests(m_Askers)};
        what = "turned down " + name + "'s friend request";
    }
    what += " (" + std::to_string(m_Friends.size()) + " friend(s), " + std::to_string(m_Askers.size()) +
            " request(s) waiting)";
    return true;
}

// Called with the map the role has come to. It adds the Archer to the team, keeps him in m_Members
// so later entries list him too, and sends the records once the lock is released.
bool SFakeSocial::Arrived(SFakeGameServer& server, uint16_t map, std::string& what)
{
    std::vector<SFakeBytes> out;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Goes on only with exactly one member: the Guide must have joined before, and once the
        // Archer is in, the size of 2 makes each later arrival return false.
        if (map != kFakeGladeTemplate || m_Members.empty() || m_Members.size() > 1)
            return false;
        SFakeTeamMember archer;
        archer.m_Id = kFakeArcherMemberId;
        archer.m_Prof = 1;
        archer.m_Name = "Archer";
        m_Members.push_back(archer);
        // The Guide stays on the meadow, where he stood to talk, on its first line.
        SFakeMemberState guide;
        guide.m_Level = static_cast<uint8_t>(kFakeGuideLevel);
        guide.m_Map = static_cast<uint8_t>(kFakeMapTemplate);
        guide.m_Line = 1;
        guide.m_X = 3400;
        guide.m_Y = 3200;
        // The join is sent first, then the state of the Guide, whom the client knows from the
        // earlier team record.
        out = {SFakeTeamMemberJoined(archer), SFakeTeamMemberState(kFakeFirstMemberId, guide)};
        what = "Archer joined the role's team on the glade; Guide reported at level " + std::to_string(kFakeGuideLevel) +
               " on map " + std::to_string(kFakeMapTemplate) + " line 1 at 3400,3200";
    }
    for (const SFakeBytes& r : out)
        server.SendRecord(r);
    return true;
}

// Depends on Arrived having brought the Archer: without him there is no one to move, and it
// returns false with nothing sent.
bool SFakeSocial::EnteredInstance(SFakeGameServer& server, std::string& what)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto archer = std::find_if(m_Members.begin(), m_Members.end(),
                                   [](const SFakeTeamMember& m) { return m.m_Id == kFakeArcherMemberId; });
        // The group test makes the move happen once; entering again finds him already outside.
        if (archer == m_Members.end() || archer->m_Group == kFakeOutsideGroup)
            return false;
        archer->m_Group = kFakeOutsideGroup;
    }
    // Uses constants only, so nothing of the member list is touched after the lock is gone.
    server.SendRecord(SFakeTeamMemberGroup(kFakeArcherMemberId, kFakeOutsideGroup));
    what = "Archer stays outside the hollow: moved into group " + std::to_string(kFakeOutsideGroup);
    return true;
}

// Returns a pointer into m_Mails, good only until a mail is added, as that may move the storage;
// use it under the lock and do not keep it. Null when no mail has the id.
SFakeMail* SFakeSocial::FindMail(uint32_t id)
{
    for (SFakeMail& m : m_Mails)
        if (m.m_Id == id)
            return &m;
    return nullptr;
}

// The client's take records (category 17) for the mail it opened last: sub-id 2 takes its money
// into the bag, sub-id 3 its first attachment into the bag.
bool SFakeSocial::AnswerTake(const SFakeRecord& rec, std::vector<SFakeBytes>& out, std::string& what)
{
    const std::vector<uint8_t>& in = rec.m_Inner;
    SFakeMail* mail = FindMail(m_OpenMail);
    // The sub-id is the second byte, so the length is checked before it is read.
    if (!mail || in.size() < 2)
        return false;
    // Each request must have its exact length, 2 bytes for money and 9 for an item; the item
    // request's further bytes are not read. A mail emptied of money fails the test, so it pays
    // once.
    if (in[1] == 2 && in.size() == 2 && mail->m_Money > 0) {
        const int32_t money = m_World.GetMoney() + mail->m_Money;
        m_World.SetMoney(money);
        // Written before the mail's money is cleared below, or it would report 0. With 100 in the
        // bag and 40 in the mail it tells of 40 taken and 140 held.
        what = "took " + std::to_string(mail->m_Money) + " money from mail " + std::to_string(mail->m_Id) +
               " into the bag (" + std::to_string(money) + ")";
        mail->m_Money = 0;
        out = {m_World.MoneyRecord(), SFakeMailMoneyTaken(mail->m_Id)};
        return true;
    }
    if (in[1] == 3 && in.size() == 9 && !mail->m_Items.empty()) {
        SFakeItem item = mail->m_Items.front();
        // Read before the item is handed to the bag, so the text can give both the number the mail
        // held and the count the item shows afterwards.
        const uint16_t count = item.m_Count;
        // If the bag does not take the item, the attachment is still in the mail, because it is
        // erased only after this; the client can ask again.
        if (!m_World.TakeIntoBag(item))
            return false;
        mail->m_Items.erase(mail->m_Items.begin());
        what = "took " + std::to_string(count) + " of item " + std::to_string(item.m_Genre) + "," +
               std::to_string(item.m_Detail) + "," + std::to_string(item.m_Particular) + "," +
               std::to_string(item.m_Level) + " from mail " + std::to_string(mail->m_Id) + " into bag cell " +
               std::to_string(item.m_Col) + " (item " + std::to_string(item.m_Id) + " x" + std::to_string(item.m_Count) +
               ")";
        out = {SFakeBagItem(item, 0), SFakeMailItemTaken(mail->m_Id)};
        return true;
    }
    return false;
}

std::vector<SFakeBytes> SFakeSocial::TeamRecords()
{
    // No team gives no record at all, so callers can append the result without a test of their
    // own.
    if (m_Members.empty())
        return {};
    return {SFakeTeamJoined(kFakeTeamId, 2, 1, m_Members)};
}

std::vector<SFakeBytes> SFakeSocial::MailRecords()
{
    // Without mails neither a count of zero nor an empty page is sent.
    if (m_Mails.empty())
        return {};
    // Counted afresh from the read flags each time, so there is no second counter to keep in step.
    int16_t unread = 0;
    for (const SFakeMail& m : m_Mails)
        unread = static_cast<int16_t>(unread + (m.m_Read ? 0 : 1));
    // The first page holds the newest six.
    std::vector<SFakeMail> page(m_Mails.rbegin(), m_Mails.rend());
    if (page.size() > 6)
        page.resize(6);
    return {SFakeNewMailCount(unread), SFakeMailList(0, static_cast<int16_t>(m_Mails.size()), page)};
}

// The month value is the month of the year (1..12) by the server's clock.
SFakeBytes SFakeSocial::MonthRecord(bool success)
{
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    // tm_mon counts from 0, so March, stored as 2, is sent as 3. success is true only in the
    // answer to a sign-in; at entry the same record just reports the state.
    return SFakeSignupMonth(static_cast<uint32_t>(local.tm_mon + 1), true, success, m_SignIns);
}
