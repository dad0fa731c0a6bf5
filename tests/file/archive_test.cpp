// Binary archives: the byte encoding, file round trips and the bounds of memory archives.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "file/archive.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace {

// Writes values through a storing SGFileArchive, then checks the bytes on disk or reads them back
// through SGFileArchive and SGMemArchive. Writers mostly sit in inner blocks, because the target
// file gets its new content when the archive is closed or destroyed, so a check placed earlier
// would still see the old file. Reads must follow the order of the writes, since the encoding
// carries no type marks. The fixture gives each test its own temporary folder.
struct ArchiveTest : ::testing::Test {
    znvtest::TempDir dir;
};

TEST_F(ArchiveTest, IntThenTextEncoding)
{
    const std::string path = dir / "a.bin";
    {
        // No Close is called here; leaving the block destroys the archive, and that puts the file
        // in place for the check below.
        SGFileArchive out(true);
        ASSERT_TRUE(out.Open(path.c_str()));
        EXPECT_TRUE(out.IsStoring());
        // The int takes four bytes, low byte first. The text is a four-byte length, 3, and its
        // characters without a terminator, so 4 + 4 + 3 = 11 bytes.
        out << 1 << "abc";
    }
    // The length is passed because the literal holds zero bytes. The literal is split so that
    // "abc", being hex digits, does not join the last escape.
    EXPECT_EQ(znvtest::ReadFile(path), std::string("\x01\x00\x00\x00\x03\x00\x00\x00" "abc", 11));
}

// A storing archive replaces the file only when it is closed whole: until then, and after a
// write that failed (a full disk), the old file stays as it was.
TEST_F(ArchiveTest, StoringReplacesTheOldFileOnlyWhenWrittenWhole)
{
    const std::string path = dir / "kept.bin";
    znvtest::WriteFile(path, "old");
    {
        SGFileArchive out(true);
        ASSERT_TRUE(out.Open(path.c_str()));
        out << 7;
        // Tell already counts the four bytes of the int while the path still reads as the old
        // file.
        EXPECT_EQ(out.Tell(), 4u);
        EXPECT_EQ(znvtest::ReadFile(path), "old");
    }
    EXPECT_EQ(znvtest::ReadFile(path), std::string("\x07\x00\x00\x00", 4));
    {
        // The limit object lives to the end of the block, so both the write and the Close run
        // under it. 4096 bytes cannot fit in 1024, hence the short count from Write.
        znvtest::FileSizeLimit full(1024);
        SGFileArchive out(true);
        ASSERT_TRUE(out.Open(path.c_str()));
        const std::string big(4096, 'x');
        EXPECT_LT(out.Write(big.data(), static_cast<unsigned int>(big.size())), big.size());
        out.Close();
    }
    EXPECT_EQ(znvtest::ReadFile(path), std::string("\x07\x00\x00\x00", 4));
    // The failed replacement left no temporary file beside it.
    int entries = 0;
    // Names starting with a dot, "." and ".." among them, are not counted, which leaves kept.bin
    // as the one entry. If the folder cannot be opened the count stays 0 and the check fails.
    if (DIR* d = opendir(dir.path().c_str())) {
        while (dirent* e = readdir(d))
            entries += e->d_name[0] != '.' ? 1 : 0;
        closedir(d);
    }
    EXPECT_EQ(entries, 1);
}

