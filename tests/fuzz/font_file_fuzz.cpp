// Font files through FreeType, as the game UI opens them: the bytes as a ".ttf" file of the UI's
// fonts folder, opened by a scalable font at several sizes, measured, and its glyphs rasterised
// plain, bold and bordered into the UI's glyph pages. The seeds are TrueType files this target
// writes itself.
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_game_ui.h"
#include "tests/fuzz/fuzz_support.h"
#include "zgui/exceptions.h"
#include "zgui/free_type_font.h"

namespace {

// Appends the low 16 bits, high byte first, as TrueType files store numbers: 0xFF38 becomes FF 38.
void Be16(std::string& out, uint32_t v)
{
    out += char((v >> 8) & 0xFF);
    out += char(v & 0xFF);
}

// High half first: 0x00010000 becomes 00 01 00 00.
void Be32(std::string& out, uint32_t v)
{
    Be16(out, v >> 16);
    Be16(out, v & 0xFFFF);
}

// One simple glyph: one contour through the points (x, y, on-curve), coordinates as 16-bit values.
std::string Glyph(const std::vector<std::vector<int>>& points)
{
    std::string g;
    // The box starts at the origin and only grows, so it includes (0, 0): the square seed, with x
    // from 100 to 500, gets xMin 0.
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    for (const auto& p : points) {
        xMin = std::min(xMin, p[0]);
        yMin = std::min(yMin, p[1]);
        xMax = std::max(xMax, p[0]);
        yMax = std::max(yMax, p[1]);
    }
    Be16(g, 1);
    // The mask keeps the two's complement form of negative values: -200 is written as 0xFF38.
    for (int v : {xMin, yMin, xMax, yMax})
        Be16(g, uint32_t(v) & 0xFFFF);
    // The contour is given by the index of its last point, 3 for four points. The list must not be
    // empty, or the subtraction wraps.
    Be16(g, uint32_t(points.size() - 1));
    Be16(g, 0);  // no instructions
    // Only the on-curve bit is set, so the coordinates below must be full 16-bit differences, all
    // x before all y.
    for (const auto& p : points)
        g += char(p[2] ? 1 : 0);
    // For the square the x differences are 100, 0, 400, 0.
    int last = 0;
    for (const auto& p : points) {
        Be16(g, uint32_t(p[0] - last) & 0xFFFF);
        last = p[0];
    }
    // The y differences start again from 0: 0, 700, 0, -700 for the square.
    last = 0;
    for (const auto& p : points) {
        Be16(g, uint32_t(p[1] - last) & 0xFFFF);
        last = p[1];
    }
    // Short glyph offsets are stored halved, so a glyph has to take an even number of bytes.
    while (g.size() % 2)
        g += '\0';
    return g;
}

// A TrueType file: the glyphs map to the characters from 'A' on; glyph 0 is the empty .notdef.
std::string TrueType(const std::vector<std::string>& glyphs, uint32_t unitsPerEm)
{
    const uint32_t count = uint32_t(glyphs.size() + 1);
    std::string head;
    Be32(head, 0x00010000);
    Be32(head, 0x00010000);
    Be32(head, 0);           // checksum adjustment
    Be32(head, 0x5F0F3CF5);  // magic
    Be16(head, 0x000B);
    Be16(head, unitsPerEm);
    head += std::string(16, '\0');  // created, modified
    for (uint32_t v : {0u, 0xFF38u, 1000u, 1000u})
        Be16(head, v);
    Be16(head, 0);
    Be16(head, 8);
    Be16(head, 2);
    Be16(head, 0);  // short offsets
    Be16(head, 0);

    std::string hhea;
    Be32(hhea, 0x00010000);
    for (uint32_t v : {800u, 0xFF38u, 0u, 1000u, 0u, 0u, 1000u, 1u, 0u, 0u, 0u, 0u, 0u, 0u, 0u})
        Be16(hhea, v);
    // The number of full width entries: hmtx has one for each glyph, glyph 0 included.
    Be16(hhea, count);

    std::string maxp;
    Be32(maxp, 0x00010000);
    Be16(maxp, count);
    for (uint32_t v : {16u, 1u, 0u, 0u, 2u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u})
        Be16(maxp, v);

    std::string cmap;
    Be16(cmap, 0);
    Be16(cmap, 1);
    Be16(cmap, 3);
    Be16(cmap, 1);
    // The subtable starts after the 4-byte header and one 8-byte record.
    Be32(cmap, 12);
    // With three glyphs count is 4 and last is 'C'. With none, last is '@', one below first, so
    // the range is empty.
    const uint32_t first = 'A', last = 'A' + count - 2;
    Be16(cmap, 4);
    // 14 bytes of header fields, 2 of padding, and four 2-byte values for each of two segments: 32
    // bytes.
    Be16(cmap, 16 + 2 * 4 * 2);
    Be16(cmap, 0);
    for (uint32_t v : {4u, 4u, 1u, 0u})
        Be16(cmap, v);
    Be16(cmap, last);
    // Format 4 needs a closing segment at 0xFFFF; its delta of 1 wraps it to glyph 0.
    Be16(cmap, 0xFFFF);
    Be16(cmap, 0);
    Be16(cmap, first);
    Be16(cmap, 0xFFFF);
    // Added modulo 65536, this delta turns 'A' (65) into glyph 1: 1 - 65 is stored as 0xFFC0.
    Be16(cmap, (1 - first) & 0xFFFF);
    Be16(cmap, 1);
    Be16(cmap, 0);
    Be16(cmap, 0);

    std::string hmtx, loca, glyf;
    Be16(hmtx, 500);
    Be16(hmtx, 0);
    Be16(loca, 0);
    for (const std::string& g : glyphs) {
        Be16(hmtx, 600);
        Be16(hmtx, 50);
        glyf += g;
        Be16(loca, uint32_t(glyf.size() / 2));
    }
    if (glyphs.empty())
        Be16(loca, 0);

    // Kept in tag order, as the table directory requires; a new table must be inserted in its
    // place.
    const std::vector<std::pair<const char*, std::string*>> tables = {
        {"cmap", &cmap}, {"glyf", &glyf}, {"head", &head}, {"hhea", &hhea},
        {"hmtx", &hmtx}, {"loca", &loca}, {"maxp", &maxp}};
    std::string out;
    Be32(out, 0x00010000);
    Be16(out, uint32_t(tables.size()));
    // Search values for seven tables: the largest power of two within 7 is 4, giving 4 * 16 = 64,
    // its exponent 2, and 112 - 64 = 48. The first two must change if the count leaves 4 to 7.
    for (uint32_t v : {64u, 2u, uint32_t(tables.size() * 16 - 64)})
        Be16(out, v);
    // The tables follow the 12-byte header and seven 16-byte records, so the first is at 124.
    uint32_t offset = uint32_t(12 + 16 * tables.size());
    std::string body;
    for (const auto& [tag, data] : tables) {
        out += tag;
        Be32(out, 0);
        Be32(out, offset + uint32_t(body.size()));
        Be32(out, uint32_t(data->size()));
        body += *data;
        // Padding keeps the next table on a 4-byte boundary; the length written above leaves it
        // out.
        while (body.size() % 4)
            body += '\0';
    }
    return out + body;
}

const char* const kFontFile = "./ui/fonts/fuzz.ttf";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Must run first: it moves the working directory to the UI folder, which the relative font
    // path relies on.
    znvfuzz::GameUi();
    const std::string square = Glyph({{100, 0, 1}, {100, 700, 1}, {500, 700, 1}, {500, 0, 1}});
    const std::string curve = Glyph({{50, 0, 1}, {300, 900, 0}, {550, 0, 1}, {300, 200, 0}});
    const std::string thin = Glyph({{0, -200, 1}, {10, 800, 1}, {20, -200, 1}});
    znvfuzz::WriteSeeds({
        TrueType({square, curve, thin}, 1000),
        TrueType({curve}, 2048),
        TrueType({}, 16),
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the font opens it.
    std::ofstream(kFontFile, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                        static_cast<std::streamsize>(size));
    // A ZGUI exception is an accepted answer to a bad font; other exceptions escape and end the
    // run.
    try {
        // Fonts hold their glyph table inline: never on the stack.
        std::unique_ptr<ZGUI::FreeTypeFont> font(
            new ZGUI::FreeTypeFont("FuzzFont", size % 2 == 0, kFontFile, 1.0f, "", false, 1136, 640));
        // The literal is split because C and D are hex digits and would otherwise extend the \xAC
        // escape.
        const ZGUI::String text("AB\xE2\x82\xAC" "CD ");
        for (uint8_t fontSize : {1, 12, 40}) {
            for (int type = ZGUI::GT_Normal; type < ZGUI::GT_Count; ++type) {
                (void)font->getTextExtent(text, fontSize, type);
                (void)font->getLineSpacing(fontSize, type);
                (void)font->getBaseline(fontSize, type);
                // The one-glyph seed maps 'A' but not 'C', and no seed maps 0x20AC, so missing
                // characters are asked for too.
                for (ZGUI::utf32 cp : {ZGUI::utf32('A'), ZGUI::utf32('C'), ZGUI::utf32(0x20AC)})
                    (void)font->getGlyphData(cp, fontSize, type);
            }
        }
    } catch (const ZGUI::Exception&) {
    }
    // Placed after the catch, so it also runs when the font was refused.
    znvfuzz::DropGameUiRecords();
    return 0;
}
