// Tests of CRC-32, MD5, Base64 and the LZO compressor.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/base64.h"
#include "base/compressor.h"
#include "base/crc32.h"
#include "base/md5.h"
#include "tests/support/temp_dir.h"

namespace {

// The same seed gives the same bytes on every run, so a failing length can be reproduced.
std::vector<unsigned char> RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<unsigned char> v(n);
    for (auto& b : v)
        b = static_cast<unsigned char>(rng());
    return v;
}

// An independent reference: the expected values for random data come from zlib, not from the code
// under test.
unsigned int ZlibCrc(const void* p, size_t n)
{
    return static_cast<unsigned int>(crc32(0, static_cast<const Bytef*>(p), static_cast<uInt>(n)));
}

// ---- CRC-32 ----

TEST(Crc32, KnownValues)
{
    const char* name = "settings/graphic/mapcurve.txt";
    EXPECT_EQ(SToCrc32(name, int(std::strlen(name))), 3467852254u);
    // The standard check value of CRC-32, which fixes the polynomial, the bit order and the final
    // inversion at once.
    EXPECT_EQ(SToCrc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(SToCrc32("abc", 0), 0u);
    // A negative length counts as empty, like 0, instead of turning into a huge unsigned size.
    EXPECT_EQ(SToCrc32("abc", -1), 0u);
}

TEST(Crc32, MatchesZlibOneShotAndIncremental)
{
    std::mt19937 rng(7);
    for (size_t len : {1u, 7u, 8u, 9u, 63u, 64u, 511u, 512u, 1000u, 4097u, 65536u}) {
        auto data = RandomBytes(len, unsigned(len));
        const unsigned int expected = ZlibCrc(data.data(), len);
        EXPECT_EQ(SToCrc32(data.data(), int(len)), expected) << len;
        // Unaligned start too.
        if (len > 3) {
            EXPECT_EQ(SToCrc32(data.data() + 3, int(len - 3)), ZlibCrc(data.data() + 3, len - 3)) << len;
        }

        unsigned int state = 0;
        SCrc32Init(&state);
        size_t pos = 0;
        while (pos < len) {
            // Short pieces and long ones, which take different loops.
            size_t piece = std::min<size_t>(len - pos, rng() % 2 ? rng() % 37 : rng() % 2000);
            // A piece may be 0 bytes long, since both remainders can be 0. An empty update must
            // leave the state alone; the loop then draws a new size.
            SCrc32Update(&state, data.data() + pos, unsigned(piece));
            pos += piece;
        }
        unsigned int crc = 0;
        SCrc32Final(&state, &crc);
        EXPECT_EQ(crc, expected) << len;
    }
}

TEST(Crc32, IncrementalWithoutDataIsZero)
{
    // crc starts at 1 so that the expected 0 proves SCrc32Final wrote it.
    unsigned int state = 0, crc = 1;
    SCrc32Init(&state);
    SCrc32Final(&state, &crc);
    EXPECT_EQ(crc, 0u);
}

TEST(Crc32, FileCrc)
{
    znvtest::TempDir dir;
    // Sizes around the 1023-byte read block.
    for (size_t len : {1u, 1022u, 1023u, 1024u, 2046u, 5000u}) {
        auto data = RandomBytes(len, unsigned(len) + 1);
        const std::string path = dir / ("f" + std::to_string(len));
        znvtest::WriteFile(path, std::string(data.begin(), data.end()));
        unsigned int crc = 0;
        EXPECT_TRUE(SGetFileCrc(path.c_str(), &crc)) << len;
        EXPECT_EQ(crc, ZlibCrc(data.data(), len)) << len;
        EXPECT_EQ(SGetFileCrcExt(path.c_str()), crc);
    }

    znvtest::WriteFile(dir / "empty", "");
    // Preset to 5 so that a 0 afterwards must have been written. The missing file below does the
    // same: the call fails, yet crc is still set to 0.
    unsigned int crc = 5;
    EXPECT_TRUE(SGetFileCrc((dir / "empty").c_str(), &crc));
    EXPECT_EQ(crc, 0u);

    crc = 5;
    EXPECT_FALSE(SGetFileCrc((dir / "missing").c_str(), &crc));
    EXPECT_EQ(crc, 0u);
    // This variant returns nothing but the CRC, so a caller can't tell a failure from an empty
    // file: both give 0.
    EXPECT_EQ(SGetFileCrcExt((dir / "missing").c_str()), 0u);
    // A folder opens but cannot be read to a size.
    EXPECT_EQ(SGetFileCrcExt(dir.path().c_str()), 0u);
}

// ---- MD5 ----

TEST(Md5, Rfc1321Suite)
{
    struct Case {
        std::string text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const Case& c : cases) {
        // 32 hex digits and the NUL.
        char out[33];
        SMD5String(c.text.data(), unsigned(c.text.size()), out, sizeof out);
        EXPECT_STREQ(out, c.digest) << c.text;
    }
}

TEST(Md5, PaddingBoundaries)
{
    // Lengths around the 56-byte padding limit and the 64-byte block; split updates must agree.
    for (unsigned len : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u}) {
        auto data = RandomBytes(len, len);
        SMD5Context one, two;
        unsigned char d1[16], d2[16];
        SMD5Init(&one);
        SMD5Update(&one, data.data(), len);
        SMD5Final(&one, d1);
        SMD5Init(&two);
        // One byte at a time, so the context has to carry a partly filled block across calls. The
        // two digests are compared only with each other; the suite above pins the absolute values.
        for (unsigned i = 0; i < len; ++i)
            SMD5Update(&two, &data[i], 1);
        SMD5Final(&two, d2);
        EXPECT_EQ(std::memcmp(d1, d2, 16), 0) << len;
    }
    // One million 'a' (RFC 1321 test of the long count).
    std::string million(1000000, 'a');
    char out[33];
    SMD5String(million.data(), unsigned(million.size()), out, sizeof out);
    EXPECT_STREQ(out, "7707D6AE4E027C70EEA2A935C2296F21");
}

