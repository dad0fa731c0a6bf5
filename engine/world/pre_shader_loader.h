// The pre-configured shader records of "settings/graphic/preshadercfg.sh": loaded at engine start
// so the renderer can compile their programs before play.
#pragma once

#include <cstdint>

#include "engine/graphic/iadapter.h"

// Reads the file into a list; never null. A missing file, a wrong magic, a count of 0 or a count
// the file cannot hold give an empty list (the last with a log line).
SPreShaderConfigList* SLoadPreShaderConfigs(const char* path = "settings/graphic/preshadercfg.sh");
// Reads the records from bytes in memory, as SLoadPreShaderConfigs does from its file.
SPreShaderConfigList* SLoadPreShaderConfigs(const char* data, uint32_t size);
// Frees the array and the list; null is ignored.
void SFreePreShaderConfigs(SPreShaderConfigList* list);
