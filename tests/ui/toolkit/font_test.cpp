// Tests of fonts: the FreeType font on DejaVu Sans, glyph pages, the rasterisers on hand-made
// bitmaps, pixmap fonts, font files and the font manager.
#include "zgui/exceptions.h"
#include "zgui/formatted_rendered_string.h"
#include "zgui/free_type_font.h"
#include "zgui/glyph_page_cache.h"
#include "zgui/imageset_manager.h"
#include "zgui/pixmap_font.h"
#include "zgui/text_utils.h"
#include "zgui/widgets.h"
#include "zgui/window_manager.h"

#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace ZGUI;

namespace {

const char* const DejaVuFolder = "/usr/share/fonts/truetype/dejavu";

class FontTest : public zgui_test::RenderingSystemFixture {
protected:
    void SetUp() override {
        RenderingSystemFixture::SetUp();
        zgui_test::useFixtureGroups();
        // Font files are read from the provider's default group.
        zgui_test::defaultProvider().setResourceGroupDirectory("fontfiles", DejaVuFolder);
        zgui_test::defaultProvider().setDefaultResourceGroup("fontfiles");
    }

    void makeGlyphPages() { new GlyphPageCache("fonts"); }
    FreeTypeFont& dejaVu() {
        return static_cast<FreeTypeFont&>(FontManager::getSingleton().create("DejaVu.font", "fonts"));
    }
    Imageset* page(const char* name) { return ImagesetManager::getSingleton().get(String(name).get_hash_val()); }
};

TEST_F(FontTest, MeasuresTheSumOfAdvancesAndRasterisesOnce) {
    makeGlyphPages();
    FreeTypeFont& font = dejaVu();
    EXPECT_EQ(font.getName(), "DejaVu");
    EXPECT_GT(font.getFontDataSize(), 0u);
    const String hello("Hello");
    const float extent = font.getTextExtent(hello, 14, GT_Normal);
    float sum = 0;
    for (String::size_type i = 0; i < hello.length(); ++i) {
        const GlyphEntry* g = font.getGlyphData(hello[i], 14, GT_Normal);
        ASSERT_NE(g, nullptr);
        ASSERT_NE(g->image, nullptr);
        // The ink lies inside the slot.
        const Rect& area = g->image->getSourceTextureArea();
        EXPECT_LE(area.getWidth(), 32);
        EXPECT_LE(area.getHeight(), 32);
        sum += g->advance;
    }
    EXPECT_GT(extent, 0);
    EXPECT_FLOAT_EQ(extent, sum);
    // "l" twice: four glyphs uploaded, and nothing more on a second measure.
    const int uploads = d_renderer->fontUploads();
    EXPECT_EQ(uploads, 4);
    EXPECT_FLOAT_EQ(font.getTextExtent(hello, 14, GT_Normal), extent);
    EXPECT_EQ(d_renderer->fontUploads(), uploads);
    EXPECT_TRUE(d_log->lines().empty()) << d_log->messages()[0];
}

TEST_F(FontTest, UIScaleScalesGlyphsAdvancesAndMetricsAlike) {
    makeGlyphPages();
    // Fonts hold their glyph table inline (half a megabyte): never on the stack.
    std::unique_ptr<FreeTypeFont> plainFont(new FreeTypeFont("Plain", true, "DejaVuSans.ttf", 1.0f, "", false, 640, 480));
    std::unique_ptr<FreeTypeFont> scaledFont(new FreeTypeFont("Scaled", true, "DejaVuSans.ttf", 1.5f, "", false, 640, 480));
    FreeTypeFont& plain = *plainFont;
    FreeTypeFont& scaled = *scaledFont;
    // The face is opened at the scaled size, so the metrics follow the scale up to the face's
    // rounding of its pixel size.
    EXPECT_NEAR(scaled.getLineSpacing(14, GT_Normal), 1.5f * plain.getLineSpacing(14, GT_Normal), 1.5f);
    EXPECT_NEAR(scaled.getBaseline(14, GT_Normal), 1.5f * plain.getBaseline(14, GT_Normal), 1.5f);
    const GlyphEntry* a = plain.getGlyphData('H', 14, GT_Normal);
    const GlyphEntry* b = scaled.getGlyphData('H', 14, GT_Normal);
    ASSERT_TRUE(a && b && a->image && b->image);
    // The advance is the face's advance plus one pixel at scale 1, and the scaled face's advance
    // plus the scale otherwise.
    FT_Face face = plain.getFace(14);
    ASSERT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, 'H'), FT_LOAD_NO_BITMAP | FT_LOAD_FORCE_AUTOHINT), 0);
    EXPECT_FLOAT_EQ(a->advance, float(face->glyph->advance.x) / 64 + 1);
    FT_Face bigFace = scaled.getFace(14);
    ASSERT_EQ(FT_Load_Glyph(bigFace, FT_Get_Char_Index(bigFace, 'H'), FT_LOAD_NO_BITMAP | FT_LOAD_FORCE_AUTOHINT), 0);
    EXPECT_FLOAT_EQ(b->advance, float(bigFace->glyph->advance.x) / 64 + 1.5f);
    EXPECT_NEAR(b->advance, 1.5f * a->advance, 1.5f);
    // The bitmap grows with the advance: the glyph is drawn at the size it is set at.
    EXPECT_NEAR(b->image->getSourceTextureArea().getWidth(), 1.5f * a->image->getSourceTextureArea().getWidth(), 1.5f);
    EXPECT_NEAR(b->image->getSourceTextureArea().getHeight(), 1.5f * a->image->getSourceTextureArea().getHeight(), 1.5f);
    // Bordered metrics are two pixels taller, at the scale.
    EXPECT_FLOAT_EQ(plain.getLineSpacing(14, GT_Bordered), plain.getLineSpacing(14, GT_Normal) + 2);
    EXPECT_FLOAT_EQ(scaled.getLineSpacing(14, GT_Bordered), scaled.getLineSpacing(14, GT_Normal) + 3);
}

