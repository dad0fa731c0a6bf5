// Camera tracks: segments, path fractions, rotation changes, evaluation, playback and file bodies.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/camera_action.h"
#include "engine/core/frustum.h"
#include "file/archive.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/memory_limit.h"

namespace {

// Checks SCameraAction tracks built in memory and tracks read back from bytes. The pose tests make
// key points with Key, hand them to a Track, then build the path or go straight to EvaluateAt or
// Play, and compare samples, fractions and poses with values worked out by hand. A segment's
// duration, length, samples and fractions sit on the key at its end, so the tests read them from
// key 1 onwards. The file tests get bytes from Body or put them together by hand, and load them
// with ReadBody, which turns the shared archive failure flag into a plain result.
constexpr float DEG = 0.017453292f;

// Returns a new key point that the caller must hand over or release: the tests pass it to
// AddKeyPoint, and the line check test, which has no track, calls Release itself. The duration
// belongs to the segment that ends at this key.
SCameraKeyPoint* Key(const SVector3& at, float duration, uint32_t curved = 0, float yawDegrees = 0.0f)
{
    SCameraKeyPoint* k = new SCameraKeyPoint;
    k->SetPosition(at);
    k->SetRotation(SQuaternion::FromYawPitchRoll(yawDegrees * DEG, 0.0f, 0.0f, false));
    k->m_fSegmentDuration = duration;
    k->m_nCurved = curved;
    return k;
}

// A track holding one reference, released at the end of the test.
struct Track {
    // A Track must not be copied: the copy would hold the same pointer and release the one
    // reference a second time.
    SCameraAction* t = new SCameraAction;
    ~Track() { t->Release(); }
    SCameraAction* operator->() { return t; }
};

TEST(CameraActionTest, StraightSegmentIsSampledEvenlyWithItsLength)
{
    Track track;
    track->AddKeyPoint(Key(SVector3(0, 0, 0), 1.0f));
    track->AddKeyPoint(Key(SVector3(300, 0, 0), 1.0f));
    track->BuildSegments();
    SCameraKeyPoint* k = track->GetKeyPoint(1);
    // The count is the key's default, as Key does not set it. With both ends included, 100 samples
    // make 99 steps, so sample 33 lies at 33/99 = 1/3 of the segment, which is x = 100 of 300.
    ASSERT_EQ(k->m_Samples.size(), 100u);
    EXPECT_NEAR(k->m_fSegmentLength, 300.0f, 1e-2f);
    for (const SVector3& s : k->m_Samples) {
        EXPECT_NEAR(s.y, 0.0f, 1e-4f);
        EXPECT_NEAR(s.z, 0.0f, 1e-4f);
    }
    // Evenly spaced: the handles sit at thirds of a straight segment.
    EXPECT_NEAR(k->m_Samples[33].x, 100.0f, 1e-2f);
    EXPECT_EQ(k->m_Samples.back(), SVector3(300, 0, 0));
}

TEST(CameraActionTest, DefaultHandlesShapeACurvedSegment)
{
    // The control points expected when a curved key has no handles set, for a chord of 1000 along
    // x: the first handle is 0.8 along and 0.8 to one side, the second 0.2 along and 0.8 to the
    // other.
    const SVector3 c[4] = {SVector3(0, 0, 0), SVector3(800, 0, 800), SVector3(200, 0, -800), SVector3(1000, 0, 0)};
    std::vector<SVector3> expected;
    SBezier::Calc(c, 100, expected);
    Track track;
    track->AddKeyPoint(Key(SVector3(0, 0, 0), 1.0f, 1));
    track->AddKeyPoint(Key(SVector3(1000, 0, 0), 1.0f, 1));
    track->BuildSegments();
    const std::vector<SVector3>& got = track->GetKeyPoint(1)->m_Samples;
    ASSERT_EQ(got.size(), expected.size());
    // A stride of 11 over 100 samples visits 0, 11 and so on up to 99, so both ends are compared.
    for (size_t i = 0; i < got.size(); i += 11) EXPECT_EQ(got[i], expected[i]) << i;
    // B(1/2) of those control points.
    EXPECT_NEAR(expected[0].x, 0.0f, 1e-4f);
    std::vector<SVector3> three;
    // Three samples fall at t = 0, 1/2 and 1. The middle one is (p0 + 3 p1 + 3 p2 + p3) / 8: x =
    // (0 + 2400 + 600 + 1000) / 8 = 500, and z = (2400 - 2400) / 8 = 0.
    SBezier::Calc(c, 3, three);
    EXPECT_NEAR(three[1].x, 500.0f, 1e-2f);
    EXPECT_NEAR(three[1].z, 0.0f, 1e-2f);
}

TEST(CameraActionTest, BezierOfOneSampleIsItsStart)
{
    const SVector3 c[4] = {SVector3(1, 2, 3), SVector3(), SVector3(), SVector3(9, 9, 9)};
    std::vector<SVector3> samples;
    // One sample leaves no interval to divide the curve into (count - 1 is 0), so the far control
    // points play no part and the result is 0.
    EXPECT_EQ(SBezier::Calc(c, 1, samples), 0.0f);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0], SVector3(1, 2, 3));
}

