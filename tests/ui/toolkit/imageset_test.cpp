// Tests of images, imagesets, imageset files and the named resource managers behind them.
#include "zgui/exceptions.h"
#include "zgui/imageset_manager.h"
#include "zgui/renderer.h"
#include "zgui/theme/theme_components.h"
#include "zgui/window_manager.h"

#include "system/time.h"
#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace ZGUI;

namespace {

// Fixture for the tests that need a renderer. The renderer records what it is given, so a test can
// count live textures and read back the exact vertices of a draw. Its file texture size and the
// system's scale have to be set before a create call whose results depend on them.
class ImagesetTest : public zgui_test::RenderingSystemFixture {
protected:
    void SetUp() override {
        RenderingSystemFixture::SetUp();
        zgui_test::useFixtureGroups();
        // File textures report this size unless a test changes it before the create, which is why
        // "full_image" measures 512 by 256 below.
        d_renderer->d_fileTextureSize = Size(512, 256);
    }
    void TearDown() override {
        // Ends any time set with SSetTestMilliSecondes, so that a fixed clock does not reach the
        // next test.
        SClearTestMilliSecondes();
        RenderingSystemFixture::TearDown();
    }

    ImagesetManager& manager() { return ImagesetManager::getSingleton(); }
    // A buffer whose clipping region is the whole display.
    zgui_test::RecordingGeometryBuffer& buffer() {
        // The cast relies on the fixture's renderer making recording buffers. Each call makes a
        // new buffer, so its batches start empty and indices such as d_batches[0] refer to the
        // caller's own draws.
        auto& b = static_cast<zgui_test::RecordingGeometryBuffer&>(d_renderer->createGeometryBuffer());
        b.setClippingRegion(Rect(0, 0, 1024, 768));
        return b;
    }
};

// A mismatch is reported at the lines in here, not at the caller's, and does not stop the test.
// Wrap calls in SCOPED_TRACE where it matters which rectangle failed.
void expectRect(const Rect& r, float left, float top, float right, float bottom) {
    EXPECT_FLOAT_EQ(r.d_left, left);
    EXPECT_FLOAT_EQ(r.d_top, top);
    EXPECT_FLOAT_EQ(r.d_right, right);
    EXPECT_FLOAT_EQ(r.d_bottom, bottom);
}

TEST_F(ImagesetTest, LoadsAnImagesetFile) {
    // The scale has to be in place before the set is read, since the sizes below are native sizes
    // times 2.
    d_system->d_systemScale = 2.0f;
    Imageset& set = manager().create("Basic.imageset", "imagesets");
    EXPECT_EQ(set.getName(), "Basic");
    EXPECT_EQ(set.getTextureFilename(), "basic.png");
    EXPECT_FLOAT_EQ(set.getNativeResolution().d_width, 1136);
    EXPECT_FLOAT_EQ(set.getNativeResolution().d_height, 640);
    EXPECT_TRUE(set.isAutoScaled());
    auto* texture = static_cast<zgui_test::RecordingTexture*>(set.getTexture());
    EXPECT_TRUE(texture->d_alphaTest);
    EXPECT_EQ(texture->d_alphaTestValue, 255u);
    // The imagesets' default group when the file names none.
    EXPECT_EQ(texture->d_group, "");

    const Image* button = set.getImage("Button");
    ASSERT_NE(button, nullptr);
    // The divisors are 256 and 128, not the texture's 512 by 256, so they come from the file. The
    // sizes follow from the same rectangle: 80 - 16 = 64 texels, times 2 gives 128, and 48 - 32 =
    // 16 gives 32.
    expectRect(button->getTextureRect(), 16 / 256.0f, 32 / 128.0f, 80 / 256.0f, 48 / 128.0f);
    EXPECT_FLOAT_EQ(button->getWidth(), 128);
    EXPECT_FLOAT_EQ(button->getHeight(), 32);
    EXPECT_FLOAT_EQ(button->getScaledOffsets().d_x, 4);
    EXPECT_FLOAT_EQ(button->getScaledOffsets().d_y, -2);
    // "full_image" was defined before the divisors were read: pixel coordinates.
    const Image* full = set.getImage("full_image");
    ASSERT_NE(full, nullptr);
    expectRect(full->getTextureRect(), 0, 0, 512, 256);
    EXPECT_EQ(set.getImageCount(), 3u);
    // This has to come before the failed look-up below, which writes to the log.
    EXPECT_TRUE(d_log->lines().empty());

    // An animated frame is no image of the set: a look-up falls back to "full_image".
    EXPECT_FALSE(set.isImageDefined("Frame1"));
    EXPECT_EQ(set.getImage("Frame1"), full);
    EXPECT_TRUE(d_log->contains("Imageset::getImage - The Image named 'Frame1' could not be found in Imageset 'Basic'."));

    // The frames make the group's animation, by their order, each with its interval.
    EXPECT_EQ(set.getAnimateCount(), 1u);
    EXPECT_EQ(set.getAnimate("Frame1"), nullptr);
    const ImageAnimation* spin = set.getAnimate("spin");
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->getName(), "spin");
    EXPECT_EQ(spin->getImagesetName(), "Basic");
    EXPECT_EQ(spin->getFrameCount(), 2u);
    struct Frame {
        uint order;
        const char* name;
        float left;
        uint interval;
    };
    // The order decides the sequence, not the place in the texture: Frame0 lies at x 8, to the
    // right of Frame1 at x 0.
    const Frame frames[] = {{0, "Frame0", 8, 40}, {1, "Frame1", 0, 100}};
    for (const Frame& f : frames) {
        const Image* image = spin->getFrame(f.order);
        ASSERT_NE(image, nullptr) << f.order;
        EXPECT_EQ(image->getName(), f.name);
        expectRect(image->getTextureRect(), f.left / 256, 64 / 128.0f, (f.left + 8) / 256, 72 / 128.0f);
        EXPECT_FLOAT_EQ(image->getWidth(), 16) << f.name;  // scaled with the set's images
        EXPECT_EQ(spin->getPlayInterval(f.order), f.interval);
    }
    // Orders run from 0 to 1 here. One past the end gives no frame and an interval of 0 instead of
    // an exception.
    EXPECT_EQ(spin->getFrame(2), nullptr);
    EXPECT_EQ(spin->getPlayInterval(2), 0u);