TEST_F(FontTest, BorderedAndBoldGlyphs) {
    makeGlyphPages();
    FreeTypeFont& font = dejaVu();
    const GlyphEntry* normal = font.getGlyphData('H', 14, GT_Normal);
    const GlyphEntry* bordered = font.getGlyphData('H', 14, GT_Bordered);
    const GlyphEntry* bold = font.getGlyphData('H', 14, GT_BoldNormal);
    ASSERT_TRUE(normal && bordered && bold);
    EXPECT_NE(normal->image, bordered->image);
    EXPECT_FLOAT_EQ(bordered->image->getSourceTextureArea().getWidth(), normal->image->getSourceTextureArea().getWidth() + 2);
    EXPECT_FLOAT_EQ(bordered->image->getSourceTextureArea().getHeight(),
                    normal->image->getSourceTextureArea().getHeight() + 2);
    EXPECT_GE(bold->advance, normal->advance);
    EXPECT_EQ(bordered->image->getGlyphCodePoint(), utf32('H'));
    EXPECT_EQ(bordered->image->getGlyphType(), GT_Bordered);
    EXPECT_EQ(bordered->image->getGlyphFontSize(), 14);
    // Slot sizes: the glyph plus the border, in powers of two from 32.
    EXPECT_EQ(FreeTypeFont::slotSizeFor(31, 31, GT_Normal, 512), 32u);
    EXPECT_EQ(FreeTypeFont::slotSizeFor(31, 31, GT_Bordered, 512), 64u);
    EXPECT_EQ(FreeTypeFont::slotSizeFor(300, 2, GT_Normal, 256), 256u);
}

TEST_F(FontTest, GlyphPagesFillTenSlotsAtATime) {
    makeGlyphPages();
    // The common characters, newlines included.
    const auto& common = GlyphPageCache::getSingleton().getCommonCharacters();
    EXPECT_EQ(common.size(), 6u);
    EXPECT_EQ(common.count(0x7684), 1u);
    EXPECT_EQ(common.count('\n'), 1u);
    FreeTypeFont& font = dejaVu();
    const GlyphEntry* first = font.getGlyphData('A', 14, GT_Normal);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(page("FontTexture_32_0"), nullptr);
    EXPECT_EQ(first->image->getName(), "0");
    EXPECT_EQ(first->image->getImageset(), page("FontTexture_32_0"));
    EXPECT_FALSE(page("FontTexture_32_0")->isImageDefined("10"));
    for (utf32 cp = 'B'; cp <= 'K'; ++cp) ASSERT_NE(font.getGlyphData(cp, 14, GT_Normal), nullptr);
    EXPECT_EQ(font.getGlyphData('K', 14, GT_Normal)->image->getName(), "10");
    EXPECT_TRUE(page("FontTexture_32_0")->isImageDefined("19"));
    EXPECT_FALSE(page("FontTexture_32_0")->isImageDefined("20"));
    // The slot's texture coordinates follow the page size.
    const Image& k = *font.getGlyphData('K', 14, GT_Normal)->image;
    EXPECT_FLOAT_EQ(k.getTextureRect().d_left, 320.0f / 512);

    EXPECT_EQ(GlyphPageCache::getSingleton().allocate("DejaVu", 128, 'x', 0, 99, 1), nullptr);
    EXPECT_EQ(page("FontTexture_128_0"), nullptr);
}

TEST_F(FontTest, FullPagesReuseTheOldestIdleGlyph) {
    d_renderer->d_maxTextureSize = 64;
    makeGlyphPages();
    FreeTypeFont& font = dejaVu();
    // 8 pages of four 32-pixel slots.
    std::vector<utf32> cps;
    for (utf32 cp = 'A'; cps.size() < 32; ++cp) cps.push_back(cp);
    for (utf32 cp : cps) ASSERT_NE(font.getGlyphData(cp, 14, GT_Normal), nullptr) << cp;
    EXPECT_NE(page("FontTexture_32_7"), nullptr);
    EXPECT_EQ(font.getGlyphData('z', 14, GT_Normal), nullptr);
    EXPECT_EQ(GlyphPageCache::getSingleton().getIdleCount(32), 0u);

    // Nothing draws them: one sweep finds five idle glyphs.
    const Image* firstImage = font.peekGlyphData(cps[0], 14, GT_Normal)->image;
    GlyphPageCache::getSingleton().sweep();
    EXPECT_EQ(GlyphPageCache::getSingleton().getIdleCount(32), 5u);
    EXPECT_EQ(font.peekGlyphData(cps[0], 14, GT_Normal)->image, nullptr);
    EXPECT_EQ(font.peekGlyphData(cps[0], 14, GT_Normal)->previousImage, firstImage);

    // An idle glyph asked again takes its own slot back without rasterising.
    int uploads = d_renderer->fontUploads();
    const Image* idleImage = font.peekGlyphData(cps[4], 14, GT_Normal)->previousImage;
    ASSERT_NE(idleImage, nullptr);
    EXPECT_EQ(font.getGlyphData(cps[4], 14, GT_Normal)->image, idleImage);
    EXPECT_EQ(d_renderer->fontUploads(), uploads);
    EXPECT_EQ(GlyphPageCache::getSingleton().getIdleCount(32), 4u);

    // A new glyph takes the oldest idle slot; its old glyph is rasterised again when next asked.
    const GlyphEntry* z = font.getGlyphData('z', 14, GT_Normal);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->image, firstImage);
    EXPECT_EQ(font.peekGlyphData(cps[0], 14, GT_Normal)->previousImage, nullptr);
    EXPECT_EQ(d_renderer->fontUploads(), uploads + 1);
    const GlyphEntry* again = font.getGlyphData(cps[0], 14, GT_Normal);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->image, firstImage);
    EXPECT_EQ(d_renderer->fontUploads(), uploads + 2);
}

