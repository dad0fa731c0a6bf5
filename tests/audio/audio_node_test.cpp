// The sound-emitter node: interval replays, range, the ambient switch and its stored body.
#include <gtest/gtest.h>

#include "audio/audio_node.h"
#include "audio/ogg_stream.h"
#include "engine/graphic/igraphic.h"
#include "system/time.h"
#include "tests/audio/audio_fixture.h"
#include "tests/engine/graphic/fake_adapter.h"
#include "tests/support/client_wiring_kit.h"

namespace znvtest {
namespace {

// Drives one sound-emitting node against the audio system on the loopback device and counts the
// channels that node owns. Each step updates the node, runs the loads it asked for and renders a
// frame, so a first play starts within the step that requested it. The frame also hands the
// listener to the audio system, which means a moved listener reaches the node one step later;
// tests therefore step twice after a move. The clock advances only with the frames, so elapsed
// times are exact.
class AudioNodeTest : public AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        WriteSound("audio/ding.ogg", 1, 0.2);
        WriteSound("audio/wind.ogg", 1, 1.0);
        m_pNode = static_cast<SAudio*>(SCRuntime::CreateObjectByName("SAudio"));
        ASSERT_NE(m_pNode, nullptr);
        m_pNode->SetPosition(SVector3(0, 0, 10));
    }
    void TearDown() override
    {
        // Released while the audio system still exists. A test that ends the node itself sets the
        // pointer to null, so it is not released twice.
        if (m_pNode) m_pNode->Release();
        AudioFixture::TearDown();
    }
    // One engine frame of ms: the node's update, then the audio frame.
    void Step(uint32_t ms)
    {
        m_pNode->Update(static_cast<float>(ms) * 0.001f);
        m_Loader.RunLoads();
        Frame(ms);
    }
    int Playing() const
    {
        int n = 0;
        for (const SSourceChannel& ch : m_pAudio->GetChannels()) n += ch.inUse && ch.owner == m_pNode ? 1 : 0;
        return n;
    }

    SAudio* m_pNode = nullptr;
};

TEST_F(AudioNodeTest, IntervalNodeRestartsFiveSecondsAfterItsStart)
{
    m_pNode->SetSound("audio/ding.ogg");
    m_pNode->SetInterval(5.0f);
    Step(100);
    ASSERT_EQ(Playing(), 1);
    uint32_t start = m_pNode->GetLastPlay();
    EXPECT_EQ(m_pAudio->GetChannels()[0].flags, 0) << "an interval node plays once per start";
    for (int i = 0; i < 10; ++i) Step(100);
    EXPECT_EQ(Playing(), 0) << "the 0.2 s sound has ended";
    // An update sees the clock before its own step advances it. The last step in this loop updates
    // the node at start + 4900 and leaves the clock at start + 5000, so the step after the loop
    // restarts the sound at exactly 5000.
    while (SGetMilliSecondes() - start < 5000) {
        Step(100);
        ASSERT_EQ(Playing(), 0);
    }
    Step(100);
    EXPECT_EQ(Playing(), 1);
    EXPECT_EQ(m_pNode->GetLastPlay() - start, 5000u);
}

TEST_F(AudioNodeTest, LoopingNodeStopsOutOfRangeAndStartsOverWhenBack)
{
    m_pNode->SetSound("audio/wind.ogg");
    m_pNode->SetRange(32.0f, 100.0f);
    Step(20);
    ASSERT_EQ(Playing(), 1);
    EXPECT_EQ(m_pAudio->GetChannels()[0].flags & SAUDIO_FLAG_LOOP, SAUDIO_FLAG_LOOP);
    // 60 steps of 20 ms make 1.2 s, longer than the 1.0 s file, so the channel is still in use
    // only because it loops.
    for (int i = 0; i < 60; ++i) Step(20);
    EXPECT_EQ(Playing(), 1) << "an interval of 0 loops";
    EXPECT_GT(Rms(Frame(100)), 0.01);

    // The node stands at z 10: a listener at 200 is 190 away, beyond the maximum distance of 100,
    // while the later one at 50 is 40 away and back in range.
    m_Listener = SVector3(0, 0, 200);
    Step(20);
    Step(20);
    EXPECT_EQ(Playing(), 0);
    EXPECT_EQ(m_pNode->GetLastPlay(), 0u);
    m_Listener = SVector3(0, 0, 50);
    Step(20);
    Step(20);
    ASSERT_EQ(Playing(), 1);

    // A paused sound in range resumes; out of range it stops too.
    m_pAudio->PauseMatchedSound(m_pNode, m_pAudio->FindSound("audio/wind.ogg"), true, -1);
    // State 2 is paused and 0 is playing. The listener is still 40 away, so a single node update
    // brings the sound back.
    EXPECT_EQ(m_pAudio->GetPlayState(m_pNode, "audio/wind.ogg", -1), 2);
    Step(20);
    EXPECT_EQ(m_pAudio->GetPlayState(m_pNode, "audio/wind.ogg", -1), 0);
}

