// The toolkit's resource provider for the game: group folders as the toolkit's default provider
// keeps them, bytes read through the pack-aware file layer (update store, paks, file system).
// Main thread only.
#pragma once

#include "zgui/resource_provider.h"

namespace ZGUI {

class SResourceProvider : public DefaultResourceProvider {
public:
    SResourceProvider() = default;
    ~SResourceProvider() override = default;

    // The whole file plus one zero byte; the size is the file's. Every load reads afresh.
    // Failures are logged to the toolkit log and leave the container empty (size 0).
    void loadRawDataContainer(const String& filename, RawDataContainer& output, const String& resourceGroup) override;
};

}  // namespace ZGUI
