// The sample UI a player meets: the login screen, the role screens and the game interface, their
// imageset and looks, and the scripts that drive them through the bindings.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "client/core/login_records.h"
#include "engine/graphic/texture.h"
#include "tools/content/content_writer.h"
#include "tools/sample-data/sample_data.h"
#include "tools/sample-data/sample_layouts.h"
#include "tools/sample-data/sample_lua.h"

namespace {

// The session imageset: 16 x 16 pixels of 4 x 4 cells, one colour each; an image takes the
// middle 2 x 2 pixels of its cell, so filtering never mixes in a neighbour. Beside them, in a
// texture of 32, a gold ring open in the middle: a calendar's mark that leaves the day readable;
// below it a tile of the item colour, for fills drawn tiled.
struct SCell {
    const char* name;
    uint32_t rgb;
};
const SCell kCells[16] = {
    {"Panel", 0x1C2430},  {"Frame", 0x3C4C60}, {"Button", 0x2E9E4E}, {"Life", 0xC83228},
    {"Gold", 0xE0B030},   {"Skill", 0x8040C0}, {"Item", 0x40C0A0},   {"Slot", 0x505860},
    {"Chat", 0x101418},   {"Light", 0xE8E8E8}, {"Target", 0x602020}, {"Field", 0x0C1A2A},
    {"Select", 0x2060D0}, {"Mana", 0x2858C8},  {"Task", 0x283828},   {"Black", 0x000000},
};
const char* const kSessionTexture = "uisession";

std::string SessionImageset()
{
    std::string xml =
        "<?xml version=\"1.0\" ?>\r\n"
        "<Imageset Name=\"ZnvSession\" Imagefile=\"uisession.STexture\" NativeHorzRes=\"1136\" NativeVertRes=\"640\" "
        "AutoScaled=\"false\" TextureWidth=\"32\" TextureHeight=\"32\">\r\n";
    for (int i = 0; i < 16; ++i)
        xml += std::string("  <Image Name=\"") + kCells[i].name + "\" XPos=\"" + std::to_string((i % 4) * 4 + 1) +
               "\" YPos=\"" + std::to_string((i / 4) * 4 + 1) + "\" Width=\"2\" Height=\"2\" />\r\n";
    xml += "  <Image Name=\"DayMark\" XPos=\"16\" YPos=\"0\" Width=\"16\" Height=\"16\" />\r\n";
    xml += "  <Image Name=\"ItemTile\" XPos=\"17\" YPos=\"17\" Width=\"14\" Height=\"14\" />\r\n";
    // The map's trail mark: the whole gold cell, four pixels across.
    xml += "  <Image Name=\"GoldMark\" XPos=\"0\" YPos=\"4\" Width=\"4\" Height=\"4\" />\r\n";
    // The level-up star's frames: gold, light, gold, the selection colour, a tenth of a second each.
    const int star[4] = {4, 9, 4, 12};
    for (int i = 0; i < 4; ++i)
        xml += "  <Image Name=\"LevelUp" + std::to_string(i) + "\" XPos=\"" + std::to_string((star[i] % 4) * 4 + 1) +
               "\" YPos=\"" + std::to_string((star[i] / 4) * 4 + 1) +
               "\" Width=\"2\" Height=\"2\" AnimateGroup=\"LevelUp\" AnimateOrder=\"" + std::to_string(i) +
               "\" PlayInterval=\"100\" />\r\n";
    return xml + "</Imageset>\r\n";
}

const char* const kFull =
    "<Area><Dim type=\"LeftEdge\"><AbsoluteDim value=\"0\"/></Dim><Dim type=\"TopEdge\"><AbsoluteDim value=\"0\"/></Dim>"
    "<Dim type=\"Width\"><UnifiedDim scale=\"1\" type=\"Width\"/></Dim>"
    "<Dim type=\"Height\"><UnifiedDim scale=\"1\" type=\"Height\"/></Dim></Area>";

std::string Section(const char* section, const char* image)
{
    return std::string("    <ImagerySection name=\"") + section + "\"><ImageryComponent>" + kFull +
           "<Image imageset=\"ZnvSession\" image=\"" + image +
           "\"/><HorzFormat type=\"Stretched\"/><VertFormat type=\"Stretched\"/></ImageryComponent></ImagerySection>\r\n";
}

std::string State(const char* state, const char* section)
{
    return std::string("    <StateImagery name=\"") + state + "\"><Layer>" +
           (section ? std::string("<Section section=\"") + section + "\"/>" : std::string()) + "</Layer></StateImagery>\r\n";
}

// A plain window of one colour.
std::string SolidLook(const char* look, const char* image)
{
    return std::string("  <WidgetLook name=\"") + look + "\">\r\n" + Section("main", image) + State("Enabled", "main") +
           State("Disabled", "main") + "  </WidgetLook>\r\n";
}

// A bar that fills with one colour over another.
std::string BarLook(const char* look, const char* back, const char* fill)
{
    return std::string("  <WidgetLook name=\"") + look + "\">\r\n    <NamedArea name=\"ProgressArea\">" + kFull +
           "</NamedArea>\r\n" + Section("back", back) + Section("fill", fill) + State("Enabled", "back") +
           State("Disabled", "back") + State("EnabledProgress", "fill") + State("DisabledProgress", "fill") +
           State("EnabledFront", nullptr) + State("DisabledFront", nullptr) + "  </WidgetLook>\r\n";
}

// A slot: its frame colour under the object's image.
const std::string kSlotLook =
    std::string("  <WidgetLook name=\"ZnvS/Slot\">\r\n"
                "    <PropertyDefinition name=\"ObjImage\" initialValue=\"\" propertyType=\"image\" redrawOnWrite=\"true\"/>\r\n"
                "    <PropertyDefinition name=\"ColorImage\" initialValue=\"\" propertyType=\"image\" redrawOnWrite=\"true\"/>\r\n"
                "    <NamedArea name=\"ObjArea\"><Area><Dim type=\"LeftEdge\"><AbsoluteDim value=\"4\"/></Dim>"
                "<Dim type=\"TopEdge\"><AbsoluteDim value=\"4\"/></Dim>"
                "<Dim type=\"RightEdge\"><UnifiedDim scale=\"1\" offset=\"-4\" type=\"Width\"/></Dim>"
                "<Dim type=\"BottomEdge\"><UnifiedDim scale=\"1\" offset=\"-4\" type=\"Height\"/></Dim></Area></NamedArea>\r\n") +
    Section("frame", "Slot") +
    "    <ImagerySection name=\"icon\"><ImageryComponent><Area><Dim type=\"LeftEdge\"><AbsoluteDim value=\"4\"/></Dim>"
    "<Dim type=\"TopEdge\"><AbsoluteDim value=\"4\"/></Dim>"
    "<Dim type=\"RightEdge\"><UnifiedDim scale=\"1\" offset=\"-4\" type=\"Width\"/></Dim>"
    "<Dim type=\"BottomEdge\"><UnifiedDim scale=\"1\" offset=\"-4\" type=\"Height\"/></Dim></Area>"
    "<ImageProperty name=\"ObjImage\"/><HorzFormat type=\"Stretched\"/><VertFormat type=\"Stretched\"/>"
    "</ImageryComponent></ImagerySection>\r\n"
    "    <StateImagery name=\"Idle\"><Layer><Section section=\"frame\"/></Layer></StateImagery>\r\n"
    "    <StateImagery name=\"Enabled\"><Layer><Section section=\"frame\"/><Section section=\"icon\"/></Layer></StateImagery>\r\n"
    "    <StateImagery name=\"Disabled\"><Layer><Section section=\"frame\"/><Section section=\"icon\"/></Layer></StateImagery>\r\n"
    "  </WidgetLook>\r\n";

// The chat's scrollbar: a track of the frame colour with a light thumb of 24 pixels that moves
// along the whole track; the arrow buttons it looks for by name take no room. The thumb is free
// along its bar only ("ZnvS/HScrollbar" for the lying bars): free along neither, a finger could
// not drag it, and free along both, it would leave its track.
std::string ScrollbarLook()
{
    auto area = [](const char* height) {
        return std::string("<Area><Dim type=\"LeftEdge\"><AbsoluteDim value=\"0\"/></Dim>"
                           "<Dim type=\"TopEdge\"><AbsoluteDim value=\"0\"/></Dim>"
                           "<Dim type=\"Width\"><UnifiedDim scale=\"1\" type=\"Width\"/></Dim>"
                           "<Dim type=\"Height\">") +
               height + "</Dim></Area>";
    };
    auto button = [&](const char* suffix) {
        return std::string("    <Child type=\"ZGUI/PushButton\" nameSuffix=\"") + suffix +
               "\"><Area><Dim type=\"LeftEdge\"><AbsoluteDim value=\"0\"/></Dim><Dim type=\"TopEdge\"><AbsoluteDim "
               "value=\"0\"/></Dim><Dim type=\"Width\"><AbsoluteDim value=\"0\"/></Dim><Dim type=\"Height\">"
               "<AbsoluteDim value=\"0\"/></Dim></Area></Child>\r\n";
    };
    auto look = [&](const char* name, const char* free) {
        return std::string("  <WidgetLook name=\"") + name + "\">\r\n    <NamedArea name=\"ThumbTrackArea\">" + kFull +
               "</NamedArea>\r\n" + Section("track", "Frame") + State("Enabled", "track") + State("Disabled", "track") +
               "    <Child type=\"ZGUI/Thumb\" nameSuffix=\"__auto_thumb__\" look=\"ZnvS/Thumb\" renderer=\"Theme/Button\">" +
               area("<AbsoluteDim value=\"24\"/>") + "<Property name=\"" + free + "\" value=\"True\"/></Child>\r\n" +
               button("__auto_incbtn__") + button("__auto_decbtn__") + "  </WidgetLook>\r\n";
    };
    return look("ZnvS/Scrollbar", "VertFree") + look("ZnvS/HScrollbar", "HorzFree") +
           "  <WidgetLook name=\"ZnvS/Thumb\">\r\n" + Section("main", "Light") + State("Normal", "main") +
           State("Hover", "main") + State("Pushed", "main") + State("Disabled", "main") + "  </WidgetLook>\r\n";
}

// The bag's paged container (its pages in the auto page); the settings' switch and the bag's tabs:
// the frame colour when off, the button colour when on (selected), the switch's thumb the light
// image; the volume slider: a frame-coloured track with a light 16 pixel thumb.
std::string SettingsLooks()
{
    return std::string("  <WidgetLook name=\"ZnvS/Pages\">\r\n    <Child type=\"DefaultWindow\" nameSuffix=\"__auto_container_page__\"/>\r\n"
                       "    <StateImagery name=\"NF\"><Layer></Layer></StateImagery>\r\n  </WidgetLook>\r\n") +
           "  <WidgetLook name=\"ZnvS/Switch\">\r\n" + Section("off", "Frame") + Section("on", "Button") +
           State("Normal", "off") + State("Hover", "off") + State("Pushed", "off") + State("PushedOff", "on") +
           State("Disabled", "off") + "  </WidgetLook>\r\n  <WidgetLook name=\"ZnvS/Slider\">\r\n" +
           Section("track", "Frame") + State("Enabled", "track") + State("Disabled", "track") +
           "    <Child type=\"ZGUI/Thumb\" nameSuffix=\"__auto_thumb__\" look=\"ZnvS/Thumb\" renderer=\"Theme/Button\">"
           "<Area><Dim type=\"LeftEdge\"><AbsoluteDim value=\"0\"/></Dim><Dim type=\"TopEdge\"><AbsoluteDim "
           "value=\"0\"/></Dim><Dim type=\"Width\"><AbsoluteDim value=\"16\"/></Dim><Dim type=\"Height\">"
           "<UnifiedDim scale=\"1\" type=\"Height\"/></Dim></Area></Child>\r\n  </WidgetLook>\r\n";
}

// The experience bar: a black frame under bars whose images and colours the layout gives; the
// delayed layer lies under the bar in the light image.
std::string ExpBarLook()
{
    return std::string("  <WidgetLook name=\"ZnvS/ExpBar\">\r\n    <NamedArea name=\"ProgressArea\">") + kFull +
           "</NamedArea>\r\n" + Section("frame", "Black") + State("Frame", "frame") + State("Enabled", "frame") +
           State("Disabled", "frame") + "  </WidgetLook>\r\n";
}

// The server table: the frame colour behind its lines, the selected line on the selection colour;
// the container that draws the lines and the two scroll bars it finds by name.
std::string TableLook()
{
    auto child = [](const char* type, const char* suffix, const char* look, const char* renderer) {
        return std::string("    <Child type=\"") + type + "\" nameSuffix=\"" + suffix + "\" look=\"" + look +
               "\" renderer=\"" + renderer + "\">" + kFull + "</Child>\r\n";
    };
    return std::string("  <WidgetLook name=\"ZnvS/Table\">\r\n"
                       "    <PropertyDefinition name=\"BrushBackground\" initialValue=\"set:ZnvSession image:Select\" "
                       "propertyType=\"image\"/>\r\n") +
           Section("frame", "Frame") + State("Enabled", "frame") + State("Disabled", "frame") +
           child("DefaultWindow", "__auto_container__", "ZnvS/TableContainer", "Theme/TableContainer") +
           child("ZGUI/Scrollbar", "__auto_h_scrollbar__", "ZnvS/HScrollbar", "Theme/Scrollbar") +
           child("ZGUI/Scrollbar", "__auto_v_scrollbar__", "ZnvS/Scrollbar", "Theme/Scrollbar") +
           "  </WidgetLook>\r\n  <WidgetLook name=\"ZnvS/TableContainer\"></WidgetLook>\r\n";
}

// The calendar's look names the nine images of its header's frame: the header row on the task
// colour, edged in the frame colour.
std::string CalendarLook()
{
    static const char* const kHead[9][2] = {
        {"WeekHeadBackground", "Task"}, {"WeekHeadTopLeft", "Frame"}, {"WeekHeadTopRight", "Frame"},
        {"WeekHeadBottomLeft", "Frame"}, {"WeekHeadBottomRight", "Frame"}, {"WeekHeadLeft", "Frame"},
        {"WeekHeadRight", "Frame"},     {"WeekHeadTop", "Frame"},         {"WeekHeadBottom", "Frame"}};
    std::string xml = "  <WidgetLook name=\"ZnvS/Calendar\">\r\n";
    for (const auto& image : kHead)
        xml += std::string("    <PropertyDefinition name=\"") + image[0] + "\" initialValue=\"set:ZnvSession image:" +
               image[1] + "\" propertyType=\"image\"/>\r\n";
    return xml + "  </WidgetLook>\r\n";
}

// The mail's editor: drawn by the edit box's renderer with nothing behind its text (its field
// lies under it), a scrollbar at its right side and one of no height at its foot.
std::string MailEditorLook()
{
    // The vertical bar says so, or its thumb would travel sideways; each takes the look of its axis.
    auto bar = [](const char* suffix, const char* area, bool vertical) {
        return std::string("    <Child type=\"ZGUI/Scrollbar\" nameSuffix=\"") + suffix +
               "\" look=\"" + (vertical ? "ZnvS/Scrollbar" : "ZnvS/HScrollbar") + "\" renderer=\"Theme/Scrollbar\">" + area +
               (vertical ? "<Property name=\"VerticalScrollbar\" value=\"True\"/>" : "") + "</Child>\r\n";
    };
    return std::string("  <WidgetLook name=\"ZnvS/MailEditor\">\r\n") + State("Enabled", nullptr) +
           State("Disabled", nullptr) +
           bar("__auto_vscrollbar__",
               "<Area><Dim type=\"LeftEdge\"><UnifiedDim scale=\"1\" offset=\"-10\" type=\"Width\"/></Dim>"
               "<Dim type=\"TopEdge\"><AbsoluteDim value=\"0\"/></Dim><Dim type=\"Width\"><AbsoluteDim value=\"10\"/></Dim>"
               "<Dim type=\"Height\"><UnifiedDim scale=\"1\" type=\"Height\"/></Dim></Area>",
               true) +
           bar("__auto_hscrollbar__",
               "<Area><Dim type=\"LeftEdge\"><AbsoluteDim value=\"0\"/></Dim><Dim type=\"TopEdge\"><UnifiedDim "
               "scale=\"1\" type=\"Height\"/></Dim><Dim type=\"Width\"><UnifiedDim scale=\"1\" type=\"Width\"/></Dim>"
               "<Dim type=\"Height\"><AbsoluteDim value=\"0\"/></Dim></Area>",
               false) +
           "  </WidgetLook>\r\n";
}

// The settings' choice list: its box in the frame colour, its list on the field colour with the
// rows over the whole list; the button it looks for by name takes no room (a tap on the box opens
// the list).
std::string ComboLooks()
{
    auto child = [](const char* type, const char* suffix, const char* look, const char* renderer) {
        return std::string("    <Child type=\"") + type + "\" nameSuffix=\"" + suffix + "\" look=\"" + look +
               "\" renderer=\"" + renderer + "\"/>\r\n";
    };
    return std::string("  <WidgetLook name=\"ZnvS/Combo\">\r\n") + State("Enabled", nullptr) +
           State("Disabled", nullptr) +
           child("ZGUI/LayoutEditBox", "__auto_editbox__", "ZnvS/ComboBox", "Theme/LayoutEditBox") +
           child("ZGUI/ComboDropList", "__auto_droplist__", "ZnvS/ComboList", "Theme/Listbox") +
           child("ZGUI/PushButton", "__auto_button__", "ZnvS/Switch", "Theme/Button") +
           "  </WidgetLook>\r\n  <WidgetLook name=\"ZnvS/ComboBox\">\r\n" + Section("box", "Frame") +
           State("Enabled", "box") + State("Disabled", "box") +
           "  </WidgetLook>\r\n  <WidgetLook name=\"ZnvS/ComboList\">\r\n    <NamedArea name=\"ItemRenderingArea\">" +
           kFull + "</NamedArea>\r\n" + Section("list", "Field") + State("Enabled", "list") +
           State("Disabled", "list") +
           child("ZGUI/Scrollbar", "__auto_vscrollbar__", "ZnvS/Scrollbar", "Theme/Scrollbar") +
           child("ZGUI/Scrollbar", "__auto_hscrollbar__", "ZnvS/HScrollbar", "Theme/Scrollbar") + "  </WidgetLook>\r\n";
}

// A dimension of a look's area.
std::string Dim(const char* type, const std::string& value)
{
    return std::string("<Dim type=\"") + type + "\">" + value + "</Dim>";
}
std::string Abs(int value) { return "<AbsoluteDim value=\"" + std::to_string(value) + "\"/>"; }
std::string Rel(const char* of, int offset = 0)
{
    return std::string("<UnifiedDim scale=\"1\" offset=\"") + std::to_string(offset) + "\" type=\"" + of + "\"/>";
}

// The settings' panel, dragged by its head strip (the title's height) inside a frame of 6 pixels.
std::string CommonPanelLook()
{
    return std::string("  <WidgetLook name=\"ZnvS/CommonPanel\">\r\n    <NamedArea name=\"trackInner\"><Area>") +
           Dim("LeftEdge", Abs(6)) + Dim("TopEdge", Abs(6)) + Dim("RightEdge", Rel("Width", -6)) +
           Dim("BottomEdge", Rel("Height", -6)) + "</Area></NamedArea>\r\n    <NamedArea name=\"Head\"><Area>" +
           Dim("LeftEdge", Abs(0)) + Dim("TopEdge", Abs(0)) + Dim("Width", Rel("Width")) + Dim("Height", Abs(40)) +
           "</Area></NamedArea>\r\n" + Section("main", "Panel") + State("WF", "main") + State("NF", "main") +
           State("WFD", "main") + State("NFD", "main") + "  </WidgetLook>\r\n";
}

// The shop's count wheel: its numbers over the field colour.
std::string WheelLook()
{
    return std::string("  <WidgetLook name=\"ZnvS/Wheel\">\r\n    <NamedArea name=\"TextRenderArea\">") + kFull +
           "</NamedArea>\r\n" + Section("frame", "Field") + State("EnabledFrame", "frame") + "  </WidgetLook>\r\n";
}

// The task tree: its rows over the task panel, a branch's button gold when open and in the frame
// colour when closed, a selected row on the selection colour.
std::string TreeLook()
{
    return std::string("  <WidgetLook name=\"ZnvS/Tree\">\r\n    <NamedArea name=\"ItemRenderingArea\">") + kFull +
           "</NamedArea>\r\n" + Section("open", "Gold") + Section("closed", "Frame") + Section("selected", "Select") +
           State("Enabled", nullptr) + State("Disabled", nullptr) + State("CloseButton", "open") +
           State("OpenButton", "closed") + State("ItemSelected", "selected") + "  </WidgetLook>\r\n";
}

// The game tooltip: the selection colour behind its text and its three pages.
std::string TooltipLook()
{
    std::string look = std::string("  <WidgetLook name=\"ZnvS/Tooltip\">\r\n") + Section("frame", "Select") +
                       State("Enabled", "frame") + State("Disabled", "frame");
    for (const char* suffix : {"__auto_mainsubtext__", "__auto_exttext__", "__auto_extsubtext__"})
        look += std::string("    <Child type=\"ZGUI/GameTooltipPage\" nameSuffix=\"") + suffix +
                "\" look=\"Znv/GameTooltipPage\" renderer=\"Theme/GameTooltipPage\"/>\r\n";
    return look + "  </WidgetLook>\r\n";
}

std::string Mapping(const char* type, const char* target, const char* renderer, const char* look)
{
    return std::string("  <ThemeMapping WindowType=\"") + type + "\" TargetType=\"" + target + "\" Renderer=\"" +
           renderer + "\" LookNFeel=\"" + look + "\"/>\r\n";
}

// ---- layouts ----------------------------------------------------------------------------------

const int kTouchClick = 162;
const int kMouseWheel = 24;
const int kKeyboardRequest = 170;
const int kTextAccepted = 55;
const int kScrollPositionChanged = 79;
const int kSelectStateChanged = 112;
const int kValueChanged = 118;
const int kDragDropItemDropped = 19;
const int kCaptureLost = 13;
const int kTouchUp = 161;
const int kTouchDown = 158;
const int kTouchLongDown = 163;
const int kDragStarted = 64;
const int kTreeSelectionChanged = 63;
const int kBranchOpened = 130;
const int kBranchClosed = 131;
const int kDragEnded = 65;
const int kSwitchTouchDown = 185;
const int kSwitchTouchUp = 186;
const int kSwitchTouchMove = 187;
const int kMoved = 1;
const int kSelWndChanged = 166;
const int kRollFinished = 180;
const int kAlphaFadingFinished = 133;
const int kTimer = 132;

// A label's first text: the screen's script sets it once the label's width is known.
struct SText {
    std::string text;
    int size;
    std::string colour, align;
    // A button's word: on one line, smaller where the screen's shape leaves the button too narrow.
    bool fit = false;
};

// One window of a screen, placed by fractions of the screen; its children lie inside it and are
// drawn over it (a parent's later children are drawn under its earlier ones).
struct SWin {
    std::string type, name;
    double l, t, r, b;
    std::vector<std::pair<std::string, std::string>> props;
    std::vector<std::pair<int, std::string>> events;
    std::vector<SWin> kids;
    std::vector<SText> text;
};

std::string Num(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return buf;
}

// The window at its place relative to the parent's box (screen fractions), as a layout window.
SSampleWnd LayoutWindow(const SWin& w, double pl, double pt, double pr, double pb)
{
    const double pw = pr - pl, ph = pb - pt;
    // A window the parent's look makes ("AutoWindow"): its name is the suffix, its place and
    // children are set here.
    SSampleWnd out{w.type, w.name, {}, w.events, {}};
    out.props.emplace_back("UnifiedAreaRect", "{{" + Num((w.l - pl) / pw) + ",0},{" + Num((w.t - pt) / ph) + ",0},{" +
                                                  Num((w.r - pl) / pw) + ",0},{" + Num((w.b - pt) / ph) + ",0}}");
    out.props.insert(out.props.end(), w.props.begin(), w.props.end());
    for (const SWin& k : w.kids) out.kids.push_back(LayoutWindow(k, w.l, w.t, w.r, w.b));
    return out;
}

// A Lua string literal of a sample text.
std::string LuaQuoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// The labels' first texts, as lines of the table the screen's script reads when it loads the layout.
void EmitTexts(const SWin& w, std::string* lua)
{
    for (const SText& t : w.text)
        *lua += "  { " + LuaQuoted(w.name) + ", " + LuaQuoted(t.text) + ", " + std::to_string(t.size) + ", " +
                LuaQuoted(t.colour) + ", " + LuaQuoted(t.align) + (t.fit ? ", true" : "") + " },\r\n";
    for (const SWin& k : w.kids) EmitTexts(k, lua);
}

// The tap handlers of the windows that take a held press as a tap, as lines of the kit's table. A
// window the parent's look makes is named by the parent's name and its suffix.
void EmitTaps(const SWin& w, const std::string& parent, std::string* lua)
{
    const std::string name = w.type == "AutoWindow" ? parent + w.name : w.name;
    bool held = false;
    std::string onTap;
    for (const auto& e : w.events) {
        held = held || e.first == kTouchLongDown;
        if (e.first == kTouchClick) onTap = e.second;
    }
    if (held && !onTap.empty()) *lua += "UiKit.Taps[" + LuaQuoted(name) + "] = " + LuaQuoted(onTap) + "\r\n";
    for (const SWin& k : w.kids) EmitTaps(k, name, lua);
}

// A screen: its layout file and the first texts of its labels (by the layout's root window).
struct SScreen {
    SSampleWnd root;
    std::string texts;
};

SScreen LayoutXml(const std::string& root, const std::vector<SWin>& wins)
{
    SScreen screen;
    screen.root = {"DefaultWindow", root, {{"UnifiedAreaRect", "{{0,0},{0,0},{1,0},{1,0}}"}, {"MousePassThroughEnabled", "True"}}, {}, {}};
    for (const SWin& w : wins) screen.root.kids.push_back(LayoutWindow(w, 0, 0, 1, 1));
    screen.texts = "UiKit.Texts[" + LuaQuoted(root) + "] = {\r\n";
    for (const SWin& w : wins) EmitTexts(w, &screen.texts);
    screen.texts += "}\r\n";
    for (const SWin& w : wins) EmitTaps(w, root, &screen.texts);
    return screen;
}


// A text that taps pass through to what lies below. Its markup is made by the script
// (UiKit.SetText), which knows the label's width in pixels: the text wraps and aligns inside it.
SWin Label(const std::string& name, double l, double t, double r, double b, const std::string& text, int size = 16,
           const char* colour = "E8E8E8", const char* align = "left")
{
    SWin w{"Znv/Lable", name, l, t, r, b, {{"MousePassThroughEnabled", "True"}, {"LableUseLayout", "True"}}, {}, {}, {}};
    if (!text.empty()) w.text.push_back(SText{text, size, colour, align});
    return w;
}

SWin Solid(const char* look, const std::string& name, double l, double t, double r, double b, const std::string& onTap = "")
{
    SWin w{look, name, l, t, r, b, {}, {}, {}, {}};
    if (onTap.empty())
        w.props.push_back({"MousePassThroughEnabled", "True"});
    else
        w.events.push_back({kTouchClick, onTap});
    return w;
}

// A panel over the world or the login scene: a tap on its bare parts stays with it. Passed through, it
// reached what the panel covers: the help page's button, or the scene behind, where it picked a
// character or a calling's figure.
SWin Panel(const std::string& name, double l, double t, double r, double b)
{
    SWin w = Solid("ZnvS/Panel", name, l, t, r, b);
    w.props.clear();
    return w;
}

// A role's name as the login records carry it: their field keeps a byte for its end. A longer one
// typed was only refused, with a notice naming it.
constexpr int kRoleNameLength = int(kRoleNameField) - 1;

// A text box on a field: a tap asks the script for the keyboard; Return calls onReturn when given.
// Accounts keep to 24 characters, roles' names to what a name holds; a chat line says more. The box sets its line at its text area's top,
// so the area starts a little above the field's middle: at the sample's screen, the line's letters
// (and its caret) then stand in the middle.
SWin Field(const std::string& name, double l, double t, double r, double b, const std::string& onKeyboard,
           const std::string& onReturn = "", int maxLength = 24)
{
    SWin bg = Solid("ZnvS/Field", name + "_bg", l, t, r, b);
    bg.kids.push_back(SWin{"Znv/EditBox", name, l, t, r, b,
                           {{"EditUseLayout", "True"},
                            {"LayoutWidth", "{0,2048}"},
                            {"EditTextArea", "{{0,8},{0.5,-6},{1,-8},{1,-8}}"},
                            {"TextColors", "FFFFFFFF"},
                            // A part chosen by a drag shows under its letters, as the lists' rows show theirs.
                            {"SelectionBrush", "set:ZnvSession image:Select"},
                            {"SelectionColor", "tl:FFFFFFFF tr:FFFFFFFF bl:FFFFFFFF br:FFFFFFFF"},
                            {"MaxTextLength", std::to_string(maxLength)}},
                           {{kKeyboardRequest, onKeyboard}},
                           {},
                           {}});
    if (!onReturn.empty()) bg.kids.back().events.push_back({kTextAccepted, onReturn});
    return bg;
}

// The toolkit gives a press held past its long press no tap. On a button or a row a person still
// means the tap when the finger lifts on it: the kit then calls the window's tap handler
// (UiKit.Taps, by window name, written with the screen's texts).
void TapsWhenHeld(SWin* w)
{
    w->events.push_back({kTouchLongDown, "UiKit.OnHeld"});
    w->events.push_back({kTouchUp, "UiKit.OnLifted"});
}

SWin Button(const std::string& name, double l, double t, double r, double b, const std::string& text,
            const std::string& onTap, const char* look = "ZnvS/Button")
{
    SWin w = Solid(look, name, l, t, r, b, onTap);
    if (!onTap.empty()) TapsWhenHeld(&w);
    w.props.push_back({"ClickedSound", "Tap"});
    w.kids.push_back(Label(name + "_text", l, t + (b - t) * 0.2, r, b, text, 18, "FFFFFF", "center"));
    if (!w.kids.back().text.empty()) w.kids.back().text.back().fit = true;
    return w;
}

// A row of a list: its frame, a selection mark at its left and its text.
SWin Row(const std::string& name, double l, double t, double r, double b, const std::string& onTap)
{
    SWin w = Solid("ZnvS/Frame", name, l, t, r, b, onTap);
    TapsWhenHeld(&w);
    w.kids.push_back(Solid("ZnvS/Select", name + "_mark", l, t, l + 0.015, b));
    w.kids.push_back(Label(name + "_text", l + 0.025, t + (b - t) * 0.2, r, b, ""));
    return w;
}

// The login screen's banners above its panel: a row of three pages in the paged container, each a
// picture (a mark) and its words, turned by the arrow beside them; the script adds the pages to the
// row, fills their slots and lets the row go round.
SWin LoginBanners()
{
    const double l = 0.3, t = 0.03, r = 0.7, b = 0.15, w = r - l;
    const char* const words[] = {"Welcome to Zenvor", "Meet the Guide", "Mind the Bandit"};
    SWin banners{"ZnvS/Pages", "ls_banners", l, t, r, b, {{"AutoDocking", "True"}}, {}, {}, {}};
    SWin row{"AutoWindow", "__auto_container_page__", l, t, l + 3 * w, b, {}, {}, {}, {}};
    for (int page = 0; page < 3; ++page) {
        const double x = l + w * page;
        const std::string n = std::to_string(page + 1);
        SWin p{"ZGUI/ContainerPage", "ls_banner" + n, x, t, x + w, b, {}, {}, {}, {}};
        p.kids.push_back(Solid("ZnvS/Select", "ls_banner" + n + "_mark", x + 0.01, t + 0.03, x + 0.04, b - 0.03));
        p.kids.push_back(Label("ls_banner" + n + "_text", x + 0.05, t + 0.03, x + w - 0.01, b, words[page], 16, "E0B030"));
        row.kids.push_back(p);
    }
    banners.kids.push_back(row);
    return banners;
}

// The login screen: the account, under it its password in a masked box, the server list as a
// table of three lines (the server's name and port), the enter button; above them the banners.
SScreen LoginScreenLayout()
{
    SWin panel = Panel("ls_panel", 0.3, 0.2, 0.7, 0.76);
    panel.kids.push_back(Label("ls_title", 0.3, 0.205, 0.7, 0.285, "Zenvor", 24, "E0B030", "center"));
    panel.kids.push_back(Label("ls_account_label", 0.31, 0.305, 0.445, 0.37, "Account"));
    panel.kids.back().text.back().fit = true;
    panel.kids.push_back(Field("ls_account", 0.45, 0.29, 0.68, 0.37, "LoginScreen.OnAccountKeyboard", "LoginScreen.OnEnter"));
    // The password shows as marks only, and Return in it logs in as the enter button does. The
    // boxes' words keep to their line: on a screen of 1400 by 860 "Password" lost its last letter.
    panel.kids.push_back(Label("ls_password_label", 0.31, 0.395, 0.445, 0.46, "Password"));
    panel.kids.back().text.back().fit = true;
    SWin password = Field("ls_password", 0.45, 0.38, 0.68, 0.46, "LoginScreen.OnPasswordKeyboard", "LoginScreen.OnEnter", 24);
    password.kids.back().props.push_back({"MaskText", "True"});
    panel.kids.push_back(password);
    panel.kids.push_back(Label("ls_server_label", 0.31, 0.5, 0.445, 0.56, "Server"));
    panel.kids.back().text.back().fit = true;
    const char* white = "tl:FFFFFFFF tr:FFFFFFFF bl:FFFFFFFF br:FFFFFFFF";
    panel.kids.push_back(SWin{"ZnvS/Table", "ls_servers", 0.45, 0.48, 0.68, 0.735,
                              {{"TableLineHeight", "{0.3333,0}"},
                               {"ItemColor", white},
                               {"SelectedColor", white},
                               {"ColumnNum", "2"},
                               {"ColumnWidth1", "{0.7,0}"},
                               {"ColumnWidth2", "{0.3,0}"}},
                              {{kTouchClick, "LoginScreen.OnServerTapped"}},
                              {},
                              {}});
    TapsWhenHeld(&panel.kids.back());
    // The banners' arrows, forth and back: their words in a size that fits them on one line.
    SWin next = Button("ls_banner_next", 0.71, 0.05, 0.79, 0.13, "Next", "LoginScreen.OnBannerNext", "ZnvS/Frame");
    next.kids[0].text[0].size = 14;
    SWin back = Button("ls_banner_back", 0.21, 0.05, 0.29, 0.13, "Back", "LoginScreen.OnBannerBack", "ZnvS/Frame");
    back.kids[0].text[0].size = 14;
    return LayoutXml("ls_root", {panel, LoginBanners(), next, back,
                                 Button("ls_enter", 0.42, 0.8, 0.58, 0.9, "Enter", "LoginScreen.OnEnter"),
                                 Button("ls_news", 0.6, 0.8, 0.7, 0.9, "News", "LoginScreen.OnNews", "ZnvS/Frame"),
                                 Label("ls_notice", 0.3, 0.915, 0.98, 1.0, "", 14, "E0B030")});
}

// The role screens: the role list with its enter button and, beside it, the role creation (a
// calling, a name typed or drawn from the name tables, and back to the list) or a role's deletion
// or renaming.
SScreen RoleScreenLayout()
{
    SWin list = Panel("rs_panel", 0.04, 0.12, 0.36, 0.78);
    list.kids.push_back(Label("rs_title", 0.04, 0.14, 0.36, 0.22, "Roles", 22, "E0B030", "center"));
    for (int i = 1; i <= 3; ++i) {
        const double t = 0.25 + 0.13 * (i - 1);
        list.kids.push_back(Row("rs_role" + std::to_string(i), 0.06, t, 0.34, t + 0.11, "RoleScreen.OnRole" + std::to_string(i)));
    }
    // Three buttons under the list, their words in a smaller size so that each fits its button.
    list.kids.push_back(Button("rs_new", 0.06, 0.65, 0.165, 0.75, "New role", "RoleScreen.OnNewRole", "ZnvS/Frame"));
    list.kids.push_back(Button("rs_rename_role", 0.17, 0.65, 0.26, 0.75, "Rename", "RoleScreen.OnRename", "ZnvS/Frame"));
    list.kids.push_back(Button("rs_delete_role", 0.265, 0.65, 0.34, 0.75, "Delete", "RoleScreen.OnDelete", "ZnvS/Frame"));
    for (size_t k = list.kids.size() - 3; k < list.kids.size(); ++k) list.kids[k].kids[0].text[0].size = 12;
    SWin create = Panel("rs_create", 0.6, 0.12, 0.97, 0.78);
    create.kids.push_back(Label("rs_create_title", 0.6, 0.14, 0.97, 0.22, "New role", 22, "E0B030", "center"));
    // The callings: a tap on one chooses it, as a tap on its figure in the scene does.
    for (int i = 1; i <= 3; ++i) {
        const double t = 0.24 + 0.1 * (i - 1);
        create.kids.push_back(Row("rs_prof" + std::to_string(i), 0.62, t, 0.95, t + 0.085, "RoleScreen.OnProf" + std::to_string(i)));
    }
    create.kids.push_back(Label("rs_create_label", 0.62, 0.56, 0.74, 0.63, "Name"));
    create.kids.push_back(Field("rs_create_name", 0.745, 0.54, 0.85, 0.63, "RoleScreen.OnNameKeyboard", "RoleScreen.OnCreate",
                                kRoleNameLength));
    create.kids.push_back(Button("rs_create_random", 0.855, 0.54, 0.95, 0.63, "Random", "RoleScreen.OnRandomName", "ZnvS/Frame"));
    create.kids.back().kids[0].text[0].size = 12;
    create.kids.push_back(Button("rs_create_ok", 0.62, 0.67, 0.78, 0.76, "Create", "RoleScreen.OnCreate"));
    create.kids.push_back(Button("rs_create_back", 0.79, 0.67, 0.95, 0.76, "Back", "RoleScreen.OnCreateBack", "ZnvS/Frame"));
    // The deletion asks for the account's password, typed hidden; "Show" beside it lets the player
    // read what was typed.
    SWin remove = Panel("rs_delete", 0.6, 0.25, 0.97, 0.62);
    remove.kids.push_back(Label("rs_delete_title", 0.6, 0.27, 0.97, 0.35, "", 20, "E0B030", "center"));
    remove.kids.push_back(Label("rs_delete_label", 0.62, 0.4, 0.765, 0.47, "Password"));
    remove.kids.back().text.back().fit = true;
    SWin password = Field("rs_delete_pwd", 0.77, 0.38, 0.87, 0.47, "RoleScreen.OnPasswordKeyboard", "RoleScreen.OnDeleteConfirm");
    password.kids.back().props.push_back({"MaskText", "True"});
    remove.kids.push_back(password);
    remove.kids.push_back(Button("rs_delete_show", 0.875, 0.38, 0.95, 0.47, "Show", "RoleScreen.OnPasswordShow", "ZnvS/Frame"));
    remove.kids.back().kids[0].text[0].size = 12;
    remove.kids.push_back(Button("rs_delete_ok", 0.62, 0.51, 0.78, 0.6, "Delete", "RoleScreen.OnDeleteConfirm"));
    remove.kids.push_back(Button("rs_delete_back", 0.79, 0.51, 0.95, 0.6, "Back", "RoleScreen.OnDeleteBack", "ZnvS/Frame"));
    // The renaming asks for the new name.
    SWin rename = Panel("rs_rename", 0.6, 0.25, 0.97, 0.62);
    rename.kids.push_back(Label("rs_rename_title", 0.6, 0.27, 0.97, 0.35, "", 20, "E0B030", "center"));
    rename.kids.push_back(Label("rs_rename_label", 0.62, 0.4, 0.74, 0.47, "Name"));
    rename.kids.push_back(Field("rs_rename_name", 0.745, 0.38, 0.95, 0.47, "RoleScreen.OnNewNameKeyboard", "RoleScreen.OnRenameConfirm",
                                kRoleNameLength));
    rename.kids.push_back(Button("rs_rename_ok", 0.62, 0.51, 0.78, 0.6, "Rename", "RoleScreen.OnRenameConfirm"));
    rename.kids.push_back(Button("rs_rename_back", 0.79, 0.51, 0.95, 0.6, "Back", "RoleScreen.OnRenameBack", "ZnvS/Frame"));
    return LayoutXml("rs_root", {list, create, remove, rename, Button("rs_enter", 0.42, 0.8, 0.58, 0.9, "Enter", "RoleScreen.OnEnter"),
                                 Label("rs_notice", 0.3, 0.915, 0.98, 1.0, "", 14, "E0B030")});
}

SWin LifeBar(const std::string& name, double l, double t, double r, double b)
{
    return SWin{"ZnvS/LifeBar", name, l, t, r, b, {{"MousePassThroughEnabled", "True"}, {"CurrentProgress", "1"}}, {}, {}, {}};
}

// A slot on its frame: the slot shows the object's image and the cooldown sweep. A slot given a
// drag container name lies in that container, which a finger drags out of the cell (the slot lets
// the touches through to it); the container goes back to its cell once dropped.
SWin Slot(const std::string& name, double l, double t, double r, double b, const char* type, const char* image,
          const std::string& onTap, const std::string& drag = "")
{
    SWin frame = Solid("ZnvS/Frame", name + "_frame", l, t, r, b);
    SWin slot{"ZnvS/Slot", name, l + 0.004, t + 0.007, r - 0.004, b - 0.007, {{"GameObjectType", type}}, {}, {}, {}};
    // A stack's count stands in the slot's lower right corner. The position is in layout units,
    // which the UI scale (480 to the screen's height) turns into pixels.
    const double w = (slot.r - slot.l) * 1136 * 480 / 640, h = (slot.b - slot.t) * 480;
    slot.props.push_back({"SCountHorzFormat", "right"});
    slot.props.push_back({"SCountPosition", "x:" + Num(w - 4) + " y:" + Num(h - 8)});
    if (*image) slot.props.push_back({"ObjImage", image});
    if (onTap.empty())
        slot.props.push_back({"MousePassThroughEnabled", "True"});
    else
        slot.events.push_back({kTouchClick, onTap});
    if (drag.empty()) {
        frame.kids.push_back(slot);
        return frame;
    }
    SWin holder{"DragContainer",
                drag,
                slot.l,
                slot.t,
                slot.r,
                slot.b,
                {{"StickyMode", "False"}, {"DragAlpha", "0.8"}, {"DragThreshold", "1"}},
                {{kDragStarted, "MainUI.OnItemLift"},
                 {kTouchClick, "MainUI.OnBagCellTap"},
                 {kDragEnded, "MainUI.OnItemPutBack"},
                 {kCaptureLost, "MainUI.OnItemPutBack"},
                 {kDragDropItemDropped, "MainUI.OnBagDrop"}},
                {},
                {}};
    holder.kids.push_back(slot);
    frame.kids.push_back(holder);
    return frame;
}

// The game interface around the world: the player's life and level (top left), the target
// (top right of the middle), the task tracker (right), the chat box with its line (bottom left),
// the skill bar (bottom middle) and the bag with its button (right). The middle of the screen,
// where the player stands, the sky's top middle and the grass at the lower right stay clear.
// The market, in the assistant's place: a row each for the auction's page, the item mall's ware,
// a question to the game masters and the league's news, each tapped to act on it; the VIP card's
// task and the league's free transfer at its foot; beside the rows, what more each offers, and the
// role's figure trying on the mall's ware.
SWin MarketPanel()
{
    // It ends left of the bag (from 0.64 once moved beside the bar): reaching to 0.6975, it covered the
    // bag's title and its first cell, which a tap then missed.
    SWin market = Panel("mu_market", 0.01, 0.18, 0.575, 0.62);
    market.props.push_back({"Visible", "False"});
    market.kids.push_back(Label("mu_market_title", 0.02, 0.19, 0.39, 0.25, "Market", 16, "E0B030"));
    const char* const rows[] = {"Market.OnAuction", "Market.OnWare", "Market.OnAsk", "Market.OnLeague"};
    for (int i = 1; i <= 4; ++i) {
        const double t = 0.26 + 0.05 * (i - 1);
        market.kids.push_back(Button("mu_market_row" + std::to_string(i), 0.03, t, 0.38, t + 0.045, "", rows[i - 1],
                                     "ZnvS/Frame"));
    }
    market.kids.push_back(Button("mu_market_close", 0.03, 0.48, 0.14, 0.55, "Close", "MainUI.OnPanelClose", "ZnvS/Frame"));
    market.kids.push_back(Button("mu_market_vip", 0.15, 0.48, 0.26, 0.55, "VIP task", "Market.OnVipTask", "ZnvS/Frame"));
    market.kids.push_back(Button("mu_market_trans", 0.27, 0.48, 0.38, 0.55, "Transfer", "Market.OnTransfer", "ZnvS/Frame"));
    for (size_t i = market.kids.size() - 3; i < market.kids.size(); ++i) market.kids[i].kids[0].text[0].size = 12;
    // Beside the rows, the mall's price lists and its hood to try on; beside the game masters' row,
    // the pages of the questions asked before (a tap shows the next); the league's members.
    market.kids.push_back(Button("mu_market_prices", 0.39, 0.26, 0.505, 0.305, "", "Market.OnPrices", "ZnvS/Frame"));
    market.kids.push_back(Button("mu_market_try", 0.39, 0.31, 0.505, 0.355, "", "Market.OnTryOn", "ZnvS/Frame"));
    market.kids.push_back(Button("mu_market_gmpage", 0.39, 0.36, 0.505, 0.405, "", "Market.OnGmPage", "ZnvS/Frame"));
    market.kids.push_back(Button("mu_market_members", 0.39, 0.41, 0.505, 0.455, "", "Market.OnMembers", "ZnvS/Frame"));
    // Under them the mall's box: what is tried on goes into it, and its row's tap takes one out.
    market.kids.push_back(Button("mu_market_tobox", 0.39, 0.46, 0.505, 0.505, "", "Market.OnToBox", "ZnvS/Frame"));
    market.kids.push_back(Button("mu_market_boxrow", 0.39, 0.51, 0.505, 0.555, "", "Market.OnBoxRow", "ZnvS/Frame"));
    // Under everything the mall's goods of the day: the free ones, those sold for a time only and
    // those of a limited count, on two lines where one does not hold them (a line the label has no
    // room for is not drawn: at 1400 by 860 the limited goods were lost past the panel's edge).
    market.kids.push_back(Label("mu_market_lists", 0.03, 0.557, 0.565, 0.618, "", 9, "C0C8D0"));
    // At its right end the role's figure as the mall dresses it, wearing what is tried on.
    market.kids.push_back(SWin{"ZnvS/ModelView", "mu_market_model", 0.51, 0.19, 0.57, 0.47,
                               {{"MousePassThroughEnabled", "True"}, {"AutoRotationDegree", "6"}}, {}, {}, {}});
    return market;
}

// The game's bar at the left edge (the help page's button, Menu, Friends, Craft, Skills or Auto) ends
// at 0.068 of the width; the panels that open at the left stand right of it, from 0.0725. Drawn over
// the bar, a dialogue or the mail left a person no way to the menu while it was open. A sixteenth of
// the width moves them by whole pixels on the common screens, so their texts are set as before.
constexpr double kLeftPanelsShift = 0.0625;

// A window and all it holds moved across the screen by a share of its width.
void ShiftAcross(SWin* w, double dx)
{
    w->l += dx;
    w->r += dx;
    for (SWin& k : w->kids) ShiftAcross(&k, dx);
}

SScreen MainUiLayout()
{
    std::vector<SWin> w;
    // The game's menu at the left edge, under the help page's button and beside every panel that
    // opens there: the publisher's news, fetched when tapped, the way out of the world, back to the
    // role list or logged out to the login screen, the role's stance (a fight stance or at ease),
    // the display quality (each tap the next level, kept for the next start), the view turned round
    // behind the role, and the time played.
    w.push_back(Button("mu_menu_button", 0.008, 0.265, 0.068, 0.32, "Menu", "LeaveGame.OnMenu", "ZnvS/Frame"));
    w.back().kids[0].text[0].size = 12;
    // Its row Post walks the role to the keeper of the meadow's post, Camp to the camp of the map
    // it stands on (a revive point of its map named so), and the last, Saver, switches the device's
    // power saving on and off. The rows stand close enough for the panel to end above the chat's
    // line and the buttons beside it, whose tops it covered.
    SWin menu = Panel("mu_menu", 0.075, 0.178, 0.3, 0.866);
    menu.props.push_back({"Visible", "False"});
    const char* const rows[][3] = {{"mu_menu_news", "News", "LeaveGame.OnNews"},
                                   {"mu_menu_roles", "Role list", "LeaveGame.OnRoles"},
                                   {"mu_menu_logout", "Log out", "LeaveGame.OnLogOut"},
                                   {"mu_menu_stance", "Fight stance", "LeaveGame.OnStance"},
                                   {"mu_menu_quality", "Quality", "LeaveGame.OnQuality"},
                                   {"mu_menu_turn", "Turn round", "LeaveGame.OnTurnBack"},
                                   {"mu_menu_post", "Post", "MailPost.OnFind"},
                                   {"mu_menu_camp", "Camp", "MainUI.OnCamp"},
                                   {"mu_menu_saver", "Saver", "LeaveGame.OnSaver"}};
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const double t = 0.26 + 0.067 * static_cast<double>(i);
        menu.kids.push_back(Button(rows[i][0], 0.085, t, 0.29, t + 0.06, rows[i][1], rows[i][2], "ZnvS/Frame"));
        menu.kids.back().kids[0].text[0].size = 14;
    }
    // Above the choices, how long the role has been in the world (the chat box is under them), a
    // point smaller than the choices so "Played 59 minutes" keeps to one line in the 1136-wide
    // window, with room for the second line a narrower screen wraps it into.
    menu.kids.push_back(Label("mu_menu_time", 0.085, 0.18, 0.29, 0.255, "", 12));
    w.push_back(menu);
    // The friends panel's button under the menu's, beside the panels that open there.
    w.push_back(Button("mu_friends_button", 0.008, 0.33, 0.068, 0.385, "Friends", "FriendList.OnFriends", "ZnvS/Frame"));
    w.back().kids[0].text[0].size = 9;
    // The smithy's button under the friends'.
    w.push_back(Button("mu_craft_button", 0.008, 0.395, 0.068, 0.45, "Craft", "Crafting.OnCraftButton", "ZnvS/Frame"));
    w.back().kids[0].text[0].size = 11;
    // In a fight, under the smithy's: lets the role's side fight by itself, and takes it back.
    w.push_back(Button("mu_robot_button", 0.008, 0.46, 0.068, 0.515, "Auto", "MainUI.OnRobot", "ZnvS/Frame"));
    w.back().kids[0].text[0].size = 11;
    w.back().props.push_back({"Visible", "False"});
    // The recommended tasks' entry (Goals), shown while the task module recommends any: its tap lists
    // them. It stands under the game's guide beside the task tracker, clear of the panels that open
    // at the left.
    w.push_back(Button("mu_app_tasks", 0.755, 0.275, 0.798, 0.331, "Goals", "MainUI.OnRecommended", "ZnvS/Frame"));
    w.back().kids[0].text[0].size = 8;
    w.back().props.push_back({"Visible", "False"});
    // Outside a fight, in the Auto button's place: the skills panel's button.
    w.push_back(Button("mu_skills_button", 0.008, 0.46, 0.068, 0.515, "Skills", "SkillWindow.OnButton", "ZnvS/Frame"));
    w.back().kids[0].text[0].size = 10;
    SWin self = Solid("ZnvS/Panel", "mu_self", 0.01, 0.02, 0.31, 0.175);
    self.kids.push_back(Label("mu_self_name", 0.02, 0.03, 0.24, 0.09, "", 16));
    self.kids.push_back(LifeBar("mu_self_life", 0.02, 0.1, 0.24, 0.13));
    // The experience toward the next level on three bars of a third each (gold, blue, green): the
    // bar being filled is drawn with its number beside it.
    self.kids.push_back(SWin{"ZnvS/ExpBar", "mu_self_exp", 0.02, 0.14, 0.24, 0.165,
                             {{"MousePassThroughEnabled", "True"},
                              {"ProgressBarNum", "3"},
                              {"ProgressImage1", "set:ZnvSession image:Gold"},
                              {"ProgressImageColor1", "FFFFFFFF"},
                              {"ProgressImage2", "set:ZnvSession image:Mana"},
                              {"ProgressImageColor2", "FFFFFFFF"},
                              {"ProgressImage3", "set:ZnvSession image:Item"},
                              {"ProgressImageColor3", "FFFFFFFF"},
                              {"DelayProgressImage", "set:ZnvSession image:Light"},
                              {"DelayProgressImageColor", "FFFFFFFF"},
                              {"CurBarFontSize", "9"}},
                             {},
                             {},
                             {}});
    // The star that plays its frames beside the name when a level is gained.
    self.kids.push_back(SWin{"ZnvS/Star", "mu_self_star", 0.2, 0.035, 0.235, 0.09,
                             {{"MousePassThroughEnabled", "True"},
                              {"Visible", "False"},
                              {"PlayAnimate", "set:ZnvSession animate:LevelUp"},
                              {"LoopCount", "3"}},
                             {},
                             {},
                             {}});
    // The hero's own figure, turning, at the panel's right end.
    self.kids.push_back(SWin{"ZnvS/ModelView", "mu_self_hero", 0.25, 0.03, 0.30, 0.155,
                             {{"MousePassThroughEnabled", "True"}, {"AutoRotationDegree", "6"}}, {}, {}, {}});
    w.push_back(self);
    // A gained level told in a banner below the role's panel: it unrolls, then rises as it fades.
    SWin banner = Solid("ZnvS/Frame", "mu_level_banner", 0.36, 0.2, 0.58, 0.28);
    banner.props.push_back({"Visible", "False"});
    banner.kids.push_back(Label("mu_level_banner_text", 0.36, 0.21, 0.58, 0.275, "", 16, "E0B030", "center"));
    w.push_back(banner);
    // A status on the role beside the panel, its icon under the time it has left; shown while the
    // role has one.
    w.push_back(Slot("mu_self_buff", 0.315, 0.02, 0.35, 0.085, "3", "set:ZnvSession image:Light", ""));
    w.back().props.push_back({"Visible", "False"});
    SWin target = Solid("ZnvS/Target", "mu_target", 0.6, 0.02, 0.8, 0.21);
    target.kids.push_back(Label("mu_target_name", 0.61, 0.03, 0.74, 0.09, "", 16));
    // The target's menu under its life, outside a fight: an invitation into the role's team.
    target.kids.push_back(Button("mu_target_invite", 0.61, 0.145, 0.7, 0.2, "Invite", "MainUI.OnInvite"));
    target.kids.back().kids[0].text[0].size = 13;
    // Beside it: the role follows the target wherever he walks, until a walk or a fight of its own.
    target.kids.push_back(Button("mu_target_follow", 0.705, 0.145, 0.79, 0.2, "Follow", "MainUI.OnFollow"));
    target.kids.back().kids[0].text[0].size = 13;
    // In its place in a fight: the rounds left and what the foe does.
    target.kids.push_back(Label("mu_target_round", 0.61, 0.145, 0.79, 0.2, "", 13));
    target.kids.push_back(LifeBar("mu_target_life", 0.61, 0.1, 0.74, 0.13));
    // The target's face at the frame's right end: its colour over a black ground, a gold badge in
    // its lower corner, composed in a blend window. A tap on it watches the target, and so does a
    // press held on it and lifted there.
    target.kids.push_back(SWin{"ZnvS/Face", "mu_target_face", 0.75, 0.03, 0.79, 0.14,
                               {{"BlendBackground", "set:ZnvSession image:Black"},
                                {"BlendBackgroundArea", "{{0,0},{0,0},{1,0},{1,0}}"}},
                               {{kTouchClick, "MainUI.OnWatch"}},
                               {},
                               {}});
    TapsWhenHeld(&target.kids.back());
    w.push_back(target);
    // The map at the top right: the way the role went around where it entered, a mark at each place
    // it stood when a finger touched the screen or a leg of an auto-path began or ended. A tap on it
    // walks the role to the other map, and so does a press held on it and lifted there.
    SWin map = Solid("ZnvS/Field", "mu_map", 0.82, 0.02, 0.99, 0.18);
    map.kids.push_back(SWin{"ZnvS/Path", "mu_map_path", 0.82, 0.02, 0.99, 0.18,
                            {{"PointImg", "set:ZnvSession image:GoldMark"}}, {{kTouchClick, "MainUI.OnMapTap"}}, {}, {}});
    TapsWhenHeld(&map.kids.back());
    w.push_back(map);
    SWin task = Solid("ZnvS/Task", "mu_task", 0.8, 0.2, 0.99, 0.465);
    // Its clock, a tick a second while a timed task runs.
    task.events.push_back({kTimer, "MainUI.OnTaskClock"});
    // The title ends where the buttons beside it begin, its text within it.
    task.kids.push_back(Label("mu_task_title", 0.805, 0.21, 0.874, 0.27, "Tasks", 13, "E0B030"));
    task.kids.back().text.back().fit = true;
    // Gives up the task picked in the tree, else the newest one held.
    task.kids.push_back(Button("mu_task_giveup", 0.924, 0.212, 0.986, 0.268, "Give up", "MainUI.OnTaskGiveUp", "ZnvS/Frame"));
    task.kids.back().kids[0].text[0].size = 9;
    // Shares the same task with the role's team.
    task.kids.push_back(Button("mu_task_share", 0.877, 0.212, 0.921, 0.268, "Share", "MainUI.OnTaskShare", "ZnvS/Frame"));
    task.kids.back().kids[0].text[0].size = 8;
    // The tasks held, under the map they belong to, in a tree: a finger folds the branch by its
    // button or its name and picks the task the tracker's text tells of.
    task.kids.push_back(SWin{"ZnvS/Tree", "mu_task_tree", 0.81, 0.275, 0.98, 0.35, {},
                             {{kTreeSelectionChanged, "MainUI.OnTaskTreePick"},
                              {kBranchOpened, "MainUI.OnTaskTreeOpened"},
                              {kBranchClosed, "MainUI.OnTaskTreeClosed"},
                              {kTouchClick, "MainUI.OnTaskTreeTap"}},
                             {}, {}});
    TapsWhenHeld(&task.kids.back());
    // Three lines: a task's goal and its reward, which wraps; a tap on them walks the role on the
    // task they tell of.
    SWin taskText = Label("mu_task_text2", 0.81, 0.35, 0.98, 0.458, "", 11);
    taskText.props = {{"LableUseLayout", "True"}};
    taskText.events.push_back({kTouchClick, "MainUI.OnTaskTextTap"});
    TapsWhenHeld(&taskText);
    task.kids.push_back(taskText);
    w.push_back(task);
    // Beside the tracker's title, the game's guide: each tap asks for its next hint.
    SWin guide = Button("mu_task_guide", 0.755, 0.212, 0.798, 0.268, "Guide", "MainUI.OnGuideStep", "ZnvS/Frame");
    guide.kids[0].text[0].size = 8;
    w.push_back(guide);
    // The chat messages of a page in one label that grows with its text (its width stays the
    // layout's): the chat store lays it out and the script keeps as many messages as fit the box,
    // long ones wrapped. The scrollbar at the box's right side moves the page.
    // A tap on an item link in it shows the item; the wheel over it scrolls it as its bar does.
    SWin chat = Solid("ZnvS/Chat", "mu_chat", 0.01, 0.6, 0.36, 0.85, "MainUI.OnChatTap");
    chat.events.push_back({kMouseWheel, "MainUI.OnChatWheel"});
    SWin chatText = Label("mu_chat_text", 0.015, 0.61, 0.335, 0.84, "", 13);
    chatText.props.push_back({"AutoResize", "True"});
    chat.kids.push_back(chatText);
    chat.kids.push_back(SWin{"ZnvS/Scrollbar", "mu_chat_scroll", 0.337, 0.605, 0.357, 0.845,
                             {{"VerticalScrollbar", "True"}},
                             {{kScrollPositionChanged, "MainUI.OnChatScroll"}, {kMouseWheel, "MainUI.OnChatBarWheel"}}, {}, {}});
    // The chat box's touches climb to a switch window around it: while a finger rests on the box
    // its page holds still, and a finger dragged over its text scrolls the page.
    SWin chatSwitch{"ZGUI/SSwitchWindow", "mu_chat_switch", 0.01, 0.6, 0.36, 0.85, {{"MousePassThroughEnabled", "True"}},
                    {{kSwitchTouchDown, "MainUI.OnChatTouch"}, {kSwitchTouchMove, "MainUI.OnChatDrag"},
                     {kSwitchTouchUp, "MainUI.OnChatRelease"}},
                    {chat}, {}};
    w.push_back(chatSwitch);
    // The chat room a line goes to, chosen in a list above the chat box: the rooms the player is
    // in, as the game tells them.
    // On a frame of its own, which its list hangs out of.
    SWin roomBg = Solid("ZnvS/Frame", "mu_chat_room_bg", 0.01, 0.555, 0.11, 0.597);
    SWin room{"ZnvS/Combo", "mu_chat_room", 0.01, 0.555, 0.11, 0.8, {{"ComboReadOnly", "True"}, {"ClippedByParent", "False"}},
              {}, {}, {}};
    room.kids.push_back(SWin{"AutoWindow", "__auto_editbox__", 0.01, 0.555, 0.11, 0.597,
                             {{"EditUseLayout", "True"},
                              {"LayoutWidth", "{0,2048}"},
                              {"EditTextArea", "{{0,6},{0,4},{1,-6},{1,-4}}"},
                              {"TextColors", "FFFFFFFF"}},
                             {{kTouchClick, "ChatRoom.OnOpen"}},
                             {},
                             {}});
    TapsWhenHeld(&room.kids.back());
    room.kids.push_back(SWin{"AutoWindow", "__auto_droplist__", 0.01, 0.597, 0.11, 0.8, {}, {{kTouchUp, "ChatRoom.OnChosen"}}, {}, {}});
    room.kids.push_back(SWin{"AutoWindow", "__auto_button__", 0.11, 0.555, 0.11, 0.555, {}, {}, {}, {}});
    roomBg.kids.push_back(room);
    w.push_back(roomBg);
    w.push_back(Field("mu_chat_line", 0.01, 0.87, 0.2, 0.96, "MainUI.OnChatKeyboard", "MainUI.OnChatSend", 120));
    // Under the line's right end, how many characters it can still take, on a strip of the line's
    // own dark field: bare, its light grey was lost over the sand of the path.
    SWin leftBg = Solid("ZnvS/Field", "mu_chat_left_bg", 0.16, 0.96, 0.2, 0.997);
    leftBg.kids.push_back(Label("mu_chat_left", 0.16, 0.96, 0.197, 0.997, "", 9, "C0C8D0", "right"));
    w.push_back(leftBg);
    // The line said before, back into the chat line from the chat store's history; beside it the
    // way forward again, toward the line said last.
    w.push_back(Button("mu_chat_last", 0.205, 0.87, 0.2315, 0.96, "^", "MainUI.OnChatLast", "ZnvS/Frame"));
    w.push_back(Button("mu_chat_next", 0.2335, 0.87, 0.26, 0.96, "v", "MainUI.OnChatNext", "ZnvS/Frame"));
    w.push_back(Button("mu_chat_send", 0.265, 0.87, 0.335, 0.96, "Say", "MainUI.OnChatSend"));
    // The voice memo: a tap records, a tap stops and sends it; sent, the button plays it back.
    w.push_back(Button("mu_voice", 0.34, 0.87, 0.397, 0.96, "Mic", "VoiceMemo.OnTap", "ZnvS/Frame"));
    w.back().kids[0].text[0].size = 13;
    // Under it, the recording's second running along a bar while the microphone listens.
    SWin voiceBar = LifeBar("mu_voice_bar", 0.343, 0.962, 0.394, 0.982);
    voiceBar.props = {{"MousePassThroughEnabled", "True"}, {"CurrentProgress", "0"}, {"Visible", "False"}};
    w.push_back(voiceBar);
    // Pick up: above the skill slots, beside the bag, while something lies on the ground; its tap
    // sends the role to pick it up.
    // The role fallen dead outside a fight: the way back, in the middle of the screen.
    SWin revive = Button("mu_revive", 0.4, 0.52, 0.6, 0.62, "Revive", "MainUI.OnRevive");
    revive.props.push_back({"Visible", "False"});
    w.push_back(revive);
    // The server's call for the player's input (the meadow's bell), in the same place.
    SWin ring = Button("mu_ring", 0.4, 0.52, 0.6, 0.62, "Ring", "MainUI.OnRing");
    ring.props.push_back({"Visible", "False"});
    w.push_back(ring);
    SWin pick = Button("mu_pick", 0.38, 0.68, 0.62, 0.76, "Pick up", "GroundLoot.OnPick", "ZnvS/Frame");
    pick.props.push_back({"Visible", "False"});
    pick.kids[0].text[0].size = 13;
    w.push_back(pick);
    for (int i = 1; i <= 4; ++i) {
        const double l = 0.4 + 0.065 * (i - 1);
        w.push_back(Slot("mu_skill" + std::to_string(i), l, 0.85, l + 0.055, 0.95, "5", "set:ZnvSession image:Skill",
                         "MainUI.OnSkill" + std::to_string(i)));
        w.back().kids[0].events.push_back({kDragDropItemDropped, "MainUI.OnSkillDrop"});
        // A skill cast on the role itself goes off at the press and, charged, at the lift.
        w.back().kids[0].events.push_back({kTouchDown, "MainUI.OnSkillDown"});
        w.back().kids[0].events.push_back({kTouchUp, "MainUI.OnSkillUp"});
    }
    // The bag's button flashes while items came into the closed bag.
    w.push_back(Button("mu_bag_button", 0.68, 0.85, 0.76, 0.95, "Bag", "MainUI.OnBag", "ZnvS/PushButton"));
    w.back().props.push_back({"FlashRate", "0.4"});
    w.push_back(Button("mu_settings_button", 0.77, 0.85, 0.84, 0.95, "Set", "MainUI.OnSettings", "ZnvS/Frame"));
    w.push_back(Button("mu_mail_button", 0.85, 0.85, 0.915, 0.95, "Mail", "MainUI.OnMail", "ZnvS/Frame"));
    // A new mail makes the button hop: six pixels up and back, a hop each 0.6 s.
    w.back().props.push_back({"AutoToAndFroDistance", "6"});
    w.back().props.push_back({"AutoToAndFroInterval", "0.6"});
    w.push_back(Button("mu_signin_button", 0.92, 0.85, 0.985, 0.95, "Days", "MainUI.OnSignInPanel", "ZnvS/Frame"));
    for (size_t i = w.size() - 2; i < w.size(); ++i) w[i].kids[0].text[0].size = 15;
    // The mail panel, in the dialogue's place: a note written in a multi-line editor, sent by its
    // button.
    SWin mail = Panel("mu_mail", 0.01, 0.18, 0.4, 0.56);
    mail.kids.push_back(Label("mu_mail_title", 0.02, 0.19, 0.3, 0.25, "Mail to the Guide", 16, "E0B030"));
    // The mail received, read in the inbox beside the title.
    mail.kids.push_back(Button("mu_mail_inbox", 0.305, 0.19, 0.39, 0.25, "Inbox", "MailBox.OnInbox", "ZnvS/Frame"));
    mail.kids.back().kids[0].text[0].size = 13;
    SWin body = Solid("ZnvS/Field", "mu_mail_body_bg", 0.02, 0.26, 0.39, 0.44);
    body.kids.push_back(SWin{"ZnvS/MailEditor", "mu_mail_body", 0.02, 0.26, 0.39, 0.44,
                             {{"EditUseLayout", "True"},
                              {"LayoutWidth", "{1,-26}"},
                              {"EditTextArea", "{{0,8},{0,6},{1,-18},{1,-6}}"},
                              {"TextColors", "FFFFFFFF"},
                              {"MaxTextLength", "200"}},
                             {{kKeyboardRequest, "MainUI.OnMailKeyboard"}},
                             {},
                             {}});
    mail.kids.push_back(body);
    mail.kids.push_back(Button("mu_mail_close", 0.03, 0.46, 0.18, 0.54, "Close", "MainUI.OnMailClose", "ZnvS/Frame"));
    // The assistant's page of shortcuts, from the mail's foot.
    mail.kids.push_back(Button("mu_mail_assist", 0.22, 0.46, 0.37, 0.54, "Assistant", "MainUI.OnAssistant", "ZnvS/Frame"));
    mail.kids.back().kids[0].text[0].size = 13;
    w.push_back(mail);
    // The inbox, in the same place: the newest mail's line (its sender, title, days left and whether
    // it is read), tapped to open it; the open mail's text and what it holds; Take takes that into
    // the bag.
    SWin inbox = Panel("mu_inbox", 0.01, 0.18, 0.4, 0.56);
    inbox.props.push_back({"Visible", "False"});
    inbox.kids.push_back(Label("mu_inbox_title", 0.02, 0.19, 0.39, 0.25, "Inbox", 16, "E0B030"));
    inbox.kids.push_back(Button("mu_inbox_row1", 0.03, 0.26, 0.38, 0.32, "", "MailBox.OnRow1", "ZnvS/Frame"));
    inbox.kids.push_back(Label("mu_inbox_text", 0.02, 0.33, 0.39, 0.45, "", 12));
    inbox.kids.push_back(Button("mu_inbox_close", 0.03, 0.46, 0.18, 0.54, "Close", "MainUI.OnPanelClose", "ZnvS/Frame"));
    inbox.kids.push_back(Button("mu_inbox_take", 0.22, 0.46, 0.37, 0.54, "Take", "MailBox.OnTake"));
    w.push_back(inbox);
    // The assistant, in the same place: a row for each shortcut of the assistant table, which runs
    // its callback when tapped.
    SWin assist = Panel("mu_assist", 0.01, 0.18, 0.4, 0.56);
    assist.kids.push_back(Label("mu_assist_title", 0.02, 0.19, 0.39, 0.25, "Assistant", 16, "E0B030"));
    for (int i = 1; i <= 3; ++i) {
        const double t = 0.26 + 0.07 * (i - 1);
        assist.kids.push_back(Button("mu_assist_row" + std::to_string(i), 0.03, t, 0.38, t + 0.06, "",
                                     "MainUI.OnAssistRow" + std::to_string(i), "ZnvS/Frame"));
    }
    assist.kids.push_back(Button("mu_assist_close", 0.03, 0.48, 0.18, 0.55, "Close", "MainUI.OnPanelClose", "ZnvS/Frame"));
    assist.kids.push_back(Button("mu_assist_market", 0.22, 0.48, 0.37, 0.55, "Market", "Market.Open", "ZnvS/Frame"));
    for (size_t i = assist.kids.size() - 2; i < assist.kids.size(); ++i) assist.kids[i].kids[0].text[0].size = 13;
    w.push_back(assist);
    w.push_back(MarketPanel());
    // The rankings, in the same place: a list's name and description, its labels, the first
    // label's columns, its reward and the score kinds, as the rank tables give them.
    SWin ranks = Panel("mu_ranks", 0.01, 0.18, 0.4, 0.56);
    ranks.kids.push_back(Label("mu_ranks_title", 0.02, 0.19, 0.39, 0.25, "Rankings", 16, "E0B030"));
    ranks.kids.push_back(Label("mu_ranks_text", 0.02, 0.26, 0.39, 0.47, "", 11));
    // The first instance's ranks in the text's place, at the title's right.
    ranks.kids.push_back(Button("mu_ranks_hollow", 0.3, 0.19, 0.39, 0.25, "Hollow", "MainUI.OnHollowRanks", "ZnvS/Frame"));
    ranks.kids.back().kids[0].text[0].size = 11;
    ranks.kids.push_back(Button("mu_ranks_close", 0.03, 0.48, 0.18, 0.55, "Close", "MainUI.OnPanelClose", "ZnvS/Frame"));
    ranks.kids.back().kids[0].text[0].size = 13;
    w.push_back(ranks);
    // The friends, in the same place: a row for each of the first three (tapped, it is chosen), a
    // name box with Add, Remove and Look (what that friend wears) for the chosen friend; X closes it.
    // Under the box Gift and Take send and collect the chosen friend's fatigue gift beside the
    // friends' and gifts' counts, and the last line lists the recent contacts.
    SWin friends = Panel("mu_friends", 0.01, 0.18, 0.4, 0.7);
    friends.props.push_back({"Visible", "False"});
    friends.kids.push_back(Label("mu_friends_title", 0.02, 0.19, 0.2, 0.25, "Friends", 16, "E0B030"));
    friends.kids.push_back(Button("mu_friend_look", 0.22, 0.19, 0.33, 0.25, "Look", "FriendList.OnLook", "ZnvS/Frame"));
    friends.kids.back().kids[0].text[0].size = 14;
    friends.kids.push_back(Button("mu_friends_close", 0.35, 0.19, 0.39, 0.25, "X", "FriendList.OnClose", "ZnvS/Frame"));
    friends.kids.back().kids[0].text[0].size = 14;
    for (int i = 1; i <= 3; ++i) {
        const double t = 0.26 + 0.065 * (i - 1);
        friends.kids.push_back(Row("mu_friend_row" + std::to_string(i), 0.03, t, 0.38, t + 0.06,
                                   "FriendList.OnRow" + std::to_string(i)));
    }
    friends.kids.push_back(Field("mu_friend_name", 0.03, 0.46, 0.2, 0.54, "FriendList.OnKeyboard", "FriendList.OnAdd"));
    friends.kids.push_back(Button("mu_friend_add", 0.21, 0.46, 0.29, 0.54, "Add", "FriendList.OnAdd"));
    friends.kids.back().kids[0].text[0].size = 14;
    friends.kids.push_back(Button("mu_friend_remove", 0.3, 0.46, 0.39, 0.54, "Remove", "FriendList.OnRemove", "ZnvS/Frame"));
    friends.kids.back().kids[0].text[0].size = 12;
    friends.kids.push_back(Button("mu_friend_gift", 0.03, 0.555, 0.11, 0.615, "Gift", "FriendList.OnGift", "ZnvS/Frame"));
    friends.kids.back().kids[0].text[0].size = 12;
    friends.kids.push_back(Button("mu_friend_take", 0.12, 0.555, 0.2, 0.615, "Take", "FriendList.OnTake", "ZnvS/Frame"));
    friends.kids.back().kids[0].text[0].size = 12;
    friends.kids.push_back(Label("mu_friend_counts", 0.21, 0.555, 0.39, 0.615, "", 11));
    friends.kids.push_back(Label("mu_friend_recent", 0.03, 0.625, 0.39, 0.69, "", 11));
    // A player asking to be a friend, in the last row: Yes takes the request, No turns it down.
    SWin ask = Solid("ZnvS/Frame", "mu_friend_ask", 0.03, 0.39, 0.38, 0.45, "");
    ask.props.push_back({"Visible", "False"});
    ask.kids.push_back(Label("mu_friend_ask_text", 0.04, 0.4, 0.27, 0.45, ""));
    ask.kids.push_back(Button("mu_friend_yes", 0.275, 0.395, 0.325, 0.445, "Yes", "FriendList.OnAskYes"));
    ask.kids.back().kids[0].text[0].size = 12;
    ask.kids.push_back(Button("mu_friend_no", 0.33, 0.395, 0.378, 0.445, "No", "FriendList.OnAskNo", "ZnvS/Frame"));
    ask.kids.back().kids[0].text[0].size = 12;
    friends.kids.push_back(ask);
    w.push_back(friends);
    // The smithy, in the same place: its name, its recipes, and Craft for the first; Bench turns to
    // the herbalist's bench and back; X closes it. At its right the bag items a player chose for a
    // recipe by tapping them, with what their recipe costs, and Make for it.
    SWin craft = Panel("mu_craft", 0.01, 0.18, 0.56, 0.595);
    craft.props.push_back({"Visible", "False"});
    craft.kids.push_back(Label("mu_craft_title", 0.02, 0.19, 0.3, 0.25, "", 16, "E0B030"));
    craft.kids.push_back(Button("mu_craft_close", 0.35, 0.19, 0.39, 0.25, "X", "MainUI.OnPanelClose", "ZnvS/Frame"));
    craft.kids.back().kids[0].text[0].size = 14;
    craft.kids.push_back(Label("mu_craft_text", 0.02, 0.26, 0.39, 0.505, "", 10));
    craft.kids.push_back(Button("mu_craft_make", 0.22, 0.51, 0.37, 0.59, "Craft", "Crafting.OnCraft"));
    craft.kids.push_back(Button("mu_craft_bench", 0.04, 0.51, 0.19, 0.59, "Bench", "Crafting.OnBench", "ZnvS/Frame"));
    // The chosen items, a row each in their bag cells' order (three in view, more scroll); under
    // them what they make, in up to three lines ("Tap bag items to choose them" wraps into three).
    craft.kids.push_back(SWin{"ZnvS/List", "mu_craft_chosen_list", 0.41, 0.26, 0.55, 0.37, {}, {}, {}, {}});
    craft.kids.push_back(Label("mu_craft_chosen", 0.41, 0.375, 0.55, 0.505, "", 11));
    craft.kids.push_back(Button("mu_craft_chosen_make", 0.42, 0.51, 0.54, 0.59, "Make", "Crafting.OnMakeChosen"));
    w.push_back(craft);
    // The skills panel, in the same place: the skill that can rise, its level and the role's
    // points; Rise and X. Beside the title the skill's series by its icon and name; beside Rise how
    // the series is learned and what the next level brings. Beside the skill its icon; under Rise
    // what the next level needs and what a cast costs, Reset with its price, and the skills of the
    // series the role holds.
    SWin skills = Panel("mu_skills", 0.01, 0.18, 0.4, 0.7);
    skills.props.push_back({"Visible", "False"});
    skills.kids.push_back(Label("mu_skills_title", 0.02, 0.19, 0.3, 0.25, "Skills", 16, "E0B030"));
    skills.kids.push_back(Button("mu_skills_close", 0.35, 0.19, 0.39, 0.25, "X", "MainUI.OnPanelClose", "ZnvS/Frame"));
    skills.kids.back().kids[0].text[0].size = 14;
    skills.kids.push_back(Label("mu_skills_text", 0.02, 0.26, 0.335, 0.35, "", 12));
    skills.kids.push_back(Slot("mu_skills_icon", 0.345, 0.275, 0.375, 0.321, "0", "", ""));
    skills.kids.push_back(Button("mu_skills_rise", 0.03, 0.36, 0.18, 0.44, "Rise", "SkillWindow.OnRise"));
    skills.kids.push_back(Slot("mu_skills_series_icon", 0.125, 0.197, 0.155, 0.243, "0", "", ""));
    skills.kids.push_back(Label("mu_skills_series_name", 0.16, 0.2, 0.34, 0.25, "", 13));
    skills.kids.push_back(Label("mu_skills_series", 0.19, 0.36, 0.39, 0.44, "", 11));
    skills.kids.push_back(Label("mu_skills_needs", 0.02, 0.45, 0.26, 0.6, "", 11));
    skills.kids.push_back(Button("mu_skills_reset", 0.27, 0.47, 0.39, 0.55, "Reset", "SkillWindow.OnReset"));
    skills.kids.push_back(Label("mu_skills_kin", 0.02, 0.605, 0.39, 0.69, "", 11));
    w.push_back(skills);
    // The sign-in calendar, in the same place: the month of today, the days signed marked.
    SWin sign = Panel("mu_signin", 0.01, 0.18, 0.4, 0.595);
    // Sign claims the day's login reward; Goal the reward of the first target. X at its corner closes
    // it, as Close does the others.
    sign.kids.push_back(Label("mu_signin_title", 0.02, 0.19, 0.14, 0.25, "Sign-in", 16, "E0B030"));
    sign.kids.push_back(Button("mu_signin_goal", 0.15, 0.19, 0.26, 0.25, "Goal", "MainUI.OnGoal"));
    sign.kids.back().kids[0].text[0].size = 14;
    sign.kids.push_back(Button("mu_signin_ok", 0.27, 0.19, 0.345, 0.25, "Sign", "MainUI.OnSignIn"));
    sign.kids.back().kids[0].text[0].size = 14;
    sign.kids.push_back(Button("mu_signin_close", 0.35, 0.19, 0.39, 0.25, "X", "MainUI.OnPanelClose", "ZnvS/Frame"));
    sign.kids.back().kids[0].text[0].size = 14;
    SWin calendar{"ZnvS/Calendar", "mu_calendar", 0.02, 0.26, 0.39, 0.495,
                  {{"MousePassThroughEnabled", "True"},
                   {"PassedImg", "set:ZnvSession image:Frame"},
                   {"TodayImg", "set:ZnvSession image:Select"},
                   {"PresentMonthImg", "set:ZnvSession image:Slot"},
                   {"NextMonthImg", "set:ZnvSession image:Panel"},
                   {"MarkedImg", "set:ZnvSession image:DayMark"},
                   {"WeekHeadHeight", "18"},
                   {"WeekHeadFrameArea", "{{0,0},{0,0},{1,0},{0,18}}"}},
                  {},
                  {},
                  {}};
    const char* days[7][2] = {{"Sunday", "S"},   {"Monday", "M"}, {"Tuesday", "T"}, {"Wednesday", "W"},
                              {"Thursday", "T"}, {"Friday", "F"}, {"Saturday", "S"}};
    for (const auto& d : days) calendar.props.push_back({std::string("WeekDayName") + d[0], d[1]});
    sign.kids.push_back(calendar);
    // Under the month, the activities: each one's start and whether it is open now, on two lines;
    // beside them the gift of the role's VIP level, while it has one.
    sign.kids.push_back(Label("mu_signin_activity", 0.02, 0.5, 0.31, 0.59, "", 11));
    // A tap on them signs the role up to the first open one, another signs it off.
    sign.kids.back().props = {{"MousePassThroughEnabled", "False"}, {"LableUseLayout", "True"}};
    sign.kids.back().events.push_back({kTouchClick, "MainUI.OnActivityTap"});
    TapsWhenHeld(&sign.kids.back());
    sign.kids.push_back(Button("mu_signin_vip", 0.32, 0.505, 0.39, 0.585, "VIP", "MainUI.OnVipGift"));
    sign.kids.back().kids[0].text[0].size = 13;
    w.push_back(sign);
    // The settings, above the player: the sound switched on and off, the other players shown or
    // hidden, the volume on a slider, the camera's speed in a list.
    // A panel the player moves by its title. It stands in the sky between the self panel (to 0.35 with
    // its status) and the target's frame (from 0.6), above the panels that open at the left (from
    // 0.18): beside the smithy or the market, which reach across the screen to 0.6225 and 0.6975, it
    // covered their chosen items, their price lists and their figure, and drawn under them it could
    // not be reached at all; lower down it covered the bag's first cells. In that room its two
    // switches carry their words, and the volume's and the camera's words stand beside their
    // controls; each word keeps to its line on narrow screens ("Camera" broke over two on one of the
    // 480 by 320 shape).
    SWin settings{"ZnvS/Common", "mu_settings", 0.355, 0.008, 0.595, 0.176, {{"DragMoveable", "True"}},
                  {{kMoved, "MainUI.OnSettingsMoved"}}, {}, {}};
    settings.kids.push_back(Label("mu_settings_title", 0.363, 0.012, 0.587, 0.05, "Settings", 11, "E0B030"));
    settings.kids.back().text.back().fit = true;
    const struct {
        const char *name, *label, *word, *onChange;
        double l, r;
    } kSwitches[] = {{"mu_sound_switch", "mu_sound_label", "Sound", "MainUI.OnSoundSwitch", 0.362, 0.473},
                     // The other players' characters shown in this world or not.
                     {"mu_others_switch", "mu_others_label", "Players", "MainUI.OnOthersSwitch", 0.477, 0.588}};
    // Each word lies over its switch, before it among the panel's windows so that it is drawn over
    // it; a tap passes through the word to the switch. The panel's words are set at 11: a line
    // taller than its label is not drawn, and at 12 the switches' words went at 1400 by 860 and the
    // title in a window 500 high.
    for (const auto& s : kSwitches) {
        settings.kids.push_back(Label(s.label, s.l, 0.053, s.r, 0.092, s.word, 11, "E8E8E8", "center"));
        settings.kids.back().text.back().fit = true;
        settings.kids.push_back(SWin{"ZnvS/Switch", s.name, s.l, 0.053, s.r, 0.092,
                                     {{"CursorImage", "set:ZnvSession image:Light"}},
                                     {{kSelectStateChanged, s.onChange}}, {}, {}});
    }
    settings.kids.push_back(Label("mu_volume_label", 0.362, 0.097, 0.44, 0.134, "Volume", 11));
    settings.kids.back().text.back().fit = true;
    settings.kids.push_back(SWin{"ZnvS/Slider", "mu_volume", 0.444, 0.097, 0.588, 0.133,
                                 {{"SliderMaximumValue", "1"}, {"SliderCurrentValue", "1"}, {"ClickStepSize", "0.25"}},
                                 {{kValueChanged, "MainUI.OnVolume"}}, {}, {}});
    // The camera's turning speed chosen in a list: the box shows the choice, a tap opens the list
    // under it and a tap on a row takes it.
    settings.kids.push_back(Label("mu_camera_label", 0.362, 0.138, 0.44, 0.175, "Camera", 11));
    settings.kids.back().text.back().fit = true;
    SWin combo{"ZnvS/Combo", "mu_camera", 0.444, 0.137, 0.588, 0.388, {{"ComboReadOnly", "True"}}, {}, {}, {}};
    combo.kids.push_back(SWin{"AutoWindow", "__auto_editbox__", 0.444, 0.137, 0.588, 0.172,
                              {{"EditUseLayout", "True"},
                               {"LayoutWidth", "{0,2048}"},
                               {"EditTextArea", "{{0,6},{0,2},{1,-6},{1,-2}}"},
                               {"TextColors", "FFFFFFFF"}},
                              {{kTouchClick, "MainUI.OnCameraOpen"}},
                              {},
                              {}});
    TapsWhenHeld(&combo.kids.back());
    // The list hangs below the panel's foot, over the world or a panel while it is open, so the
    // panel must not clip it.
    combo.kids.push_back(SWin{"AutoWindow", "__auto_droplist__", 0.444, 0.172, 0.588, 0.388, {{"ClippedByParent", "False"}},
                              {{kTouchUp, "MainUI.OnCameraChosen"}}, {}, {}});
    combo.kids.push_back(SWin{"AutoWindow", "__auto_button__", 0.588, 0.137, 0.588, 0.137, {}, {}, {}, {}});
    settings.kids.push_back(combo);
    w.push_back(settings);
    // The bag: two pages of eight cells in a paged container, a swipe, a tab or an arrow apart; the
    // pages stand side by side in the container's auto page, the second right of the bag.
    SWin bag = Panel("mu_bag", 0.64, 0.48, 0.99, 0.8);
    // Its sound as it opens; the one as it closes is the script's.
    bag.props.push_back({"ShownSoundEffect", "BagOpen"});
    bag.kids.push_back(Label("mu_bag_title", 0.65, 0.49, 0.8, 0.55, "Bag", 16, "E0B030"));
    // Sort arranges the bag (stacks of one kind merged, the items in order from the first cell): a
    // tab under the bag's right foot, outside the panel.
    SWin sort = Button("mu_bag_sort", 0.9, 0.802, 0.975, 0.846, "Sort", "BagSort.OnSort", "ZnvS/Frame");
    sort.props.push_back({"ClippedByParent", "False"});
    sort.kids[0].text[0].size = 11;
    // The row's words stand a tenth of their button's height from its top: at the fifth, as a taller
    // button's word stands, the feet of "Split" and "Drop" met the button's lower edge.
    sort.kids[0].t = 0.8064;
    bag.kids.push_back(sort);
    // Split and Drop beside it take a stack dropped on them: Split halves it into the first free
    // cell, Drop throws it away. A plain tap on one tells how it is used.
    const struct {
        const char *name, *text, *onDrop, *onTap;
        double l;
    } kBagDrops[] = {{"mu_bag_split", "Split", "BagTools.OnSplit", "BagTools.OnSplitTap", 0.74},
                     {"mu_bag_throw", "Drop", "BagTools.OnDrop", "BagTools.OnDropTap", 0.82}};
    for (const auto& tab : kBagDrops) {
        SWin t = Button(tab.name, tab.l, 0.802, tab.l + 0.075, 0.846, tab.text, "", "ZnvS/Frame");
        t.props = {{"ClippedByParent", "False"}, {"ClickedSound", "Tap"}};
        t.events = {{kDragDropItemDropped, tab.onDrop}, {kTouchClick, tab.onTap}};
        TapsWhenHeld(&t);
        t.kids[0].text[0].size = 11;
        t.kids[0].t = 0.8064;
        bag.kids.push_back(t);
    }
    // Store beside them puts some of the bag's money into the warehouse.
    SWin store = Button("mu_bag_store", 0.66, 0.802, 0.735, 0.846, "Store", "BagStore.OnStore", "ZnvS/Frame");
    store.props.push_back({"ClippedByParent", "False"});
    store.kids[0].text[0].size = 11;
    store.kids[0].t = 0.8064;
    bag.kids.push_back(store);
    // Gem, left of it, sets the gem room's first gem into an empty gem slot of what the role wears.
    SWin gem = Button("mu_bag_gem", 0.58, 0.802, 0.655, 0.846, "Gem", "Gems.OnGem", "ZnvS/Frame");
    gem.props.push_back({"ClippedByParent", "False"});
    gem.kids[0].text[0].size = 11;
    gem.kids[0].t = 0.8064;
    bag.kids.push_back(gem);
    // Lock, left of Gem, opens the bag's lock where the game's panels stand: its state, the
    // password kept and a new one in masked boxes, Open beside the one and Set (a first password,
    // or a change) beside the other, what the role wears and what more of the bag's cells cost. The
    // boxes stand above the keyboard's height, so the view need not move up while one is typed
    // into.
    SWin lockTab = Button("mu_bag_lock_tab", 0.5, 0.802, 0.575, 0.846, "Lock", "BagLock.OnLock", "ZnvS/Frame");
    lockTab.props.push_back({"ClippedByParent", "False"});
    lockTab.kids[0].text[0].size = 11;
    lockTab.kids[0].t = 0.8064;
    bag.kids.push_back(lockTab);
    SWin lock = Panel("mu_bag_lock", 0.01, 0.18, 0.4, 0.78);
    lock.props = {{"Visible", "False"}, {"ClippedByParent", "False"}};
    lock.kids.push_back(Label("mu_bag_lock_state", 0.02, 0.19, 0.39, 0.245, "", 11, "E0B030"));
    const struct {
        const char *name, *text, *onKeyboard, *button, *buttonText, *onTap;
        double t;
    } kLockRows[] = {{"mu_bag_lock_pwd", "Password", "BagLock.OnPwdKeyboard", "mu_bag_lock_open", "Open", "BagLock.OnOpen", 0.255},
                     {"mu_bag_lock_new", "New", "BagLock.OnNewKeyboard", "mu_bag_lock_set", "Set", "BagLock.OnSet", 0.335}};
    for (const auto& row : kLockRows) {
        lock.kids.push_back(Label(std::string(row.name) + "_label", 0.02, row.t + 0.015, 0.12, row.t + 0.065, row.text, 10));
        SWin field = Field(row.name, 0.12, row.t, 0.3, row.t + 0.065, row.onKeyboard, "", 16);
        field.kids.back().props.push_back({"MaskText", "True"});
        lock.kids.push_back(field);
        lock.kids.push_back(Button(row.button, 0.31, row.t, 0.39, row.t + 0.065, row.buttonText, row.onTap, "ZnvS/Frame"));
        lock.kids.back().kids[0].text[0].size = 11;
    }
    // Under them a row that takes off what the role wears and puts it on again, and what opening
    // four more of the bag's cells costs; last, what repairing that piece and all the worn gear
    // costs.
    lock.kids.push_back(Button("mu_bag_wear", 0.02, 0.415, 0.39, 0.475, "Nothing worn", "BagWear.OnTap", "ZnvS/Frame"));
    lock.kids.back().kids[0].text[0].size = 11;
    lock.kids.push_back(Label("mu_bag_room", 0.02, 0.485, 0.39, 0.535, "", 10, "C0C8D0"));
    lock.kids.push_back(Label("mu_bag_repair", 0.02, 0.54, 0.39, 0.59, "", 10, "C0C8D0"));
    // Last a row that stores some of the bag's bound money in the warehouse, one that takes it back
    // (the row tells what the warehouse keeps, which half a row's width could not hold), and one
    // that asks the server to open one more cell of the gem room.
    lock.kids.push_back(Button("mu_bag_bound_store", 0.02, 0.595, 0.39, 0.65, "Store 10 bound", "BagStore.OnStoreBound",
                               "ZnvS/Frame"));
    lock.kids.back().kids[0].text[0].size = 11;
    lock.kids.push_back(Button("mu_bag_bound_take", 0.02, 0.655, 0.39, 0.71, "Take 10 bound", "BagStore.OnTakeBound",
                               "ZnvS/Frame"));
    lock.kids.back().kids[0].text[0].size = 11;
    lock.kids.push_back(Button("mu_bag_gem_room", 0.02, 0.715, 0.39, 0.77, "Gem room", "Gems.OnMoreRoom", "ZnvS/Frame"));
    lock.kids.back().kids[0].text[0].size = 11;
    // Out of the bag, at the left beside the bar as the other panels.
    ShiftAcross(&lock, kLeftPanelsShift);
    bag.kids.push_back(lock);
    // The bag's help: its line and column name the help text the script shows.
    SWin help = Button("mu_bag_help", 0.80, 0.49, 0.84, 0.55, "?", "", "ZnvS/HelpButton");
    help.events.clear();
    help.props = {{"ClickedSound", "Tap"},
                  {"ScriptFunction", "MainUI.Help(%d, %d)"},
                  {"DescriptionLine", "1"},
                  {"DescriptionColumn", "2"}};
    help.kids[0].text[0].size = 13;
    bag.kids.push_back(help);
    for (int tab = 1; tab <= 2; ++tab) {
        const double l = 0.85 + 0.065 * (tab - 1);
        SWin t = Button("mu_bag_tab" + std::to_string(tab), l, 0.49, l + 0.06, 0.55, std::to_string(tab), "", "ZnvS/Tab");
        t.events = {{kSelectStateChanged, "MainUI.OnBagTab"}};
        t.props = {{"TabGroupID", "1"}};
        if (tab == 1) t.props.push_back({"Selected", "True"});
        t.kids[0].text[0].size = 13;
        bag.kids.push_back(t);
    }
    const double pl = 0.65, pt = 0.555, pr = 0.975, pb = 0.755, pw = pr - pl;
    SWin pages{"ZnvS/Pages", "mu_bag_pages", pl, pt, pr, pb, {{"AutoDocking", "True"}},
               {{kSelWndChanged, "MainUI.OnBagPage"}}, {}, {}};
    SWin row{"AutoWindow", "__auto_container_page__", pl, pt, pl + 2 * pw, pb, {}, {}, {}, {}};
    for (int page = 0; page < 2; ++page) {
        const double x = pl + pw * page;
        SWin p{"ZGUI/ContainerPage", "mu_bag_page" + std::to_string(page + 1), x, pt, x + pw, pb, {}, {}, {}, {}};
        for (int i = 1; i <= 8; ++i) {
            const double l = x + 0.005 + 0.08 * ((i - 1) % 4), t = 0.56 + 0.1 * ((i - 1) / 4);
            const std::string n = std::to_string(page * 8 + i);
            p.kids.push_back(Slot("mu_bag_slot" + n, l, t, l + 0.07, t + 0.09, "2", "", "", "mu_bag_drag" + n));
        }
        row.kids.push_back(p);
    }
    pages.kids.push_back(row);
    bag.kids.push_back(pages);
    // Under the cells the arrows (Prev and Next) that turn to the page before and after, and between
    // them the bound money, which the role cannot trade.
    const struct {
        const char *name, *text, *onTap;
        double l, r;
    } kBagArrows[] = {{"mu_bag_last", "Prev", "MainUI.OnBagLast", 0.65, 0.7}, {"mu_bag_next", "Next", "MainUI.OnBagNext", 0.925, 0.975}};
    for (const auto& arrow : kBagArrows) {
        bag.kids.push_back(Button(arrow.name, arrow.l, 0.757, arrow.r, 0.797, arrow.text, arrow.onTap, "ZnvS/Frame"));
        // The arrow's word takes the button's whole height.
        bag.kids.back().kids[0].t = 0.757;
        bag.kids.back().kids[0].text[0].size = 10;
    }
    bag.kids.push_back(Label("mu_bag_bound", 0.705, 0.762, 0.92, 0.797, "", 10, "C0C8D0", "center"));
    // The tip that compares a piece tapped in the bag with the one worn in its slot, left of the
    // bag; a tap on it puts it away.
    SWin compare = Solid("ZnvS/Panel", "mu_bag_compare", 0.41, 0.48, 0.635, 0.8, "MainUI.OnCompareTap");
    compare.props = {{"Visible", "False"}, {"ClippedByParent", "False"}};
    compare.kids.push_back(Label("mu_bag_compare_text", 0.42, 0.49, 0.63, 0.79, "", 10));
    bag.kids.push_back(compare);
    w.push_back(bag);
    // A character's dialogue with its two answers, left of the player.
    SWin dialog = Panel("mu_dialog", 0.01, 0.18, 0.4, 0.56);
    dialog.props.push_back({"Visible", "False"});
    // The character's words come a letter at a time, quickly.
    dialog.kids.push_back(Label("mu_dialog_text", 0.02, 0.19, 0.31, 0.41, "", 12));
    dialog.kids.back().props.push_back({"RollInterval", "0.02"});
    dialog.kids.back().events.push_back({kRollFinished, "MainUI.OnDialogRolled"});
    // The speaker of a cut-scene's dialogue, at the text's right.
    dialog.kids.push_back(SWin{"ZnvS/ModelView", "mu_dialog_figure", 0.32, 0.19, 0.39, 0.41,
                               {{"MousePassThroughEnabled", "True"}}, {}, {}, {}});
    // An instance's level, offered in the figure's place when it has a hero level.
    dialog.kids.push_back(Button("mu_dialog_level", 0.315, 0.3, 0.395, 0.38, "Normal", "MainUI.OnInstanceLevel", "ZnvS/Frame"));
    dialog.kids.back().kids[0].text[0].size = 11;
    dialog.kids.back().props.push_back({"Visible", "False"});
    // Above it, the star reward of an instance's normal level once its star is won.
    dialog.kids.push_back(Button("mu_dialog_stars", 0.315, 0.2, 0.395, 0.28, "Stars", "MainUI.OnStarReward", "ZnvS/Frame"));
    dialog.kids.back().kids[0].text[0].size = 11;
    dialog.kids.back().props.push_back({"Visible", "False"});
    // An instance's mode, offered under the offer's words.
    dialog.kids.push_back(Button("mu_dialog_mode", 0.03, 0.34, 0.13, 0.41, "Mode A", "MainUI.OnInstanceMode", "ZnvS/Frame"));
    dialog.kids.back().kids[0].text[0].size = 11;
    dialog.kids.back().props.push_back({"Visible", "False"});
    // A character who asks for words (the keeper of the post) has them typed under his, in the
    // mode's place.
    SWin input = Field("mu_dialog_input", 0.03, 0.34, 0.3, 0.41, "MailPost.OnKeyboard", "", 64);
    input.props.push_back({"Visible", "False"});
    dialog.kids.push_back(input);
    dialog.kids.push_back(Button("mu_dialog_yes", 0.03, 0.42, 0.18, 0.53, "Accept", "MainUI.OnDialogYes"));
    dialog.kids.push_back(Button("mu_dialog_no", 0.22, 0.42, 0.37, 0.53, "Later", "MainUI.OnDialogNo", "ZnvS/Frame"));
    // An instance's offer shows its group's picture between Accept and Later.
    dialog.kids.push_back(Slot("mu_dialog_picture", 0.185, 0.44, 0.215, 0.51, "0", "", ""));
    dialog.kids.back().props.push_back({"Visible", "False"});
    w.push_back(dialog);
    // A shop the server opens, in the dialogue's place: its goods, the buy button and the sell
    // button, which gives one of the goods bought back.
    SWin shop = Panel("mu_shop", 0.01, 0.18, 0.4, 0.56);
    shop.props.push_back({"Visible", "False"});
    shop.kids.push_back(Label("mu_shop_title", 0.02, 0.19, 0.39, 0.25, "Shop", 16, "E0B030"));
    shop.kids.push_back(Label("mu_shop_text", 0.02, 0.27, 0.39, 0.33, "", 12));
    // How many to buy, on a wheel of 1 to 9 with five numbers in sight, the chosen one in the
    // middle (the script makes a number's width whole pixels).
    shop.kids.push_back(SWin{"ZnvS/Wheel", "mu_shop_count", 0.03, 0.335, 0.37, 0.405,
                             {{"OnePageCnt", "5"}, {"SingleWidthScale", "0.2"}}, {}, {}, {}});
    shop.kids.push_back(Button("mu_shop_buy", 0.03, 0.42, 0.13, 0.53, "Buy", "MainUI.OnShopBuy"));
    shop.kids.push_back(Button("mu_shop_sell", 0.145, 0.42, 0.245, 0.53, "Sell", "MainUI.OnShopSell", "ZnvS/Frame"));
    shop.kids.push_back(Button("mu_shop_close", 0.26, 0.42, 0.37, 0.53, "Close", "MainUI.OnShopClose", "ZnvS/Frame"));
    w.push_back(shop);
    // A cut-scene's subtitle above the skill bar, between the chat and the bag.
    SWin subtitle = Label("mu_subtitle", 0.37, 0.72, 0.63, 0.84, "", 14, "FFFFFF", "center");
    subtitle.props.push_back({"Visible", "False"});
    w.push_back(subtitle);
    // A cut-scene's film over the whole screen while the engine plays it.
    w.push_back(SWin{"ZGUI/Video", "mu_video", 0, 0, 1, 1, {{"MousePassThroughEnabled", "True"}, {"Visible", "False"}}, {}, {},
                     {}});
    // A film's effect over the screen, where the film places it.
    w.push_back(SWin{"DefaultWindow", "mu_screen_effect", 0, 0, 1, 1, {{"MousePassThroughEnabled", "True"}}, {}, {}, {}});
    // The scene's curtain, over everything while a film closes it.
    SWin curtain = Solid("ZnvS/Curtain", "mu_curtain", 0, 0, 1, 1);
    curtain.props.push_back({"Visible", "False"});
    curtain.events.push_back({kAlphaFadingFinished, "MainUI.OnCurtainFaded"});
    w.push_back(curtain);
    // The panels that open at the left edge, beside the bar.
    const char* const besideTheBar[] = {"mu_dialog", "mu_shop", "mu_mail", "mu_inbox", "mu_assist", "mu_market",
                                        "mu_ranks", "mu_friends", "mu_craft", "mu_skills", "mu_signin"};
    for (SWin& win : w)
        for (const char* name : besideTheBar)
            if (win.name == name) ShiftAcross(&win, kLeftPanelsShift);
    return LayoutXml("mu_root", w);
}

