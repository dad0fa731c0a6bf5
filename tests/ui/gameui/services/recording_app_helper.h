// A recording platform services object: the edge the application services facade talks to.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ui/gameui/services/iui_app_helper.h"

namespace services_test {

// Stands in for the platform services and turns each operation into a record of its name and
// arguments, in call order. Queries record themselves too and then reply from public fields that a
// test fills beforehand: numbers by operation name, strings from one shared text, sizes and
// defaults from their own fields. Nothing here touches the real platform, and setters do not
// change what the queries answer. A test attaches the object to the facade, sets the replies,
// makes its calls and inspects the records.
class RecordingAppHelper final : public IUIAppHelper {
public:
    // Arguments are kept as strings in parameter order, numbers in decimal, so one vector
    // comparison checks a whole call.
    struct Call {
        std::string op;
        std::vector<std::string> args;
    };

    // Reference counting does nothing here: the object belongs to the test that declares it, and
    // releasing it must not delete it. These three calls are not recorded, so they do not disturb
    // the call counts that tests check.
    int AddRef() override { return 0; }
    int Release() override { return 0; }
    int GetRef() const override { return 0; }
    void Exit() override
    {
        Record("Exit");
    }

    void ExitThenUpdate() override
    {
        Record("ExitThenUpdate");
    }

    // The flag is stored as a number, so 1 is compared as "1".
    void OpenIE(const std::string& url, int32_t inGame) override
    {
        Record("OpenIE", {url, std::to_string(inGame)});
    }

    void SetCursor(const std::string& name) override
    {
        Record("SetCursor", {name});
    }

    void ShowCursor() override
    {
        Record("ShowCursor");
    }

    void HideCursor() override
    {
        Record("HideCursor");
    }

    void SetMouseWheelEnable(int32_t flag) override
    {
        Record("SetMouseWheelEnable", {std::to_string(flag)});
    }

    // The text sits between the two numbers in the record, as in the parameter list.
    void OpenInputBox(int32_t show, const std::string& text, int32_t mask) override
    {
        Record("OpenInputBox", {std::to_string(show), text, std::to_string(mask)});
    }

    void SetEnableIME(int32_t flag) override
    {
        Record("SetEnableIME", {std::to_string(flag)});
    }

    // Takes a single flag, so a record of this operation has one argument however many the facade
    // was given.
    void BeginCapture(int32_t flag) override
    {
        Record("BeginCapture", {std::to_string(flag)});
    }

    void EndCapture() override
    {
        Record("EndCapture");
    }

    // The pattern of the number queries: record the call, then look up the reply under the same
    // name. The two strings must match the key a test puts in answers, otherwise the fallback
    // value is returned without any error.
    int32_t IsCapturing() override
    {
        Record("IsCapturing");
        return static_cast<int32_t>(Answer("IsCapturing"));
    }

    void SetCursorImage(const std::string& name, const std::string& image) override
    {
        Record("SetCursorImage", {name, image});
    }

    int32_t GetIMENum() override
    {
        Record("GetIMENum");
        return static_cast<int32_t>(Answer("GetIMENum"));
    }

    // The index is recorded but does not select the reply; every index gives the same text.
    std::string GetIMENameByIdx(int32_t index) override
    {
        Record("GetIMENameByIdx", {std::to_string(index)});
        return text;
    }

    void SetIME(int32_t index) override
    {
        Record("SetIME", {std::to_string(index)});
    }

    void SetIMEByName(const std::string& name) override
    {
        Record("SetIMEByName", {name});
    }

    int32_t GetCurIME() override
    {
        Record("GetCurIME");
        return static_cast<int32_t>(Answer("GetCurIME"));
    }

    void ShowIEWindow() override
    {
        Record("ShowIEWindow");
    }

    void HideIEWindow() override
    {
        Record("HideIEWindow");
    }

    // Four numbers in the order x, y, width, height, so swapped arguments show up in the record.
    void SetIEWindowRect(int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        Record("SetIEWindowRect", {std::to_string(x), std::to_string(y), std::to_string(width), std::to_string(height)});
    }

    void SetIEWindowURL(const std::string& url) override
    {
        Record("SetIEWindowURL", {url});
    }

    void SetIEWindowAccount(const std::string& account) override
    {
        Record("SetIEWindowAccount", {account});
    }

