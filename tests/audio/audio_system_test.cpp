// The audio system on the loopback device: bring-up, resource lookup, channel choice, throttle,
// pending plays, fades, positional levels, silencing and interruptions.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

#include "audio/audio_file.h"
#include "audio/ogg_stream.h"
#include "base/crc32.h"
#include "engine/core/scene_node.h"
#include "engine/graphic/graphic.h"
#include "tests/engine/graphic/fake_adapter.h"
#include "tests/support/client_wiring_kit.h"
#include "platform/device.h"
#include "system/time.h"
#include "tests/audio/audio_fixture.h"

namespace znvtest {
namespace {

// Exercises the audio system through its public calls and checks the channels, the pending lists,
// the log and the level of the rendered samples. A play whose file is not loaded waits in a
// pending list; running the queued loads starts it on a channel or drops it with a log line.
// Frames then move fades, streams and ended sounds along, so a test that runs no frame sees
// channels exactly as the calls left them. Levels are mostly compared as ratios of two
// measurements, which keeps the volume factors out of the numbers.
class AudioSystemTest : public AudioFixture {
protected:
    // A sound loaded and uploaded, ready to play at once.
    SAudioFile* Loaded(const char* path)
    {
        SAudioFile* r = m_pAudio->FindSound(path);
        // EXPECT and not ASSERT: a failed ASSERT returns without a value, which does not compile
        // in a function that returns a pointer.
        EXPECT_NE(r, nullptr);
        // Load states as these tests meet them: 1 while the load is outstanding, 0 once the sound
        // is ready, 2 after a load that failed.
        EXPECT_EQ(m_pAudio->GetLoadState(r), 1);
        m_Loader.RunLoads();
        EXPECT_EQ(m_pAudio->GetLoadState(r), 0);
        return r;
    }
};

TEST_F(AudioSystemTest, InitLogsTheChannelsAndStartsStreaming)
{
    EXPECT_TRUE(Logged("Zenvor Graphic AudioSystem:Number Channels: 32"));
    EXPECT_TRUE(Logged("AudioSystem:Initialized"));
    EXPECT_EQ(m_pAudio->GetChannelCount(), 32);
    EXPECT_FLOAT_EQ(m_pAudio->GetSoundVolumeFactor(false), 0.7f);
    EXPECT_FLOAT_EQ(m_pAudio->GetMusicVolumeFactor(true), 1.0f);
    EXPECT_TRUE(SOggStream::Instance().IsStarted());
    EXPECT_EQ(alcGetCurrentContext(), m_pAudio->GetContext());
}

TEST_F(AudioSystemTest, PathsAreClassifiedAndKeyedByTheirLowerCasedName)
{
    // A bare file name is taken as music and gets the directory music/ in front. The key is the
    // CRC of that lower-cased path, 13 characters here, so the spelling in capitals with its
    // directory finds the same object.
    SAudioFile* music = m_pAudio->FindSound("bgm.ogg");
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->IsMusic());
    EXPECT_EQ(music->GetPath(), "music/bgm.ogg");
    EXPECT_EQ(music->GetKey(), SToCrc32("music/bgm.ogg", 13));
    EXPECT_EQ(m_pAudio->FindSound("MUSIC/BGM.OGG"), music);

    // A path that brings its own directory keeps it and is only lower-cased, which makes this one
    // a sound and not music.
    SAudioFile* sound = m_pAudio->FindSound("Data/Audio/Hit.OGG");
    ASSERT_NE(sound, nullptr);
    EXPECT_FALSE(sound->IsMusic());
    EXPECT_EQ(sound->GetPath(), "data/audio/hit.ogg");

    size_t before = m_Log.GetString().size();
    EXPECT_EQ(m_pAudio->FindSound("audio/hit.wav"), nullptr);
    EXPECT_EQ(m_pAudio->FindSound("bgm.wav"), nullptr);
    EXPECT_EQ(m_Log.GetString().size(), before) << "a wav is refused silently";
    EXPECT_EQ(m_pAudio->FindSound("audio/hit.mp3"), nullptr);
    EXPECT_TRUE(Logged("audio/hit.mp3is unkown format audio file"));
    EXPECT_EQ(m_pAudio->FindSound("x.og"), nullptr);

