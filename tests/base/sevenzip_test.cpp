// Tests of the 7z extraction: folders, names, empty and damaged archives, and hostile entry names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "base/sevenzip.h"
#include "base/sevenzip_header.h"
#include "tests/support/memory_limit.h"
#include "tests/support/seven_zip.h"
#include "tests/support/temp_dir.h"

namespace {

using Strings = std::vector<std::string>;

using Entry = znvtest::SevenZipEntry;
using Kind = znvtest::SevenZipEntry;
using znvtest::Write7z;

// Extracts small archives into a temporary folder and compares the result, the reported names and
// the files on disk. Most archives come from Write7z; Hand7z assembles raw images where a header
// must claim something its data does not hold. The fixture supplies the folder and the target
// path, and the cases range from plain extraction to cut, damaged and misdirected archives. The
// last tests call the UTF-16 conversion and the folder creation directly, without an archive.
bool IsDir(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True also for a dangling link.
bool LinkExists(const std::string& path)
{
    struct stat st;
    // lstat looks at the link itself. stat would follow it and report nothing when its destination
    // is missing.
    return lstat(path.c_str(), &st) == 0;
}

// Gives a test its own temporary folder. The target lies two levels down in it and does not exist
// at first, so "../../x" from there still ends inside the temporary folder, where it can be
// checked.
class SevenZipTest : public ::testing::Test {
protected:
    // Uses one fixed file name, so a second call in the same test writes to the same path as the
    // first.
    std::string Archive(const std::vector<Entry>& entries)
    {
        const std::string path = m_Dir / "test.7z";
        Write7z(path, entries);
        return path;
    }
    // Target folder with the trailing "/" the callers pass.
    std::string Target() const { return m_Dir / "out/dir/"; }
    // The place an entry reaches by climbing two levels from out/dir/, or one level from d/.
    std::string outsideProbe() const { return m_Dir / "x"; }

    znvtest::TempDir m_Dir;
};

TEST_F(SevenZipTest, ListArchiveExtractsBothFilesInOrder)
{
    const std::string path = Archive({{"outerlist.ini", "[Outer]\r\n"}, {"innerlist.ini", "[Inner]\r\n"}});
    Strings names;
    ASSERT_TRUE(SExtract7zArchive(path.c_str(), &names, 1, Target().c_str()));
    EXPECT_EQ(names, (Strings{"outerlist.ini", "innerlist.ini"}));
    EXPECT_EQ(znvtest::ReadFile(Target() + "outerlist.ini"), "[Outer]\r\n");
    EXPECT_EQ(znvtest::ReadFile(Target() + "innerlist.ini"), "[Inner]\r\n");
}

TEST_F(SevenZipTest, NamesAreAppendedToTheCallersList)
{
    const std::string path = Archive({{"one.txt", "1"}});
    Strings names{"earlier"};
    ASSERT_TRUE(SExtract7zArchive(path.c_str(), &names, 1, Target().c_str()));
    EXPECT_EQ(names, (Strings{"earlier", "one.txt"}));
}

TEST_F(SevenZipTest, FullPathsCreateFoldersAndListOnlyFiles)
{
    const std::string big(200000, 'z');
    const std::string path =
        Archive({{"a/", "", Kind::Dir}, {"a/b/", "", Kind::Dir}, {"a/b/c.txt", "deep"}, {"a/big.bin", big},
                 {"empty/", "", Kind::Dir}, {"zero.txt", ""}});
    Strings names;
    ASSERT_TRUE(SExtract7zFiles(path.c_str(), &names, 1, Target().c_str()));
    // Folder entries are created on disk but not reported, while a file of zero length is reported
    // like the others. The names keep the archive's order.
    EXPECT_EQ(names, (Strings{"a/b/c.txt", "a/big.bin", "zero.txt"}));
    EXPECT_TRUE(IsDir(Target() + "a/b"));
    EXPECT_TRUE(IsDir(Target() + "empty"));
    EXPECT_EQ(znvtest::ReadFile(Target() + "a/b/c.txt"), "deep");
    EXPECT_EQ(znvtest::ReadFile(Target() + "a/big.bin"), big);
    EXPECT_TRUE(znvtest::FileExists(Target() + "zero.txt"));
    EXPECT_EQ(znvtest::ReadFile(Target() + "zero.txt"), "");
    // No file with the suffix ".~7z" may be left beside the finished one.
    EXPECT_FALSE(znvtest::FileExists(Target() + "a/b/c.txt.~7z"));
}

TEST_F(SevenZipTest, FileWithoutFolderEntriesCreatesItsFolders)
{
    const std::string path = Archive({{"a/b/c.txt", "deep"}});
    Strings names;
    ASSERT_TRUE(SExtract7zFiles(path.c_str(), &names, 1, Target().c_str()));
    EXPECT_EQ(names, (Strings{"a/b/c.txt"}));
    EXPECT_EQ(znvtest::ReadFile(Target() + "a/b/c.txt"), "deep");
}

TEST_F(SevenZipTest, WithoutFullPathsOnlyTheFileNameIsKept)
{
    const std::string path = Archive({{"a/b/c.txt", "deep"}});
    znvtest::WriteFile(Target() + "keep", "");  // the target folder exists
    Strings names;
    ASSERT_TRUE(SExtract7zFiles(path.c_str(), &names, 0, Target().c_str()));
    // The list keeps the stored path even though the file is written as plain "c.txt", so with
    // this flag at 0 a name cannot simply be appended to the target to find the file.
    EXPECT_EQ(names, (Strings{"a/b/c.txt"}));
    EXPECT_EQ(znvtest::ReadFile(Target() + "c.txt"), "deep");
    EXPECT_FALSE(IsDir(Target() + "a"));
}

TEST_F(SevenZipTest, ReplacesAnExistingFile)
{
    // The old text is longer than the new one, so writing over it without cutting the file would
    // leave a visible tail.
    znvtest::WriteFile(Target() + "outerlist.ini", "old contents that are longer");
    const std::string path = Archive({{"outerlist.ini", "new"}});
    // The list of names is optional: null is accepted and the extraction still runs.
    ASSERT_TRUE(SExtract7zFiles(path.c_str(), nullptr, 1, Target().c_str()));
    EXPECT_EQ(znvtest::ReadFile(Target() + "outerlist.ini"), "new");
}

TEST_F(SevenZipTest, EmptyArchiveSucceedsWithNoNames)
{
    const std::string path = Archive({});
    Strings names;
    EXPECT_TRUE(SExtract7zFiles(path.c_str(), &names, 1, Target().c_str()));
    EXPECT_TRUE(names.empty());
}

TEST_F(SevenZipTest, MissingArchiveFails)
{
    Strings names;
    EXPECT_FALSE(SExtract7zFiles((m_Dir / "missing.7z").c_str(), &names, 1, Target().c_str()));
    EXPECT_FALSE(SExtract7zFiles(nullptr, &names, 1, Target().c_str()));
    EXPECT_TRUE(names.empty());
}

TEST_F(SevenZipTest, TruncatedArchiveFailsWithNoNames)
{
    const std::string path = Archive({{"outerlist.ini", std::string(3000, 'o')}, {"innerlist.ini", "inner"}});
    const std::string whole = znvtest::ReadFile(path);
    // More than 64 bytes puts the cut at half the size at 32 or later, past the fixed start of the
    // file.
    ASSERT_GT(whole.size(), 64u);
    // The fixed start is 32 bytes long, so 31 is one byte short of it and 32 leaves it whole with
    // nothing behind it. The last cut drops a single byte from the end of the archive.
    for (size_t cut : {size_t(0), size_t(10), size_t(31), size_t(32), whole.size() / 2, whole.size() - 1}) {
        const std::string cutPath = m_Dir / ("cut" + std::to_string(cut) + ".7z");
        znvtest::WriteFile(cutPath, whole.substr(0, cut));
        Strings names;
        EXPECT_FALSE(SExtract7zFiles(cutPath.c_str(), &names, 1, Target().c_str())) << cut;
        EXPECT_TRUE(names.empty()) << cut;
        EXPECT_FALSE(znvtest::FileExists(Target() + "outerlist.ini")) << cut;
    }
}

// A 7z number: one byte below 0x80, else 0xFF and eight bytes.
std::string Num7z(uint64_t v)
{
    std::string out;
    if (v < 0x80) return std::string(1, char(v));
    out += '\xFF';
    // Low byte first: 6 GiB is 0x180000000 and becomes FF 00 00 00 80 01 00 00 00.
    for (int i = 0; i < 8; ++i) out += char(v >> (8 * i));
    return out;
}

// Writes the low bytes of v, lowest first: Le(5, 4) gives 05 00 00 00. More than 8 bytes would
// shift by the full width of v, which is undefined.
std::string Le(uint64_t v, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char(v >> (8 * i));
    return out;
}

// The CRC-32 of zlib, started from 0, which is the checksum 7z uses for its headers.
uint32_t Crc(const std::string& bytes)
{
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

// A 7z image of packed bytes and a next header, both checksummed as the format wants.
std::string Hand7z(const std::string& packed, const std::string& header)
{
    // Twenty bytes: the offset of the next header, its size and its checksum. The offset counts
    // from the end of the 32-byte start, so it equals the size of the packed data.
    const std::string tail = Le(packed.size(), 8) + Le(header.size(), 8) + Le(Crc(header), 4);
    // The length 8 is given because the literal holds a zero byte, where a plain C string would
    // end. The start is 8 + 4 + 20 = 32 bytes, and its checksum covers only the 20 of the tail.
    return std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8) + Le(Crc(tail), 4) + tail + packed + header;
}

// Headers of a few hundred bytes whose counts would have the archive library ask for gigabytes.
TEST_F(SevenZipTest, HeaderCountsAreBoundedBeforeTheLibraryReadsThem)
{
    // The explicit length keeps the zero bytes inside and at the end of the literal.
    const std::string lzmaFolder = std::string("\x0B\x01\x00\x01\x23\x03\x01\x01\x05\x5D\x00\x00\x01\x00", 14);
    // Hand7z makes the checksums agree with the contents, so a refusal of the first three has to
    // come from the counts. The last one promises 1000 header bytes, but the cut at 100 leaves
    // only 68 after the start.
    const struct {
        const char* what;
        std::string archive;
    } cases[] = {
        {"packed header of 6 GiB",
         Hand7z(std::string(10, '\0'), std::string("\x17\x06\x00\x01\x09\x0A\x00\x07", 8) + lzmaFolder + "\x0C" +
                                           Num7z(6ull << 30) + std::string("\x00\x00", 2))},
        {"hundred million folders",
         Hand7z("", std::string("\x01\x04\x07\x0B", 4) + Num7z(100000000) + std::string(20, '\0'))},
        {"hundred million files", Hand7z("", std::string("\x01\x05", 2) + Num7z(100000000) + std::string(4, '\0'))},
        {"header past the end", Hand7z("", std::string(1000, '\x01')).substr(0, 100)},
    };
    for (const auto& c : cases) {
        const std::string path = m_Dir / "hostile.7z";
        znvtest::WriteFile(path, c.archive);
        // The bounds check has to refuse the file by itself. The extraction below must then fail
        // as well, which covers both ways in.
        EXPECT_FALSE(S7zHeadersBounded(path.c_str())) << c.what;
        const std::string target = Target();
        // The limit is 64 MiB, far below what the counts ask for. The function passed in returns
        // true when the extraction fails and adds no names, so a refusal is the success here.
        EXPECT_TRUE(znvtest::UnderMemoryLimit(64u << 20, [&path, &target] {
            Strings names;
            return !SExtract7zFiles(path.c_str(), &names, 1, target.c_str()) && names.empty();
        })) << c.what;
    }
    // Archives of the project's own writer still extract.
    const std::string good = Archive({{"a.txt", std::string(5000, 'a')}, {"d", "", Kind::Dir}, {"d/b.txt", "b"}});
    // The counterpart to the refusals: bounds drawn too tightly would turn away ordinary archives
    // too.
    EXPECT_TRUE(S7zHeadersBounded(good.c_str()));
    Strings names;
    EXPECT_TRUE(SExtract7zFiles(good.c_str(), &names, 1, Target().c_str()));
    EXPECT_EQ(names, (Strings{"a.txt", "d/b.txt"}));
}

TEST_F(SevenZipTest, HostileEntriesWriteNothingOutsideTheTarget)
{
    // Target is <tmp>/out/dir/; every hostile entry aims at <tmp>/x or an absolute path.
    const std::string outside = m_Dir / "x";
    const std::string absolute = m_Dir / "abs.txt";
    // From out/dir/, "../../x" climbs to the temporary folder, and "a/../../../x" does the same
    // after entering a. In the case with three entries, a link created at sub/link would carry the
    // following file of the same name out to x. The 300-letter name is too long by itself.
    const std::vector<std::vector<Entry>> cases = {
        {{"../../x", "evil"}},
        {{"a/../../../x", "evil"}},
        {{"..", "", Kind::Dir}},
        {{"..\\..\\x", "evil"}},
        {{absolute, "evil"}},
        {{"link", outside, Kind::Symlink}},
        {{"ok.txt", "fine"}, {"sub/link", "../../../x", Kind::Symlink}, {"sub/link", "evil"}},
        {{std::string(300, 'n'), "long"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string path = m_Dir / ("hostile" + std::to_string(i) + ".7z");
        Write7z(path, cases[i]);
        Strings names;
        EXPECT_FALSE(SExtract7zFiles(path.c_str(), &names, 1, Target().c_str())) << i;
        // An entry before the refused one may already be extracted and reported, so a failed call
        // can leave "ok.txt" in the list.
        for (const std::string& n : names)
            EXPECT_EQ(n, "ok.txt") << i;
        EXPECT_FALSE(znvtest::FileExists(outside)) << i;
        EXPECT_FALSE(znvtest::FileExists(absolute)) << i;
        // The link's destination does not exist, so a check that follows links would miss one that
        // was created.
        EXPECT_FALSE(LinkExists(Target() + "link")) << i;
        EXPECT_FALSE(LinkExists(Target() + "sub/link")) << i;
    }
}

TEST_F(SevenZipTest, DamagedArchivesNeverEscapeTheTarget)
{
    // Seeded byte damage anywhere in a small archive: extraction may fail, but only below the
    // target and without crashing (run under AddressSanitizer in the sanitizer build).
    const std::string path = Archive({{"a/one.txt", std::string(500, '1')}, {"two.txt", "22222222"}});
    const std::string whole = znvtest::ReadFile(path);
    // A fixed seed gives the same damage on each run, so the round number in a failure message is
    // enough to reproduce it.
    std::mt19937 rng(1234);
    for (int round = 0; round < 200; ++round) {
        std::string damaged = whole;
        // One to four bytes are replaced. A new value can equal the old one, so a round may leave
        // the archive intact; that is why the result of the extraction is not checked.
        const int flips = 1 + int(rng() % 4);
        for (int k = 0; k < flips; ++k)
            damaged[rng() % damaged.size()] = static_cast<char>(rng());
        const std::string damagedPath = m_Dir / "damaged.7z";
        znvtest::WriteFile(damagedPath, damaged);
        Strings names;
        // This target is one level deep, so "../x" would land on the probe. The rounds share the
        // folder, and later ones extract over files left by earlier ones.
        SExtract7zFiles(damagedPath.c_str(), &names, 1, (m_Dir / "d/").c_str());
        for (const std::string& n : names)
            EXPECT_TRUE(n == "a/one.txt" || n == "two.txt") << round;
    }
    EXPECT_FALSE(znvtest::FileExists(outsideProbe()));
}

TEST_F(SevenZipTest, TargetPlusNameLongerThan255Fails)
{
    // 250 letters fit in a file name, but the target adds at least the 8 of "out/dir/", which
    // takes the sum past 255.
    const std::string path = Archive({{std::string(250, 'n'), "long"}});
    Strings names;
    EXPECT_FALSE(SExtract7zFiles(path.c_str(), &names, 1, Target().c_str()));
    EXPECT_TRUE(names.empty());
}

TEST_F(SevenZipTest, Utf8Names)
{
    // Both the folder and the file name use three-byte characters, so the folder creation has to
    // handle them as well as the file.
    const std::string name = "\xE6\x95\xB0\xE6\x8D\xAE/\xE6\x96\x87.txt";
    const std::string path = Archive({{name, "utf"}});
    Strings names;
    ASSERT_TRUE(SExtract7zFiles(path.c_str(), &names, 1, Target().c_str()));
    EXPECT_EQ(names, Strings{name});
    EXPECT_EQ(znvtest::ReadFile(Target() + name), "utf");
}

TEST(SevenZipText, Utf16ToUtf8)
{
    // One character for each UTF-8 length. The last two units are a surrogate pair: 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600, which takes four bytes.
    const uint16_t text[] = {'a', 0x00E9, 0x4E2D, 0xD83D, 0xDE00};
    size_t len = 0;
    // With a null buffer the call only measures. The length of 10 counts no terminating zero.
    ASSERT_TRUE(SUtf16ToUtf8(nullptr, &len, text, 5));
    EXPECT_EQ(len, 1u + 2u + 3u + 4u);
    char out[16];
    // The variable goes in as the room available and comes back as the number of bytes written.
    size_t cap = sizeof out;
    ASSERT_TRUE(SUtf16ToUtf8(out, &cap, text, 5));
    EXPECT_EQ(std::string(out, cap), "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");

    cap = 9;  // one byte short
    EXPECT_FALSE(SUtf16ToUtf8(out, &cap, text, 5));

    // A surrogate without its partner is refused at the end of the text, at its start and before
    // an ordinary letter, also when only measuring.
    const uint16_t loneHigh[] = {'a', 0xD83D};
    const uint16_t loneLow[] = {0xDE00, 'a'};
    const uint16_t highThenText[] = {0xD83D, 'a'};
    EXPECT_FALSE(SUtf16ToUtf8(nullptr, &len, loneHigh, 2));
    EXPECT_FALSE(SUtf16ToUtf8(nullptr, &len, loneLow, 2));
    EXPECT_FALSE(SUtf16ToUtf8(nullptr, &len, highThenText, 2));
}

TEST(SevenZipText, CreateFolder)
{
    znvtest::TempDir dir;
    // Widens byte by byte, which is correct for an ASCII path only.
    std::vector<uint16_t> path(dir.path().begin(), dir.path().end());
    for (char c : std::string("/p/q"))
        path.push_back(uint16_t(c));
    // The call takes no length, so the path must end with a zero unit.
    path.push_back(0);
    // Neither p nor p/q exists yet, so one call has to create both levels.
    EXPECT_TRUE(SCreateFolder7z(path.data()));
    EXPECT_TRUE(SCreateFolder7z(path.data()));  // existing: fine
    EXPECT_TRUE(IsDir(dir / "p/q"));
}

}  // namespace
