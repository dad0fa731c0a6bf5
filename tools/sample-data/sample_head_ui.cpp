// The head plates of the sample UI: one window tree per shown character (its name and life bar on
// a panel), rendered through the scene-node billboards into the plate the engine draws over the
// character's head, driven by the characters' head events; and the speech bubbles beside them.
#include <string>
#include <vector>

#include "tools/sample-data/sample_data.h"
#include "tools/sample-data/sample_layouts.h"
#include "tools/sample-data/sample_lua.h"

namespace {

// 160 x 44 pixels: the panel, the name across its top, the life bar below (hidden until a life
// change in a fight shows it). The plate windows never stand on the sheet. The name's label is
// taller than a line of its text (about 25 units at size 16): a clipped label drops a line that
// does not fit whole, and the name would vanish.
SSampleWnd HeadLayout()
{
    return {"ZnvS/Panel",
            "hi_root",
            {{"UnifiedAreaRect", "{{0,0},{0,0},{0,160},{0,44}}"}, {"MousePassThroughEnabled", "True"}},
            {},
            {{"Znv/Lable", "hi_name",
              {{"UnifiedAreaRect", "{{0,2},{0,1},{1,-2},{0,29}}"}, {"MousePassThroughEnabled", "True"}, {"LableUseLayout", "True"}},
              {}, {}},
             {"ZnvS/LifeBar", "hi_life",
              {{"UnifiedAreaRect", "{{0,6},{0,31},{1,-6},{0,40}}"},
               {"MousePassThroughEnabled", "True"},
               {"CurrentProgress", "1"},
               {"Visible", "False"}},
              {}, {}}}};
}

// A speech bubble: a light panel and the words on it, sized by the script to the words. Like the
// plates, it never stands on the sheet.
SSampleWnd BubbleLayout()
{
    return {"ZnvS/Bubble",
            "sb_root",
            {{"UnifiedAreaRect", "{{0,0},{0,0},{0,180},{0,32}}"}, {"MousePassThroughEnabled", "True"}},
            {},
            {{"Znv/Lable", "sb_text",
              {{"UnifiedAreaRect", "{{0,6},{0,5},{1,-6},{1,-3}}"}, {"MousePassThroughEnabled", "True"}, {"LableUseLayout", "True"}},
              {}, {}}}};
}

}  // namespace

std::vector<SSampleLayout> SSampleHeadLayouts()
{
    return {{"head_info.layout", HeadLayout()}, {"speech_bubble.layout", BubbleLayout()}};
}

bool SWriteSampleHeadUi(const std::string& root, bool (*write)(const std::string&, const std::string&, const std::string&))
{
    // The plates' and bubbles' layouts are written with the others (SSampleHeadLayouts).
    bool ok = write(root, "./scripts/ui/head_info.lua", SSampleLua("./scripts/ui/head_info.lua"));
    ok = write(root, "./scripts/ui/speech_bubble.lua", SSampleLua("./scripts/ui/speech_bubble.lua")) && ok;
    return ok;
}