TEST_F(FontTest, GlyphsInUseAreNeverIdle) {
    makeGlyphPages();
    FreeTypeFont& font = dejaVu();
    const GlyphEntry* g = font.getGlyphData('Q', 14, GT_Normal);
    ASSERT_NE(g, nullptr);
    g->image->addUse(1);
    for (int i = 0; i < 3; ++i) GlyphPageCache::getSingleton().sweep();
    EXPECT_EQ(GlyphPageCache::getSingleton().getIdleCount(32), 0u);
    EXPECT_NE(font.peekGlyphData('Q', 14, GT_Normal)->image, nullptr);
    g->image->releaseUse(1);
    d_system->setGUISheet(nullptr);
    GlyphPageCache::getSingleton().sweep();
    EXPECT_EQ(GlyphPageCache::getSingleton().getIdleCount(32), 1u);
}

// A script may destroy imagesets through the manager, one by one or all at once; the glyph pages'
// own stay while the cache lives (its glyphs, the fonts and the buffers that drew text point into
// them), and the sweep and the next text find them whole.
TEST_F(FontTest, DestroyingImagesetsLeavesTheGlyphPages) {
    makeGlyphPages();
    FreeTypeFont& font = dejaVu();
    ASSERT_NE(font.getGlyphData('A', 14, GT_Normal), nullptr);
    ASSERT_NE(page("FontTexture_32_0"), nullptr);
    ImagesetManager& sets = ImagesetManager::getSingleton();
    sets.createFromMemory("Other", nullptr, 4, 4, 0);
    sets.destroy("FontTexture_32_0");
    sets.destroy(*page("FontTexture_32_0"));
    EXPECT_TRUE(d_log->contains("Imageset 'FontTexture_32_0' holds glyph pages: kept."));
    sets.destroyAll();
    EXPECT_NE(page("FontTexture_32_0"), nullptr);
    EXPECT_FALSE(sets.isDefined("Other"));
    for (int i = 0; i < 3; ++i) GlyphPageCache::getSingleton().sweep();
    const GlyphEntry* a = font.getGlyphData('A', 14, GT_Normal);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->image->getImageset(), page("FontTexture_32_0"));
    ASSERT_NE(font.getGlyphData('B', 14, GT_Normal), nullptr);
}

// Nor does a script free a page by making an imageset under its name with replace, or by
// undefining images of the page it fetched by name: the page and its slots stay whole, and the next
// text still draws from them.
TEST_F(FontTest, ReplacingAGlyphPageOrUndefiningItsImagesLeavesItWhole) {
    const struct {
        const char* name;
        void (*call)(Imageset& page);
    } ways[] = {
        {"a texture imageset replacing the page",
         [](Imageset& p) {
             ImagesetManager::getSingleton().create(p.getName(), System::getSingleton().getRenderer()->createTexture(0),
                                                    ReplaceExisting);
         }},
        {"pixels replacing the page",
         [](Imageset& p) {
             const uint32_t pixels[16] = {};
             ImagesetManager::getSingleton().createFromMemory(p.getName(), pixels, 4, 4, 0, ReplaceExisting);
         }},
        {"one slot undefined", [](Imageset& p) { p.undefineImage("0"); }},
        {"every slot undefined", [](Imageset& p) { p.undefineAllImages(); }},
    };
    makeGlyphPages();
    FreeTypeFont& font = dejaVu();
    ASSERT_NE(font.getGlyphData('A', 14, GT_Normal), nullptr);
    Imageset* const first = page("FontTexture_32_0");
    ASSERT_NE(first, nullptr);
    const uint slots = first->getImageCount();
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        d_log->clear();
        way.call(*first);
        EXPECT_TRUE(d_log->contains("Imageset 'FontTexture_32_0' holds glyph pages: kept."));
        EXPECT_EQ(page("FontTexture_32_0"), first);
        EXPECT_EQ(first->getImageCount(), slots);
    }
    // Destroying all names each kept page once, however many imagesets go around it.
    ImagesetManager::getSingleton().createFromMemory("Other1", nullptr, 4, 4, 0);
    ImagesetManager::getSingleton().createFromMemory("Other2", nullptr, 4, 4, 0);
    d_log->clear();
    ImagesetManager::getSingleton().destroyAll();
    EXPECT_EQ(d_log->count("Imageset 'FontTexture_32_0' holds glyph pages: kept."), 1u);
    for (int i = 0; i < 3; ++i) GlyphPageCache::getSingleton().sweep();
    const GlyphEntry* a = font.getGlyphData('A', 14, GT_Normal);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->image->getImageset(), first);
    ASSERT_NE(font.getGlyphData('B', 14, GT_Normal), nullptr);
    // Another imageset's images still go.
    Imageset& other = ImagesetManager::getSingleton().createFromMemory("Other", nullptr, 4, 4, 0);
    other.undefineAllImages();
    EXPECT_EQ(other.getImageCount(), 0u);
}

TEST_F(FontTest, FailedUploadsGiveTheSlotBack) {
    makeGlyphPages();
    FreeTypeFont& font = dejaVu();
    ASSERT_NE(font.getGlyphData('A', 14, GT_Normal), nullptr);
    static_cast<zgui_test::RecordingTexture*>(page("FontTexture_32_0")->getTexture())->d_failFontUploads = true;
    EXPECT_EQ(font.getGlyphData('B', 14, GT_Normal), nullptr);
    EXPECT_TRUE(d_log->contains("Can't load font from memory! Codepoint is: 66, font size is: 14, glyph type is: 0"));
    EXPECT_EQ(GlyphPageCache::getSingleton().getIdleCount(32), 1u);
}

