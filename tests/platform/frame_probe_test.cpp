// Patches picked out of a frame for the round-dot probes: a round dot's sides are straight over
// about half its size (one side cut off by something in front of it aside), a square's all along,
// and a patch cut off by the searched rectangle is not judged by its cut side. The sample's
// sparkle particles drawn as the engine draws them: round ones pass, squares large enough to show
// their outline fail, and smaller patches are not judged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/frame_capture.h"
#include "platform/settings.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr uint32_t kInk = 0xFF0000FFu;

// A 64 x 64 black frame with the pixels `inked` takes in red.
plat::Frame Painted(const std::function<bool(int, int)>& inked)
{
    plat::Frame f;
    f.width = f.height = 64;
    f.rgba.assign(size_t(64) * 64 * 4, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            if (!inked(x, y)) continue;
            uint8_t* p = &f.rgba[(size_t(y) * 64 + x) * 4];
            p[0] = 0xFF;
            p[3] = 0xFF;
        }
    return f;
}

std::vector<plat::Blob> Red(const plat::Frame& f, int x0, int y0, int x1, int y1, int minPixels = 1)
{
    return plat::FindBlobs(
        f, x0, y0, x1, y1, [](uint32_t rgba) { return rgba == kInk; }, minPixels);
}

bool InDisc(int x, int y, float cx, float cy, float r)
{
    const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
    return dx * dx + dy * dy <= r * r;
}

// ---- Particles as the engine draws them

// A texel of a 16 x 16 particle texture, colour and alpha 0..255.
struct ProbeTexel {
    float c[4];
};
using ProbeTexture = ProbeTexel (*)(int x, int y);

// The sample sparkle's gold mote: full at the centre, fading out to the rim in colour and alpha.
ProbeTexel MoteTexel(int x, int y)
{
    const float dx = float(x) - 7.5f, dy = float(y) - 7.5f;
    const float d = std::sqrt(dx * dx + dy * dy) / 8.0f;
    const float a = d >= 1.0f ? 0.0f : 1.0f - d * d;
    return {{float(int(255.0f * a)), float(int(224.0f * a)), float(int(96.0f * a)), float(int(255.0f * a))}};
}

// Its red ember: one colour, the alpha full over the inner half and fading to the rim.
ProbeTexel EmberTexel(int x, int y)
{
    const float dx = float(x) - 7.5f, dy = float(y) - 7.5f;
    const float r = std::sqrt(dx * dx + dy * dy) / 8.0f;
    return {{255.0f, 80.0f, 32.0f, float(r >= 1.0f ? 0 : r < 0.5f ? 255 : int(255.0f * 2.0f * (1.0f - r)))}};
}

// What a mote or an ember whose texture's shape is lost shows: its whole square.
ProbeTexel SquareMoteTexel(int, int) { return {{255.0f, 224.0f, 96.0f, 255.0f}}; }
ProbeTexel SquareEmberTexel(int, int) { return {{255.0f, 80.0f, 32.0f, 255.0f}}; }

enum class ProbeBlend { Add, Alpha };

// A frame of one colour.
plat::Frame Ground(uint32_t rgb)
{
    plat::Frame f;
    f.width = f.height = 64;
    f.rgba.resize(size_t(64) * 64 * 4);
    for (size_t i = 0; i < f.rgba.size(); i += 4) {
        f.rgba[i] = uint8_t(rgb >> 16);
        f.rgba[i + 1] = uint8_t(rgb >> 8);
        f.rgba[i + 2] = uint8_t(rgb);
        f.rgba[i + 3] = 0xFF;
    }
    return f;
}

