// SUIAppController: one forwarder per platform service; each checks for the services object.
#include "ui/gameui/services/app_controller.h"

#include "ui/gameui/services/ui_logger.h"

// Passes calls from the UI on to the platform services object behind m_pServices, through one
// shared controller. Without that object, commands do nothing and queries answer 0 or an empty
// string, so callers need no check of their own. Some methods fetch the pointer through Required,
// which logs the first such early call; the others test it directly and stay silent. Between the
// two sides values are mostly just cast between signed and unsigned. GetDisplaySettings is
// different: it gathers several answers into a member and returns a reference to it.
SUIAppController* SUIAppController::Instance()
{
    static SUIAppController s_Controller;
    return &s_Controller;
}

// Drops the services pointer without destroying the object, and arms the log message of Required
// again.
void SUIAppController::ResetForTests()
{
    m_pServices = nullptr;
    m_DisplaySettings = {};
    m_nViewUpPos = 0;
    m_bUnsetLogged = false;
}

// Logs once, not once per method: if GetDisplaySettings and then IsFPS come too early, only the
// first is named. The result can still be null, so each caller has to test it.
IUIAppHelper* SUIAppController::Required(const char* op)
{
    if (!m_pServices && !m_bUnsetLogged) {
        m_bUnsetLogged = true;
        SUiLog(kLogUi, "SUIAppController::%s called before the platform services were installed", op);
    }
    return m_pServices;
}

// Returns the member itself, so a held reference changes with the next call. Without services it
// keeps the values of the last successful call, or its initial ones.
SDisplaySettings& SUIAppController::GetDisplaySettings(uint32_t useDefaults)
{
    IUIAppHelper* s = Required("GetDisplaySettings");
    if (!s) return m_DisplaySettings;
    SDisplaySettings& d = m_DisplaySettings;
    if (useDefaults) {
        // These starting values stand for whatever the service leaves unset. The quality is
        // received but not stored, and full screen is not asked for, so in this branch enQuality
        // and bFullScreen keep their earlier values.
        int quality = 2, width = 0, height = 0, music = 0, sound = 0, main = 0, sensitivity = 0;
        s->GetDefaultDisplaySettings(quality, width, height, music, sound, main, sensitivity);
        d.uWidth = static_cast<uint32_t>(width);
        d.uHeight = static_cast<uint32_t>(height);
        d.nMusicVolume = music;
        d.nSoundVolume = sound;
        d.nMainVolume = main;
        d.nMouseSensitivity = sensitivity;
        return d;
    }
    // Compared unsigned: a negative answer reads as 2 like any answer of 4 or more.
    const uint32_t quality = static_cast<uint32_t>(s->GetDisplayQuality());
    // Answers 0 to 3 pass unchanged; 4 gives 2, and -1 becomes 0xffffffff in the unsigned
    // comparison and gives 2 as well.
    d.enQuality = quality >= 4 ? 2 : static_cast<int32_t>(quality);
    d.bFullScreen = static_cast<uint32_t>(s->IsFullScreen());
    d.nMusicVolume = s->GetMusicVolumeFactor();
    d.nSoundVolume = s->GetSoundVolumeFactor();
    d.nMouseSensitivity = s->GetMouseSensitivity();
    d.nMainVolume = s->GetMainVolume();
    int width = 0, height = 0;
    s->GetDisplaySize(width, height);
    d.uWidth = static_cast<uint32_t>(width);
    d.uHeight = static_cast<uint32_t>(height);
    return d;
}

// Tests the pointer directly, so asking to exit before the services exist is ignored without a log
// line.
void SUIAppController::Exit()
{
    if (m_pServices) m_pServices->Exit();
}

void SUIAppController::ExitThenUpdate()
{
    if (m_pServices) m_pServices->ExitThenUpdate();
}

// The flag keeps its bits in the cast, so 0xffffffff arrives as -1.
void SUIAppController::OpenIE(const std::string& url, uint32_t flag)
{
    if (m_pServices) m_pServices->OpenIE(url, static_cast<int32_t>(flag));
}

