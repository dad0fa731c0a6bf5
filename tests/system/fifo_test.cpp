// Tests of the single-writer single-reader ring: limits, wrapping records and a two-thread stream.
#include "system/fifo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kSize = 40960;
constexpr uint32_t kMax = 12288;
constexpr uint32_t kCap = kSize - kMax - 4;  // 28668

std::string Bytes(uint32_t n, char seed) {
    std::string s(n, 0);
    for (uint32_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7);
    return s;
}

// A ring on a buffer of our own, so that tests can see where blocks come from.
class FifoOnBuffer : public ::testing::Test {
protected:
    void SetUp() override {
        m_Buffer.assign(kSize, 'x');
        ASSERT_TRUE(m_Fifo.Init(m_Buffer.data(), kSize, kMax));
    }
    char* Base() { return m_Buffer.data(); }
    char* Scratch() { return m_Buffer.data() + kCap + 4; }

    // Moves both positions to pos on an empty ring by streaming pos bytes through it.
    void MoveTo(uint32_t pos) {
        std::string chunk(kMax, 'p');
        uint32_t left = pos;
        while (left > 0) {
            uint32_t n = left < kMax ? left : kMax;
            ASSERT_TRUE(m_Fifo.WriteData(chunk.data(), n));
            ASSERT_NE(m_Fifo.ReadData(n), nullptr);
            left -= n;
        }
        // Release the last block.
        ASSERT_EQ(m_Fifo.ReadData(1), nullptr);
        ASSERT_EQ(m_Fifo.GetDataSize(), 0u);
    }

    std::vector<char> m_Buffer;
    SFifo m_Fifo;
};

TEST(Fifo, EmptyObjectRefusesEverything) {
    SFifo f;
    uint32_t len = 7;
    EXPECT_FALSE(f.CanWrite(1));
    EXPECT_FALSE(f.WriteData("a", 1));
    EXPECT_FALSE(f.Write("a", 1));
    EXPECT_EQ(f.ReadData(1), nullptr);
    EXPECT_EQ(f.Read(len), nullptr);
    EXPECT_EQ(len, 0u);
    EXPECT_FALSE(f.Reset());
    EXPECT_EQ(f.GetWriteSpace(len), nullptr);
    EXPECT_EQ(f.GetReadSpace(len), nullptr);
    EXPECT_FALSE(f.CommitWrite(0));
    EXPECT_FALSE(f.CommitRead(0));
}

TEST(Fifo, CreateAndInitLimits) {
    struct Case {
        uint32_t size, max;
        bool ok;
    } cases[] = {
        {0, 10, false}, {100, 0, false}, {2 * 100 + 4, 100, false}, {2 * 100 + 5, 100, true},
        {kSize, kMax, true}, {0xFFFFFFFFu, 0x80000000u, false},
    };
    for (const Case& c : cases) {
        SFifo f;
        EXPECT_EQ(f.Create(c.size, c.max), c.ok) << c.size << " " << c.max;
    }
    std::vector<char> buf(205);
    SFifo f;
    EXPECT_FALSE(f.Init(nullptr, 205, 100));
    EXPECT_FALSE(f.Init(buf.data(), 204, 100));
    EXPECT_TRUE(f.Init(buf.data(), 205, 100));
    EXPECT_EQ(f.GetCapacity(), 205u - 100 - 4);
}

TEST(Fifo, HoldsCapacityLessOneByte) {
    SFifo f;
    ASSERT_TRUE(f.Create(kSize, kMax));
    EXPECT_EQ(f.GetCapacity(), kCap);
    std::string chunk(kMax, 'a');
    ASSERT_TRUE(f.WriteData(chunk.data(), kMax));
    ASSERT_TRUE(f.WriteData(chunk.data(), kMax));
    uint32_t rest = kCap - 1 - 2 * kMax;
    EXPECT_FALSE(f.CanWrite(rest + 1));
    ASSERT_TRUE(f.WriteData(chunk.data(), rest));
    EXPECT_EQ(f.GetDataSize(), 28667u);
    EXPECT_FALSE(f.WriteData(chunk.data(), 1));
    uint32_t len = 1;
    EXPECT_EQ(f.GetWriteSpace(len), nullptr);
}