TEST_F(AudioNodeTest, AmbientSwitchStopsNearEmittersOnly)
{
    IGraphic* g = SCreateGraphic(&m_Log, znvtest::EngineGraphicParts(&CreateFakeAdapter));
    ASSERT_NE(g, nullptr);
    m_pNode->SetSound("audio/wind.ogg");
    Step(20);
    ASSERT_EQ(Playing(), 1);
    g->DisableAmbientSound(1);
    // One step is enough here: the switch does not travel with the listener position that a frame
    // hands over.
    Step(20);
    EXPECT_EQ(Playing(), 0);
    m_pNode->SetRange(2000000.0f, 1e9f);
    Step(20);
    EXPECT_EQ(Playing(), 1) << "a reference distance above 1000000 ignores the switch";
    g->DisableAmbientSound(0);
    g->Release();
}

TEST_F(AudioNodeTest, DestroyingTheNodeStopsItsSound)
{
    m_pNode->SetSound("audio/wind.ogg");
    Step(20);
    ASSERT_EQ(Playing(), 1);
    m_pNode->Release();
    m_pNode = nullptr;
    // InUse counts the channels of all owners, since Playing needs the node that is gone.
    EXPECT_EQ(InUse(), 0);
}

TEST_F(AudioNodeTest, BodyRoundTripsAndThePickFlagDecides)
{
    m_pNode->SetSound("audio/wind.ogg");
    m_pNode->SetVolume(0.25f);
    m_pNode->SetRange(40.0f, 500.0f);
    m_pNode->SetRolloff(3.0f);
    m_pNode->SetInterval(7.5f);
    // The values checked below can come only from the stored bytes, because the copy is a fresh
    // object that shares nothing with the node. The second scale was never set and shows its
    // default of 1.
    std::string image = ResourceImage("wind", BodyBytes(m_pNode));
    SAudio* copy = static_cast<SAudio*>(SCRuntime::CreateObjectByName("SAudio"));
    ASSERT_TRUE(SReadResource(copy, image.data(), static_cast<uint32_t>(image.size())));
    EXPECT_EQ(copy->GetSound(), "audio/wind.ogg");
    EXPECT_FLOAT_EQ(copy->GetVolume(), 0.25f);
    EXPECT_FLOAT_EQ(copy->GetSecondScale(), 1.0f);
    EXPECT_FLOAT_EQ(copy->GetRefDistance(), 40.0f);
    EXPECT_FLOAT_EQ(copy->GetMaxDistance(), 500.0f);
    EXPECT_FLOAT_EQ(copy->GetRolloff(), 3.0f);
    EXPECT_FLOAT_EQ(copy->GetInterval(), 7.5f);
    // The mask 0x1F holds the five bits below 0x20 and misses the emitter; bit 0x20 alone picks
    // it.
    EXPECT_FALSE(copy->CanPick(0x1F));
    EXPECT_TRUE(copy->CanPick(0x20));
    EXPECT_FLOAT_EQ(copy->GetLocalBox().max.x, 100.0f);
    copy->Release();
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(AudioNodeTest, PathOfUnknownFormatIsLoggedOncePerPath)
{
    // Matched as the system writes it, spelling included.
    const std::string line = "is unkown format audio file";
    m_pNode->SetSound("audio/drum.mp3");
    // A node that looked its path up on each update would leave fifty lines here instead of one.
    for (int i = 0; i < 50; ++i) Step(20);
    EXPECT_EQ(Count(m_Log.GetString(), line), 1u) << m_Log.GetString();
    EXPECT_EQ(Count(m_Log.GetString(), "audio/drum.mp3"), 1u);
    EXPECT_EQ(Playing(), 0);

    m_pNode->SetSound("audio/horn.mid");
    for (int i = 0; i < 50; ++i) Step(20);
    EXPECT_EQ(Count(m_Log.GetString(), "audio/horn.mid"), 1u);
    EXPECT_EQ(Count(m_Log.GetString(), line), 2u);

    // Leaving the range and the node's end look the path up no more either.
    m_Listener = SVector3(0, 0, 5000);
    Step(20);
    m_pNode->Release();
    m_pNode = nullptr;
    EXPECT_EQ(Count(m_Log.GetString(), line), 2u);
}

TEST_F(AudioNodeTest, NodeFindsItsSoundAgainAfterTheCacheFreedIt)
{
    m_pNode->SetSound("audio/wind.ogg");
    Step(20);
    ASSERT_EQ(Playing(), 1);
    m_Listener = SVector3(0, 0, 5000);
    Step(20);
    Step(20);
    ASSERT_EQ(Playing(), 0);
    uint32_t left = SGetMilliSecondes();
    // The bound of 120 s on the test clock turns a sound that is never purged into a failure
    // instead of an endless loop.
    while (m_pAudio->GetCacheSize() != 0) {
        ASSERT_LT(SGetMilliSecondes() - left, 120000u) << "the unused sound stays cached";
        Step(500);
    }
    // Another sound takes the freed resource's place first, as the allocator likes to reuse it.
    ASSERT_NE(m_pAudio->FindSound("audio/ding.ogg"), nullptr);
    m_Listener = SVector3();
    Step(20);
    Step(20);
    ASSERT_EQ(Playing(), 1) << "the node plays again through a newly cached resource";
    for (int i = 0; i < 5; ++i) Step(20);
    EXPECT_EQ(Playing(), 1) << "the playing sound is seen as playing, not started again";
    EXPECT_EQ(m_pAudio->GetPlayState(m_pNode, "audio/wind.ogg", -1), 0);
    // The stop has to name the newly cached resource; a node still holding the freed one would
    // leave this channel playing.
    m_Listener = SVector3(0, 0, 5000);
    Step(20);
    Step(20);
    EXPECT_EQ(Playing(), 0) << "leaving the range stops the new sound";
}

TEST_F(AudioNodeTest, NodeOutlivesTheAudioSystem)
{
    m_pNode->SetSound("audio/wind.ogg");
    Step(20);
    ASSERT_EQ(Playing(), 1);
    m_pAudio->Release();
    m_pAudio = SAudioSystem::Create(*m_pProvider);
    ASSERT_NE(m_pAudio, nullptr);
    // The streamer is initialised again before the new system, in the order SetUp uses.
    ASSERT_TRUE(SOggStream::Instance().Init(SAudioSystem::STREAM_SLOTS, false));
    ASSERT_TRUE(m_pAudio->Init(1.0f, 32, 0, false));
    for (int i = 0; i < 5; ++i) Step(20);
    EXPECT_EQ(Playing(), 1) << "the node plays once on the new system";
    m_Listener = SVector3(0, 0, 5000);
    Step(20);
    Step(20);
    EXPECT_EQ(Playing(), 0);
}

TEST_F(AudioNodeTest, ChangedPathIsFoundAgain)
{
    m_pNode->SetSound("audio/ding.ogg");
    Step(20);
    ASSERT_EQ(Playing(), 1);
    // The node sees the listener the previous frame handed over.
    m_Listener = SVector3(0, 0, 5000);
    Step(20);
    m_pNode->SetSound("audio/wind.ogg");
    Step(20);
    EXPECT_EQ(Playing(), 1) << "the stop matches the new path's sound, which is not playing";
    m_Listener = SVector3();
    Step(20);
    Step(20);
    // Both channels belong to the node: the first sound still loops because the stop looked for
    // the new path, and the second started once the listener was back in range.
    EXPECT_EQ(Playing(), 2);
    const SAudioFile* wind = m_pAudio->FindSound("audio/wind.ogg");
    size_t windChannels = 0;
    // Counting by resource shows that the two channels are one of each sound, not the new one
    // twice.
    for (const SSourceChannel& ch : m_pAudio->GetChannels()) windChannels += ch.inUse && ch.resource == wind ? 1 : 0;
    EXPECT_EQ(windChannels, 1u);
}

}  // namespace
}  // namespace znvtest
