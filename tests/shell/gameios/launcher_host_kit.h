// The launcher screen's host in the tests that bring up the screen without a delegate: the device
// is not jailbroken, the parent's switch is the delegate's, and the facts are empty; a test answers
// the network state and counts the switches.
#pragma once

#include <string>

#include "shell/gameios/launcher_view_controller.h"

namespace launcher_test {

class LauncherHostKit : public ILauncherScreenHost {
public:
    bool IsJailbroken() override { return false; }
    void SwitchGame() override { SwitchToGame(); }
    std::string AppDataPath() override { return std::string(); }
    std::string BundlePath() override { return std::string(); }
    std::string Udid() override { return std::string(); }
};

}  // namespace launcher_test