TEST(Fifo, LargestRecordAndLargestBlock) {
    SFifo f;
    ASSERT_TRUE(f.Create(kSize, kMax));
    std::string big = Bytes(kMax - 4, 3);
    std::string tooBig = Bytes(kMax - 3, 3);
    EXPECT_TRUE(f.CanWrite(kMax));
    EXPECT_FALSE(f.CanWrite(kMax + 1));
    EXPECT_FALSE(f.Write(tooBig.data(), static_cast<uint32_t>(tooBig.size())));
    EXPECT_EQ(f.GetDataSize(), 0u);
    ASSERT_TRUE(f.Write(big.data(), static_cast<uint32_t>(big.size())));
    uint32_t len = 0;
    char* p = f.Read(len);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(len, 12284u);
    EXPECT_EQ(std::string(p, len), big);

    // A huge length must not wrap around the size checks.
    EXPECT_FALSE(f.Write(big.data(), 0xFFFFFFFEu));
    EXPECT_FALSE(f.WriteData(big.data(), kMax + 1));

    std::string block(kMax, 'b');
    ASSERT_TRUE(f.WriteData(block.data(), kMax));
    EXPECT_EQ(f.ReadData(kMax + 1), nullptr);
    EXPECT_NE(f.ReadData(kMax), nullptr);
}

TEST(Fifo, LengthPrefixSplitAtEndReadsBackIntact) {
    // The prefix has 1, 2 or 3 bytes before the end; each split on a fresh ring.
    for (uint32_t split = 1; split <= 3; ++split) {
        SFifo f;
        std::vector<char> buf(kSize);
        ASSERT_TRUE(f.Init(buf.data(), kSize, kMax));
        std::string chunk(kMax, 'p');
        uint32_t left = kCap - split;
        while (left > 0) {
            uint32_t n = left < kMax ? left : kMax;
            ASSERT_TRUE(f.WriteData(chunk.data(), n));
            ASSERT_NE(f.ReadData(n), nullptr);
            left -= n;
        }
        std::string rec = Bytes(1000, static_cast<char>(split));
        ASSERT_TRUE(f.Write(rec.data(), 1000));
        uint32_t len = 0;
        char* p = f.Read(len);
        ASSERT_NE(p, nullptr) << split;
        ASSERT_EQ(len, 1000u);
        EXPECT_EQ(std::string(p, len), rec);
        EXPECT_EQ(p, buf.data() + (4 - split));
    }
}

TEST(Fifo, RecordAfterRawBytesWrappedPastTheLastFreeCheckIsRefused) {
    // Raw bytes move the writer around the end without a record in between; a record that fits
    // the room seen at the last record but not the room left must be refused, not overwrite.
    const uint32_t size = 2100, max = 1000, cap = size - max - 4;  // 1096
    std::vector<char> buf(size);
    SFifo f;
    ASSERT_TRUE(f.Init(buf.data(), size, max));
    std::string first = Bytes(10, 1);
    ASSERT_TRUE(f.Write(first.data(), 10));
    uint32_t len = 0;
    ASSERT_NE(f.Read(len), nullptr);
    std::string chunk(max, 'p');
    ASSERT_TRUE(f.WriteData(chunk.data(), cap - 100 - 14));
    ASSERT_NE(f.ReadData(cap - 100 - 14), nullptr);
    ASSERT_EQ(f.ReadData(1), nullptr);
    std::string unread = Bytes(200, 5);
    ASSERT_TRUE(f.WriteData(unread.data(), 200));  // the writer is now at 100, the reader at 996
    std::string rec = Bytes(946, 7);
    EXPECT_FALSE(f.Write(rec.data(), 946));
    EXPECT_TRUE(f.Write(rec.data(), 891));
    char* p = f.ReadData(200);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, 200), unread);
    p = f.Read(len);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(len, 891u);
    EXPECT_EQ(std::string(p, len), rec.substr(0, 891));
}

