// Client settings from the start-up INI files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "client/core/client_settings.h"
#include "tests/support/temp_dir.h"

namespace {
// Writes small INI files into a temporary folder, loads the settings from them and checks both the
// filled structure and the process-wide getters. The files are found by relative name, so SetUp
// enters the folder and TearDown leaves it before the members, and the folder with them, are
// destroyed. The closing load with null and zero arguments puts the shared values back for
// whatever test runs next.
class ClientSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
        m_Old = cwd;
        ASSERT_EQ(0, chdir(m_Dir.path().c_str()));
    }
    void TearDown() override
    {
        ASSERT_EQ(0, chdir(m_Old.c_str()));
        // The flags live for the process: later tests see a plain, not jailbroken start.
        SLoadClientSettings(nullptr, nullptr, 0, nullptr, 0);
    }
    znvtest::TempDir m_Dir;
    std::string m_Old;
};
}  // namespace

TEST_F(ClientSettingsTest, WithoutOpIniTheFullClientFlagStays) {
    znvtest::WriteFile(m_Dir / "gamesettings.ini", "[Game]\r\nDumpURL=http://d\r\nErrorDir=err\r\nScreenshot=shot\r\n");
    znvtest::WriteFile(m_Dir / "ad.ini", "[Ad]\r\nInnerURL=http://inner\r\nSvrAd=hello\r\n");
    znvtest::WriteFile(m_Dir / "fullres.ini", "");
    SClientSettings s;
    EXPECT_TRUE(SLoadClientSettings(nullptr, &s, 3, "dev", 0));
    EXPECT_EQ("http://d", s.m_DumpURL);
    EXPECT_EQ("err", s.m_ErrorDir2);
    EXPECT_EQ("http://inner", s.m_InnerURL);
    EXPECT_EQ(1, s.m_FullClient);
    EXPECT_STREQ("hello", SGetSvrAdText());
    EXPECT_EQ(3, SGetTinyMode());
    EXPECT_STREQ("dev", SGetDeviceIdText());
}

TEST_F(ClientSettingsTest, OpIniReplacesTheInnerUrl) {
    znvtest::WriteFile(m_Dir / "ad.ini", "[Ad]\r\nInnerURL=http://inner\r\n");
    znvtest::WriteFile(m_Dir / "op.ini", "[Register]\r\nURL=http://reg\r\nWidth=10\r\n[PhoneBind]\r\nPhoneBindURL=p\r\n");
    znvtest::WriteFile(m_Dir / "fullres.ini", "");
    SClientSettings s;
    EXPECT_TRUE(SLoadClientSettings(nullptr, &s, 0, nullptr, 1));
    // The InnerURL of ad.ini loses to the URL under [Register] in op.ini when both are present.
    EXPECT_EQ("http://reg", s.m_InnerURL);
    EXPECT_EQ(10, s.m_RegWidth);
    EXPECT_EQ(1, s.m_PhoneBindNotify);
    // Both tests write the same empty fullres.ini, yet the flag is 1 in the test without op.ini
    // and 0 here.
    EXPECT_EQ(0, s.m_FullClient);
    EXPECT_EQ(1, SGetJailbroken());
}
