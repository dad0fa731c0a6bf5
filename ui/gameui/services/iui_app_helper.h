// The platform services that UI scripts reach through the UI framework, implemented by the
// application object of the shell.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/object.h"

// Platform services the UI scripts reach through the UI framework, in slot order after the three
// reference-count slots. Implemented by the application object. Main thread only.
class IUIAppHelper : public IZenvor {
public:
    // Virtual slots follow the order of declaration, so inserting or moving an operation changes
    // which function a caller built against the old order reaches. The implementer and its callers
    // have to be rebuilt together.
    virtual void Exit() = 0;
    virtual void ExitThenUpdate() = 0;
    virtual void OpenIE(const std::string& url, int32_t inGame) = 0;
    virtual void SetCursor(const std::string& name) = 0;
    virtual void ShowCursor() = 0;
    virtual void HideCursor() = 0;
    virtual void SetMouseWheelEnable(int32_t flag) = 0;
    virtual void OpenInputBox(int32_t show, const std::string& text, int32_t mask) = 0;
    virtual void SetEnableIME(int32_t flag) = 0;
    // Receives the x of the controller's BeginCapture(x, y), although the parameter is called
    // flag.
    virtual void BeginCapture(int32_t flag) = 0;
    virtual void EndCapture() = 0;
    virtual int32_t IsCapturing() = 0;
    virtual void SetCursorImage(const std::string& name, const std::string& image) = 0;
    virtual int32_t GetIMENum() = 0;
    // The controller's index is unsigned and this one signed, so a script's 4294967295 arrives as
    // -1; an implementer has to check for negative values as well as too large ones.
    virtual std::string GetIMENameByIdx(int32_t index) = 0;
    virtual void SetIME(int32_t index) = 0;
    virtual void SetIMEByName(const std::string& name) = 0;
    virtual int32_t GetCurIME() = 0;
    virtual void ShowIEWindow() = 0;
    virtual void HideIEWindow() = 0;
    virtual void SetIEWindowRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void SetIEWindowURL(const std::string& url) = 0;
    virtual void SetIEWindowAccount(const std::string& account) = 0;
    // The controller has no query of this name; scripts see the state as bFullScreen in
    // SDisplaySettings.
    virtual int32_t IsFullScreen() = 0;
    virtual void SetFullScreen(int32_t flag) = 0;
    // Both results are signed, while SDisplaySettings holds unsigned sizes: a -1 given here would
    // turn into 4294967295 there.
    virtual void GetDisplaySize(int& width, int& height) = 0;
    virtual void SetDisplaySize(int32_t width, int32_t height) = 0;
    // Uses the scale of SDisplaySettings::enQuality, from 0 for extra to 3 for low. The controller
    // reports 4 or more as 2, so a new level would show up as normal until that rule changes too.
    virtual int32_t GetDisplayQuality() = 0;
    virtual void SetDisplayQuality(int32_t quality) = 0;
    virtual int32_t GetMouseSensitivity() = 0;
    virtual void SetMouseSensitivity(int32_t value) = 0;
    virtual int32_t GetMusicVolumeFactor() = 0;
    virtual void SetMusicVolumeFactor(int32_t volume) = 0;
    virtual int32_t GetSoundVolumeFactor() = 0;
    virtual void SetSoundVolumeFactor(int32_t volume) = 0;
    // Fills seven values, but the controller passes on only six of them as defaults: its record
    // keeps the quality it had. Full screen has no default here and keeps its value as well.
    virtual void GetDefaultDisplaySettings(int& quality, int& width, int& height, int& music, int& sound, int& main,
                                           int& sensitivity) = 0;
    virtual int32_t GetMainVolume() = 0;
    virtual void SetMainVolume(int32_t volume) = 0;
    virtual void SetMute(uint32_t flag) = 0;
    virtual uint32_t IsMute() = 0;
    virtual void ScreenShoots() = 0;
    virtual void SetFPS(int32_t flag) = 0;
    virtual int32_t IsFPS() = 0;
    virtual bool WhetherFirstPlays() = 0;
    virtual int32_t RecordAccount() = 0;
    virtual std::string Account() = 0;
    virtual std::string Password() = 0;
    virtual void SaveConfigs() = 0;
    // Takes plain C strings where the controller takes std::string, so the pointers are only good
    // for the length of the call; an implementer that keeps the texts must copy them.
    virtual void SetUIntConfig(const char* section, const char* key, uint32_t value) = 0;
    virtual void SetStringConfig(const char* section, const char* key, const char* value) = 0;
    virtual int32_t GetAppType() = 0;
    virtual void PostExitMessage() = 0;
    // The controller accepts null pointers for both texts and turns them into empty ones, so an
    // implementer sees "" and cannot tell it from a missing text.
    virtual void OpenRecharge(const std::string& a, const std::string& b) = 0;
    virtual int32_t ShowDownloadTip() = 0;
    virtual int32_t IsWeb() = 0;
    virtual int32_t IsTiny() = 0;
    virtual void SetMousePosition(int32_t x, int32_t y) = 0;
    // The controller's method of this name takes x, y and pressed, in that order; the same holds
    // for InputRightButton.
    virtual void InputLeftButton(int32_t a, int32_t b, int32_t c) = 0;
    virtual void InputRightButton(int32_t a, int32_t b, int32_t c) = 0;
    virtual std::string UrlEscape(const std::string& text) = 0;
    virtual std::string GetPlatformParam(int32_t index) = 0;
    virtual void Shake(int32_t ignored) = 0;
    virtual void EnergyConservation(uint32_t flag) = 0;
    virtual uint32_t IsEnergyConservation() = 0;
    virtual void CaratYPositionChanged() = 0;
    virtual void InitVoice(const std::string& a, const std::string& b, const std::string& c) = 0;
    virtual void StartRecord(int32_t id) = 0;
    // Carries no id, so an implementer that needs to know which recording ends has to remember the
    // one given to StartRecord.
    virtual void StopRecord() = 0;
    virtual void StartPlay(int32_t id, const std::string& voice) = 0;
    virtual void StopPlay() = 0;
    virtual void UploadRecord(int32_t id, const std::string& voice) = 0;
    virtual void ClearRecord(int32_t id, const std::string& kind) = 0;
    virtual void SDKInit(const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                         const std::string& e) = 0;
    // The empty default text is declared on the controller, not here: code calling this interface
    // directly has to pass a text itself.
    virtual void SDKLogin(const std::string& a) = 0;
    virtual void SDKUserCenter(const std::string& a) = 0;
    virtual void SDKEnterBBS(const std::string& a) = 0;
    virtual void SDKUserFeedback(const std::string& a) = 0;
    virtual void SDKGamePause() = 0;
    // The controller requires a to e and fills f to k with empty texts when they are left out, so
    // an implementer must expect any of the last six to be empty.
    virtual void SDKPayment(const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                            const std::string& e, const std::string& f, const std::string& g, const std::string& h,
                            const std::string& i, const std::string& j, const std::string& k) = 0;
    virtual void SDKLogout(const std::string& a) = 0;
    virtual void AppStoreSDKInit(const std::string& a) = 0;
    virtual void AppStoreSDKUserInit(const std::string& a, const std::string& b, const std::string& c,
                                     const std::string& d) = 0;
    virtual void AppStoreSDKAlertInfo(const std::string& a, const std::string& b) = 0;
    virtual void AppStoreSDKPayment(const std::string& a, const std::string& b, const std::string& c,
                                    const std::string& d, const std::string& e) = 0;
    virtual void OnUserInput() = 0;
    virtual uint32_t ShowHiddenServer() = 0;
    virtual void SysTriggerURL(const std::string& url) = 0;
    virtual int32_t SDKDeinit() = 0;
    virtual void SDKReAuth(const std::string& a, const std::string& b) = 0;

protected:
    // Protected and not virtual, so nobody can delete the object through this interface. The
    // controller holds a plain pointer without owning it; it has to be given null or another
    // object before this one goes away.
    ~IUIAppHelper() = default;
};