TEST_F(FifoOnBuffer, PayloadCrossingTheEndComesFromScratch) {
    MoveTo(kCap - 100);
    std::string rec = Bytes(500, 9);
    ASSERT_TRUE(m_Fifo.Write(rec.data(), 500));
    uint32_t len = 0;
    char* p = m_Fifo.Read(len);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, Scratch());
    EXPECT_EQ(std::string(p, len), rec);
}

TEST_F(FifoOnBuffer, RecordEndingAtTheRingEndIsCopiedAndNextStartsAtBase) {
    MoveTo(kCap - 4 - 200);
    std::string first = Bytes(200, 1);
    std::string second = Bytes(300, 2);
    ASSERT_TRUE(m_Fifo.Write(first.data(), 200));
    ASSERT_TRUE(m_Fifo.Write(second.data(), 300));
    uint32_t len = 0;
    char* p = m_Fifo.Read(len);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, Scratch());
    EXPECT_EQ(std::string(p, len), first);
    p = m_Fifo.Read(len);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, Base() + 4);
    EXPECT_EQ(std::string(p, len), second);
}

TEST_F(FifoOnBuffer, PartialRecordStaysPendingUntilComplete) {
    std::string rec = Bytes(100, 5);
    uint32_t prefix = 100;
    ASSERT_TRUE(m_Fifo.WriteData(&prefix, 4));
    ASSERT_TRUE(m_Fifo.WriteData(rec.data(), 60));
    uint32_t len = 9;
    EXPECT_EQ(m_Fifo.Read(len), nullptr);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(m_Fifo.Read(len), nullptr);
    ASSERT_TRUE(m_Fifo.WriteData(rec.data() + 60, 40));
    char* p = m_Fifo.Read(len);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, len), rec);
    EXPECT_EQ(m_Fifo.Read(len), nullptr);
}

TEST_F(FifoOnBuffer, ZeroLengthRecordIsSkipped) {
    ASSERT_TRUE(m_Fifo.Write(nullptr, 0));
    ASSERT_TRUE(m_Fifo.Write("abc", 3));
    uint32_t len = 5;
    EXPECT_EQ(m_Fifo.Read(len), nullptr);
    EXPECT_EQ(len, 0u);
    char* p = m_Fifo.Read(len);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, len), "abc");
}

TEST_F(FifoOnBuffer, WriteSpaceIsContiguousPart) {
    MoveTo(20000);
    uint32_t len = 0;
    char* p = m_Fifo.GetWriteSpace(len);
    ASSERT_EQ(p, Base() + 20000);
    EXPECT_EQ(len, kCap - 20000);
    // Past the end is refused; landing exactly on the end wraps to base.
    EXPECT_FALSE(m_Fifo.CommitWrite(kCap - 20000 + 1));
    memset(p, 'w', len);
    ASSERT_TRUE(m_Fifo.CommitWrite(len));
    p = m_Fifo.GetWriteSpace(len);
    EXPECT_EQ(p, Base());
    EXPECT_EQ(len, 20000u - 1);

    char* r = m_Fifo.GetReadSpace(len);
    ASSERT_EQ(r, Base() + 20000);
    EXPECT_EQ(len, kCap - 20000);
    EXPECT_FALSE(m_Fifo.CommitRead(len + 1));
    ASSERT_TRUE(m_Fifo.CommitRead(len));
    EXPECT_EQ(m_Fifo.GetReadSpace(len), nullptr);
    EXPECT_EQ(m_Fifo.GetWriteSpace(len), Base());
    EXPECT_EQ(len, kCap - 1);
}

