// The shader key: its hash.
#include "engine/graphic/pre_shader_config.h"

#include "base/crc32.h"

uint32_t SPreShaderConfigKey(const SPreShaderConfig& config)
{
    return SToCrc32(&config, static_cast<int>(sizeof(config)));
}
