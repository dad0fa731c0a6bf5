// SFile over the update store, the paks and the disk, with the pak manager deciding the order.
#include <gtest/gtest.h>

#include <string>

#include "file/pak_manager.h"
#include "file/sfile.h"
#include "tests/file/pak_fixture.h"
#include "tests/file/zip_writer.h"
#include "tests/support/temp_dir.h"

using znvtest::BuildZip;
using znvtest::TestBytes;
using znvtest::WriteFile;

namespace {

// A data root in a temporary folder made the working folder, with a pak list, one pak and the
// manager published for the test's duration.
struct DataRoot : znvtest::PakRootTest {
    // Writes the pak list and starts the manager on it; the tests put common.spk in place before
    // calling this. localFirst goes under [Local], where 1 lets disk files win over the paks and 0
    // puts the paks first.
    void StartManager(int localFirst = 0)
    {
        Start("[PakDir]\npaks\n[PakUpdateNamePerfix]\npatch\n[AutoDownload]\n\n[AutoDownloadDir]\n\n"
              "[Paks]\ncommon.spk\n\n[Local]\n" + std::to_string(localFirst) + "\n[OnlyInPak]\n");
    }
    // Reads from the current position to the end in steps of up to 1000 bytes, so 70000 bytes take
    // at least 70 reads. The loop ends at the first Read that returns false, and that call must
    // also set the count to 0.
    static std::string Slurp(SFile& f)
    {
        std::string out;
        char buf[1000];
        uint32_t n = 0;
        while (f.Read(buf, sizeof(buf), &n))
            out.append(buf, n);
        EXPECT_EQ(n, 0u);
        return out;
    }
    // Builds a store file: the content, then a 32-byte trailer of magic (4), filler (16), content
    // length (4) and filler (8). lengthDelta falsifies only the recorded length: "content" with +1
    // records 8 for 7 bytes.
    static std::string StoreFile(const std::string& content, int lengthDelta = 0, uint32_t magic = 0x4D53504B)
    {
        std::string s = content;
        znvtest::PutLe32(s, magic);
        s += std::string(16, '\x11');
        znvtest::PutLe32(s, static_cast<uint32_t>(static_cast<int>(content.size()) + lengthDelta));
        s += std::string(8, '\x22');
        return s;
    }
};

TEST_F(DataRoot, StoreFileNames)
{
    char name[300];
    // A leading "./" changes neither the folder nor the key, so this path and the next give the
    // same name.
    ASSERT_TRUE(SMakeStoreFileName("./settings/graphic/mapcurve.txt", name, sizeof(name)));
    EXPECT_STREQ(name, "settings/3467852254_0_0.ssk");
    ASSERT_TRUE(SMakeStoreFileName("settings/graphic/mapcurve.txt", name, sizeof(name)));
    EXPECT_STREQ(name, "settings/3467852254_0_0.ssk");
    // The folder keeps the caller's letter case; the key is taken over the lower-case path.
    ASSERT_TRUE(SMakeStoreFileName("Settings\\Graphic\\MapCurve.txt", name, sizeof(name)));
    EXPECT_STREQ(name, "Settings/3467852254_0_0.ssk");
    // No folder would mean the file-system root.
    EXPECT_FALSE(SMakeStoreFileName("../x.txt", name, sizeof(name)));
    EXPECT_FALSE(SMakeStoreFileName("/x.txt", name, sizeof(name)));
}

TEST_F(DataRoot, DeflatedPakEntryReadsThroughSFile)
{
    const std::string data = TestBytes(70000, 9);
    // The last field is the zip method: 8 is deflate, 0 is stored and 12 is bzip2, which the
    // reader refuses below. The first name has capitals and a backslash, yet must be found as
    // "ui/layout.xml".
    WriteFile("paks/common.spk", BuildZip({{"UI\\Layout.XML", data, 8}, {"empty.txt", "", 0}, {"x.bz2", "zz", 12}}));
    StartManager();
    SFile f;
    ASSERT_TRUE(f.Open("ui/layout.xml"));
    EXPECT_EQ(f.GetKind(), SFile::kPak);
    EXPECT_EQ(f.GetSize(), data.size());
    EXPECT_EQ(Slurp(f), data);
    EXPECT_TRUE(f.IsEOF());
    // Backward seek restarts the inflate and yields the same bytes.
    EXPECT_EQ(f.Seek(1000, nullptr, 0), 1000u);
    char buf[3000];
    uint32_t n = 0;
    ASSERT_TRUE(f.Read(buf, sizeof(buf), &n));
    // The 3000 bytes read from offset 1000 leave the position at 4000.
    EXPECT_EQ(std::string(buf, n), data.substr(1000, 3000));
    EXPECT_EQ(f.Tell(), 4000u);
    EXPECT_FALSE(f.Write("x", 1, &n));
    f.Close();

    ASSERT_TRUE(f.Open("empty.txt"));
    // An empty entry opens normally, but its first read already reports the end.
    EXPECT_FALSE(f.Read(buf, sizeof(buf), &n));
    EXPECT_EQ(n, 0u);
    f.Close();
    // No disk file has this name either, so the refused entry leaves nothing to fall back on.
    EXPECT_FALSE(f.Open("x.bz2"));
}

TEST_F(DataRoot, StoreFileWinsOverThePak)
{
    WriteFile("paks/common.spk", BuildZip({{"settings/graphic/mapcurve.txt", "from the pak", 0}}));
    const std::string content = "curve data from the store";
    WriteFile("settings/3467852254_0_0.ssk", StoreFile(content));
    StartManager();
    SFile f;
    ASSERT_TRUE(f.Open("./settings/graphic/mapcurve.txt"));
    EXPECT_EQ(f.GetKind(), SFile::kStore);
    // The file on disk has 57 bytes, 25 of content and 32 of trailer; only the 25 count as its
    // size, and a seek to the end stops there too.
    EXPECT_EQ(f.GetSize(), content.size());
    EXPECT_EQ(Slurp(f), content);  // the trailer is never returned
    EXPECT_EQ(f.Seek(0, nullptr, 2), content.size());  // the seek returns the new position
    EXPECT_EQ(f.Tell(), content.size());
    EXPECT_TRUE(f.IsEOF());
    EXPECT_EQ(f.Seek(5, nullptr, 0), 5u);
    uint32_t n = 0;
    char buf[4];
    ASSERT_TRUE(f.Read(buf, sizeof(buf), &n));
    // Offset 5 is the blank after "curve", so the four bytes are " dat".
    EXPECT_EQ(std::string(buf, n), content.substr(5, 4));
    EXPECT_FALSE(f.Write("x", 1, &n));
    EXPECT_TRUE(SPakfileMgr::IsFileExist("settings/graphic/mapcurve.txt"));
}

TEST_F(DataRoot, InvalidStoreFilesAreIgnored)
{
    WriteFile("paks/common.spk", BuildZip({{"settings/graphic/mapcurve.txt", "from the pak", 0}}));
    StartManager();
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"31 bytes", std::string(31, 'K')},
        {"length one too big", StoreFile("content", +1)},
        {"length one too small", StoreFile("content", -1)},
        {"wrong magic", StoreFile("content", 0, 0x12345678)},
    };
    // The manager stays up while the store file is replaced in each round. A rejected store file
    // must not fail the open: the search goes on to the pak.
    for (const auto& c : cases) {
        WriteFile("settings/3467852254_0_0.ssk", c.bytes);
        SFile f;
        ASSERT_TRUE(f.Open("settings/graphic/mapcurve.txt")) << c.what;
        EXPECT_EQ(f.GetKind(), SFile::kPak) << c.what;
        EXPECT_EQ(Slurp(f), "from the pak") << c.what;
    }
}