TEST(CameraActionTest, SegmentDurationsGiveFractionsAndLocate)
{
    Track track;
    track->AddKeyPoint(Key(SVector3(0, 0, 0), 5.0f));  // the first key's duration does not count
    track->AddKeyPoint(Key(SVector3(100, 0, 0), 1.0f));
    track->AddKeyPoint(Key(SVector3(200, 0, 0), 2.0f));
    track->AddKeyPoint(Key(SVector3(300, 0, 0), 1.0f));
    track->Prepare();
    EXPECT_FLOAT_EQ(track->GetTotalDuration(), 4.0f);
    // The running sums 1, 3 and 4 over the total of 4: a segment starts at the fraction where the
    // one before it ends.
    const float want[3][2] = {{0.0f, 0.25f}, {0.25f, 0.75f}, {0.75f, 1.0f}};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_FLOAT_EQ(track->GetKeyPoint(i)->m_fStartFraction, want[i - 1][0]);
        EXPECT_FLOAT_EQ(track->GetKeyPoint(i)->m_fEndFraction, want[i - 1][1]);
    }
    // Half of the middle segment is half of the whole track.
    SVector3 p;
    SQuaternion q;
    track->EvaluateAt(4.0f, 2.0f, 0, SQuaternion(), SVector3(), &p, &q);
    // Time 2 of 4 is fraction 0.5, the middle of 0.25 to 0.75, so x is midway between 100 and 200.
    // The samples are 100/99, about 1.01, apart and none falls on the middle, so the tolerance
    // admits either neighbour.
    EXPECT_NEAR(p.x, 150.0f, 0.6f);
}

TEST(CameraActionTest, MarkersGetTheirFractions)
{
    Track track;
    track->AddKeyPoint(Key(SVector3(0, 0, 0), 1.0f));
    SCameraKeyPoint* k = Key(SVector3(100, 0, 0), 2.0f);
    SCameraSubKeyAction* m = new SCameraSubKeyAction;
    // The marker's segment starts at time 0 and the track lasts 2 + 2 = 4, so the marker runs from
    // 0.5 / 4 = 0.125 to (0.5 + 1) / 4 = 0.375.
    m->m_fTimeOffset = 0.5f;
    m->m_fDuration = 1.0f;
    // A non-zero state set beforehand shows that BuildPath puts it back to 0.
    m->m_nState = 7;
    k->m_Markers.push_back(m);
    track->AddKeyPoint(k);
    track->AddKeyPoint(Key(SVector3(200, 0, 0), 2.0f));
    track->BuildPath();
    EXPECT_EQ(m->m_nState, 0);
    EXPECT_FLOAT_EQ(m->m_fStartFraction, 0.125f);
    EXPECT_FLOAT_EQ(m->m_fEndFraction, 0.375f);
}

TEST(CameraActionTest, YawChangeTakesTheShortWay)
{
    Track track;
    // Plain subtraction of the yaws gives 10 - 350 = -340 degrees; the same turn the short way is
    // +20, and the sign counts.
    track->AddKeyPoint(Key(SVector3(0, 0, 0), 1.0f, 0, 350.0f));
    track->AddKeyPoint(Key(SVector3(100, 0, 0), 1.0f, 0, 10.0f));
    track->BuildPath();
    EXPECT_NEAR(track->GetKeyPoint(1)->m_YawChange.m_Total, 20.0f * DEG, 1e-4f);
}