    // A name longer than the key buffers is refused, not cut into the key of another name.
    std::string longName = "audio/" + std::string(260, 'a') + ".ogg";
    EXPECT_EQ(m_pAudio->FindSound(longName.c_str()), nullptr);
    EXPECT_EQ(m_pAudio->FindSound((std::string(246, 'b') + ".ogg").c_str()), nullptr) << "with Music/ it is 256";
    // 245 letters, 4 for the extension and 6 for music/ make 255 characters, the longest name
    // accepted; one letter more gives the refused 256.
    EXPECT_NE(m_pAudio->FindSound((std::string(245, 'b') + ".ogg").c_str()), nullptr);
}

TEST_F(AudioSystemTest, PlaySoundStartsAtTheListenerAndIsHeard)
{
    WriteSound("audio/tone.ogg", 1, 1.0);
    // True although nothing is loaded yet: the play is accepted and waits, so no channel is in use
    // until the load has run.
    EXPECT_TRUE(m_pAudio->PlaySound("audio/tone.ogg", 1.0f, 1.0f, false, 0, 7, 0));
    EXPECT_EQ(m_pAudio->GetSoundState("audio/tone.ogg", 7), 0) << "pending counts as playing";
    EXPECT_EQ(InUse(), 0);
    m_Loader.RunLoads();
    ASSERT_EQ(InUse(), 1);
    const SSourceChannel& ch = m_pAudio->GetChannels()[0];
    // Exactly this flag: the play neither loops nor is music, and having no position of its own it
    // sits at the listener.
    EXPECT_EQ(ch.flags, SAUDIO_FLAG_RELATIVE);
    EXPECT_EQ(ch.key, 7);
    std::vector<float> s = Run(200);
    EXPECT_GT(Rms(s), 0.1);
    EXPECT_EQ(m_pAudio->GetSoundState("audio/tone.ogg", 7), 0);
    // Together with the 200 ms before, 1.2 s have been rendered, past the end of the 1.0 s file.
    Run(1000);
    EXPECT_EQ(InUse(), 0) << "an ended one-shot frees its channel";
    EXPECT_LT(Rms(Run(100)), 1e-4);
    // State 1 means not playing; the 0 seen earlier covered both the pending and the sounding
    // play.
    EXPECT_EQ(m_pAudio->GetSoundState("audio/tone.ogg", 7), 1);
}

TEST_F(AudioSystemTest, SixthBurstCopyIsDroppedButReportedPlayed)
{
    WriteSound("audio/hit.ogg", 1, 0.2);
    Loaded("audio/hit.ogg");
    SVector3 at(0, 0, 5);
    // The five copies start at 0, 5, 10, 15 and 20 ms and the sixth is asked for at 25, all within
    // one 50 ms burst. The advance after that brings the clock to 75 ms.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(m_pAudio->PlaySceneSound(nullptr, "audio/hit.ogg", 0, 10.0f, 1.0f, at, 1.0f, 1000.0f));
        SAdvanceTestMilliSecondes(5);
    }
    EXPECT_EQ(InUse(), 5);
    // The result does not tell a dropped copy from a started one, so the channel count is what
    // shows it.
    EXPECT_TRUE(m_pAudio->PlaySceneSound(nullptr, "audio/hit.ogg", 0, 10.0f, 1.0f, at, 1.0f, 1000.0f));
    EXPECT_EQ(InUse(), 5) << "the sixth copy within 50 ms is dropped";
    SAdvanceTestMilliSecondes(50);
    EXPECT_TRUE(m_pAudio->PlaySceneSound(nullptr, "audio/hit.ogg", 0, 10.0f, 1.0f, at, 1.0f, 1000.0f));
    EXPECT_EQ(InUse(), 6) << "once the burst is 50 ms old, copies play again";

    // Listener-relative plays (flag 8) never count towards the limit.
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(m_pAudio->PlaySound("audio/hit.ogg", 1.0f, 1.0f, false, 0, -1, 0));
    // 6 scene copies and 6 listener-relative ones. Only the clock moved and no frame ran, so none
    // of the 0.2 s sounds has given its channel back.
    EXPECT_EQ(InUse(), 12);
}

TEST_F(AudioSystemTest, BusyChannelsGoToMusicNotToQuietDistantEffects)
{
    WriteSound("audio/hum.ogg", 1, 0.5);
    WriteSound("music/theme.ogg", 2, 3.0);
    Loaded("audio/hum.ogg");
    // Fills the 32 channels with loops at z 10 to 41. They all start at one clock reading, so
    // looping plays are not held to the burst limit that drops the sixth one-shot.
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(m_pAudio->PlaySceneSound(nullptr, "audio/hum.ogg", SAUDIO_FLAG_LOOP, 10.0f, 1.0f,
                                             SVector3(0, 0, 10.0f + i), 1.0f, 1e6f));
    EXPECT_EQ(InUse(), 32);
    // At a distance of 900 and a volume of 0.1 this play ranks below the 32 running ones. Unlike a
    // copy dropped from a burst, a play that finds no channel returns false.
    EXPECT_FALSE(m_pAudio->PlaySceneSound(nullptr, "audio/hum.ogg", SAUDIO_FLAG_LOOP, 10.0f, 0.1f,
                                          SVector3(0, 0, 900.0f), 1.0f, 1e6f));
    EXPECT_TRUE(Logged("Warning: No Channel For Play Sound: audio/hum.ogg"));

    int32_t nearest = 0;
    // The result only says that the music is waiting for its file; it takes its channel when the
    // loads run.
    EXPECT_TRUE(m_pAudio->PlaySound("music/theme.ogg", 1.0f, 1.0f, true, 0, -1, 0));
    m_Loader.RunLoads();
    int music = 0;
    for (const SSourceChannel& ch : m_pAudio->GetChannels()) {
        if (ch.flags & SAUDIO_FLAG_MUSIC) ++music;
        // The exact comparison is sound: the first loop was placed at 10.0f + 0, and with no owner
        // to follow its position stays as given.
        if (!(ch.flags & SAUDIO_FLAG_MUSIC)) nearest += ch.position.z == 10.0f ? 1 : 0;
    }
    EXPECT_EQ(music, 1) << "music wins a channel when all 32 are busy";
    EXPECT_EQ(nearest, 1) << "the farthest effect lost its channel, not the nearest";
    EXPECT_EQ(InUse(), 32);
}

TEST_F(AudioSystemTest, LoopingOwnerPlayDoesNotDouble)
{
    WriteSound("audio/hum.ogg", 1, 0.5);
    Loaded("audio/hum.ogg");
    SSceneNode owner;
    // The same owner, sound and loop flag each time: the second and third call report success but
    // leave the running channel as it is.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(m_pAudio->PlaySceneSound(&owner, "audio/hum.ogg", SAUDIO_FLAG_LOOP, 10.0f, 1.0f, SVector3(), 1.0f,
                                             1e6f));
    EXPECT_EQ(InUse(), 1);
    EXPECT_EQ(m_pAudio->GetPlayState(&owner, "audio/hum.ogg", -1), 0);
    m_pAudio->PauseMatchedSound(&owner, m_pAudio->FindSound("audio/hum.ogg"), true, -1);
    // A paused channel still belongs to the owner and reports 2, so it can be matched and stopped
    // below without being resumed first.
    EXPECT_EQ(m_pAudio->GetPlayState(&owner, "audio/hum.ogg", -1), 2);
    EXPECT_TRUE(m_pAudio->StopMatchedSound(&owner, m_pAudio->FindSound("audio/hum.ogg"), -1));
    EXPECT_EQ(InUse(), 0);
}

