// SUIAppController: the one object through which UI scripts reach the shell's platform services
// (IUIAppHelper). Each method forwards to the operation of the same name; without a services
// object every method does nothing and answers 0 or an empty text (the ones the UI manager's
// start-up must precede also log that once). Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "ui/gameui/services/iui_app_helper.h"

struct SDisplaySettings {
    int32_t enQuality;  // 0 extra, 1 high, 2 normal, 3 low
    uint32_t uWidth;
    uint32_t uHeight;
    int32_t nMusicVolume;
    int32_t nSoundVolume;
    int32_t nMainVolume;
    int32_t nMouseSensitivity;
    uint32_t bFullScreen;
};

class SUIAppController {
public:
    // Made zeroed on first use.
    static SUIAppController* Instance();

    // No services and no settings, as at process start (tests).
    void ResetForTests();

    // The UI manager sets these; the services object is not owned.
    void SetAppServices(IUIAppHelper* services) { m_pServices = services; }
    IUIAppHelper* GetAppServices() const { return m_pServices; }
    void SetViewUpPos(int32_t pos) { m_nViewUpPos = pos; }
    int32_t GetViewUpPos() const { return m_nViewUpPos; }

    void Exit();
    void ExitThenUpdate();
    void OpenIE(const std::string& url, uint32_t flag);
    void SetCursor(const std::string& name);
    void ShowCursor();
    void HideCursor();
    void SetMouseWheelEnable(uint32_t flag);
    void OpenInputBox(uint32_t show, const std::string& text, uint32_t mask);
    void SetEnableIME(uint32_t flag);
    // The shell's capture takes one value: the first co-ordinate.
    void BeginCapture(int32_t x, int32_t y);
    void EndCapture();
    uint32_t IsCapturing();
    void SetCursorImage(const std::string& a, const std::string& b);
    uint32_t GetIMENum();
    std::string GetIMENameByIdx(uint32_t index);
    void SetIME(uint32_t index);
    void SetIMEByName(const std::string& name);
    uint32_t GetCurIME();
    void ShowIEWindow();
    void HideIEWindow();
    void SetIEWindowRect(int32_t x, int32_t y, int32_t width, int32_t height);
    void SetIEWindowURL(const std::string& url);
    void SetIEWindowAccount(const std::string& account);
    void SetFullScreen(uint32_t flag);
    void SetDisplaySize(uint32_t width, uint32_t height);
    void SetDisplayQuality(int32_t quality);
    void SetMouseSensitivity(int32_t value);
    void SetMusicVolumeFactor(int32_t volume);
    void SetSoundVolumeFactor(int32_t volume);
    // useDefaults non-zero: the shell's defaults for the six volume, size and sensitivity fields;
    // quality and full screen keep their values. Zero: the current settings (a quality of 4 or
    // more reads as 2). The controller's own record either way.
    SDisplaySettings& GetDisplaySettings(uint32_t useDefaults);
    virtual void SetMainVolume(int32_t volume);
    void SetMute(uint32_t flag);
    uint32_t IsMute();
    void ScreenShoots();
    void SetFPS(uint32_t flag);
    uint32_t IsFPS();
    uint32_t WhetherFirstPlays();
    uint32_t RecordAccount();
    std::string Account();
    std::string Password();
    void SaveConfigs();
    void SetUIntConfig(const std::string& section, const std::string& key, uint32_t value);
    void SetStringConfig(const std::string& section, const std::string& key, const std::string& value);
    int32_t GetAppType();
    void PostExitMessage();
    // Null texts pass as empty.
    void OpenRecharge(const char* a, const char* b);
    uint32_t ShowDownloadTip();
    uint32_t IsWeb();
    uint32_t IsTiny();
    void SetMousePosition(int32_t x, int32_t y);
    void InputLeftButton(int32_t x, int32_t y, uint32_t pressed);
    void InputRightButton(int32_t x, int32_t y, uint32_t pressed);
    std::string UrlEscape(const std::string& text);
    std::string GetPlatformParam(uint32_t index);
    void Shake(int32_t value);
    virtual void EnergyConservation(uint32_t flag);
    virtual uint32_t IsEnergyConservation();
    void CaratYPositionChanged();
    void InitVoice(const std::string& a, const std::string& b, const std::string& c);
    void StartRecord(int32_t id);
    void StopRecord();
    void StartPlay(int32_t id, const std::string& voice);
    void StopPlay();
    void UploadRecord(int32_t id, const std::string& voice);
    void ClearRecord(int32_t id, const std::string& kind);
    void SDKInit(const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                 const std::string& e);
    void SDKLogin(const std::string& a = std::string());
    void SDKUserCenter(const std::string& a = std::string());
    void SDKEnterBBS(const std::string& a = std::string());
    void SDKUserFeedback(const std::string& a = std::string());
    void SDKGamePause();
    void SDKPayment(const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                    const std::string& e, const std::string& f = std::string(), const std::string& g = std::string(),
                    const std::string& h = std::string(), const std::string& i = std::string(),
                    const std::string& j = std::string(), const std::string& k = std::string());
    void SDKLogout(const std::string& a = std::string());
    void AppStoreSDKInit(const std::string& a);
    void AppStoreSDKUserInit(const std::string& a, const std::string& b, const std::string& c, const std::string& d);
    void AppStoreSDKAlertInfo(const std::string& a, const std::string& b);
    void AppStoreSDKPayment(const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                            const std::string& e);
    void OnUserInput();
    uint32_t ShowHiddenServer();
    void SysTriggerURL(const std::string& url);
    uint32_t SDKDeinit();
    void SDKReAuth(const std::string& a, const std::string& b);

    // Neither reaches the services object.
    void CopyStringToClipboard(const char* text) {}
    int32_t AppBreak(int32_t n) { return n + 1; }

    // A fresh controller (tests); the process uses Instance().
    SUIAppController() = default;
    virtual ~SUIAppController() = default;
    SUIAppController(const SUIAppController&) = delete;
    SUIAppController& operator=(const SUIAppController&) = delete;

private:
    // The services object for an operation that runs only after the UI manager's start-up;
    // without one the first such call logs its name.
    IUIAppHelper* Required(const char* op);

    IUIAppHelper* m_pServices = nullptr;
    SDisplaySettings m_DisplaySettings = {};
    int32_t m_nViewUpPos = 0;
    bool m_bUnsetLogged = false;
};
