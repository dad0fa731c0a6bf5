// Pak combiner: update pack choice by size and merging zip patches into the update packs.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include "file/pak_manager.h"
#include "file/zip_pak.h"
#include "tests/file/pak_fixture.h"
#include "tests/file/zip_writer.h"
#include "tests/support/byte_mutations.h"
#include "tests/support/temp_dir.h"

using znvtest::BuildZip;
using znvtest::PakEntryText;
using znvtest::WriteFile;

namespace {

const uint64_t MiB = 1024 * 1024;

struct Combiner : ::testing::Test {
    znvtest::TempDir dir;
    SPakListInfo info;

    void SetUp() override
    {
        info.m_PakDir = dir / "paks";
        info.m_UpdatePrefix = "patch";
        WriteFile(dir / "paks/.keep", "");
    }
    // A sparse file of the given size: only its size matters to the choice.
    void Sparse(int number, uint64_t size)
    {
        const std::string path = info.UpdatePakName(number);
        WriteFile(path, "");
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
    }
};

TEST_F(Combiner, ChoosesThePackBySize)
{
    EXPECT_EQ(info.ChooseUpdatePak(10 * MiB), 0);  // no pack yet
    Sparse(0, 100 * MiB);
    Sparse(1, 120 * MiB);
    EXPECT_EQ(info.ChooseUpdatePak(8 * MiB - 1), 1);
    EXPECT_EQ(info.ChooseUpdatePak(8 * MiB), 2);  // reaching 128 MiB rolls over
    EXPECT_EQ(info.ChooseUpdatePak(10 * MiB), 2);
    Sparse(1, 9 * MiB);
    EXPECT_EQ(info.ChooseUpdatePak(10 * MiB), 1);
    EXPECT_EQ(info.ChooseUpdatePak(128 * MiB), 2);
    Sparse(3, 1);  // a gap ends the series at 1
    EXPECT_EQ(info.ChooseUpdatePak(1), 1);
}

TEST_F(Combiner, MergesReplacingAndAddingEntries)
{
    WriteFile(info.UpdatePakName(0), BuildZip({{"keep.txt", "kept", 0}, {"same.txt", "old", 8}}));
    const std::string p1 = dir / "p1.zip", p2 = dir / "p2.zip";
    WriteFile(p1, BuildZip({{"same.txt", std::string(5000, 'n'), 8}, {"new.txt", "added", 0}}));
    WriteFile(p2, BuildZip({{"Dir/Later.TXT", "later", 8}}));
    ASSERT_TRUE(info.CombineIntoPaks({p1, p2}));
    const std::string pak = info.UpdatePakName(0);
    EXPECT_EQ(PakEntryText(pak, "keep.txt"), "kept");
    EXPECT_EQ(PakEntryText(pak, "same.txt"), std::string(5000, 'n'));
    EXPECT_EQ(PakEntryText(pak, "new.txt"), "added");
    EXPECT_EQ(PakEntryText(pak, "dir/later.txt"), "later");
    int err = 0;
    zip_t* z = zip_open(pak.c_str(), ZIP_RDONLY, &err);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(zip_get_num_entries(z, 0), 4);
    zip_stat_t st;
    ASSERT_EQ(zip_stat(z, "same.txt", 0, &st), 0);
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);  // copied as stored in the patch
    zip_discard(z);
}

TEST_F(Combiner, ExplicitTargetAndFailures)
{
    EXPECT_TRUE(info.CombineIntoPaks({}));
    const std::string empty = dir / "empty.zip", good = dir / "good.zip", bad = dir / "bad.zip";
    WriteFile(empty, "");
    WriteFile(good, BuildZip({{"g.txt", "good", 0}}));
    WriteFile(bad, "this is not a zip file at all, not at all");
    EXPECT_FALSE(info.CombineIntoPaks({good, empty}));
    EXPECT_FALSE(info.CombineIntoPaks({dir / "missing.zip"}));
    EXPECT_FALSE(info.CombineIntoPaks({bad}));
    const std::string target = dir / "target.spk";
    ASSERT_TRUE(info.CombineIntoPaks({good}, target.c_str()));
    EXPECT_EQ(PakEntryText(target, "g.txt"), "good");

    SPakListInfo outside = info;
    outside.m_UpdatePrefix = "../escape";
    EXPECT_FALSE(outside.CombineIntoPaks({good}));
    EXPECT_FALSE(znvtest::FileExists(dir / "escape0.spk"));
}

// A damaged patch (cut, forged sizes and offsets, flipped bytes) never costs the pack what it
// held: a refused patch leaves every entry as it was, a taken one leaves the others readable.
TEST_F(Combiner, ADamagedPatchLeavesThePacksOwnEntries)
{
    const std::string base = BuildZip({{"keep.txt", "kept", 0}, {"same.txt", "old", 8}});
    const std::string patch = BuildZip({{"same.txt", std::string(3000, 'n'), 8}, {"new.txt", "added", 0}}, "note");
    const std::string pak = info.UpdatePakName(0), src = dir / "patch.zip";
    for (const znvtest::SMutation& m : znvtest::ByteMutations(patch, 5150, 200)) {
        SCOPED_TRACE(m.name);
        WriteFile(pak, base);
        WriteFile(src, m.bytes);
        const bool taken = info.CombineIntoPaks({src});
        EXPECT_EQ(PakEntryText(pak, "keep.txt"), "kept");
        if (!taken) {
            EXPECT_EQ(PakEntryText(pak, "same.txt"), "old");
        }
    }
}

}  // namespace
