// Tests of the output sinks: binary and text encodings, hex forms and the fixed memory sink.
#include "base/output.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records every ToDevice call, so tests can see the exact bytes and lengths a sink receives.
class RecordingOutput : public SOutput {
public:
    explicit RecordingOutput(int32_t binary) : SOutput(binary) {}
    unsigned int ToDevice(const char* data, unsigned int len) override
    {
        // Copies by explicit length, so embedded NULs survive. m_Calls keeps the boundaries
        // between calls, while m_All joins the bytes for tests that care only about the stream.
        m_Calls.emplace_back(data, len);
        m_All.append(data, len);
        return len;
    }
    std::vector<std::string> m_Calls;
    std::string m_All;
};

// Builds expected bytes from ints, so values above 127 and zeros can be written without casts or a
// literal ending at a NUL.
std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int v : b)
        s.push_back(static_cast<char>(v));
    return s;
}

TEST(Output, EndLinePassesNulInTextModeOnly)
{
    RecordingOutput text(0);
    text.EndLine(0);
    ASSERT_EQ(1u, text.m_Calls.size());
    // The length 2 is needed because a plain literal would end before the NUL that text mode
    // passes on.
    EXPECT_EQ(std::string("\n\0", 2), text.m_Calls[0]);

    RecordingOutput bin(1);
    bin.EndLine(0);
    EXPECT_EQ("\n", bin.m_All);

    SMemOutput<64> mem;
    mem.EndLine(0);
    EXPECT_EQ(std::string("\n\0", 2), std::string(mem.GetData(), mem.GetSize()));

    SStrOutput str;
    str.EndLine(0);
    // The string sink stops at the NUL, so only the newline is stored.
    EXPECT_EQ("\n", str.GetString());
}

TEST(Output, TextsCarryALengthOnlyInBinary)
{
    RecordingOutput bin(1);
    bin << "abc";
    // The prefix is a 4-byte little-endian length, without a terminating NUL.
    EXPECT_EQ(Bytes({3, 0, 0, 0}) + "abc", bin.m_All);

    RecordingOutput text(0);
    text << "abc";
    EXPECT_EQ("abc", text.m_All);

    RecordingOutput binStr(1);
    binStr << std::string("a\0b", 3);
    EXPECT_EQ(Bytes({3, 0, 0, 0}) + std::string("a\0b", 3), binStr.m_All);

    RecordingOutput textStr(0);
    textStr << std::string("xy");
    EXPECT_EQ("xy", textStr.m_All);

    RecordingOutput nullText(1);
    // A null text is written as an empty one: length 0 and no bytes. The cast selects the const
    // char* overload.
    nullText << static_cast<const char*>(nullptr);
    EXPECT_EQ(Bytes({0, 0, 0, 0}), nullText.m_All);
}

TEST(Output, ScalarsBinaryLittleEndianAndTextDecimal)
{
    struct Case {
        const char* what;
        // A lambda without captures converts to this pointer, so one writer runs against both a
        // binary and a text sink.
        void (*write)(SOutput&);
        std::string bin;
        std::string text;
    };
    // Character types print as numbers in text mode, so char(-2) gives "-2". 1.5f has the bits
    // 0x3FC00000, hence the bytes 0, 0, C0, 3F, and prints with six decimals.
    const Case cases[] = {
        {"char", [](SOutput& o) { o << static_cast<char>(-2); }, Bytes({0xFE}), "-2"},
        {"uchar", [](SOutput& o) { o << static_cast<unsigned char>(200); }, Bytes({200}), "200"},
        {"short", [](SOutput& o) { o << static_cast<short>(-2); }, Bytes({0xFE, 0xFF}), "-2"},
        {"ushort", [](SOutput& o) { o << static_cast<unsigned short>(0x1234); }, Bytes({0x34, 0x12}),
         "4660"},
        {"int", [](SOutput& o) { o << -1; }, Bytes({0xFF, 0xFF, 0xFF, 0xFF}), "-1"},
        {"uint", [](SOutput& o) { o << 0x01020304u; }, Bytes({4, 3, 2, 1}), "16909060"},
        {"llong", [](SOutput& o) { o << -2LL; }, Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
         "-2"},
        {"ullong", [](SOutput& o) { o << 0x0102030405060708ULL; }, Bytes({8, 7, 6, 5, 4, 3, 2, 1}),
         "72623859790382856"},
        {"float", [](SOutput& o) { o << 1.5f; }, Bytes({0, 0, 0xC0, 0x3F}), "1.500000"},
    };
    for (const Case& c : cases) {
        RecordingOutput bin(1);
        c.write(bin);
        EXPECT_EQ(c.bin, bin.m_All) << c.what;
        RecordingOutput text(0);
        c.write(text);
        EXPECT_EQ(c.text, text.m_All) << c.what;
    }
}

