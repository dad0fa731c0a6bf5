// A character's look and texts: figure parts, names and the name-changed mark.
#include <gtest/gtest.h>

#include <string>

#include "client/logic/npc/npc_upper_hooks.h"
#include "tests/client/logic/npc/npc_test_util.h"

namespace {

// Each test spawns a template 3 character through the fixture's set, calls its setters directly
// and checks what they leave behind: texts and their length limits, figure parts, the fade bit and
// the speech hook calls. LookSpawn can give null, so the tests assert on it before they use the
// character. The name test clears the change flags between steps, so that a check of bit 0x2 sees
// just the calls since the last clear.
class NpcLookTest : public npctest::NpcFixture {
protected:
    SNpc* LookSpawn() { return SGetLiveNpc(m_Set.Create(3, 1, -1, false, 0, 0)); }
};

TEST_F(NpcLookTest, NamesMarkTheNameInfoOnlyWhenTheyChange)
{
    SNpc* npc = LookSpawn();
    ASSERT_NE(nullptr, npc);
    // Starts from an empty name whatever the spawn set, so the two calls after the clear go from
    // empty to empty.
    npc->SetName(nullptr);
    npc->ClearChangeFlags();
    npc->SetName("");
    npc->SetName(nullptr);
    EXPECT_STREQ("", npc->GetName());
    EXPECT_EQ(0u, npc->GetChangeFlags() & 0x2) << "an empty name stays empty and unmarked";
    // A name of 40 characters is cut to 31, not refused; the couple name below is cut to 16.
    npc->SetName(std::string(40, 'n').c_str());
    EXPECT_EQ(31u, std::string(npc->GetName()).size());
    EXPECT_EQ(0x2u, npc->GetChangeFlags() & 0x2);
    npc->ClearChangeFlags();
    npc->SetName(nullptr);
    EXPECT_STREQ("", npc->GetName());
    EXPECT_EQ(0x2u, npc->GetChangeFlags() & 0x2) << "a name that was not empty before";

    npc->ClearChangeFlags();
    npc->SetDesc("about", false);
    EXPECT_STREQ("about", npc->GetDesc());
    EXPECT_EQ(0u, npc->GetChangeFlags() & 0x2);
    npc->SetDesc(nullptr);
    EXPECT_STREQ("about", npc->GetDesc()) << "a null description changes nothing";
    npc->SetMasterName(nullptr);
    npc->SetMasterName("Boss");
    EXPECT_STREQ("Boss", npc->GetMasterName());
    npc->SetCoupleName(std::string(40, 'c').c_str());
    EXPECT_EQ(16u, std::string(npc->GetCoupleName()).size());
}

TEST_F(NpcLookTest, OnlyTheFourLookPartsChange)
{
    SNpc* npc = LookSpawn();
    ASSERT_NE(nullptr, npc);
    // Parts run from 0 to 3, so 4 is the first index past the end.
    const uint32_t before = npc->GetFigurePart(4);
    npc->ChgFigure(4, 7);
    EXPECT_EQ(before, npc->GetFigurePart(4));
    npc->ChgFigure(-1, 7);
    npc->ChgFigure(3, 7);
    EXPECT_EQ(7u, npc->GetFigurePart(3));
    EXPECT_EQ(0, npc->GetRepresent().GetFigurePart(3)) << "without the figure resources no part kind has a name";
    // A reset gives 1, not 0: part 3 goes from 7 back to 1.
    npc->ResetAllFigureParts();
    EXPECT_EQ(1u, npc->GetFigurePart(3));
    EXPECT_EQ(1u, npc->GetFigurePart(0));
}

}  // namespace

namespace {

TEST_F(NpcLookTest, MovieControlStopsFadingAndDropsTheWaitingCommand)
{
    SNpc* npc = LookSpawn();
    ASSERT_NE(nullptr, npc);
    npc->GetRepresent().EnableFade(1);
    // False must keep the fade bit, so its loss below is down to the call with true.
    npc->SetMovieControlled(false);
    EXPECT_NE(0u, npc->GetRepresent().GetStateBits() & SNpcRepresent::STATE_FADE);
    npc->SetMovieControlled(true);
    EXPECT_EQ(0u, npc->GetRepresent().GetStateBits() & SNpcRepresent::STATE_FADE);
    EXPECT_EQ(0, npc->GetAction().GetDeferredCmd().m_Kind);
    // Presentation calls without a model change nothing and do not fail.
    npc->ResetSoundScale(500);
    npc->ResetSoundType(1);
    npc->ResetAlpha(50);
    npc->ClientChgScale(2000);
    npc->ClientChgFace(nullptr, 1);
    npc->ClientSleepTrigger(nullptr, nullptr);
    npc->EnableActTrigger("hit", true);
}

}  // namespace

namespace {

std::string g_LookSpeech;

TEST_F(NpcLookTest, SpeechGoesThroughTheChatHooks)
{
    SNpc* npc = LookSpawn();
    ASSERT_NE(nullptr, npc);
    npc->TalkAround("hello");
    npc->HideTalk();  // no hooks: nothing happens
    const SNpcUpperHooks saved = SGetNpcUpperHooks();
    const SNpcUpperHooks* const savedEntry = znvtest::TestLinks().pNpcHooks;
    SNpcUpperHooks hooks = saved;
    hooks.ShowSpeech = [](SNpc*, const char* text, int32_t extra) {
        g_LookSpeech += std::string("show:") + text + ":" + std::to_string(extra) + " ";
    };
    hooks.HideSpeech = [](SNpc*) { g_LookSpeech += "hide "; };
    znvtest::TestLinks().pNpcHooks = &hooks;
    g_LookSpeech.clear();
    npc->TalkAround("hello");
    // Null must reach the hook as an empty string, because the hook appends the text to a
    // std::string.
    npc->ClientTalk(nullptr);
    npc->TalkAroundID(999999, 4);  // no string resource: an empty text
    npc->HideTalk();
    // The installed hooks are a local of this test, so the pointer goes back before they leave
    // scope.
    znvtest::TestLinks().pNpcHooks = savedEntry;
    EXPECT_EQ("show:hello:0 show::0 show::4 hide ", g_LookSpeech);
}

}  // namespace
