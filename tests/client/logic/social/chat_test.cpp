// The chat module: send guards and the debug marker, the server's chat and notice messages with
// their script events, and the chat image table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/core/client_communication.h"
#include "client/core/client_core.h"
#include "client/core/logic_world.h"
#include "tests/support/local_player.h"
#include "client/logic/social/chat_mgr.h"
#include "client/logic/social/friend_mgr.h"
#include "client/logic/social/society_utility_mgr.h"
#include "tests/client/logic/npc/npc_test_util.h"
#include "tests/support/recording_connection.h"
#include "tests/support/test_logic_links.h"
#include "tests/support/world_login.h"

namespace {

// Records every chat and player event as "Name(arg,arg,...)".
const char* const kChatEventScript =
    "local function rec(name) return function(...) local a = {} for i = 1, select('#', ...) do\n"
    "  local v = select(i, ...) a[#a + 1] = type(v) == 'userdata' and 'obj' or tostring(v) end\n"
    "  LOG[#LOG + 1] = name .. '(' .. table.concat(a, ',') .. ')' end end\n"
    "OnChatEvent = {} OnPlayerEvent = {}\n"
    "for _, n in ipairs({'ShowMsgInChannel', 'BigSpeakerMsg', 'ShowLocalMsg', 'ShowMsgP2P', 'ShowNpcMsg',\n"
    "  'AddChannel', 'RmvChannel', 'PrivateTypingChg', 'OnRollMsg', 'ShowSysMsg', 'ChaterInfoChg'}) do\n"
    "  OnChatEvent[n] = rec(n) end\n"
    "for _, n in ipairs({'ErrorMessage', 'RuntimeMessage', 'MessageToPlayer', 'ShowBanner', 'AntiAddictionMsg',\n"
    "  'ActivityMsg'}) do OnPlayerEvent[n] = rec(n) end\n";

// Stands up the parts of the client that chat depends on: script tables that record events, a
// seconds clock, a friend list, a partner list and a local player named "Me". A test either calls
// a request method or passes raw bytes to Receive, which adds the two header bytes and hands the
// message to the chat manager. What the manager reports lands in the script's LOG, and TakeLog
// returns it joined by spaces and starts it afresh. Each expectation therefore covers only what
// happened since the previous TakeLog.
class ChatTest : public npctest::NpcFixture {
protected:
    void SetUp() override
    {
        npctest::NpcFixture::SetUp();
        // A fatal assertion in the base only leaves the base's own SetUp, so without this check
        // the code below would run on a half-built environment.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_Env->DoString(kChatEventScript));
        // The core only gives the seconds clock that the chat ban compares with.
        SSetClientCore(&m_Core);
        m_Core.RefreshSecondsClock();
        // The world is built without modules, so the fixture plugs in its own lists; the blocking
        // and partner tests look into the same two objects.
        m_World.m_pClientFriendMgr = &m_Friends;
        m_World.m_pClientSocietyUtiliyMgr = &m_Partners;
        ASSERT_TRUE(m_Chat.Init());
        m_Player.reset(new znvtest::LocalPlayer(7, "Me"));
        // Drops whatever Init and the player's creation logged, so that each test starts with an
        // empty log.
        TakeLog();
    }
    void TearDown() override
    {
        // The player goes while the base's environment still stands, and the global core pointer
        // is cleared because m_Core dies with the fixture.
        m_Player.reset();
        SSetClientCore(nullptr);
        npctest::NpcFixture::TearDown();
    }