TEST_F(FontTest, WithoutGlyphPagesNothingIsRasterised) {
    FreeTypeFont& font = dejaVu();
    EXPECT_EQ(font.getGlyphData('A', 14, GT_Normal), nullptr);
    EXPECT_FLOAT_EQ(font.getTextExtent("AB", 14, GT_Normal), 0);
    EXPECT_GT(font.getLineSpacing(14, GT_Normal), 0);
}

TEST_F(FontTest, BadGlyphTypesAndMissingFiles) {
    FreeTypeFont& font = dejaVu();
    const float normal = font.getLineSpacing(14, GT_Normal);
    EXPECT_FLOAT_EQ(font.getLineSpacing(14, 7), normal);
    EXPECT_TRUE(d_log->contains("FreeTypeFont::getFontParam"));

    d_system->setAlternativeFontPath("DejaVuSans-Bold.ttf");
    std::unique_ptr<FreeTypeFont> alternativeFont(new FreeTypeFont("Alt", true, "Missing.ttf", 1.0f, "", false, 640, 480));
    FreeTypeFont& alternative = *alternativeFont;
    EXPECT_TRUE(d_log->contains("DefaultResourceProvider::load - Missing.ttf does not exist"));
    EXPECT_GT(alternative.getFontDataSize(), 0u);
    EXPECT_NE(alternative.getFace(20), nullptr);

    d_log->clear();
    zgui_test::defaultProvider().setDefaultResourceGroup("fonts");
    std::unique_ptr<FreeTypeFont> badFont(new FreeTypeFont("Bad", true, "DejaVu.font", 1.0f, "", false, 640, 480));
    FreeTypeFont& notAFont = *badFont;
    EXPECT_EQ(notAFont.getFace(14), nullptr);
    EXPECT_TRUE(d_log->contains("FreeTypeFont::updateFont: Failed to create face from font file 'DejaVu.font'error was: "));
    EXPECT_FLOAT_EQ(notAFont.getLineSpacing(14, GT_Normal), 0);
}

TEST_F(FontTest, CodepointsPastTheTableLogOncePerFont) {
    makeGlyphPages();
    FreeTypeFont& font = dejaVu();
    String text("a");
    text += utf32(70000);
    const float plain = font.getTextExtent("a", 14, GT_Normal);
    EXPECT_FLOAT_EQ(font.getTextExtent(text, 14, GT_Normal), plain);
    EXPECT_FLOAT_EQ(font.getTextExtent(text, 14, GT_Normal), plain);
    EXPECT_EQ(d_log->count("Failed to get glyph data. The codepoint is: 70000"), 1u);
    EXPECT_EQ(d_log->count("Can't get glyph"), 0u);
    // Control characters have no glyph and no message.
    EXPECT_FLOAT_EQ(font.getTextExtent(String("\t\n\r"), 14, GT_Normal), 0);
    EXPECT_EQ(d_log->lines().size(), 1u);
}

TEST_F(FontTest, CharAtPixel) {
    makeGlyphPages();
    FreeTypeFont& font = dejaVu();
    const String text("abc");
    const float a = font.getGlyphData('a', 14, GT_Normal)->advance;
    EXPECT_EQ(font.getCharAtPixel(text, 0, 0, 14, GT_Normal), 0u);
    EXPECT_EQ(font.getCharAtPixel(text, 1, -3, 14, GT_Normal), 1u);
    EXPECT_EQ(font.getCharAtPixel(text, 0, a / 2, 14, GT_Normal), 0u);
    EXPECT_EQ(font.getCharAtPixel(text, 0, a + 0.5f, 14, GT_Normal), 1u);
    EXPECT_EQ(font.getCharAtPixel(text, 0, 1000, 14, GT_Normal), 3u);
    EXPECT_EQ(font.getCharAtPixel(text, 5, 10, 14, GT_Normal), 5u);
}

// Word wrapping's cut, as the split measures it: segments run from the end of one word to the end
// of the next, each measured alone; the cut is at the start of the segment that takes the sum past
// the width. Returns npos when the words fit; `points` gets each segment end and the sum up to it.
String::size_type wrapCutOneWordAtATime(const Font& font, const String& text, float width,
                                        std::vector<std::pair<String::size_type, float>>* points = nullptr) {
    const String& delims = TextUtils::DefaultWrapDelimiters;
    const auto isDelim = [&](utf32 cp) { return delims.find(cp) != String::npos; };
    float sum = 0;
    for (String::size_type c = 0;;) {
        String::size_type start = c;
        while (start < text.length() && isDelim(text[start])) ++start;
        if (start >= text.length()) return String::npos;
        String::size_type end = start;
        while (end < text.length() && !isDelim(text[end])) ++end;
        sum += font.getTextExtent(text, c, end - c, 14, GT_Normal, 1.0f, std::numeric_limits<float>::infinity());
        if (sum > width) return c;
        if (points) points->push_back({end, sum});
        c = end;
    }
}

// Texts of words of proportional glyphs (overhanging ones among them) between runs of blanks.
String randomWrapText(std::mt19937& rng) {
    static const char* const pieces[] = {"W", "a", "il", "f", "j", "mm", "., ", " ", "  ", "\t", "\xc3\xb6"};
    std::string out;
    const int n = int(rng() % 40);
    for (int i = 0; i < n; ++i) out += pieces[rng() % (sizeof(pieces) / sizeof(pieces[0]))];
    return String(reinterpret_cast<const utf8*>(out.c_str()));
}

