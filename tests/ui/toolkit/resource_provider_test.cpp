// Tests of the default resource provider: group folders, loading, listing, names kept inside groups.
#include "zgui/resource_provider.h"

#include "tests/support/temp_dir.h"
#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace ZGUI;

namespace {

// Runs the default resource provider against real files in a temporary folder. A test writes its
// files, maps a group name to the folder and then loads or lists through that group. Refused loads
// show up as log messages and an untouched container rather than as exceptions. Groups and the
// default group are state of the provider, so the order of calls inside a test matters.
class ResourceProviderTest : public zgui_test::SystemFixture {
protected:
    void SetUp() override {
        SystemFixture::SetUp();
        // The provider is looked up after the base SetUp because it belongs to the toolkit that is
        // started there.
        d_provider = &zgui_test::defaultProvider();
    }

    // Borrowed, not owned: it is the address of an object the fixture didn't create.
    DefaultResourceProvider* d_provider = nullptr;
    znvtest::TempDir d_dir;
};

TEST_F(ResourceProviderTest, GroupDirectories) {
    struct Case {
        const char* directory;
        const char* stored;
    } cases[] = {{"x", "x/"}, {"a/b/", "a/b/"}, {"", "a/b/"}};
    // The rows build on each other. "x" gains a slash, "a/b/" already has one, and the empty
    // directory in the last row changes nothing, so "a/b/" from the row before is still stored.
    for (const Case& c : cases) {
        d_provider->setResourceGroupDirectory("g", c.directory);
        EXPECT_EQ(d_provider->getResourceGroupDirectory("g"), c.stored) << c.directory;
    }
    EXPECT_EQ(d_provider->resolveFilename("f.xml", "g"), "a/b/f.xml");
    // A group that was never set adds no folder, so the bare name comes back.
    EXPECT_EQ(d_provider->resolveFilename("f.xml", "unknown"), "f.xml");
    d_provider->setDefaultResourceGroup("g");
    // An empty group name stands for the default group, which is "g" from here on.
    EXPECT_EQ(d_provider->resolveFilename("f.xml", ""), "a/b/f.xml");
}

TEST_F(ResourceProviderTest, LoadsWholeFilesWithATerminator) {
    // The explicit length keeps the zero byte inside the text: four characters, the zero and "x"
    // make 6 bytes. Without it the string would end after "<a/>".
    znvtest::WriteFile(d_dir / "data.xml", std::string("<a/>\0x", 6));
    znvtest::WriteFile(d_dir / "empty.xml", "");
    d_provider->setResourceGroupDirectory("g", d_dir.path().c_str());
    d_provider->setDefaultResourceGroup("g");

    RawDataContainer data;
    d_provider->loadRawDataContainer("data.xml", data, "");
    ASSERT_NE(data.getDataPtr(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.getDataPtr()), data.getSize()), std::string("<a/>\0x", 6));
    // The extra zero lies just past the reported size, so the data can be read as a C string
    // although getSize does not count it.
    EXPECT_EQ(data.getDataPtr()[data.getSize()], 0);

    RawDataContainer empty;
    d_provider->loadRawDataContainer("empty.xml", empty, "g");
    EXPECT_EQ(empty.getSize(), 0u);

    // Unloading resets pointer and size, whereas release, tried below, clears the pointer and
    // leaves the size at 6. After a release the pointer is therefore what tells whether data is
    // held.
    d_provider->unloadRawDataContainer(data);
    EXPECT_EQ(data.getDataPtr(), nullptr);
    EXPECT_EQ(data.getSize(), 0u);
    d_provider->loadRawDataContainer("data.xml", data, "g");
    data.release();
    EXPECT_EQ(data.getDataPtr(), nullptr);
    EXPECT_EQ(data.getSize(), 6u);
    EXPECT_TRUE(d_log->lines().empty());
}

TEST_F(ResourceProviderTest, FailuresAreLoggedAndLeaveTheContainer) {
    d_provider->setResourceGroupDirectory("g", d_dir.path().c_str());
    znvtest::WriteFile(d_dir / "keep.xml", "kept");
    RawDataContainer data;
    d_provider->loadRawDataContainer("keep.xml", data, "g");
    // Remembering the address allows a check that failed loads leave the very same buffer in
    // place, not just equal content.
    uint8_t* const kept = data.getDataPtr();

    d_provider->loadRawDataContainer("", data, "g");
    EXPECT_TRUE(d_log->contains("DefaultResourceProvider::load - Filename supplied for data loading must be valid"));
    d_provider->loadRawDataContainer("missing.xml", data, "g");
    EXPECT_TRUE(d_log->contains("Zenvor GameUI DefaultResourceProvider::load - missing.xml does not exist"));
    // The name exists on disk but is a folder, and the provider reports it like a missing file.
    ASSERT_EQ(mkdir((d_dir / "folder").c_str(), 0755), 0);
    d_provider->loadRawDataContainer("folder", data, "g");
    EXPECT_TRUE(d_log->contains("DefaultResourceProvider::load - folder does not exist"));
    EXPECT_EQ(data.getDataPtr(), kept);
    EXPECT_EQ(data.getSize(), 4u);
}