// A play waits for its file as long as the load goes on, a one-shot as a loop, music as a sound,
// however many frames and seconds of the program's clock pass: a slow load loses no sound.
TEST_F(AudioSystemTest, PendingPlaysWaitForTheirLoadHoweverLongItTakes)
{
    WriteSound("audio/a.ogg", 1, 0.3);
    WriteSound("audio/b.ogg", 1, 0.3);
    WriteSound("music/once.ogg", 2, 3.0);
    EXPECT_TRUE(m_pAudio->PlaySound("audio/a.ogg", 1.0f, 1.0f, false, 0, -1, 0));
    EXPECT_TRUE(m_pAudio->PlaySound("audio/b.ogg", 1.0f, 1.0f, true, 0, -1, 0));
    // The bare name makes this one music, which waits in a list of its own: two sounds and one
    // music are pending.
    EXPECT_TRUE(m_pAudio->PlaySound("once.ogg", 1.0f, 1.0f, false, 0, -1, 0));
    ASSERT_EQ(m_pAudio->GetPendingSounds().size(), 2u);
    ASSERT_EQ(m_pAudio->GetPendingMusic().size(), 1u);
    // Sixty seconds on the clock, far beyond the 0.3 s and 3.0 s the files last, while their loads
    // stay queued.
    for (int i = 0; i < 6; ++i) Frame(10000);
    EXPECT_EQ(m_pAudio->GetPendingSounds().size(), 2u) << "both still wait for their loads";
    EXPECT_EQ(m_pAudio->GetPendingMusic().size(), 1u) << "the music, played once, waits too";
    m_Loader.RunLoads();
    EXPECT_EQ(InUse(), 3);
    EXPECT_TRUE(m_pAudio->GetPendingSounds().empty());
    EXPECT_TRUE(m_pAudio->GetPendingMusic().empty());
    EXPECT_GE(m_pAudio->FindSound("once.ogg")->GetStreamChannel(), 0) << "it streams";
    EXPECT_FALSE(Logged("not played"));
}

// A load that ends without starting its plays lets them go with a line naming the sound: a file
// that fails to load at once, a resource that went back to unloaded (its data could not be
// uploaded) at the next frame. The other sound's play goes on waiting.
TEST_F(AudioSystemTest, PendingPlaysOfALoadThatEndedWithoutThemGoWithALine)
{
    WriteSound("audio/a.ogg", 1, 0.3);
    WriteSound("audio/b.ogg", 1, 0.3);
    // A file that does not exist is not noticed here: the play is accepted, and the failure shows
    // only when the load runs.
    EXPECT_TRUE(m_pAudio->PlaySound("audio/missing.ogg", 1.0f, 1.0f, false, 0, -1, 0));
    m_Loader.RunLoads();
    // The failed completion itself drops the play; no frame is needed.
    EXPECT_TRUE(m_pAudio->GetPendingSounds().empty());
    EXPECT_TRUE(Logged("AudioSystem:Sound audio/missing.ogg not played: its file did not load"));

    EXPECT_TRUE(m_pAudio->PlaySound("audio/b.ogg", 1.0f, 1.0f, false, 0, -1, 0));
    EXPECT_TRUE(m_pAudio->PlaySound("audio/a.ogg", 1.0f, 1.0f, false, 0, -1, 0));
    EXPECT_TRUE(m_pAudio->PlaySound("audio/a.ogg", 1.0f, 1.0f, true, 0, -1, 0));
    ASSERT_EQ(m_pAudio->GetPendingSounds().size(), 3u);
    // Puts the resource back to unloaded behind the backs of the plays waiting for it. No
    // completion reports this, so it is the next frame that has to notice.
    m_pAudio->FindSound("audio/a.ogg")->FreeData();
    Frame(10);
    // The one-shot and the loop of the first sound wait for the same resource and go together, so
    // three pending plays become one.
    ASSERT_EQ(m_pAudio->GetPendingSounds().size(), 1u);
    EXPECT_EQ(m_pAudio->GetPendingSounds()[0].key, m_pAudio->FindSound("audio/b.ogg")->GetKey());
    EXPECT_TRUE(Logged("AudioSystem:Sound audio/a.ogg not played: its file did not load"));
    EXPECT_EQ(InUse(), 0);
}

TEST_F(AudioSystemTest, PauseAllPausesAPlayThatStartsLater)
{
    WriteSound("audio/a.ogg", 1, 0.5);
    // Nothing is playing yet, so the pause has to be remembered by the system and applied to the
    // channel that starts later.
    m_pAudio->PauseAllSound(true);
    EXPECT_TRUE(m_pAudio->PlaySound("audio/a.ogg", 1.0f, 1.0f, true, 0, -1, 0));
    m_Loader.RunLoads();
    ASSERT_EQ(InUse(), 1);
    // The channel is taken although the sound is paused, so the resume below only has to let it go
    // on.
    EXPECT_EQ(m_pAudio->GetChannels()[0].paused, 1);
    EXPECT_LT(Rms(Run(100)), 1e-4);
    m_pAudio->PauseAllSound(false);
    EXPECT_GT(Rms(Run(100)), 0.05);
}