    // The reply is passed on as stored and not reduced to 0 or 1.
    int32_t IsFullScreen() override
    {
        Record("IsFullScreen");
        return static_cast<int32_t>(Answer("IsFullScreen"));
    }

    // Only records: IsFullScreen keeps giving the reply the test has set.
    void SetFullScreen(int32_t flag) override
    {
        Record("SetFullScreen", {std::to_string(flag)});
    }

    // The size comes from displayWidth and displayHeight, so an entry in answers under this name
    // has no effect.
    void GetDisplaySize(int& width, int& height) override
    {
        Record("GetDisplaySize");
        width = displayWidth; height = displayHeight;
    }

    void SetDisplaySize(int32_t width, int32_t height) override
    {
        Record("SetDisplaySize", {std::to_string(width), std::to_string(height)});
    }

    // The stored reply is 64 bits wide and is narrowed here. No range check is made, so a test can
    // send 7 or -1 to see how the facade bounds them.
    int32_t GetDisplayQuality() override
    {
        Record("GetDisplayQuality");
        return static_cast<int32_t>(Answer("GetDisplayQuality"));
    }

    void SetDisplayQuality(int32_t quality) override
    {
        Record("SetDisplayQuality", {std::to_string(quality)});
    }

    int32_t GetMouseSensitivity() override
    {
        Record("GetMouseSensitivity");
        return static_cast<int32_t>(Answer("GetMouseSensitivity"));
    }

    void SetMouseSensitivity(int32_t value) override
    {
        Record("SetMouseSensitivity", {std::to_string(value)});
    }

    int32_t GetMusicVolumeFactor() override
    {
        Record("GetMusicVolumeFactor");
        return static_cast<int32_t>(Answer("GetMusicVolumeFactor"));
    }

    void SetMusicVolumeFactor(int32_t volume) override
    {
        Record("SetMusicVolumeFactor", {std::to_string(volume)});
    }

    int32_t GetSoundVolumeFactor() override
    {
        Record("GetSoundVolumeFactor");
        return static_cast<int32_t>(Answer("GetSoundVolumeFactor"));
    }

    void SetSoundVolumeFactor(int32_t volume) override
    {
        Record("SetSoundVolumeFactor", {std::to_string(volume)});
    }

    // The positions in defaults follow this parameter list: quality, width, height, music, sound,
    // main volume, sensitivity. Main volume is at 5 and sensitivity at 6, so a test that sets
    // defaults[5] to 80 gets a main volume of 80.
    void GetDefaultDisplaySettings(int& quality, int& width, int& height, int& music, int& sound, int& main, int& sensitivity) override
    {
        Record("GetDefaultDisplaySettings");
        quality = defaults[0]; width = defaults[1]; height = defaults[2]; music = defaults[3]; sound = defaults[4]; main = defaults[5]; sensitivity = defaults[6];
    }

    int32_t GetMainVolume() override
    {
        Record("GetMainVolume");
        return static_cast<int32_t>(Answer("GetMainVolume"));
    }

    void SetMainVolume(int32_t volume) override
    {
        Record("SetMainVolume", {std::to_string(volume)});
    }

    // The flag is unsigned, so a caller's -1 would be recorded as 4294967295.
    void SetMute(uint32_t flag) override
    {
        Record("SetMute", {std::to_string(flag)});
    }

    // A reply of 5 leaves here as 5, which lets a test see whether the facade reduces it to 1.
    uint32_t IsMute() override
    {
        Record("IsMute");
        return static_cast<uint32_t>(Answer("IsMute"));
    }

    void ScreenShoots() override
    {
        Record("ScreenShoots");
    }

    void SetFPS(int32_t flag) override
    {
        Record("SetFPS", {std::to_string(flag)});
    }

    int32_t IsFPS() override
    {
        Record("IsFPS");
        return static_cast<int32_t>(Answer("IsFPS"));
    }

    // True for any nonzero value of the answer field, which is read directly and not looked up by
    // name.
    bool WhetherFirstPlays() override
    {
        Record("WhetherFirstPlays");
        return answer != 0;
    }

    // Despite the void-like name this is a query with a number reply, so it needs an entry in
    // answers when the result matters.
    int32_t RecordAccount() override
    {
        Record("RecordAccount");
        return static_cast<int32_t>(Answer("RecordAccount"));
    }

