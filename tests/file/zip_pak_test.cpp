// Zip pak reader: central directory parsing, lookups by normalised name, stored and deflated reads.
#include <gtest/gtest.h>

#include <random>

#include "file/zip_pak.h"
#include "tests/file/zip_writer.h"
#include "tests/support/temp_dir.h"

using znvtest::BuildZip;
using znvtest::TempDir;
using znvtest::TestBytes;
using znvtest::ZipEntry;

namespace {

// Writes a built, forged or damaged zip to a temporary file, opens it as an archive and checks the
// entries, their bytes or the error code. OpenZip overwrites the archive pointer without closing
// the old archive, so a test that reopens after a success must close first; TearDown closes
// whatever is left. Entries are opened from the archive by normalised name, drained or sought, and
// closed by the test before the archive goes. Failures show at two stages: a broken directory
// refuses the whole archive, a broken entry only its own opening or reading.
struct ZipFixture : ::testing::Test {
    TempDir dir;
    std::string path;
    // Null before the first open and after a failed one; the tests pass it to Close in that state
    // too.
    SZipArchive* zip = nullptr;

    SZipArchive* OpenZip(const std::string& bytes, int* err = nullptr)
    {
        path = dir / "test.spk";
        znvtest::WriteFile(path, bytes);
        zip = SZipArchive::Open(path.c_str(), err);
        return zip;
    }
    // Runs even when an ASSERT leaves the test early, so the archive is closed on that path as
    // well.
    void TearDown() override { SZipArchive::Close(zip); }

    // Reads until Read stops returning a positive count. With 777-byte reads, 100000 bytes need at
    // least 129 calls, so the entry must keep its position between them.
    static std::string ReadAllOf(SZipEntryFile* e)
    {
        std::string out;
        char buf[777];
        int n;
        while ((n = e->Read(buf, sizeof(buf))) > 0)
            out.append(buf, static_cast<size_t>(n));
        // Zero means the end of the entry and a negative count an error; without this check a read
        // that broke off would pass as a short entry.
        EXPECT_EQ(n, 0);
        return out;
    }
};

TEST_F(ZipFixture, StoredAndDeflatedEntriesReadByteExact)
{
    const std::string data = TestBytes(100000);
    // Method 8 is deflate and 0 is stored. The first name has capitals and a backslash, and is
    // found below as "ui/layout.xml" because the reader normalises names when it indexes them.
    ASSERT_NE(OpenZip(BuildZip({{"UI\\Layout.XML", data, 8}, {"plain.txt", data, 0}})), nullptr);
    EXPECT_EQ(zip->EntryCount(), 2u);
    for (const char* name : {"ui/layout.xml", "plain.txt"}) {
        SZipEntryFile* e = zip->OpenEntry(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->GetSize(), data.size());
        EXPECT_EQ(ReadAllOf(e), data) << name;
        SZipEntryFile::Close(e);
    }
    EXPECT_FALSE(zip->HasEntry("UI\\Layout.XML"));  // callers pass normalised paths
    EXPECT_TRUE(zip->HasEntry("ui/layout.xml"));
}

TEST_F(ZipFixture, SeeksInBothDirections)
{
    const std::string data = TestBytes(200000, 7);
    ASSERT_NE(OpenZip(BuildZip({{"d.bin", data, 8}, {"s.bin", data, 0}})), nullptr);
    for (const char* name : {"d.bin", "s.bin"}) {
        SZipEntryFile* e = zip->OpenEntry(name);
        ASSERT_NE(e, nullptr);
        char buf[5000];
        // The second argument works as in fseek: 0 counts from the start, 1 from the current
        // position, 2 from the end. After this seek and 5000 bytes the position is 155000, so
        // going back 100000 gives 55000.
        ASSERT_EQ(e->Seek(150000, 0), 150000);
        ASSERT_EQ(e->Read(buf, sizeof(buf)), 5000);
        EXPECT_EQ(std::string(buf, 5000), data.substr(150000, 5000)) << name;
        // Backward: a deflated entry restarts from the beginning.
        ASSERT_EQ(e->Seek(-100000, 1), 55000);
        ASSERT_EQ(e->Read(buf, sizeof(buf)), 5000);
        EXPECT_EQ(std::string(buf, 5000), data.substr(55000, 5000)) << name;
        EXPECT_EQ(e->Seek(-10, 2), 199990);
        EXPECT_EQ(e->Read(buf, sizeof(buf)), 10);
        EXPECT_EQ(e->Read(buf, sizeof(buf)), 0);
        EXPECT_EQ(e->Seek(1, 2), -1);    // past the end
        EXPECT_EQ(e->Seek(-1, 0), -1);   // before the start
        EXPECT_EQ(e->Seek(0, 7), -1);    // unknown whence
        // The failed seeks above must leave the entry usable: after a rewind the whole content
        // reads back correctly.
        EXPECT_EQ(e->Rewind(), 0);
        EXPECT_EQ(ReadAllOf(e), data);
        SZipEntryFile::Close(e);
    }
}

TEST_F(ZipFixture, EmptyEntryUnsupportedMethodAndDuplicates)
{
    // "Dup.txt" and "./dup.TXT" normalise to the same name, "dup.txt". Method 12 is one the reader
    // does not unpack.
    ASSERT_NE(OpenZip(BuildZip({{"empty", "", 0},
                                {"b.bz2", "xxxx", 12},
                                {"Dup.txt", "first", 0},
                                {"./dup.TXT", "second", 0}})),
              nullptr);
    SZipEntryFile* e = zip->OpenEntry("empty");
    ASSERT_NE(e, nullptr);
    char buf[8];
    EXPECT_EQ(e->Read(buf, sizeof(buf)), 0);
    SZipEntryFile::Close(e);

    int err = 0;
    // An entry is indexed whatever its method; the method is judged only when it is opened.
    EXPECT_TRUE(zip->HasEntry("b.bz2"));
    EXPECT_EQ(zip->OpenEntry("b.bz2", &err), nullptr);
    EXPECT_EQ(err, SZIP_UNSUPPORTED_COMPRESSION);
    EXPECT_EQ(zip->OpenEntry("missing", &err), nullptr);
    EXPECT_EQ(err, SZIP_NO_ENTRY);

    e = zip->OpenEntry("dup.txt");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ReadAllOf(e), "second");  // the later directory entry wins
    SZipEntryFile::Close(e);
}

