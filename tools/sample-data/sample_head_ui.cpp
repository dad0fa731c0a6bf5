// The head plates of the sample UI: one window tree per shown character (its name and life bar on
// a panel), rendered through the scene-node billboards into the plate the engine draws over the
// character's head, driven by the characters' head events.
#include <string>

#include "tools/sample-data/sample_data.h"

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
    "      <Property Name=\"UnifiedAreaRect\" Value=\"{{0,6},{0,1},{1,-6},{0,29}}\"/>\r\n"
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

const char* const kHeadScript =
    "-- The plates over the characters' heads, one per scene node, by the characters' head events.\r\n"
    "HeadInfo = HeadInfo or { Plates = {}, Shown = {} }\r\n"
    "-- Placement 3: centred over the head, its foot at the anchor.\r\n"
    "HeadInfo.Placement = 3\r\n"
    "function HeadInfo.Node(npc)\r\n"
    "  local rp = npc and npc:GetRepresent()\r\n"
    "  return rp and rp:GetNodeId() or -1\r\n"
    "end\r\n"
    "function HeadInfo.Plate(npc)\r\n"
    "  local node = HeadInfo.Node(npc)\r\n"
    "  if node < 0 then return nil end\r\n"
    "  local plate = HeadInfo.Plates[node]\r\n"
    "  if not plate then\r\n"
    "    local prefix = 'hi' .. node .. '_'\r\n"
    "    local root = ZGUI.WindowManager:getSingleton():loadWindowLayout('head_info.layout', prefix)\r\n"
    "    if not root then return nil end\r\n"

    "    plate = { node = node, root = root, prefix = prefix }\r\n"
    "    HeadInfo.Plates[node] = plate\r\n"
    "  end\r\n"
    "  return plate\r\n"
    "end\r\n"
    "-- The plate's windows recorded again into its texture.\r\n"
    "function HeadInfo.Render(plate)\r\n"
    "  if not plate.shown or not ZGUI then return end\r\n"
    "  -- The plate as large as its windows at the interface's scale.\r\n"
    "  local size = plate.root:getPixelSize()\r\n"
    "  ZGUI.SBillBoard:Instance():UpdateSceneNode(plate.node, plate.root, HeadInfo.Placement, 0,\r\n"
    "    math.floor(size.width + 0.5), math.floor(size.height + 0.5))\r\n"
    "end\r\n"
    "function HeadInfo.SetName(plate, name)\r\n"
    "  UiKit.SetText(plate.prefix .. 'hi_name', name, 16, 'E8E8E8', 'center')\r\n"
    "end\r\n"
    "UiKit.On('OnRepresentEvent', 'ShowHeadInfo', function(npc)\r\n"
    "  local plate = HeadInfo.Plate(npc)\r\n"
    "  if not plate then return end\r\n"
    "  plate.shown = true\r\n"
    "  HeadInfo.Shown[npc:GetName()] = plate.node\r\n"
    "  HeadInfo.Render(plate)\r\n"
    "end)\r\n"
    "UiKit.On('OnRepresentEvent', 'UpdateNameInfo', function(npc)\r\n"
    "  local plate = HeadInfo.Plate(npc)\r\n"
    "  if not plate then return end\r\n"
    "  HeadInfo.SetName(plate, npc:GetName())\r\n"
    "  HeadInfo.Named = (HeadInfo.Named or 0) + 1\r\n"
    "  HeadInfo.Render(plate)\r\n"
    "end)\r\n"
    "UiKit.On('OnRepresentEvent', 'HideNameInfo', function(npc)\r\n"
    "  local plate = HeadInfo.Plate(npc)\r\n"
    "  if not plate then return end\r\n"
    "  HeadInfo.SetName(plate, '')\r\n"
    "  HeadInfo.Render(plate)\r\n"
    "end)\r\n"
    "-- A fighter's life changed: its bar shows the share of life left.\r\n"
    "UiKit.On('OnRepresentEvent', 'UpdateBloodInfo', function(npc, unitId)\r\n"
    "  local plate = HeadInfo.Plate(npc)\r\n"
    "  if not plate then return end\r\n"
    "  local bar = UiKit.Win(plate.prefix .. 'hi_life')\r\n"
    "  if not bar then return end\r\n"
    "  local unit = npc:GetCurCombatUnit()\r\n"
    "  local top = unit and unit:GetOrgLifeUplimit() or 0\r\n"
    "  local share = top > 0 and math.max(0, math.min(1, unit:GetCurLife() / top)) or 1\r\n"
    "  bar:setProperty('CurrentProgress', tostring(share))\r\n"
    "  bar:setVisible(true)\r\n"
    "  HeadInfo.Bloods = (HeadInfo.Bloods or 0) + 1\r\n"
    "  HeadInfo.Render(plate)\r\n"
    "end)\r\n"
    "UiKit.On('OnRepresentEvent', 'HeadUnSensitive', function(npc)\r\n"
    "  local plate = HeadInfo.Plate(npc)\r\n"
    "  local bar = plate and UiKit.Win(plate.prefix .. 'hi_life')\r\n"
    "  if not bar or not bar:isVisible() then return end\r\n"
    "  bar:setVisible(false)\r\n"
    "  HeadInfo.Render(plate)\r\n"
    "end)\r\n"
    "-- Hidden or removed: the engine's plate goes; the windows wait for the character's next show.\r\n"
    "function HeadInfo.Drop(npc)\r\n"
    "  local node = HeadInfo.Node(npc)\r\n"
    "  local plate = HeadInfo.Plates[node]\r\n"
    "  if not plate or not plate.shown then return end\r\n"
    "  plate.shown = false\r\n"
    "  -- Without the interface its billboards went with it.\r\n"
    "  if not ZGUI then return end\r\n"
    "  ZGUI.SBillBoard:Instance():DestorySceneNode(node)\r\n"
    "end\r\n"
    "UiKit.On('OnRepresentEvent', 'HideHeadInfo', HeadInfo.Drop)\r\n"
    "UiKit.On('OnRepresentEvent', 'RmvHeadInfo', HeadInfo.Drop)\r\n";

}  // namespace

bool SWriteSampleHeadUi(const std::string& root, bool (*write)(const std::string&, const std::string&, const std::string&))
{
    bool ok = write(root, "./ui/layouts/head_info.layout", kHeadLayout);
    ok = write(root, "./scripts/ui/head_info.lua", kHeadScript) && ok;
    return ok;
}
