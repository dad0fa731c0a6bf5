// Tests of the auto-updater and its worker against the loopback HTTP server.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "shell/gameios/auto_updater.h"
#include "shell/gameios/download_service.h"
#include "file/ini_file.h"
#include "file/zip_pak.h"
#include "system/filesys.h"
#include "system/thread.h"
#include "system/time.h"
#include "tests/file/pak_fixture.h"
#include "tests/shell/gameios/launcher_test_util.h"
#include "tests/file/zip_writer.h"
#include "tests/support/seven_zip.h"
#include "tests/support/temp_dir.h"
#include "tools/local-http-server/local_http_server.h"

namespace {

using znvtest::PakEntryText;
using znvtest::ReadFile;
using znvtest::WriteFile;

using launcher_test::CrcText;


// Both versions must be four dot-separated numbers, because all eight values are printed. Tests
// that expect an untouched version.ini compare the whole file with this text, so its key order and
// line ends matter as much as its numbers.
std::string UpdaterVersionIni(const char* app, const char* pak)
{
    unsigned a[4], p[4];
    sscanf(app, "%u.%u.%u.%u", &a[0], &a[1], &a[2], &a[3]);
    sscanf(pak, "%u.%u.%u.%u", &p[0], &p[1], &p[2], &p[3]);
    char buf[512];
    snprintf(buf, sizeof(buf),
             "[Version]\r\nMajorVersion=%u\r\nMinorVersion=%u\r\nRevisionVersion=%u\r\nBuildVersion=%u\r\n"
             "PakVersionMajor=%u\r\nPakVersionMinor=%u\r\nPakVersionRevision=%u\r\nPakVersionBuild=%u\r\n",
             a[0], a[1], a[2], a[3], p[0], p[1], p[2], p[3]);
    return buf;
}

// One list entry together with the bytes served for it. EntryText turns it into an ini section,
// and Publish writes the section and the payload from the same object, so sizes and checksums
// agree unless a test changes the served file afterwards.
struct Spec {
    // `name` doubles as the served file name and the PathURL value. `data` holds the bytes as
    // transferred, so a packed file goes in here in packed form.
    std::string name, dest, data;
    std::string extra;  // further key lines
    int compare = 0;
    int method = 0;
    bool compressed = false;
    bool self = false;
    int weight = 0;
    // Read only when `compressed` is set; it must then be the exact unpacked content, as its
    // checksum goes into the list.
    std::string plain;  // content after decompression
};

Spec S(const std::string& name, const std::string& dest, const std::string& data)
{
    Spec s;
    s.name = name;
    s.dest = dest;
    s.data = data;
    return s;
}

// Size and CRCBeforeDecomp describe the transferred bytes, CRCAfterDecomp the unpacked ones, with
// "0" for an entry that is not packed. `extra` comes last so that its key lines still belong to
// this section.
std::string EntryText(const std::string& section, const Spec& s)
{
    const std::string crcBefore = CrcText(s.data);
    const std::string crcAfter = s.compressed ? CrcText(s.plain) : "0";
    return "[" + section + "]\r\nName=" + s.name + "\r\nSize=" + std::to_string(s.data.size()) + "\r\nPathURL=/" +
           s.name + "\r\nPathLocal=" + s.dest + "\r\nIsCompressed=" + (s.compressed ? "1" : "0") +
           "\r\nCRCBeforeDecomp=" + crcBefore + "\r\nCRCAfterDecomp=" + crcAfter +
           "\r\nCompareType=" + std::to_string(s.compare) + "\r\nFileVersion=1.0.0.0\r\nUpdateMethod=" +
           std::to_string(s.method) + "\r\nIsUpdateSelf=" + (s.self ? "1" : "0") +
           "\r\nUpdateWeight=" + std::to_string(s.weight) + "\r\nFileAttribute=0\r\n" + s.extra;
}

// A copy of one event, so that checks can run after the queue has been drained. In a confirm event
// v[0] is the number of tasks and v[4] the value AnswerConfirm wants back; in a failure event v[0]
// is the failure reason.
struct Seen {
    int source, kind;
    int32_t v[6];
};

// Fixture that runs a real updater against a loopback server inside a temporary folder. A test
// normally calls Publish, Configure, Start and Run in that order: the list must be on the server
// before Start asks for it, and Run collects the events until the update ends. Files prepared for
// the local side are written before Start.
class Updater : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The updater gets relative paths such as ./update and ./version.ini, and the tests check
        // relative ones too, so the temporary folder has to be the current directory first.
        ASSERT_EQ(chdir(root.path().c_str()), 0);
        ASSERT_TRUE(SCreateDirectory((root / "www/outer").c_str(), false));
        ASSERT_TRUE(SCreateDirectory((root / "www/inner").c_str(), false));
        ASSERT_TRUE(SCreateDirectory("paks", false));
        server = std::make_unique<znvtools::LocalHttpServer>(root / "www");
        ASSERT_TRUE(server->Start());
        WriteFile("version.ini", UpdaterVersionIni("1.0.0.0", "1.0.0.0"));
        // The folder and the prefix given here are why merged patches are looked up in
        // paks/patch0.spk.
        WriteFile("paklist.txt", "[PakDir]\r\npaks\r\n[PakUpdateNamePerfix]\r\npatch\r\n");
        // Comes before the updater is created and is paired with the cleanup at the end of
        // TearDown.
        SDownloadGlobalInit();
        up = SAutoUpdater::New();
        ASSERT_NE(up, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion in SetUp failed, so the updater may not exist yet.
        // It is released before the server goes away, and the global download cleanup comes last.
        if (up)
            up->Release();
        server.reset();
        SDownloadGlobalCleanup();
    }

