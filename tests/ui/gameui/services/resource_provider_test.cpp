// The resource provider: group folders, the pack-aware read and the group file listing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "file/pak_manager.h"
#include "tests/file/zip_writer.h"
#include "tests/support/temp_dir.h"
#include "ui/gameui/services/resource_provider.h"

namespace {

// Runs the resource provider against real files in a temporary folder: loose files, one of them
// empty, and a zip-format pak. The fixture makes that folder the working folder, so "./" paths
// resolve inside it, then publishes a pak manager through a global setter before each test. Tests
// map group names to folders and read through Load, which turns a container into a comparable
// string and releases it.
class ProviderRoot : public ::testing::Test {
protected:
    void SetUp() override
    {
        znvtest::WriteFile(m_Dir / "ui/imagesets/a.imageset", "<Imageset/>");
        znvtest::WriteFile(m_Dir / "ui/imagesets/empty.imageset", "");
        znvtest::WriteFile(m_Dir / "ui/default/d.txt", "default group");
        znvtest::WriteFile(m_Dir / "bare.txt", "bare");
        znvtest::WriteFile(m_Dir / "paks/ui.spk", znvtest::BuildZip({{"ui/imagesets/packed.imageset", "in the pak", 8}}));
        znvtest::WriteFile(m_Dir / "paklist.txt",
                           "[PakDir]\npaks\n[PakUpdateNamePerfix]\npatch\n[AutoDownload]\n\n[AutoDownloadDir]\n\n"
                           "[Paks]\nui.spk\n[Local]\n0\n");
        m_Pak = new SPakfileMgr();
        // A failed assertion leaves SetUp before the manager is published; TearDown still runs and
        // deletes it.
        ASSERT_TRUE(m_Pak->Init("./paklist.txt", 0));
        SSetPakfileMgr(m_Pak);
    }
    void TearDown() override
    {
        // The global pointer is cleared before the delete, so it never points at a freed manager.
        SSetPakfileMgr(nullptr);
        delete m_Pak;
    }

    // The bytes loaded, or "<failed>" for an empty container.
    std::string Load(const char* file, const char* group)
    {
        ZGUI::RawDataContainer data;
        m_Provider.loadRawDataContainer(file, data, group);
        // A null pointer means failure. An empty file must give a non-null pointer with size 0,
        // which keeps "" apart from "<failed>".
        if (!data.getDataPtr()) return "<failed>";
        // Reads one byte past the reported size: the buffer must hold a zero terminator that
        // getSize does not count.
        EXPECT_EQ(data.getDataPtr()[data.getSize()], 0) << file;
        std::string bytes(reinterpret_cast<const char*>(data.getDataPtr()), data.getSize());
        m_Provider.unloadRawDataContainer(data);
        EXPECT_EQ(data.getSize(), 0u);
        return bytes;
    }

    znvtest::TempDir m_Dir;
    // Declared after m_Dir because it is built from that path; members are destroyed in reverse,
    // so this one goes first.
    znvtest::ScopedCwd m_Cwd{m_Dir.path()};
    SPakfileMgr* m_Pak = nullptr;
    ZGUI::SResourceProvider m_Provider;
};

TEST_F(ProviderRoot, FilesAreFoundInTheirGroupFolderOrAPak)
{
    m_Provider.setResourceGroupDirectory("imagesets", "./ui/imagesets");
    // The folder was set without a trailing slash and comes back with one.
    EXPECT_EQ(m_Provider.getResourceGroupDirectory("imagesets"), "./ui/imagesets/");
    struct Case {
        const char* file;
        const char* group;
        const char* bytes;
    };
    const Case cases[] = {
        {"a.imageset", "imagesets", "<Imageset/>"},
        {"empty.imageset", "imagesets", ""},
        {"packed.imageset", "imagesets", "in the pak"},
        // No default group folder: the bare name from the working folder.
        {"bare.txt", "", "bare"},
        {"missing.imageset", "imagesets", "<failed>"},
        {"", "imagesets", "<failed>"},
        {"../bare.txt", "imagesets", "<failed>"},
        {"/etc/passwd", "", "<failed>"},
    };
    // Must run before the default group is set below, as the "bare.txt" row relies on there being
    // none.
    for (const Case& c : cases) EXPECT_EQ(Load(c.file, c.group), c.bytes) << c.file;

    m_Provider.setDefaultResourceGroup("defaults");
    m_Provider.setResourceGroupDirectory("defaults", "./ui/default/");
    EXPECT_EQ(Load("d.txt", ""), "default group");
}

TEST_F(ProviderRoot, GroupListingsTakeRegularFilesMatchingThePattern)
{
    znvtest::WriteFile(m_Dir / "ui/fonts/x.font", "");
    znvtest::WriteFile(m_Dir / "ui/fonts/y.font", "");
    znvtest::WriteFile(m_Dir / "ui/fonts/x.font.bak", "");
    // A directory whose name fits "*.font": the count of 2 shows that it is skipped, as is
    // "x.font.bak", where the pattern ends too early.
    ASSERT_EQ(mkdir((m_Dir / "ui/fonts/dir.font").c_str(), 0700), 0);
    m_Provider.setResourceGroupDirectory("fonts", "./ui/fonts");
    std::vector<ZGUI::String> names;
    EXPECT_EQ(m_Provider.listResourceGroupFiles(names, "*.font", "fonts"), 2u);
    std::vector<std::string> plain;
    for (const ZGUI::String& n : names) plain.push_back(n.c_str());
    // Sorted so that the check does not depend on the order of the listing.
    std::sort(plain.begin(), plain.end());
    EXPECT_EQ(plain, (std::vector<std::string>{"x.font", "y.font"}));
}

}  // namespace