TEST_F(ResourceProviderTest, NamesStayInsideTheirGroup) {
    znvtest::WriteFile(d_dir / "outside.xml", "secret");
    znvtest::WriteFile(d_dir / "group/sub/inside.xml", "ok");
    // The link lies inside the group while its target is outside, so looking at the name alone
    // would not reveal it.
    ASSERT_EQ(symlink((d_dir / "outside.xml").c_str(), (d_dir / "group/link.xml").c_str()), 0);
    d_provider->setResourceGroupDirectory("g", (d_dir / "group").c_str());

    RawDataContainer data;
    d_provider->loadRawDataContainer("sub/inside.xml", data, "g");
    EXPECT_EQ(data.getSize(), 2u);
    // The container is used again below, and an empty pointer is needed there to show that nothing
    // was loaded.
    data.release();
    // The names leave the group by a parent step, by one parent step too many after a real
    // subfolder, by an absolute path and by a link. The backslash form is refused too, although
    // "sub/inside.xml" loads.
    for (const char* name : {"../outside.xml", "sub/../../outside.xml", "/etc/passwd", "link.xml", "sub\\inside.xml"}) {
        d_log->clear();
        RawDataContainer refused;
        d_provider->loadRawDataContainer(name, refused, "g");
        EXPECT_EQ(refused.getDataPtr(), nullptr) << name;
        EXPECT_TRUE(d_log->contains(std::string("DefaultResourceProvider::load - ") + name +
                                    " is not a file inside its resource group"))
            << name;
    }
    String withNul("a.xml");
    // The zero is appended as a code point because a C string literal would end at it.
    withNul += utf32(0);
    d_provider->loadRawDataContainer(withNul, data, "g");
    EXPECT_EQ(data.getDataPtr(), nullptr);
}

TEST_F(ResourceProviderTest, ListsRegularFilesMatchingThePattern) {
    znvtest::WriteFile(d_dir / "a.imageset", "");
    znvtest::WriteFile(d_dir / ".hidden", "");
    znvtest::WriteFile(d_dir / "b.font", "");
    // A folder whose own name matches "*.imageset", there to show that matching the pattern is not
    // enough.
    znvtest::WriteFile(d_dir / "sub.imageset/x", "");
    // The link matches by its own name, and it counts as a file because its target is one.
    ASSERT_EQ(symlink((d_dir / "b.font").c_str(), (d_dir / "c.imageset").c_str()), 0);
    d_provider->setResourceGroupDirectory("g", d_dir.path().c_str());

    std::vector<String> names;
    // An entry from before shows that listing appends to the vector instead of replacing it.
    names.push_back("kept");
    // The result counts the names added by this call, so it is 4 while the vector holds 5.
    EXPECT_EQ(d_provider->listResourceGroupFiles(names, "*", "g"), 4u);
    std::vector<std::string> plain;
    for (const String& n : names) plain.push_back(n.c_str());
    // Directory order is unspecified, so the new names are sorted. The first element is left out
    // to prove that "kept" stayed in front.
    std::sort(plain.begin() + 1, plain.end());
    // Dot files count; folders do not; links count by what they lead to.
    EXPECT_EQ(plain, (std::vector<std::string>{"kept", ".hidden", "a.imageset", "b.font", "c.imageset"}));

    names.clear();
    // The two hits are "a.imageset" and the link "c.imageset".
    EXPECT_EQ(d_provider->listResourceGroupFiles(names, "*.imageset", "g"), 2u);
    EXPECT_EQ(d_provider->listResourceGroupFiles(names, "*.none", "g"), 0u);
    d_provider->setResourceGroupDirectory("gone", (d_dir / "gone").c_str());
    // A folder that does not exist counts as empty, and the two names found before stay in the
    // vector.
    EXPECT_EQ(d_provider->listResourceGroupFiles(names, "*", "gone"), 0u);
    EXPECT_EQ(names.size(), 2u);
}

TEST_F(ResourceProviderTest, GroupsWithoutDirectory) {
    znvtest::WriteFile(d_dir / "here.xml", "here");
    // The working directory belongs to the whole process, so it is remembered here and restored at
    // the end for the tests that follow.
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(d_dir.path().c_str()), 0);
    // Without a folder a group reads and lists the working directory.
    RawDataContainer data;
    // Loading and the first listing have to come before getResourceGroupDirectory, because that
    // query changes how the group is listed.
    d_provider->loadRawDataContainer("here.xml", data, "nothing");
    EXPECT_EQ(data.getSize(), 4u);
    std::vector<String> names;
    EXPECT_EQ(d_provider->listResourceGroupFiles(names, "*.xml", "nothing"), 1u);
    // Asking for its directory enters the group with an empty one: listings then find nothing.
    EXPECT_EQ(d_provider->getResourceGroupDirectory("nothing"), "");
    EXPECT_EQ(d_provider->listResourceGroupFiles(names, "*.xml", "nothing"), 0u);
    RawDataContainer again;
    // Loading is not affected by the new entry: an empty folder in front of the name still gives
    // the bare name.
    d_provider->loadRawDataContainer("here.xml", again, "nothing");
    EXPECT_EQ(again.getSize(), 4u);
    ASSERT_EQ(chdir(old), 0);
}

}  // namespace
