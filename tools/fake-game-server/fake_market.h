// The fake server's market: the auction house's page with one lot and bids on it, the item mall's
// wares, their purchase and its price lists, the game masters' answers to the role's questions and
// the pages of them, and the VIP card's direct task and the free transfer.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "tools/fake-game-server/fake_game_server.h"
#include "tools/fake-game-server/fake_world.h"

// The scripts' auction calls: "AucSrch" (page 'u') and "AucBid" (line of the page 'u', price 'i').
// The page holds one lot: two healing herbs of the Trader, bid up from kFakeLotBid, bought out at
// kFakeLotBuyout, five hours left.
constexpr uint32_t kFakeLotId = 301;
constexpr int32_t kFakeLotBid = 30, kFakeLotBuyout = 50, kFakeLotSeconds = 5 * 3600;
// "AucReqSrch" (page 'u') answers with a page of one wanted item: the Guide's wish for iron ore
// (item 2,1,0,1) at kFakeWantedPrice, two days left.
constexpr uint32_t kFakeWantedId = 401;
constexpr int32_t kFakeWantedPrice = 12;
// The item mall's first ware (answering "IBSpSrch"): a bundle of healing herbs at kFakeWarePrice;
// "IBBuy" of a ware is answered by the script call kFakeS2CMallAnswer with result 0 (bought), of
// anything else with kFakeMallSoldOut.
constexpr uint32_t kFakeWareId = 9001;
constexpr int16_t kFakeWarePrice = 20;
// Beside it the mall sells a hood to wear (item 0,1,1,1), at kFakeHoodCut percent of its price.
constexpr uint32_t kFakeHoodWareId = 9002;
constexpr int16_t kFakeHoodPrice = 30;
constexpr uint8_t kFakeHoodCut = 80;
constexpr uint32_t kFakeS2CMallAnswer = 21;
// After them the mall's goods of the day, each of healing herbs: lantern oil given free (tag 3), a
// fair ribbon sold for kFakeRibbonSeconds only, and the Guide's tea, kFakeTeaPerRole to a role.
constexpr uint32_t kFakeOilWareId = 9003, kFakeRibbonWareId = 9004, kFakeTeaWareId = 9005;
constexpr int32_t kFakeRibbonSeconds = 86400;
constexpr uint16_t kFakeTeaPerRole = 2;
// A search ("IBSpSrch") whose second number is kFakeMoneyPrices asks the mall's price list for money
// (sub-id 1, kFakeMoneyOffers offers), kFakeCreditPrices the one for the mall's currency (sub-id 2,
// kFakeCreditOffers offers).
constexpr int32_t kFakeMoneyPrices = 1, kFakeCreditPrices = 2;
constexpr size_t kFakeMoneyOffers = 3, kFakeCreditOffers = 2;
constexpr int32_t kFakeMallSoldOut = 3;
// A question to the game masters ("ReqCmtQue", kind 'u', text 's') is answered at once with
// kFakeGmAnswer, numbered from 1; "ReqGetQue" (page 'u') sends that page of the questions asked,
// the newest first, ten to a page; "ReqAssess" (question 'u', rating 'i') keeps the player's
// rating of an answer and thanks for it by a notice. The role asked kFakeGmEarlier questions on
// earlier days (ids from kFakeGmEarlierId), more than a page holds.
constexpr const char* kFakeGmAnswer = "South of the meadow.";
constexpr const char* kFakeGmThanks = "The game masters thank you for your rating";
constexpr uint32_t kFakeGmPageSize = 10, kFakeGmEarlier = 11, kFakeGmEarlierId = 101;
constexpr const char* kFakeGmEarlierAnswer = "Answered on an earlier day.";
// "ReqLgInfo" (no values) is answered by the player's league and its bulletin; "ReqLgMem" (no
// values) by its one page of members: the role, Wren and the Archer, who are online, and Bram, who
// is not.
constexpr const char* kFakeLeagueBulletin = "Gather at the camp fire at dusk";
constexpr int kFakeLeagueMembers = 4, kFakeLeagueOnline = 3;
// The player attribute whose bit 2 lets the role take a VIP card's task directly ("VCardRcvT",
// task 'u'), sent with every entry; the one task taken so is the camp fire (task 3), which the role
// then holds.
constexpr uint8_t kFakeAttrNewrole = 2;
constexpr int32_t kFakeVCardFlags = 2;
constexpr uint32_t kFakeVCardTask = 3;

// Thread rule: every operation may be called from any thread.
class SFakeMarket {
public:
    explicit SFakeMarket(SFakeWorld& world);

    // Answers one of the calls above, and "ReqFreeTrans" (four 'i'); true (with one line of what
    // it did in what) when it sent anything.
    bool Answer(SFakeGameServer& server, const SFakeRecord& rec, std::string& what);
    // What goes with every entry into the game: the VIP card's flags and the count of the
    // questions asked.
    std::vector<SFakeBytes> EntryRecords();

private:
    SFakeBytes Page();

    SFakeWorld& m_World;
    std::mutex m_Mutex;  // guards everything below
    int32_t m_Bid = kFakeLotBid;
    bool m_RoleBids = false;
    std::vector<SFakeQuestion> m_Questions;  // the newest first
    uint32_t m_Asked = 0;                    // questions asked since the server started
};
