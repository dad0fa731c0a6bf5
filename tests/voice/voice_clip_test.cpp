// Voice clips: the writer's pages and packets, its limits, cancel, and decoding back to PCM.
#include <gtest/gtest.h>

#include <ogg/ogg.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "tests/support/temp_dir.h"
#include "voice/decapsulator.h"
#include "voice/encapsulator.h"
#include "voice/speex_codec.h"
#include "tests/voice/voice_test_util.h"

namespace {

using znvtest::ReadFile;
using znvtest::TempDir;

// Holds copies, since the pointers in an ogg_page lead into the sync buffer, which is freed before
// the pages are returned.
struct Page {
    std::string body;
    int64_t granule;
    bool bos, eos;
    long serial;
    int packets;
};

// The whole clip goes in as one buffer, so no refill is needed. The loop ends at the first result
// other than 1, which means either that no full page is left or that bytes had to be skipped;
// pages after such a gap are not listed.
std::vector<Page> Pages(const std::string& clip)
{
    std::vector<Page> pages;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buf = ogg_sync_buffer(&sync, static_cast<long>(clip.size()));
    memcpy(buf, clip.data(), clip.size());
    ogg_sync_wrote(&sync, static_cast<long>(clip.size()));
    ogg_page pg;
    while (ogg_sync_pageout(&sync, &pg) == 1)
        pages.push_back({std::string(reinterpret_cast<char*>(pg.body), static_cast<size_t>(pg.body_len)),
                         ogg_page_granulepos(&pg), ogg_page_bos(&pg) != 0, ogg_page_eos(&pg) != 0,
                         static_cast<long>(ogg_page_serialno(&pg)), ogg_page_packets(&pg)});
    ogg_sync_clear(&sync);
    return pages;
}

using voicetest::Power;
using voicetest::Tone;

// The counter is atomic so that the callback may come from another thread than the test's.
struct Done : EncapsulatingDelegate {
    std::atomic<int> count{0};
    void EncapsulatingOver() override { ++count; }
};

class VoiceClipTest : public ::testing::Test {
protected:
    // Records the samples as the recorder does: 0.5 s buffers, then extra bytes of a cut frame.
    std::string Record(const std::vector<int16_t>& pcm, uint32_t extraBytes = 0, bool cancel = false)
    {
        Encapsulator enc(m_Dir / "clip");
        enc.SetDelegate(&m_Done);
        EXPECT_TRUE(enc.PrepareForEncapsulating());
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pcm.data());
        size_t total = pcm.size() * 2;
        // 8000 bytes are 4000 samples of 16 bits, half a second at 8 kHz; the last buffer may be
        // shorter.
        for (size_t at = 0; at < total; at += 8000) enc.InputPCMData(bytes + at, static_cast<uint32_t>(std::min<size_t>(8000, total - at)));
        std::vector<uint8_t> extra(extraBytes, 1);
        if (extraBytes) enc.InputPCMData(extra.data(), extraBytes);
        // Read before the stop, while the bytes of the unfinished frame are still waiting.
        m_TempLeft = enc.GetTempBytes();
        enc.StopEncapsulating(cancel);
        // The file is read only after the writer reports that it has finished, otherwise the last
        // page could be absent.
        EXPECT_TRUE(enc.WaitFinished(10000));
        return ReadFile(m_Dir / "clip");
    }

    TempDir m_Dir;
    Done m_Done;
    size_t m_TempLeft = 0;
};

TEST_F(VoiceClipTest, OneSecondClipHasTwoHeaderPagesAndFiftyPackets)
{
    // A frame is 160 samples or 320 bytes, so 319 extra bytes fall one short of a further packet.
    std::string clip = Record(Tone(1.0), 319);
    EXPECT_EQ(m_TempLeft, 319u);
    EXPECT_EQ(m_Done.count.load(), 1);
    std::vector<Page> pages = Pages(clip);
    ASSERT_GE(pages.size(), 3u);
    EXPECT_TRUE(pages[0].bos);
    EXPECT_EQ(pages[0].body.size(), 80u);
    std::vector<uint8_t> header = voiceclip::HeaderPacket();
    EXPECT_EQ(pages[0].body, std::string(header.begin(), header.end()));
    EXPECT_EQ(pages[0].body.substr(0, 8), "Speex   ");
    EXPECT_EQ(pages[0].granule, 0);
    // The comment packet starts with the text's length in four little-endian bytes, 0x1b for 27
    // characters, and ends with a four-byte zero count of further comments. The explicit sizes
    // keep the embedded null bytes in the strings.
    EXPECT_EQ(pages[1].body, std::string("\x1b\0\0\0", 4) + "Encoded with:test by pelno " + std::string(4, '\0'));
    EXPECT_EQ(pages[1].granule, 0);
    int packets = 0;
    for (size_t i = 2; i < pages.size(); ++i) packets += pages[i].packets;
    EXPECT_EQ(packets, 50) << "the 319-byte tail is not encoded";
    // The granule position counts samples: 50 packets of 160 make 8000.
    EXPECT_EQ(pages.back().granule, 8000);
    for (const Page& p : pages) {
        // The writer does not mark the end of the stream, not even on the last page.
        EXPECT_FALSE(p.eos);
        EXPECT_EQ(p.serial, pages[0].serial);
    }
    EXPECT_LT(pages[0].serial, 8888);

    std::vector<int16_t> pcm;
    SVoiceDecodeResult r = SDecodeVoiceClip(clip, [&](const int16_t* s, size_t n) { pcm.insert(pcm.end(), s, s + n); });
    EXPECT_TRUE(r.complete);
    ASSERT_EQ(pcm.size(), 8000u);
    EXPECT_EQ(r.pcmBytes, 16000u);
    // Speex is lossy, so samples cannot be compared one by one. Instead the 440 Hz tone must carry
    // over 20 times the power found at each other frequency.
    double tone = Power(pcm, 440);
    for (double other : {200.0, 660.0, 1000.0, 2000.0}) EXPECT_GT(tone, 20 * Power(pcm, other)) << other;
}