TEST_F(FifoOnBuffer, CommitsCannotOvertakeTheOtherSide) {
    uint32_t len = 0;
    ASSERT_NE(m_Fifo.GetWriteSpace(len), nullptr);
    EXPECT_TRUE(m_Fifo.CommitWrite(100));
    EXPECT_FALSE(m_Fifo.CommitRead(101));
    EXPECT_TRUE(m_Fifo.CommitRead(100));
    // Positions at 100: the end of the ring is reached and wraps to base.
    EXPECT_TRUE(m_Fifo.CommitWrite(kCap - 100));
    // 100 more bytes would make a full ring look empty.
    EXPECT_FALSE(m_Fifo.CommitWrite(100));
    EXPECT_TRUE(m_Fifo.CommitWrite(99));
    EXPECT_FALSE(m_Fifo.CommitWrite(1));
    EXPECT_EQ(m_Fifo.GetDataSize(), kCap - 1);
}

TEST_F(FifoOnBuffer, BlockHandedOutIsReservedAgainstTheWriter) {
    std::string a = Bytes(12284, 1);
    std::string b = Bytes(12284, 2);
    ASSERT_TRUE(m_Fifo.Write(a.data(), 12284));
    ASSERT_TRUE(m_Fifo.Write(b.data(), 12284));
    uint32_t len = 0;
    char* p = m_Fifo.Read(len);
    ASSERT_NE(p, nullptr);
    // The first payload is still held by the reader (only its length prefix was released):
    // the writer gets the untouched free bytes and nothing more.
    uint32_t free = kCap - 1 - 2 * 12288 + 4;
    EXPECT_FALSE(m_Fifo.CanWrite(free + 1));
    std::string fill(free, 'z');
    ASSERT_TRUE(m_Fifo.WriteData(fill.data(), free));
    EXPECT_EQ(std::string(p, len), a);
    // The next read releases it.
    p = m_Fifo.Read(len);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, len), b);
    EXPECT_TRUE(m_Fifo.CanWrite(12288));
}

TEST_F(FifoOnBuffer, ResetEmptiesTheRing) {
    ASSERT_TRUE(m_Fifo.Write("abc", 3));
    uint32_t prefix = 50;
    ASSERT_TRUE(m_Fifo.WriteData(&prefix, 4));
    uint32_t len = 0;
    ASSERT_NE(m_Fifo.Read(len), nullptr);
    EXPECT_EQ(m_Fifo.Read(len), nullptr);  // length 50 now pending
    ASSERT_TRUE(m_Fifo.Reset());
    EXPECT_EQ(m_Fifo.GetDataSize(), 0u);
    ASSERT_TRUE(m_Fifo.Write("xy", 2));
    char* p = m_Fifo.Read(len);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, len), "xy");
}

