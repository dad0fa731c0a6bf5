// The fake server's market answers.
#include "tools/fake-game-server/fake_market.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace {

// A number value as the decoder writes it ("u:N" or "i:N"); false for anything else.
bool ArgValue(const SFakeRecord& rec, size_t index, int64_t& value)
{
    // At least one character has to follow the tag and the colon. value is left untouched on
    // failure.
    if (index >= rec.m_Args.size() || rec.m_Args[index].size() < 3 || rec.m_Args[index][1] != ':' ||
        (rec.m_Args[index][0] != 'u' && rec.m_Args[index][0] != 'i'))
        return false;
    // Parsed in 64 bits, so both the whole unsigned range of "u:" and the negative numbers of "i:"
    // fit.
    value = std::strtoll(rec.m_Args[index].c_str() + 2, nullptr, 10);
    return true;
}

// A missing argument and one that is not a string both give an empty text.
std::string ArgText(const SFakeRecord& rec, size_t index)
{
    return index < rec.m_Args.size() && rec.m_Args[index].compare(0, 2, "s:") == 0 ? rec.m_Args[index].substr(2) : "";
}

// A call whose arguments did not decode to the end matches no name here, so it goes unanswered.
bool IsCall(const SFakeRecord& rec, const char* name)
{
    return rec.m_IsNamedCall && rec.m_ArgsOk && rec.m_NameCrc == SFakeGameServer::NameCrc(name);
}

SFakeWare Ware()
{
    SFakeWare w;
    w.m_SellId = kFakeWareId;
    w.m_Name = "Herb bundle";
    w.m_Template[0] = 1;
    w.m_Template[1] = 1;
    w.m_Template[3] = 1;
    w.m_Count = 5;
    w.m_Price = kFakeWarePrice;
    return w;
}

SFakeWare Hood()
{
    SFakeWare w;
    w.m_SellId = kFakeHoodWareId;
    w.m_Name = "Meadow hood";
    w.m_Template[1] = 1;
    w.m_Template[2] = 1;
    w.m_Template[3] = 1;
    w.m_Cut = kFakeHoodCut;
    w.m_Price = kFakeHoodPrice;
    return w;
}

// The goods of the day, healing herbs under other names.
SFakeWare DayWare(uint32_t id, const char* name)
{
    SFakeWare w;
    w.m_SellId = id;
    w.m_Name = name;
    w.m_Template[0] = 1;
    w.m_Template[1] = 1;
    w.m_Template[3] = 1;
    w.m_Price = kFakeWarePrice;
    return w;
}

// Built afresh for each request, so changing a returned ware has no effect on later answers.
std::vector<SFakeWare> MallGoods()
{
    SFakeWare oil = DayWare(kFakeOilWareId, "Lantern oil");
    oil.m_Tag = 3;
    SFakeWare ribbon = DayWare(kFakeRibbonWareId, "Fair ribbon");
    ribbon.m_TimeLimit = kFakeRibbonSeconds;
    SFakeWare tea = DayWare(kFakeTeaWareId, "Guide's tea");
    tea.m_PersonalLimit = kFakeTeaPerRole;
    return {Ware(), Hood(), oil, ribbon, tea};
}

}  // namespace

SFakeMarket::SFakeMarket(SFakeWorld& world) : m_World(world)
{
    // Counts down, so the highest number goes in first and the list is newest first, as Answer
    // keeps it. With 3 earlier questions i runs 2, 1, 0: the test compares before it subtracts, so
    // the unsigned counter is never used after wrapping.
    for (uint32_t i = kFakeGmEarlier; i-- > 0;) {
        SFakeQuestion q;
        q.m_Id = kFakeGmEarlierId + i;
        q.m_Question = "Earlier question " + std::to_string(i + 1);
        q.m_Answer = kFakeGmEarlierAnswer;
        m_Questions.push_back(q);
    }
}

// The caller holds m_Mutex, since the standing bid and whether the role bids are read here. The
// rest of the lot is fixed.
SFakeBytes SFakeMarket::Page()
{
    SFakeLot lot;
    lot.m_Id = kFakeLotId;
    lot.m_Seller = "Trader";
    lot.m_Item.m_Genre = 1;
    lot.m_Item.m_Detail = 1;
    lot.m_Item.m_Level = 1;
    lot.m_Item.m_Count = 2;
    lot.m_Bid = m_Bid;
    lot.m_Buyout = kFakeLotBuyout;
    lot.m_SecondsLeft = kFakeLotSeconds;
    return SFakeAuctionPage(0, 1, m_RoleBids ? 1 : 0, {lot});
}

