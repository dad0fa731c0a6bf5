// The chat message store driven by the UI manager's update, with script callbacks recorded in Lua.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/gameui/ui_manager_test_util.h"
#include "ui/gameui/chat_msg_center.h"
#include "ui/gameui/widgets/edit_box.h"
#include "ui/gameui/widgets/lable.h"
#include "zgui/window_manager.h"

namespace uimgr_test {

// Each test queues messages on the single chat store, steps the UI manager with Update and reads
// what the store told the scripts. Two Lua callbacks append to the global ChatLog, 'P:' plus the
// key once messages are laid out and 'S:' plus the value for a search match, and Drain hands those
// lines back and empties the log. One Update handles one batch, so the number of Update calls
// before a Drain is part of what each test checks.
class ChatStoreTest : public UiManagerFixture {
protected:
    void SetUp() override
    {
        UiManagerFixture::SetUp();
        StartLikeShell();
        // Needs the manager running, so it comes after the base SetUp and StartLikeShell. Both
        // callbacks look ChatLog up by its global name at each call, which is why Drain can swap
        // in a new table without registering them again.
        m_pMgr->ExecuteScriptString("ChatLog = {}\n"
                                    "OnChatEvent = { ParseFinished = function(k) ChatLog[#ChatLog + 1] = 'P:' .. k end,"
                                    " SearchOut = function(v) ChatLog[#ChatLog + 1] = 'S:' .. v end }");
        // The store is reached through one shared instance, so history or search entries left by
        // an earlier test could otherwise be counted in this one.
        SUIChatMsgCenter::Instance().ClearCachedMsg();
        SUIChatMsgCenter::Instance().ClearSearchMsg();
    }
    ZGUI::SLable* NewLable(const std::string& name)
    {
        auto* l = static_cast<ZGUI::SLable*>(ZGUI::WindowManager::getSingleton().createWindow("ZGUI/Lable", name));
        // The tests read results through GetLayout, so the label is switched to layout text before
        // any message reaches it.
        l->UseLayout(true);
        ZGUI::System::getSingleton().getGUISheet()->addChildWindow(l);
        return l;
    }
    ZGUI::SEditBox* NewBox()
    {
        auto* b = static_cast<ZGUI::SEditBox*>(
            ZGUI::WindowManager::getSingleton().createWindow("ZGUI/LayoutEditBox", "ChatInput"));
        ZGUI::System::getSingleton().getGUISheet()->addChildWindow(b);
        b->setProperty("EditUseLayout", "True");
        return b;
    }
    // The log lines since the last call.
    std::vector<std::string> Drain()
    {
        std::vector<std::string> out;
        lua_State* L = m_Root.Lua();
        lua_getglobal(L, "ChatLog");
        // Lua arrays start at 1 and the log has no gaps, so the first nil marks its end. Each
        // value is popped before the next read, keeping the table at index -1.
        for (int i = 1;; ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            out.push_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        // Pops the table itself, leaving the Lua stack as it was found.
        lua_pop(L, 1);
        m_pMgr->ExecuteScriptString("ChatLog = {}");
        return out;
    }
    void Update() { m_pMgr->Update(0.033f); }
};

TEST_F(ChatStoreTest, LabelsAreLaidOutFiveAnUpdateAndEachKeyReportedOncePerBatch)
{
    SUIChatMsgCenter& c = SUIChatMsgCenter::Instance();
    std::vector<ZGUI::SLable*> labels;
    for (int i = 0; i < 12; ++i) {
        labels.push_back(NewLable("chat" + std::to_string(i)));
        c.AddChatMsg(labels.back(), "<Layout><Seg><E t=text>hi</E></Seg></Layout>", i < 3 || i > 7 ? "A" : "B");
    }
    Update();
    // Labels 0 to 4 carry the keys A, A, A, B, B: five messages but two reports.
    EXPECT_EQ(Drain(), (std::vector<std::string>{"P:A", "P:B"}));
    // Label 4 is the last of the first five and holds the two characters of "hi"; label 5 waits
    // for the next update.
    EXPECT_EQ(labels[4]->GetLayout()->GetLength(), 2u);
    EXPECT_EQ(labels[5]->GetLayout()->GetLength(), 0u);
    Update();
    // Labels 5 to 9 carry B, B, B, A, A, yet A is still reported first: the reports don't follow
    // queue order.
    EXPECT_EQ(Drain(), (std::vector<std::string>{"P:A", "P:B"}));
    Update();
    EXPECT_EQ(Drain(), (std::vector<std::string>{"P:A"}));
    Update();
    EXPECT_TRUE(Drain().empty());

    c.AddBubbleMsg(labels[0], "x", 77);
    Update();
    // A bubble message has no key of its own, so its report carries an empty one; its number ends
    // up as the label's window ID.
    EXPECT_EQ(Drain(), (std::vector<std::string>{"P:"}));
    EXPECT_EQ(labels[0]->getID(), 77u);

    // A key with a quote is one Lua string argument, never script.
    c.AddChatMsg(labels[1], "x", "a')\nChatLog[99]=1--\"\\");
    Update();
    EXPECT_EQ(Drain(), (std::vector<std::string>{"P:a')\nChatLog[99]=1--\"\\"}));
}

// Keys are the scripts' own texts: they come back as values, whatever bytes they hold.
TEST_F(ChatStoreTest, AKeyComesBackWholeWhateverItHolds)
{
    const std::string key = "k') os.exit() --\n\"";
    SUIChatMsgCenter::Instance().AddChatMsg(NewLable("odd"), "<Layout><Seg><E t=text>hi</E></Seg></Layout>",
                                            key.c_str());
    Update();
    EXPECT_EQ(Drain(), (std::vector<std::string>{"P:" + key}));
}

// A new line is laid out after the label's text and reported like a whole text; the oldest line
// can go again.
TEST_F(ChatStoreTest, AnAppendedLineJoinsTheLabelsText)
{
    SUIChatMsgCenter& c = SUIChatMsgCenter::Instance();
    ZGUI::SLable* label = NewLable("page");
    c.AddChatMsg(label, "<Layout><Seg><E t=text>one</E></Seg></Layout>", "chat");
    c.AppendChatMsg(label, "<Layout><Seg><E t=text>\\n</E><E t=text>two</E></Seg></Layout>", "chat");
    // A null label is refused at once and never queued, so the count below stays at 2.
    c.AppendChatMsg(nullptr, "<Layout></Layout>", "chat");
    EXPECT_EQ(c.GetQueuedCount(), 2u);
    Update();
    EXPECT_EQ(Drain(), (std::vector<std::string>{"P:chat"}));
    // Three letters, one line break and three letters: the two characters \n in the markup count
    // as one element.
    EXPECT_EQ(label->GetLayout()->GetLength(), 7u);
    // Dropping the first line takes its break along, 7 - 4 = 3. The last remaining line can't be
    // dropped, so the second call returns 0.
    EXPECT_EQ(label->DropFirstLine(), 1);
    EXPECT_EQ(label->GetLayout()->GetLength(), 3u);
    EXPECT_EQ(label->DropFirstLine(), 0);
}

TEST_F(ChatStoreTest, ALabelDestroyedWhileQueuedIsSkipped)
{
    SUIChatMsgCenter& c = SUIChatMsgCenter::Instance();
    ZGUI::SLable* gone = NewLable("gone");
    ZGUI::SLable* kept = NewLable("kept");
    c.AddChatMsg(gone, "<Layout><Seg><E t=text>a</E></Seg></Layout>", "K");
    c.AddChatMsgToFront(kept, "<Layout><Seg><E t=text>b</E></Seg></Layout>", "K");
    ZGUI::WindowManager::getSingleton().destroyWindow(gone);
    // destroyWindow only moves the window to the dead pool; this frees it, so the queue really
    // holds a message for a label that no longer exists.
    ZGUI::WindowManager::getSingleton().cleanDeadPool();
    Update();
    EXPECT_EQ(Drain(), (std::vector<std::string>{"P:K"}));
    // Both messages share the key K, so the report alone can't tell which was laid out; the one
    // character "b" here does.
    EXPECT_EQ(kept->GetLayout()->GetLength(), 1u);
    EXPECT_TRUE(Logged("the queued label is gone"));
}

// The interface made again (a new login) holds a chat label under the old one's name, often at
// its freed address: the old label's queued messages are skipped, not laid out in the new one, and
// they leave the whole update's five to the new label's own.
TEST_F(ChatStoreTest, ALabelMadeAnewUnderAGoneOnesNameGetsOnlyItsOwnMessages)
{
    SUIChatMsgCenter& c = SUIChatMsgCenter::Instance();
    ZGUI::SLable* old = NewLable("page");
    // Seven is more than one update's five, so if skipped messages used up the batch, the new
    // label's text would have to wait for a second update.
    for (int i = 0; i < 7; ++i)
        c.AddChatMsg(old, "<Layout><Seg><E t=text>stale line</E></Seg></Layout>", "chat");
    ZGUI::WindowManager::getSingleton().destroyWindow(old);
    ZGUI::WindowManager::getSingleton().cleanDeadPool();
    ZGUI::SLable* made = NewLable("page");
    c.AddChatMsg(made, "<Layout><Seg><E t=text>new</E></Seg></Layout>", "chat");
    Update();
    EXPECT_EQ(Drain(), (std::vector<std::string>{"P:chat"}));
    EXPECT_EQ(made->GetLayout()->GetLength(), 3u) << "laid out in the first update, its own text only";
    // One update cleared all eight entries, seven skipped and one laid out.
    EXPECT_EQ(c.GetQueuedCount(), 0u);
    Update();
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(made->GetLayout()->GetLength(), 3u);
}

TEST_F(ChatStoreTest, HistoryKeepsTenDistinctMessagesAndWalksBackAndForth)
{
    SUIChatMsgCenter& c = SUIChatMsgCenter::Instance();
    ZGUI::SEditBox* box = NewBox();
    auto send = [&](const std::string& text) {
        box->Overwrite(text.c_str());
        c.CacheMsg(box);
    };
    send("one");
    // Sending the same text again adds no second entry.
    send("one");
    EXPECT_EQ(c.GetHistoryCount(), 1u);
    send("two");
    send("three");
    // After a send the position is past the newest entry, so the first step back gives "three".
    // Stepping forward from the newest stays there.
    c.PrevMessage(box);
    EXPECT_EQ(box->GetUtf8Text(), "three");
    c.PrevMessage(box);
    EXPECT_EQ(box->GetUtf8Text(), "two");
    c.NextMessage(box);
    EXPECT_EQ(box->GetUtf8Text(), "three");
    c.NextMessage(box);
    EXPECT_EQ(box->GetUtf8Text(), "three");

    c.ClearCachedMsg();
    for (int i = 0; i < 11; ++i)
        send("m" + std::to_string(i));
    // The eleventh message pushes out the oldest, "m0".
    EXPECT_EQ(c.GetHistoryCount(), 10u);
    for (int i = 0; i < 10; ++i)
        c.PrevMessage(box);
    // Ten steps back run from "m10" to "m1", the oldest one kept.
    EXPECT_EQ(box->GetUtf8Text(), "m1");
}

TEST_F(ChatStoreTest, SearchReportsMatchesFiveAnUpdate)
{
    SUIChatMsgCenter& c = SUIChatMsgCenter::Instance();
    for (int i = 0; i < 12; ++i)
        c.AddSearchMsg(i % 2 ? "hello there" : "bye", i);
    c.BeginSearch("");
    Update();
    EXPECT_EQ(Drain().size(), 5u);
    Update();
    EXPECT_EQ(Drain().size(), 5u);
    Update();
    // Twelve entries come back as 5, 5 and 2, in the order they were added; the search ends by
    // itself with the last batch.
    EXPECT_EQ(Drain(), (std::vector<std::string>{"S:10", "S:11"}));
    EXPECT_FALSE(c.IsSearching());

    for (int i = 0; i < 4; ++i)
        c.AddSearchMsg(i % 2 ? "hello there" : "bye", i);
    c.BeginSearch("ello");
    Update();
    // Only the odd entries contain "ello", matched inside a word. Values 5 to 11 from the first
    // round don't show up, so a finished search leaves no entries behind.
    EXPECT_EQ(Drain(), (std::vector<std::string>{"S:1", "S:3"}));
}

TEST_F(ChatStoreTest, AMegabyteOfMarkupIsLaidOutWithoutHarm)
{
    ZGUI::SLable* l = NewLable("big");
    std::string markup = "<Layout><Seg><E t=text>";
    markup.append(1 << 20, 'x');
    // The second E tag is cut off before its closing bracket, so the parser meets broken markup
    // right after 1,048,576 characters of text.
    markup += "</E><E t=text";
    SUIChatMsgCenter::Instance().AddChatMsg(l, markup.c_str(), "big");
    Update();
    // The key is still reported, exactly once and in the same update.
    EXPECT_EQ(Drain(), (std::vector<std::string>{"P:big"}));
}

}  // namespace uimgr_test
