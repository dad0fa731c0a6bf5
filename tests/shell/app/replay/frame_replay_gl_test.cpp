// The meadow frame's GL calls, recorded and replayed raw on the same context: the recording holds
// what the frame drew, pass by pass, and its replay draws the frame's pixels again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/gles2/gles2_gl.h"
#include "tests/support/gl_frame_recorder.h"
#include "tests/support/sample_world_kit.h"

namespace {

// Points spread over the screen, in GL's bottom-up rows: sky, hills, meadow and the hero.
std::vector<std::pair<int, int>> Probes(int width, int height)
{
    std::vector<std::pair<int, int>> points;
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 7; ++i) points.emplace_back(width * i / 8, height * j / 6);
    return points;
}

const uint8_t* Pixel(const std::vector<uint8_t>& rgba, int width, std::pair<int, int> at)
{
    return &rgba[(size_t(at.second) * size_t(width) + size_t(at.first)) * 4];
}

// The largest channel difference between the two images over the probes.
int Farthest(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width, int height)
{
    int most = 0;
    for (auto at : Probes(width, height))
        for (int k = 0; k < 3; ++k) most = std::max(most, std::abs(int(Pixel(a, width, at)[k]) - int(Pixel(b, width, at)[k])));
    return most;
}

}  // namespace

TEST(FrameReplayGlTest, TheRecordingHoldsTheFrameAndItsReplayDrawsItsPixels)
{
    znvtest::SampleWorldOnMesa world;
    ASSERT_TRUE(world.Ok()) << world.Error();
    world.Frame(40);

    znvtest::GlFrameRecording recording;
    SGLES2ResetCallCounts();
    {
        znvtest::GlFrameRecorder recorder(&recording);
        world.Frame(40);
    }
    const uint64_t drawn = SGLES2GetCallCounts().nDraw;
    ASSERT_TRUE(recording.Error().empty()) << recording.Error();
    // Every draw the frame made, and the meadow's own: the terrain in its pass, the bloom's
    // composition in the post chain's.
    EXPECT_EQ(recording.Draws(), drawn);
    EXPECT_EQ(recording.Draws(), 18u);
    EXPECT_GT(recording.Draws("terrain"), 0u);
    EXPECT_GT(recording.Draws("scene"), 0u);
    EXPECT_GT(recording.Draws("post"), 0u);
    const std::vector<std::string>& passes = recording.Passes();
    for (const char* pass : {"begin", "scene", "terrain", "post", "present"})
        EXPECT_NE(std::find(passes.begin(), passes.end(), pass), passes.end()) << pass;

    // The present read the frame back: the meadow shows more than one colour.
    const int w = recording.ReadWidth(), h = recording.ReadHeight();
    ASSERT_EQ(w, 1136);
    ASSERT_EQ(h, 640);
    const std::vector<uint8_t> frame = recording.ReadBack();
    std::vector<uint8_t> one = frame;
    const uint8_t* corner = Pixel(frame, w, Probes(w, h).front());
    for (size_t p = 0; p < one.size(); p += 4) std::copy(corner, corner + 4, &one[p]);
    EXPECT_GT(Farthest(frame, one, w, h), 32);

    // Wipe the screen the frame was presented from, then replay: the frame's pixels come back.
    const GLfloat magenta[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    znvtest::GlRawClearColour(magenta);
    const std::vector<uint8_t> wiped = znvtest::GlRawReadPixels(0, 0, w, h);
    EXPECT_GT(Farthest(wiped, frame, w, h), 64);
    recording.Replay();
    ASSERT_EQ(recording.ReplayReadBack().size(), frame.size());
    EXPECT_LE(Farthest(recording.ReplayReadBack(), frame, w, h), 2);
    EXPECT_LE(Farthest(znvtest::GlRawReadPixels(0, 0, w, h), frame, w, h), 2);

    // The engine draws on after a replay as before it.
    SGLES2ResetCallCounts();
    world.Frame(40);
    EXPECT_EQ(SGLES2GetCallCounts().nDraw, drawn);
}