TEST_F(FontTest, WrapExtentMeasuresAsTheExtentAndCutsAsTheWordsMeasuredAlone) {
    makeGlyphPages();
    FreeTypeFont& font = dejaVu();
    std::mt19937 rng(153);
    for (int round = 0; round < 400; ++round) {
        const String text = randomWrapText(rng);
        const float width = float(rng() % 200) - 5.0f;
        const float stop = width + 1.0f - float(rng() % 3);
        Font::WrapScan scan;
        const float extent =
            font.getWrapExtent(text, 14, GT_Normal, stop, width, TextUtils::DefaultWrapDelimiters, scan);
        SCOPED_TRACE(std::string(text.c_str()) + " at " + std::to_string(width));
        EXPECT_EQ(extent, font.getTextExtent(text, 0, String::npos, 14, GT_Normal, 1.0f, stop));
        std::vector<std::pair<String::size_type, float>> points;
        const String::size_type cut = wrapCutOneWordAtATime(font, text, width, &points);
        if (scan.cut != String::npos || !(extent > stop)) {
            // Measured to the end, or as far as the cut: the same cut.
            EXPECT_EQ(scan.cut, cut);
        }
        if (scan.cut == String::npos && (scan.resume != 0 || scan.sum != 0)) {
            // Where the split goes on from: a segment end, with the sum up to it.
            bool found = scan.resume == text.length() && cut == String::npos && !points.empty() &&
                         points.back().second == scan.sum;
            for (const auto& p : points) found = found || (p.first == scan.resume && p.second == scan.sum);
            EXPECT_TRUE(found) << scan.resume << " " << scan.sum;
        }
    }
}

// Word wrapping of one text component in a proportional font, line by line as the cut above gives.
std::vector<std::string> wrapOneWordAtATime(const Font& font, String rest, float width) {
    std::vector<std::string> lines;
    const String& delims = TextUtils::DefaultWrapDelimiters;
    while (font.getTextExtent(rest, 14, GT_Normal) > width) {
        String::size_type cut = wrapCutOneWordAtATime(font, rest, width);
        if (cut == String::npos) {
            // The words fit: the cut follows the last one.
            cut = rest.length();
            while (cut > 0 && delims.find(rest[cut - 1]) != String::npos) --cut;
        }
        if (cut == 0) cut = font.getCharAtPixel(rest, 0, width, 14, GT_Normal);
        if (cut == 0 && rest.length() > 0) cut = 1;
        lines.push_back(rest.substr(0, cut).c_str());
        const String::size_type next = rest.find_first_not_of(delims, cut);
        rest.erase(0, next != String::npos && next < rest.length() ? next : cut);
    }
    lines.push_back(rest.c_str());
    return lines;
}

TEST_F(FontTest, WordWrappingCutsProportionalTextWhereTheWordsMeasuredAloneDo) {
    makeGlyphPages();
    FreeTypeFont& font = dejaVu();
    std::mt19937 rng(1530);
    for (int round = 0; round < 200; ++round) {
        const String text = randomWrapText(rng);
        const float width = float(rng() % 120 + 1);
        RenderedString rs;
        rs.appendComponent(RenderedStringTextComponent(text, &font, 14, GT_Normal));
        RenderedStringWordWrapper<LeftAlignedRenderedString> wrapper(rs);
        wrapper.format(Size(width, 1000));
        std::vector<std::string> lines;
        for (const FormattedRenderedString* f : wrapper.getFormatters()) {
            std::string line;
            for (size_t i = 0; i < f->getRenderedString().getComponentCount(); ++i)
                if (auto* t = dynamic_cast<const RenderedStringTextComponent*>(f->getRenderedString().getComponent(i)))
                    line += t->getText().c_str();
            lines.push_back(line);
        }
        EXPECT_EQ(lines, wrapOneWordAtATime(font, text, width)) << text.c_str() << " at " << width;
    }
}

TEST_F(FontTest, DrawsGlyphsSpacesAndLines) {
    makeGlyphPages();
    FreeTypeFont& font = dejaVu();
    auto& buf = static_cast<zgui_test::RecordingGeometryBuffer&>(d_renderer->createGeometryBuffer());
    buf.setClippingRegion(Rect(0, 0, 1024, 768));
    const ColourRect white(colour(1, 1, 1));
    font.drawText(buf, "a a", Point(10, 10), nullptr, 1.0f, white, 14, GT_Normal, 5.0f);
    // Two glyph quads (the space has no ink); every glyph is recorded.
    ASSERT_EQ(buf.d_batches.size(), 2u);
    EXPECT_EQ(buf.d_images.size(), 3u);
    const float a = font.getGlyphData('a', 14, GT_Normal)->advance;
    const float space = font.getGlyphData(' ', 14, GT_Normal)->advance;
    const float left0 = buf.d_batches[0].vertices[0].position.d_x;
    const float left1 = buf.d_batches[1].vertices[0].position.d_x;
    EXPECT_FLOAT_EQ(left1 - left0, a + space + 5.0f);

    // Underline: one line; bordered: a dark band of six vertices first.
    buf.reset();
    font.drawText(buf, "ab", Point(0, 0), nullptr, 1.0f, white, 14, GT_Bordered, 0, 1, 1, true);
    ASSERT_GE(buf.d_batches.size(), 2u);
    const auto& line = buf.d_batches.back();
    EXPECT_TRUE(line.line);
    const auto& band = buf.d_batches[buf.d_batches.size() - 2];
    EXPECT_FALSE(band.line);
    EXPECT_EQ(band.vertices.size(), 6u);
    EXPECT_EQ(band.texture, nullptr);
    EXPECT_FLOAT_EQ(line.vertices[1].position.d_x - line.vertices[0].position.d_x,
                    font.getTextExtent("ab", 14, GT_Bordered));

    // A line outside the clip area is not drawn.
    buf.reset();
    const Rect clip(0, 0, 100, 2);
    font.drawText(buf, "ab", Point(0, 0), &clip, 1.0f, white, 14, GT_Normal, 0, 1, 1, true, false);
    for (const auto& batch : buf.d_batches) EXPECT_FALSE(batch.line);

    buf.reset();
    buf.d_images.clear();
    font.drawPolychromeText(buf, "a", Point(0, 0), nullptr, 1.0f, colour(1, 0, 0), colour(0, 1, 0), colour(0, 0, 1), 14,
                            GT_Normal);
    EXPECT_EQ(buf.d_batches.size(), 2u);
    EXPECT_EQ(buf.d_images.size(), 1u);
}