TEST_F(AudioSystemTest, FadesEndAtTheirTargetAndAFadeOutStops)
{
    WriteSound("audio/loop.ogg", 1, 1.0);
    Loaded("audio/loop.ogg");
    ASSERT_TRUE(m_pAudio->PlaySound("audio/loop.ogg", 1.0f, 1.0f, true, 0, 3, 0));
    double full = Rms(Run(200));
    ASSERT_GT(full, 0.05);
    m_pAudio->IncreaseSound("audio/loop.ogg", 0.5f, 400, false, 3);
    // The fade lasts 400 ms, so it is over before the 200 ms used for measuring begin and the
    // average holds only the settled level.
    Run(500);
    double half = Rms(Run(200));
    // Both levels pass through the same volume factors, which cancel out in the ratio: a volume of
    // 0.5 against 1.0 gives 0.5.
    EXPECT_NEAR(half / full, 0.5, 0.05);
    EXPECT_EQ(InUse(), 1) << "a fade to a non-zero target keeps playing";
    EXPECT_FLOAT_EQ(m_pAudio->GetChannels()[0].volume, 0.5f);

    m_pAudio->IncreaseSound("audio/loop.ogg", 0.0f, 300, true, 3);
    Run(400);
    EXPECT_EQ(InUse(), 0) << "a fade to 0 with stop at end stops the sound";
    EXPECT_LT(Rms(Run(100)), 1e-4);
}

TEST_F(AudioSystemTest, PositionalSoundIsQuieterThanListenerRelativeAndFollowsItsOwner)
{
    WriteSound("audio/loop.ogg", 1, 1.0);
    Loaded("audio/loop.ogg");
    ASSERT_TRUE(m_pAudio->PlaySound("audio/loop.ogg", 1.0f, 1.0f, true, 0, -1, 0));
    // The reference level: a listener-relative play has no distance to lose level over.
    double relative = Rms(Run(200));
    m_pAudio->StopAllSound();
    EXPECT_EQ(InUse(), 0);

    SSceneNode owner;
    owner.SetPosition(SVector3(0, 0, 50));
    ASSERT_TRUE(m_pAudio->PlaySceneSound(&owner, "audio/loop.ogg", SAUDIO_FLAG_LOOP, 5.0f, 1.0f, owner.GetPosition(),
                                         1.0f, 1e6f));
    double far = Rms(Run(200));
    // Inverse distance clamped: 5 / (5 + (50 - 5)) = 0.1 of the level at the listener.
    EXPECT_NEAR(far / relative, 0.1, 0.03);
    owner.SetPosition(SVector3(0, 0, 5));
    // The new position reaches the channel in the frame's update; moving the owner alone changes
    // nothing that is heard.
    Frame();
    EXPECT_FLOAT_EQ(m_pAudio->GetChannels()[0].position.z, 5.0f) << "the channel follows its owner";
    double near = Rms(Run(200));
    // At the reference distance the same formula gives 5 / (5 + (5 - 5)) = 1, the level of the
    // listener-relative play.
    EXPECT_NEAR(near / relative, 1.0, 0.1);
    EXPECT_GT(m_pAudio->GetChannels()[0].priority, 0.99f * 0.99f);
}

TEST_F(AudioSystemTest, SilencingZeroesEveryGainAndRestoresEachFactor)
{
    WriteSound("audio/loop.ogg", 1, 1.0);
    Loaded("audio/loop.ogg");
    ASSERT_TRUE(m_pAudio->PlaySound("audio/loop.ogg", 1.0f, 1.0f, true, 0, -1, 0));
    // Gain changes ramp over the next mixed samples: each level is taken once it has settled.
    double on = Rms(Run(100));
    m_pAudio->SetSilenced(true);
    Run(60);
    EXPECT_LT(Rms(Run(100)), 1e-4);
    m_pAudio->SetSilenced(false);
    Run(60);
    EXPECT_NEAR(Rms(Run(100)) / on, 1.0, 0.1);
    // Half of the 0.7 the system starts with, so the level is expected to halve.
    m_pAudio->SetSoundVolumeFactor(0.35f);
    Run(60);
    EXPECT_NEAR(Rms(Run(100)) / on, 0.5, 0.05);
}

TEST_F(AudioSystemTest, InterruptionDetachesTheContextAndItsEndResumes)
{
    WriteSound("audio/loop.ogg", 1, 1.0);
    Loaded("audio/loop.ogg");
    ASSERT_TRUE(m_pAudio->PlaySound("audio/loop.ogg", 1.0f, 1.0f, true, 0, -1, 0));
    double before = Rms(Run(100));
    m_pAudio->BeginInterruption();
    EXPECT_TRUE(Logged("Zenvor Graphic kAudioSessionBeginInterruption"));
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    m_pAudio->EndInterruption();
    EXPECT_TRUE(Logged("Zenvor Graphic kAudioSessionEndInterruption"));
    EXPECT_FALSE(Logged("Error "));
    EXPECT_EQ(alcGetCurrentContext(), m_pAudio->GetContext());
    // No new play was asked for: the loop that was running before the interruption carries on at
    // its old level.
    EXPECT_NEAR(Rms(Run(100)) / before, 1.0, 0.1);
}