TEST_F(VoiceClipTest, LongClipGranulesPassSixteenBits)
{
    std::vector<Page> pages = Pages(Record(Tone(5.0)));
    // Five seconds at 8000 samples each end at 40000, above the 32767 a signed 16-bit value can
    // hold; cut to that width it would turn into -25536.
    EXPECT_EQ(pages.back().granule, 40000);
    int64_t last = 0;
    for (const Page& p : pages) {
        EXPECT_GE(p.granule, last);
        last = p.granule;
    }
}

TEST_F(VoiceClipTest, CancelledClipHasNoLastPageAndNoCompletion)
{
    // The two pages that remain are the header pages.
    std::vector<Page> pages = Pages(Record(Tone(1.0), 0, true));
    EXPECT_EQ(pages.size(), 2u) << "the packets of a cancelled clip never reach a flushed page";
    EXPECT_EQ(m_Done.count.load(), 0);
}

TEST_F(VoiceClipTest, CodecOpensOnlyForQualitiesOneToTen)
{
    SpeexCodec codec;
    int16_t frame[160] = {};
    // 0 and 11 lie just outside the accepted range. A codec that failed to open must answer with
    // empty results.
    for (int q : {0, 11}) {
        EXPECT_FALSE(codec.Open(q));
        EXPECT_FALSE(codec.IsOpen());
        EXPECT_TRUE(codec.Encode(frame, 160).empty());
        EXPECT_EQ(codec.Decode(reinterpret_cast<const uint8_t*>("x"), 1, frame), 0);
    }
    EXPECT_TRUE(codec.Open(4));
    // Two opens and one close leave a count of one, so the codec is still usable below.
    EXPECT_TRUE(codec.Open(4));
    codec.Close();
    EXPECT_TRUE(codec.IsOpen()) << "nested opens only count";
    EXPECT_EQ(codec.GetEncodeFrameSize(), 160);
    EXPECT_FALSE(codec.Encode(frame, 160).empty());
}

TEST_F(VoiceClipTest, PagesBeforeTheHeaderAreSkippedAndDamageEndsCleanly)
{
    std::string clip = Record(Tone(1.0));
    // A stray page of another stream in front of the clip.
    ogg_stream_state os;
    // The stray stream has its own serial number, 99, and one packet of 30 zero bytes marked as
    // the beginning of a stream.
    ogg_stream_init(&os, 99);
    unsigned char junk[30] = {};
    ogg_packet op{junk, 30, 1, 0, 0, 0};
    ogg_stream_packetin(&os, &op);
    ogg_page pg;
    std::string front;
    // Flushing forces out a page although the packet is far too small to fill one. Header and body
    // lie in separate memory, so both are appended.
    while (ogg_stream_flush(&os, &pg)) {
        front.append(reinterpret_cast<char*>(pg.header), pg.header_len);
        front.append(reinterpret_cast<char*>(pg.body), pg.body_len);
    }
    ogg_stream_clear(&os);
    size_t samples = 0;
    SDecodeVoiceClip(front + clip, [&](const int16_t*, size_t n) { samples += n; });
    EXPECT_EQ(samples, 8000u);

    // The fixed seed makes each run damage the same bytes, so a failing round can be repeated.
    uint32_t seed = 77;
    for (int round = 0; round < 200; ++round) {
        std::string bad = clip;
        for (int i = 0; i < 6; ++i) {
            // Positions and values come from the higher bits, because the lowest bits of such a
            // generator repeat after a few steps.
            seed = seed * 1103515245u + 12345u;
            bad[(seed >> 8) % bad.size()] = static_cast<char>(seed >> 3);
        }
        // Every fourth round also cuts the clip at an arbitrary length, which may be 0.
        if (round % 4 == 0) bad.resize((seed >> 4) % bad.size());
        size_t n = 0;
        SDecodeVoiceClip(bad, [&](const int16_t*, size_t c) { n += c; });
        // Damage may lose samples or add some, but the output must stay within twice the real
        // 8000.
        EXPECT_LE(n, 8000u * 2);
    }
    // The flag is passed while false and no samples are expected, so despite its name false is the
    // value that keeps the decoder from delivering.
    std::atomic<bool> stop{false};
    samples = 0;
    SDecodeVoiceClip(clip, [&](const int16_t*, size_t n) { samples += n; }, &stop);
    EXPECT_EQ(samples, 0u);
}

}  // namespace