TEST(CameraActionTest, KeyRotationModeTurnsFromThePreviousKey)
{
    // Declared before the track, so it is destroyed only after the track that was given its
    // address has been released.
    SCamera camera;
    Track track;
    track->SetCamera(&camera);
    track->AddKeyPoint(Key(SVector3(0, 0, 0), 1.0f, 0, 0.0f));
    track->AddKeyPoint(Key(SVector3(100, 0, 0), 1.0f, 0, 90.0f));
    SVector3 p;
    SQuaternion q;
    track->EvaluateAt(1.0f, 1.0f, 0, SQuaternion(), SVector3(), &p, &q);
    // Yaw is compared rather than the quaternion's components, since q and -q stand for the same
    // rotation.
    float yaw, pitch, roll;
    q.ToRotationYawPitchRoll(yaw, pitch, roll);
    EXPECT_NEAR(yaw, 90.0f * DEG, 1e-3f);
    track->EvaluateAt(1.0f, 0.5f, 0, SQuaternion(), SVector3(), &p, &q);
    q.ToRotationYawPitchRoll(yaw, pitch, roll);
    EXPECT_NEAR(yaw, 45.0f * DEG, 1e-3f);  // accelerate-decelerate: half way at half time
}

TEST(CameraActionTest, PathRotationAtTheLastSampleUsesTheLastTwo)
{
    SCamera camera;
    Track track;
    track->SetCamera(&camera);
    track->AddKeyPoint(Key(SVector3(0, 0, 0), 1.0f));
    SCameraKeyPoint* k = Key(SVector3(0, 0, 300), 1.0f);
    k->m_nRotationMode = SCameraKeyPoint::ROTATION_PATH;
    track->AddKeyPoint(k);
    track->GetKeyPoint(0)->m_nRotationMode = SCameraKeyPoint::ROTATION_PATH;
    SVector3 p;
    SQuaternion q;
    // At the full length the pose falls on the last sample, which has no next one to look towards.
    // The direction then comes from the last two samples, here along +z.
    track->EvaluateAt(1.0f, 1.0f, 0, SQuaternion(), SVector3(), &p, &q);
    const SVector3 forward = q * SVector3(0, 0, 1);
    EXPECT_NEAR(forward.z, 1.0f, 1e-4f);
}

TEST(CameraActionTest, EvaluateAtZeroLengthIsTheFirstKeyExactly)
{
    Track track;
    track->AddKeyPoint(Key(SVector3(1.5f, 2.25f, -3.0f), 1.0f, 0, 33.0f));
    track->AddKeyPoint(Key(SVector3(100, 0, 0), 1.0f));
    SVector3 p;
    SQuaternion q;
    // A length of 0 cannot turn the time into a fraction (0.7 / 0), so the first key's pose comes
    // back unchanged; hence the exact comparisons.
    track->EvaluateAt(0.0f, 0.7f, 0, SQuaternion(), SVector3(), &p, &q);
    EXPECT_EQ(p, track->GetKeyPoint(0)->GetPosition());
    EXPECT_EQ(q, track->GetKeyPoint(0)->GetRotation());
}

TEST(CameraActionTest, RelativePlacementTurnsAboutTheFirstKey)
{
    Track track;
    track->AddKeyPoint(Key(SVector3(100, 0, 0), 1.0f));
    track->AddKeyPoint(Key(SVector3(200, 0, 0), 1.0f));
    const SQuaternion quarter = SQuaternion::FromYawPitchRoll(90.0f * DEG, 0.0f, 0.0f, false);
    SVector3 p;
    SQuaternion q;
    // The 1 asks for relative placement. The end key lies (100, 0, 0) from the first; the quarter
    // turn makes that (0, 0, -100), and adding the first key (100, 0, 0) and the offset (0, 0, 50)
    // gives (100, 0, -50).
    track->EvaluateAt(1.0f, 1.0f, 1, quarter, SVector3(0, 0, 50), &p, &q);
    EXPECT_NEAR(p.x, 100.0f, 1e-2f);
    EXPECT_NEAR(p.z, 50.0f - 100.0f, 1e-2f);
}