// A sound whose file finishes loading while a call interrupts the game (the context let go) is
// kept: its buffer is made all the same, and once the call ended the sound plays. Its buffer
// failed with no context, its play was refused ("its file did not load") and the sound stayed
// silent for good.
TEST_F(AudioSystemTest, ASoundLoadedDuringAnInterruptionPlaysAfterIt)
{
    WriteSound("audio/chime.ogg", 1, 1.0);
    m_pAudio->BeginInterruption();
    ASSERT_TRUE(m_pAudio->PlaySound("audio/chime.ogg", 1.0f, 1.0f, false, 0, -1, 0));
    SAudioFile* chime = m_pAudio->FindSound("audio/chime.ogg");
    ASSERT_NE(chime, nullptr);
    m_Loader.RunLoads();
    Frame();
    EXPECT_EQ(m_pAudio->GetLoadState(chime), 0);
    // Making the buffer needs a current context, but none may stay behind, because the
    // interruption is not over yet.
    EXPECT_EQ(alcGetCurrentContext(), nullptr) << "the interruption's context given back";
    m_pAudio->EndInterruption();
    EXPECT_FALSE(Logged("not played")) << m_Log.GetString();
    EXPECT_FALSE(Logged("AL_INVALID_OPERATION in alGenBuffers")) << m_Log.GetString();
    // The waiting play may already have started. Stopping it makes the measured chime a fresh
    // start, well inside its 1.0 s.
    m_pAudio->StopAllSound();
    ASSERT_TRUE(m_pAudio->PlaySound("audio/chime.ogg", 1.0f, 1.0f, false, 0, -1, 0));
    EXPECT_GT(Rms(Run(100)), 0.05) << "the chime silent after the call";
}

TEST_F(AudioSystemTest, SessionInterruptionRetriesAFailedResumeEveryFrame)
{
    // A second system would be the same singleton: bring this one up with the session.
    m_pAudio->Release();
    m_pAudio = SAudioSystem::Create(*m_pProvider);
    // The last argument is false in SetUp and true here, so that this system takes part in the
    // audio session and hears its interruptions.
    ASSERT_TRUE(m_pAudio->Init(1.0f, 32, 0, true));
    plat::AudioSession& session = plat::AudioSession::Instance();
    session.SetActive(true);
    // The session takes 1 as the begin of an interruption and 0 as its end.
    session.SimulateInterruption(1);
    EXPECT_FALSE(session.IsActive());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    // Two activations will fail: the first when the interruption ends, the second in the first
    // frame after it. The retry in the second frame is the third attempt and succeeds, which
    // clears the pending flag.
    session.FailActivations(2);
    session.SimulateInterruption(0);
    EXPECT_TRUE(m_pAudio->IsResumeRetryPending());
    Frame();
    EXPECT_TRUE(m_pAudio->IsResumeRetryPending()) << "the second activation fails too";
    Frame();
    EXPECT_FALSE(m_pAudio->IsResumeRetryPending());
    EXPECT_TRUE(session.IsActive());
    EXPECT_EQ(session.Category(), "ambient");
    EXPECT_EQ(alcGetCurrentContext(), m_pAudio->GetContext());
}

TEST_F(AudioSystemTest, StopSoundOfAnUnknownPathStopsNothing)
{
    WriteSound("audio/loop.ogg", 1, 1.0);
    Loaded("audio/loop.ogg");
    ASSERT_TRUE(m_pAudio->PlaySound("audio/loop.ogg", 1.0f, 1.0f, true, 0, -1, 0));
    // This path leads to no resource. A null resource matches whatever an owner plays in
    // StopMatchedSound, so an unknown path must be turned away and not passed on as null.
    EXPECT_FALSE(m_pAudio->StopSound("audio/other.wav", -1));
    EXPECT_EQ(InUse(), 1);
    EXPECT_TRUE(m_pAudio->StopSound("audio/loop.ogg", -1));
    EXPECT_EQ(InUse(), 0);
}

TEST_F(AudioSystemTest, IdleCachedSoundIsPurgedAndAPlayingOneStays)
{
    WriteSound("audio/a.ogg", 1, 0.2);
    WriteSound("audio/b.ogg", 1, 1.0);
    Loaded("audio/a.ogg");
    Loaded("audio/b.ogg");
    ASSERT_TRUE(m_pAudio->PlaySound("audio/b.ogg", 1.0f, 1.0f, true, 0, -1, 0));
    EXPECT_EQ(m_pAudio->GetCacheSize(), 2u);
    // 31 s pass within one frame and the short frame after it gives the purge another turn. The
    // second sound is only 1.0 s long but loops, so it is still playing and keeps its place in the
    // cache.
    Frame(31000);
    Frame(20);
    EXPECT_EQ(m_pAudio->GetCacheSize(), 1u);
    EXPECT_EQ(InUse(), 1);
}

TEST_F(AudioSystemTest, NonLoopingMusicPlaysOutAndReleasesItsData)
{
    WriteSound("music/short.ogg", 2, 3.0);
    ASSERT_TRUE(m_pAudio->PlaySound("short.ogg", 1.0f, 1.0f, false, 0, -1, 0));
    ASSERT_EQ(m_pAudio->GetPendingMusic().size(), 1u);
    m_Loader.RunLoads();
    ASSERT_EQ(InUse(), 1);
    SAudioFile* music = m_pAudio->FindSound("short.ogg");
    // Remembered now, because once the music has ended the resource can no longer be asked which
    // stream channel it used.
    int32_t sc = music->GetStreamChannel();
    ASSERT_GE(sc, 0);
    EXPECT_EQ(music->GetData(), nullptr) << "the pre-decoded block went into the buffers";
    std::vector<float> heard = Run(2500);
    // Counts floats of interleaved stereo: 44100 of them are the first half second of what was
    // heard.
    EXPECT_GT(Rms(heard, 0, 44100), 0.05);
    // 5.5 s in all, well past the 3.0 s file, which leaves time for the last queued buffers to
    // play out.
    Run(3000);
    EXPECT_EQ(InUse(), 0);
    EXPECT_FALSE(music->IsLoaded());
    // Free reads differently on the two sides: 0 for the channel's stream slot, -1 for the
    // resource's decode slot.
    EXPECT_EQ(m_pAudio->GetStreamChannel(sc).streamSlot, 0);
    EXPECT_EQ(music->GetDecodeSlot(), -1);
    EXPECT_LT(Rms(Run(100)), 1e-4);
    // It loads again on the next play.
    EXPECT_TRUE(m_pAudio->PlaySound("short.ogg", 1.0f, 1.0f, false, 0, -1, 0));
    // The data was dropped at the end of the music, so this play queues a new load instead of
    // starting at once.
    EXPECT_EQ(m_Loader.Pending(), 1u);
}