TEST(Output, OutHexReversesWhereBinRangeKeepsMemoryOrder)
{
    const unsigned char b[] = {0x01, 0x02, 0xAB, 0xFF};
    RecordingOutput hex(0);
    // In text mode the last byte comes first, so a little-endian integer in memory reads as its
    // usual hex number, here FFAB0201. In binary mode both forms write the bytes as they lie.
    hex.OutHex(b, 4);
    EXPECT_EQ("FFAB0201", hex.m_All);

    RecordingOutput bin(0);
    bin << SOBin(b, 4);
    EXPECT_EQ("0102ABFF", bin.m_All);

    RecordingOutput rawHex(1);
    rawHex.OutHex(b, 4);
    EXPECT_EQ(Bytes({0x01, 0x02, 0xAB, 0xFF}), rawHex.m_All);

    RecordingOutput rawBin(1);
    rawBin << SOBin(b, 4);
    EXPECT_EQ(Bytes({0x01, 0x02, 0xAB, 0xFF}), rawBin.m_All);
}

TEST(Output, ByteRangesBeyondTheLimitsWriteNothing)
{
    // One byte more than the binary limit of 8192. Text mode stops at 4096 bytes, which become
    // 8192 hex digits.
    std::vector<unsigned char> data(8193, 0x5A);

    RecordingOutput text(0);
    text << SOBin(data.data(), 4097);
    text.OutHex(data.data(), 4097);
    // A range over the limit is dropped whole, not cut, and ToDevice is not even called.
    EXPECT_TRUE(text.m_Calls.empty());
    text << SOBin(data.data(), 4096);
    ASSERT_EQ(1u, text.m_Calls.size());
    EXPECT_EQ(8192u, text.m_Calls[0].size());
    EXPECT_EQ("5A5A", text.m_Calls[0].substr(0, 4));
    EXPECT_EQ("5A", text.m_Calls[0].substr(8190));
    text.OutHex(data.data(), 4096);
    ASSERT_EQ(2u, text.m_Calls.size());
    EXPECT_EQ(8192u, text.m_Calls[1].size());

    RecordingOutput bin(1);
    bin << SOBin(data.data(), 8193);
    bin.OutHex(data.data(), 8193);
    EXPECT_TRUE(bin.m_Calls.empty());
    bin << SOBin(data.data(), 8192);
    ASSERT_EQ(1u, bin.m_Calls.size());
    EXPECT_EQ(8192u, bin.m_Calls[0].size());
}

TEST(Output, MemOutputRefusesWhatDoesNotFit)
{
    auto mem = std::make_unique<SMemOutput<1024>>();
    std::string fill(1020, 'x');
    ASSERT_EQ(1020u, mem->ToDevice(fill.data(), 1020));
    // 1020 + 5 is one over 1024, so nothing is copied and the size stays. The 4 bytes after it
    // fill the buffer exactly.
    EXPECT_EQ(0u, mem->ToDevice("12345", 5));
    EXPECT_EQ(1020u, mem->GetSize());
    EXPECT_EQ(4u, mem->ToDevice("1234", 4));
    EXPECT_EQ(1024u, mem->GetSize());
    EXPECT_EQ("1234", std::string(mem->GetData() + 1020, 4));
    EXPECT_EQ(0u, mem->ToDevice("z", 1));
    mem->Reset();
    EXPECT_EQ(0u, mem->GetSize());
}

TEST(Output, MemOutputBinaryRecord)
{
    SMemOutput<64> mem(1);
    mem << 7 << "ab" << static_cast<unsigned short>(2);
    // 4 bytes for 7, a 4-byte length with "ab", then 2 bytes for the unsigned short: 12 in all.
    EXPECT_EQ(Bytes({7, 0, 0, 0, 2, 0, 0, 0}) + "ab" + Bytes({2, 0}),
              std::string(mem.GetData(), mem.GetSize()));
}

TEST(Output, TextSinksStoreNothingWhenBinary)
{
    SStrOutput str(1);
    // These two sinks hold text only; in binary mode they report 0 bytes taken.
    EXPECT_EQ(0u, str.ToDevice("abc", 3));
    str << "abc" << 5;
    EXPECT_EQ("", str.GetString());

    SDebugOutput dbg(1);
    EXPECT_EQ(0u, dbg.ToDevice("abc", 3));
}

TEST(Output, StringSinkStopsAtNulAndChains)
{
    SStrOutput str;
    // Storing ends at the NUL after "ab", but the return value still reports all 5 bytes as taken.
    EXPECT_EQ(5u, str.ToDevice("ab\0cd", 5));
    (str << " n=" << 42 << ' ').Out("x").Out(std::string("y")).EndLine();
    // The ' ' is a char and prints as its number, so 42 is followed by 32 and not by a space.
    EXPECT_EQ("ab n=4232xy\n", str.GetString());
}

TEST(Output, FormatIsCutAtItsBuffer)
{
    RecordingOutput out(0);
    std::string big(10000, 'q');
    out.Format("%s!", big.c_str());
    ASSERT_EQ(1u, out.m_Calls.size());
    // The terminating NUL takes the last place of the buffer, so the text is cut to one less and
    // the "!" is lost.
    EXPECT_EQ(SOutput::FORMAT_BUF - 1, out.m_Calls[0].size());

    RecordingOutput small(0);
    small.Format("v=%d %s", 5, "ok");
    EXPECT_EQ("v=5 ok", small.m_All);
}

TEST(Output, DebugOutputTakesText)
{
    SDebugOutput dbg;
    // In text mode the sink reports the full length, unlike the binary case above.
    EXPECT_EQ(3u, dbg.ToDevice("abc", 3));
}

}  // namespace