// Commit tells the writer whether its file is in place; the old file stays when it is not.
TEST_F(ArchiveTest, CommitTellsWhetherTheFileWasWritten)
{
    enum Kind { kWhole, kFullDisk, kFolderInTheWay, kLoading };
    // A loading archive has nothing to put in place, so its Commit answers true and the file stays
    // as it was.
    const struct {
        Kind kind;
        bool committed;
    } cases[] = {{kWhole, true}, {kFullDisk, false}, {kFolderInTheWay, false}, {kLoading, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        const std::string path = dir / ("commit" + std::to_string(static_cast<int>(c.kind)));
        // A folder at the target path does not stop Open from succeeding; the failure shows at
        // Commit.
        if (c.kind == kFolderInTheWay)
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        else
            znvtest::WriteFile(path, "old");
        SGFileArchive archive(c.kind != kLoading);
        ASSERT_TRUE(archive.Open(path.c_str()));
        if (c.kind == kFullDisk) {
            // The limit object is gone before Commit runs, so Commit still has to report the short
            // write made here.
            znvtest::FileSizeLimit full(1024);
            const std::string big(4096, 'x');
            EXPECT_LT(archive.Write(big.data(), static_cast<unsigned int>(big.size())), big.size());
        } else if (c.kind != kLoading) {
            archive << 7;
        }
        EXPECT_EQ(archive.Commit(), c.committed);
        if (c.kind == kWhole) {
            EXPECT_EQ(znvtest::ReadFile(path), std::string("\x07\x00\x00\x00", 4));
        } else if (c.kind != kFolderInTheWay) {
            EXPECT_EQ(znvtest::ReadFile(path), "old");
        }
        // Closed once: a later Close finds nothing to do.
        archive.Close();
    }
}

TEST_F(ArchiveTest, EveryValueRoundTrips)
{
    const std::string path = dir / "sub/all.bin";
    {
        SGFileArchive out(true);
        ASSERT_TRUE(out.Open(path.c_str()));
        // The values need the full range of their types: 200 does not fit a signed char, 60000 a
        // short, 4000000000 an int, and -6000000000 needs more than 32 bits. A wrong width or sign
        // on either side changes the value read back.
        out << static_cast<char>(-2) << static_cast<unsigned char>(200) << static_cast<short>(-300)
            << static_cast<unsigned short>(60000) << -5 << 4000000000u << -6000000000ll << 18000000000000000000ull
            << 1.5f << std::string("text") << "c-text";
        const char raw[3] = {'x', 'y', 'z'};
        out << SOBin{raw, 3};
    }
    // The first pass reads through the file archive and the second through the memory archive,
    // with the same expectations for both.
    for (int pass = 0; pass < 2; ++pass) {
        SGFileArchive fileIn;
        SGMemArchive memIn;
        SArchive* in = pass == 0 ? static_cast<SArchive*>(&fileIn) : static_cast<SArchive*>(&memIn);
        ASSERT_TRUE(pass == 0 ? fileIn.Open(path.c_str()) : memIn.Open(path.c_str()));
        EXPECT_FALSE(in->IsStoring());
        char c; unsigned char uc; short s; unsigned short us; int i; unsigned int ui;
        long long ll; unsigned long long ull; float f; std::string str;
        char buf[SInput::kMaxText];
        char raw[3];
        *in >> c >> uc >> s >> us >> i >> ui >> ll >> ull >> f >> str >> buf >> SOBin{raw, 3};
        EXPECT_EQ(c, -2);
        EXPECT_EQ(uc, 200);
        EXPECT_EQ(s, -300);
        EXPECT_EQ(us, 60000);
        EXPECT_EQ(i, -5);
        EXPECT_EQ(ui, 4000000000u);
        EXPECT_EQ(ll, -6000000000ll);
        EXPECT_EQ(ull, 18000000000000000000ull);
        EXPECT_EQ(f, 1.5f);
        EXPECT_EQ(str, "text");
        EXPECT_STREQ(buf, "c-text");
        EXPECT_EQ(std::string(raw, 3), "xyz");
        // Being at the end here proves that the reads took exactly as many bytes as the writes
        // produced.
        EXPECT_TRUE(in->Eof());
        EXPECT_EQ(in->Tell(), in->Size());
        // At the end of the data the line calls return 0, and Seek can still go back to the start.
        EXPECT_EQ(in->SkipLine(), 0);
        EXPECT_EQ(in->ReadLine(buf, 10), 0);
        EXPECT_TRUE(in->Seek(0));
        EXPECT_EQ(in->Tell(), 0u);
        EXPECT_TRUE(in->Skip(1));
        EXPECT_EQ(in->Tell(), 1u);
    }
}

TEST_F(ArchiveTest, MemoryArchiveBounds)
{
    const char bytes[] = {1, 0, 0, 0, 2, 0};
    SGMemArchive in(bytes, sizeof(bytes), 7);
    EXPECT_EQ(in.Version(), 7);
    EXPECT_EQ(in.Size(), 6u);
    EXPECT_FALSE(in.Seek(7));  // past the end: refused, position kept
    EXPECT_EQ(in.Tell(), 0u);
    EXPECT_TRUE(in.Seek(6));
    EXPECT_TRUE(in.Eof());
    in.Seek(2);
    // Skip past the end stops at the end, 6, whereas Seek past the end leaves the position alone.
    in.Skip(100);
    EXPECT_EQ(in.Tell(), 6u);
    in.Seek(4);
    // The filler makes untouched bytes visible. Bytes 4 and 5 of the data, 2 and 0, land in the
    // low half, and the high half keeps 0x7F7F.
    int v = 0x7F7F7F7F;
    in >> v;  // only two bytes left: the value keeps what did not arrive
    EXPECT_EQ(v, 0x7F7F0002);
    EXPECT_EQ(in.Read(reinterpret_cast<char*>(&v), 4), 0u);
    // Write takes nothing on a memory archive, while ToDevice reports the byte as taken; the size
    // stays 6 after both.
    EXPECT_EQ(in.Write("x", 1), 0u);
    EXPECT_EQ(in.ToDevice("x", 1), 1u);
    EXPECT_EQ(in.Size(), 6u);
    in.Close();
    EXPECT_EQ(in.Size(), 0u);
    EXPECT_EQ(in.Version(), 0);
    EXPECT_EQ(bytes[0], 1);  // borrowed bytes are not freed
}

TEST_F(ArchiveTest, OverlongTextsAreRefused)
{
    std::string data;
    // A length equal to kMaxText is already refused, so a text that fits a buffer of that size
    // leaves room for its terminator.
    const uint32_t len = SInput::kMaxText;
    data.append(reinterpret_cast<const char*>(&len), 4);
    data += std::string(len, 'q');
    SGMemArchive in(data.data(), static_cast<unsigned int>(data.size()));
    std::string s = "unchanged";
    in >> s;
    EXPECT_EQ(s, "unchanged");
    EXPECT_EQ(in.Tell(), 4u);  // only the length was consumed
    in.Seek(0);
    char buf[SInput::kMaxText];
    // The filler holds no terminator, so the empty result below appears only if the refused read
    // itself ends the buffer at its first byte.
    memset(buf, 'z', sizeof(buf));
    in >> buf;
    EXPECT_STREQ(buf, "");

    // A text cut by the end of the archive stops at what arrived.
    const char shortText[] = {5, 0, 0, 0, 'a', 'b'};
    // The length claims 5 characters but two follow it.
    SGMemArchive cut(shortText, sizeof(shortText));
    cut >> buf;
    EXPECT_STREQ(buf, "ab");
}

TEST_F(ArchiveTest, MemoryArchiveReadsWholeFiles)
{
    const std::string path = dir / "whole.bin";
    znvtest::WriteFile(path, "hello");
    SGMemArchive in;
    ASSERT_TRUE(in.Open(path.c_str()));
    EXPECT_EQ(in.Size(), 5u);
    // The byte just past the content is zero, so text data can be used as a C string although Size
    // does not count that byte.
    EXPECT_EQ(in.Data()[5], 0);
    EXPECT_FALSE(in.Open((dir / "missing").c_str()));
    SGFileArchive f;
    EXPECT_FALSE(f.Open((dir / "missing").c_str()));
}

}  // namespace