    // Publishes the lists; outer entries are served below /outer, inner ones below /inner.
    void Publish(const char* target, const std::vector<Spec>& outer, const std::vector<Spec>& inner)
    {
        std::string o = "[Version]\r\n";
        unsigned t[4];
        sscanf(target, "%u.%u.%u.%u", &t[0], &t[1], &t[2], &t[3]);
        const char* keys[4] = {"MajorVersion", "MinorVersion", "RevisionVersion", "BuildVersion"};
        for (int i = 0; i < 4; ++i)
            o += std::string(keys[i]) + "=" + std::to_string(t[i]) + "\r\n";
        // The count has to match the numbered sections that follow, which start at 0: two entries
        // give OuterPakFile0 and OuterPakFile1.
        o += "[TotalInfo]\r\nCmdFirst=\r\nCmdLast=\r\nOuterPakFileNums=" + std::to_string(outer.size()) + "\r\n";
        for (size_t i = 0; i < outer.size(); ++i) {
            o += EntryText("OuterPakFile" + std::to_string(i), outer[i]);
            // An outer entry with empty data is listed but gets no file on the server; inner
            // entries are written in every case.
            if (!outer[i].data.empty())
                WriteFile(root / ("www/outer/" + outer[i].name), outer[i].data);
        }
        std::string in = "[TotalInfo]\r\nInnerPakFileNums=" + std::to_string(inner.size()) + "\r\n";
        for (size_t i = 0; i < inner.size(); ++i) {
            in += EntryText("InnerPakFile" + std::to_string(i), inner[i]);
            WriteFile(root / ("www/inner/" + inner[i].name), inner[i].data);
        }
        // Both lists travel in a single archive, the one Start names. Publishing again replaces
        // it.
        WriteFile(root / "www/list.7z", znvtest::Make7z({{"outerlist.ini", o}, {"innerlist.ini", in}}));
    }

    // Reads the local version as part of its work, so version.ini must be in its intended state
    // before the call. The result is false when that file exists but is incomplete.
    bool Configure() { return up->SetAppCfg("./update", "./version.ini", "./paklist.txt", "", "", nullptr, 0, ""); }

    bool Start(uint32_t flags)
    {
        return up->StartUpdate(server->Url("/list.7z").c_str(), server->Url("/outer").c_str(),
                               server->Url("/inner").c_str(), flags);
    }