TEST(Md5, BufferOfThirtyTwoIsLeftUntouched)
{
    char out[40];
    std::memset(out, 'x', sizeof out);
    // Size 32 has no room for the NUL, so the call must write nothing at all rather than a cut
    // digest. All 40 bytes are compared to show it.
    SMD5String("abc", 3, out, 32);
    EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, 'x'));
    SMD5String("abc", 3, out, 33);
    EXPECT_STREQ(out, "900150983CD24FB0D6963F7D28E17F72");
    // The byte just after the NUL: with size 33 the write ends at out[32].
    EXPECT_EQ(out[33], 'x');
}

// ---- Base64 ----

std::string Encode(const std::string& in, unsigned capacity = 256)
{
    // The spare byte keeps buf[r] inside the vector for any r up to capacity, and the 0xEE fill
    // means a 0 found there was really written.
    std::vector<unsigned char> buf(capacity + 1, 0xEE);
    // len goes in as the capacity and comes back as the text length without the NUL.
    unsigned len = capacity;
    unsigned r = SBase64Encode(buf.data(), &len, reinterpret_cast<const unsigned char*>(in.data()), unsigned(in.size()));
    EXPECT_EQ(r, len);
    if (r) {
        EXPECT_EQ(buf[r], 0) << "NUL after the text";
    }
    return std::string(reinterpret_cast<char*>(buf.data()), r);
}

std::string Decode(const std::string& in)
{
    // First call: a null output only asks for the upper bound. Second call: len goes in as that
    // bound and comes back as the real length, which is smaller when there is padding or skipped
    // input.
    unsigned bound = 0;
    SBase64Decode(nullptr, &bound, reinterpret_cast<const unsigned char*>(in.data()), unsigned(in.size()));
    // The extra byte keeps data() from being null when the bound is 0; a null output would turn
    // the second call into another size query.
    std::vector<unsigned char> buf(bound + 1);
    unsigned len = bound;
    SBase64Decode(buf.data(), &len, reinterpret_cast<const unsigned char*>(in.data()), unsigned(in.size()));
    return std::string(reinterpret_cast<char*>(buf.data()), len);
}

TEST(Base64, Rfc4648Vectors)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Encode(c.first), c.second);
        EXPECT_EQ(Decode(c.second), c.first);
    }
}