    // Shares its reply with Password, GetIMENameByIdx and GetPlatformParam. A test that needs
    // different strings has to change text between the calls.
    std::string Account() override
    {
        Record("Account");
        return text;
    }

    std::string Password() override
    {
        Record("Password");
        return text;
    }

    void SaveConfigs() override
    {
        Record("SaveConfigs");
    }

    // Building a std::string from a null pointer is undefined, so null is replaced by an empty
    // string first. The record therefore cannot tell null from empty.
    void SetUIntConfig(const char* section, const char* key, uint32_t value) override
    {
        Record("SetUIntConfig", {std::string(section ? section : ""), std::string(key ? key : ""), std::to_string(value)});
    }

    // The value gets the same null check as the section and the key.
    void SetStringConfig(const char* section, const char* key, const char* value) override
    {
        Record("SetStringConfig", {std::string(section ? section : ""), std::string(key ? key : ""), std::string(value ? value : "")});
    }

    int32_t GetAppType() override
    {
        Record("GetAppType");
        return static_cast<int32_t>(Answer("GetAppType"));
    }

    void PostExitMessage() override
    {
        Record("PostExitMessage");
    }

    void OpenRecharge(const std::string& a, const std::string& b) override
    {
        Record("OpenRecharge", {a, b});
    }

    int32_t ShowDownloadTip() override
    {
        Record("ShowDownloadTip");
        return static_cast<int32_t>(Answer("ShowDownloadTip"));
    }

    int32_t IsWeb() override
    {
        Record("IsWeb");
        return static_cast<int32_t>(Answer("IsWeb"));
    }

    int32_t IsTiny() override
    {
        Record("IsTiny");
        return static_cast<int32_t>(Answer("IsTiny"));
    }

    void SetMousePosition(int32_t x, int32_t y) override
    {
        Record("SetMousePosition", {std::to_string(x), std::to_string(y)});
    }

    // The three numbers are recorded in the order received, with no meaning attached to them.
    void InputLeftButton(int32_t a, int32_t b, int32_t c) override
    {
        Record("InputLeftButton", {std::to_string(a), std::to_string(b), std::to_string(c)});
    }

    void InputRightButton(int32_t a, int32_t b, int32_t c) override
    {
        Record("InputRightButton", {std::to_string(a), std::to_string(b), std::to_string(c)});
    }

    // The parameter hides the member of the same name, so the result depends on the argument and
    // not on the preset reply: "a b" gives "a%20b". The record holds the argument before escaping.
    std::string UrlEscape(const std::string& text) override
    {
        Record("UrlEscape", {text});
        // Spaces only: enough to tell the escaped text from the argument.
        std::string out;
        // Both branches build a std::string because the two sides of the conditional need a common
        // type.
        for (char c : text) out += c == ' ' ? std::string("%20") : std::string(1, c);
        return out;
    }

    std::string GetPlatformParam(int32_t index) override
    {
        Record("GetPlatformParam", {std::to_string(index)});
        return text;
    }

    // The argument is recorded whatever its name says, so tests can check what was passed.
    void Shake(int32_t ignored) override
    {
        Record("Shake", {std::to_string(ignored)});
    }

    void EnergyConservation(uint32_t flag) override
    {
        Record("EnergyConservation", {std::to_string(flag)});
    }

    // Independent of the setter above: the reply is the preset one, even after
    // EnergyConservation(1).
    uint32_t IsEnergyConservation() override
    {
        Record("IsEnergyConservation");
        return static_cast<uint32_t>(Answer("IsEnergyConservation"));
    }

    void CaratYPositionChanged() override
    {
        Record("CaratYPositionChanged");
    }

    void InitVoice(const std::string& a, const std::string& b, const std::string& c) override
    {
        Record("InitVoice", {a, b, c});
    }

    void StartRecord(int32_t id) override
    {
        Record("StartRecord", {std::to_string(id)});
    }

    void StopRecord() override
    {
        Record("StopRecord");
    }

    // The id comes first and the voice second, the same order as in UploadRecord.
    void StartPlay(int32_t id, const std::string& voice) override
    {
        Record("StartPlay", {std::to_string(id), voice});
    }

    void StopPlay() override
    {
        Record("StopPlay");
    }

    void UploadRecord(int32_t id, const std::string& voice) override
    {
        Record("UploadRecord", {std::to_string(id), voice});
    }