    // Polls until an update event 0, 3, 4 or 5; answers confirmations with `answer`.
    std::vector<Seen> Run(int answer = 1)
    {
        std::vector<Seen> seen;
        const uint32_t start = SGetMilliSecondes();
        // The time limit keeps a stuck worker from hanging the test run. On a timeout the events
        // collected so far are returned, so callers must check the last kind or the whole
        // sequence.
        while (SGetMilliSecondes() - start < 20000) {
            const SUpdateEvent* ev = up->PopEvent();
            if (!ev) {
                SSleep();
                continue;
            }
            Seen s{ev->Source, ev->Kind, {}};
            memcpy(s.v, ev->Values, sizeof(s.v));
            seen.push_back(s);
            if (ev->Source == SUPDATE_SOURCE_UPDATE) {
                // The worker waits for this answer. Values[4] of the event has to be handed back
                // with it; 1 accepts and 0 declines.
                if (ev->Kind == SUPDATE_EVENT_CONFIRM) {
                    EXPECT_TRUE(up->AnswerConfirm(ev->Values[4], answer));
                }
                // These kinds end an update. Kinds 1, 2 and 6 are intermediate, so the loop goes
                // on after them.
                if (ev->Kind == 0 || ev->Kind == 3 || ev->Kind == 4 || ev->Kind == 5)
                    break;
            }
        }
        // Let the worker end so nothing else is queued.
        for (int i = 0; i < 5000 && !up->IsIdle(); ++i)
            SSleep();
        return seen;
    }

    // Keeps the order of arrival, so comparing the result with a complete vector checks order and
    // count together.
    static std::vector<int> Kinds(const std::vector<Seen>& seen, int source)
    {
        std::vector<int> out;
        for (const Seen& s : seen)
            if (s.source == source)
                out.push_back(s.kind);
        return out;
    }

    znvtest::TempDir root;
    std::unique_ptr<znvtools::LocalHttpServer> server;
    // Holds the one reference obtained from New; TearDown gives it back.
    SAutoUpdater* up = nullptr;
};

std::vector<Spec> Patches()
{
    auto patch = [](const char* name, std::vector<znvtest::ZipEntry> entries) {
        Spec s;
        s.name = name;
        s.dest = std::string("./paks/") + name;
        s.data = znvtest::BuildZip(entries);
        s.method = 1;
        return s;
    };
    // keep.txt is only in the first patch, while a.txt is in all of them. After a merge keep.txt
    // shows that the earlier patch was applied, and a.txt that the later one won.
    return {patch("p_1.0.0.0_1.0.0.2.zip", {{"a.txt", "two", 0}, {"keep.txt", "k", 0}}),
            patch("p_1.0.0.0_1.0.0.3.zip", {{"a.txt", "three", 0}}),
            patch("p_1.0.0.3_1.0.0.5.zip", {{"a.txt", "five", 0}}),
            patch("p_1.0.0.2_1.0.0.4.zip", {{"a.txt", "four", 8}})};
}