    // A new image scale reaches the frames too.
    set.setImageScale(1.0f);
    // The frame is 8 texels wide, so its width falls from 16 to 8 when the scale goes from 2 to 1.
    EXPECT_FLOAT_EQ(spin->getFrame(0)->getWidth(), 8);

    // Drawing a frame that is not there draws nothing and says so.
    auto& b = buffer();
    // The result is true when the frame is missing and false when it was drawn, so it must not be
    // read as success.
    EXPECT_TRUE(spin->drawFrame(5, b, Rect(0, 0, 8, 8), nullptr, 1.0f, ColourRect(colour(1, 1, 1, 1)),
                                TopLeftToBottomRight));
    EXPECT_TRUE(b.d_batches.empty());
    EXPECT_FALSE(spin->drawFrame(1, b, Rect(0, 0, 8, 8), nullptr, 1.0f, ColourRect(colour(1, 1, 1, 1)),
                                 TopLeftToBottomRight));
    ASSERT_EQ(b.d_batches.size(), 1u);
    // One quad is sent as two triangles of three vertices each, with the shared corners repeated.
    EXPECT_EQ(b.d_batches[0].vertices.size(), 6u);
}

TEST_F(ImagesetTest, CollidingImageNamesStayApart) {
    Imageset& set = manager().create("Collide.imageset", "imagesets");
    // The rest of the test means something only while these two names collide, so a change of the
    // hash function stops it here.
    ASSERT_EQ(String("Aa").get_hash_val(), String("BB").get_hash_val());
    // Images are keyed by hash, so the second definition is refused as a duplicate although its
    // name differs. The first one stays.
    EXPECT_TRUE(d_log->contains("Imageset::defineImage - An image with the name 'BB' already exists in Imageset 'Collide'."));
    EXPECT_TRUE(set.isImageDefined("Aa"));
    EXPECT_FALSE(set.isImageDefined("BB"));
    d_log->clear();
    // "BB" is not answered with the image of "Aa".
    EXPECT_EQ(set.getImage("BB"), set.getImage("full_image"));
    EXPECT_TRUE(d_log->contains("The Image named 'BB' could not be found"));
    // A look-up by hash has no name to compare and answers with whichever image holds the hash.
    // Only the look-ups by name can tell the two apart.
    EXPECT_EQ(set.getImageByHash(String("BB").get_hash_val())->getName(), "Aa");
}