TEST_F(AudioSystemTest, FadeOfLoadingMusicStartsWithTheMusic)
{
    WriteSound("music/theme.ogg", 2, 3.0);
    ASSERT_TRUE(m_pAudio->PlaySound("theme.ogg", 1.0f, 1.0f, true, 0, 4, 0));
    // The music has no channel to fade yet. The request is kept with the pending play of the same
    // key, 4, and takes effect when that play starts.
    m_pAudio->IncreaseSound("theme.ogg", 0.0f, 200, true, 4);
    ASSERT_EQ(m_pAudio->GetPendingMusic().size(), 1u);
    EXPECT_EQ(m_pAudio->GetPendingMusic()[0].fadePending, 1);
    m_Loader.RunLoads();
    ASSERT_EQ(InUse(), 1);
    EXPECT_EQ(m_pAudio->GetChannels()[0].fading, 1);
    // 300 ms outlast the 200 ms fade. It ends at 0 with the stop flag set, so the channel is freed
    // and the music's data is unloaded.
    Run(300);
    EXPECT_EQ(InUse(), 0);
    EXPECT_FALSE(m_pAudio->FindSound("theme.ogg")->IsLoaded());
}

TEST_F(AudioSystemTest, LoopingMusicWithAGapIsSilentForAboutTwoSeconds)
{
    WriteSound("music/loop.ogg", 2, 2.0);
    ASSERT_TRUE(m_pAudio->PlaySound("loop.ogg", 1.0f, 1.0f, true, 0, -1, 2000));
    m_Loader.RunLoads();
    ASSERT_EQ(InUse(), 1);
    // 100 ms windows over 6 s: 2 s of tone, about 2 s of silence, then the tone again.
    std::vector<float> s = Run(6000);
    // 100 ms of interleaved stereo: 4410 frames of two floats. The 6 s rendered make 60 such
    // windows.
    const size_t window = 4410 * 2;
    int silent = 0, loudAfter = 0;
    bool gapSeen = false;
    for (size_t at = 0; at + window <= s.size(); at += window) {
        double r = Rms(s, at, window);
        if (r < 1e-3) {
            ++silent;
            gapSeen = true;
        } else if (gapSeen) {
            ++loudAfter;
        }
    }
    // A gap of 2000 ms is 20 windows. The range of 17 to 25 leaves room for windows that straddle
    // an edge of the gap and for the time the stream takes to start over.
    EXPECT_GE(silent, 17);
    EXPECT_LE(silent, 25);
    EXPECT_GT(loudAfter, 0) << "the loop restarts after the gap";
    // The channel stays taken during the gap, so the loop does not have to compete for a new one.
    EXPECT_EQ(InUse(), 1);
}

TEST_F(AudioSystemTest, UnusableFilesGiveNoPlay)
{
    WriteSound("music/tiny.ogg", 1, 0.5);
    // The first 3000 bytes of a valid half-second file: it begins as an Ogg stream and breaks off.
    WriteFile(m_Root / "audio/cut.ogg", EncodeOgg(1, kRate, kRate / 2, Sine(440, kRate)).substr(0, 3000));
    // These plays are accepted because no file has been opened yet; their defects come to light
    // only in RunLoads.
    ASSERT_TRUE(m_pAudio->PlaySound("tiny.ogg", 1.0f, 1.0f, true, 0, -1, 0));
    ASSERT_TRUE(m_pAudio->PlaySound("audio/cut.ogg", 1.0f, 1.0f, true, 0, -1, 0));
    ASSERT_TRUE(m_pAudio->PlaySound("audio/missing.ogg", 1.0f, 1.0f, true, 0, -1, 0));
    m_Loader.RunLoads();
    EXPECT_TRUE(Logged("Warning: Music music/tiny.ogg Invalide Format!"));
    EXPECT_TRUE(Logged("Warning: Audio audio/missing.ogg is loaded failed! "));
    EXPECT_EQ(InUse(), 0);
    EXPECT_TRUE(m_pAudio->GetPendingMusic().empty()) << "a failed load starts no stream";
    // Each play that goes names its sound once, the music's as the sounds'.
    for (const char* path : {"music/tiny.ogg", "audio/cut.ogg", "audio/missing.ogg"}) {
        const std::string line = std::string("AudioSystem:Sound ") + path + " not played: its file did not load";
        const std::string log = m_Log.GetString();
        EXPECT_NE(log.find(line), std::string::npos) << line;
        // The first and the last occurrence are the same one, so the line stands in the log
        // exactly once.
        EXPECT_EQ(log.find(line), log.rfind(line)) << line;
    }
    EXPECT_TRUE(m_pAudio->GetPendingSounds().empty());
    // The same call returned true before the load; now that the failure is known, the play is
    // refused at once.
    EXPECT_FALSE(m_pAudio->PlaySound("tiny.ogg", 1.0f, 1.0f, true, 0, -1, 0)) << "a failed resource stays unavailable";
    EXPECT_EQ(m_pAudio->GetLoadState(m_pAudio->FindSound("audio/missing.ogg")), 2);
}

}  // namespace
}  // namespace znvtest