void SUIAppController::SetCursor(const std::string& name)
{
    if (m_pServices) m_pServices->SetCursor(name);
}

void SUIAppController::ShowCursor()
{
    if (m_pServices) m_pServices->ShowCursor();
}

void SUIAppController::HideCursor()
{
    if (m_pServices) m_pServices->HideCursor();
}

void SUIAppController::SetMouseWheelEnable(uint32_t flag)
{
    if (m_pServices) m_pServices->SetMouseWheelEnable(static_cast<int32_t>(flag));
}

// Both show and mask change to signed with their bits kept; a mask with the top bit set arrives as
// a negative number.
void SUIAppController::OpenInputBox(uint32_t show, const std::string& text, uint32_t mask)
{
    if (m_pServices) m_pServices->OpenInputBox(static_cast<int32_t>(show), text, static_cast<int32_t>(mask));
}

void SUIAppController::SetEnableIME(uint32_t flag)
{
    if (m_pServices) m_pServices->SetEnableIME(static_cast<int32_t>(flag));
}

void SUIAppController::BeginCapture(int32_t x, int32_t y)
{
    if (IUIAppHelper* s = Required("BeginCapture")) s->BeginCapture(x);
}

void SUIAppController::EndCapture()
{
    if (IUIAppHelper* s = Required("EndCapture")) s->EndCapture();
}

// The service's answer is cast, not reduced to 0 or 1, so test it for non-zero instead of
// comparing it with 1.
uint32_t SUIAppController::IsCapturing()
{
    IUIAppHelper* s = Required("IsCapturing");
    return s ? static_cast<uint32_t>(s->IsCapturing()) : 0u;
}

void SUIAppController::SetCursorImage(const std::string& a, const std::string& b)
{
    if (IUIAppHelper* s = Required("SetCursorImage")) s->SetCursorImage(a, b);
}

// With no services the count is 0, so a loop over the input methods runs zero times. A negative
// answer would turn into a very large count.
uint32_t SUIAppController::GetIMENum()
{
    IUIAppHelper* s = Required("GetIMENum");
    return s ? static_cast<uint32_t>(s->GetIMENum()) : 0u;
}

// The index is not compared with GetIMENum here; one out of range reaches the service as it is.
std::string SUIAppController::GetIMENameByIdx(uint32_t index)
{
    IUIAppHelper* s = Required("GetIMENameByIdx");
    return s ? s->GetIMENameByIdx(static_cast<int32_t>(index)) : std::string();
}

void SUIAppController::SetIME(uint32_t index)
{
    if (IUIAppHelper* s = Required("SetIME")) s->SetIME(static_cast<int32_t>(index));
}

void SUIAppController::SetIMEByName(const std::string& name)
{
    if (IUIAppHelper* s = Required("SetIMEByName")) s->SetIMEByName(name);
}

// An answer of 0 can be a real index or mean that there are no services; the result alone does not
// tell which.
uint32_t SUIAppController::GetCurIME()
{
    IUIAppHelper* s = Required("GetCurIME");
    return s ? static_cast<uint32_t>(s->GetCurIME()) : 0u;
}

void SUIAppController::ShowIEWindow()
{
    if (IUIAppHelper* s = Required("ShowIEWindow")) s->ShowIEWindow();
}

void SUIAppController::HideIEWindow()
{
    if (IUIAppHelper* s = Required("HideIEWindow")) s->HideIEWindow();
}

// Position and size go on unclamped, negative values included.
void SUIAppController::SetIEWindowRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (IUIAppHelper* s = Required("SetIEWindowRect")) s->SetIEWindowRect(x, y, width, height);
}

void SUIAppController::SetIEWindowURL(const std::string& url)
{
    if (IUIAppHelper* s = Required("SetIEWindowURL")) s->SetIEWindowURL(url);
}

