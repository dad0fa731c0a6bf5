// Music streaming: streamed PCM against a whole-file decode, loop ends, the slot limit and the
// streaming thread's stop; the sound resource's decode of odd files.
#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include <memory>

#include "audio/audio_file.h"
#include "audio/ogg_stream.h"
#include "audio/vorbis_setup.h"
#include "base/output.h"
#include "engine/core/graphic_log.h"
#include "file/sfile.h"
#include "system/time.h"
#include "tests/audio/audio_fixture.h"
#include "tests/audio/ogg_writer.h"
#include "tests/support/engine_fixture.h"

namespace znvtest {
namespace {

constexpr uint32_t kBlock = 65536;

class OggStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SSetTestMilliSecondes(5000);
        SOggStream::Instance().Shutdown();
    }
    void TearDown() override
    {
        SOggStream::Instance().Shutdown();
        SClearTestMilliSecondes();
    }
    // A resource of the file, decoded as the loader thread would.
    SAudioFile* Decoded(const std::string& path, bool music)
    {
        SAudioFile* r = static_cast<SAudioFile*>(SCRuntime::CreateObject(&ZNV_RUNTIME_CLASS(SAudioFile)));
        r->SetFile(path.c_str(), SAudioFile::KIND_OGG, music ? 1 : 0, 1);
        m_Result = r->FileOverlapped(nullptr, nullptr, 0, 0, nullptr);
        return r;
    }
    // Requests blocks from the slot until it finishes (or max blocks), appending them.
    std::string Stream(int32_t slot, int maxBlocks, uint32_t msPerBlock = 0)
    {
        SOggStream& s = SOggStream::Instance();
        std::string out;
        std::vector<uint8_t> block(kBlock);
        for (int i = 0; i < maxBlocks && !s.IsFinished(slot); ++i) {
            EXPECT_TRUE(s.Request(slot, block.data(), kBlock));
            EXPECT_TRUE(s.WaitReady(slot, 5000));
            out.append(reinterpret_cast<char*>(block.data()), kBlock);
            if (msPerBlock) SAdvanceTestMilliSecondes(msPerBlock);
        }
        return out;
    }

    EngineDataRoot m_Root;
    int m_Result = -1;
};

std::string Bytes(const std::vector<int16_t>& pcm)
{
    return std::string(reinterpret_cast<const char*>(pcm.data()), pcm.size() * 2);
}

TEST_F(OggStreamTest, StreamedMusicEqualsTheWholeFileDecode)
{
    std::string ogg = EncodeOgg(2, kRate, 12 * kRate, Sine(330, kRate));
    WriteFile(m_Root / "music/long.ogg", ogg);
    std::string whole = Bytes(DecodeOgg(ogg));
    ASSERT_EQ(whole.size(), 12u * kRate * 4);

    std::unique_ptr<SAudioFile, void (*)(SAudioFile*)> r(Decoded("music/long.ogg", true),
                                                          [](SAudioFile* f) { f->Release(); });
    ASSERT_EQ(m_Result, 1);
    EXPECT_EQ(r->GetPCMLength(), static_cast<int64_t>(whole.size()));
    ASSERT_EQ(r->GetDataSize(), static_cast<uint32_t>(SAudioFile::MUSIC_PREDECODE));
    std::string played(reinterpret_cast<const char*>(r->GetData()), SAudioFile::MUSIC_PREDECODE);

    // With the thread: the owner asks it to stop before joining (Shutdown in TearDown).
    ASSERT_TRUE(SOggStream::Instance().Init(16, true));
    ASSERT_TRUE(SOggStream::Instance().HasThread());
    int32_t slot = SOggStream::Instance().Open("music/long.ogg", nullptr, kBlock, false, false, 0, r->GetDecodeFrame());
    ASSERT_GE(slot, 0);
    played += Stream(slot, 100);
    EXPECT_TRUE(SOggStream::Instance().IsFinished(slot));
    ASSERT_GE(played.size(), whole.size());
    EXPECT_TRUE(played.compare(0, whole.size(), whole) == 0) << "streamed PCM drifts from the decode";
    EXPECT_EQ(played.find_first_not_of('\0', whole.size()), std::string::npos) << "the tail is silence";
    SOggStream::Instance().Close(slot);
}