namespace znvtest {
namespace {

TEST_F(AudioSystemTest, GameThreadCallsWaitInTheFacadeRingWhenItRunsMultithreaded)
{
    const SGraphicParts parts = znvtest::EngineGraphicParts(&CreateFakeAdapter);
    IGraphic* g = SCreateGraphic(&m_Log, parts);
    ASSERT_NE(g, nullptr);
    SGraphicInitParam param;
    param.nWidth = 1024;
    param.nHeight = 768;
    // With this set, audio calls made on the game thread are queued in the facade and run later,
    // in its Update.
    param.nMultiThread = 1;
    ASSERT_TRUE(g->Init(param));
    // Set again after Init, so that the loads below surely reach the fixture's loader and wait for
    // the test.
    SSetResourceLoader(&m_Loader);
    WriteSound("audio/q.ogg", 1, 0.5);

    // 6 + 70 + 4 = 80 characters, so a cut at 63 leaves a name made of the directory and 57
    // letters.
    std::string longPath = "audio/" + std::string(70, 'x') + ".ogg";
    // True means only that the call was queued; the path is not looked at until the facade runs
    // the call.
    EXPECT_TRUE(m_pAudio->PlaySound(longPath.c_str(), 1.0f, 1.0f, false, 0, -1, 0));
    EXPECT_TRUE(m_pAudio->PlaySound("audio/q.ogg", 1.0f, 1.0f, true, 0, 9, 0));
    m_pAudio->SetSoundVolumeFactor(0.5f);
    EXPECT_TRUE(m_pAudio->GetPendingSounds().empty()) << "nothing runs on the game thread";
    // Still the starting value: the new factor waits in the ring behind the two plays.
    EXPECT_FLOAT_EQ(m_pAudio->GetSoundVolumeFactor(false), 0.7f);

    SAdvanceTestMilliSecondes(100);
    g->Update();
    // The queued path was cut to 63 characters: no extension is left.
    EXPECT_TRUE(Logged("AudioSystem:" + longPath.substr(0, 63) + "is unkown format audio file"));
    // Only the second play is left waiting for its file; the one with the cut path was refused
    // when it ran.
    ASSERT_EQ(m_pAudio->GetPendingSounds().size(), 1u);
    EXPECT_EQ(m_pAudio->GetPendingSounds()[0].playKey, 9);
    EXPECT_FLOAT_EQ(m_pAudio->GetSoundVolumeFactor(false), 0.5f);
    g->Release();
}

}  // namespace
}  // namespace znvtest

namespace znvtest {
namespace {

size_t Starts(const std::string& log, const std::string& path)
{
    const std::string line = "Sound channel started " + path;
    size_t n = 0;
    // Going on one character past each hit is enough to reach the next line, as a hit cannot
    // overlap itself here.
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
}

// Past the first few starts a sound's first start is still logged, once: a sound first played late
// in a run shows in the log, a sound played again does not fill it.
// Each sound logs its own first starts: one repeated often leaves a late one its lines.
TEST_F(AudioSystemTest, ASoundFirstPlayedLateInTheRunStillLogsItsStarts)
{
    WriteSound("audio/tap.ogg", 1, 0.05);
    WriteSound("audio/late.ogg", 1, 0.05);
    // Each play has a key of its own and its 50 ms sound ends within the 100 ms rendered, so these
    // are 12 separate starts, of which the log keeps the first 8.
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(m_pAudio->PlaySound("audio/tap.ogg", 1.0f, 1.0f, false, 0, i + 1, 0));
        m_Loader.RunLoads();
        Run(100);
    }
    EXPECT_EQ(Starts(m_Log.GetString(), "audio/tap.ogg"), 8u) << "the first few starts";
    ASSERT_TRUE(m_pAudio->PlaySound("audio/late.ogg", 1.0f, 1.0f, false, 0, 99, 0));
    m_Loader.RunLoads();
    Run(100);
    ASSERT_TRUE(m_pAudio->PlaySound("audio/late.ogg", 1.0f, 1.0f, false, 0, 100, 0));
    m_Loader.RunLoads();
    Run(100);
    // Both starts are logged although the other sound has used up its 8 lines: the count is kept
    // for each sound.
    EXPECT_EQ(Starts(m_Log.GetString(), "audio/late.ogg"), 2u) << m_Log.GetString();
    EXPECT_EQ(Starts(m_Log.GetString(), "audio/tap.ogg"), 8u);
}

}  // namespace
}  // namespace znvtest