TEST_F(ZipFixture, LargestCommentOpens)
{
    // 65535 is the largest length the 16-bit comment field can hold. The 22-byte end record then
    // starts 65557 bytes before the end of the file, and the backward search has to reach that
    // far.
    ASSERT_NE(OpenZip(BuildZip({{"a", "abc", 0}}, std::string(65535, 'c'))), nullptr);
    EXPECT_TRUE(zip->HasEntry("a"));
}

TEST_F(ZipFixture, EndRecordTooFarFromTheEndIsNotFound)
{
    // Trailing bytes after the record push it more than 67584 bytes from the end.
    int err = 0;
    EXPECT_EQ(OpenZip(BuildZip({{"a", "abc", 0}}) + std::string(67600, 'x'), &err), nullptr);
    EXPECT_EQ(err, SZIP_DIR_END_MISSING);
}

TEST_F(ZipFixture, MalformedFilesAreRefused)
{
    struct Case {
        const char* what;
        std::string bytes;
        int err;
    };
    std::string badDir = BuildZip({{"a", "abc", 0}});
    // The end record closes with a four-byte little-endian directory offset and a two-byte comment
    // length, so the third byte from the end is the offset's highest. Setting it to 0x7F gives an
    // offset of at least 2130706432.
    badDir[badDir.size() - 3] = 0x7F;  // directory offset far past the file
    // 21 bytes is one less than the smallest end record; 5000 bytes is long enough but contains no
    // record signature.
    const Case cases[] = {
        {"too short", std::string(21, 'P'), SZIP_TOO_SHORT},
        {"no end record", std::string(5000, 'z'), SZIP_DIR_END_MISSING},
        {"directory outside the file", badDir, SZIP_DIR_SIZE},
    };
    for (const Case& c : cases) {
        int err = 0;
        EXPECT_EQ(OpenZip(c.bytes, &err), nullptr) << c.what;
        EXPECT_EQ(err, c.err) << c.what;
    }
    int err = 0;
    EXPECT_EQ(SZipArchive::Open((dir / "absent").c_str(), &err), nullptr);
    EXPECT_EQ(err, SZIP_CANNOT_OPEN);
}