TEST_F(ImagesetTest, TextureSizeDividesWithoutDeclaredSize) {
    d_renderer->d_fileTextureSize = Size(200, 100);
    Imageset& set = manager().create("Unsized.imageset", "imagesets");
    EXPECT_FLOAT_EQ(set.getTextureWidth(), 200);
    EXPECT_FLOAT_EQ(set.getTextureHeight(), 100);
    // Without a size in the file the texture's own size divides: 100 / 200 and 50 / 100 both give
    // 0.5.
    expectRect(set.getImage("Half")->getTextureRect(), 0, 0, 0.5f, 0.5f);
    // A texture that reports no size leaves pixel coordinates, never a division by 0.
    d_renderer->d_fileTextureSize = Size(0, 0);
    // The name has to be free again, so that the next create reads the file anew with the changed
    // texture size.
    manager().destroy("Unsized");
    Imageset& unsized = manager().create("Unsized.imageset", "imagesets");
    expectRect(unsized.getImage("Half")->getTextureRect(), 0, 0, 100, 50);
}

TEST_F(ImagesetTest, BrokenFilesAddNothing) {
    EXPECT_THROW(manager().create("Broken.imageset", "imagesets"), GenericException);
    // A load that fails must leave neither a registered name nor a live texture behind, so the
    // same name can be tried again.
    EXPECT_FALSE(manager().isDefined("Broken"));
    EXPECT_EQ(d_renderer->liveTextures(), 0u);
    EXPECT_THROW(manager().create("Missing.imageset", "imagesets"), InvalidRequestException);
    EXPECT_TRUE(d_log->contains("DefaultResourceProvider::load - Missing.imageset does not exist"));
}

TEST_F(ImagesetTest, ExistingObjectActions) {
    Imageset& first = manager().create("Basic.imageset", "imagesets", ReturnExisting);
    // The addresses are compared because an equal set read a second time would not do: holders of
    // the first reference must keep a valid object.
    EXPECT_EQ(&manager().create("Basic.imageset", "imagesets", ReturnExisting), &first);
    EXPECT_EQ(manager().getRegistry().size(), 1u);
    EXPECT_EQ(d_renderer->liveTextures(), 1u);

    try {
        manager().create("Basic.imageset", "imagesets", ThrowIfExisting);
        // Reached only if create did not throw. The try block is used instead of EXPECT_THROW
        // because the message is checked too.
        FAIL();
    } catch (const AlreadyExistsException& e) {
        EXPECT_EQ(e.getMessage(), "NamedXMLResourceManager::checkExistingObjectAction: an object of type 'Imageset' "
                                  "named 'Basic' already exists in the collection.");
    }
    EXPECT_THROW(manager().create("Basic.imageset", "imagesets", XMLResourceExistsAction(7)), InvalidRequestException);
    // Neither the refused create nor the invalid action may disturb the set already registered,
    // nor leave a second texture alive.
    EXPECT_EQ(&manager().get("Basic"), &first);
    EXPECT_EQ(d_renderer->liveTextures(), 1u);
    // An invalid action only matters for a taken name.
    manager().create("Unsized.imageset", "imagesets", XMLResourceExistsAction(7));
    EXPECT_TRUE(manager().isDefined("Unsized"));

    // The reference "first" names the replaced set and must not be used from here on.
    Imageset& replaced = manager().create("Basic.imageset", "imagesets", ReplaceExisting);
    EXPECT_EQ(&manager().get("Basic"), &replaced);
    // One texture for "Unsized" and one for the new "Basic". A count of 3 would mean the replaced
    // set had left its texture behind.
    EXPECT_EQ(d_renderer->liveTextures(), 2u);
    // Names that share a hash are one entry.
    Imageset& aa = manager().createFromMemory("Aa", nullptr, 4, 4, 0);
    // The registry is keyed by hash alone, so "BB" finds the entry of "Aa", and by default
    // createFromMemory returns what exists.
    EXPECT_EQ(&manager().createFromMemory("BB", nullptr, 4, 4, 0), &aa);
}