// Draws a particle of `size` pixels with its corner at (x, y) as the engine does: the texture
// magnified with linear filtering (clamped at its edges), its colour times the particle's fade
// added to the frame (blend Add: the motes), or its colour blended by its alpha times the fade
// (blend Alpha: the embers).
void DrawParticle(plat::Frame& f, float x, float y, float size, ProbeTexture texture, ProbeBlend blend, float fade)
{
    ProbeTexel texels[16][16];
    for (int ty = 0; ty < 16; ++ty)
        for (int tx = 0; tx < 16; ++tx) texels[ty][tx] = texture(tx, ty);
    for (int py = int(y); py <= int(y + size) && py < f.height; ++py)
        for (int px = int(x); px <= int(x + size) && px < f.width; ++px) {
            const float u = (float(px) + 0.5f - x) / size * 16.0f - 0.5f;
            const float v = (float(py) + 0.5f - y) / size * 16.0f - 0.5f;
            if (u < -0.5f || u >= 15.5f || v < -0.5f || v >= 15.5f) continue;
            const int iu = int(std::floor(u)), iv = int(std::floor(v));
            const float fu = u - float(iu), fv = v - float(iv);
            auto at = [&](int tx, int ty) {
                return texels[std::min(std::max(ty, 0), 15)][std::min(std::max(tx, 0), 15)];
            };
            const ProbeTexel t00 = at(iu, iv), t10 = at(iu + 1, iv), t01 = at(iu, iv + 1), t11 = at(iu + 1, iv + 1);
            float c[4];
            for (int k = 0; k < 4; ++k)
                c[k] = (t00.c[k] * (1 - fu) + t10.c[k] * fu) * (1 - fv) + (t01.c[k] * (1 - fu) + t11.c[k] * fu) * fv;
            uint8_t* p = &f.rgba[(size_t(py) * size_t(f.width) + size_t(px)) * 4];
            const float alpha = c[3] / 255.0f * fade;
            for (int k = 0; k < 3; ++k) {
                const float out =
                    blend == ProbeBlend::Add ? float(p[k]) + c[k] * fade : c[k] * alpha + float(p[k]) * (1 - alpha);
                p[k] = uint8_t(std::min(255.0f, out + 0.5f));
            }
        }
}

bool ProbeNear(uint32_t rgba, uint32_t rgb, int tol)
{
    for (int shift : {24, 16, 8})
        if (std::abs(int((rgba >> shift) & 0xFF) - int((rgb >> (shift - 8)) & 0xFF)) > tol) return false;
    return true;
}

// A particle of the sample's sparkle as it shows in a frame: a mote (added) or an ember (blended
// by its alpha), round or drawn as its whole square.
struct ProbeParticle {
    bool ember;
    bool square;
    float x, y, size, fade;
};

// The particles drawn on a ground of one colour, then the sample's round-dot probe of their kind
// over the whole frame: motes near pale gold within 28, embers near red within 40, of 40 pixels
// or more.
plat::DotCheck DrawAndProbe(uint32_t ground, std::initializer_list<ProbeParticle> particles)
{
    plat::Frame f = Ground(ground);
    bool ember = false;
    for (const ProbeParticle& p : particles) {
        const ProbeTexture texture =
            p.ember ? (p.square ? SquareEmberTexel : EmberTexel) : (p.square ? SquareMoteTexel : MoteTexel);
        DrawParticle(f, p.x, p.y, p.size, texture, p.ember ? ProbeBlend::Alpha : ProbeBlend::Add, p.fade);
        ember = p.ember;
    }
    const uint32_t want = ember ? 0xFF5020 : 0xFFFFC8;
    const int tol = ember ? 40 : 28;
    return plat::JudgeDots(
        f, 0, 0, f.width - 1, f.height - 1, [&](uint32_t rgba) { return ProbeNear(rgba, want, tol); }, 40);
}

// The path the motes rise over, the sky and the grass behind the embers.
constexpr uint32_t kPath = 0xC8B078, kSky = 0x64C8FF, kGrass = 0x4C8C34;

}  // namespace

