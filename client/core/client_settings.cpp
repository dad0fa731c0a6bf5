// Client settings from the start-up INI files.
#include "client/core/client_settings.h"

#include "client/core/client_log.h"
#include "file/ini_file.h"
#include "file/sfile.h"

namespace {
std::string g_DeviceId;
int32_t g_Jailbroken = 0;
int32_t g_TinyMode = 0;
std::string g_SvrAd;

// The clamp keeps size within buf, and returning a std::string copies the text out before the
// stack buffer goes.
std::string Str(const SIniFile& ini, const char* section, const char* key, int size = 1024) {
    char buf[1024];
    if (size > static_cast<int>(sizeof buf)) size = sizeof buf;
    ini.GetStr(section, key, "", buf, size);
    return buf;
}
}  // namespace

// The pointer leads into g_DeviceId and holds only until SLoadClientSettings next assigns that
// string.
const char* SGetDeviceIdText() { return g_DeviceId.c_str(); }
int32_t SGetJailbroken() { return g_Jailbroken; }
int32_t SGetTinyMode() { return g_TinyMode; }
const char* SGetSvrAdText() { return g_SvrAd.c_str(); }

bool SLoadClientSettings(SOutput* log, SClientSettings* s, int32_t variant, const char* deviceId, int32_t jailbroken) {
    if (log) SSetClientLog(log);
    if (deviceId) g_DeviceId = deviceId;
    g_Jailbroken = jailbroken;
    // Without a record the log, device text and jailbroken flag are already stored, but g_TinyMode
    // and g_SvrAd keep their earlier values.
    if (!s) return true;

    SIniFile game;
    bool haveGame = game.Load("./gamesettings.ini");
    // Without gamesettings.ini the dump, error and screenshot fields keep what the caller put
    // there, unlike the fields that are reset below.
    if (haveGame) s->m_DumpURL = Str(game, "Game", "DumpURL");
    // The adapter facts are never valid here, so the device identifier field stays empty.
    s->m_DeviceId.clear();
    if (haveGame) s->m_ErrorDir = s->m_ErrorDir2 = Str(game, "Game", "ErrorDir");
    s->m_InnerURL.clear();
    s->m_SvrAd.clear();
    s->m_FullClient = 1;
    s->m_PhoneBindNotify = 1;
    s->m_VipChannelEnable = 1;
    s->m_RegWidth = s->m_RegHeight = s->m_PreRegWidth = s->m_PreRegHeight = 0;
    if (haveGame) s->m_ScreenshotDir = Str(game, "Game", "Screenshot");
    s->m_AdapterName.clear();

    g_TinyMode = variant;
    g_SvrAd.clear();

    SIniFile ad;
    if (ad.Load("./ad.ini")) {
        s->m_InnerURL = Str(ad, "Ad", "InnerURL");
        s->m_SvrAd = Str(ad, "Ad", "SvrAd", 256);
        g_SvrAd = s->m_SvrAd;
    }

    SIniFile op;
    if (op.Load("./op.ini")) {
        // op.ini is read after ad.ini, so its register URL replaces the InnerURL taken from there.
        s->m_InnerURL = Str(op, "Register", "URL");
        s->m_RegWidth = op.GetInt("Register", "Width", 0);
        // The key is looked up as "Hight"; a file that spells it "Height" gets the default 0.
        s->m_RegHeight = op.GetInt("Register", "Hight", 0);
        s->m_PreRegURL = Str(op, "PreRegister", "URL");
        s->m_PreRegWidth = op.GetInt("PreRegister", "Width", 0);
        s->m_PreRegHeight = op.GetInt("PreRegister", "Hight", 0);
        s->m_RechargeURL = Str(op, "Other", "RechargeURL");
        s->m_AntiAddictionURL = Str(op, "Other", "AntienthralURL");
        s->m_PhoneBindURL = Str(op, "PhoneBind", "PhoneBindURL");
        s->m_PhoneBindNotify = op.GetInt("PhoneBind", "PhoneBindNotfify", 1);
        s->m_PwdURL = Str(op, "Other", "PwdURL");
        s->m_VipChannelURL = Str(op, "VipChannel", "VIPChannelURL");
        s->m_VipChannelEnable = op.GetInt("VipChannel", "VipChannelEnable", 1);
        s->m_FullClientURL = Str(op, "FullClient", "DownloadURL");
        SFile full;
        // A fullres.ini that opens gives 0. It is probed only when op.ini was loaded; otherwise
        // the value stays 1.
        s->m_FullClient = full.Open("./fullres.ini") ? 0 : 1;
    }
    return true;
}
