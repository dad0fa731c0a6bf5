// Update lists and version files: the local version, the outer list (whether each file is needed)
// and the inner list with its patch chain search.
#include <cstdint>
#include <string>

#include "shell/gameios/update_list.h"
#include "file/ini_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The input is parsed once, and the same parsed file goes to the version readers and to both list
// generators, whatever kind of file it resembles. The versions in the update information are fixed
// here and not taken from the input, so the path to search for is the same for every input.
// Results and error codes are not checked, so only a crash or a sanitizer report counts as a
// failure.
std::string Entry(const std::string& section, const std::string& name, int compare)
{
    // The text ends with a line break, so entries can be joined and further keys added to the last
    // one: the split keys of the second seed land in the section OuterPakFile1.
    return "[" + section + "]\r\nName=" + name + "\r\nSize=10\r\nPathURL=/f/" + name + "\r\nPathLocal=./res/" + name +
           "\r\nIsCompressed=0\r\nCRCBeforeDecomp=123\r\nCRCAfterDecomp=0\r\nCompareType=" + std::to_string(compare) +
           "\r\nFileVersion=1.0.0.2\r\nUpdateMethod=0\r\nIsUpdateSelf=0\r\nUpdateWeight=1\r\nFileAttribute=0\r\n";
}

SVERSION V(uint32_t build)
{
    SVERSION v;
    v.m_Major = 1;
    v.m_Build = build;
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string inner = "[TotalInfo]\r\nInnerPakFileNums=4\r\n";
    // From build 0 to the target build 4, the steps 0 to 2 and 2 to 4 fit. The larger first step,
    // 0 to 3, leads only to 5 and misses the target.
    const char* patches[] = {"p_1.0.0.0_1.0.0.2.zip", "p_1.0.0.0_1.0.0.3.zip", "p_1.0.0.2_1.0.0.4.zip", "p_1.0.0.3_1.0.0.5.zip"};
    // The bound must match both the array and the InnerPakFileNums written above.
    for (int i = 0; i < 4; ++i)
        inner += Entry("InnerPakFile" + std::to_string(i), patches[i], 0);
    znvfuzz::WriteSeeds({
        "[Version]\r\nMajorVersion=1\r\nMinorVersion=0\r\nRevisionVersion=0\r\nBuildVersion=0\r\nPakVersionMajor=1\r\n"
        "PakVersionMinor=0\r\nPakVersionRevision=0\r\nPakVersionBuild=0\r\n",
        "[TotalInfo]\r\nCmdFirst=a\r\nCmdLast=b\r\nOuterPakFileNums=2\r\nMajorVersion=1\r\nMinorVersion=0\r\n"
        "RevisionVersion=0\r\nBuildVersion=4\r\n" + Entry("OuterPakFile0", "a.txt", 1) + Entry("OuterPakFile1", "b.txt", 9) +
        "IsSplit=1\r\nSplitFilesNum=2\r\nSplitFile0_Size=4\r\nSplitFile0_FileCRC=11\r\nSplitFile1_Size=5\r\nSplitFile1_FileCRC=12\r\n",
        inner,
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    SIniCtrl ini;
    ini.Parse(text.c_str());

    SVERSION app, pak, target;
    SReadLocalVersion(ini, &app, &pak, nullptr);
    SReadListVersion(ini, &target, nullptr);

    SUpdateAppInfo info;
    info.m_UpdateDir = "update";
    info.m_DownloadDir = "update/Tmp";
    info.m_OuterBaseUrl = "http://h/o";
    info.m_InnerBaseUrl = "http://h/i";
    info.m_LocalAppVer = info.m_LocalPakVer = V(0);
    info.m_TargetAppVer = info.m_TargetPakVer = V(4);
    // The same name as the first entry of the outer seed, so that seed has a file that matches the
    // package.
    info.m_PackageName = "a.txt";
    info.m_PackageVersion = 1;
    info.m_Flags = 0;
    SUpdateList outer;
    int32_t error = 0;
    SGenOuterList(ini, info, outer, nullptr, nullptr, &error);
    SUpdateList inner;
    SGenInnerList(ini, info, inner, nullptr, nullptr, &error);
    // The same lists read for a downgrade.
    info.m_LocalAppVer = info.m_LocalPakVer = V(4);
    info.m_TargetAppVer = info.m_TargetPakVer = V(0);
    // A list of its own, so nothing found for the upgrade is in it.
    SUpdateList down;
    SGenInnerList(ini, info, down, nullptr, nullptr, &error);
    return 0;
}
