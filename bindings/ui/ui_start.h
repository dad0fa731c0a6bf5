// The UI manager's start-up steps as the shell runs them, one function for the program and the
// tests' kits: the SApp module on the game's script state, Init, the resource language of the
// client settings file, the display size and the root sheet. Main thread only.
#pragma once

#include <string>

#include "ui/gameui/iui_manager.h"

// Where the start-up stopped: started, or the step that failed (Init, or the settings file that
// could not be read, after a successful Init).
enum class SUIStartResult { kStarted, kInitFailed, kSettingsUnreadable };

// deviceId is what SApp's SGetUDID answers. The language is "ResLang" of section "Game" of
// settingsFile (empty when missing).
SUIStartResult SStartUIManager(IUiManager& mgr, const SUIStartSettings& settings, const std::string& deviceId,
                               const char* settingsFile = "./gamesettings.ini");
