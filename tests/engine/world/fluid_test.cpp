// Water surfaces: the local box, the quad's texture coordinates, the grid's index count, the body
// by version, and which surfaces draw with which fluid material values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/frustum.h"
#include "engine/graphic/special_material.h"
#include "engine/world/fluid.h"
#include "file/archive.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/recording_render_interface.h"
#include "tests/support/world_fixture.h"

using namespace znvtest;

namespace {

// A loaded surface material (a 4 x 4 texture).
STexture* FluidSurface()
{
    STexture* t = MakeSolidTexture("water", 0, 0, 0xFF);
    // A surface whose material is not loaded does not draw, so the drawing tests need this flag
    // set. The caller receives the creating reference.
    t->SetLoaded(true);
    return t;
}

// Marks the node body's extra block, so that a test can cut it out.
class FluidProbe : public SFluid {
public:
    enum : uint32_t { EXTRA_MARK = 0x5EC0DE01u };
    // The flag is written through a derived class, and its distinctive value can then be searched
    // for in the serialized bytes.
    void MarkExtraBlock() { m_nExtraFlag = EXTRA_MARK; }
};

class FluidTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The archive's failure state lives outside any one object. Clearing it before and after
        // each test keeps a refused read from spoiling the next test.
        SArClearFailure();
        // Render draws nothing without this flag, so it is on by default and the pass test
        // overrides it.
        m_Viewport.m_nRenderFlags = SFluid::RENDER_WATER;
    }
    void TearDown() override { SArClearFailure(); }

    SViewport m_Viewport;
    RecordingRenderInterface m_Render;
};

TEST_F(FluidTest, DefaultBoxSpansTheGridAndDepth)
{
    SFluid f;
    f.PostLoad();
    const SBox& box = f.GetLocalBox();
    EXPECT_FLOAT_EQ(box.min.x, -564.0f);
    EXPECT_FLOAT_EQ(box.max.x, 564.0f);
    EXPECT_FLOAT_EQ(box.min.z, -564.0f);
    EXPECT_FLOAT_EQ(box.max.z, 564.0f);
    // The box is centred in x and z but not in height: it reaches 500 below the surface and only 5
    // above it.
    EXPECT_FLOAT_EQ(box.min.y, -500.0f);
    EXPECT_FLOAT_EQ(box.max.y, 5.0f);
    EXPECT_EQ(f.GetRenderGroup(), 4);
    EXPECT_TRUE(f.CanPick(0x80));
    // 0x7F holds every bit below 0x80, so none of them can make the surface pickable.
    EXPECT_FALSE(f.CanPick(0x7F));
}

TEST_F(FluidTest, QuadCoordinatesFollowTheTextureAndOffsets)
{
    SFluid f;
    f.m_Texture = MakeTexture("waves", FIXTURE_RGBA, 256, 256, 1);
    f.m_UVOffsetU = 0.5f;
    f.m_UVScaleV = 2.0f;
    f.PostLoad();
    ASSERT_EQ(f.m_VertexStream.GetCount(), 4u);
    // Four vertices of 28 bytes: three floats of position and two for each of two texture
    // channels. Vertex n therefore starts at float 7 * n, which puts vertex 2 at index 14.
    ASSERT_EQ(f.m_VertexStream.GetDataSize(), 112u);
    float v[28];
    ASSERT_TRUE(f.m_VertexStream.GetData(v));
    // Vertex 2: (max x, 0, min z), channel 0 (offset + scale), channel 1 (A, B).
    EXPECT_FLOAT_EQ(v[14], 564.0f);
    EXPECT_FLOAT_EQ(v[16], -564.0f);
    // The offset 0.5 plus the default scale of 1 gives 1.5 in u; in v the offset is 0 and the
    // scale 2.
    EXPECT_FLOAT_EQ(v[17], 1.5f);
    EXPECT_FLOAT_EQ(v[18], 2.0f);
    EXPECT_FLOAT_EQ(v[19], 0.1875f);
    EXPECT_FLOAT_EQ(v[20], 0.1875f);
    // Vertex 0 starts every channel at its offset.
    EXPECT_FLOAT_EQ(v[0], -564.0f);
    EXPECT_FLOAT_EQ(v[2], 564.0f);
    EXPECT_FLOAT_EQ(v[3], 0.5f);
    EXPECT_FLOAT_EQ(v[5], 0.0f);
    uint16_t idx[6];
    ASSERT_TRUE(f.m_IndexBuffer.GetData(idx));
    // The two triangles share the edge between vertices 1 and 3.
    EXPECT_EQ(std::vector<uint16_t>(idx, idx + 6), (std::vector<uint16_t>{0, 1, 3, 1, 2, 3}));
}