TEST_F(OggStreamTest, LoopEndsRestartAtOnceOrAfterTheirGap)
{
    // 1 s of mono: 88200 bytes, so one 65536-byte block and a second block that holds the end.
    std::string ogg = EncodeOgg(1, kRate, kRate, Sine(440, kRate));
    WriteFile(m_Root / "music/one.ogg", ogg);
    std::string whole = Bytes(DecodeOgg(ogg));
    ASSERT_TRUE(SOggStream::Instance().Init(16, false));
    SOggStream& s = SOggStream::Instance();

    int32_t plain = s.Open("music/one.ogg", nullptr, kBlock, true, false, 0, 0);
    std::string a = Stream(plain, 3);
    ASSERT_EQ(a.size(), 3u * kBlock);
    EXPECT_TRUE(a.compare(0, whole.size(), whole) == 0);
    EXPECT_EQ(a.find_first_not_of('\0', whole.size()), 2u * kBlock) << "the rest of the end block is silent";
    EXPECT_TRUE(a.compare(2 * kBlock, kBlock, whole, 0, kBlock) == 0) << "the next block starts over";

    // A 2000 ms gap at 100 ms per block: the end block, then silence until the gap has passed.
    int32_t gapped = s.Open("music/one.ogg", nullptr, kBlock, true, false, 2000, 0);
    std::string b = Stream(gapped, 30, 100);
    size_t restart = b.find_first_not_of('\0', whole.size());
    ASSERT_NE(restart, std::string::npos);
    EXPECT_EQ(restart % kBlock, 0u);
    size_t silentBlocks = restart / kBlock - 2;
    EXPECT_GE(silentBlocks, 19u);
    EXPECT_LE(silentBlocks, 21u);
    EXPECT_FALSE(s.IsFinished(gapped));
}

TEST_F(OggStreamTest, SeventeenthStreamGetsNoSlot)
{
    WriteFile(m_Root / "music/one.ogg", EncodeOgg(1, kRate, kRate / 2, Sine(440, kRate)));
    ASSERT_TRUE(SOggStream::Instance().Init(16, false));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(SOggStream::Instance().Open("music/one.ogg", nullptr, kBlock, true, false, 0, 0), i);
    EXPECT_EQ(SOggStream::Instance().Open("music/one.ogg", nullptr, kBlock, true, false, 0, 0), -1);
    SOggStream::Instance().Close(3);
    EXPECT_EQ(SOggStream::Instance().Open("music/one.ogg", nullptr, kBlock, true, false, 0, 0), 3);
}

TEST_F(OggStreamTest, MissingOrDamagedStreamEndsTheSlot)
{
    WriteFile(m_Root / "music/bad.ogg", "OggS but not really a stream at all");
    ASSERT_TRUE(SOggStream::Instance().Init(16, false));
    SOggStream& s = SOggStream::Instance();
    std::vector<uint8_t> block(kBlock, 7);
    for (const char* path : {"music/bad.ogg", "music/none.ogg"}) {
        int32_t slot = s.Open(path, nullptr, kBlock, true, false, 0, 0);
        ASSERT_GE(slot, 0);
        ASSERT_TRUE(s.Request(slot, block.data(), kBlock));
        s.ProcessSlots();
        EXPECT_TRUE(s.IsFinished(slot)) << path;
        EXPECT_FALSE(s.IsReady(slot));
        EXPECT_EQ(block[0], 7) << "the destination is left untouched";
    }
}

// Setups the decoder library divides by zero or loops on are refused before it sees them.
TEST_F(OggStreamTest, SetupsTheDecoderCannotHandleAreRefused)
{
    struct Case {
        TinyVorbis setup;
        bool loads;
    } cases[] = {
        {{1, 2, 1}, true}, {{3, 1, 1}, true},
        {{0, 2, 1}, false},  // stage book of no dimensions: the residue decode divides by zero
        {{0, 1, 1}, false}, {{1, 0, 1}, false}, {{1, 2, 0}, false},
    };
    SOggStream& s = SOggStream::Instance();
    ASSERT_TRUE(s.Init(4, false));
    std::vector<uint8_t> block(kBlock);
    for (const Case& c : cases) {
        const std::string bytes = TinyVorbisOgg(c.setup);
        EXPECT_TRUE(SVorbisSetupUsable(nullptr, 0) == false);
        WriteFile(m_Root / "audio/tiny.ogg", bytes);
        SAudioFile* r = Decoded("audio/tiny.ogg", false);
        EXPECT_EQ(m_Result, c.loads ? 1 : 0) << c.setup.stageDim << c.setup.stageLookup << c.setup.classDim;
        r->Release();
        const int32_t slot = s.Open("audio/tiny.ogg", nullptr, kBlock, false, false, 0, 0);
        ASSERT_GE(slot, 0);
        ASSERT_TRUE(s.Request(slot, block.data(), kBlock));
        s.ProcessSlots();
        EXPECT_EQ(s.IsReady(slot), c.loads);
        s.Close(slot);
    }
    // A good file still loads afterwards.
    WriteFile(m_Root / "audio/good.ogg", EncodeOgg(1, kRate, kRate / 5, Sine(440, kRate)));
    Decoded("audio/good.ogg", false)->Release();
    EXPECT_EQ(m_Result, 1);
}