TEST_F(ZipFixture, ForgedNameLengthEndsTheTableWithoutOverflow)
{
    // The entry before the forged length stays usable; the one whose name would run past the table
    // is dropped, leaving a count of 1.
    ASSERT_NE(OpenZip(BuildZip({{"good", "g", 0}, {"bad", "b", 0}}, "", 65535)), nullptr);
    EXPECT_TRUE(zip->HasEntry("good"));
    EXPECT_EQ(zip->EntryCount(), 1u);
}

TEST_F(ZipFixture, CorruptLocalHeaderFailsTheEntryOnly)
{
    std::string bytes = BuildZip({{"a", "abc", 0}, {"b", "def", 0}});
    bytes[0] = 'X';  // the first local header's signature
    // The archive still opens because the index comes from the central directory; the local header
    // is checked only when its entry is opened.
    ASSERT_NE(OpenZip(bytes), nullptr);
    int err = 0;
    EXPECT_EQ(zip->OpenEntry("a", &err), nullptr);
    EXPECT_EQ(err, SZIP_CORRUPTED);
    SZipEntryFile* e = zip->OpenEntry("b");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ReadAllOf(e), "def");
    SZipEntryFile::Close(e);
}

TEST_F(ZipFixture, TruncatedDeflateDataIsAnError)
{
    const std::string data = TestBytes(50000, 3);
    std::string bytes = BuildZip({{"d", data, 8}});
    ASSERT_NE(OpenZip(bytes), nullptr);
    // The intact pak opened, so the archive must be closed before OpenZip overwrites the pointer.
    SZipArchive::Close(zip);
    zip = nullptr;
    // Corrupt the compressed stream in the middle.
    for (size_t i = 40; i < 400; ++i)
        bytes[i] = static_cast<char>(0xFF);
    // The damage starts past the 30-byte local header and the one-character name, so the archive
    // and the entry both still open and only reading fails.
    ASSERT_NE(OpenZip(bytes), nullptr);
    SZipEntryFile* e = zip->OpenEntry("d");
    ASSERT_NE(e, nullptr);
    char buf[4096];
    int n;
    while ((n = e->Read(buf, sizeof(buf))) > 0) {
    }
    // The loop ends on zero or below, and only -1 shows that the broken stream was reported
    // instead of passing as a normal end.
    EXPECT_EQ(n, -1);
    SZipEntryFile::Close(e);
}