// Unlike the other calls for this window, it bypasses Required, so an account set too early is
// lost without a log line.
void SUIAppController::SetIEWindowAccount(const std::string& account)
{
    if (m_pServices) m_pServices->SetIEWindowAccount(account);
}

// Like the other display and volume setters, it leaves m_DisplaySettings alone; the new state
// shows there only after GetDisplaySettings has asked the service again.
void SUIAppController::SetFullScreen(uint32_t flag)
{
    if (IUIAppHelper* s = Required("SetFullScreen")) s->SetFullScreen(static_cast<int32_t>(flag));
}

// Undoes the cast made in GetDisplaySettings, so a size read there can be passed back unchanged.
void SUIAppController::SetDisplaySize(uint32_t width, uint32_t height)
{
    if (IUIAppHelper* s = Required("SetDisplaySize")) s->SetDisplaySize(static_cast<int32_t>(width), static_cast<int32_t>(height));
}

// No range check is made here, although GetDisplaySettings reports a quality outside 0 to 3 as 2.
// A value of 5 that the service accepts and returns would therefore read back as 2.
void SUIAppController::SetDisplayQuality(int32_t quality)
{
    if (IUIAppHelper* s = Required("SetDisplayQuality")) s->SetDisplayQuality(quality);
}

void SUIAppController::SetMouseSensitivity(int32_t value)
{
    if (IUIAppHelper* s = Required("SetMouseSensitivity")) s->SetMouseSensitivity(value);
}

// The volume is passed on without clamping, so its valid range is up to the service.
void SUIAppController::SetMusicVolumeFactor(int32_t volume)
{
    if (IUIAppHelper* s = Required("SetMusicVolumeFactor")) s->SetMusicVolumeFactor(volume);
}

void SUIAppController::SetSoundVolumeFactor(int32_t volume)
{
    if (IUIAppHelper* s = Required("SetSoundVolumeFactor")) s->SetSoundVolumeFactor(volume);
}

// Silent without services, unlike the music and sound setters above.
void SUIAppController::SetMainVolume(int32_t volume)
{
    if (m_pServices) m_pServices->SetMainVolume(volume);
}

void SUIAppController::SetMute(uint32_t flag)
{
    if (m_pServices) m_pServices->SetMute(flag);
}

// Reduced to exactly 0 or 1, whatever non-zero value the service gives.
uint32_t SUIAppController::IsMute()
{
    return m_pServices ? (m_pServices->IsMute() != 0 ? 1u : 0u) : 0u;
}

void SUIAppController::ScreenShoots()
{
    if (IUIAppHelper* s = Required("ScreenShoots")) s->ScreenShoots();
}

void SUIAppController::SetFPS(uint32_t flag)
{
    if (IUIAppHelper* s = Required("SetFPS")) s->SetFPS(static_cast<int32_t>(flag));
}

// Cast only, unlike IsMute, so any non-zero answer means yes.
uint32_t SUIAppController::IsFPS()
{
    IUIAppHelper* s = Required("IsFPS");
    return s ? static_cast<uint32_t>(s->IsFPS()) : 0u;
}

// Without services the answer is 0, which reads as not being the first play.
uint32_t SUIAppController::WhetherFirstPlays()
{
    return m_pServices ? (m_pServices->WhetherFirstPlays() ? 1u : 0u) : 0u;
}

uint32_t SUIAppController::RecordAccount()
{
    return m_pServices ? static_cast<uint32_t>(m_pServices->RecordAccount()) : 0u;
}

// An empty string stands both for an empty account and for absent services. Password behaves the
// same way.
std::string SUIAppController::Account()
{
    return m_pServices ? m_pServices->Account() : std::string();
}

std::string SUIAppController::Password()
{
    return m_pServices ? m_pServices->Password() : std::string();
}

void SUIAppController::SaveConfigs()
{
    if (m_pServices) m_pServices->SaveConfigs();
}

