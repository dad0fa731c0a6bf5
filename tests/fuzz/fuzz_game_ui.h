// The game's UI for the fuzz targets that reach it: the UI manager started as the shell starts it,
// over the sample UI files written into the scratch folder and a recording engine UI renderer,
// with the script links the program installs. Made once per process; the logs are dropped.
#pragma once

#include <lua.hpp>

class SUIManager;

namespace znvfuzz {

SUIManager& GameUi();
// The Lua state the UI manager runs its scripts on (the toolkit and GameUI packages are open).
lua_State* GameUiLua();
// Forgets what the recording engine renderer kept, so a long run does not grow.
void DropGameUiRecords();

}  // namespace znvfuzz