// A book whose codeword lengths do not fill its code tree makes the decoder library give up its
// setup half made and decode on with that book and every later one emptied: with the
// classification book among them, each residue type divides by zero. Such streams are refused
// wherever the book sits; complete trees (and one entry of length 1) still play.
TEST_F(OggStreamTest, BooksThatDoNotFillTheirCodeTreeAreRefused)
{
    auto tiny = [](int residueType, std::vector<int> spare, std::vector<int> cls, std::vector<int> stage) {
        TinyVorbis v;
        v.residueType = residueType;
        v.spareLengths = std::move(spare);
        if (!cls.empty()) v.classLengths = std::move(cls);
        if (!stage.empty()) v.stageLengths = std::move(stage);
        return v;
    };
    // Lengths 1 to 32 and one more of 32 fill the tree; without the last, one 32-bit code is free.
    std::vector<int> chain;
    for (int n = 1; n <= 32; ++n) chain.push_back(n);
    const std::vector<int> chainShort = chain;
    chain.push_back(32);
    struct Case {
        const char* name;
        TinyVorbis setup;
        bool loads;
    } cases[] = {
        {"spare book too sparse, residue 0", tiny(0, {1, 2}, {}, {}), false},
        {"spare book too sparse, residue 1", tiny(1, {1, 2}, {}, {}), false},
        {"spare book too sparse, residue 2", tiny(2, {1, 2}, {}, {}), false},
        {"spare book overfull", tiny(2, {1, 1, 1}, {}, {}), false},
        {"spare book of one long entry", tiny(0, {3}, {}, {}), false},
        {"spare book with a 32-bit code left free", tiny(2, chainShort, {}, {}), false},
        {"classification book too sparse", tiny(0, {}, {2, 2, 2}, {}), false},
        {"stage book overfull", tiny(2, {}, {}, {1, 2, 2, 2}), false},
        {"spare book of one entry of length 1", tiny(2, {1}, {}, {}), true},
        {"spare book with unused entries", tiny(2, {2, 0, 2, 2, 0, 2}, {}, {}), true},
        {"spare book of unequal lengths", tiny(1, {3, 1, 3, 2}, {}, {}), true},
        {"spare book of no used entries", tiny(2, {0, 0}, {}, {}), true},
        {"longest codes", tiny(2, chain, {}, {}), true},
    };
    SOggStream& s = SOggStream::Instance();
    ASSERT_TRUE(s.Init(4, false));
    std::vector<uint8_t> block(kBlock, 7);
    for (const Case& c : cases) {
        WriteFile(m_Root / "audio/tree.ogg", TinyVorbisOgg(c.setup));
        SStrOutput log;
        SSetGraphicLog(&log);
        Decoded("audio/tree.ogg", false)->Release();
        SSetGraphicLog(nullptr);
        EXPECT_EQ(m_Result, c.loads ? 1 : 0) << c.name;
        // A refused sound says so once, by name.
        const std::string& text = log.GetString();
        const std::string line = "Ogg Vorbis audio/tree.ogg has a setup the decoder cannot handle; refused\n";
        EXPECT_EQ(text.find(line) != std::string::npos, !c.loads) << c.name << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.loads ? 0 : 1) << c.name << text;
        const int32_t slot = s.Open("audio/tree.ogg", nullptr, kBlock, true, false, 0, 0);
        ASSERT_GE(slot, 0);
        ASSERT_TRUE(s.Request(slot, block.data(), kBlock));
        s.ProcessSlots();
        EXPECT_EQ(s.IsReady(slot), c.loads) << c.name;
        s.Close(slot);
    }
}