TEST_F(ImagesetTest, LookupsAndDestruction) {
    try {
        manager().get("Nothing");
        FAIL();
    } catch (const UnknownObjectException& e) {
        EXPECT_EQ(e.getMessage(), "NamedXMLResourceManager::get: No object of type 'Imageset' named 'Nothing' is "
                                  "present in the collection.");
    }
    // Unlike the look-up by name, the one by hash reports an unknown set with null, so its callers
    // have to check.
    EXPECT_EQ(manager().get(String("Nothing").get_hash_val()), nullptr);
    // Destroying an unknown name is allowed and does nothing.
    manager().destroy("Nothing");

    manager().createAll("*.none", "imagesets");
    EXPECT_TRUE(manager().getRegistry().empty());
    manager().createAll("C*.imageset", "imagesets");
    EXPECT_TRUE(manager().isDefined("Collide"));

    // destroyAll goes by increasing hash, whatever the creation order.
    for (const char* name : {"zz", "a", "mm"}) manager().createFromImageFile(name, name, false);
    // Removing "Collide" first, then clearing the record, leaves just the three textures made
    // above for the order check. Each texture is recorded under its file name, which here equals
    // the set's name.
    manager().destroy(manager().get("Collide"));
    d_renderer->d_destroyedTextures.clear();
    manager().destroyAll();
    EXPECT_EQ(d_renderer->d_destroyedTextures, (std::vector<std::string>{"a", "mm", "zz"}));
}

