// The head plates of the sample UI: one window tree per shown character (its name and life bar on
// a panel), rendered through the scene-node billboards into the plate the engine draws over the
// character's head, driven by the characters' head events; and the speech bubbles beside them.
#include <string>

#include "tools/sample-data/sample_data.h"
#include "tools/sample-data/sample_lua.h"

namespace {

// 160 x 44 pixels: the panel, the name across its top, the life bar below (hidden until a life
// change in a fight shows it). The plate windows never stand on the sheet. The name's label is
// taller than a line of its text (about 25 units at size 16): a clipped label drops a line that
// does not fit whole, and the name would vanish.
const char* const kHeadLayout =
    "<?xml version=\"1.0\" ?>\r\n<GUILayout>\r\n"
    "  <Window Type=\"ZnvS/Panel\" Name=\"hi_root\">\r\n"
    "    <Property Name=\"UnifiedAreaRect\" Value=\"{{0,0},{0,0},{0,160},{0,44}}\"/>\r\n"
    "    <Property Name=\"MousePassThroughEnabled\" Value=\"True\"/>\r\n"
    "    <Window Type=\"Znv/Lable\" Name=\"hi_name\">\r\n"
    "      <Property Name=\"UnifiedAreaRect\" Value=\"{{0,2},{0,1},{1,-2},{0,29}}\"/>\r\n"
    "      <Property Name=\"MousePassThroughEnabled\" Value=\"True\"/>\r\n"
    "      <Property Name=\"LableUseLayout\" Value=\"True\"/>\r\n"
    "    </Window>\r\n"
    "    <Window Type=\"ZnvS/LifeBar\" Name=\"hi_life\">\r\n"
    "      <Property Name=\"UnifiedAreaRect\" Value=\"{{0,6},{0,31},{1,-6},{0,40}}\"/>\r\n"
    "      <Property Name=\"MousePassThroughEnabled\" Value=\"True\"/>\r\n"
    "      <Property Name=\"CurrentProgress\" Value=\"1\"/>\r\n"
    "      <Property Name=\"Visible\" Value=\"False\"/>\r\n"
    "    </Window>\r\n"
    "  </Window>\r\n</GUILayout>\r\n";

// A speech bubble: a light panel and the words on it, sized by the script to the words. Like the
// plates, it never stands on the sheet.
const char* const kBubbleLayout =
    "<?xml version=\"1.0\" ?>\r\n<GUILayout>\r\n"
    "  <Window Type=\"ZnvS/Bubble\" Name=\"sb_root\">\r\n"
    "    <Property Name=\"UnifiedAreaRect\" Value=\"{{0,0},{0,0},{0,180},{0,32}}\"/>\r\n"
    "    <Property Name=\"MousePassThroughEnabled\" Value=\"True\"/>\r\n"
    "    <Window Type=\"Znv/Lable\" Name=\"sb_text\">\r\n"
    "      <Property Name=\"UnifiedAreaRect\" Value=\"{{0,6},{0,5},{1,-6},{1,-3}}\"/>\r\n"
    "      <Property Name=\"MousePassThroughEnabled\" Value=\"True\"/>\r\n"
    "      <Property Name=\"LableUseLayout\" Value=\"True\"/>\r\n"
    "    </Window>\r\n"
    "  </Window>\r\n</GUILayout>\r\n";

}  // namespace

bool SWriteSampleHeadUi(const std::string& root, bool (*write)(const std::string&, const std::string&, const std::string&))
{
    bool ok = write(root, "./ui/layouts/head_info.layout", kHeadLayout);
    ok = write(root, "./scripts/ui/head_info.lua", SSampleLua("./scripts/ui/head_info.lua")) && ok;
    ok = write(root, "./ui/layouts/speech_bubble.layout", kBubbleLayout) && ok;
    ok = write(root, "./scripts/ui/speech_bubble.lua", SSampleLua("./scripts/ui/speech_bubble.lua")) && ok;
    return ok;
}
