// The sample's Lua files, kept in tools/sample-data/lua/ by their path in the bundle and carried
// into the library by the build.
#pragma once

#include <string>

// The text of the Lua file at a bundle path ("./scripts/ui/main_ui.lua"), its lines ended by CR LF
// like every file of the sample. A path without a file stops the program: the sample would lack it.
const std::string& SSampleLua(const std::string& bundlePath);
