// SResourceProvider: files come through SFile, so UI files in paks or the update store load like
// loose ones; the listing of group files stays the file system's (the default provider's).
#include "ui/gameui/services/resource_provider.h"

#include <cstdlib>
#include <cstring>

#include "file/sfile.h"
#include "system/filesys.h"
#include "zgui/system.h"

namespace ZGUI {

namespace {

void LogToolkit(const String& message)
{
    if (System* system = System::getSingletonPtr()) system->logEvent(message);
}

}  // namespace

void SResourceProvider::loadRawDataContainer(const String& filename, RawDataContainer& output,
                                             const String& resourceGroup)
{
    output.setSize(0);
    if (filename.empty()) {
        LogToolkit("SResourceProvider::load - Filename supplied for data loading must be valid");
        return;
    }
    // Names come from data files: they may only reach below their group's folder.
    const std::string name = filename.toStdString();
    if (filename.find(utf32(0)) != String::npos || !SIsSafeRelativePath(name, getGroupFolder(resourceGroup).c_str())) {
        LogToolkit("SResourceProvider::load - " + filename + " is not a file inside its resource group");
        return;
    }
    const String path = getFinalFilename(filename, resourceGroup);
    SFile file;
    if (!file.Open(path.c_str(), nullptr, 2, 1)) {
        LogToolkit("SResourceProvider::load - " + path + " does not exist");
        return;
    }
    const uint32_t size = file.GetSize();
    uint8_t* bytes = size != SFile::kInvalid ? static_cast<uint8_t*>(std::calloc(size_t(size) + 1, 1)) : nullptr;
    if (!bytes) {
        LogToolkit("SResourceProvider::load - " + path + " cannot be read");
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