TEST_F(Updater, FullRunInstallsFilesMergesPatchesAndWritesVersions)
{
    WriteFile("data/a.txt", "old a");
    // An unusual mode, so that the check after the update can tell a preserved mode from a default
    // one.
    chmod("data/a.txt", 0640);
    Spec a = S("a.txt", "./data/a.txt", "new a");
    a.compare = 1;
    // The served bytes are a 7z archive, while the installed file must hold the unpacked text.
    Spec b = S("b.bin", "./data/sub/b.bin", znvtest::Make7z({{"inner.bin", "unpacked b"}}));
    b.compressed = true;
    b.plain = "unpacked b";
    // Three parts joined into one file.
    const std::string c = "0123456789abcdef";
    Spec split = S("c.dat", "./data/c.dat", c);
    split.extra = "IsSplit=1\r\nSplitFilesNum=3\r\n";
    // The 16 characters are cut into 5, 5 and 6, so the last part differs in size from the others.
    const std::string parts[3] = {c.substr(0, 5), c.substr(5, 5), c.substr(10)};
    for (int i = 0; i < 3; ++i) {
        split.extra += "SplitFile" + std::to_string(i) + "_Size=" + std::to_string(parts[i].size()) + "\r\n";
        split.extra += "SplitFile" + std::to_string(i) + "_FileCRC=" + CrcText(parts[i]) + "\r\n";
        // The list keys count parts from 0 but the served names count from 1: SplitFile0 is
        // c.dat.001.
        WriteFile(root / ("www/outer/c.dat.00" + std::to_string(i + 1)), parts[i]);
    }
    Spec splitServed = split;
    splitServed.data = c;
    Publish("1.0.0.4", {a, b, splitServed}, Patches());
    // The joined file itself is not served: only its parts.
    unlink((root / "www/outer/c.dat").c_str());

    ASSERT_TRUE(Configure());
    ASSERT_TRUE(Start(SUPDATE_FLAG_CONFIRM));
    const std::vector<Seen> seen = Run();

    // Update events: started, confirm, every download done, success.
    EXPECT_EQ(Kinds(seen, SUPDATE_SOURCE_UPDATE), (std::vector<int>{1, 6, 2, 4}));
    // Tasks: a, b, three parts and two patches.
    for (const Seen& s : seen) {
        // This loop would pass with no confirm event at all; the comparison of kinds above
        // guarantees that there is one.
        if (s.source == 1 && s.kind == 6) {
            EXPECT_EQ(s.v[0], 7);
        }
    }
    // Download events: 0 first, a 2 before the first 4, the last 4 before 10, and 10 last.
    const std::vector<int> dl = Kinds(seen, SUPDATE_SOURCE_DOWNLOAD);
    ASSERT_FALSE(dl.empty());
    std::string order;
    for (int k : dl)
        order += std::to_string(k) + " ";
    SCOPED_TRACE(order);
    // The service hands out its newest pending event first, so the first file's event 2, queued
    // together with event 0 at the start, may come just before it; nothing else may.
    const size_t start = dl.front() == SDTASK_EVENT_NEXT && dl.size() > 1 ? 1 : 0;
    EXPECT_EQ(dl[start], SDTASK_EVENT_START);
    EXPECT_EQ(std::count(dl.begin(), dl.end(), int(SDTASK_EVENT_START)), 1);
    EXPECT_EQ(dl.back(), SDTASK_EVENT_ALL_DONE);
    // dl.size() stands for "not found". If no event 2 arrives, first2 stays at that value and the
    // comparison with first4 fails.
    size_t first2 = dl.size(), first4 = dl.size(), last4 = 0, fours = 0;
    for (size_t i = 0; i < dl.size(); ++i) {
        if (dl[i] == SDTASK_EVENT_NEXT && first2 == dl.size())
            first2 = i;
        if (dl[i] == SDTASK_EVENT_FILE_DONE) {
            first4 = std::min(first4, i);
            last4 = i;
            ++fours;
        }
    }
    EXPECT_LT(first2, first4);
    // One for each task, so every part of the split file reports its own completion.
    EXPECT_EQ(fours, 7u);
    EXPECT_LT(last4, dl.size() - 1);

    EXPECT_EQ(ReadFile("data/a.txt"), "new a");
    struct stat st;
    ASSERT_EQ(stat("data/a.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file keeps its permission bits
    EXPECT_EQ(ReadFile("data/sub/b.bin"), "unpacked b");
    EXPECT_EQ(ReadFile("data/c.dat"), c);
    // The chain 0 -> 2 -> 4 was merged; 0 -> 3 and 3 -> 5 were never fetched.
    EXPECT_EQ(PakEntryText("paks/patch0.spk", "a.txt"), "four");
    EXPECT_EQ(PakEntryText("paks/patch0.spk", "keep.txt"), "k");
    EXPECT_TRUE(server->RequestsFor("/inner/p_1.0.0.0_1.0.0.3.zip").empty());
    EXPECT_TRUE(server->RequestsFor("/inner/p_1.0.0.3_1.0.0.5.zip").empty());
    EXPECT_EQ(server->RequestsFor("/inner/p_1.0.0.2_1.0.0.4.zip").size(), 1u);

    SIniFile v;
    ASSERT_TRUE(v.Load("./version.ini"));
    // Application and pak versions are stored under separate keys, and both must reach 4.
    EXPECT_EQ(v.GetInt("Version", "BuildVersion", -1), 4);
    EXPECT_EQ(v.GetInt("Version", "PakVersionBuild", -1), 4);
    SVERSION cur;
    up->GetCurVersion(&cur);
    EXPECT_EQ(cur.m_Build, 4u);
    // A successful run leaves neither its download folder, nor the unpacked list, nor the
    // temporary .updnew copy behind.
    EXPECT_FALSE(SIsPathExist("update/Tmp"));
    EXPECT_FALSE(SIsPathExist("update/outerlist.ini"));
    EXPECT_FALSE(SIsPathExist("data/a.txt.updnew"));
}

// With equal versions StartUpdate settles everything before it returns: the updater is idle at
// once and the only event is already queued, so the test does not need Run.
TEST_F(Updater, EqualVersionsGiveSuccessWithoutAThread)
{
    Publish("1.0.0.0", {S("a.txt", "./data/a.txt", "new")}, {});
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(Start(0));
    EXPECT_TRUE(up->IsIdle());
    const SUpdateEvent* ev = up->PopEvent();
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->Source, SUPDATE_SOURCE_UPDATE);
    EXPECT_EQ(ev->Kind, SUPDATE_EVENT_SUCCESS);
    EXPECT_EQ(up->PopEvent(), nullptr);
    EXPECT_FALSE(SIsPathExist("update/outerlist.ini"));
    EXPECT_FALSE(SIsPathExist("update/innerlist.ini"));
    EXPECT_FALSE(SIsPathExist("data/a.txt"));
    EXPECT_TRUE(server->RequestsFor("/outer/a.txt").empty());
}

TEST_F(Updater, ListUrlWithoutSlashFailsWithCode7)
{
    ASSERT_TRUE(Configure());
    // The failure shows in three places: the return value, the error from GetStatus and a queued
    // event.
    EXPECT_FALSE(up->StartUpdate("list.7z", "", "", 0));
    int error = 0, worker = 0, dl = 0;
    up->GetStatus(&error, &worker, &dl);
    EXPECT_EQ(error, SUPDATER_ERR_URL);
    const SUpdateEvent* ev = up->PopEvent();
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->Kind, SUPDATE_EVENT_FAILED);
    EXPECT_EQ(ev->Values[0], SUPDATE_FAIL_LIST);
}