// Deterministic record contents for the stream tests.
uint32_t NextRandom(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// Mostly small records with an occasional large one, so a million records stay near 100 MB
// of traffic and the test runs in well under a second while still crossing the ring's end
// at every offset and exercising the largest records.
uint32_t RecordLength(uint32_t& s) {
    uint32_t r = NextRandom(s);
    if ((r & 127) == 0) return 1 + (r >> 8) % 12284;
    return 1 + (r >> 8) % 128;
}

void FillRecord(uint32_t seq, char* out, uint32_t len) {
    uint32_t s = seq * 2654435761u + 1;
    for (uint32_t i = 0; i < len; ++i) out[i] = static_cast<char>(NextRandom(s) >> 24);
}

uint32_t Checksum(const char* p, uint32_t len) {
    uint32_t h = 2166136261u;
    for (uint32_t i = 0; i < len; ++i) h = (h ^ static_cast<uint8_t>(p[i])) * 16777619u;
    return h;
}

// The reader stops at the first bad record and tells the writer to stop as well, so a broken
// ring fails at once with the record's number instead of waiting for the writer.
TEST(FifoThreads, MillionChecksummedRecordsArriveInOrder) {
    constexpr uint32_t kRecords = 1000000;
    SFifo f;
    ASSERT_TRUE(f.Create(kSize, kMax));
    std::atomic<bool> stop{false};
    std::atomic<bool> writerDone{false};
    std::thread writer([&f, &stop, &writerDone] {
        std::vector<char> rec(12284 + 4);
        uint32_t lenSeed = 12345;
        for (uint32_t seq = 0; seq < kRecords && !stop.load(std::memory_order_acquire); ++seq) {
            uint32_t len = RecordLength(lenSeed);
            // Payload: the checksum of the body, then the body.
            uint32_t bodyLen = len > 4 ? len - 4 : 0;
            FillRecord(seq, rec.data() + 4, bodyLen);
            uint32_t sum = Checksum(rec.data() + 4, bodyLen) ^ seq;
            memcpy(rec.data(), &sum, 4);
            while (!f.Write(rec.data(), len)) {
                if (stop.load(std::memory_order_acquire)) break;
                std::this_thread::yield();
            }
        }
        writerDone.store(true, std::memory_order_release);
    });
    uint32_t lenSeed = 12345;
    int64_t badSeq = -1;
    uint32_t seq = 0;
    while (seq < kRecords) {
        uint32_t len = 0;
        // Read after looking at the flag: a writer that ended early has nothing more to come.
        const bool done = writerDone.load(std::memory_order_acquire);
        char* p = f.Read(len);
        if (!p) {
            if (done) break;
            std::this_thread::yield();
            continue;
        }
        uint32_t expectLen = RecordLength(lenSeed);
        bool good;
        if (len != expectLen) {
            good = false;
        } else if (len >= 4) {
            uint32_t sum;
            memcpy(&sum, p, 4);
            good = sum == (Checksum(p + 4, len - 4) ^ seq);
        } else {
            // Too short for a checksum: the bytes are the low bytes of the sum of an empty body.
            uint32_t sum = Checksum(p, 0) ^ seq;
            good = memcmp(p, &sum, len) == 0;
        }
        if (!good) {
            badSeq = seq;
            break;
        }
        ++seq;
    }
    stop.store(true, std::memory_order_release);
    writer.join();
    EXPECT_EQ(badSeq, -1) << "record " << badSeq << " arrived damaged or out of order";
    EXPECT_EQ(seq, kRecords) << "the stream ended after " << seq << " records";
    if (badSeq < 0) {
        uint32_t len = 0;
        EXPECT_EQ(f.Read(len), nullptr);
    }
}

TEST(FifoThreads, RawByteStreamThroughCommitPairs) {
    constexpr uint32_t kBytes = 16u << 20;
    SFifo f;
    ASSERT_TRUE(f.Create(kSize, kMax));
    std::atomic<bool> stop{false};
    std::atomic<bool> writerDone{false};
    std::atomic<bool> commitFailed{false};
    std::thread writer([&] {
        uint32_t sent = 0;
        while (sent < kBytes && !stop.load(std::memory_order_acquire)) {
            uint32_t len = 0;
            char* p = f.GetWriteSpace(len);
            if (!p) {
                std::this_thread::yield();
                continue;
            }
            if (len > kBytes - sent) len = kBytes - sent;
            for (uint32_t i = 0; i < len; ++i) p[i] = static_cast<char>((sent + i) * 31 >> 3);
            if (!f.CommitWrite(len)) {
                commitFailed.store(true, std::memory_order_release);
                break;
            }
            sent += len;
        }
        writerDone.store(true, std::memory_order_release);
    });
    uint32_t got = 0;
    int64_t badByte = -1;
    bool readCommitFailed = false;
    while (got < kBytes && badByte < 0) {
        uint32_t len = 0;
        const bool done = writerDone.load(std::memory_order_acquire);
        char* p = f.GetReadSpace(len);
        if (!p) {
            if (done) break;
            std::this_thread::yield();
            continue;
        }
        for (uint32_t i = 0; i < len; ++i) {
            if (p[i] != static_cast<char>((got + i) * 31 >> 3)) {
                badByte = static_cast<int64_t>(got) + i;
                break;
            }
        }
        if (badByte >= 0) break;
        if (!f.CommitRead(len)) {
            readCommitFailed = true;
            break;
        }
        got += len;
    }
    stop.store(true, std::memory_order_release);
    writer.join();
    EXPECT_EQ(badByte, -1) << "byte " << badByte << " of the stream is wrong";
    EXPECT_FALSE(commitFailed.load());
    EXPECT_FALSE(readCommitFailed);
    EXPECT_EQ(got, kBytes);
}

}  // namespace
