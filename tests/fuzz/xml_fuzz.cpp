// XML files and the server list: the depth check against the depth the XML library really
// reaches, the element tree load and the server list read from it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "base/output.h"
#include "client/core/server_list.h"
#include "file/xml_element.h"
#include "file/xml_scan.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Element depth of the parsed document, walked without recursion.
int Depth(const TiXmlNode* top)
{
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> todo{{top, 0}};
    while (!todo.empty()) {
        const auto [node, depth] = todo.back();
        todo.pop_back();
        for (const TiXmlNode* c = node->FirstChild(); c != nullptr; c = c->NextSibling()) {
            const int d = depth + (c->ToElement() ? 1 : 0);
            if (d > deepest)
                deepest = d;
            todo.push_back({c, d});
        }
    }
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += "<a x='1'>";
    for (int i = 0; i < 40; ++i)
        deep += "</a>";
    znvfuzz::WriteSeeds({
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list>\n <area N=\"A1\" M=\"100,200\" T0=\"tip\" T=\"0\">\n"
        "  <s N=\"One\" A=\"10.0.0.1\" P=\"7001\" S=\"3\" F=\"1\"/>\n  <s N=\"\xE4\xB8\xAD\" A=\"10.0.0.2\" M=\"5\" T=\"1\"/>\n"
        " </area>\n <area N=\"A2\"><s N=\"Four\"/></area>\n</list>\n",
        "\xEF\xBB\xBF<r a='&lt;&#x41;&#66;' b=\"x\"><!-- c --><![CDATA[</r>]]><?pi ?><!DOCTYPE r>text<e/></r>",
        "<?xml version=\"1.0\" encoding=\"GBK\"?><r><x t=\"\xD6\xD0\"/></r>",
        "<r><?xml version=\">\"?><a>" + deep + "</a></r>",
        deep,
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The check and the library on the same text, terminated at the first NUL and padded.
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(strlen(text.c_str()));
    text.append(znvxml::kTextPadding, '\0');
    // A small limit makes every mismatch between the check and the library show on short inputs.
    const int limit = 3;
    if (znvxml::ScanNesting(text.c_str(), limit) == znvxml::kScanOk) {
        TiXmlDocument doc;
        doc.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
        // Whatever the library read, error or not, it must not have gone deeper than the check saw.
        if (Depth(&doc) > limit)
            abort();
    }

    const std::string path = znvfuzz::WriteScratchFile("input.xml", data, size);
    SStrOutput log;
    SXMLElem root;
    SXMLDoc doc;
    if (doc.LoadFile(path.c_str(), &root, &log)) {
        doc.SetRoot(&root);
        (void)doc.FindFirstByAttr("s", "N", "One");
        std::vector<SClientSvrInfo> servers;
        SClientSvrList::ParseSvrList(root, &servers);
    }
    return 0;
}