// The setups of streams that begin inside another page's body are checked too.
TEST_F(OggStreamTest, SetupsHiddenInsidePagesAreChecked)
{
    const std::string good = EncodeOgg(1, kRate, kRate / 5, Sine(440, kRate));
    struct Case {
        const char* path;
        std::string bytes;
        bool usable;
    } cases[] = {
        {"audio/plain.ogg", WithHiddenImage(good, ""), true},
        {"audio/hidden_good.ogg", WithHiddenImage(good, TinyVorbisOgg({1, 2, 1})), true},
        {"audio/hidden_bad.ogg", WithHiddenImage(good, TinyVorbisOgg({0, 2, 1})), false},
        {"audio/hidden_bad_twice.ogg",
         WithHiddenImage(WithHiddenImage(good, TinyVorbisOgg({1, 2, 1})), TinyVorbisOgg({1, 2, 0})), false},
    };
    SOggStream& s = SOggStream::Instance();
    ASSERT_TRUE(s.Init(4, false));
    std::vector<uint8_t> block(kBlock);
    for (const Case& c : cases) {
        WriteFile(m_Root / c.path, c.bytes);
        SFile file;
        ASSERT_TRUE(file.Open(c.path));
        EXPECT_EQ(SOggSetupsUsable(&file), c.usable) << c.path;
        EXPECT_EQ(file.Tell(), 0u) << c.path;
        (void)file.Close();
        // The music stream refuses the bad ones before the decoder library sees them (the good
        // ones hold a link of another codec, which is the library's to take or leave).
        if (c.usable) continue;
        const int32_t slot = s.Open(c.path, nullptr, kBlock, true, false, 0, 0);
        ASSERT_GE(slot, 0);
        ASSERT_TRUE(s.Request(slot, block.data(), kBlock));
        s.ProcessSlots();
        EXPECT_FALSE(s.IsReady(slot)) << c.path;
        s.Close(slot);
    }
}

TEST_F(OggStreamTest, SoundResourcesDecodeWholeWithTheirChannelFormat)
{
    struct Case {
        const char* path;
        int channels;
        int32_t format;
    } cases[] = {{"audio/mono.ogg", 1, AL_FORMAT_MONO16}, {"audio/stereo.ogg", 2, AL_FORMAT_STEREO16},
                 {"audio/three.ogg", 3, 0}};
    for (const Case& c : cases) {
        std::string ogg = EncodeOgg(c.channels, kRate, kRate / 5, Sine(440, kRate));
        WriteFile(m_Root / c.path, ogg);
        SAudioFile* r = Decoded(c.path, false);
        EXPECT_EQ(m_Result, 1) << c.path;
        EXPECT_EQ(r->GetFormat(), c.format) << c.path;
        EXPECT_EQ(r->GetFrequency(), kRate);
        std::string whole = Bytes(DecodeOgg(ogg));
        ASSERT_EQ(r->GetPCMSize(), whole.size()) << c.path;
        EXPECT_EQ(memcmp(r->GetPCM(), whole.data(), whole.size()), 0) << c.path;
        r->Release();
    }
}

TEST_F(OggStreamTest, TruncatedSoundKeepsWhatIsLeftAndAHeaderOnlyFileIsRefused)
{
    std::string ogg = EncodeOgg(1, kRate, kRate, Sine(440, kRate));
    // Cut inside the audio pages: the length is what the last whole page states, never more.
    WriteFile(m_Root / "audio/cut.ogg", ogg.substr(0, ogg.size() * 2 / 3));
    SAudioFile* r = Decoded("audio/cut.ogg", false);
    EXPECT_EQ(m_Result, 1);
    EXPECT_LT(r->GetPCMSize(), static_cast<uint32_t>(kRate * 2));
    EXPECT_EQ(r->GetDataSize(), r->GetPCMSize());
    r->Release();
    WriteFile(m_Root / "audio/head.ogg", ogg.substr(0, 200));
    r = Decoded("audio/head.ogg", false);
    EXPECT_EQ(m_Result, 0);
    EXPECT_EQ(r->GetData(), nullptr);
    r->Release();
}

}  // namespace
}  // namespace znvtest

namespace znvtest {
namespace {

// Damaged files are outside input: seeded byte damage must give a clean result either way.
TEST_F(OggStreamTest, DamagedFilesDecodeOrFailCleanly)
{
    // 2 s of stereo: long enough to load as music too.
    std::string ogg = EncodeOgg(2, kRate, 2 * kRate, Sine(440, kRate));
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 60; ++round) {
        std::string bad = ogg;
        int hits = 1 + static_cast<int>(next() % 8);
        for (int i = 0; i < hits; ++i) bad[next() % bad.size()] = static_cast<char>(next() & 0xFF);
        if (round % 5 == 0) bad.resize(next() % bad.size());
        WriteFile(m_Root / "audio/bad.ogg", bad);
        WriteFile(m_Root / "music/bad.ogg", bad);
        for (bool music : {false, true}) {
            SAudioFile* r = Decoded(music ? "music/bad.ogg" : "audio/bad.ogg", music);
            if (m_Result == 1 && !music) {
                EXPECT_EQ(r->GetDataSize(), r->GetPCMSize());
            } else if (m_Result == 0) {
                EXPECT_EQ(r->GetData(), nullptr);
            }
            r->Release();
        }
    }
}

}  // namespace
}  // namespace znvtest