TEST_F(ImagesetTest, DrawsSixClippedVertices) {
    Imageset& set = manager().createFromImageFile("Pic", "pic.png", false);
    // The divisors have to be set before defineImage, because an image's texture rectangle is
    // divided when it is defined. With 100 by 100 the tile covers u 0 to 0.4 and v 0 to 0.2.
    set.setTextureWidth(100);
    set.setTextureHeight(100);
    set.defineImage("Tile", Rect(0, 0, 40, 20), Point(0, 0));
    const Image& tile = *set.getImage("Tile");
    auto& buf = buffer();
    const ColourRect colours(colour(1, 0, 0), colour(0, 1, 0), colour(0, 0, 1), colour(1, 1, 1));
    // The clip is applied before the scale. It cuts x 10..50 to 30..50, which becomes 60..100
    // after scaling by 2. Half the width is lost, so u starts at 0.2 instead of 0.
    const Rect clip(30, 0, 1000, 1000);
    tile.draw(buf, Rect(10, 10, 50, 30), &clip, 2.0f, colours, TopLeftToBottomRight, 5);
    ASSERT_EQ(buf.d_batches.size(), 1u);
    const auto& batch = buf.d_batches[0];
    EXPECT_EQ(batch.texture, set.getTexture());
    EXPECT_EQ(batch.renderFlag, 5);
    ASSERT_EQ(batch.vertices.size(), 6u);
    EXPECT_TRUE(buf.d_clipped);
    // Top-left, bottom-left, bottom-right, top-right, top-left, bottom-right; positions scaled by 2.
    const float xs[6] = {60, 60, 100, 100, 60, 100};
    const float ys[6] = {20, 60, 60, 20, 20, 60};
    const float us[6] = {0.2f, 0.2f, 0.4f, 0.4f, 0.2f, 0.4f};
    const float vs[6] = {0, 0.2f, 0.2f, 0, 0, 0.2f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(batch.vertices[i].position.d_x, xs[i]) << i;
        EXPECT_FLOAT_EQ(batch.vertices[i].position.d_y, ys[i]) << i;
        EXPECT_FLOAT_EQ(batch.vertices[i].tex_coords.d_x, us[i]) << i;
        EXPECT_FLOAT_EQ(batch.vertices[i].tex_coords.d_y, vs[i]) << i;
    }
    // The colours are given as top-left, top-right, bottom-left, bottom-right. Clipping moves the
    // texture coordinates but does not blend colours: the bottom-left vertex stays pure blue
    // although the left half was cut off.
    EXPECT_EQ(batch.vertices[1].colour_val, colour(0, 0, 1));
    EXPECT_EQ(batch.vertices[3].colour_val, colour(0, 1, 0));

    // The other split puts the top-right corner third and the bottom-left fifth.
    auto& split = buffer();
    tile.draw(split, Rect(0, 0, 40, 20), nullptr, 1.0f, colours, BottomLeftToTopRight, 0);
    ASSERT_EQ(split.d_batches.size(), 1u);
    // With no clip rectangle and the whole tile inside the buffer's region nothing is cut, so the
    // flag stays unset.
    EXPECT_FALSE(split.d_clipped);
    EXPECT_FLOAT_EQ(split.d_batches[0].vertices[2].position.d_x, 40);
    EXPECT_FLOAT_EQ(split.d_batches[0].vertices[2].position.d_y, 0);
    EXPECT_FLOAT_EQ(split.d_batches[0].vertices[4].position.d_x, 0);
    EXPECT_FLOAT_EQ(split.d_batches[0].vertices[4].position.d_y, 20);

    // The buffer's region is moved by its translation into the vertices' coordinates.
    auto& moved = buffer();
    moved.setTranslation(Vector3(100, 0, 0));
    tile.draw(moved, Rect(900, 0, 1000, 20), nullptr, 1.0f, colours, TopLeftToBottomRight, 0);
    ASSERT_EQ(moved.d_batches.size(), 1u);
    // The region's right edge at 1024 lies at 1024 - 100 = 924 in the vertices' coordinates, so
    // the quad ending at 1000 is cut there.
    EXPECT_FLOAT_EQ(moved.d_batches[0].vertices[2].position.d_x, 924);
}

// A buffer that takes packed vertices, keeping what it was given so.
class PackingBuffer : public zgui_test::RecordingGeometryBuffer {
public:
    // This answer makes Image::draw send packed vertices here instead of plain ones.
    bool takesPackedVertices() const override { return true; }
    void appendPackedGeometry(const PackedVertex* vbuff, uint count, int renderFlag) override {
        packed.push_back(std::vector<PackedVertex>(vbuff, vbuff + count));
        flags.push_back(renderFlag);
        // The texture is not an argument of the call, so the one set on the buffer at that moment
        // is noted with it.
        textures.push_back(d_texture);
    }
    // The three lists run in parallel: entry i of each belongs to the same call.
    std::vector<std::vector<PackedVertex>> packed;
    std::vector<int> flags;
    std::vector<Texture*> textures;
};

bool sameBytes(const std::vector<PackedVertex>& a, const std::vector<PackedVertex>& b) {
    // The sizes are compared first, since memcmp would otherwise read past the end of a shorter b.
    // Comparing bytes is stricter than comparing values and would also count any padding in
    // PackedVertex.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(PackedVertex)) == 0;
}