TEST_F(Updater, MissingVersionFileCountsAsZero)
{
    unlink("version.ini");
    ASSERT_TRUE(Configure());
    SVERSION cur;
    // A value other than zero beforehand, so that IsZero proves that GetCurVersion wrote into the
    // structure.
    cur.m_Major = 9;
    up->GetCurVersion(&cur);
    EXPECT_TRUE(cur.IsZero());
    // A version file that exists but lacks a key is refused.
    WriteFile("version.ini", "[Version]\r\nMajorVersion=1\r\n");
    EXPECT_FALSE(Configure());
}

TEST_F(Updater, FailedDownloadEndsWithEvent11AndKeepsOldData)
{
    WriteFile("data/a.txt", "old a");
    WriteFile("data/b.txt", "old b");
    Spec a = S("a.txt", "./data/a.txt", "new a");
    a.compare = 1;
    a.weight = 2;
    Spec b = S("b.txt", "./data/b.txt", "new b");
    b.compare = 1;
    Publish("1.0.0.1", {a, b}, {});
    // Only b.txt fails; a.txt can be fetched. That makes the later check meaningful: a.txt must
    // stay old although its own download had no error.
    server->SetStatus("/outer/b.txt", 404);
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(Start(SUPDATE_FLAG_NO_PAK));
    std::vector<Seen> seen = Run();
    const std::vector<int> dl = Kinds(seen, SUPDATE_SOURCE_DOWNLOAD);
    ASSERT_FALSE(dl.empty());
    EXPECT_EQ(dl.back(), SDTASK_EVENT_FAILED);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().source, SUPDATE_SOURCE_UPDATE);
    EXPECT_EQ(seen.back().kind, SUPDATE_EVENT_FAILED);
    EXPECT_EQ(seen.back().v[0], SUPDATE_FAIL_DOWNLOAD);
    int error = 0, worker = 0, status = 0;
    up->GetStatus(&error, &worker, &status);
    EXPECT_EQ(worker, 15);
    // Nothing is installed before every download is complete.
    EXPECT_EQ(ReadFile("data/a.txt"), "old a");
    EXPECT_EQ(ReadFile("data/b.txt"), "old b");
    // The version must not move after a failure, or the next Start would find nothing to update.
    EXPECT_EQ(ReadFile("version.ini"), UpdaterVersionIni("1.0.0.0", "1.0.0.0"));

    // The next run fetches what is still missing and installs both.
    server->ClearRules();
    server->ClearRequests();
    ASSERT_TRUE(Start(SUPDATE_FLAG_NO_PAK));
    seen = Run();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().kind, SUPDATE_EVENT_SUCCESS);
    EXPECT_EQ(ReadFile("data/a.txt"), "new a");
    EXPECT_EQ(ReadFile("data/b.txt"), "new b");
}

