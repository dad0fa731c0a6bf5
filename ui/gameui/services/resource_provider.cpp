// SResourceProvider: files come through SFile, so UI files in paks or the update store load like
// loose ones; the listing of group files stays the file system's (the default provider's).
#include "ui/gameui/services/resource_provider.h"

#include <cstdlib>
#include <cstring>

#include "file/sfile.h"
#include "system/filesys.h"
#include "ui/gameui/services/ui_logger.h"
#include "zgui/system.h"

namespace ZGUI {

namespace {

}  // namespace

void SResourceProvider::loadRawDataContainer(const String& filename, RawDataContainer& output,
                                             const String& resourceGroup)
{
    output.setSize(0);
    if (filename.empty()) {
        SUiLog(kLogToolkit, "SResourceProvider::load - Filename supplied for data loading must be valid");
        return;
    }
    // Names come from data files: they may only reach below their group's folder.
    const std::string name = filename.toStdString();
    if (filename.find(utf32(0)) != String::npos || !SIsSafeRelativePath(name, getGroupFolder(resourceGroup).c_str())) {
        SUiLog(kLogToolkit, "SResourceProvider::load - %s is not a file inside its resource group", filename.c_str());
        return;
    }
    const String path = getFinalFilename(filename, resourceGroup);
    SFile file;
    if (!file.Open(path.c_str(), nullptr, 2, 1)) {
        SUiLog(kLogToolkit, "SResourceProvider::load - %s does not exist", path.c_str());
        return;
    }
    const uint32_t size = file.GetSize();
    uint8_t* bytes = size != SFile::kInvalid ? static_cast<uint8_t*>(std::calloc(size_t(size) + 1, 1)) : nullptr;
    if (!bytes) {
        SUiLog(kLogToolkit, "SResourceProvider::load - %s cannot be read", path.c_str());
        return;
    }
    // A short read leaves zeros in the tail; the size stays the file's.
    uint32_t done = 0;
    while (done < size) {
        uint32_t got = 0;
        if (!file.Read(bytes + done, size - done, &got) || got == 0) break;
        done += got;
    }
    output.release();
    output.setData(bytes);
    output.setSize(size);
}

}  // namespace ZGUI