    // A server message of category 114 with the sub-id and the bytes after it.
    void Receive(uint8_t subId, std::vector<uint8_t> body)
    {
        // Puts category and sub-id in front, so body offset 0 is message offset 2 and offsets in
        // the tests are two lower than in the message.
        body.insert(body.begin(), {114, subId});
        m_Chat.ProcessSvrMsg(body.data(), static_cast<uint32_t>(body.size()));
    }
    static void Put32(std::vector<uint8_t>& m, size_t at, uint32_t v)
    {
        // Lowest byte first: 0x01020304 is stored as 4, 3, 2, 1. The vector must already reach at
        // + 4, as nothing here grows it.
        for (int i = 0; i < 4; ++i)
            m[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    static void PutText(std::vector<uint8_t>& m, size_t at, const char* text)
    {
        // The terminating zero is not copied; the zero-filled vector supplies it, so a text must
        // be shorter than its field.
        std::memcpy(m.data() + at, text, std::strlen(text));
    }
    // A sub-id 5 channel line from `name` (the body without category and sub-id).
    static std::vector<uint8_t> ChannelLineBody(const char* name, uint32_t channel, uint32_t speakerKind,
                                                const char* text)
    {
        const size_t l = std::strlen(text);
        // The text starts at message offset 32 and one zero follows it, hence 33 + l: "hear me"
        // with 7 characters makes 40 bytes.
        std::vector<uint8_t> m(33 + l, 0);
        PutText(m, 2, name);
        // Two values share this byte, the low nibble first: 0x21 gives X 1 and Y 2.
        m[19] = 0x21;  // X 1, Y 2
        m[20] = 3;     // P
        m[21] = 4;     // R
        Put32(m, 22, channel);
        Put32(m, 26, speakerKind);
        m[30] = 5;  // U
        // The length is a single byte, so a line built here can hold at most 255 characters.
        m[31] = static_cast<uint8_t>(l);
        PutText(m, 32, text);
        // The fields above were placed at whole-message offsets; the two unused leading bytes go
        // because Receive adds the real header.
        m.erase(m.begin(), m.begin() + 2);
        return m;
    }

    SClientCore m_Core{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    SClientLogicWorld m_World{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    SClientFriendMgr m_Friends;
    SClientSocietyUtiliyMgr m_Partners;
    SClientChatMgr m_Chat;
    std::unique_ptr<znvtest::LocalPlayer> m_Player;
};

TEST_F(ChatTest, SendGuardsRefuseEmptyTooLongAndBannedLinesWithTheirNotices)
{
    const std::string line255(255, 'a'), line256(256, 'a');
    // 255 characters is the longest line accepted: it returns 1, while 256 characters return 0.
    EXPECT_EQ(1, m_Chat.ReqChatInRoom(2, line255.c_str()));
    EXPECT_EQ(1, m_Chat.ReqChatInRoom(2, "x"));
    EXPECT_EQ(0, m_Chat.ReqChatInRoom(2, line256.c_str()));
    EXPECT_EQ(0, m_Chat.ReqChatInRoom(2, ""));
    EXPECT_EQ(0, m_Chat.ReqPrivateChat("", "hello")) << "no name: refused without a notice";
    // The notices' texts are missing from this fixture's tables: an empty notice is none.
    EXPECT_EQ("", TakeLog()) << "two notices of error 3, without their texts";

    // The ban's end is an absolute time in seconds; 100 seconds ahead keeps it in force for the
    // rest of the test.
    m_Chat.SetChatBanEndTime(SUnixTimeStamp() + 100);
    const uint32_t last = m_Chat.GetLastSendTime();
    EXPECT_EQ(0, m_Chat.ReqChatInRoom(2, "banned"));
    EXPECT_EQ(0, m_Chat.ReqChatBySpeaker("banned"));
    EXPECT_EQ(last, m_Chat.GetLastSendTime()) << "a refused line does not count as sent";
    EXPECT_EQ("", TakeLog()) << "two notices of error 1, without their texts";
}

TEST_F(ChatTest, LinesGoOutAsChatRecords)
{
    RecordingConnection conn;
    SClientCommunication* comm = SGetClientCommunication();
    comm->SetConnection(&conn);
    // Reliable requests go out only in the game.
    znvtest::WorldLogin login;
    // The chat record at the end of the one record the request wrote (ensured records travel
    // wrapped in the request queue's head).
    const auto sent = [&](int32_t result) {
        EXPECT_EQ(1, result);
        std::vector<uint8_t> r = conn.m_Sent.empty() ? std::vector<uint8_t>() : conn.m_Sent.back();
        // Empties both the recorder and the request queue, so that the next call sees only the
        // record of its own request.
        conn.m_Sent.clear();
        comm->ClearRequests();
        // Skips the wrapper by looking for the first byte 15, which opens a chat record. This
        // needs a wrapper without a 15 of its own; if none is found the result is empty and the
        // size checks fail.
        const auto at = std::find(r.begin(), r.end(), uint8_t(15));
        return std::vector<uint8_t>(at, r.end());
    };
    const std::string line255(255, 'a');
    const std::vector<uint8_t> room = sent(m_Chat.ReqChatInRoom(0x01020304u, line255.c_str()));
    // The seven extra bytes are the 15, the kind, four bytes of channel id and the terminating
    // zero: 255 + 7 = 262.
    ASSERT_EQ(255u + 7u, room.size());
    EXPECT_EQ((std::vector<uint8_t>{15, 0, 4, 3, 2, 1, 'a'}), std::vector<uint8_t>(room.begin(), room.begin() + 7));
    EXPECT_EQ(0, room.back());

    const std::vector<uint8_t> p2p = sent(m_Chat.ReqPrivateChat("AVeryLongPlayerNameIndeed", "hi"));
    // Kind 1 has a name field of 17 bytes at offset 2 and the text at 19: 2 + 17 + "hi" with its
    // zero = 22. The 25-character name is cut to 16 so that its zero still fits.
    ASSERT_EQ(2u + 20u, p2p.size());
    EXPECT_EQ(1, p2p[1]);
    EXPECT_EQ("AVeryLongPlayerN", std::string(reinterpret_cast<const char*>(&p2p[2])));
    EXPECT_EQ("hi", std::string(reinterpret_cast<const char*>(&p2p[19])));

    const std::vector<uint8_t> typing = sent(m_Chat.ChgPrivateTyping(1, "Ann"));
    // Same layout as a private line up to the name, then one byte for the typing state: 2 + 17 + 1
    // = 20.
    ASSERT_EQ(20u, typing.size());
    EXPECT_EQ(2, typing[1]);
    EXPECT_EQ(1, typing[19]);
    // The connection is a local of this test, so the communication object must let go of it before
    // it is destroyed.
    comm->SetConnection(nullptr);
}

TEST_F(ChatTest, TheDebugMarkerRunsScriptOnlyForGameMastersOnChannelOne)
{
    // The whole line is valid Lua: the marker sits behind "--", so only the assignment has an
    // effect when the line is run.
    const char* line = "DebugRan = 1 -- QXTu";
    EXPECT_EQ(1, m_Chat.ReqChatInRoom(1, line)) << "not a game master: plain chat";
    (*m_Player)->SetGMFlag(1);
    EXPECT_EQ(1, m_Chat.ReqChatInRoom(2, line)) << "another channel: plain chat";
    // Starts from nil, so that the last assert holds only if the banned request below really ran
    // the line.
    ASSERT_TRUE(m_Env->DoString("DebugRan = nil"));
    m_Chat.SetChatBanEndTime(SUnixTimeStamp() + 100);
    EXPECT_EQ(0, m_Chat.ReqChatInRoom(1, line)) << "runs even while banned, and sends nothing";
    ASSERT_TRUE(m_Env->DoString("assert(DebugRan == 1)"));
}

TEST_F(ChatTest, ChannelLinesBlockedSendersBubblesAndTheBigSpeaker)
{
    // Speaker kind 2 turns one message into two events, the big speaker first and then the
    // ordinary channel line. The second search begins with a space because TakeLog joins events
    // with one, and it stops at a comma because more arguments follow.
    Receive(5, ChannelLineBody("Bob", 8, 2, "hear me"));
    const std::string speaker = TakeLog();
    EXPECT_EQ(0u, speaker.find("BigSpeakerMsg(Bob,1,hear me,2,4)")) << speaker;
    EXPECT_NE(std::string::npos, speaker.find(" ShowMsgInChannel(Bob,1,hear me,8,2,3,")) << speaker;

    // A character named Bob stands near: channel 3 shows his bubble even though he is blocked.
    SGetLiveNpc(Spawn())->SetName("Bob");
    // Clears anything the spawn and the naming logged, so that the exact comparison below sees
    // only the bubble.
    TakeLog();
    int32_t existed = 0;
    ASSERT_EQ(0, m_Friends.AddFriend("Bob", SPlayerFriends::GROUP_BLOCKED, &existed, nullptr));
    Receive(5, ChannelLineBody("Bob", 3, 0, "psst"));
    EXPECT_EQ("ShowLocalMsg(obj,psst)", TakeLog());
    // The block does not reach channel 4: the same blocked name still produces a channel line
    // there.
    Receive(5, ChannelLineBody("Bob", 4, 0, "open"));
    EXPECT_EQ(0u, TakeLog().find("ShowMsgInChannel(Bob,1,open,4,"));
}

TEST_F(ChatTest, NoticesFormatTheirStringsAndRouteByKind)
{
    // No string resource: every format text is empty and formatted notices are dropped.
    std::vector<uint8_t> m(18, 0);
    Receive(0, m);
    EXPECT_EQ("", TakeLog());

    // Plain notice: tagB 9, tagA 8, d 7, kind 1.
    std::vector<uint8_t> plain = {9, 8, 7, 1, 'h', 'i', 0};
    // The kind byte picks the event. Kind 1 passes the text and d to RuntimeMessage, with a 2000
    // that the message does not carry; kind 4 passes the text and both tags in message order.
    Receive(1, plain);
    EXPECT_EQ("RuntimeMessage(hi,2000,7)", TakeLog());
    plain[3] = 4;
    Receive(1, plain);
    EXPECT_EQ("ShowSysMsg(hi,9,8)", TakeLog());
    plain[3] = 3;
    Receive(1, plain);
    EXPECT_EQ("", TakeLog()) << "kind 3 has no event";

    // The direct call returns the text it was given. Its next-to-last argument is the kind: 2
    // sends the line to the named player's event, with the name moved in front of the text.
    EXPECT_STREQ("x", m_Chat.ShowSysMsg("x", 0, 0, "Ann", 5, 2, 6));
    EXPECT_EQ("MessageToPlayer(Ann,x,5,6)", TakeLog());
    m_Chat.ShowSysMsg("", 0, 0, "", 5, 1, 0);
    m_Chat.ShowSysMsg("", 0, 0, "", 0, 0, 0);
    EXPECT_EQ("ErrorMessage()", TakeLog()) << "an empty runtime message is dropped, an error is not";
}

TEST_F(ChatTest, BannerCountPrivateLinesAndShortMessages)
{
    std::vector<uint8_t> banner(16, 0);  // count 0 at offset 13 of the message
    Receive(7, banner);
    EXPECT_EQ("ShowBanner(,0,0,1)", TakeLog()) << "count 0 reports 1";

    // An incoming private line touches the partner first.
    std::vector<uint8_t> p(31, 0);
    // The name field fills the first 17 bytes and the text starts at 28, so 31 bytes leave one
    // zero after "yo".
    PutText(p, 0, "Zed");
    p[17] = 0x21;
    p[19] = 0x13;  // F 3, D 1
    Put32(p, 24, 0xFFFFFFFFu);
    PutText(p, 28, "yo");
    Receive(6, p);
    // "Me" is the local player's name, and 0x13 is split low nibble first into 3 and 1.
    EXPECT_EQ(0u, TakeLog().find("ShowMsgP2P(Zed,Me,2,yo,3,1,"));
    ASSERT_EQ(1u, m_Partners.GetPartners().size());
    EXPECT_EQ("Zed", m_Partners.GetPartners().front().Name);

    // Truncated messages and unknown sub-ids are dropped.
    for (uint8_t sub = 0; sub < 14; ++sub)
        Receive(sub, {});
    // Sub-id 3 with a body that ends right after the 200 leaves no event either; the single
    // OnRollMsg comes from the empty messages of the loop.
    Receive(3, {1, 0, 0, 0, 200});
    EXPECT_EQ("OnRollMsg()", TakeLog()) << "only the roll has no fixed part";
}

TEST_F(ChatTest, ChannelsAndTheChatImageTable)
{
    m_Chat.AddDefaultChannels();
    EXPECT_EQ("AddChannel(3,) AddChannel(2,)", TakeLog());
    (*m_Player)->SetGMFlag(1);
    // A second call announces channels 3 and 2 again before the game master's channel 1, so
    // earlier announcements are not filtered out.
    m_Chat.AddDefaultChannels();
    EXPECT_EQ("AddChannel(3,) AddChannel(2,) AddChannel(1,)", TakeLog());
    m_Chat.RmvLeagueChannel();
    EXPECT_EQ("RmvChannel(7)", TakeLog());

    const std::string path = m_Dir / "chatimage.txt";
    znvtest::WriteFile(path, "chat_face_id\tchat_face_image\r\n0\t0\r\n1\tsmile\r\n2\twink\r\n");
    STabConfigCreator& creator = SGetChatImageSetCreator();
    // The creator is shared by the whole process, so its path is kept here and put back once the
    // config has been made.
    const std::string old = creator.GetPath();
    creator.SetFilePath(path.c_str());
    ILogicCfg* cfg = creator.CreateCfg();
    // Restoring the path before loading is fine because the config took its path in CreateCfg: the
    // load below still reads the temporary file.
    creator.SetFilePath(old.c_str());
    ASSERT_NE(cfg, nullptr);
    cfg->Preload();
    ASSERT_TRUE(cfg->Load(nullptr));
    SChatImageSet* images = dynamic_cast<SChatImageSet*>(cfg);
    ASSERT_NE(images, nullptr);
    // The table has three rows, but row 0 does not count as an image. Valid ids are 1 and 2, and
    // asking for 0 gives an empty text although its cell holds "0".
    EXPECT_EQ(2, images->GetImageNum());
    EXPECT_STREQ("wink", images->GetImage(2));
    EXPECT_STREQ("", images->GetImage(0));
    EXPECT_FALSE(images->IsValidImage(0));
    EXPECT_FALSE(images->IsValidImage(3));
    // The test owns the config that CreateCfg returned and has to release it.
    cfg->Release();
}

}  // namespace