TEST_F(Updater, StopDuringDownloadLeavesOldDataUsable)
{
    WriteFile("data/a.txt", "old a");
    // The file is far larger than the 1000 bytes sent before the ten-second stall, so Stop arrives
    // in the middle of the transfer.
    Spec a = S("a.txt", "./data/a.txt", std::string(200000, 'x'));
    a.compare = 1;
    Publish("1.0.0.1", {a}, {});
    znvtools::HttpPathRule slow;
    slow.stallAfter = 1000;
    slow.stallMs = 10000;
    server->SetRule("/outer/a.txt", slow);
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(Start(SUPDATE_FLAG_NO_PAK));
    // Wait until the transfer has begun, then stop.
    for (int i = 0; i < 5000 && server->RequestsFor("/outer/a.txt").empty(); ++i)
        SSleep();
    // IsIdle is checked straight afterwards without waiting, so Stop may return only once the
    // worker has ended.
    EXPECT_EQ(up->Stop(), 1);
    EXPECT_TRUE(up->IsIdle());
    std::vector<int> kinds;
    while (const SUpdateEvent* ev = up->PopEvent())
        kinds.push_back(ev->Kind);
    // Nothing was popped before Stop, so events queued earlier, such as the one for the start,
    // must have been dropped in favour of the single stop event.
    EXPECT_EQ(kinds, (std::vector<int>{SUPDATE_EVENT_STOPPED}));
    EXPECT_EQ(ReadFile("data/a.txt"), "old a");
    EXPECT_EQ(ReadFile("version.ini"), UpdaterVersionIni("1.0.0.0", "1.0.0.0"));
}

TEST_F(Updater, DecliningTheConfirmationStopsWithEvent5)
{
    Spec a = S("a.txt", "./data/a.txt", "new a");
    Publish("1.0.0.1", {a}, {});
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(Start(SUPDATE_FLAG_CONFIRM | SUPDATE_FLAG_NO_PAK));
    const std::vector<Seen> seen = Run(0);
    EXPECT_EQ(Kinds(seen, SUPDATE_SOURCE_UPDATE), (std::vector<int>{1, 6, 5}));
    EXPECT_TRUE(Kinds(seen, SUPDATE_SOURCE_DOWNLOAD).empty());
    EXPECT_TRUE(server->RequestsFor("/outer/a.txt").empty());
    EXPECT_FALSE(SIsPathExist("data/a.txt"));
    // seen[1] is the confirm event, as the kinds are 1, 6, 5 with no download event between. The
    // same value that was accepted in Run must now be refused.
    EXPECT_FALSE(up->AnswerConfirm(seen[1].v[4], 1));  // no longer waiting
}

TEST_F(Updater, FilesAlreadyDownloadedAreInstalledWithoutDownloadOrConfirm)
{
    Spec a = S("a.txt", "./data/a.txt", "new a");
    Publish("1.0.0.1", {a}, {});
    // The name of a finished download is the checksum of the destination text exactly as listed,
    // including the leading ./, then an underscore and the entry name. Content and size match the
    // list, so nothing is left to fetch.
    WriteFile("update/Tmp/" + CrcText(a.dest) + "_a.txt", "new a");
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(Start(SUPDATE_FLAG_CONFIRM | SUPDATE_FLAG_NO_PAK));
    const std::vector<Seen> seen = Run();
    // Kind 6 is missing although the confirm flag is set: with no download pending there is no
    // question to ask.
    EXPECT_EQ(Kinds(seen, SUPDATE_SOURCE_UPDATE), (std::vector<int>{1, 2, 4}));
    EXPECT_TRUE(server->RequestsFor("/outer/a.txt").empty());
    EXPECT_EQ(ReadFile("data/a.txt"), "new a");
}

