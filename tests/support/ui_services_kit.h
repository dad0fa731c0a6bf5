// The game UI's process-wide services (UI log, application facade, sound player, effect centre,
// UI configuration, settings files) as a program has them at start. Tests of programs that link
// znv_test_ui_services start from this state (tests/support/ui_services_env.cpp); a test that
// needs it again midway calls ResetUiServices itself.
#pragma once

#include "ui/gameui/services/app_controller.h"
#include "ui/gameui/services/game_configs.h"
#include "ui/gameui/services/sound_player.h"
#include "ui/gameui/services/ui_config_mgr.h"
#include "ui/gameui/services/ui_effect_center.h"
#include "ui/gameui/services/ui_logger.h"

namespace znvtest {

inline void ResetUiServices()
{
    GetUiLogger()->SetOutput(nullptr);
    GetUiLogger()->SetOption(0);
    SUIAppController::Instance()->ResetForTests();
    ZGUI::SSoundPlayer::Instance().SetAudioSystem(nullptr);
    ZGUI::SSoundPlayer::Instance().setVolume(1.0f);
    SUIEffectCenter::Instance()->ResetForTests();
    SUIConfigMgr::Instance()->ResetForTests();
    for (SUIGameConfigs* c :
         {SUIGameConfigs::GetCommonConfigs(), SUIGameConfigs::GetUserConfigs(), SUIGameConfigs::GetAccountConfigs()})
        c->ResetForTests();
    SUIGameConfigs::SetUserDir("./users");
}

}  // namespace znvtest