TEST(Base64, RoundTripsAllByteValues)
{
    for (unsigned len : {1u, 2u, 3u, 100u, 256u}) {
        auto data = RandomBytes(len, len);
        std::string raw(data.begin(), data.end());
        // The default capacity would be too small: 256 bytes become 86 groups of 4, so 344
        // characters plus the NUL.
        std::string text = Encode(raw, 1024);
        EXPECT_EQ(text.size(), (len + 2) / 3 * 4);
        EXPECT_EQ(Decode(text), raw);
    }
}

TEST(Base64, EncodeNeedsRoomForTheNul)
{
    const unsigned char src[] = "abcd";  // 4 bytes -> 8 characters
    unsigned char buf[16];
    // Exactly the 8 characters and no NUL: refused, with len set to 0. Nine is the smallest size
    // that works.
    unsigned len = 8;
    EXPECT_EQ(SBase64Encode(buf, &len, src, 4), 0u);
    EXPECT_EQ(len, 0u);
    len = 9;
    EXPECT_EQ(SBase64Encode(buf, &len, src, 4), 8u);
    EXPECT_EQ(len, 8u);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "YWJjZA==");
    // Unlike the decoder, the encoder has no size query: a null output gives 0 however large len
    // is.
    len = 16;
    EXPECT_EQ(SBase64Encode(nullptr, &len, src, 4), 0u);
    EXPECT_EQ(len, 0u);
}

TEST(Base64, DecodeBoundsAndSizeQuery)
{
    const unsigned char text[] = "Zm9vYmFy";
    unsigned len = 0;
    SBase64Decode(nullptr, &len, text, 8);
    EXPECT_EQ(len, 6u);
    // The bound is 3 bytes for each group of 4 characters, rounded up: 8 characters give 6, and 9
    // give 9.
    SBase64Decode(nullptr, &len, text, 9);  // a started group counts
    EXPECT_EQ(len, 9u);

    unsigned char out[8];
    std::memset(out, 'x', sizeof out);
    // The text decodes to 6 bytes, so 5 is refused as a whole; out[0] shows that no partial result
    // is written.
    len = 5;  // below the bound
    SBase64Decode(out, &len, text, 8);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(out[0], 'x');
}

TEST(Base64, DecodeSkipsForeignCharacters)
{
    // Skipped characters still count towards the bound (10 characters give 9) but not towards the
    // groups, so the result is 6 bytes long.
    EXPECT_EQ(Decode("Zm9v\r\nYmFy"), "foobar");
    EXPECT_EQ(Decode("Zm9v YmE="), "fooba");
    // Trailing sextets that do not fill a group are dropped.
    EXPECT_EQ(Decode("Zm9vYm"), "foo");
    // Decoding stops at the padded group.
    EXPECT_EQ(Decode("Zg==Zm9v"), "f");
}

TEST(Base64, RandomInputStaysInsideTheBound)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 500; ++round) {
        auto junk = RandomBytes(rng() % 64, unsigned(round));
        // Mostly alphabet characters and "=" so groups form.
        for (auto& b : junk) {
            // About three bytes in four come from this set, where one in five is \"=\", so padding
            // also turns up in odd places.
            if (rng() % 4)
                b = static_cast<unsigned char>("AZaz09+/=="[rng() % 10]);
        }
        unsigned bound = 0;
        SBase64Decode(nullptr, &bound, junk.data(), unsigned(junk.size()));
        // Exact size (also for 0): an overrun trips the sanitizer.
        std::unique_ptr<unsigned char[]> out(new unsigned char[bound]);
        unsigned len = bound;
        SBase64Decode(out.get(), &len, junk.data(), unsigned(junk.size()));
        // Junk has no expected text; what is checked is that the reported length and the writes
        // stay within the bound.
        EXPECT_LE(len, bound);
    }
}

TEST(Base64, WStrLen)
{
    const unsigned short text[] = {0x4E2D, 0x6587, 'a', 0};
    // The length counts 16-bit units, not bytes, and leaves out the terminator.
    EXPECT_EQ(SWStrLen(text), 3u);
    const unsigned short empty[] = {0};
    EXPECT_EQ(SWStrLen(empty), 0u);
}

// ---- LZO ----