TEST(FrameProbeTest, RoundDotsAreLessStraightThanSquares)
{
    const struct {
        const char* what;
        std::function<bool(int, int)> inked;
        float least, most;
    } kCases[] = {
        {"a dot 16 across", [](int x, int y) { return InDisc(x, y, 20, 20, 8); }, 0.0f, 0.7f},
        {"a dot 10 across", [](int x, int y) { return InDisc(x, y, 20, 20, 5); }, 0.0f, 0.75f},
        {"two overlapping dots", [](int x, int y) { return InDisc(x, y, 20, 20, 8) || InDisc(x, y, 30, 26, 8); }, 0.0f,
         0.6f},
        {"a dot with one side cut off", [](int x, int y) { return InDisc(x, y, 20, 20, 8) && x < 25; }, 0.0f, 0.7f},
        {"a square", [](int x, int y) { return x >= 10 && x < 24 && y >= 30 && y < 44; }, 1.0f, 1.0f},
        {"two overlapping squares",
         [](int x, int y) { return (x >= 10 && x < 24 && y >= 10 && y < 24) || (x >= 17 && x < 31 && y >= 17 && y < 31); },
         0.6f, 1.0f},
    };
    for (const auto& c : kCases) {
        const std::vector<plat::Blob> blobs = Red(Painted(c.inked), 0, 0, 63, 63);
        ASSERT_EQ(blobs.size(), 1u) << c.what;
        EXPECT_GE(blobs[0].straight, c.least) << c.what;
        EXPECT_LE(blobs[0].straight, c.most) << c.what;
        EXPECT_TRUE(blobs[0].Dot()) << c.what;
    }
}

TEST(FrameProbeTest, PatchesAreCountedBoxedAndKeptWithinTheRectangle)
{
    // Two dots apart, a lone pixel and a thin streak.
    const plat::Frame f = Painted([](int x, int y) {
        return InDisc(x, y, 12, 12, 6) || InDisc(x, y, 44, 44, 6) || (x == 40 && y == 5) || (y == 30 && x >= 2 && x < 20);
    });
    std::vector<plat::Blob> blobs = Red(f, 0, 0, 63, 63, 2);
    ASSERT_EQ(blobs.size(), 3u);
    EXPECT_EQ(blobs[0].x0, 6);
    EXPECT_EQ(blobs[0].y0, 6);
    EXPECT_EQ(blobs[0].x1, 17);
    EXPECT_EQ(blobs[0].y1, 17);
    EXPECT_FALSE(blobs[1].Dot());  // the streak
    EXPECT_TRUE(blobs[2].Dot());
    // A dot cut in half by the rectangle: its cut side is no straight side of its own.
    blobs = Red(f, 12, 0, 30, 30, 2);
    ASSERT_EQ(blobs.size(), 2u);
    EXPECT_EQ(blobs[0].x0, 12);
    EXPECT_LE(blobs[0].straight, 0.7f);
    // A rectangle outside the frame, or turned inside out, holds nothing.
    EXPECT_TRUE(Red(f, 70, 70, 90, 90).empty());
    EXPECT_TRUE(Red(f, 30, 30, 10, 10).empty());
}