    void ClearRecord(int32_t id, const std::string& kind) override
    {
        Record("ClearRecord", {std::to_string(id), kind});
    }

    // All five strings are recorded, empty ones included, so a position in args always means the
    // same parameter.
    void SDKInit(const std::string& a, const std::string& b, const std::string& c, const std::string& d, const std::string& e) override
    {
        Record("SDKInit", {a, b, c, d, e});
    }

    void SDKLogin(const std::string& a) override
    {
        Record("SDKLogin", {a});
    }

    void SDKUserCenter(const std::string& a) override
    {
        Record("SDKUserCenter", {a});
    }

    void SDKEnterBBS(const std::string& a) override
    {
        Record("SDKEnterBBS", {a});
    }

    void SDKUserFeedback(const std::string& a) override
    {
        Record("SDKUserFeedback", {a});
    }

    void SDKGamePause() override
    {
        Record("SDKGamePause");
    }

    // The interface takes eleven strings. A facade call with fewer still produces eleven entries,
    // the rest empty, and a comparison has to list them all.
    void SDKPayment(const std::string& a, const std::string& b, const std::string& c, const std::string& d, const std::string& e, const std::string& f, const std::string& g, const std::string& h, const std::string& i, const std::string& j, const std::string& k) override
    {
        Record("SDKPayment", {a, b, c, d, e, f, g, h, i, j, k});
    }

    void SDKLogout(const std::string& a) override
    {
        Record("SDKLogout", {a});
    }

    void AppStoreSDKInit(const std::string& a) override
    {
        Record("AppStoreSDKInit", {a});
    }

    void AppStoreSDKUserInit(const std::string& a, const std::string& b, const std::string& c, const std::string& d) override
    {
        Record("AppStoreSDKUserInit", {a, b, c, d});
    }

    void AppStoreSDKAlertInfo(const std::string& a, const std::string& b) override
    {
        Record("AppStoreSDKAlertInfo", {a, b});
    }

    // Five strings, unlike the eleven of SDKPayment, so expectations for one do not fit the other.
    void AppStoreSDKPayment(const std::string& a, const std::string& b, const std::string& c, const std::string& d, const std::string& e) override
    {
        Record("AppStoreSDKPayment", {a, b, c, d, e});
    }

    void OnUserInput() override
    {
        Record("OnUserInput");
    }

    // An unsigned reply: a negative entry in answers would wrap to a large number.
    uint32_t ShowHiddenServer() override
    {
        Record("ShowHiddenServer");
        return static_cast<uint32_t>(Answer("ShowHiddenServer"));
    }

    void SysTriggerURL(const std::string& url) override
    {
        Record("SysTriggerURL", {url});
    }

    // Unlike SDKInit this one returns a number, taken from answers or the fallback.
    int32_t SDKDeinit() override
    {
        Record("SDKDeinit");
        return static_cast<int32_t>(Answer("SDKDeinit"));
    }

    void SDKReAuth(const std::string& a, const std::string& b) override
    {
        Record("SDKReAuth", {a, b});
    }

    // Per-operation answers of number queries (0 when unset).
    std::map<std::string, int64_t> answers;
    // The fallback for number queries without an entry in answers, and the direct reply of
    // WhetherFirstPlays.
    int64_t answer = 0;
    // The one reply shared by the string queries, except UrlEscape, which computes its own.
    std::string text;
    // Read by position in GetDefaultDisplaySettings; entries a test does not set stay 0.
    int defaults[7] = {};
    int displayWidth = 0, displayHeight = 0;
    // Grows with every recorded call and is not cleared here, so queries made while preparing a
    // test count towards its size and indexes.
    std::vector<Call> calls;

private:
    // The list is taken by value and moved into the record; operations without parameters leave it
    // empty.
    void Record(const char* op, std::vector<std::string> args = {}) { calls.push_back({op, std::move(args)}); }
    // With answers holding 5 for "IsMute" and answer at 0, "IsMute" gives 5 and other names give
    // 0. An entry of 0 still wins over a nonzero fallback.
    int64_t Answer(const char* op) const
    {
        // Uses find because operator[] would insert missing names and cannot be called in a const
        // method.
        auto it = answers.find(op);
        return it == answers.end() ? answer : it->second;
    }
};

}  // namespace services_test
