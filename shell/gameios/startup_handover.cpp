// The start-up hand-over on the launcher thread.
#include "shell/gameios/startup_handover.h"

#include "base/log.h"
#include "client/core/client_communication.h"
#include "client/core/client_log.h"
#include "shell/gameios/app_delegate.h"
#include "shell/gameios/ios_app.h"
#include "shell/gameios/ios_launcher.h"
#include "shell/gameios/launcher_msg.h"
#include "shell/gameios/launcher_view_controller.h"
#include "shell/gameios/push_hooks.h"
#include "shell/gameios/shell_log.h"
#include "shell/gameios/view_controller.h"
#include "engine/graphic/igraphic.h"
#include "file/pak_manager.h"
#include "system/filesys.h"
#include "system/sysinfo.h"
#include "system/time.h"
#include "ui/gameui/iui_manager.h"

namespace {

}  // namespace

// The callback SStartupHandOver passes to the shader step. Its only argument is the pair of
// counts, so it finds the launcher through SGetIOSLauncher().
void SLauncherProgress(const uint32_t* doneTotal)
{
    // A zero total would divide by zero below, so that report is dropped, as is one that comes
    // while no launcher is published.
    if (!doneTotal || doneTotal[1] == 0) return;
    SIOSLauncher* launcher = SGetIOSLauncher();
    if (!launcher) return;
    // 64-bit product: a large done count must not wrap the percentage.
    const uint64_t percent = uint64_t(doneTotal[0]) * 100u / doneTotal[1];
    // The quotient is cut, not rounded: {3, 8} gives 37. Nothing caps it here, so a done count
    // above the total gives more than 100.
    launcher->PostMsg(SLMSG_PROGRESS, static_cast<int32_t>(uint32_t(percent)), 100);
}

bool SStartupHandOver(SIOSLauncher& launcher, IAppDelegateServices* delegate, const std::string& pushToken)
{
    SDebugPrint("ChkUpdate\n");
    launcher.PostText(SLMSG_STATUS, "StartupPrepare");
    launcher.PostMsg(SLMSG_PROGRESS, 0, 100);

    if (!delegate) return false;
    // The data folder becomes current first: the pak list and the logs are relative to it.
    const std::string dataPath = delegate->appDataPath();
    SSysInit();
    if (dataPath.empty() || !SSetCurrentDir(dataPath.c_str())) return false;

    // Volumes, publication, the object's log, logic math, pak manager, processor count, screen
    // size and the script line queue.
    SIOSApp* app = SIOSApp::Create(delegate);
    // An application object alone is not enough: the two members checked next may still be
    // unusable, and each then ends the hand-over with its own log line.
    if (!app) return false;
    if (!app->m_LogicMath.IsReady()) {
        SShellLog(kLogClient, "Math Failed");
        return false;
    }
    if (!app->m_pPakMgr) {
        SShellLog(kLogClient, "PakfileMgr create failed");
        return false;
    }
    SSetPakfileMgr(app->m_pPakMgr);
    app->m_nLastNetRefresh = SGetMilliSecondes();

    SUIGameConfigs::SetUserDir(delegate->userDataPath() + "/users");
    // An empty token leaves the stored text as it is.
    if (!pushToken.empty()) g_PushTokenText = pushToken;

    SSetCurNetState(static_cast<uint32_t>(delegate->netState()));
    SDebugPrint("Base iNIT\n");

    SLog shaderLog((dataPath + "/gameclient.log").c_str(), 0);
    // Without a root or game controller the view and shader work is skipped, but the push
    // environment and the final status still follow. gameCtrl() is asked for only after
    // prepareGame().
    if (SRootViewController* root = delegate->viewController()) {
        root->prepareGame();
        if (SGameViewController* game = root->gameCtrl()) {
            game->prePareView();
            SDebugPrint("SPreInitRes begin\n");
            SPreInitGraphicShaders(&shaderLog, 0, &SLauncherProgress);
            SDebugPrint("SPreInitRes end\n");
        }
    }

    SStartPushEnv(dataPath.c_str());

    shaderLog.Reopen(nullptr, 0);
    launcher.PostText(SLMSG_STATUS, "Welcomeback");
    return true;
}

bool SStartupFromSharedDelegate(SIOSLauncher& launcher)
{
    SAppDelegate* delegate = SAppDelegate::sharedInstance();
    // With a null delegate the hand-over still posts its first two messages before it returns
    // false.
    return SStartupHandOver(launcher, delegate, delegate ? delegate->deviceTocken() : std::string());
}