// The round-dot probe of the sample's sparkle: round motes and embers pass at any size; a square
// fails once it is large enough to show its outline; smaller, nothing is judged on its outline, not
// even two fading dots one above the other whose sides line up as straight as a square's.
TEST(FrameProbeTest, TheRoundDotProbeJudgesOutlinesLargeEnoughToShowThem)
{
    const struct {
        const char* what;
        uint32_t ground;
        std::initializer_list<ProbeParticle> particles;
        int judged;
        bool passes;
    } kCases[] = {
        {"a large mote", kPath, {{false, false, 10.3f, 10.2f, 30.0f, 1.0f}}, 1, true},
        {"a large mote fading", kPath, {{false, false, 10.3f, 10.2f, 30.0f, 0.8f}}, 1, true},
        {"a large ember", kSky, {{true, false, 10.3f, 10.2f, 24.0f, 1.0f}}, 1, true},
        {"two large embers overlapping", kGrass,
         {{true, false, 10.0f, 10.0f, 24.0f, 1.0f}, {true, false, 18.5f, 24.0f, 24.0f, 1.0f}}, 1, true},
        {"two small motes one above the other", kPath,
         {{false, false, 10.0f, 10.0f, 11.0f, 0.75f}, {false, false, 10.0f, 17.0f, 11.0f, 0.75f}}, 0, true},
        {"two small embers one above the other", kSky,
         {{true, false, 10.0f, 10.0f, 13.0f, 0.82f}, {true, false, 10.0f, 17.0f, 13.0f, 0.82f}}, 0, true},
        {"a small square mote", kPath, {{false, true, 10.0f, 10.0f, 8.0f, 1.0f}}, 0, true},
        {"a small square ember", kSky, {{true, true, 10.0f, 10.0f, 8.0f, 1.0f}}, 0, true},
        {"a square mote of the smallest size judged", kPath, {{false, true, 10.0f, 10.0f, 10.0f, 1.0f}}, 1, false},
        {"a large square mote", kPath, {{false, true, 10.3f, 10.2f, 30.0f, 0.6f}}, 1, false},
        {"a large square ember", kSky, {{true, true, 10.3f, 10.2f, 24.0f, 1.0f}}, 1, false},
    };
    for (const auto& c : kCases) {
        const plat::DotCheck check = DrawAndProbe(c.ground, c.particles);
        ASSERT_EQ(check.dots.size(), 1u) << c.what;
        EXPECT_EQ(check.judged, c.judged) << c.what;
        EXPECT_EQ(check.straightest <= 0.85f, c.passes) << c.what << ": " << check.straightest;
        // What is not judged would have failed.
        if (c.judged == 0) {
            EXPECT_GT(check.dots[0].straight, 0.85f) << c.what;
        }
    }
}

// A lone mote or ember of any size the sample draws, at any sub-pixel place and fade, passes the
// probe wherever it is judged; and it is judged while it is large and bright enough.
TEST(FrameProbeTest, RoundParticlesPassAtEverySizeAndFade)
{
    const struct {
        bool ember;
        uint32_t ground;
    } kKinds[] = {{false, kPath}, {false, 0xE0D8B0}, {true, kSky}, {true, kGrass}};
    for (const auto& k : kKinds) {
        int judged = 0;
        for (float size = 10.0f; size <= 37.0f; size += 3.0f)
            for (float at : {10.0f, 10.5f})
                for (int fade = 2; fade <= 10; ++fade) {
                    const plat::DotCheck check =
                        DrawAndProbe(k.ground, {{k.ember, false, at, at + 0.25f, size, float(fade) / 10.0f}});
                    judged += check.judged;
                    EXPECT_LE(check.straightest, 0.85f)
                        << (k.ember ? "ember" : "mote") << " of " << size << " pixels at " << at << " faded to " << fade
                        << "/10";
                }
        EXPECT_GE(judged, 20) << (k.ember ? "embers" : "motes");
    }
}

// The capture folder is made with its parents at start; a file standing where it belongs is a
// failure said at once, not a folder every capture then fails to write into.
TEST(FrameProbeTest, TheCaptureFolderIsMadeWithItsParentsAndAFileInItsPlaceIsRefused)
{
    znvtest::TempDir dir;
    znvtest::WriteFile(dir / "file", "x");
    struct Case {
        const char* folder;
        bool made;
    } const cases[] = {{"a/b/c", true}, {"a/b/c", true}, {"file", false}, {"file/c", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        plat::Settings settings;
        settings.Set("ZNV_CAPTURE_DIR", dir / c.folder);
        plat::FrameCapture capture(settings);
        EXPECT_EQ(capture.LastError(), c.made ? "" : "cannot make " + (dir / c.folder));
    }
    EXPECT_EQ(znvtest::ReadFile(dir / "file"), "x");
}