TEST_F(Updater, SelfUpdateDropsOtherEntriesAndMovesNothing)
{
    Spec self = S("app.bin", "./app/app.bin", "app");
    self.self = true;
    self.compare = 4;
    Spec other = S("a.txt", "./data/a.txt", "new a");
    // The ordinary entry comes first in the list and has the larger weight, so neither can be what
    // keeps the self-update entry.
    other.weight = 10;
    Publish("1.0.0.1", {other, self}, {});
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(Start(SUPDATE_FLAG_NO_PAK));
    const std::vector<Seen> seen = Run();
    // The run ends with 3 instead of 4: the new program is downloaded but not put in place, and
    // the version file stays as it was.
    EXPECT_EQ(Kinds(seen, SUPDATE_SOURCE_UPDATE), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(server->RequestsFor("/outer/a.txt").empty());
    EXPECT_FALSE(SIsPathExist("app/app.bin"));
    EXPECT_FALSE(SIsPathExist("data/a.txt"));
    EXPECT_EQ(ReadFile("version.ini"), UpdaterVersionIni("1.0.0.0", "1.0.0.0"));
}

TEST_F(Updater, PackPatchWithoutVersionFileKeepsTheVersionInMemory)
{
    unlink("version.ini");
    ASSERT_TRUE(Configure());
    std::vector<Spec> patches = Patches();
    // From 0.0.0.0: one patch to 1.0.0.2.
    patches[0].name = "p_0.0.0.0_1.0.0.2.zip";
    Publish("1.0.0.2", {}, {patches[0]});
    ASSERT_TRUE(Start(0));
    const std::vector<Seen> seen = Run();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().kind, SUPDATE_EVENT_SUCCESS);
    EXPECT_FALSE(SIsPathExist("version.ini"));
    EXPECT_EQ(PakEntryText("paks/patch0.spk", "a.txt"), "two");
    SVERSION cur;
    up->GetCurVersion(&cur);
    EXPECT_EQ(cur.m_Build, 2u);
}

TEST_F(Updater, StartByScrambledConfiguration)
{
    const uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The key must be exactly 8 bytes long; 7 are refused.
    EXPECT_FALSE(up->SetListKey(key, 7));
    ASSERT_TRUE(up->SetListKey(key, 8));
    up->SetDecpytListFile(1);
    // The target equals the local version, so a successful start queues its final event at once
    // and the test stays with the configuration.
    Publish("1.0.0.0", {}, {});
    std::string cfg = "[UpdateCfg]\r\nUpdateDirName=./upd\r\nVersionFileName=./version.ini\r\nPakListFileName=./paklist.txt\r\n"
                      "OutInnerListURL=" + server->Url("/list.7z") + "\r\nOutPakFileURL=" + server->Url("/outer") +
                      "\r\nInPakFileURL=" + server->Url("/inner") + "\r\n";
    // XOR with the key repeated every 8 bytes, so byte 8 uses key[0] again. Applying the same step
    // twice restores the text.
    for (size_t i = 0; i < cfg.size(); ++i)
        cfg[i] = char(uint8_t(cfg[i]) ^ key[i % 8]);
    WriteFile(root / "www/update.cfg", cfg);
    ASSERT_TRUE(up->Init());
    ASSERT_TRUE(up->StartUpdateByCfg(server->Url("/update.cfg").c_str()));
    EXPECT_EQ(up->GetAppInfo().m_UpdateDir, "./upd");
    const SUpdateEvent* ev = up->PopEvent();
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->Kind, SUPDATE_EVENT_SUCCESS);
    // The fetched configuration is deleted from the update folder after use.
    EXPECT_FALSE(SIsPathExist("upd/update.cfg"));

    // A configuration naming a folder outside the data folder is refused.
    cfg = "[UpdateCfg]\r\nUpdateDirName=../outside\r\nVersionFileName=v\r\nPakListFileName=p\r\n"
          "OutInnerListURL=http://x/l\r\nOutPakFileURL=a\r\nInPakFileURL=b\r\n";
    // Scrambled with the same key as before, so the refusal comes from the folder name and not
    // from unreadable text.
    for (size_t i = 0; i < cfg.size(); ++i)
        cfg[i] = char(uint8_t(cfg[i]) ^ key[i % 8]);
    WriteFile(root / "www/update.cfg", cfg);
    EXPECT_FALSE(up->StartUpdateByCfg(server->Url("/update.cfg").c_str()));
    EXPECT_FALSE(SIsPathExist("../outside"));
}

