// Command rings: sizes, wrapping records, parking on a full ring and its re-send.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/output.h"
#include "engine/core/graphic_log.h"
#include "engine/graphic/thread_param_data.h"
#include "system/thread.h"

namespace {

// Counts the writes that reach it, so another thread can wait for the first log line.
class SCountingOutput : public SStrOutput {
public:
    unsigned int ToDevice(const char* data, unsigned int len) override
    {
        const unsigned int n = SStrOutput::ToDevice(data, len);
        m_Writes.fetch_add(1);
        return n;
    }
    std::atomic<int> m_Writes{0};
};

class RingTest : public ::testing::Test {
protected:
    void SetUp() override { SSetGraphicLog(&m_Log); }
    void TearDown() override { SSetGraphicLog(nullptr); }
    bool Logged(const std::string& line) const { return m_Log.GetString().find(line) != std::string::npos; }
    size_t Count(const std::string& line) const
    {
        size_t n = 0;
        for (size_t p = m_Log.GetString().find(line); p != std::string::npos; p = m_Log.GetString().find(line, p + 1))
            ++n;
        return n;
    }
    SStrOutput m_Log;
};

std::vector<char> Pattern(uint32_t len, uint32_t seed)
{
    std::vector<char> v(len);
    for (uint32_t i = 0; i < len; ++i) v[i] = static_cast<char>((seed * 131 + i * 7) & 0xFF);
    return v;
}

TEST_F(RingTest, CreateSizes)
{
    struct Case {
        uint32_t size, maxRecord;
        bool ok;
        uint32_t capacity;
    } cases[] = {
        {4194304, 131104, true, 4194304 - 131104 - 4},
        {524288, 1152, true, 524288 - 1152 - 4},
        {5000, 100, true, 8192 - 100 - 4},  // rounded up to 4096s
        {4096, 2046, false, 0},             // 2 * 2046 + 4 == 4096
        {4096, 2045, true, 4096 - 2045 - 4},
    };
    for (const Case& c : cases) {
        SThreadParamData ring;
        EXPECT_EQ(c.ok, ring.Create(c.size, c.maxRecord)) << c.size << "/" << c.maxRecord;
        EXPECT_EQ(c.capacity, ring.GetCapacity()) << c.size << "/" << c.maxRecord;
    }
}

TEST_F(RingTest, RefusedCreateDropsOldStorage)
{
    SThreadParamData ring;
    ASSERT_TRUE(ring.Create(8192, 64));
    EXPECT_FALSE(ring.Create(4096, 2046));
    char rec[8] = {1};
    EXPECT_EQ(1, ring.Write(rec, sizeof(rec), 0, "X"));  // parked: no storage
    EXPECT_EQ(1u, ring.GetParkedCount());
    EXPECT_EQ(nullptr, ring.Read());
}

TEST_F(RingTest, WrappedRecordReadsBackIntactUntilNextRead)
{
    SThreadParamData ring;
    ASSERT_TRUE(ring.Create(8192, 512));
    const uint32_t capacity = ring.GetCapacity();
    uint32_t written = 0;
    bool wrapped = false;
    for (uint32_t i = 0; i < 400; ++i) {
        uint32_t len = 37 + (i * 53) % 300;
        std::vector<char> rec = Pattern(len, i);
        ASSERT_EQ(1, ring.Write(rec.data(), static_cast<int>(len), 0, "Rec"));
        uint32_t start = written % capacity;
        written += len + 4;
        if (start + len + 4 > capacity) wrapped = true;
        uint32_t got = 0;
        const void* p = ring.Read(&got);
        ASSERT_NE(nullptr, p);
        ASSERT_EQ(len, got);
        EXPECT_EQ(0, memcmp(p, rec.data(), len)) << i;
        // The producer goes on writing; the record handed out stays untouched.
        std::vector<char> next = Pattern(200, i + 1000);
        ASSERT_EQ(1, ring.Write(next.data(), 200, 0, "Next"));
        EXPECT_EQ(0, memcmp(p, rec.data(), len)) << i;
        ASSERT_NE(nullptr, ring.Read(&got));
        EXPECT_EQ(200u, got);
        written += 204;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(0u, ring.GetParkedCount());
}

TEST_F(RingTest, RecordLargerThanLargestIsNeverAccepted)
{
    SThreadParamData ring;
    ASSERT_TRUE(ring.Create(8192, 64));
    std::vector<char> rec(61);
    // 61 + 4 > 64: it could never be re-sent, and parked it would hold back every later record.
    EXPECT_EQ(0, ring.Write(rec.data(), 61, 0, "Big"));
    EXPECT_EQ(0u, ring.GetParkedCount());
    EXPECT_TRUE(Logged("Zenvor Graphic Warning: RingBuffer Is Full. Desc:  Big DataSize: 61"));
    EXPECT_EQ(1, ring.Write(rec.data(), 60, 0, "Fits"));
    EXPECT_EQ(0u, ring.GetParkedCount());
    uint32_t size = 0;
    EXPECT_NE(ring.Read(&size), nullptr);
    EXPECT_EQ(60u, size);
}

// Fills the ring with 60-byte records; returns how many went in.
int Fill(SThreadParamData& ring, const char* desc)
{
    std::vector<char> rec(60, 'x');
    int n = 0;
    while (ring.GetParkedCount() == 0) {
        ring.Write(rec.data(), 60, 0, desc);
        ++n;
    }
    return n - 1;
}

TEST_F(RingTest, FullRingParksThenDropsThe4097th)
{
    SThreadParamData ring;
    ASSERT_TRUE(ring.Create(8192, 64));
    int inRing = Fill(ring, "PlaySound");
    EXPECT_EQ(static_cast<int>((ring.GetCapacity() - 1) / 64), inRing);
    EXPECT_EQ(1, ring.GetOverflowFlag());
    EXPECT_TRUE(Logged("Zenvor Graphic Warning: RingBuffer Is Full. Desc:  PlaySound DataSize: 60\n"));

    std::vector<char> rec(60, 'y');
    while (ring.GetParkedCount() < SThreadParamData::MAX_PARKED)
        ASSERT_EQ(1, ring.Write(rec.data(), 60, 0, "PlaySound"));
    EXPECT_FALSE(Logged("Cache Data Is Full"));
    EXPECT_EQ(0, ring.Write(rec.data(), 60, 0, "PlaySound"));
    EXPECT_EQ(1u, Count("Zenvor Graphic RingBuffer Cache Data Is Full Send PlaySound Failed!\n"));
    EXPECT_EQ(static_cast<uint32_t>(SThreadParamData::MAX_PARKED), ring.GetParkedCount());

    EXPECT_EQ(0, ring.Write(rec.data(), 60, 0, nullptr));
    EXPECT_TRUE(Logged("Zenvor Graphic RingBuffer Cache Data Failed!\n"));
}

TEST_F(RingTest, WritesWaitBehindParkedRecords)
{
    SThreadParamData ring;
    ASSERT_TRUE(ring.Create(8192, 64));
    const int inRing = Fill(ring, "A");  // the last 'x' is parked
    // Room for one record: the parked one takes it, the new one is parked behind it.
    ASSERT_NE(ring.Read(), nullptr);
    ASSERT_NE(ring.Read(), nullptr);
    std::vector<char> rec(60, 'n');
    EXPECT_EQ(1, ring.Write(rec.data(), 60, 0, "New"));
    EXPECT_EQ(1u, ring.GetParkedCount());
    std::vector<char> last;
    uint32_t size = 0;
    int read = 0;
    for (const void* r = ring.Read(&size); r; r = ring.Read(&size), ++read)
        last.assign(static_cast<const char*>(r), static_cast<const char*>(r) + size);
    EXPECT_EQ(inRing - 1, read);
    ASSERT_EQ(60u, last.size());
    EXPECT_EQ('x', last[0]);
    ring.ResendCache();
    EXPECT_EQ(0u, ring.GetParkedCount());
    const void* r = ring.Read(&size);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ('n', static_cast<const char*>(r)[0]);
}

TEST_F(RingTest, ResendStopsAtFirstRecordThatStillDoesNotFit)
{
    SThreadParamData ring;
    ASSERT_TRUE(ring.Create(8192, 256));
    std::vector<char> small(60, 's');
    while (ring.GetParkedCount() == 0) ring.Write(small.data(), 60, 0, "Small");
    std::vector<char> big(200, 'b');
    ring.Write(big.data(), 200, 0, "Big");
    ring.Write(small.data(), 60, 0, "Tail");
    ASSERT_EQ(3u, ring.GetParkedCount());

    // Room for the first parked record (64 bytes) and not for the 204-byte one after it.
    ASSERT_NE(nullptr, ring.Read());
    ASSERT_NE(nullptr, ring.Read());
    ring.ResendCache();
    EXPECT_EQ(2u, ring.GetParkedCount());
    EXPECT_TRUE(Logged("Zenvor Graphic Warning: ReSend RingBufferData Failed Desc: Big DataSize: 200\n"));

    // Drain everything: parked ones come after the ones already in the ring, in their order.
    std::vector<uint32_t> sizes;
    uint32_t len = 0;
    while (ring.Read(&len)) sizes.push_back(len);
    ring.ResendCache();
    EXPECT_EQ(0u, ring.GetParkedCount());
    while (ring.Read(&len)) sizes.push_back(len);
    ASSERT_GE(sizes.size(), 3u);
    EXPECT_EQ(200u, sizes[sizes.size() - 2]);
    EXPECT_EQ(60u, sizes.back());
}

TEST_F(RingTest, ReadOrResetClearsTheFlagOnlyWhenEmpty)
{
    SThreadParamData ring;
    ASSERT_TRUE(ring.Create(8192, 64));
    Fill(ring, "X");
    bool reset = false;
    uint32_t len = 0;
    EXPECT_NE(nullptr, ring.ReadOrReset(&len, &reset));
    EXPECT_FALSE(reset);
    while (ring.Read()) {
    }
    EXPECT_EQ(nullptr, ring.ReadOrReset(&len, &reset));
    EXPECT_TRUE(reset);
    EXPECT_EQ(0, ring.GetOverflowFlag());
    EXPECT_EQ(nullptr, ring.ReadOrReset(&len, &reset));
    EXPECT_FALSE(reset);
}

// The reset after an overflow finds the ring empty: every record written was read or waits parked,
// so once those are read too the counts agree (a frame compares them to know it changed nothing).
TEST_F(RingTest, AResetAfterAnOverflowKeepsItsCountsOfParkedRecords)
{
    SThreadParamData ring;
    ASSERT_TRUE(ring.Create(8192, 64));
    Fill(ring, "X");
    std::vector<char> rec(60, 'y');
    ring.Write(rec.data(), 60, 0, "Y");
    ASSERT_EQ(2u, ring.GetParkedCount());
    bool reset = false;
    uint32_t len = 0;
    while (ring.ReadOrReset(&len, &reset)) {
    }
    ASSERT_TRUE(reset);
    EXPECT_EQ(ring.GetReadCount() + 2, ring.GetWrittenCount()) << "the two parked";
    ring.ResendCache();
    while (ring.Read()) {
    }
    EXPECT_EQ(ring.GetReadCount(), ring.GetWrittenCount());
    ring.Write(rec.data(), 60, 0, "Y");
    EXPECT_EQ(ring.GetReadCount() + 1, ring.GetWrittenCount());
}

// What the reader can take now: not the parked records, which only the writer's re-send puts in,
// nor a group's before its end; a reader that waited for the written count instead would look at
// the ring too soon.
TEST_F(RingTest, TheReadableCountLeavesOutParkedRecordsAndAnOpenGroup)
{
    SThreadParamData ring;
    EXPECT_EQ(0u, ring.GetReadableCount()) << "no storage";
    ASSERT_TRUE(ring.Create(8192, 64));
    const char a = 'a';
    ring.Write(&a, 1, 0, "A");
    ring.Write(&a, 1, 0, "A");
    EXPECT_EQ(2u, ring.GetReadableCount());
    ASSERT_NE(nullptr, ring.Read());
    EXPECT_EQ(1u, ring.GetReadableCount());
    ASSERT_NE(nullptr, ring.Read());

    const int inRing = Fill(ring, "X");
    ASSERT_EQ(1u, ring.GetParkedCount());
    EXPECT_EQ(static_cast<uint64_t>(inRing), ring.GetReadableCount());
    EXPECT_EQ(ring.GetReadCount() + inRing + 1, ring.GetWrittenCount()) << "the parked one is written";
    bool reset = false;
    uint32_t len = 0;
    while (ring.ReadOrReset(&len, &reset)) {
    }
    EXPECT_EQ(0u, ring.GetReadableCount());
    ring.ResendCache();
    EXPECT_EQ(1u, ring.GetReadableCount());
    ASSERT_NE(nullptr, ring.Read());

    ring.Write(&a, 1, 0, "A");
    ring.BeginGroup();
    ring.Write(&a, 1, 0, "B");
    ring.Write(&a, 1, 0, "B");
    EXPECT_EQ(1u, ring.GetReadableCount()) << "the record before the group";
    ASSERT_NE(nullptr, ring.Read());
    EXPECT_EQ(0u, ring.GetReadableCount());
    ring.EndGroup();
    EXPECT_EQ(2u, ring.GetReadableCount());
    ring.Reset();
    EXPECT_EQ(0u, ring.GetReadableCount());
}

TEST_F(RingTest, BlockingWriteSucceedsOnceTheConsumerMakesRoom)
{
    SThreadParamData ring;
    ASSERT_TRUE(ring.Create(8192, 64));
    Fill(ring, "X");
    std::vector<char> rec(60, 'z');
    // The consumer drains on another thread once the producer's first try failed (its log
    // line is the event), while the producer retries.
    SCountingOutput log;
    SSetGraphicLog(&log);
    std::thread consumer([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (log.m_Writes.load() == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        // A read frees the record before it: three reads make room for two.
        ring.Read();
        ring.Read();
        ring.Read();
    });
    EXPECT_EQ(1, ring.Write(rec.data(), 60, 1, "OpenMap"));
    consumer.join();
    SSetGraphicLog(&m_Log);
    EXPECT_EQ(0u, ring.GetParkedCount());
    // The parked record went first.
    std::vector<char> last, before;
    uint32_t size = 0;
    for (const void* r = ring.Read(&size); r; r = ring.Read(&size)) {
        before = last;
        last.assign(static_cast<const char*>(r), static_cast<const char*>(r) + size);
    }
    ASSERT_FALSE(before.empty());
    EXPECT_EQ('x', before[0]);
    EXPECT_EQ('z', last[0]);
}

TEST_F(RingTest, BlockingWriteThatNeverFindsRoomLogsOnceAndGivesUp)
{
    SThreadParamData ring;
    ASSERT_TRUE(ring.Create(8192, 64));
    Fill(ring, "X");
    std::vector<char> rec(60, 'z');
    EXPECT_EQ(0, ring.Write(rec.data(), 60, 1, "OpenMap"));
    const std::string log = m_Log.GetString();
    size_t lines = 0;
    for (size_t at = log.find("ReSend Data Failed: OpenMap"); at != std::string::npos;
         at = log.find("ReSend Data Failed: OpenMap", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u);
    EXPECT_TRUE(Logged("Zenvor Graphic ReSend Data Gave Up After 1000 Tries: OpenMap\n"));
}

}  // namespace

// Records written in a group reach the reader together; those before it do not wait for it.
TEST_F(RingTest, AGroupReachesTheReaderWhenItsOutermostEndCame)
{
    SThreadParamData ring;
    ASSERT_TRUE(ring.Create(8192, 64));
    const char a = 'a', b = 'b', c = 'c';
    ring.Write(&a, 1, 0, "A");
    ring.BeginGroup();
    ring.Write(&b, 1, 0, "B");
    ring.BeginGroup();
    ring.Write(&c, 1, 0, "C");
    ring.EndGroup();

    uint32_t len = 0;
    bool reset = true;
    const void* r = ring.Read(&len);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ('a', *static_cast<const char*>(r));
    EXPECT_EQ(nullptr, ring.Read(&len));
    EXPECT_EQ(nullptr, ring.ReadOrReset(&len, &reset));
    EXPECT_FALSE(reset);

    ring.EndGroup();
    std::string got;
    while ((r = ring.Read(&len))) got += *static_cast<const char*>(r);
    EXPECT_EQ("bc", got);
    EXPECT_EQ(ring.GetReadCount(), ring.GetWrittenCount());
}

// A group that overflowed is not taken for an empty ring: its parked records are not lost to an
// overflow reset, and all of it arrives once it ends.
TEST_F(RingTest, AnOverflowingGroupIsNeitherResetNorReadBeforeItsEnd)
{
    SThreadParamData ring;
    ASSERT_TRUE(ring.Create(8192, 64));
    ring.BeginGroup();
    const int inRing = Fill(ring, "X");
    bool reset = false;
    uint32_t len = 0;
    EXPECT_EQ(nullptr, ring.ReadOrReset(&len, &reset));
    EXPECT_FALSE(reset);
    ring.EndGroup();
    int read = 0;
    while (ring.ReadOrReset(&len, &reset)) ++read;
    EXPECT_EQ(inRing, read);
    ring.ResendCache();
    while (ring.Read()) ++read;
    EXPECT_EQ(inRing + 1, read);
}

// A blocking write waits for the reader; inside a group that filled the ring the reader could
// never make room, so the group goes first.
TEST_F(RingTest, ABlockingWriteIntoAFullGroupLetsTheGroupGo)
{
    SThreadParamData ring;
    ASSERT_TRUE(ring.Create(8192, 64));
    ring.BeginGroup();
    Fill(ring, "X");
    std::vector<char> rec(60, 'z');
    SCountingOutput log;
    SSetGraphicLog(&log);
    std::atomic<int> read{0};
    std::thread consumer([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (read.load() < 3 && std::chrono::steady_clock::now() < end) {
            if (ring.Read()) read.fetch_add(1);
            else std::this_thread::yield();
        }
    });
    EXPECT_EQ(1, ring.Write(rec.data(), 60, 1, "OpenMap"));
    consumer.join();
    ring.EndGroup();
    SSetGraphicLog(&m_Log);
    EXPECT_GE(read.load(), 3);
}
