// Pack list parsing and the pak manager's search order over update packs and listed paks.
#include <gtest/gtest.h>

#include "base/output.h"
#include "file/archive.h"
#include "file/ini_file.h"
#include "file/pak_manager.h"
#include "file/tab_file.h"
#include "file/xml_element.h"
#include "file/sfile.h"
#include "file/zip_pak.h"
#include "tests/file/pak_fixture.h"
#include "tests/file/zip_writer.h"
#include "tests/support/temp_dir.h"

using znvtest::BuildZip;
using znvtest::WriteFile;

namespace {

// Checks how a pack list is parsed and in which order the pak manager searches. Tests write the
// list and paks into the temporary working folder, start the manager over them, and read entries
// by path through SFile, which uses the published manager. Update packs are searched before the
// listed paks, so the paks have to be on disk before Start. Later tests cover names outside the
// pak folder, a list that is not there, and an entry with a forged size.
struct PakList : znvtest::PakRootTest {
    static std::string ReadPath(const char* path, const char* pak = nullptr)
    {
        SFile f;
        if (!f.Open(path, pak))
            return "<none>";
        std::string out;
        char buf[256];
        uint32_t n;
        while (f.Read(buf, sizeof(buf), &n))
            out.append(buf, n);
        return out;
    }
};

// The pak folder has a capital and a trailing backslash, and should come out as "paks". The blank
// line ends the [Paks] names, so ignored.spk is not taken.
const char kFullList[] =
    "[PakDir]\nPaks\\\n[PakUpdateNamePerfix]\npatch\n[AutoDownload]\nx\n[AutoDownloadDir]\ndl\n"
    "[Paks]\ncommon.spk\nextra.spk\n\nignored.spk\n[Local]\n0\n[OnlyInPak]\na\nb\n";

TEST_F(PakList, ParsesEverySection)
{
    WriteFile("paklist.txt", kFullList);
    SPakListInfo info;
    EXPECT_TRUE(info.Load("./paklist.txt"));
    // An info object loads once: the second call answers false and the fields keep what the first
    // one read.
    EXPECT_FALSE(info.Load("./paklist.txt"));
    EXPECT_EQ(info.m_PakDir, "paks");
    EXPECT_EQ(info.m_UpdatePrefix, "patch");
    EXPECT_EQ(info.m_AutoDownload, "x");
    EXPECT_EQ(info.m_AutoDownloadDir, "dl");
    EXPECT_EQ(info.m_Paks, (std::vector<std::string>{"common.spk", "extra.spk"}));
    EXPECT_EQ(info.m_LocalFirst, 0);
    EXPECT_EQ(info.m_OnlyInPak, (std::vector<std::string>{"a", "b"}));
}

TEST_F(PakList, PakDirIsResolvedAgainstTheListFolder)
{
    WriteFile("sub/paklist.txt", "[PakDir]\nPaks/\n");
    SPakListInfo info;
    SReadPakList("sub/paklist.txt", info);
    // The folder of the list file, sub, is put in front, so the result does not depend on the
    // working folder alone.
    EXPECT_EQ(info.m_PakDir, "sub/paks");
}

TEST_F(PakList, MissingSectionEndsTheParse)
{
    // The sections are expected in a fixed order. [AutoDownload] is absent here, so nothing after
    // the update prefix is read: the paks stay empty and the local flag stays 0 although the list
    // says 1.
    WriteFile("paklist.txt", "[PakDir]\npaks\n[PakUpdateNamePerfix]\npatch\n[Paks]\ncommon.spk\n[Local]\n1\n");
    SPakListInfo info;
    info.Load("paklist.txt");
    EXPECT_EQ(info.m_PakDir, "paks");
    EXPECT_EQ(info.m_UpdatePrefix, "patch");
    EXPECT_TRUE(info.m_Paks.empty());
    EXPECT_EQ(info.m_LocalFirst, 0);
}

TEST_F(PakList, UpdatePacksNewestFirstUpToTheFirstGap)
{
    WriteFile("paks/patch0.spk", BuildZip({{"a.txt", "patch0", 0}, {"only0.txt", "zero", 0}}));
    WriteFile("paks/patch1.spk", BuildZip({{"a.txt", "patch1", 0}}));
    // With no patch2.spk the series ends at 1, so this pack is not opened and only3.txt is not
    // found.
    WriteFile("paks/patch3.spk", BuildZip({{"a.txt", "patch3", 0}, {"only3.txt", "three", 0}}));
    WriteFile("paks/common.spk", BuildZip({{"a.txt", "common", 0}, {"c.txt", "common c", 0}}));
    Start(kFullList);
    ASSERT_EQ(mgr->UpdatePaks().size(), 2u);
    EXPECT_EQ(mgr->UpdatePaks().front().m_Number, 1);
    EXPECT_EQ(mgr->UpdatePaks().front().m_Path, "paks/patch1.spk");
    EXPECT_EQ(mgr->UpdatePaks().back().m_Number, 0);
    EXPECT_EQ(mgr->Paks().size(), 1u);  // extra.spk is missing and skipped
    // All the packs hold a.txt; the highest number in the unbroken series wins, before patch0 and
    // common.
    EXPECT_EQ(ReadPath("a.txt"), "patch1");
    EXPECT_EQ(ReadPath("only0.txt"), "zero");
    EXPECT_EQ(ReadPath("only3.txt"), "<none>");
    EXPECT_EQ(ReadPath("c.txt"), "common c");
    // A pak name limits the listed paks searched; update packs still come first.
    EXPECT_EQ(ReadPath("c.txt", "Paks\\Common.spk"), "common c");
    EXPECT_EQ(ReadPath("c.txt", "paks/other.spk"), "<none>");
    // Naming common.spk does not bypass the update packs, so the newest patch still answers.
    EXPECT_EQ(ReadPath("a.txt", "paks/common.spk"), "patch1");

    // The manager stays published after Uninit, but it has no packs left to search.
    mgr->Uninit();
    EXPECT_FALSE(mgr->IsInitialised());
    EXPECT_TRUE(mgr->UpdatePaks().empty());
    EXPECT_EQ(ReadPath("c.txt"), "<none>");
}

TEST_F(PakList, CrLfNamesOpenWithoutTheCr)
{
    WriteFile("paks/common.spk", BuildZip({{"c.txt", "crlf", 0}}));
    // A line holding nothing but CR LF counts as blank, so it fills the empty download sections
    // and ends the list of paks.
    Start("[PakDir]\r\npaks\r\n[PakUpdateNamePerfix]\r\npatch\r\n[AutoDownload]\r\n\r\n[AutoDownloadDir]\r\n\r\n"
          "[Paks]\r\ncommon.spk\r\n\r\n[Local]\r\n1\r\n");
    ASSERT_EQ(mgr->Paks().size(), 1u);
    EXPECT_EQ(mgr->Paks().front().m_Path, "paks/common.spk");
    EXPECT_EQ(mgr->IsLocalFirst(), 1u);
    EXPECT_EQ(ReadPath("c.txt"), "crlf");
}

TEST_F(PakList, NamesThatLeaveThePakFolderAreRefused)
{
    // This pak exists and is valid, so its entry can be missing below only because its name was
    // refused.
    WriteFile("outside.spk", BuildZip({{"o.txt", "outside", 0}}));
    WriteFile("paks/ok.spk", BuildZip({{"k.txt", "inside", 0}}));
    // A name that climbs out with ".." and an absolute path are both passed over, and the good
    // name after them is still opened.
    Start("[PakDir]\npaks\n[PakUpdateNamePerfix]\n../patch\n[AutoDownload]\n\n[AutoDownloadDir]\n\n"
          "[Paks]\n../outside.spk\n/etc/passwd\nok.spk\n\n[Local]\n0\n");
    WriteFile("patch0.spk", BuildZip({{"p.txt", "patch", 0}}));
    EXPECT_EQ(mgr->Paks().size(), 1u);
    EXPECT_TRUE(mgr->UpdatePaks().empty());
    EXPECT_EQ(ReadPath("k.txt"), "inside");
    EXPECT_EQ(ReadPath("o.txt"), "<none>");
}

TEST_F(PakList, LongLineEndsTheParse)
{
    // The 600-character line is not cut to fit: the prefix stays empty, while the folder read
    // before it is kept.
    WriteFile("paklist.txt", "[PakDir]\npaks\n[PakUpdateNamePerfix]\n" + std::string(600, 'p') + "\n");
    SPakListInfo info;
    SReadPakList("paklist.txt", info);
    EXPECT_EQ(info.m_PakDir, "paks");
    EXPECT_EQ(info.m_UpdatePrefix, "");
}

TEST_F(PakList, MissingListFailsInitButStoreIsStillSearched)
{
    mgr = new SPakfileMgr();
    EXPECT_FALSE(mgr->Init("./nolist.txt"));
    EXPECT_FALSE(mgr->Init(nullptr));
    // The manager is published although both Init calls failed, since files in the store are found
    // without a pack list.
    SSetPakfileMgr(mgr);
    // A store file is the content followed by 32 bytes: a four-byte constant, 16 zero bytes, the
    // content length 6 and 8 zero bytes.
    std::string store = "stored";
    znvtest::PutLe32(store, 0x4D53504B);
    store += std::string(16, '\0');
    znvtest::PutLe32(store, 6);
    store += std::string(8, '\0');
    char name[300];
    ASSERT_TRUE(SMakeStoreFileName("data/x.txt", name, sizeof(name)));
    WriteFile(name, store);
    EXPECT_EQ(ReadPath("data/x.txt"), "stored");
    // The backslash form of the path leads to the same store file.
    EXPECT_TRUE(SPakfileMgr::IsFileExist("data\\x.txt"));
    EXPECT_FALSE(SPakfileMgr::IsFileExist("data/y.txt"));
    EXPECT_FALSE(SPakfileMgr::IsFileExist(""));
}

// A pak of a few bytes whose stored 10-byte entry claims 1 GiB: every reader that sizes its buffer
// by the claim is refused at the open, before allocating.
TEST_F(PakList, ClaimedSizesArePassedOnlyWhenThePakHoldsThem)
{
    // The content is 10 bytes long, "[a]" and "b=1" with a CR LF after each, and that size is
    // replaced by the claim of 1 << 30.
    WriteFile("paks/common.spk", znvtest::ForgeClaims(BuildZip({{"c.ini", "[a]\r\nb=1\r\n", 0}}), 10, 1u << 30));
    Start("[PakDir]\npaks\n[PakUpdateNamePerfix]\npatch\n[AutoDownload]\n\n[AutoDownloadDir]\n\n[Paks]\ncommon.spk\n[Local]\n0\n");
    // The pak itself still opens; the refusal concerns the one entry.
    ASSERT_EQ(mgr->Paks().size(), 1u);
    SFile f;
    EXPECT_FALSE(f.Open("c.ini"));
    SIniFile ini;
    EXPECT_FALSE(ini.Load("c.ini"));
    STabRFile tab;
    EXPECT_FALSE(tab.Load("c.ini"));
    SGMemArchive mem;
    EXPECT_FALSE(mem.Open("c.ini"));
    SXMLElem elem;
    SXMLDoc doc;
    SStrOutput log;
    EXPECT_FALSE(doc.LoadFile("c.ini", &elem, &log));
    // The message comes from the open step, which shows that the XML loader never reached parsing.
    EXPECT_EQ(log.GetString(), "Open pack file failed. File name is c.ini.\n");
}

}  // namespace
