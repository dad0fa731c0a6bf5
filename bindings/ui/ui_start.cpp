// The UI manager's start-up steps (bindings/ui/ui_start.h).
#include "bindings/ui/ui_start.h"

#include "bindings/ui/sapp_glue.h"
#include "file/ini_file.h"

// Runs the start-up steps in a fixed order and stops at the first failure, so the language,
// display size and root sheet are set only after both Init and the settings file have succeeded.
SUIStartResult SStartUIManager(IUiManager& mgr, const SUIStartSettings& settings, const std::string& deviceId,
                               const char* settingsFile)
{
    // Comes before Init, so SApp stays registered even when Init fails.
    if (settings.pScriptState) {
        SAppSetDeviceId(deviceId);
        tolua_SApp_open(settings.pScriptState);
    }
    if (!mgr.Init(settings)) return SUIStartResult::kInitFailed;
    SIniFile ini;
    if (!settingsFile || !ini.Load(settingsFile)) return SUIStartResult::kSettingsUnreadable;
    char lang[256] = {};
    ini.GetStr("Game", "ResLang", "", lang, sizeof lang);
    mgr.SetResLang(lang);
    mgr.SetDisplaySize(settings.nWidth, settings.nHeight, 0);
    mgr.CreateRootSheet(1);
    return SUIStartResult::kStarted;
}