TEST(CameraActionTest, IndexAndNeighbourQueries)
{
    Track track;
    SCameraKeyPoint* a = Key(SVector3(), 1.0f);
    a->SetName("start");
    SCameraKeyPoint* b = Key(SVector3(10, 0, 0), 1.0f);
    b->SetName("end");
    track->AddKeyPoint(a);
    track->AddKeyPoint(b);
    EXPECT_EQ(track->FindKeyPoint("end"), 1);
    EXPECT_EQ(track->FindKeyPoint("none"), -1);
    EXPECT_EQ(track->FindKeyPoint(nullptr), -1);
    // Indices out of range are clamped to the first or last key, unlike the name and neighbour
    // queries, which answer -1 or null when there is no match.
    EXPECT_EQ(track->GetKeyPoint(-5), a);
    EXPECT_EQ(track->GetKeyPoint(9), b);
    EXPECT_EQ(track->GetPrevKeyPoint(a), nullptr);
    EXPECT_EQ(track->GetNextKeyPoint(a), b);
    EXPECT_EQ(track->IndexOfKeyPoint(nullptr), -1);
}

TEST(CameraActionTest, PlaybackPosesTheCameraAndStops)
{
    SCamera camera;
    Track track;
    track->SetCamera(&camera);
    track->AddKeyPoint(Key(SVector3(0, 0, 0), 1.0f));
    track->AddKeyPoint(Key(SVector3(400, 0, 0), 2.0f));
    track->Play(0.0f, 0, SVector3(), SQuaternion());
    track->Update(0.1f);  // the first update takes the first pose
    EXPECT_NEAR(camera.GetPosition(0).x, 0.0f, 1e-3f);
    // The first update used up no time, so ten more of 0.1 s make 1 s of the 2 s track: progress
    // 0.5.
    for (int i = 0; i < 10; ++i) track->Update(0.1f);
    EXPECT_NEAR(track->GetProgress(), 0.5f, 1e-4f);
    // The tolerance covers one sample step, 400/99 or about 4.04.
    EXPECT_NEAR(camera.GetPosition(0).x, 200.0f, 5.0f);
    track->Stop();
    EXPECT_FALSE(track->IsPlaying());
    // Stopping also drops the samples that were built for playback.
    EXPECT_TRUE(track->GetKeyPoint(1)->m_Samples.empty());

    Track empty;
    // With no keys there is no pose to take: playing and updating must do no harm, and the track
    // must not be left playing.
    empty->Play(0.0f, 0, SVector3(), SQuaternion());
    empty->Update(0.1f);
    EXPECT_FALSE(empty->IsPlaying());
}

TEST(CameraActionTest, BlendTimerAcceleratesThenStops)
{
    SCameraInterpolator timer;
    timer.Start(1.0f);
    // A hundred float steps of 0.01 may add up to slightly under or over 1 s, so the done flag is
    // checked only after a further 0.02 has gone clearly past the end.
    for (int i = 0; i < 100; ++i) timer.Work(0.01f);
    EXPECT_NEAR(timer.m_fProgress, 1.0f, 0.03f);
    timer.Work(0.02f);
    EXPECT_EQ(timer.m_bDone, 1);
    // A zero duration is done as soon as it starts, with no call to Work.
    timer.Start(0.0f);
    EXPECT_EQ(timer.m_bDone, 1);
}

TEST(CameraActionTest, KeyPointLineCheckHitsItsBoxWithinTheSegment)
{
    SCameraKeyPoint* k = Key(SVector3(0, 0, 500), 1.0f);
    SVector3 hit;
    float d = 0.0f;
    EXPECT_EQ(k->LineCheck(SVector3(0, 0, 0), SVector3(0, 0, 1000), 0, &hit, &d), 1);
    // The box face towards the start of the line is at 400, 100 in front of the key at 500. The
    // next line ends at 300, short of that face, so it misses though it points at the box.
    EXPECT_NEAR(d, 400.0f, 1e-3f);
    EXPECT_EQ(k->LineCheck(SVector3(0, 0, 0), SVector3(0, 0, 300), 0, &hit, &d), 0);
    k->Release();
}

// ---- File bodies ----

std::string Body(SGraphicObject* object) { return znvtest::BodyBytes(object); }

// Reads a body into the object as the given file version and tells whether the read stayed
// unmarked. The failure flag is shared, so it is cleared before, lest an earlier failure count
// against this read, and again after the result is taken, lest this one leak into the next test.
bool ReadBody(SGraphicObject* object, const std::string& bytes, int version)
{
    SGMemArchive archive(bytes.data(), unsigned(bytes.size()), version);
    SArClearFailure();
    object->Serialize(archive);
    const bool ok = !SArFailed();
    SArClearFailure();
    return ok;
}