// The names are passed as C strings, so anything behind an embedded zero byte is dropped.
void SUIAppController::SetUIntConfig(const std::string& section, const std::string& key, uint32_t value)
{
    if (m_pServices) m_pServices->SetUIntConfig(section.c_str(), key.c_str(), value);
}

// The value is cut at an embedded zero byte too, so binary data does not fit through here.
void SUIAppController::SetStringConfig(const std::string& section, const std::string& key, const std::string& value)
{
    if (m_pServices) m_pServices->SetStringConfig(section.c_str(), key.c_str(), value.c_str());
}

// Here 0 is also the answer without services, so it is no proof of a particular type.
int32_t SUIAppController::GetAppType()
{
    return m_pServices ? m_pServices->GetAppType() : 0;
}

void SUIAppController::PostExitMessage()
{
    if (m_pServices) m_pServices->PostExitMessage();
}

// Null pointers become empty texts, so the service is never handed a null from here.
void SUIAppController::OpenRecharge(const char* a, const char* b)
{
    if (m_pServices) m_pServices->OpenRecharge(a ? a : "", b ? b : "");
}

uint32_t SUIAppController::ShowDownloadTip()
{
    return m_pServices ? static_cast<uint32_t>(m_pServices->ShowDownloadTip()) : 0u;
}

uint32_t SUIAppController::IsWeb()
{
    return m_pServices ? static_cast<uint32_t>(m_pServices->IsWeb()) : 0u;
}

uint32_t SUIAppController::IsTiny()
{
    return m_pServices ? static_cast<uint32_t>(m_pServices->IsTiny()) : 0u;
}

void SUIAppController::SetMousePosition(int32_t x, int32_t y)
{
    if (m_pServices) m_pServices->SetMousePosition(x, y);
}

// The coordinates travel with the button state, so no earlier SetMousePosition call is required by
// this code.
void SUIAppController::InputLeftButton(int32_t x, int32_t y, uint32_t pressed)
{
    if (m_pServices) m_pServices->InputLeftButton(x, y, static_cast<int32_t>(pressed));
}

void SUIAppController::InputRightButton(int32_t x, int32_t y, uint32_t pressed)
{
    if (m_pServices) m_pServices->InputRightButton(x, y, static_cast<int32_t>(pressed));
}

// Without services the result is empty, not the unescaped text, so an address built from it would
// lack that part.
std::string SUIAppController::UrlEscape(const std::string& text)
{
    return m_pServices ? m_pServices->UrlEscape(text) : std::string();
}

// The index goes on unchecked, and an empty string may simply mean that no services are present.
std::string SUIAppController::GetPlatformParam(uint32_t index)
{
    return m_pServices ? m_pServices->GetPlatformParam(static_cast<int32_t>(index)) : std::string();
}

void SUIAppController::Shake(int32_t value)
{
    if (m_pServices) m_pServices->Shake(value);
}

void SUIAppController::EnergyConservation(uint32_t flag)
{
    if (m_pServices) m_pServices->EnergyConservation(flag);
}

// Returned as the service gives it, without reduction to 0 or 1.
uint32_t SUIAppController::IsEnergyConservation()
{
    return m_pServices ? static_cast<uint32_t>(m_pServices->IsEnergyConservation()) : 0u;
}

void SUIAppController::CaratYPositionChanged()
{
    if (m_pServices) m_pServices->CaratYPositionChanged();
}

void SUIAppController::InitVoice(const std::string& a, const std::string& b, const std::string& c)
{
    if (m_pServices) m_pServices->InitVoice(a, b, c);
}

// Recording and playing return nothing, so a caller cannot tell from the call whether it was
// forwarded.
void SUIAppController::StartRecord(int32_t id)
{
    if (m_pServices) m_pServices->StartRecord(id);
}

void SUIAppController::StopRecord()
{
    if (m_pServices) m_pServices->StopRecord();
}

void SUIAppController::StartPlay(int32_t id, const std::string& voice)
{
    if (m_pServices) m_pServices->StartPlay(id, voice);
}