bool WriteSessionTexture(const std::string& root)
{
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd) || chdir(root.c_str()) != 0) return false;
    STexture* texture = znvcontent::MakePaintedTexture(kSessionTexture, 32, [](uint32_t x, uint32_t y) {
        if (x < 16 && y < 16) return (kCells[(y / 4) * 4 + x / 4].rgb << 8) | 0xFFu;
        // The ring: two pixels of gold round a clear middle; the rest of the texture is clear.
        const bool ring = x >= 16 && y < 16 && (x < 18 || x >= 30 || y < 2 || y >= 14);
        if (ring) return (0xE0B030u << 8) | 0xFFu;
        return x >= 16 && y >= 16 ? (kCells[6].rgb << 8) | 0xFFu : 0u;
    });
    // Drawn blended, so the ring's middle shows what lies under it.
    texture->m_nBlendMode = 2;
    const bool ok = znvcontent::SaveAndRelease(texture);
    return chdir(cwd) == 0 && ok;
}

}  // namespace

std::string SSampleSessionThemeMappings()
{
    return Mapping("ZnvS/Panel", "DefaultWindow", "Theme/Default", "ZnvS/Panel") +
           Mapping("ZnvS/Frame", "DefaultWindow", "Theme/Default", "ZnvS/Frame") +
           Mapping("ZnvS/Button", "DefaultWindow", "Theme/Default", "ZnvS/Button") +
           Mapping("ZnvS/Select", "DefaultWindow", "Theme/Default", "ZnvS/Select") +
           Mapping("ZnvS/Field", "DefaultWindow", "Theme/Default", "ZnvS/Field") +
           Mapping("ZnvS/Bubble", "DefaultWindow", "Theme/Default", "ZnvS/Bubble") +
           Mapping("ZnvS/Chat", "DefaultWindow", "Theme/Default", "ZnvS/Chat") +
           Mapping("ZnvS/Task", "DefaultWindow", "Theme/Default", "ZnvS/Task") +
           Mapping("ZnvS/Curtain", "DefaultWindow", "Theme/Default", "ZnvS/Curtain") +
           Mapping("ZnvS/Target", "DefaultWindow", "Theme/Default", "ZnvS/Target") +
           Mapping("ZnvS/LifeBar", "ZGUI/SProgressBar", "Theme/ProgressBar", "ZnvS/LifeBar") +
           Mapping("ZnvS/Slot", "ZGUI/GameObject", "Theme/GameObject", "ZnvS/Slot") +
           Mapping("ZnvS/Scrollbar", "ZGUI/Scrollbar", "Theme/Scrollbar", "ZnvS/Scrollbar") +
           Mapping("ZnvS/List", "ZGUI/Listbox", "Theme/Listbox", "ZnvS/ComboList") +
           Mapping("ZnvS/Tooltip", "ZGUI/GameTooltip", "Theme/GameTooltip", "ZnvS/Tooltip") +
           Mapping("ZnvS/Switch", "ZGUI/SSwitchButton", "Theme/SwitchButton", "ZnvS/Switch") +
           Mapping("ZnvS/Slider", "ZGUI/Slider", "Theme/Slider", "ZnvS/Slider") +
           Mapping("ZnvS/Tab", "ZGUI/STabButton", "Theme/Button", "ZnvS/Switch") +
           Mapping("ZnvS/Pages", "ZGUI/ContainerWindowEx", "Theme/ContainerWindow", "ZnvS/Pages") +
           Mapping("ZnvS/Table", "ZGUI/Table", "Theme/Table", "ZnvS/Table") +
           Mapping("ZnvS/Path", "ZGUI/SPathWindow", "Theme/PathWindow", "ZnvS/TableContainer") +
           Mapping("ZnvS/Combo", "ZGUI/SComboBox", "Theme/Default", "ZnvS/Combo") +
           Mapping("ZnvS/Calendar", "ZGUI/SDate", "Theme/Date", "ZnvS/Calendar") +
           Mapping("ZnvS/MailEditor", "ZGUI/SMultiLineEditor", "Theme/LayoutEditBox", "ZnvS/MailEditor") +
           Mapping("ZnvS/ModelView", "ZGUI/AnimWindow", "Theme/AnimWindow", "ZnvS/TableContainer") +
           Mapping("ZnvS/ExpBar", "ZGUI/SMultiProgressBar", "Theme/MultiProgressBar", "ZnvS/ExpBar") +
           Mapping("ZnvS/PushButton", "ZGUI/SPushButton", "Theme/Button", "ZnvS/Switch") +
           Mapping("ZnvS/HelpButton", "ZGUI/SHelpButton", "Theme/Button", "ZnvS/Switch") +
           Mapping("ZnvS/Common", "ZGUI/CommonWindow", "Theme/CommonWindow", "ZnvS/CommonPanel") +
           Mapping("ZnvS/Wheel", "ZGUI/LoopScrollWindow", "Theme/LoopScrollWindow", "ZnvS/Wheel") +
           Mapping("ZnvS/Tree", "ZGUI/STree", "Theme/STree", "ZnvS/Tree") +
           Mapping("ZnvS/Face", "ZGUI/BlendWindow", "Theme/BlendWindow", "ZnvS/TableContainer") +
           Mapping("ZnvS/Star", "ZGUI/Animate", "Theme/Animate", "ZnvS/TableContainer");
}