TEST_F(FluidTest, GridModeCountsAndIndices)
{
    SFluid f;
    f.m_SingleQuad = 0;
    EXPECT_EQ(f.m_VertexStream.GetCount(), 48u * 48u);
    // In grid mode the stream reports a count but supplies no data, and it refuses before it would
    // need the null destination.
    EXPECT_FALSE(f.m_VertexStream.GetData(nullptr));
    // This equals 47 * 47 cells of 6 indices, 13254 in all, since 48 vertices in a row enclose 47
    // cells.
    ASSERT_EQ(f.m_IndexBuffer.GetCount(), (6u * 48u - 6u) * 47u);
    std::vector<uint16_t> idx(f.m_IndexBuffer.GetCount());
    ASSERT_TRUE(f.m_IndexBuffer.GetData(idx.data()));
    // Cell (row 1, column 2): a = 50, b = 98.
    const size_t cell = (1 * 47 + 2) * 6;
    // With 48 vertices in a row, a is 1 * 48 + 2 = 50 and b, one row on, is 98. The triangles 50,
    // 51, 99 and 50, 99, 98 split the cell along the diagonal from 50 to 99.
    EXPECT_EQ(std::vector<uint16_t>(idx.begin() + long(cell), idx.begin() + long(cell) + 6),
              (std::vector<uint16_t>{50, 51, 99, 50, 99, 98}));
}

TEST_F(FluidTest, BodyRoundTripsAndVersion305LacksTheLastWord)
{
    SFluid f;
    f.m_GridWidth = 10;
    f.m_CellSize = 8.0f;
    f.m_Depth = 40.0f;
    f.m_FluidParam7 = 9;
    f.m_ReflectedNames = {"rock", "tree"};
    f.m_Stored.t42 = "kept";
    f.m_Stored.u47 = 5;
    const std::string bytes = BodyBytes(&f);
    SFluid back;
    ASSERT_TRUE(ReadBodyBytes(&back, bytes, 333));
    EXPECT_EQ(back.m_GridWidth, 10u);
    EXPECT_FLOAT_EQ(back.m_Depth, 40.0f);
    EXPECT_EQ(back.m_FluidParam7, 9u);
    EXPECT_EQ(back.m_ReflectedNames, (std::vector<std::string>{"rock", "tree"}));
    EXPECT_EQ(back.m_Stored.u47, 5u);
    // Writing the copy again must give identical bytes, which also covers the fields not compared
    // one by one.
    EXPECT_EQ(BodyBytes(&back), bytes);

    // Version 305: the node body has no extra block (version 308) and the fluid no last word.
    FluidProbe probe;
    probe.m_Stored.t42 = "kept";
    probe.MarkExtraBlock();
    std::string old = BodyBytes(&probe);
    const size_t extra = old.find(Le32(FluidProbe::EXTRA_MARK));
    ASSERT_NE(extra, std::string::npos);
    // Removes the mark and the 15 words after it, 64 bytes in all, so the body has the layout the
    // older version expects.
    old.erase(extra, 4 + 15 * 4);
    // Cuts off the fluid's last word, u47.
    old.resize(old.size() - 4);
    SFluid back305;
    ASSERT_TRUE(ReadBodyBytes(&back305, old, 305));
    // This string arrives intact only if the reader skipped the missing block and stayed in step
    // with the bytes.
    EXPECT_EQ(back305.m_Stored.t42, "kept");
    // With no word to read, u47 keeps its default of 1.
    EXPECT_EQ(back305.m_Stored.u47, 1u);
}

TEST_F(FluidTest, AHugeNameCountIsRefused)
{
    SFluid f;
    std::string bytes = BodyBytes(&f);
    // The name count follows the node body and 33 fixed words... find it as the word after the
    // sixth fluid parameter (9.0).
    const std::string marker = Le32(0) + Le32(6) + LeF32(9.0f) + Le32(0);
    const size_t at = bytes.find(marker);
    ASSERT_NE(at, std::string::npos);
    // Claims 1073741824 names in a body that holds none, so the reader has to reject the count
    // instead of making room for it.
    bytes.replace(at + 12, 4, Le32(0x40000000u));
    SFluid back;
    EXPECT_FALSE(ReadBodyBytes(&back, bytes, 333));
    EXPECT_TRUE(back.m_ReflectedNames.empty());
}