class LzoTest : public ::testing::Test {
protected:
    // One compressor serves all calls of a test, so state left over from one input would show up
    // in the next.
    SMLZOCompressor m_Lzo;
};

TEST_F(LzoTest, RoundTripsBundles)
{
    struct Case {
        const char* what;
        std::vector<unsigned char> data;
    };
    std::vector<unsigned char> text;
    // Whole 45-byte phrases are appended until the size is reached: 274 of them make 12330 bytes,
    // which the resize cuts to 12288.
    while (text.size() < 12288)
        for (char c : std::string("the quick brown fox jumps over the lazy dog; "))
            text.push_back(static_cast<unsigned char>(c));
    text.resize(12288);
    const Case cases[] = {
        {"random", RandomBytes(12288, 1)},
        {"zeros", std::vector<unsigned char>(12288, 0)},
        {"text", text},
        {"one byte", {42}},
    };
    for (const Case& c : cases) {
        const unsigned n = unsigned(c.data.size());
        // Random bytes don't shrink and can come out longer than they went in, so the buffer is
        // sized for the worst case, not for n.
        std::vector<char> packed(SMLZOCompressor::MaxCompressedSize(n));
        unsigned packedLen = 0;  // not a limit
        ASSERT_TRUE(m_Lzo.Compress(packed.data(), &packedLen, c.data.data(), n)) << c.what;
        ASSERT_GT(packedLen, 0u);
        ASSERT_LE(packedLen, packed.size());

        std::vector<char> out(n);
        // Here the length does matter on entry: it is the room in the output, and it returns as
        // the number of bytes written.
        unsigned outLen = n;
        ASSERT_TRUE(m_Lzo.Decompress(out.data(), &outLen,
                                     reinterpret_cast<const unsigned char*>(packed.data()), packedLen))
            << c.what;
        EXPECT_EQ(outLen, n);
        EXPECT_EQ(std::memcmp(out.data(), c.data.data(), n), 0) << c.what;
    }
}

TEST_F(LzoTest, DecompressChecksBounds)
{
    auto data = RandomBytes(4096, 3);
    std::vector<unsigned char> zeros(4096, 0);
    // Random bytes are packed mostly as literals and zeros as long matches, so the output limit is
    // met in both kinds of copy.
    for (const auto* src : {&data, &zeros}) {
        const unsigned n = unsigned(src->size());
        std::vector<char> packed(SMLZOCompressor::MaxCompressedSize(n));
        unsigned packedLen = 0;
        ASSERT_TRUE(m_Lzo.Compress(packed.data(), &packedLen, src->data(), n));
        const auto* in = reinterpret_cast<const unsigned char*>(packed.data());

        // Exactly sized heap buffer so a write past it would trip the sanitizer.
        std::vector<char> shortOut(n - 1);
        unsigned outLen = n - 1;
        EXPECT_FALSE(m_Lzo.Decompress(shortOut.data(), &outLen, in, packedLen));

        std::vector<char> out(n);
        outLen = n;
        // The output has full room here, so the refusal must come from the input ending too early.
        EXPECT_FALSE(m_Lzo.Decompress(out.data(), &outLen, in, packedLen - 1)) << "truncated input";
    }
}

TEST_F(LzoTest, DecompressRefusesGarbage)
{
    std::vector<char> out(1024);
    for (unsigned seed = 0; seed < 64; ++seed) {
        auto junk = RandomBytes(1 + seed * 5, seed);
        unsigned outLen = unsigned(out.size());
        // The result is ignored because junk may happen to decode; only the length it reports is
        // bound by a rule.
        m_Lzo.Decompress(out.data(), &outLen, junk.data(), unsigned(junk.size()));
        EXPECT_LE(outLen, out.size());
    }
    // One literal, then a match reaching about 2 KB behind the start of the output.
    const unsigned char backRef[] = {0x12, 'A', 0xFF, 0xFF, 0x11, 0x00, 0x00};
    unsigned outLen = unsigned(out.size());
    // The match would copy from before the buffer, since just one byte has been written by then,
    // so it must be refused before the copy.
    EXPECT_FALSE(m_Lzo.Decompress(out.data(), &outLen, backRef, sizeof backRef));
}

}  // namespace
