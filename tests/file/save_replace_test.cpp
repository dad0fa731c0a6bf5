// INI, table and XML saves that fail part-way leave the old file as it was.
#include <dirent.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "file/ini_file.h"
#include "file/tab_file.h"
#include "file/xml_element.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace {

using znvtest::FileSizeLimit;
using znvtest::ReadFile;
using znvtest::TempDir;
using znvtest::WriteFile;

// Runs three save routines through one parameterised test: first under a 1024-byte file size limit
// that each must fail, then again without it. SaveTest gets a routine from kSaves, seeds its own
// temporary folder with an old file, and checks the file's content and the folder's entry count
// after the failure. This value is 20001 characters, so it alone takes a save past 20000 bytes.
const std::string kLong(20001, 'v');

struct SaveCase {
    const char* name;
    std::function<bool(const std::string& path)> save;  // saves more than 20000 bytes
};

const SaveCase kSaves[] = {
    {"Ini",
     [](const std::string& path) {
         SIniFile ini;
         const std::string value(4000, 'v');
         // Five values of 4000 characters make 20000 bytes; the key names and line ends push the
         // file past that.
         for (int i = 0; i < 5; ++i)
             ini.WriteVal("Section", ("Key" + std::to_string(i)).c_str(), value.c_str());
         return ini.Save(path.c_str());
     }},
    {"Tab",
     [](const std::string& path) {
         STabFile tab;
         return tab.Parse("a\tb\n") && tab.WriteVal(1, 1, kLong.c_str()) && tab.Save(path.c_str());
     }},
    {"Xml",
     [](const std::string& path) {
         SXMLElem root;
         root.SetName("Root");
         root.SetAttr("Value", kLong);
         SXMLDoc doc;
         return doc.SaveFile(path.c_str(), &root, true);
     }},
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

// Dot names are skipped, which leaves out "." and ".."; a folder that cannot be opened counts as
// 0.
size_t CountEntries(const std::string& folder)
{
    size_t n = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

class SaveTest : public ::testing::TestWithParam<SaveCase> {
protected:
    TempDir m_Dir;
};

TEST_P(SaveTest, FullDiskKeepsTheOldFile)
{
    const std::string path = m_Dir / "saved";
    WriteFile(path, "old content");
    {
        // The limit lasts for this block only, so the later save runs without it.
        FileSizeLimit full(1024);
        EXPECT_FALSE(GetParam().save(path));
    }
    EXPECT_EQ("old content", ReadFile(path));
    // Only "saved" may remain: a partly written helper file would make this 2.
    EXPECT_EQ(1u, CountEntries(m_Dir.path()));
    ASSERT_TRUE(GetParam().save(path));
    EXPECT_LT(20000u, ReadFile(path).size());
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveTest, ::testing::ValuesIn(kSaves),
                         [](const ::testing::TestParamInfo<SaveCase>& i) { return std::string(i.param.name); });

}  // namespace