// Tries the calls in turn; a known name with unfit arguments falls through to the later tests and
// in the end to false. What the role did before (its bid, its questions) shapes later answers.
bool SFakeMarket::Answer(SFakeGameServer& server, const SFakeRecord& rec, std::string& what)
{
    int64_t a = 0, b = 0;
    // Held while the answers are sent, so the server's m_SendMutex is taken inside it. Code
    // holding that lock must not call in here.
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (IsCall(rec, "AucSrch")) {
        server.SendRecord(Page());
        what = "the auction's page: lot " + std::to_string(kFakeLotId) + " at " + std::to_string(m_Bid);
        return true;
    }
    if (IsCall(rec, "AucReqSrch")) {
        SFakeWanted wish;
        wish.m_Id = kFakeWantedId;
        wish.m_Owner = "Guide";
        wish.m_Template = "2,1,0,1";
        wish.m_SecondsLeft = 2 * 86400;
        wish.m_Price = kFakeWantedPrice;
        server.SendRecord(SFakeWantedPage(0, 1, {wish}));
        what = "the auction's wanted page: item " + std::to_string(kFakeWantedId) + " for " +
               std::to_string(kFakeWantedPrice);
        return true;
    }
    if (IsCall(rec, "AucBid") && ArgValue(rec, 0, a) && ArgValue(rec, 1, b)) {
        // A bid on the page's one line above the standing one and within the buyout stands.
        if (a == 0 && b > m_Bid && b <= kFakeLotBuyout) {
            // The next bid has to beat this one: after a bid of b, the same b again is refused.
            m_Bid = static_cast<int32_t>(b);
            m_RoleBids = true;
            what = "the role bid " + std::to_string(b) + " on lot " + std::to_string(kFakeLotId);
        } else {
            what = "refused the bid of " + std::to_string(b) + " on line " + std::to_string(a);
        }
        // Sent after a refusal too, so the client sees the bid that really stands.
        server.SendRecord(Page());
        return true;
    }
    // Has to come before the plain IBSpSrch test below, which would otherwise take the price list
    // requests and answer them with the goods.
    if (IsCall(rec, "IBSpSrch") && ArgValue(rec, 1, b) && (b == kFakeMoneyPrices || b == kFakeCreditPrices)) {
        const bool money = b == kFakeMoneyPrices;
        std::vector<SFakeMallPrice> offers;
        for (size_t i = 0; i < (money ? kFakeMoneyOffers : kFakeCreditOffers); ++i) {
            SFakeMallPrice o;
            // Ids count up from a base of each list's own, so the two lists share none while they
            // stay below 100 offers. The second money offer is id 9102 with money 200 and price
            // 20; the second of the other list is id 9202 with money 400 and price 20.
            o.m_SellId = static_cast<uint32_t>((money ? 9101 : 9201) + i);
            o.m_Money = static_cast<uint32_t>(100 * (i + 1) * (money ? 1 : 2));
            o.m_IbPrice = static_cast<int32_t>(10 * (i + 1));
            // Only the first offer is marked as the role's own.
            o.m_IsSelf = i == 0;
            offers.push_back(o);
        }
        server.SendRecord(SFakeMallPrices(money ? 1 : 2, offers));
        what = std::string("the mall's price list for ") + (money ? "money: " : "its currency: ") +
               std::to_string(offers.size()) + " offers";
        return true;
    }
    if (IsCall(rec, "IBSpSrch")) {
        server.SendRecord(SFakeMallGoods(1, MallGoods()));
        what = "the mall's goods: ware " + std::to_string(kFakeWareId) + " at " + std::to_string(kFakeWarePrice) +
               ", ware " + std::to_string(kFakeHoodWareId) + " at " + std::to_string(kFakeHoodPrice) +
               "; of the day ware " + std::to_string(kFakeOilWareId) + " free, ware " +
               std::to_string(kFakeRibbonWareId) + " for " + std::to_string(kFakeRibbonSeconds) + " s, ware " +
               std::to_string(kFakeTeaWareId) + " " + std::to_string(kFakeTeaPerRole) + " to a role";
        return true;
    }
    if (IsCall(rec, "IBBuy") && ArgValue(rec, 0, a)) {
        // Only these two ids sell. The answer is a single code, 0 or kFakeMallSoldOut, and no
        // stock is counted, so a ware can be bought again and again.
        const bool known = a == kFakeWareId || a == kFakeHoodWareId;
        server.SendRecord(SFakeScriptCall(kFakeS2CMallAnswer, {known ? 0 : kFakeMallSoldOut}));
        what = known ? "sold ware " + std::to_string(a) + " to the role" : "no ware " + std::to_string(a);
        return true;
    }
    if (IsCall(rec, "ReqCmtQue") && ArgValue(rec, 0, a)) {
        SFakeQuestion q;
        // Raised before use, so each new question gets an id of its own by which ReqAssess finds
        // it.
        q.m_Id = ++m_Asked;
        q.m_Kind = static_cast<uint32_t>(a);
        q.m_Question = ArgText(rec, 1);
        q.m_Answer = kFakeGmAnswer;
        // In front, to keep the newest first for the pages of ReqGetQue.
        m_Questions.insert(m_Questions.begin(), q);
        // Carries the count of all questions but only the new one itself.
        server.SendRecord(SFakeGmQuestions(static_cast<int16_t>(m_Questions.size()), {q}));
        what = "the game masters answered question " + std::to_string(q.m_Id) + ": " + q.m_Question;
        return true;
    }
    if (IsCall(rec, "ReqAssess") && ArgValue(rec, 0, a)) {
        int64_t rating = 0;
        const auto q = std::find_if(m_Questions.begin(), m_Questions.end(),
                                    [&](const SFakeQuestion& x) { return static_cast<int64_t>(x.m_Id) == a; });
        // An unknown question or a rating outside 0 to 3 counts as unanswered, and nothing is
        // changed.
        if (q == m_Questions.end() || !ArgValue(rec, 1, rating) || rating < 0 || rating > 3)
            return false;
        // Changed in the kept list, so later pages show the rating.
        q->m_Rating = static_cast<uint8_t>(rating);
        server.SendRecord(SFakeNotice(kFakeGmThanks));
        what = "question " + std::to_string(a) + " rated " + std::to_string(rating);
        return true;
    }
    if (IsCall(rec, "ReqGetQue") && ArgValue(rec, 0, a)) {
        // A page past the last comes back empty, as the count of all tells the client.
        const size_t first = a >= 0 && static_cast<uint64_t>(a) <= m_Questions.size() / kFakeGmPageSize
                                 ? std::min(m_Questions.size(), static_cast<size_t>(a) * kFakeGmPageSize)
                                 : m_Questions.size();
        // Cuts the last page short: in that example page 1 ends at 7 rather than 10 and holds two
        // questions.
        const size_t end = std::min(m_Questions.size(), first + kFakeGmPageSize);
        const std::vector<SFakeQuestion> page(m_Questions.begin() + static_cast<std::ptrdiff_t>(first),
                                              m_Questions.begin() + static_cast<std::ptrdiff_t>(end));
        server.SendRecord(SFakeGmQuestions(static_cast<int16_t>(m_Questions.size()), page, static_cast<int16_t>(a)));
        what = "sent page " + std::to_string(a) + " of the questions asked: " + std::to_string(page.size()) + " of " +
               std::to_string(m_Questions.size());
        return true;
    }
    if (IsCall(rec, "ReqLgInfo")) {
        // Two records, the information first and the bulletin behind it.
        server.SendRecord(SFakeLeagueInfo());
        server.SendRecord(SFakeLeagueBulletin(kFakeLeagueBulletin));
        what = std::string("the league's information and its bulletin: ") + kFakeLeagueBulletin;
        return true;
    }
    if (IsCall(rec, "ReqLgMem")) {
        std::vector<SFakeLeagueMember> members(kFakeLeagueMembers);
        // The first entry only fills the place: the loop puts the role's own name there. The list
        // has to grow along with kFakeLeagueMembers.
        const char* const names[kFakeLeagueMembers] = {"", "Wren", "Archer", "Bram"};
        for (int i = 0; i < kFakeLeagueMembers; ++i) {
            members[static_cast<size_t>(i)].m_Name = i == 0 ? m_World.GetRole() : names[i];
            // A last time of 0 stands for a member who is online; the others share one fixed time,
            // so every run gives the same list.
            members[static_cast<size_t>(i)].m_LastOnline = i < kFakeLeagueOnline ? 0 : 1700000000u;
        }
        server.SendRecord(SFakeLeagueMembers(0, 1, members));
        what = "the league's members: " + std::to_string(kFakeLeagueMembers) + ", " +
               std::to_string(kFakeLeagueOnline) + " online";
        return true;
    }
    if (IsCall(rec, "VCardRcvT") && ArgValue(rec, 0, a)) {
        const bool taken = a == kFakeVCardTask;
        if (taken) {
            // The world gets the task before the client is told, so a request the client sends in
            // reply already finds it there.
            m_World.AddTask(kFakeVCardTask);
            server.SendRecord(SFakeTaskAdded(kFakeVCardTask));
        }
        // The notice goes out in both cases, behind the task record when there is one; a refused
        // task is answered too.
        server.SendRecord(SFakeNotice(taken ? "Your VIP card brings you the camp fire's task" : "No such task"));
        what = (taken ? "gave the role task " : "refused task ") + std::to_string(a) + " by its VIP card";
        return true;
    }
    if (IsCall(rec, "ReqFreeTrans") && ArgValue(rec, 0, a)) {
        // Any number is accepted as the target. Only the notice is sent, and nothing is changed in
        // m_World.
        server.SendRecord(SFakeNotice("Your league transfer is free this time"));
        what = "a free transfer to " + std::to_string(a);
        return true;
    }
    return false;
}

// Returns the records without sending them, so the caller decides when they go out. The count is
// taken at the time of the call, so questions asked earlier in this server's run are in it.
std::vector<SFakeBytes> SFakeMarket::EntryRecords()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // How many questions the role asked, without any of them: the pages come when asked for.
    return {SFakePlayerAttr(kFakeAttrNewrole, kFakeVCardFlags),
            SFakeGmQuestions(static_cast<int16_t>(m_Questions.size()), {})};
}