// Random damage to a valid pak: every open and read ends cleanly (run under AddressSanitizer),
// and every entry that still opens keeps its bytes inside the archive and hands out no more than
// its size.
TEST_F(ZipFixture, SeededRandomDamageNeverCrashes)
{
    const std::string good = BuildZip({{"a/one.txt", TestBytes(3000, 1), 8},
                                       {"b/two.txt", TestBytes(2000, 2), 0},
                                       {"c/three.txt", TestBytes(500, 3), 8}},
                                      "comment");
    // A fixed seed makes every round repeatable, so the round number in the trace is enough to
    // find a failure again.
    std::mt19937 rng(12345);
    for (int round = 0; round < 300; ++round) {
        std::string bytes = good;
        const int hits = 1 + static_cast<int>(rng() % 8);
        for (int i = 0; i < hits; ++i)
            bytes[rng() % bytes.size()] = static_cast<char>(rng());
        // About one round in four is also cut to a random length, possibly to zero bytes.
        if (rng() % 4 == 0)
            bytes.resize(rng() % bytes.size());
        SZipArchive::Close(zip);
        zip = nullptr;
        // Refusing a damaged file is a valid outcome; the checks below apply to archives that
        // still open.
        if (OpenZip(bytes) == nullptr)
            continue;
        SCOPED_TRACE(round);
        // Every indexed entry had a whole central header in the archive.
        EXPECT_LE(zip->EntryCount() * 46, bytes.size());
        for (const char* name : {"a/one.txt", "b/two.txt", "c/three.txt"}) {
            SZipEntryFile* e = zip->OpenEntry(name);
            if (e == nullptr)
                continue;
            EXPECT_GE(e->GetDataOffset(), 0);
            EXPECT_LE(e->GetDataOffset() + static_cast<long long>(e->GetCompressedSize()),
                      static_cast<long long>(bytes.size()))
                << name;
            if (e->GetMethod() == 0) {
                EXPECT_LE(e->GetSize(), e->GetCompressedSize()) << name;
            }
            char buf[1024];
            // The guard bounds the loop, so a Read that never reached the end could not hang the
            // test.
            int guard = 0, n = 0;
            unsigned long long total = 0;
            while ((n = e->Read(buf, sizeof(buf))) > 0 && ++guard < 10000)
                total += static_cast<unsigned>(n);
            EXPECT_LE(total, e->GetSize()) << name;
            // The seek may fail on a damaged entry, so its result is not checked; only the
            // position must stay within the size.
            e->Seek(10, 0);
            EXPECT_LE(e->Tell(), static_cast<long long>(e->GetSize())) << name;
            SZipEntryFile::Close(e);
        }
    }
}

}  // namespace

// Readers allocate an entry's claimed size before reading it: a claim the pak cannot hold is refused
// when the entry is opened.
TEST_F(ZipFixture, ClaimsThePakCannotHoldAreRefused)
{
    const std::string ten = "0123456789";
    // Only its length is used: it packs the same bytes as the deflated entries below, giving their
    // true compressed size.
    const std::string packed = znvtest::RawDeflate(TestBytes(5000, 4));
    const uint32_t gib = 1u << 30;
    // The two sizes are forged into the central directory and opens tells whether the entry must
    // be accepted. Deflate can expand data at most about 1032 times, so a claim one byte above
    // that ratio cannot be true.
    struct Case {
        const char* name;
        std::vector<ZipEntry> entries;
        uint32_t csize, usize;
        bool opens;
    } cases[] = {
        {"stored, size claimed", {{"e", ten, 0}}, 10, gib, false},
        {"stored, both claimed", {{"e", ten, 0}}, gib, gib, false},
        {"stored, past the end of the pak", {{"e", ten, 0}}, 200, 200, false},
        {"stored, honest", {{"e", ten, 0}}, 10, 10, true},
        {"deflated, beyond any ratio", {{"e", TestBytes(5000, 4), 8}}, static_cast<uint32_t>(packed.size()),
         static_cast<uint32_t>(packed.size() * 1032 + 1), false},
        {"deflated, data past the end", {{"e", TestBytes(5000, 4), 8}}, gib, 5000, false},
        {"deflated, honest", {{"e", TestBytes(5000, 4), 8}}, static_cast<uint32_t>(packed.size()), 5000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SZipArchive::Close(zip);
        // Opening the archive must succeed even with forged sizes; the claim is judged in
        // OpenEntry.
        ASSERT_NE(OpenZip(znvtest::ForgeClaims(BuildZip(c.entries), c.csize, c.usize)), nullptr);
        int err = 0;
        SZipEntryFile* e = zip->OpenEntry("e", &err);
        EXPECT_EQ(e != nullptr, c.opens);
        if (e != nullptr) {
            EXPECT_EQ(ReadAllOf(e), c.entries[0].data);
            SZipEntryFile::Close(e);
        } else {
            EXPECT_EQ(err, SZIP_CORRUPTED);
        }
    }
}