// A scalable font makes glyphs on first use: a letter typed before it was ever drawn still
// reaches the box that has the focus, in both kinds of edit box.
TEST_F(FontTest, EditBoxesTakeLettersNotDrawnYet) {
    makeGlyphPages();
    FreeTypeFont& font = dejaVu();
    d_system->setDefaultFont(&font);
    WindowManager& wm = WindowManager::getSingleton();
    Window* sheet = wm.createWindow("DefaultWindow", "Sheet");
    d_system->setGUISheet(sheet);
    font.getTextExtent("Bring hers", 12, GT_Normal);
    ASSERT_FALSE(font.isCodepointAvailable('b'));
    for (const char* type : {"ZGUI/Editbox", "ZGUI/MultiLineEditbox"}) {
        SCOPED_TRACE(type);
        Window* box = wm.createWindow(type, type);
        box->setArea(UDim(0, 0), UDim(0, 0), UDim(0, 200), UDim(0, 80));
        box->setFontSize(12);
        sheet->addChildWindow(box);
        box->activate();
        for (char c : std::string("Bring herbs")) d_system->injectChar(utf32(c));
        EXPECT_EQ(std::string(box->getText().c_str()).substr(0, 11), "Bring herbs");
        // A control code has no glyph and is still dropped.
        d_system->injectChar(utf32(7));
        EXPECT_EQ(box->getText().length(), String::size_type(std::string(type) == "ZGUI/Editbox" ? 11 : 12));
        wm.destroyWindow(box);
    }
    EXPECT_TRUE(font.isCodepointAvailable('b'));
}

TEST_F(FontTest, DestroyingTheDefaultFontLeavesNone) {
    FontManager& fonts = FontManager::getSingleton();
    Font& first = fonts.create("DejaVu.font", "fonts");
    fonts.create("Digits.font", "fonts");
    ASSERT_EQ(d_system->getDefaultFont(), &first);
    fonts.destroy("Digits");
    EXPECT_EQ(d_system->getDefaultFont(), &first);
    fonts.destroyAll();
    EXPECT_EQ(d_system->getDefaultFont(), nullptr);
}

// A font goes while windows use it: one names it as its own font, another through markup. Each way
// of destroying it leaves the first on the default font, as though it had named none, and both
// measure their text again from fonts that exist.
TEST_F(FontTest, WindowsLetGoOfADestroyedFont) {
    const struct {
        const char* name;
        void (*call)(FontManager& fonts, Font& digits);
    } ways[] = {
        {"destroy by name", [](FontManager& fonts, Font&) { fonts.destroy("Digits"); }},
        {"destroy the object", [](FontManager& fonts, Font& digits) { fonts.destroy(digits); }},
        {"destroy all", [](FontManager& fonts, Font&) { fonts.destroyAll(); }},
        {"create with replace",
         [](FontManager& fonts, Font&) { fonts.create("Digits.font", "fonts", ReplaceExisting); }},
    };
    FontManager& fonts = FontManager::getSingleton();
    WindowManager& wm = WindowManager::getSingleton();
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        Font& dejaVu = fonts.create("DejaVu.font", "fonts");
        Font& digits = fonts.create("Digits.font", "fonts");
        d_system->setDefaultFont(&dejaVu);
        Window* own = wm.createWindow("DefaultWindow", "Own");
        own->setFont("Digits");
        own->setFontSize(0);
        own->setText("0110");
        Window* marked = wm.createWindow("DefaultWindow", "Marked");
        marked->setFontSize(0);
        marked->setText("A<font='Digits'>01");
        ASSERT_EQ(own->getFont(false), &digits);
        EXPECT_GT(own->getRenderedString().getPixelSize(0).d_width, 0);
        EXPECT_GT(marked->getRenderedString().getPixelSize(0).d_width, 0);
        way.call(fonts, digits);
        EXPECT_EQ(own->getFont(false), nullptr);
        EXPECT_EQ(own->getFont(true), d_system->getDefaultFont());
        EXPECT_EQ(own->getProperty("Font"), d_system->getDefaultFont() ? d_system->getDefaultFont()->getName() : "");
        // Measuring reads no freed font (the sanitizer build says so).
        own->getRenderedString().getPixelSize(0);
        marked->getRenderedString().getPixelSize(0);
        wm.destroyWindow(own);
        wm.destroyWindow(marked);
        wm.cleanDeadPool();
    }
}

// A script may destroy or empty the imageset a pixmap font maps its glyphs from: the font drops the
// glyphs whose images went and measures on without them. A font read again from the same file in
// place of the old one draws from the same imageset; the last font to go takes it along.
TEST_F(FontTest, APixmapFontDropsGlyphsWhoseImagesGo) {
    const struct {
        const char* name;
        void (*call)(Imageset& set);
        bool oneLeft;  // the glyph of "1" stays
    } ways[] = {
        {"destroy by name", [](Imageset& set) { ImagesetManager::getSingleton().destroy(set.getName()); }, false},
        {"destroy the object", [](Imageset& set) { ImagesetManager::getSingleton().destroy(set); }, false},
        {"destroy all", [](Imageset&) { ImagesetManager::getSingleton().destroyAll(); }, false},
        {"replace",
         [](Imageset& set) {
             const uint32_t pixels[16] = {};
             ImagesetManager::getSingleton().createFromMemory(set.getName(), pixels, 4, 4, 0, ReplaceExisting);
         },
         false},
        {"one image undefined", [](Imageset& set) { set.undefineImage("Zero"); }, true},
        {"every image undefined", [](Imageset& set) { set.undefineAllImages(); }, false},
    };
    FontManager& fonts = FontManager::getSingleton();
    ImagesetManager& sets = ImagesetManager::getSingleton();
    const String text("0101");
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        Font& digits = fonts.create("Digits.font", "fonts");
        ASSERT_NE(digits.getGlyphData('0', 0, 0), nullptr);
        Imageset* set = sets.get(String("Digits").get_hash_val());
        ASSERT_NE(set, nullptr);
        way.call(*set);
        EXPECT_EQ(digits.getGlyphData('0', 0, 0), nullptr);
        EXPECT_EQ(digits.getGlyphData('1', 0, 0) != nullptr, way.oneLeft);
        digits.getTextExtent(text, 0, 0);
        fonts.destroy("Digits");
        // The font took along only an imageset it made.
        if (sets.isDefined("Digits")) sets.destroy("Digits");
    }
    Font* first = &fonts.create("Digits.font", "fonts");
    const float extent = first->getTextExtent(text, 0, 0);
    const Imageset* const set = static_cast<PixmapFont*>(first)->getImageset();
    Font* second = &fonts.create("Digits.font", "fonts", ReplaceExisting);
    ASSERT_NE(second, first);
    EXPECT_EQ(static_cast<PixmapFont*>(second)->getImageset(), set);
    EXPECT_FLOAT_EQ(second->getTextExtent(text, 0, 0), extent);
    fonts.destroy("Digits");
    EXPECT_FALSE(sets.isDefined("Digits"));
}