namespace znvtest {
namespace {

// A sound played at a scene node, named by its id, beside a sound the node already plays: mode 0
// plays both, mode 2 keeps the first alone, mode 1 replaces it only with a higher tag. An id that
// names no node, or none, plays nothing.
TEST_F(AudioSystemTest, PlayNodeSoundModesDecideBesideTheSoundTheNodePlays)
{
    IGraphic* g = SCreateGraphic(&m_Log, znvtest::EngineGraphicParts(&CreateFakeAdapter));
    ASSERT_NE(g, nullptr);
    SSceneNode* node = new SSceneNode;
    // Registering gives the node the id by which PlayNodeSound finds it; 0 would mean that it was
    // not registered.
    ASSERT_NE(static_cast<SGraphic*>(g)->RegisterSceneNode(node), 0u);
    WriteSound("audio/first.ogg", 1, 0.5);
    WriteSound("audio/second.ogg", 1, 0.5);
    SAudioFile* first = Loaded("audio/first.ogg");
    SAudioFile* second = Loaded("audio/second.ogg");
    auto playing = [&](SAudioFile* r) {
        int n = 0;
        for (const SSourceChannel& ch : m_pAudio->GetChannels()) n += ch.inUse && ch.owner == node && ch.resource == r;
        return n;
    };
    // A row holds the second play's node, mode and tag, then the channels expected for each sound.
    // The first sound has tag 5, so in mode 1 a tag of 5 is not higher and the first stays (1, 0),
    // while a tag of 6 replaces it (0, 1).
    const struct {
        int32_t node;  // 0: the registered node
        int32_t mode;
        uint32_t tag;
        int first, second;
    } kCases[] = {
        {0, 0, 1, 1, 1}, {0, 2, 9, 1, 0}, {0, 1, 5, 1, 0}, {0, 1, 6, 0, 1}, {-1, 0, 1, 1, 0}, {987654, 0, 1, 1, 0},
    };
    for (const auto& c : kCases) {
        // A null resource matches whatever the node plays, so no row inherits a channel. Without
        // this, the second sound of the first row would still play in the mode 2 row, which
        // expects none.
        m_pAudio->StopMatchedSound(node, nullptr, -1);
        ASSERT_TRUE(m_pAudio->PlayNodeSound("audio/first.ogg", 1.0f, true, node->GetID(), 0, 5));
        ASSERT_EQ(playing(first), 1);
        const int32_t id = c.node == 0 ? node->GetID() : c.node;
        // True in all six rows, also when the mode refuses the sound or the id names no node; only
        // the channels show the outcome.
        EXPECT_TRUE(m_pAudio->PlayNodeSound("audio/second.ogg", 1.0f, true, id, c.mode, c.tag));
        EXPECT_EQ(playing(first), c.first) << "node " << c.node << " mode " << c.mode << " tag " << c.tag;
        EXPECT_EQ(playing(second), c.second) << "node " << c.node << " mode " << c.mode << " tag " << c.tag;
    }
    m_pAudio->StopMatchedSound(node, nullptr, -1);
    // Unregistered, the node's reference the facade held is the caller's to drop.
    static_cast<SGraphic*>(g)->UnregisterSceneNode(node->GetID());
    // Two releases for two references: the one from creating the node and the one the facade held.
    node->Release();
    node->Release();
    g->Release();
}

// The node's own sounds (a footstep its run animation plays there) are no sound played at the
// node: whatever the mode, the new sound starts beside the step, which plays on; a sound played
// at the node still refuses the next by its mode, and says so in the log.
TEST_F(AudioSystemTest, PlayNodeSoundIsNotRefusedByTheNodesOwnStep)
{
    IGraphic* g = SCreateGraphic(&m_Log, znvtest::EngineGraphicParts(&CreateFakeAdapter));
    ASSERT_NE(g, nullptr);
    SSceneNode* node = new SSceneNode;
    ASSERT_NE(static_cast<SGraphic*>(g)->RegisterSceneNode(node), 0u);
    WriteSound("audio/step.ogg", 1, 0.5);
    WriteSound("audio/chant.ogg", 1, 0.5);
    WriteSound("audio/task.ogg", 1, 0.5);
    SAudioFile* step = Loaded("audio/step.ogg");
    SAudioFile* chant = Loaded("audio/chant.ogg");
    Loaded("audio/task.ogg");
    auto playing = [&](SAudioFile* r) {
        int n = 0;
        for (const SSourceChannel& ch : m_pAudio->GetChannels()) n += ch.inUse && ch.owner == node && ch.resource == r;
        return n;
    };
    for (int32_t mode : {0, 1, 2}) {
        // Also stops the chant of the previous mode, which would otherwise count as a sound played
        // at the node and refuse the next one.
        m_pAudio->StopMatchedSound(node, nullptr, -1);
        // Played with the node as owner but not through PlayNodeSound, which is what makes it the
        // node's own sound. No frame runs in this loop, so the one-shot cannot end before it is
        // counted.
        ASSERT_TRUE(m_pAudio->PlaySceneSound(node, "audio/step.ogg", 0, 10.0f, 1.0f, SVector3(), 2.0f, 100.0f));
        ASSERT_EQ(playing(step), 1);
        EXPECT_TRUE(m_pAudio->PlayNodeSound("audio/chant.ogg", 1.0f, true, node->GetID(), mode, 0));
        EXPECT_EQ(playing(chant), 1) << "mode " << mode << "\n" << m_Log.GetString();
        EXPECT_EQ(playing(step), 1) << "mode " << mode;
    }
    // The chant, played at the node with tag 0, refuses the task's sound of the same tag.
    EXPECT_TRUE(m_pAudio->PlayNodeSound("audio/task.ogg", 1.0f, false, node->GetID(), 1, 0));
    EXPECT_EQ(playing(chant), 1);
    // The refused call returned true, so this line, which names both sounds and the node, is what
    // tells why nothing was heard.
    EXPECT_TRUE(Logged("AudioSystem:Sound audio/task.ogg not played: audio/chant.ogg plays at node " +
                       std::to_string(node->GetID())))
        << m_Log.GetString();
    // Covers the three modes above: the step never caused a refusal of the chant.
    EXPECT_FALSE(Logged("audio/chant.ogg not played"));
    m_pAudio->StopMatchedSound(node, nullptr, -1);
    static_cast<SGraphic*>(g)->UnregisterSceneNode(node->GetID());
    node->Release();
    node->Release();
    g->Release();
}

}  // namespace
}  // namespace znvtest
