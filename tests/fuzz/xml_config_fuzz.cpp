// Key/value XML configuration files: the bytes loaded, every section and key the file names read
// as text and as numbers, saved and loaded again.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "file/xml_config.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The names of the file's elements that carry a "Name", breadth first.
void Names(const SXMLElem& root, std::vector<std::string>& out)
{
    // The vector is both queue and record: children are added at its end while the index moves on.
    // An index is needed because push_back may move the storage and would invalidate an iterator.
    // The root's own name is not collected.
    std::vector<const SXMLElem*> todo{&root};
    // The limit is tested between elements and not between children, so an element with 100 named
    // children still adds all of them.
    for (size_t i = 0; i < todo.size() && out.size() < 64; ++i) {
        for (int c = 0; c < todo[i]->GetChildNum(); ++c) {
            const SXMLElem* child = todo[i]->GetChild(c);
            if (const char* name = child->GetAttr("Name", nullptr))
                out.push_back(name);
            todo.push_back(child);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The second seed has a byte order mark, an empty section name, a repeated key, one without a
    // value, a key outside any section, and 4294967296, one more than 32 bits hold.
    znvfuzz::WriteSeeds({
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root><Section Name=\"Audio\"><Key Name=\"Music\" "
        "Value=\"80\"/><Key Name=\"Voice\" Value=\"-3\"/></Section><Section Name=\"Net\"><Section "
        "Name=\"Inner\"><Key Name=\"Host\" Value=\"127.0.0.1\"/></Section></Section></Root>\n",
        "\xEF\xBB\xBF<Root><Section Name=\"\"><Key Name=\"a\" Value=\"4294967296\"/><Key Name=\"a\"/></Section>"
        "<Key Name=\"loose\" Value=\"x&amp;y\"/></Root>",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = znvfuzz::WriteScratchFile("config.xml", data, size);
    SXMLConfigs* config = new SXMLConfigs;
    if (config->Load(path.c_str(), true)) {
        std::vector<std::string> names;
        Names(config->GetRootElem(), names);
        // With the empty name added, the loops below run at least once even when the file names
        // nothing.
        names.push_back("");
        for (const std::string& section : names) {
            std::map<std::string, std::string> values;
            config->GetSection(section.c_str(), values);
            config->IsSecExist(section.c_str());
            // Names does not tell sections from keys, so each name is tried as both. The first
            // seed gives Audio, Net, Music, Voice, Inner and Host, with the empty name 7, and so
            // 49 pairs.
            for (const std::string& key : names) {
                uint32_t u = 0;
                int32_t i = 0;
                std::string s;
                config->GetUInt(section.c_str(), key.c_str(), u);
                config->GetInt(section.c_str(), key.c_str(), i);
                config->GetStr(section.c_str(), key.c_str(), s);
                config->IsKeyExist(section.c_str(), key.c_str());
            }
        }
        // Saved beside the input, not over it. The second load passes false where the first passed
        // true, and its result is not compared.
        const std::string again = znvfuzz::ScratchDir() + "/again.xml";
        if (config->Save(again.c_str(), true)) {
            SXMLConfigs* copy = new SXMLConfigs;
            copy->Load(again.c_str(), false);
            copy->Release();
        }
        // Set after the save, so neither value reaches the file that was loaded again.
        config->SetStr("Added", "Key", "value");
        config->SetInt("Added", "Number", -1);
    }
    config->Release();
    return 0;
}
