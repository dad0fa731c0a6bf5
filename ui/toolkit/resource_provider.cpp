// Reading the toolkit's files from the folders of their resource groups.
#include "zgui/resource_provider.h"

#include "system/filesys.h"
#include "zgui/system.h"
#include "toolkit_shared.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

namespace ZGUI {

namespace {

using ToolkitShared::logMessage;
}  // namespace

// Reads whole files into memory and lists folders, using a table from resource group to folder.
// Each request goes through the same group lookup, where an empty group name means the default
// group. A loaded buffer passes to the container, which frees it with std::free, so it must come
// from the malloc family. Group folders should be registered before files are requested, as an
// unknown group falls back to the working directory.
void RawDataContainer::release() {
    if (d_data) {
        std::free(d_data);
        d_data = nullptr;
    }
}

DefaultResourceProvider::ResourceGroupMap::const_iterator DefaultResourceProvider::findGroup(
    const String& resourceGroup) const {
    return d_resourceGroups.find(resourceGroup.empty() ? d_defaultResourceGroup : resourceGroup);
}

// Plain joining works because stored folders end in a slash: "gui/" and "a.xml" give "gui/a.xml".
String DefaultResourceProvider::getFinalFilename(const String& filename, const String& resourceGroup) const {
    ResourceGroupMap::const_iterator it = findGroup(resourceGroup);
    return it != d_resourceGroups.end() ? it->second + filename : filename;
}

String DefaultResourceProvider::getGroupFolder(const String& resourceGroup) const {
    ResourceGroupMap::const_iterator it = findGroup(resourceGroup);
    return it != d_resourceGroups.end() && !it->second.empty() ? it->second : String("./");
}

void DefaultResourceProvider::setResourceGroupDirectory(const String& resourceGroup, const String& directory) {
    if (directory.empty()) return;
    d_resourceGroups[resourceGroup] = directory[directory.length() - 1] == '/' ? directory : directory + "/";
}

// An unknown group gains an empty entry here, which getGroupFolder treats like a missing one.
const String& DefaultResourceProvider::getResourceGroupDirectory(const String& resourceGroup) {
    return d_resourceGroups[resourceGroup];
}

void DefaultResourceProvider::loadRawDataContainer(const String& filename, RawDataContainer& output,
                                                   const String& resourceGroup) {
    if (filename.empty()) {
        logMessage("DefaultResourceProvider::load - Filename supplied for data loading must be valid");
        return;
    }
    // Names come from data files: they may only reach below their group's folder.
    const std::string name = filename.toStdString();
    // A zero code point would cut the C path short, so the name opened would not be the name
    // checked.
    if (filename.find(utf32(0)) != String::npos || !SIsSafeRelativePath(name, getGroupFolder(resourceGroup).c_str())) {
        logMessage("DefaultResourceProvider::load - " + filename + " is not a file inside its resource group");
        return;
    }
    const String finalName = getFinalFilename(filename, resourceGroup);
    FILE* file = std::fopen(finalName.c_str(), "rb");
    struct stat st;
    // A folder can be opened too, so the open handle itself must prove to be a regular file.
    if (!file || fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (file) std::fclose(file);
        logMessage("DefaultResourceProvider::load - " + filename + " does not exist");
        return;
    }
    const uint64_t size = uint64_t(st.st_size);
    // The extra zero byte ends text files as a C string and gives an empty file a real buffer.
    uint8_t* buffer = size < MaxFileSize ? static_cast<uint8_t*>(std::calloc(size_t(size) + 1, 1)) : nullptr;
    // One more read must hit the end, so a file that grew or shrank since fstat is refused.
    const bool complete = buffer && std::fread(buffer, 1, size_t(size), file) == size_t(size) &&
                          std::fgetc(file) == EOF && !std::ferror(file);
    std::fclose(file);
    if (!complete) {
        std::free(buffer);
        logMessage("DefaultResourceProvider::loadRawDataContainer - Problem reading " + filename);
        return;
    }
    // The old data goes only after a complete read; on failure the container stays as it was.
    output.release();
    output.setData(buffer);
    output.setSize(uint32_t(size));
}

void DefaultResourceProvider::unloadRawDataContainer(RawDataContainer& data) {
    data.release();
    data.setSize(0);
}

// Adds bare names to what out_vec already holds and returns the number added; subfolders are not
// entered.
size_t DefaultResourceProvider::listResourceGroupFiles(std::vector<String>& out_vec, const String& file_pattern,
                                                      const String& resource_group) {
    ResourceGroupMap::const_iterator it = findGroup(resource_group);
    const std::string dirName = it != d_resourceGroups.end() ? it->second.toStdString() : std::string("./");
    DIR* dir = opendir(dirName.c_str());
    if (!dir) return 0;
    const std::string pattern = file_pattern.toStdString();
    size_t count = 0;
    while (dirent* entry = readdir(dir)) {
        const std::string path = dirName + entry->d_name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (fnmatch(pattern.c_str(), entry->d_name, 0) != 0) continue;
        out_vec.push_back(String(entry->d_name));
        ++count;
    }
    closedir(dir);
    return count;
}

}  // namespace ZGUI