TEST_F(FluidTest, OnlySingleQuadSurfacesDrawInTheWaterPass)
{
    STexture* surface = FluidSurface();
    struct Case {
        uint32_t singleQuad;
        uint32_t flags;
        bool drawn;
    };
    // The last case sets every flag except the water one, which shows that no other flag lets the
    // surface draw.
    for (const Case& c : {Case{1, SFluid::RENDER_WATER, true}, Case{0, SFluid::RENDER_WATER, false},
                          Case{1, 0xFFFFFFFFu & ~uint32_t(SFluid::RENDER_WATER), false}}) {
        SFluid f;
        // Each fluid is handed a reference of its own by direct assignment; the test's own
        // reference is released after the loop.
        surface->AddRef();
        f.m_SurfaceMaterial = surface;
        f.m_SingleQuad = c.singleQuad;
        f.m_Colour[0] = 0.5f;
        f.PostLoad();
        m_Viewport.m_nRenderFlags = c.flags;
        // Drops the calls recorded by the previous case, so that the counts below belong to this
        // one.
        m_Render.Clear();
        f.Render(&m_Render, &m_Viewport);
        EXPECT_EQ(m_Render.Count("DrawPrimitive 3 2"), c.drawn ? 1u : 0u) << c.singleQuad << " " << c.flags;
        if (c.drawn) {
            EXPECT_EQ(m_Render.Count("SetVertexStreams 11 1"), 1u);
            EXPECT_EQ(m_Render.Count("SetMaterial SFluidMaterial"), 1u);
        }
    }
    surface->Release();
}

TEST_F(FluidTest, SimpleModeHandsTheSurfaceAndPackedColour)
{
    SFluid f;
    f.m_SurfaceMaterial = FluidSurface();
    f.m_Colour[0] = 1.0f;
    f.m_Colour[1] = 0.5f;
    f.m_Colour[2] = 0.25f;
    f.m_Colour[3] = 0.75f;
    // Each channel is multiplied by 255 and truncated, with alpha in the top byte: 0.75 gives 191
    // (BF), 1.0 gives FF, 0.5 gives 127 (7F) and 0.25 gives 63 (3F).
    EXPECT_EQ(f.PackedColour(), 0xBFFF7F3Fu);
    f.PostLoad();
    SFluidMaterial* seen = nullptr;
    class Catch : public RecordingRenderInterface {
    public:
        // A local class cannot use the function's local variables, so the address of seen is
        // passed in through this pointer. It must be set before the first Render.
        SFluidMaterial** out;
        bool SetMaterial(SMaterial* m) override
        {
            *out = static_cast<SFluidMaterial*>(m);
            return true;
        }
    } render;
    render.out = &seen;
    f.Render(&render, &m_Viewport);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->m_pInner, f.m_SurfaceMaterial);
    EXPECT_EQ(seen->m_nReflection, 0u);
    EXPECT_EQ(seen->m_pReflection, nullptr);
    EXPECT_EQ(seen->m_Color.ToARGB(), 0xBFFF7F3Fu);
    EXPECT_EQ(seen->m_nColorOperation, 6u);

    // A surface material not loaded yet is requested and the surface waits.
    SFluid waiting;
    STexture* pending = MakeSolidTexture("later", 1, 1, 1);
    waiting.m_SurfaceMaterial = pending;
    waiting.PostLoad();
    // Cleared so that the pointer caught from the first surface is not mistaken for a material set
    // by the waiting one.
    seen = nullptr;
    waiting.Render(&render, &m_Viewport);
    EXPECT_EQ(seen, nullptr);
}

TEST_F(FluidTest, SegmentPicksTheBox)
{
    SFluid f;
    f.PostLoad();
    SVector3 hit;
    float distance = 0;
    // The segment falls from y = 100 and enters through the top of the box at y = 5, so the
    // distance is 95.
    EXPECT_EQ(f.LineCheck(SVector3(0, 100, 0), SVector3(0, -100, 0), 0x80, &hit, &distance), 1);
    EXPECT_FLOAT_EQ(hit.y, 5.0f);
    EXPECT_FLOAT_EQ(distance, 95.0f);
    // This segment ends at y = 50, above the box, so there is no hit.
    EXPECT_EQ(f.LineCheck(SVector3(0, 100, 0), SVector3(0, 50, 0), 0x80, &hit, &distance), 0);
}

}  // namespace