// An image drawn into a buffer that takes packed vertices gives it, bit for bit, what the plain
// vertices drawn into any other buffer pack to; a plain buffer given packed vertices gets the plain ones.
TEST_F(ImagesetTest, APackingBufferGetsWhatThePlainVerticesPackTo) {
    Imageset& set = manager().createFromImageFile("Pic", "pic.png", false);
    set.setTextureWidth(100);
    set.setTextureHeight(100);
    set.defineImage("Tile", Rect(3, 1, 43, 22), Point(0, 0));
    const Image& tile = *set.getImage("Tile");
    const ColourRect colours(colour(1, 0, 0, 0.5f), colour(0, 1, 0.3f), colour(0, 0, 1, 0.25f), colour(0.7f, 1, 1));
    // The cases keep a pointer to this rectangle, so it has to outlive them.
    const Rect cut(30, 0, 1000, 1000);
    struct Case {
        const char* name;
        Rect dest;
        const Rect* clip;
        float scale;
        QuadSplitMode split;
        float translation;
    };
    const Case cases[] = {
        {"whole", Rect(10, 10, 50, 30), nullptr, 1.0f, TopLeftToBottomRight, 0},
        {"cut and scaled", Rect(10.5f, 10, 50, 30.25f), &cut, 2.0f, TopLeftToBottomRight, 0},
        {"other split", Rect(0, 0, 40, 20), nullptr, 1.0f, BottomLeftToTopRight, 0},
        {"cut by the moved region", Rect(900, 0, 1000, 20), nullptr, 1.0f, TopLeftToBottomRight, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& plain = buffer();
        plain.setTranslation(Vector3(c.translation, 0, 0));
        // Built directly because the renderer hands out plain recording buffers. Region and
        // translation must match those of the plain buffer, or the two draws would be cut
        // differently.
        PackingBuffer packing;
        packing.setClippingRegion(Rect(0, 0, 1024, 768));
        packing.setTranslation(Vector3(c.translation, 0, 0));
        tile.draw(plain, c.dest, c.clip, c.scale, colours, c.split, 3);
        tile.draw(packing, c.dest, c.clip, c.scale, colours, c.split, 3);
        ASSERT_EQ(plain.d_batches.size(), 1u);
        ASSERT_EQ(packing.packed.size(), 1u);
        // The image must take one route only. Plain batches here would mean the quad was submitted
        // twice.
        EXPECT_TRUE(packing.d_batches.empty());
        EXPECT_EQ(packing.d_clipped, plain.d_clipped);
        EXPECT_EQ(packing.flags[0], 3);
        EXPECT_EQ(packing.textures[0], set.getTexture());
        const std::vector<Vertex>& v = plain.d_batches[0].vertices;
        std::vector<PackedVertex> expected(v.size());
        // The expected bytes come from the plain draw through packVertices, so the test does not
        // depend on the packed layout.
        packVertices(v.data(), v.size(), expected.data());
        EXPECT_TRUE(sameBytes(packing.packed[0], expected));

        // Now the other direction: a plain buffer unpacks what it is given. The result is packed
        // again before comparing, so the test asks that unpacking loses nothing of the packed
        // form, not that it restores the original floats.
        auto& unpacked = buffer();
        unpacked.appendPackedGeometry(expected.data(), uint(expected.size()), 4);
        ASSERT_EQ(unpacked.d_batches.size(), 1u);
        EXPECT_EQ(unpacked.d_batches[0].renderFlag, 4);
        std::vector<PackedVertex> again(expected.size());
        packVertices(unpacked.d_batches[0].vertices.data(), again.size(), again.data());
        EXPECT_TRUE(sameBytes(again, expected));
    }
}

TEST_F(ImagesetTest, EmptyDestinationsDrawNothing) {
    Imageset& set = manager().createFromImageFile("Pic", "pic.png", false);
    const Image& full = *set.getImage("full_image");
    auto& buf = buffer();
    const ColourRect colours(colour(1, 1, 1));
    // Left and right are both 10, so the width is 0. Nothing was cut, and the clipped flag stays
    // unset.
    full.draw(buf, Rect(10, 10, 10, 30), nullptr, 1.0f, colours, TopLeftToBottomRight, 0);
    EXPECT_TRUE(buf.d_batches.empty());
    EXPECT_FALSE(buf.d_clipped);
    const Rect away(500, 500, 600, 600);
    full.draw(buf, Rect(0, 0, 10, 10), &away, 1.0f, colours, TopLeftToBottomRight, 0);
    EXPECT_TRUE(buf.d_batches.empty());
    // Nothing is drawn here either, but because the clip removed the whole image. The flag tells
    // this case from an empty destination.
    EXPECT_TRUE(buf.d_clipped);
}

TEST_F(ImagesetTest, UseCountsStampTheLastUse) {
    Imageset& set = manager().createFromMemory("Mem", nullptr, 8, 8, 0);
    // A set made from memory has no file, so its own name stands in as the texture file name.
    EXPECT_EQ(set.getTextureFilename(), "Mem");
    const Image& image = *set.getImage("full_image");
    SSetTestMilliSecondes(1000);
    image.addUse(3);
    image.releaseUse(2);
    EXPECT_EQ(image.getUseCount(), 1);
    // 3 - 2 leaves one use, so no time is stamped yet. Only the release that brings the count to 0
    // stamps it, with the time of that release: 2500, not 1000.
    EXPECT_EQ(image.getLastUseTime(), 0u);
    SSetTestMilliSecondes(2500);
    image.releaseUse(1);
    EXPECT_EQ(image.getLastUseTime(), 2500u);
    // A copy starts unused and without glyph fields.
    Image glyph(image);
    EXPECT_EQ(glyph.getUseCount(), 0);
    EXPECT_EQ(glyph.getGlyphType(), -1);
}

TEST_F(ImagesetTest, TransparencyAndNullOwner) {
    Imageset& set = manager().createFromMemory("Mem", nullptr, 8, 8, 0);
    set.defineImage("Part", Rect(4, 4, 8, 8), Point(0, 0));
    // The part is 4 by 4. These points lie one column before its left edge and one row past its
    // bottom edge, and outside counts as transparent.
    EXPECT_TRUE(set.getImage("Part")->testTransparent(-1, 0));
    EXPECT_TRUE(set.getImage("Part")->testTransparent(0, 4));
    // An image cannot exist without an owning set, so a null owner is refused in the constructor.
    EXPECT_THROW(Image(nullptr, "x", Rect(), Point(), 1, 1, 1), NullObjectException);
}

TEST_F(ImagesetTest, ScalingFollowsTheImageScale) {
    Imageset& set = manager().createFromMemory("Mem", nullptr, 8, 8, 0);
    set.defineImage("Part", Rect(0, 0, 4, 2), Point(1, 1));
    set.setImageScale(3);
    // The scale is stored but has no effect until auto scaling is on. Turning it on rescales
    // images that are already defined: 4 * 3 = 12.
    EXPECT_FLOAT_EQ(set.getImage("Part")->getWidth(), 4);
    set.setAutoScalingEnabled(true);
    EXPECT_FLOAT_EQ(set.getImage("Part")->getWidth(), 12);
    EXPECT_FLOAT_EQ(set.getImage("Part")->getScaledOffsets().d_y, 3);
    manager().notifyDisplaySizeChanged(Size(100, 100));
    // The height is still 2 * 3 = 6, so a new display size does not replace the scale set by hand.
    EXPECT_FLOAT_EQ(set.getImage("Part")->getHeight(), 6);
}

// Has the system but no renderer, so an imageset built here gets no texture.
class ImagesetWithoutRendererTest : public zgui_test::SystemFixture {};

TEST_F(ImagesetWithoutRendererTest, NoTextureNoFullImage) {
    Imageset set("Plain", "plain.png", "", false);
    EXPECT_EQ(set.getTexture(), nullptr);
    // The usual fallback of getImage has nothing to fall back to here, so callers can get null.
    EXPECT_EQ(set.getImage("full_image"), nullptr);
    EXPECT_TRUE(set.testTransparent(1, 1));
    set.defineImage("A", Rect(0, 0, 2, 2), Point());
    zgui_test::RecordingGeometryBuffer buf;
    buf.setClippingRegion(Rect(0, 0, 100, 100));
    set.getImage("A")->draw(buf, Rect(0, 0, 2, 2), nullptr, 1, ColourRect(colour(1, 1, 1)), TopLeftToBottomRight, 0);
    // Without a texture the draw is skipped and logged with the set's name instead of reaching the
    // buffer.
    EXPECT_TRUE(buf.d_batches.empty());
    EXPECT_TRUE(d_log->contains("Null point of imageset, name is: Plain"));
}

}  // namespace

