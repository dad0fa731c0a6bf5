// The launcher screen: message handling, progress animation, tips and prompts.
#include "shell/gameios/launcher_view_controller.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/log.h"
#include "shell/gameios/ios_launcher.h"
#include "platform/alert.h"
#include "platform/device.h"
#include "shell/gameios/shell_log.h"
#include "system/codepage.h"
#include "system/fifo.h"
#include "system/time.h"

namespace {

// Shows the launcher's progress while the launcher body runs on its own thread. viewDidLoad
// creates the launcher and its FIFO, starts the thread and sets a repeating timer; each tick runs
// routine, which changes tips, passes queued messages to Handle and moves the bar one step.
// Messages come in through the FIFO, and answers go back through reply cells found by id under one
// mutex. Prompts run the same loop, so routine can be entered again while Handle is still busy.
// Teardown cancels the timer, joins the thread and only then frees the launcher.
std::atomic<SIOSLauncher*> g_pLauncher{nullptr};

// Guards the id counter, the map, and the use of the pointers stored in it.
std::mutex g_ReplyMutex;
uint32_t g_LastReplyId = 0;
// Both pointers are borrowed from the waiting writer and hold only until it unregisters. The event
// may be null.
struct ReplyCell {
    std::atomic<int32_t>* cell;
    SEvent* wake;
};

// Built at first use. The caller must hold g_ReplyMutex.
std::map<uint32_t, ReplyCell>& ReplyCells()
{
    static std::map<uint32_t, ReplyCell> cells;
    return cells;
}

// Runs the launcher body on its own thread.
class LauncherThread : public SThread {
public:
    // The launcher is borrowed and must outlive the thread; the controller's destructor joins
    // before it frees the launcher.
    LauncherThread(SIOSLauncher* launcher, SLauncherViewController::LauncherBody body)
        : m_Launcher(launcher), m_Body(std::move(body))
    {
        SetName("launcher");
    }
    // Waits here, before the members go, because ThreadProc uses both of them.
    ~LauncherThread() override { WaitForEnd(); }
    int ThreadProc() override
    {
        m_Body(*m_Launcher);
        return 1;
    }

private:
    SIOSLauncher* m_Launcher;
    SLauncherViewController::LauncherBody m_Body;
};

// Signed difference of two readings of the wrapping millisecond clock.
int32_t Diff(uint32_t later, uint32_t earlier)
{
    // Subtracting first and converting afterwards keeps the result right across a wrap: 0x10 after
    // 0xFFFFFFF0 gives 32. It holds while the readings are less than about 24 days apart.
    return static_cast<int32_t>(later - earlier);
}

// Cuts UTF-8 text to at most max bytes without splitting a character.
std::string CutUtf8(const std::string& text, size_t max)
{
    if (text.size() <= max)
        return text;
    // text[n] is the first byte to be dropped. While it is a continuation byte the cut moves back:
    // with a limit of 255 and a three-byte character at 254 to 256, the result has 254 bytes.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

// GBK to UTF-8 into a buffer of 16 bytes per source byte plus 32; text that does not convert
// whole keeps its longest convertible prefix.
std::string GbkTipToUtf8(const char* text)
{
    const size_t len = strnlen(text, sizeof(SLauncherMsg::m_Text) - 1);
    std::vector<char> buf(16 * len + 32, '\0');
    // Tries one byte less each time. A tip cut in the middle of a two-byte character at 511 bytes
    // can thus still convert at 510.
    for (size_t n = len; n > 0; --n) {
        if (SConvertToUTF8(text, static_cast<int>(n), buf.data(), static_cast<int>(buf.size()), "gbk") >= 0)
            return std::string(buf.data());
    }
    return std::string();
}

// Only web addresses go to the system's opener: the text comes from the update server.
bool IsWebAddress(const char* url)
{
    return strncmp(url, "http://", 7) == 0 || strncmp(url, "https://", 8) == 0;
}

}  // namespace

// The id is never 0, since 0 in a message means that no reply is wanted. After the counter wraps,
// ids that are still registered are skipped as well.
uint32_t SLauncherReplyCells::Register(std::atomic<int32_t>* cell, SEvent* wake)
{
    std::lock_guard<std::mutex> lock(g_ReplyMutex);
    do {
        ++g_LastReplyId;
    } while (g_LastReplyId == 0 || ReplyCells().count(g_LastReplyId));
    ReplyCells()[g_LastReplyId] = ReplyCell{cell, wake};
    return g_LastReplyId;
}

// Once this returns, Answer can no longer reach the cell or the event, so the writer may let them
// go. An unknown id changes nothing.
void SLauncherReplyCells::Unregister(uint32_t id)
{
    std::lock_guard<std::mutex> lock(g_ReplyMutex);
    ReplyCells().erase(id);
}

// An id that is no longer registered gives false and touches nothing, which covers a prompt closed
// after its writer gave up.
bool SLauncherReplyCells::Answer(uint32_t id)
{
    std::lock_guard<std::mutex> lock(g_ReplyMutex);
    auto it = ReplyCells().find(id);
    if (it == ReplyCells().end())
        return false;
    // Stored before the signal, so that a woken writer finds the answer in place.
    it->second.cell->store(1, std::memory_order_release);
    // Under the lock: the writer unregisters before its event goes.
    if (it->second.wake)
        it->second.wake->Signal();
    return true;
}

// Null before a screen has created its launcher and after that screen is gone. The caller gets no
// ownership and must not keep the pointer beyond the screen's life.
SIOSLauncher* SGetIOSLauncher()
{
    return g_pLauncher.load(std::memory_order_acquire);
}

SLauncherViewController::SLauncherViewController(ILauncherScreenHost* parent, plat::RunLoop& loop)
    : m_Parent(parent), m_Loop(loop), m_Body([](SIOSLauncher& l) { l.Run(); }), m_Localize(plat::LocalizedString)
{
}

SLauncherViewController::~SLauncherViewController()
{
    // First of all, so that no tick runs during the teardown.
    if (m_Timer)
        m_Loop.Cancel(m_Timer);
    m_Timer = 0;
    // A launcher thread that still waits for an answer or downloads gives up on the stop
    // request; one that wrote message 0 or 1 has ended already. Either way it is joined before
    // its object goes.
    if (m_Launcher)
        m_Launcher->RequestStop();
    // The first wait is limited; if the thread has not ended by then, the second waits without a
    // limit.
    if (m_Thread && !m_Thread->JoinFor(kSThreadJoinLogMs, "launcher thread"))
        m_Thread->Join();
    m_Thread.reset();
    if (m_Launcher) {
        SIOSLauncher* expected = m_Launcher.get();
        // Clears the global pointer only if it still names this launcher, so that one stored later
        // by another screen is kept.
        g_pLauncher.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
        m_Launcher->m_ExtractLists[0].clear();
        m_Launcher->m_ExtractLists[1].clear();
    }
    m_Launcher.reset();
}

std::string SLauncherViewController::L(const std::string& key) const
{
    return m_Localize ? m_Localize(key) : key;
}

void SLauncherViewController::viewDidLoad()
{
    progress.m_Hidden = true;
    tiptxt.m_Hidden = true;

    m_Launcher.reset(new SIOSLauncher());
    // Filled in before the thread starts, because the launcher body reads these fields without a
    // lock.
    if (m_Parent) {
        m_Launcher->m_AppDataPath = m_Parent->AppDataPath();
        m_Launcher->m_BundlePath = m_Parent->BundlePath();
        m_Launcher->m_Udid = m_Parent->Udid();
        m_Launcher->m_IsJb = m_Parent->IsJailbroken();
    }
    if (m_Launcher->m_Fifo.Create(SLAUNCHER_FIFO_SIZE, SLAUNCHER_FIFO_MAX_RECORD)) {
        if (m_Body) {
            m_Thread.reset(new LauncherThread(m_Launcher.get(), m_Body));
            // A thread that did not start is dropped, so the destructor has nothing to join. The
            // screen and its timer stay.
            if (!m_Thread->Start()) {
                SLog log("gameclient.log");
                SShellLog(log, "Launcher thread start failed");
                m_Thread.reset();
            }
        }
        m_State = SLauncherScreenState();
        m_State.m_StartTime = SGetMilliSecondes();
        g_pLauncher.store(m_Launcher.get(), std::memory_order_release);
    }
    // OnProgress divides its durations by the same 100 ms, so the two values must change together.
    m_Timer = m_Loop.AddTimer(100, true, [this] { routine(); });
}

// The cleared timer id keeps the destructor from cancelling it a second time.
void SLauncherViewController::done()
{
    if (m_Timer)
        m_Loop.Cancel(m_Timer);
    m_Timer = 0;
    if (m_Parent)
        m_Parent->SwitchGame();
}

// The order sets what a hold stops: tips are handled before it and go on changing, while messages
// and the animation wait.
void SLauncherViewController::routine()
{
    if (m_Parent == nullptr || !m_Launcher)
        return;
    SLauncherScreenState& s = m_State;
    uint32_t now = SGetMilliSecondes();

    if (s.m_TipVisible && Diff(now, s.m_LastTipTime) > 5000) {
        std::string key;
        if (s.m_UseTipText) {
            key = CutUtf8(s.m_TipText, 255);
        } else {
            char name[32];
            snprintf(name, sizeof(name), "Tips%d", static_cast<int>(s.m_TipIndex));
            key = name;
            // Runs through Tips0 to Tips20 and starts over.
            s.m_TipIndex = (s.m_TipIndex + 1) % 21;
        }
        tiptxt.m_Text = L(key);
        s.m_LastTipTime = now;
    }

    if (s.m_HoldUntil != 0) {
        // The messages stay in the FIFO meanwhile, so a full or empty bar can be seen before the
        // next one changes it.
        if (Diff(now, s.m_HoldUntil) < 0)
            return;
        s.m_HoldUntil = 0;
    }

    SFifo& fifo = m_Launcher->m_Fifo;
    for (;;) {
        uint32_t len = 0;
        const char* data = fifo.Read(len);
        if (data == nullptr)
            break;
        // A copy: a prompt runs nested ticks that read further messages.
        SLauncherMsg msg;
        memset(&msg, 0, sizeof(msg));
        // A shorter record leaves the remaining fields zero, and a longer one is cut to the size
        // of the message.
        memcpy(&msg, data, len < sizeof(msg) ? len : sizeof(msg));
        msg.m_Text[sizeof(msg.m_Text) - 1] = '\0';
        // False ends the tick without touching the members again; records still queued wait for a
        // later tick.
        if (!Handle(msg))
            return;
    }

    // Read again because handling messages, prompts above all, may have taken long.
    now = SGetMilliSecondes();
    if (Diff(now, s.m_StartTime + 100) < 0)
        return;
    const float c = progress.m_Progress;
    // Added steps collect rounding errors, so a small tolerance decides whether the target is
    // reached.
    if (std::fabs(c - s.m_TargetProgress) < 0.0001f)
        return;
    float v = c + s.m_ProgressStep;
    // Stop at the target in the direction of travel, downward as well as upward.
    if (s.m_ProgressStep >= 0.0f ? v > s.m_TargetProgress : v < s.m_TargetProgress)
        v = s.m_TargetProgress;
    progress.SetProgress(v, true);
}

// Values between the ends are reached in even steps, one per tick: from 0.20 to 60 percent in 1000
// ms makes 10 ticks of 0.04. 0 and 100 are set at once and start a short hold.
void SLauncherViewController::OnProgress(int32_t percent, int32_t durationMs, bool* endTick)
{
    SLauncherScreenState& s = m_State;
    progress.m_Hidden = false;
    const float t = static_cast<float>(percent) / 100.0f;
    if (percent != 0 && percent != 100) {
        const float c = progress.m_Progress;
        // At least one tick, so that a duration below 100 ms does not divide by zero.
        const int32_t ticks = durationMs / 100 > 1 ? durationMs / 100 : 1;
        s.m_TargetProgress = t;
        s.m_ProgressStep = (t - c) / static_cast<float>(ticks);
        return;
    }
    progress.SetProgress(t, false);
    // The target follows the jump, otherwise the next tick would move the bar back towards the old
    // one.
    s.m_TargetProgress = t;
    s.m_ProgressStep = 1.0f;
    s.m_HoldUntil = SGetMilliSecondes() + 200;
    if (s.m_HoldUntil == 0)
        s.m_HoldUntil = 1;  // 0 means no hold
    *endTick = true;
}

// There is a single button, so no choice is returned. Running m_Loop lets the timer tick while the
// alert is open.
void SLauncherViewController::Prompt(const std::string& title, const std::string& button)
{
    plat::AlertRequest request;
    request.title = title;
    request.buttons.push_back(button);
    plat::ModalAlert(request, m_Loop);
}

// False tells routine to end its tick. routine has checked m_Parent, so it is used here without a
// test.
bool SLauncherViewController::Handle(const SLauncherMsg& msg)
{
    SLauncherScreenState& s = m_State;
    switch (msg.m_Type) {
    case SLMSG_DONE:
        progress.SetProgress(1.0f, false);
        // Gives the loop time to draw the full bar before the switch.
        m_Loop.RunFor(100);
        m_Parent->SwitchToGame();
        return false;
    case SLMSG_STOPPED:
        // The status text posted before this message stays on the screen.
        return true;
    case SLMSG_PROGRESS: {
        bool endTick = false;
        OnProgress(msg.m_A, msg.m_B, &endTick);
        return !endTick;
    }
    case SLMSG_STATUS:
    case SLMSG_STATUS2:
        detailtxt.m_Text = L(msg.m_Text);
        return true;
    case SLMSG_VERSION:
        // Shown as it is, since Run has already put the localized label in front of the version.
        visiontxt.m_Text = msg.m_Text;
        return true;
    case SLMSG_COUNTER:
        smallprogresstxt.m_Text = L(msg.m_Text);
        return true;
    case SLMSG_WAIT_NETWORK: {
        const uint32_t reply = msg.m_Reply;
        // The prompt returns until the network state is no longer 0; the waiting writer is
        // answered only then.
        while (m_Parent->NetState() == 0)
            Prompt(L("NetworkNeed"), L("Try"));
        SLauncherReplyCells::Answer(reply);
        return true;
    }
    case SLMSG_TIPS:
        tiptxt.m_Hidden = msg.m_A == 0;
        // The flag drives the tip change in routine and has to agree with the label's visibility.
        s.m_TipVisible = msg.m_A != 0 ? 1 : 0;
        return true;
    case SLMSG_NEW_BUILD:
        Prompt(L("NewVersion"), L("Acpt"));
        if (m_Parent->IsJailbroken())
            exit(0);
        return true;
    case SLMSG_NEW_APP:
        // An empty text means that no download address was configured, and no prompt appears.
        if (msg.m_Text[0] != '\0') {
            Prompt(L("NewAppVersion"), L("Acpt"));
            if (IsWebAddress(msg.m_Text)) {
                plat::OpenSystemUrl(msg.m_Text);
            } else {
                SLog log("gameclient.log");
                SShellLog(log, "Application address refused (not http or https)");
            }
        }
        return true;
    case SLMSG_CONFIRM_DOWNLOAD: {
        const uint32_t reply = msg.m_Reply;
        const std::string notice = msg.m_Text;
        // In network state 1 the notice is not shown. The answer goes out either way, because the
        // writer is waiting for it, and the single button offers no refusal.
        if (m_Parent->NetState() != 1)
            Prompt(notice, L("Acpt"));
        SLauncherReplyCells::Answer(reply);
        return true;
    }
    case SLMSG_CUSTOM_TIP:
        s.m_TipText = GbkTipToUtf8(msg.m_Text);
        tiptxt.m_Text = L(s.m_TipText);
        // From now on routine shows this text instead of the numbered tips. The label itself is
        // made visible by SLMSG_TIPS, which ShowUpdateTips posts first.
        s.m_UseTipText = 1;
        s.m_TipVisible = 1;
        return true;
    default:
        return true;  // unknown types are skipped
    }
}
