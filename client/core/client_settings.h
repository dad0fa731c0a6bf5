// Client settings read by the application shell before the client exists: URLs, folders and
// switches from "./gamesettings.ini", "./ad.ini" and "./op.ini", and process-wide start values.
#pragma once

#include <cstdint>
#include <string>

class SOutput;

struct SClientSettings {
    std::string m_DeviceId;
    std::string m_DumpURL;
    std::string m_InnerURL;
    std::string m_SvrAd;
    std::string m_ErrorDir;
    std::string m_ErrorDir2;
    std::string m_ScreenshotDir;
    std::string m_AdapterName;
    int32_t m_RegWidth = 0;
    int32_t m_RegHeight = 0;
    std::string m_PreRegURL;
    int32_t m_PreRegWidth = 0;
    int32_t m_PreRegHeight = 0;
    std::string m_RechargeURL;
    std::string m_AntiAddictionURL;
    std::string m_PhoneBindURL;
    int32_t m_PhoneBindNotify = 1;
    std::string m_PwdURL;
    std::string m_VipChannelURL;
    int32_t m_VipChannelEnable = 1;
    std::string m_FullClientURL;
    int32_t m_FullClient = 1;
};

// Stores the log (when given), device text (when given), jailbroken flag and variant word, and
// fills the record when given. Always true.
bool SLoadClientSettings(SOutput* log, SClientSettings* settings, int32_t variant, const char* deviceId,
                         int32_t jailbroken);

const char* SGetDeviceIdText();
int32_t SGetJailbroken();
int32_t SGetTinyMode();
const char* SGetSvrAdText();
