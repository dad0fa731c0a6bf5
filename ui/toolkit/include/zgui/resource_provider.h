// How the toolkit reads its files: a loader names a file and a resource group, the provider turns
// the pair into bytes. Main (UI) thread only.
#pragma once

#include "zgui/string.h"

#include <cstdint>
#include <map>
#include <vector>

namespace ZGUI {

// A block of file bytes handed from a provider to a loader; it owns the buffer (C allocator).
// Providers allocate one byte more than `size` and set it to 0, so the bytes may be parsed in
// place as one terminated text.
class RawDataContainer {
public:
    RawDataContainer() : d_data(nullptr), d_size(0) {}
    ~RawDataContainer() { release(); }
    RawDataContainer(const RawDataContainer&) = delete;
    RawDataContainer& operator=(const RawDataContainer&) = delete;

    uint8_t* getDataPtr() { return d_data; }
    const uint8_t* getDataPtr() const { return d_data; }
    uint32_t getSize() const { return d_size; }
    void setData(uint8_t* data) { d_data = data; }
    void setSize(uint32_t size) { d_size = size; }
    // Frees the bytes; the size stays as it was.
    void release();

private:
    uint8_t* d_data;
    uint32_t d_size;
};

class ResourceProvider {
public:
    ResourceProvider() {}
    virtual ~ResourceProvider() {}

    // Fills the container with the whole file; every failure is logged and leaves it untouched.
    virtual void loadRawDataContainer(const String& filename, RawDataContainer& output,
                                      const String& resourceGroup) = 0;
    virtual void unloadRawDataContainer(RawDataContainer&) {}
    // Appends the bare names of the group's regular files that match the shell pattern; returns
    // how many were appended.
    virtual size_t listResourceGroupFiles(std::vector<String>& out_vec, const String& file_pattern,
                                             const String& resource_group) = 0;

    const String& getDefaultResourceGroup() const { return d_defaultResourceGroup; }
    void setDefaultResourceGroup(const String& group) { d_defaultResourceGroup = group; }

protected:
    String d_defaultResourceGroup;
};

// Maps every resource group to a folder of the file system and reads whole files from there.
class DefaultResourceProvider : public ResourceProvider {
public:
    // Files of this size or more are refused: their size and terminator no longer fit the container.
    static const uint64_t MaxFileSize = 0xFFFFFFFFull;

    DefaultResourceProvider() {}
    ~DefaultResourceProvider() override { d_resourceGroups.clear(); }

    void loadRawDataContainer(const String& filename, RawDataContainer& output,
                              const String& resourceGroup) override;
    void unloadRawDataContainer(RawDataContainer& data) override;
    size_t listResourceGroupFiles(std::vector<String>& out_vec, const String& file_pattern,
                                     const String& resource_group) override;

    // An empty directory is ignored; a missing trailing "/" is added.
    void setResourceGroupDirectory(const String& resourceGroup, const String& directory);
    // A group without a directory is entered with an empty one.
    const String& getResourceGroupDirectory(const String& resourceGroup);
    // The group's directory followed by the file name, or the bare name for an unknown group.
    String getFinalFilename(const String& filename, const String& resourceGroup) const;
    String resolveFilename(const String& filename, const String& resourceGroup) const {
        return getFinalFilename(filename, resourceGroup);
    }
    // The folder a name of the group must stay inside: the group's directory, or "./".
    String getGroupFolder(const String& resourceGroup) const;

protected:
    typedef std::map<String, String, String::FastLessCompare> ResourceGroupMap;
    // The group's entry, or end() for none; an empty group means the default group.
    ResourceGroupMap::const_iterator findGroup(const String& resourceGroup) const;
    ResourceGroupMap d_resourceGroups;
};

}  // namespace ZGUI
