// The bounded body reads: the same values and the same refusals whether the archive lends its
// bytes (one over memory) or reads them through its Read alone (as one over a file does).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/graphic_object.h"

namespace {

// Reads a byte string through Read only: it lends nothing.
class StreamArchive : public SArchive {
public:
    explicit StreamArchive(std::string bytes) : m_Bytes(std::move(bytes)) {}
    unsigned int ToDevice(const char*, unsigned int len) override { return len; }
    unsigned int FromDevice(char* dst, unsigned int len) override { return Read(dst, len); }
    bool IsStoring() override { return false; }
    unsigned int Size() override { return unsigned(m_Bytes.size()); }
    unsigned int Tell() override { return m_Pos; }
    bool Skip(unsigned int n) override { return Seek(std::min<unsigned>(m_Pos + n, Size())); }
    bool Seek(unsigned int pos) override { return pos <= Size() && ((m_Pos = pos), true); }
    bool Eof() override { return m_Pos >= Size(); }
    void Close() override {}
    unsigned int Read(char* dst, unsigned int len) override
    {
        const unsigned n = std::min<unsigned>(len, Size() - m_Pos);
        std::memcpy(dst, m_Bytes.data() + m_Pos, n);
        m_Pos += n;
        return n;
    }
    unsigned int Write(const char*, unsigned int) override { return 0; }
    int Version() override { return 0; }

private:
    std::string m_Bytes;
    unsigned m_Pos = 0;
};

// A u16, a u32, an i32 and an f32, then two i16, two u32 and two f32 as arrays, byte by byte
// little-endian.
const std::string kBody("\x34\x12"
                        "\x78\x56\x34\x12"
                        "\xFE\xFF\xFF\xFF"
                        "\x00\x00\xC0\x3F"
                        "\x01\x80\xFF\x7F"
                        "\x01\x00\x00\x00\x00\x00\x00\x80"
                        "\x00\x00\x80\xBF\x00\x00\x20\x41",
                        34);

struct ArchiveKind {
    const char* name;
    bool lends;
};

class BodyReadTest : public ::testing::TestWithParam<ArchiveKind> {
protected:
    void SetUp() override { SArClearFailure(); }
    void TearDown() override { SArClearFailure(); }
    // The memory archive borrows bytes: they outlive its use.
    SArchive& Over(const std::string& bytes)
    {
        if (GetParam().lends) {
            m_Mem.reset(new SGMemArchive(bytes.data(), unsigned(bytes.size())));
            return *m_Mem;
        }
        m_Stream.reset(new StreamArchive(bytes));
        return *m_Stream;
    }

private:
    std::unique_ptr<SGMemArchive> m_Mem;
    std::unique_ptr<StreamArchive> m_Stream;
};

TEST_P(BodyReadTest, FieldsAndArraysAreLittleEndian)
{
    const std::string bytes = kBody;
    SArchive& ar = Over(bytes);
    EXPECT_EQ(ar.HoldsBytes(), GetParam().lends);
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    int32_t i32 = 0;
    float f = 0;
    EXPECT_TRUE(SArRead(ar, u16) && SArRead(ar, u32) && SArRead(ar, i32) && SArRead(ar, f));
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(u32, 0x12345678u);
    EXPECT_EQ(i32, -2);
    EXPECT_EQ(f, 1.5f);
    std::vector<int16_t> heights;
    std::vector<uint32_t> words;
    std::vector<float> floats;
    EXPECT_TRUE(SArReadArray(ar, heights, 2) && SArReadArray(ar, words, 2) && SArReadArray(ar, floats, 2));
    EXPECT_EQ(heights, (std::vector<int16_t>{-32767, 32767}));
    EXPECT_EQ(words, (std::vector<uint32_t>{1u, 0x80000000u}));
    EXPECT_EQ(floats, (std::vector<float>{-1.0f, 10.0f}));
    EXPECT_EQ(SArLeft(ar), 0u);
    EXPECT_TRUE(SArReadArray(ar, words, 0));
    EXPECT_TRUE(words.empty());
    EXPECT_FALSE(SArFailed());
}

// A read that does not fit is refused whole: the target and the position stay, the read is marked.
TEST_P(BodyReadTest, ShortReadsAreRefusedWhole)
{
    const struct {
        const char* what;
        unsigned left;
        int kind;  // 0 u32, 1 u16, 2 array of 2 i16, 3 array of 2 f32
    } cases[] = {
        {"u32 from 3 bytes", 3, 0}, {"u16 from 1 byte", 1, 1}, {"u32 from nothing", 0, 0},
        {"2 i16 from 3 bytes", 3, 2}, {"2 f32 from 7 bytes", 7, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SArClearFailure();
        const std::string bytes = "\x01" + kBody.substr(0, c.left);
        SArchive& ar = Over(bytes);
        uint8_t skip = 0;
        ar.Read(reinterpret_cast<char*>(&skip), 1);
        uint32_t u32 = 7;
        uint16_t u16 = 7;
        std::vector<int16_t> heights{7};
        std::vector<float> floats{7.0f};
        const bool read = c.kind == 0   ? SArRead(ar, u32)
                          : c.kind == 1 ? SArRead(ar, u16)
                          : c.kind == 2 ? SArReadArray(ar, heights, 2)
                                        : SArReadArray(ar, floats, 2);
        EXPECT_FALSE(read);
        EXPECT_TRUE(SArFailed());
        EXPECT_EQ(u32, 7u);
        EXPECT_EQ(u16, 7u);
        EXPECT_EQ(heights, std::vector<int16_t>{7});
        EXPECT_EQ(floats, std::vector<float>{7.0f});
        EXPECT_EQ(ar.Tell(), 1u);
        EXPECT_EQ(SArLeft(ar), c.left);
    }
}

// A run of bytes replaces what the vector held, lent or read; one that does not fit is refused whole.
TEST_P(BodyReadTest, ByteRunsReplaceTheVectorOrAreRefusedWhole)
{
    const std::string bytes = kBody;
    SArchive& ar = Over(bytes);
    std::vector<uint8_t> run(9, 0xAA);
    EXPECT_TRUE(SArReadBytes(ar, run, 3));
    EXPECT_EQ(run, (std::vector<uint8_t>{0x34, 0x12, 0x78}));
    EXPECT_TRUE(SArReadBytes(ar, run, 0));
    EXPECT_TRUE(run.empty());
    EXPECT_EQ(ar.Tell(), 3u);
    run.assign(1, 7);
    EXPECT_FALSE(SArReadBytes(ar, run, unsigned(bytes.size())));
    EXPECT_TRUE(SArFailed());
    EXPECT_EQ(run, std::vector<uint8_t>{7});
    EXPECT_EQ(ar.Tell(), 3u);
}

// A run of fields reads what the fields read one by one; cut anywhere, it keeps the fields before
// the cut, leaves the rest and marks the read.
TEST_P(BodyReadTest, FieldRunsReadAsTheirFieldsOrKeepWhatCameBeforeACut)
{
    // A u32, an i32, a float, then three floats as an array, then a u32: 28 bytes.
    const std::string run = kBody.substr(2, 12) +
                            std::string("\x00\x00\x80\x3F\x00\x00\x00\x40\x00\x00\x40\x40", 12) +
                            std::string("\xEF\xBE\xAD\xDE", 4);
    for (size_t cut = 0; cut <= run.size(); ++cut) {
        SCOPED_TRACE(cut);
        SArClearFailure();
        const std::string bytes = run.substr(0, cut);
        SArchive& ar = Over(bytes);
        uint32_t u32 = 7, last = 7;
        int32_t i32 = 7;
        float f = 7;
        float three[3] = {7, 7, 7};
        const bool read = SArReadFields(ar, u32, i32, f, three, last);
        EXPECT_EQ(read, cut == run.size());
        EXPECT_EQ(SArFailed(), cut != run.size());
        EXPECT_EQ(u32, cut >= 4 ? 0x12345678u : 7u);
        EXPECT_EQ(i32, cut >= 8 ? -2 : 7);
        EXPECT_EQ(f, cut >= 12 ? 1.5f : 7.0f);
        EXPECT_EQ(three[0], cut >= 16 ? 1.0f : 7.0f);
        EXPECT_EQ(three[1], cut >= 20 ? 2.0f : 7.0f);
        EXPECT_EQ(three[2], cut >= 24 ? 3.0f : 7.0f);
        EXPECT_EQ(last, cut >= 28 ? 0xDEADBEEFu : 7u);
        EXPECT_EQ(ar.Tell(), cut / 4 * 4);
    }
    SArClearFailure();
}

INSTANTIATE_TEST_SUITE_P(Archives, BodyReadTest,
                         ::testing::Values(ArchiveKind{"Memory", true}, ArchiveKind{"Stream", false}),
                         [](const ::testing::TestParamInfo<ArchiveKind>& info) { return info.param.name; });

}  // namespace