TEST(CameraActionFileTest, BodyRoundTripsKeyPointsAndMarkers)
{
    Track track;
    track->SetSettings(4, 5, 6);
    SCameraKeyPoint* a = Key(SVector3(10, 20, 30), 1.0f);
    a->SetName("a");
    a->m_nSettingA = 9;
    a->m_OutHandle = SVector3(1, 2, 3);
    a->m_nRotationMode = 2;
    a->m_Markers.push_back(new SCameraSubKeyAction);
    a->m_Markers.back()->m_fTimeOffset = 0.25f;
    // A null marker is written too and must come back as a null in the same slot, so the markers
    // keep their indices.
    a->m_Markers.push_back(nullptr);
    track->AddKeyPoint(a);
    track->AddKeyPoint(Key(SVector3(40, 20, 30), 2.5f, 1));
    const std::string bytes = Body(track.t);

    Track back;
    // Version 333 is past 307, the latest version that adds a setting in the cases below, so all
    // three settings are read.
    ASSERT_TRUE(ReadBody(back.t, bytes, 333));
    ASSERT_EQ(back->GetKeyPointCount(), 2);
    SCameraKeyPoint* ra = back->GetKeyPoint(0);
    EXPECT_STREQ(ra->GetName(), "a");
    EXPECT_EQ(ra->GetPosition(), SVector3(10, 20, 30));
    EXPECT_EQ(ra->m_nSettingA, 9u);
    EXPECT_EQ(ra->m_OutHandle, SVector3(1, 2, 3));
    EXPECT_EQ(ra->m_nRotationMode, 2u);
    ASSERT_EQ(ra->m_Markers.size(), 2u);
    ASSERT_NE(ra->m_Markers[0], nullptr);
    EXPECT_EQ(ra->m_Markers[0]->m_fTimeOffset, 0.25f);
    EXPECT_EQ(ra->m_Markers[1], nullptr);
    // The owner must be the track that was loaded, not the one that was written.
    EXPECT_EQ(ra->m_pOwner, back.t);
    EXPECT_EQ(back->GetKeyPoint(1)->m_fSegmentDuration, 2.5f);
    EXPECT_EQ(back->GetKeyPoint(1)->m_nCurved, 1u);
    EXPECT_EQ(back->GetSettingD(), 4u);
    EXPECT_EQ(back->GetSettingF(), 6u);
    // Without a map the first key's logic position is its engine position.
    EXPECT_EQ(back->GetFirstKeyLogicPos(), SVector3(10, 20, 30));
}

// A file version and the settings expected after reading. The bytes hold 7, 8 and 9 in all the
// cases, so 1, 500 and 0 are what the track keeps for a setting its version does not read.
struct SettingsCase {
    int version;
    uint32_t d, e, f;
};

class CameraActionSettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(CameraActionSettings, LaterSettingsNeedLaterVersions)
{
    using znvtest::Le32;
    using znvtest::LeF32;
    const SettingsCase c = GetParam();
    // A whole body by hand: the first key's logic position, a key count of 0, then the three
    // settings. An older version leaves the last values unread, and that does not count as a
    // failed read.
    const std::string bytes = LeF32(1) + LeF32(2) + LeF32(3) + Le32(0) + Le32(7) + Le32(8) + Le32(9);
    Track track;
    ASSERT_TRUE(ReadBody(track.t, bytes, c.version));
    EXPECT_EQ(track->GetSettingD(), c.d);
    EXPECT_EQ(track->GetSettingE(), c.e);
    EXPECT_EQ(track->GetSettingF(), c.f);
    EXPECT_EQ(track->GetFirstKeyLogicPos(), SVector3(1, 2, 3));
}

// The versions sit on both sides of the thresholds: the first setting is read from 303, the second
// from 304, and the third is still skipped at 306 and read at 307.
INSTANTIATE_TEST_SUITE_P(Versions, CameraActionSettings,
                         ::testing::Values(SettingsCase{302, 1, 500, 0}, SettingsCase{303, 7, 500, 0},
                                           SettingsCase{304, 7, 8, 0}, SettingsCase{306, 7, 8, 0},
                                           SettingsCase{307, 7, 8, 9}));

