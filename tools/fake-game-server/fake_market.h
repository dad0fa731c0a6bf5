// The fake server's market: the auction house's page with one lot and bids on it, the item mall's
// one ware and its purchase, the game masters' answers to the role's questions, and the VIP card's
// direct task and the free transfer.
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
// The item mall's one ware (answering "IBSpSrch"): a bundle of healing herbs at kFakeWarePrice;
// "IBBuy" of it is answered by the script call kFakeS2CMallAnswer with result 0 (bought), of
// anything else with kFakeMallSoldOut.
constexpr uint32_t kFakeWareId = 9001;
constexpr int16_t kFakeWarePrice = 20;
constexpr uint32_t kFakeS2CMallAnswer = 21;
constexpr int32_t kFakeMallSoldOut = 3;
// A question to the game masters ("ReqCmtQue", kind 'u', text 's') is answered at once with
// kFakeGmAnswer; "ReqGetQue" (page 'u') sends the questions asked so far; "ReqAssess" (question
// 'u', rating 'i') keeps the player's rating of an answer and thanks for it by a notice.
constexpr const char* kFakeGmAnswer = "South of the meadow.";
constexpr const char* kFakeGmThanks = "The game masters thank you for your rating";
// "ReqLgInfo" (no values) is answered by the player's league and its bulletin.
constexpr const char* kFakeLeagueBulletin = "Gather at the camp fire at dusk";
// The player attribute whose bit 2 lets the role take a VIP card's task directly ("VCardRcvT",
// task 'u'), sent with every entry; the one task taken so is the camp fire (task 3), which the role
// then holds.
constexpr uint8_t kFakeAttrNewrole = 2;
constexpr int32_t kFakeVCardFlags = 2;
constexpr uint32_t kFakeVCardTask = 3;

// Thread rule: every operation may be called from any thread.
class SFakeMarket {
public:
    explicit SFakeMarket(SFakeWorld& world) : m_World(world) {}

    // Answers one of the calls above, and "ReqFreeTrans" (four 'i'); true (with one line of what
    // it did in what) when it sent anything.
    bool Answer(SFakeGameServer& server, const SFakeRecord& rec, std::string& what);
    // What goes with every entry into the game.
    std::vector<SFakeBytes> EntryRecords();

private:
    SFakeBytes Page();

    SFakeWorld& m_World;
    std::mutex m_Mutex;  // guards everything below
    int32_t m_Bid = kFakeLotBid;
    bool m_RoleBids = false;
    std::vector<SFakeQuestion> m_Questions;  // the newest first
};