// What windows, looks and other holders keep of an imageset: the part while the set lives, none
// once it is destroyed or the image undefined, the new set's part of that name once the set is
// read again (by destroy and create, or by create with replace).
TEST_F(ImagesetTest, HeldImagesAndAnimationsFollowTheirImageset) {
    Window* window = WindowManager::getSingleton().createWindow("DefaultWindow", "holder");
    ImageryComponent look;
    ImageRef held;
    ImageAnimationRef spin;
    // Gives four kinds of holder a part of the set: a window's cursor, a look's image, an image
    // reference and an animation reference. It runs once, before the steps, so after a re-read
    // they have to find the new parts by themselves.
    const auto hold = [&] {
        Imageset& set = manager().get("Basic");
        window->setMouseCursor(set.getImage("Button"));
        look.setImage("Basic", "Button");
        held = set.getImage("full_image");
        spin = set.getAnimate("spin");
    };
    manager().create("Basic.imageset", "imagesets");
    hold();
    // Stops early if the animation was not found, since the checks below could otherwise compare
    // null with null and prove nothing.
    ASSERT_NE(spin.get(), nullptr);
    EXPECT_EQ(window->getMouseCursor(false), manager().get("Basic").getImage("Button"));

    struct Step {
        const char* what;
        std::function<void()> act;
        bool present;
    };
    // The steps build on each other, so their order matters: "read with replace" needs the set
    // from "read again", and "image undefined" needs the set it leaves.
    const Step steps[] = {
        {"destroyed", [&] { manager().destroy("Basic"); }, false},
        {"read again", [&] { manager().create("Basic.imageset", "imagesets"); }, true},
        {"read with replace", [&] { manager().create("Basic.imageset", "imagesets", ReplaceExisting); }, true},
        {"image undefined", [&] { manager().get("Basic").undefineImage("Button"); }, false},
        {"destroyed by its object", [&] { manager().destroy(manager().get("Basic")); }, false},
    };
    for (const Step& s : steps) {
        s.act();
        // The check comes first because get throws for an unknown name.
        const Imageset* now = manager().isDefined("Basic") ? &manager().get("Basic") : nullptr;
        // Looked up by hash because getImage would answer with "full_image" once "Button" is
        // undefined, hiding that it is gone.
        const Image* button = now ? now->getImageByHash(String("Button").get_hash_val()) : nullptr;
        EXPECT_EQ(window->getMouseCursor(false), button) << s.what;
        EXPECT_EQ(look.getImage(), button) << s.what;
        EXPECT_EQ(held.get(), now ? now->getImageByHash(String("full_image").get_hash_val()) : nullptr) << s.what;
        EXPECT_EQ(spin.get(), now ? now->getAnimate("spin") : nullptr) << s.what;
        // The expected values above come from the manager itself. This checks them against the
        // table, so a step that had no effect cannot pass.
        EXPECT_EQ(button != nullptr, s.present) << s.what;
    }
    // A set no manager keeps (a font's glyph page) holds its images while it lives.
    {
        // Built on the stack and unknown to the manager, so only the end of this block destroys
        // it.
        Imageset page("page", nullptr, 4, 4, 0);
        page.defineImage("g", Rect(0, 0, 2, 2), Point(0, 0));
        held = page.getImage("g");
        manager().create("Basic.imageset", "imagesets");
        // The reference followed "full_image" of "Basic" until it was given "g". Creating "Basic"
        // again must not pull it back.
        EXPECT_EQ(held.get(), page.getImage("g"));
    }
    // The page is gone with its block, and the reference is cleared with it instead of dangling.
    EXPECT_EQ(held.get(), nullptr);
    WindowManager::getSingleton().destroyWindow(window);
}