TEST_F(DataRoot, LocalFirstLetsTheDiskWin)
{
    WriteFile("paks/common.spk", BuildZip({{"data/a.txt", "pak", 0}, {"data/b.txt", "pak b", 0}}));
    WriteFile("data/a.txt", "disk");
    StartManager(1);
    EXPECT_EQ(mgr->IsLocalFirst(), 1u);
    SFile f;
    ASSERT_TRUE(f.Open("data/a.txt"));
    EXPECT_EQ(f.GetKind(), SFile::kPlain);
    EXPECT_EQ(Slurp(f), "disk");
    f.Close();
    // Local first is an order, not a restriction: with no disk copy of b.txt the pak still
    // supplies it.
    ASSERT_TRUE(f.Open("data/b.txt"));
    EXPECT_EQ(f.GetKind(), SFile::kPak);
    f.Close();
    EXPECT_FALSE(f.Open("data/nowhere.txt"));
}

TEST_F(DataRoot, PackFirstUsesTheDiskOnlyAsLastResort)
{
    WriteFile("paks/common.spk", BuildZip({{"data/a.txt", "pak", 0}}));
    WriteFile("data/a.txt", "disk");
    WriteFile("data/only.txt", "only on disk");
    // With 0 the pak's a.txt hides the disk copy, while only.txt, which no pak holds, still opens
    // from the disk.
    StartManager(0);
    SFile f;
    ASSERT_TRUE(f.Open("data/a.txt"));
    EXPECT_EQ(Slurp(f), "pak");
    f.Close();
    ASSERT_TRUE(f.Open("data/only.txt"));
    EXPECT_EQ(f.GetKind(), SFile::kPlain);
    EXPECT_EQ(Slurp(f), "only on disk");
    EXPECT_FALSE(f.Open("data/a.txt"));  // already open
}