TEST_F(FontTest, FontManagerAndFontFiles) {
    FontManager& fonts = FontManager::getSingleton();
    Font& first = fonts.create("DejaVu.font", "fonts");
    EXPECT_EQ(d_system->getDefaultFont(), &first);
    EXPECT_EQ(first.getNativeResolution().d_width, 1136);
    // The Mapping of a FreeType font file is ignored.
    EXPECT_FALSE(first.isCodepointAvailable('A'));
    Font& second = fonts.create("Digits.font", "fonts");
    EXPECT_EQ(d_system->getDefaultFont(), &first);
    EXPECT_EQ(second.getTypeName(), "Pixmap");

    EXPECT_THROW(fonts.create("Unknown.font", "fonts"), InvalidRequestException);
    EXPECT_TRUE(d_log->contains("Font_xmlHandler::elementMappingStart: Attempt to access null object."));
    EXPECT_TRUE(d_log->contains("Font_xmlHandler::elementFontStart: Encountered unknown font type of 'Bitmap'"));

    // Properties: the class's own, then the font's.
    EXPECT_EQ(first.getProperty("PointSize"), "0");
    EXPECT_EQ(first.getProperty("Antialiased"), "True");
    EXPECT_EQ(first.getProperty("Name"), "DejaVu");
    first.setProperty("AutoScaled", "True");
    EXPECT_TRUE(first.isAutoScaled());
    EXPECT_EQ(second.getProperty("Imageset"), "Digits");
    EXPECT_EQ(second.getProperty("Mapping"), "");
    fonts.notifyDisplaySizeChanged(Size(10, 10));
    EXPECT_FLOAT_EQ(first.getHorzScaling(), 1.0f);
}

TEST_F(FontTest, PixmapFontMetricsAndMappings) {
    Font& digits = FontManager::getSingleton().create("Digits.font", "fonts");
    // Offsets -10 and 2, heights 12 and 8.
    EXPECT_FLOAT_EQ(digits.getBaseline(0, 0), 10);
    EXPECT_FLOAT_EQ(digits.getFontHeight(0, 0), 20);
    EXPECT_FLOAT_EQ(digits.getLineSpacing(0, 0), 20);
    EXPECT_FLOAT_EQ(digits.getUnderlinePos(0, 0), 0);
    EXPECT_FLOAT_EQ(digits.getGlyphData('0', 0, 0)->advance, 9);
    EXPECT_FLOAT_EQ(digits.getGlyphData('1', 0, 0)->advance, 7.5f);
    EXPECT_EQ(digits.getGlyphData('0', 14, 0), nullptr);
    EXPECT_EQ(digits.getGlyphData('0', 0, GT_Bordered), nullptr);

    // Missing glyphs: silent below 128, logged above.
    String text("0A");
    text += utf32(20013);
    EXPECT_FLOAT_EQ(digits.getTextExtent(text, 0, 0), 9);
    EXPECT_EQ(d_log->count("Can't get glyph. Codepoint is: 20013, glyph type is: 0, font size is: 0"), 1u);
    EXPECT_EQ(d_log->count("Can't get glyph"), 1u);

    // A whole-pixel advance from a fractional image width.
    Imageset& set = ImagesetManager::getSingleton().createFromMemory("Glyphs", nullptr, 64, 64, 0);
    set.defineImage("wide", Rect(0, 0, 13.7f, 10), Point(0, 0));
    PixmapFont* font = new PixmapFont("Wide", "Glyphs", "*", false, 640, 480);
    font->defineMapping('w', "wide", -1);
    EXPECT_FLOAT_EQ(font->getGlyphData('w', 0, 0)->advance, 13);
    font->setProperty("Mapping", " 65 ,  9.5 , wide");
    EXPECT_FLOAT_EQ(font->getGlyphData('A', 0, 0)->advance, 9.5f);
    EXPECT_THROW(font->setProperty("Mapping", "66, wide"), InvalidRequestException);
    EXPECT_FALSE(font->isCodepointAvailable('B'));
    font->defineMapping(70000, "wide", 3);
    EXPECT_TRUE(d_log->contains("Failed to get glyph data. The codepoint is: 70000"));
    // A font on an imageset it did not create leaves it alone.
    delete font;
    EXPECT_TRUE(ImagesetManager::getSingleton().isDefined("Glyphs"));
    FontManager::getSingleton().destroy("Digits");
    EXPECT_FALSE(ImagesetManager::getSingleton().isDefined("Digits"));
}