std::string SSampleSessionLooks()
{
    return SolidLook("ZnvS/Panel", "Panel") + SolidLook("ZnvS/Frame", "Frame") + SolidLook("ZnvS/Button", "Button") +
           SolidLook("ZnvS/Select", "Select") + SolidLook("ZnvS/Field", "Field") + SolidLook("ZnvS/Chat", "Chat") +
           SolidLook("ZnvS/Task", "Task") + SolidLook("ZnvS/Curtain", "Black") + SolidLook("ZnvS/Target", "Target") + SolidLook("ZnvS/Bubble", "Light") +
           BarLook("ZnvS/LifeBar", "Black", "Life") + kSlotLook + ScrollbarLook() + TooltipLook() + SettingsLooks() + ExpBarLook() + TableLook() +
           CalendarLook() + MailEditorLook() + ComboLooks() + CommonPanelLook() + WheelLook() + TreeLook();
}

std::vector<SSampleLayout> SSampleSessionLayouts()
{
    return {{"login_screen.layout", LoginScreenLayout().root},
            {"role_screen.layout", RoleScreenLayout().root},
            {"main_ui.layout", MainUiLayout().root}};
}

SSampleSounds SSampleSessionSounds()
{
    // The buttons' tap sound is the name their "ClickedSound" gives.
    return {{"Tap", "audio/tap.ogg"},
            {"LevelUp", "audio/levelup.ogg"},
            {"BagOpen", "audio/bagopen.ogg"},
            {"BagClose", "audio/bagclose.ogg"}};
}