TEST(CameraActionFileTest, WrongClassesBecomeEmptySlotsAndHugeCountsAreRefused)
{
    using znvtest::Le32;
    using znvtest::LeF32;
    using znvtest::Text;
    SCameraSubKeyAction marker;
    const std::string notAKey = Le32(1) + Text("SCameraSubKeyAction") + Text("m") + Body(&marker);
    // Two key slots, one holding an object of the wrong class and one empty (0), then the
    // settings. The settings line up only if the marker's whole body has been passed over.
    const std::string ok = LeF32(0) + LeF32(0) + LeF32(0) + Le32(2) + notAKey + Le32(0) + Le32(1) + Le32(2) + Le32(3);
    Track track;
    ASSERT_TRUE(ReadBody(track.t, ok, 333));
    EXPECT_EQ(track->GetKeyPointCount(), 2);
    EXPECT_EQ(track->GetKeyPoint(0), nullptr);
    EXPECT_EQ(track->GetSettingD(), 1u);

    // The count asks for 1,073,741,824 keys with no bytes behind it; it must be refused with no
    // key slots left in the track.
    const std::string huge = LeF32(0) + LeF32(0) + LeF32(0) + Le32(0x40000000u);
    Track refused;
    EXPECT_FALSE(ReadBody(refused.t, huge, 333));
    EXPECT_EQ(refused->GetKeyPointCount(), 0);
}

// Sample counts for the two keys and whether the track should load. No segment ends at the first
// key, so its count does not matter: even 0xFFFFFFFF loads there.
struct SampleCountCase {
    uint32_t first, second;
    bool loads;
};

class CameraActionSampleCounts : public ::testing::TestWithParam<SampleCountCase> {};

// The sample counts are not stored samples: a few bytes of file can ask for any number of them.
TEST_P(CameraActionSampleCounts, TrackSamplesAreBoundedOnReading)
{
    const SampleCountCase c = GetParam();
    Track track;
    track->AddKeyPoint(Key(SVector3(0, 0, 0), 1.0f));
    track->AddKeyPoint(Key(SVector3(300, 0, 0), 1.0f));
    track->GetKeyPoint(0)->m_nSampleCount = c.first;
    track->GetKeyPoint(1)->m_nSampleCount = c.second;
    const std::string bytes = Body(track.t);
    // The limit is 64 MiB, so building samples for an unbounded count would fail here. A refused
    // track must end with no keys, and preparing and posing it must still work.
    EXPECT_TRUE(znvtest::UnderMemoryLimit(64u << 20, [&bytes, &c] {
        Track back;
        if (ReadBody(back.t, bytes, 333) != c.loads) return false;
        back->Prepare();
        back->ApplyAt(0.5f);
        return back->GetKeyPointCount() == (c.loads ? 2 : 0);
    }));
    // A good track still loads after a refused one.
    Track good;
    track->GetKeyPoint(0)->m_nSampleCount = 100;
    track->GetKeyPoint(1)->m_nSampleCount = 100;
    EXPECT_TRUE(ReadBody(good.t, Body(track.t), 333));
}

// The limit is tested exactly and one above. The first key's 100 is not added to the sum, or the
// case with the second key at the limit would be refused.
INSTANTIATE_TEST_SUITE_P(
    Counts, CameraActionSampleCounts,
    ::testing::Values(SampleCountCase{100, 100, true}, SampleCountCase{0xFFFFFFFFu, 100, true},
                      SampleCountCase{100, uint32_t(SCameraAction::MAX_TRACK_SAMPLES), true},
                      SampleCountCase{100, uint32_t(SCameraAction::MAX_TRACK_SAMPLES) + 1, false},
                      SampleCountCase{100, 0xFFFFFFFFu, false}));

// Durations read from a damaged file may be NaN: the track still poses without a bad index.
TEST(CameraActionFileTest, NanDurationsPoseAtTheFirstSample)
{
    Track track;
    track->AddKeyPoint(Key(SVector3(0, 0, 0), 1.0f));
    // Sums and quotients with NaN are NaN and ordered comparisons with it are false, so the path
    // fractions cannot pick a sample. The value itself is no read failure: the body loads, and the
    // pose falls back to the first sample.
    track->AddKeyPoint(Key(SVector3(300, 0, 0), std::nanf("")));
    Track back;
    ASSERT_TRUE(ReadBody(back.t, Body(track.t), 333));
    back->BuildPath();
    SVector3 position;
    SQuaternion rotation;
    back->EvaluateAt(1.0f, 0.5f, 0, SQuaternion(), SVector3(), &position, &rotation);
    EXPECT_EQ(position, SVector3(0, 0, 0));
}

}  // namespace