TEST_F(Updater, UrlReplaceSlots)
{
    // All ten slots are filled, so the next call must fail until ClearUrlReplaces frees them.
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(up->AddUrlReplace(("k" + std::to_string(i)).c_str(), "v"));
    }
    EXPECT_FALSE(up->AddUrlReplace("k10", "v"));
    EXPECT_FALSE(up->AddUrlReplace(nullptr, "v"));
    up->ClearUrlReplaces();
    EXPECT_TRUE(up->AddUrlReplace("k", "v"));
    // New gave the first reference, so AddRef returns 2 and Release goes back to 1, leaving the
    // last one for TearDown.
    EXPECT_EQ(up->AddRef(), 2);
    EXPECT_EQ(up->Release(), 1);
}

// The new content passes through a neighbour named like the destination plus .updnew. A failed
// move must leave neither that file nor a changed destination, and a successful one uses up the
// source and keeps the old permission bits.
TEST(UpdateMove, ReplacesOnlyWhenTheNewFileIsComplete)
{
    znvtest::TempDir dir;
    const std::string dest = dir / "d/file.txt";
    WriteFile(dest, "old");
    chmod(dest.c_str(), 0600);
    // A missing source leaves the old file as it was.
    EXPECT_FALSE(SMoveUpdateFile((dir / "missing").c_str(), dest.c_str(), false));
    EXPECT_EQ(ReadFile(dest), "old");
    EXPECT_FALSE(SIsPathExist((dest + ".updnew").c_str()));

    WriteFile(dir / "src", "new");
    ASSERT_TRUE(SMoveUpdateFile((dir / "src").c_str(), dest.c_str(), false));
    EXPECT_EQ(ReadFile(dest), "new");
    EXPECT_FALSE(SIsPathExist((dir / "src").c_str()));
    struct stat st;
    ASSERT_EQ(stat(dest.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    WriteFile(dir / "src2", "moved");
    // None of the folders e and e/f exist yet; with true as the last argument the move still
    // succeeds.
    ASSERT_TRUE(SMoveUpdateFile((dir / "src2").c_str(), (dir / "e/f/g.txt").c_str(), true));
    EXPECT_EQ(ReadFile(dir / "e/f/g.txt"), "moved");
    EXPECT_FALSE(SMoveUpdateFile((dir / "src2").c_str(), "noslash", false));
}

TEST(UpdateMove, VersionFileIsNotCreated)
{
    znvtest::TempDir dir;
    SVERSION a, p;
    a.m_Major = 2;
    p.m_Build = 7;
    // A missing file counts as success: the call returns true and writes nothing. This is what
    // lets an update without version.ini finish.
    EXPECT_TRUE(SWriteLocalVersionFile((dir / "v.ini").c_str(), a, p));
    EXPECT_FALSE(SIsPathExist((dir / "v.ini").c_str()));
    WriteFile(dir / "v.ini", "[Version]\r\nOther=1\r\n");
    EXPECT_TRUE(SWriteLocalVersionFile((dir / "v.ini").c_str(), a, p));
    SIniFile ini;
    ASSERT_TRUE(ini.Load((dir / "v.ini").c_str()));
    EXPECT_EQ(ini.GetInt("Version", "MajorVersion", -1), 2);
    EXPECT_EQ(ini.GetInt("Version", "PakVersionBuild", -1), 7);
    // Keys that do not belong to the versions survive the rewrite, while version keys that were
    // absent are added.
    EXPECT_EQ(ini.GetInt("Version", "Other", -1), 1);
}

}  // namespace