uint32_t SSampleSessionColour(const char* image)
{
    for (const SCell& c : kCells)
        if (std::string(c.name) == image) return c.rgb;
    return 0;
}

bool SWriteSampleSessionUi(const std::string& root,
                           bool (*write)(const std::string&, const std::string&, const std::string&))
{
    bool ok = true;
    ok = write(root, "./ui/imagesets/znv_session.imageset", SessionImageset()) && ok;
    // The sound table is written with the layouts, through the editor (SSampleSessionSounds).
    // The screens' layouts are written with the others once every look and imageset stands.
    const SScreen login = LoginScreenLayout(), roles = RoleScreenLayout(), game = MainUiLayout();
    // The scripts shared by the screens: window lookup, texts, the keyboard and the screens' loading.
    ok = write(root, "./scripts/ui/ui_kit.lua",
               std::string(SSampleLua("./scripts/ui/ui_kit.lua")) + "-- The labels' first texts, by screen.\r\n" + login.texts + roles.texts + game.texts) &&
         ok;
    ok = write(root, "./scripts/ui/login_screen.lua", SSampleLua("./scripts/ui/login_screen.lua")) && ok;
    ok = write(root, "./scripts/ui/role_screen.lua", SSampleLua("./scripts/ui/role_screen.lua")) && ok;
    // The game interface: MainUI is the entry point the logic calls when the game shows and hides.
    // The travellers' places on the two maps, as the sample world puts them.
    std::string mainUi = SSampleLua("./scripts/ui/main_ui.lua");
    using W = znvcontent::SampleWorld;
    for (const auto& cell : {std::make_pair("%GLADE_X%", W::kGladeArriveX), std::make_pair("%GLADE_Y%", W::kGladeArriveY),
                             std::make_pair("%MEADOW_X%", W::kStartX), std::make_pair("%MEADOW_Y%", W::kStartY)}) {
        const size_t at = mainUi.find(cell.first);
        if (at != std::string::npos) mainUi.replace(at, std::strlen(cell.first), std::to_string(cell.second));
    }
    ok = write(root, "./scripts/ui/main_ui.lua", mainUi) && ok;
    // The voice memo button over the application's voice kit: its results come back as the kit's
    // script events (OnRecordEvent).
    ok = write(root, "./scripts/ui/voice_memo.lua", SSampleLua("./scripts/ui/voice_memo.lua")) && ok;
    // The way out of the world: back to the role list, or logged out.
    ok = write(root, "./scripts/ui/leave_game.lua", SSampleLua("./scripts/ui/leave_game.lua")) && ok;
    // The publisher's news, fetched from the update server.
    ok = write(root, "./scripts/ui/news_board.lua", SSampleLua("./scripts/ui/news_board.lua")) && ok;
    // The inbox and the bag's Sort.
    ok = write(root, "./scripts/ui/mail_box.lua", SSampleLua("./scripts/ui/mail_box.lua")) && ok;
    ok = write(root, "./scripts/ui/bag_sort.lua", SSampleLua("./scripts/ui/bag_sort.lua")) && ok;
    ok = write(root, "./scripts/ui/bag_tools.lua", SSampleLua("./scripts/ui/bag_tools.lua")) && ok;
    // The role's group in its team, and the bag's money kept in the warehouse.
    ok = write(root, "./scripts/ui/team_line.lua", SSampleLua("./scripts/ui/team_line.lua")) && ok;
    ok = write(root, "./scripts/ui/bag_store.lua", SSampleLua("./scripts/ui/bag_store.lua")) && ok;
    ok = write(root, "./scripts/ui/gem_setter.lua", SSampleLua("./scripts/ui/gem_setter.lua")) && ok;
    // The bag's lock, by the item protection password the server keeps, and what the role wears.
    ok = write(root, "./scripts/ui/bag_lock.lua", SSampleLua("./scripts/ui/bag_lock.lua")) && ok;
    ok = write(root, "./scripts/ui/bag_wear.lua", SSampleLua("./scripts/ui/bag_wear.lua")) && ok;
    // Things lying on the ground, picked up.
    ok = write(root, "./scripts/ui/ground_loot.lua", SSampleLua("./scripts/ui/ground_loot.lua")) && ok;
    // The level's banner, and what the chat line can still take.
    ok = write(root, "./scripts/ui/level_banner.lua", SSampleLua("./scripts/ui/level_banner.lua")) && ok;
    ok = write(root, "./scripts/ui/chat_left.lua", SSampleLua("./scripts/ui/chat_left.lua")) && ok;
    ok = write(root, "./scripts/ui/chat_room.lua", SSampleLua("./scripts/ui/chat_room.lua")) && ok;
    // The market: the auction, the item mall, the game masters, the league and the VIP card.
    ok = write(root, "./scripts/ui/market.lua", SSampleLua("./scripts/ui/market.lua")) && ok;
    // The friends panel.
    ok = write(root, "./scripts/ui/friend_list.lua", SSampleLua("./scripts/ui/friend_list.lua")) && ok;
    // The smithy's crafting.
    ok = write(root, "./scripts/ui/crafting.lua", SSampleLua("./scripts/ui/crafting.lua")) && ok;
    // The skills panel, where a skill rises.
    ok = write(root, "./scripts/ui/skill_window.lua", SSampleLua("./scripts/ui/skill_window.lua")) && ok;
    // A pilgrim's prayer in the glade.
    ok = write(root, "./scripts/ui/pilgrim_prayer.lua", SSampleLua("./scripts/ui/pilgrim_prayer.lua")) && ok;
    // The meadow's post from the game's menu, and the letter its keeper asks for.
    ok = write(root, "./scripts/ui/post_letter.lua", SSampleLua("./scripts/ui/post_letter.lua")) && ok;
    // The UI main script: the helpers, the screens, then the login screen shown.
    ok = write(root, "./scripts/ui/znv_session.lua", SSampleLua("./scripts/ui/znv_session.lua")) && ok;
    ok = WriteSessionTexture(root) && ok;
    ok = SWriteSampleHeadUi(root, write) && ok;
    ok = SWriteSampleHelpUi(root, write) && ok;
    return ok;
}