// The rasterisers on hand-made bitmaps, pixel by pixel.
struct Bitmap {
    std::vector<unsigned char> bytes;
    FT_Bitmap bitmap{};
    Bitmap(unsigned rows, unsigned width, int pitch, unsigned char mode, std::vector<unsigned char> data)
        : bytes(std::move(data)) {
        bitmap.rows = rows;
        bitmap.width = width;
        bitmap.pitch = pitch;
        bitmap.pixel_mode = mode;
        bitmap.buffer = bytes.data();
    }
};

TEST(FreeTypeRasterisers, NormalAddsOneAndAHalfTimesTheCoverage) {
    Bitmap b(1, 4, 4, FT_PIXEL_MODE_GRAY, {0, 100, 200, 255});
    std::vector<Pixel> buf(4 * 4, Pixel{255, 0});
    FreeTypeFont::drawGlyphNormal(b.bitmap, buf.data(), 4);
    const int alphas[4] = {0, 150, 255, 255};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(buf[size_t(x)].grey, 255) << x;
        EXPECT_EQ(buf[size_t(x)].alpha, alphas[x]) << x;
    }
    // On a darker pixel the grey moves up by C * (255 - grey) / 256.
    std::vector<Pixel> dark(16, Pixel{55, 10});
    FreeTypeFont::drawGlyphNormal(b.bitmap, dark.data(), 4);
    EXPECT_EQ(dark[1].grey, 55 + 100 * 200 / 256);
    EXPECT_EQ(dark[1].alpha, 160);
    // One-bit bitmaps leave the plain buffer alone.
    Bitmap mono(1, 8, 1, FT_PIXEL_MODE_MONO, {0xFF});
    std::vector<Pixel> untouched(64, Pixel{255, 0});
    FreeTypeFont::drawGlyphNormal(mono.bitmap, untouched.data(), 8);
    for (const Pixel& p : untouched) EXPECT_EQ(p.alpha, 0);
}

TEST(FreeTypeRasterisers, BorderedStampsAnOutlineAroundTheBody) {
    // One fully covered pixel: eight outline stamps around one body stamp.
    Bitmap b(1, 1, 1, FT_PIXEL_MODE_GRAY, {255});
    std::vector<Pixel> buf(4 * 4, Pixel{0, 0});
    FreeTypeFont::drawGlyphBordered(b.bitmap, buf.data(), 4);
    const int e = 127 * 255 / 256;  // 126
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const Pixel& p = buf[size_t(y * 4 + x)];
            if (x == 1 && y == 1) {
                EXPECT_EQ(p.alpha, 254);
                EXPECT_EQ(p.grey, 255 * 254 / 256);
            } else {
                EXPECT_EQ(p.alpha, e) << x << "," << y;
                EXPECT_EQ(p.grey, 64 * e / 256) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(buf[3].alpha, 0);
    EXPECT_EQ(buf[15].alpha, 0);

    // One-bit: outline grey 64, body 255, both opaque; bits from the most significant.
    Bitmap mono(1, 2, 1, FT_PIXEL_MODE_MONO, {0x80});
    std::vector<Pixel> px(5 * 5, Pixel{0, 0});
    FreeTypeFont::drawGlyphBordered(mono.bitmap, px.data(), 5);
    EXPECT_EQ(px[0].grey, 64);
    EXPECT_EQ(px[0].alpha, 255);
    EXPECT_EQ(px[6].grey, 255);
    EXPECT_EQ(px[6].alpha, 255);
    EXPECT_EQ(px[3].alpha, 0);

    // All outline stamps come before the body stamps; grey steps are floored.
    Bitmap two(1, 2, 2, FT_PIXEL_MODE_GRAY, {255, 255});
    std::vector<Pixel> pair(4 * 4, Pixel{0, 0});
    FreeTypeFont::drawGlyphBordered(two.bitmap, pair.data(), 4);
    // (2, 1): outline of the first pixel and of the second, then the body of the second.
    Pixel expect{0, 0};
    auto apply = [&](int g, int a) {
        const int stampE = a * 255 / 256;
        expect.alpha = uint8_t(std::min(255, expect.alpha + stampE));
        const int num = (g - expect.grey) * stampE;
        const int step = num >= 0 ? num / 256 : -((-num + 255) / 256);
        expect.grey = uint8_t(std::min(255, std::max(0, expect.grey + step)));
    };
    apply(64, 127);
    apply(64, 127);
    apply(255, 255);
    EXPECT_EQ(pair[size_t(1 * 4 + 2)].grey, expect.grey);
    EXPECT_EQ(pair[size_t(1 * 4 + 2)].alpha, expect.alpha);
    // (1, 1): the outline of the second pixel, then the body of the first.
    expect = Pixel{0, 0};
    apply(64, 127);
    apply(255, 255);
    EXPECT_EQ(pair[size_t(1 * 4 + 1)].grey, expect.grey);
    EXPECT_EQ(pair[size_t(1 * 4 + 1)].alpha, expect.alpha);
}

TEST(FreeTypeRasterisers, BitmapsLargerThanTheSlotAreCut) {
    Bitmap b(3, 3, -3, FT_PIXEL_MODE_GRAY, std::vector<unsigned char>(9, 255));
    std::vector<Pixel> buf(2 * 2, Pixel{255, 0});
    FreeTypeFont::drawGlyphNormal(b.bitmap, buf.data(), 2);
    for (const Pixel& p : buf) EXPECT_EQ(p.alpha, 255);
    std::vector<Pixel> bordered(3 * 3, Pixel{0, 0});
    FreeTypeFont::drawGlyphBordered(b.bitmap, bordered.data(), 3);
    EXPECT_EQ(bordered[4].alpha, 255);
}

TEST(FreeTypeRasterisers, ErrorMessages) {
    EXPECT_STREQ(FreeTypeFont::errorMessage(0), "no error");
    EXPECT_STREQ(FreeTypeFont::errorMessage(FT_Err_Unknown_File_Format), "unknown file format");
    EXPECT_EQ(FreeTypeFont::errorMessage(187), nullptr);
}

}  // namespace