TEST_F(DataRoot, ClosedHandleAndPlainFiles)
{
    SFile f;
    // A handle that was never opened answers with kInvalid, end of file or false, and closing it
    // is harmless and returns 0.
    EXPECT_EQ(f.GetSize(), SFile::kInvalid);
    EXPECT_EQ(f.Tell(), SFile::kInvalid);
    EXPECT_EQ(f.Seek(0, nullptr, 0), SFile::kInvalid);
    EXPECT_TRUE(f.IsEOF());
    EXPECT_EQ(f.Close(), 0);
    char c;
    EXPECT_FALSE(f.Read(&c, 1));

    // No manager: plain files only; a 256-character path fails.
    EXPECT_FALSE(f.Open(std::string(256, 'a').c_str()));
    // The missing folders new and sub are created on the way. The second argument decides about an
    // existing file: 0 refuses it and leaves its content alone, 1 empties it.
    ASSERT_TRUE(f.OpenWrite("new/sub/file.bin", 0));
    uint32_t n = 0;
    ASSERT_TRUE(f.Write("hello", 5, &n));
    EXPECT_EQ(n, 5u);
    f.Close();
    EXPECT_FALSE(f.OpenWrite("new/sub/file.bin", 0));  // exists, no overwrite
    EXPECT_EQ(znvtest::ReadFile("new/sub/file.bin"), "hello");
    ASSERT_TRUE(f.Open("new\\sub\\file.bin"));
    int32_t high = 0;
    EXPECT_EQ(f.Seek(0, &high, 2), 5u);
    EXPECT_EQ(high, 0);
    // Starts at 1 so that the 0 expected below proves GetSize wrote the high half.
    uint32_t sizeHigh = 1;
    EXPECT_EQ(f.GetSize(&sizeHigh), 5u);
    EXPECT_EQ(sizeHigh, 0u);
    // The seek to the end is enough to report end of file; no failed read is needed first.
    EXPECT_TRUE(f.IsEOF());
    f.Close();
    ASSERT_TRUE(f.OpenWrite("new/sub/file.bin", 1));
    f.Close();
    EXPECT_EQ(znvtest::ReadFile("new/sub/file.bin"), "");
}

}  // namespace
