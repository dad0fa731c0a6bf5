// The meadow frame's GL calls, recorded and replayed raw on the same context: the recording holds
// what the frame drew, pass by pass, and its replay draws the frame's pixels again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/gles2/gles2_gl.h"
#include "platform/eagl.h"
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
    // Every draw the frame made (the brazier's sparks draw as chance leaves them), and the
    // meadow's own: the terrain in its pass, the bloom's composition in the post chain's.
    EXPECT_EQ(recording.Draws(), drawn);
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
    znvtest::GlFrameRecording next;
    {
        znvtest::GlFrameRecorder recorder(&next);
        world.Frame(40);
    }
    EXPECT_EQ(next.Draws("terrain"), recording.Draws("terrain"));
    EXPECT_EQ(next.Draws("post"), recording.Draws("post"));
    EXPECT_EQ(next.ReadBack().size(), frame.size());
}

// A frame that makes a buffer and deletes one it did not make (the UI's batches come and go so):
// the replay makes its own buffer and leaves the engine's objects as they are, even where GL gave
// a deleted buffer's name to a new one.
TEST(FrameReplayGlTest, TheReplayMakesItsOwnObjectsAndLeavesTheEnginesAlone)
{
    std::unique_ptr<plat::EaglContext> context = plat::EaglContext::Create(2);
    ASSERT_TRUE(context) << plat::EaglContext::LastError();
    ASSERT_TRUE(plat::EaglContext::SetCurrent(context.get()));
    auto size = [](GLuint buffer) {
        GLint bytes = -1;
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return bytes;
    };
    GLuint before = 0;
    glGenBuffers(1, &before);
    glBindBuffer(GL_ARRAY_BUFFER, before);
    glBufferData(GL_ARRAY_BUFFER, 4, "abcd", GL_STATIC_DRAW);

    znvtest::GlFrameRecording recording;
    GLuint made = 0;
    {
        znvtest::GlFrameRecorder recorder(&recording);
        glGenBuffers(1, &made);
        glBindBuffer(GL_ARRAY_BUFFER, made);
        glBufferData(GL_ARRAY_BUFFER, 8, "12345678", GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDeleteBuffers(1, &before);
    }
    EXPECT_TRUE(recording.Error().empty()) << recording.Error();
    EXPECT_EQ(recording.Made(), 1u);
    // The engine goes on: it fills the buffer it made anew and makes another.
    glBindBuffer(GL_ARRAY_BUFFER, made);
    glBufferData(GL_ARRAY_BUFFER, 3, "xyz", GL_DYNAMIC_DRAW);
    GLuint after = 0;
    glGenBuffers(1, &after);
    glBindBuffer(GL_ARRAY_BUFFER, after);
    glBufferData(GL_ARRAY_BUFFER, 2, "xy", GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    for (int i = 0; i < 3; ++i) recording.Replay();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(size(made), 3);
    EXPECT_EQ(size(after), 2);
    EXPECT_TRUE(glIsBuffer(made));
    EXPECT_TRUE(glIsBuffer(after));
    glDeleteBuffers(1, &made);
    glDeleteBuffers(1, &after);
    plat::EaglContext::SetCurrent(nullptr);
}