void SUIAppController::StopPlay()
{
    if (m_pServices) m_pServices->StopPlay();
}

// Passes on the id and the voice text only; no record is kept here that would tie an upload to an
// earlier StartRecord.
void SUIAppController::UploadRecord(int32_t id, const std::string& voice)
{
    if (m_pServices) m_pServices->UploadRecord(id, voice);
}

void SUIAppController::ClearRecord(int32_t id, const std::string& kind)
{
    if (m_pServices) m_pServices->ClearRecord(id, kind);
}

// All arguments are strings and matched by position alone, so the compiler does not notice two of
// them swapped.
void SUIAppController::SDKInit(const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                               const std::string& e)
{
    if (m_pServices) m_pServices->SDKInit(a, b, c, d, e);
}

void SUIAppController::SDKLogin(const std::string& a)
{
    if (m_pServices) m_pServices->SDKLogin(a);
}

void SUIAppController::SDKUserCenter(const std::string& a)
{
    if (m_pServices) m_pServices->SDKUserCenter(a);
}

void SUIAppController::SDKEnterBBS(const std::string& a)
{
    if (m_pServices) m_pServices->SDKEnterBBS(a);
}

void SUIAppController::SDKUserFeedback(const std::string& a)
{
    if (m_pServices) m_pServices->SDKUserFeedback(a);
}

void SUIAppController::SDKGamePause()
{
    if (m_pServices) m_pServices->SDKGamePause();
}

// Eleven strings in a fixed order. When the parameter list changes, this forwarding line has to
// change in the same order, since a mix-up still compiles.
void SUIAppController::SDKPayment(const std::string& a, const std::string& b, const std::string& c,
                                  const std::string& d, const std::string& e, const std::string& f,
                                  const std::string& g, const std::string& h, const std::string& i,
                                  const std::string& j, const std::string& k)
{
    if (m_pServices) m_pServices->SDKPayment(a, b, c, d, e, f, g, h, i, j, k);
}

void SUIAppController::SDKLogout(const std::string& a)
{
    if (m_pServices) m_pServices->SDKLogout(a);
}

void SUIAppController::AppStoreSDKInit(const std::string& a)
{
    if (m_pServices) m_pServices->AppStoreSDKInit(a);
}

// The four strings keep their order on the way to the service, and empty ones are passed on as
// they are.
void SUIAppController::AppStoreSDKUserInit(const std::string& a, const std::string& b, const std::string& c,
                                           const std::string& d)
{
    if (m_pServices) m_pServices->AppStoreSDKUserInit(a, b, c, d);
}

void SUIAppController::AppStoreSDKAlertInfo(const std::string& a, const std::string& b)
{
    if (m_pServices) m_pServices->AppStoreSDKAlertInfo(a, b);
}

void SUIAppController::AppStoreSDKPayment(const std::string& a, const std::string& b, const std::string& c,
                                          const std::string& d, const std::string& e)
{
    if (m_pServices) m_pServices->AppStoreSDKPayment(a, b, c, d, e);
}

void SUIAppController::OnUserInput()
{
    if (m_pServices) m_pServices->OnUserInput();
}

// Without services it answers 0, so by default nothing is reported as shown.
uint32_t SUIAppController::ShowHiddenServer()
{
    return m_pServices ? static_cast<uint32_t>(m_pServices->ShowHiddenServer()) : 0u;
}

void SUIAppController::SysTriggerURL(const std::string& url)
{
    if (m_pServices) m_pServices->SysTriggerURL(url);
}

// Returns the service's own result; 0 also comes back when there was nothing to shut down. The
// services pointer is kept, so later calls are still forwarded.
uint32_t SUIAppController::SDKDeinit()
{
    return m_pServices ? static_cast<uint32_t>(m_pServices->SDKDeinit()) : 0u;
}

void SUIAppController::SDKReAuth(const std::string& a, const std::string& b)
{
    if (m_pServices) m_pServices->SDKReAuth(a, b);
}
