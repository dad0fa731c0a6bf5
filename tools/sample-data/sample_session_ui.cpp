// The sample UI a player meets: the login screen, the role screens and the game interface, their
// imageset and looks, and the scripts that drive them through the bindings.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphic/texture.h"
#include "tools/content/content_writer.h"
#include "tools/sample-data/sample_data.h"

namespace {

// The session imageset: a 16 x 16 texture of 4 x 4 cells, one colour each; an image takes the
// middle 2 x 2 pixels of its cell, so filtering never mixes in a neighbour.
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
        "AutoScaled=\"false\" TextureWidth=\"16\" TextureHeight=\"16\">\r\n";
    for (int i = 0; i < 16; ++i)
        xml += std::string("  <Image Name=\"") + kCells[i].name + "\" XPos=\"" + std::to_string((i % 4) * 4 + 1) +
               "\" YPos=\"" + std::to_string((i / 4) * 4 + 1) + "\" Width=\"2\" Height=\"2\" />\r\n";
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
// along the whole track; the arrow buttons it looks for by name take no room.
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
    return std::string("  <WidgetLook name=\"ZnvS/Scrollbar\">\r\n    <NamedArea name=\"ThumbTrackArea\">") + kFull +
           "</NamedArea>\r\n" + Section("track", "Frame") + State("Enabled", "track") + State("Disabled", "track") +
           "    <Child type=\"ZGUI/Thumb\" nameSuffix=\"__auto_thumb__\" look=\"ZnvS/Thumb\" renderer=\"Theme/Button\">" +
           area("<AbsoluteDim value=\"24\"/>") + "</Child>\r\n" + button("__auto_incbtn__") + button("__auto_decbtn__") +
           "  </WidgetLook>\r\n  <WidgetLook name=\"ZnvS/Thumb\">\r\n" + Section("main", "Light") + State("Normal", "main") +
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
           child("ZGUI/Scrollbar", "__auto_h_scrollbar__", "ZnvS/Scrollbar", "Theme/Scrollbar") +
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
    auto bar = [](const char* suffix, const char* area) {
        return std::string("    <Child type=\"ZGUI/Scrollbar\" nameSuffix=\"") + suffix +
               "\" look=\"ZnvS/Scrollbar\" renderer=\"Theme/Scrollbar\">" + area + "</Child>\r\n";
    };
    return std::string("  <WidgetLook name=\"ZnvS/MailEditor\">\r\n") + State("Enabled", nullptr) +
           State("Disabled", nullptr) +
           bar("__auto_vscrollbar__",
               "<Area><Dim type=\"LeftEdge\"><UnifiedDim scale=\"1\" offset=\"-10\" type=\"Width\"/></Dim>"
               "<Dim type=\"TopEdge\"><AbsoluteDim value=\"0\"/></Dim><Dim type=\"Width\"><AbsoluteDim value=\"10\"/></Dim>"
               "<Dim type=\"Height\"><UnifiedDim scale=\"1\" type=\"Height\"/></Dim></Area>") +
           bar("__auto_hscrollbar__",
               "<Area><Dim type=\"LeftEdge\"><AbsoluteDim value=\"0\"/></Dim><Dim type=\"TopEdge\"><UnifiedDim "
               "scale=\"1\" type=\"Height\"/></Dim><Dim type=\"Width\"><UnifiedDim scale=\"1\" type=\"Width\"/></Dim>"
               "<Dim type=\"Height\"><AbsoluteDim value=\"0\"/></Dim></Area>") +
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
           child("ZGUI/Scrollbar", "__auto_hscrollbar__", "ZnvS/Scrollbar", "Theme/Scrollbar") + "  </WidgetLook>\r\n";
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

std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

// A label's first text: the screen's script sets it once the label's width is known.
struct SText {
    std::string text;
    int size;
    std::string colour, align;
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

// The window at its place relative to the parent's box (screen fractions).
void EmitWindow(const SWin& w, double pl, double pt, double pr, double pb, const std::string& indent, std::string* xml)
{
    const double pw = pr - pl, ph = pb - pt;
    // A window the parent's look makes: its name is the suffix, its place and children are set here.
    const bool made = w.type == "AutoWindow";
    *xml += indent + (made ? "<AutoWindow NameSuffix=\"" : "<Window Type=\"" + w.type + "\" Name=\"") + w.name +
            "\">\r\n" + indent +
            "  <Property Name=\"UnifiedAreaRect\" Value=\"{{" + Num((w.l - pl) / pw) + ",0},{" + Num((w.t - pt) / ph) +
            ",0},{" + Num((w.r - pl) / pw) + ",0},{" + Num((w.b - pt) / ph) + ",0}}\"/>\r\n";
    for (const auto& p : w.props)
        *xml += indent + "  <Property Name=\"" + p.first + "\" Value=\"" + Escape(p.second) + "\"/>\r\n";
    for (const auto& e : w.events)
        *xml += indent + "  <Event EventId=\"" + std::to_string(e.first) + "\" Function=\"" + e.second + "\"/>\r\n";
    for (const SWin& k : w.kids) EmitWindow(k, w.l, w.t, w.r, w.b, indent + "  ", xml);
    *xml += indent + (made ? "</AutoWindow>\r\n" : "</Window>\r\n");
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
                LuaQuoted(t.colour) + ", " + LuaQuoted(t.align) + " },\r\n";
    for (const SWin& k : w.kids) EmitTexts(k, lua);
}

// A screen: its layout file and the first texts of its labels (by the layout's root window).
struct SScreen {
    std::string xml, texts;
};

SScreen LayoutXml(const std::string& root, const std::vector<SWin>& wins)
{
    SScreen screen;
    screen.xml = "<?xml version=\"1.0\" ?>\r\n<GUILayout>\r\n  <Window Type=\"DefaultWindow\" Name=\"" + root +
                 "\">\r\n    <Property Name=\"UnifiedAreaRect\" Value=\"{{0,0},{0,0},{1,0},{1,0}}\"/>\r\n"
                 "    <Property Name=\"MousePassThroughEnabled\" Value=\"True\"/>\r\n";
    for (const SWin& w : wins) EmitWindow(w, 0, 0, 1, 1, "    ", &screen.xml);
    screen.xml += "  </Window>\r\n</GUILayout>\r\n";
    screen.texts = "UiKit.Texts[" + LuaQuoted(root) + "] = {\r\n";
    for (const SWin& w : wins) EmitTexts(w, &screen.texts);
    screen.texts += "}\r\n";
    return screen;
}

const int kTouchClick = 162;
const int kKeyboardRequest = 170;
const int kTextAccepted = 55;
const int kScrollPositionChanged = 79;
const int kSelectStateChanged = 112;
const int kValueChanged = 118;
const int kDragDropItemDropped = 19;
const int kCaptureLost = 13;
const int kTouchUp = 161;
const int kDragStarted = 64;
const int kDragEnded = 65;
const int kSwitchTouchDown = 185;
const int kSwitchTouchUp = 186;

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

// A text box on a field: a tap asks the script for the keyboard; Return calls onReturn when given.
SWin Field(const std::string& name, double l, double t, double r, double b, const std::string& onKeyboard,
           const std::string& onReturn = "")
{
    SWin bg = Solid("ZnvS/Field", name + "_bg", l, t, r, b);
    bg.kids.push_back(SWin{"Znv/EditBox", name, l, t, r, b,
                           {{"EditUseLayout", "True"},
                            {"LayoutWidth", "{0,2048}"},
                            {"EditTextArea", "{{0,8},{0,8},{1,-8},{1,-8}}"},
                            {"TextColors", "FFFFFFFF"},
                            {"MaxTextLength", "24"}},
                           {{kKeyboardRequest, onKeyboard}},
                           {},
                           {}});
    if (!onReturn.empty()) bg.kids.back().events.push_back({kTextAccepted, onReturn});
    return bg;
}

SWin Button(const std::string& name, double l, double t, double r, double b, const std::string& text,
            const std::string& onTap, const char* look = "ZnvS/Button")
{
    SWin w = Solid(look, name, l, t, r, b, onTap);
    w.props.push_back({"ClickedSound", "Tap"});
    w.kids.push_back(Label(name + "_text", l, t + (b - t) * 0.2, r, b, text, 18, "FFFFFF", "center"));
    return w;
}

// A row of a list: its frame, a selection mark at its left and its text.
SWin Row(const std::string& name, double l, double t, double r, double b, const std::string& onTap)
{
    SWin w = Solid("ZnvS/Frame", name, l, t, r, b, onTap);
    w.kids.push_back(Solid("ZnvS/Select", name + "_mark", l, t, l + 0.015, b));
    w.kids.push_back(Label(name + "_text", l + 0.025, t + (b - t) * 0.2, r, b, ""));
    return w;
}

// The login screen: the account, the server list as a table of three lines (the server's name and
// port), the enter button.
SScreen LoginScreenLayout()
{
    SWin panel = Solid("ZnvS/Panel", "ls_panel", 0.3, 0.2, 0.7, 0.76);
    panel.kids.push_back(Label("ls_title", 0.3, 0.22, 0.7, 0.3, "Zenvor", 24, "E0B030", "center"));
    panel.kids.push_back(Label("ls_account_label", 0.32, 0.34, 0.44, 0.41, "Account"));
    panel.kids.push_back(Field("ls_account", 0.45, 0.32, 0.68, 0.41, "LoginScreen.OnAccountKeyboard", "LoginScreen.OnEnter"));
    panel.kids.push_back(Label("ls_server_label", 0.32, 0.47, 0.44, 0.53, "Server"));
    const char* white = "tl:FFFFFFFF tr:FFFFFFFF bl:FFFFFFFF br:FFFFFFFF";
    panel.kids.push_back(SWin{"ZnvS/Table", "ls_servers", 0.45, 0.45, 0.68, 0.735,
                              {{"TableLineHeight", "{0.3333,0}"},
                               {"ItemColor", white},
                               {"SelectedColor", white},
                               {"ColumnNum", "2"},
                               {"ColumnWidth1", "{0.7,0}"},
                               {"ColumnWidth2", "{0.3,0}"}},
                              {{kTouchClick, "LoginScreen.OnServerTapped"}},
                              {},
                              {}});
    return LayoutXml("ls_root", {panel, Button("ls_enter", 0.42, 0.8, 0.58, 0.9, "Enter", "LoginScreen.OnEnter"),
                                 Label("ls_notice", 0.3, 0.92, 0.7, 0.99, "", 14, "E0B030")});
}

// The role screens: the role list with its enter button and, beside it, the role creation.
SScreen RoleScreenLayout()
{
    SWin list = Solid("ZnvS/Panel", "rs_panel", 0.04, 0.12, 0.36, 0.78);
    list.kids.push_back(Label("rs_title", 0.04, 0.14, 0.36, 0.22, "Roles", 22, "E0B030", "center"));
    for (int i = 1; i <= 3; ++i) {
        const double t = 0.25 + 0.13 * (i - 1);
        list.kids.push_back(Row("rs_role" + std::to_string(i), 0.06, t, 0.34, t + 0.11, "RoleScreen.OnRole" + std::to_string(i)));
    }
    list.kids.push_back(Button("rs_new", 0.06, 0.65, 0.26, 0.75, "New role", "RoleScreen.OnNewRole", "ZnvS/Frame"));
    SWin create = Solid("ZnvS/Panel", "rs_create", 0.62, 0.2, 0.96, 0.6);
    create.kids.push_back(Label("rs_create_title", 0.62, 0.22, 0.96, 0.3, "New role", 22, "E0B030", "center"));
    create.kids.push_back(Label("rs_create_label", 0.64, 0.35, 0.72, 0.42, "Name"));
    create.kids.push_back(Field("rs_create_name", 0.73, 0.33, 0.94, 0.42, "RoleScreen.OnNameKeyboard", "RoleScreen.OnCreate"));
    create.kids.push_back(Button("rs_create_ok", 0.72, 0.47, 0.86, 0.56, "Create", "RoleScreen.OnCreate"));
    return LayoutXml("rs_root", {list, create, Button("rs_enter", 0.42, 0.8, 0.58, 0.9, "Enter", "RoleScreen.OnEnter"),
                                 Label("rs_notice", 0.3, 0.92, 0.7, 0.99, "", 14, "E0B030")});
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
                {{kDragStarted, "MainUI.OnItemLift"}, {kDragEnded, "MainUI.OnItemPutBack"}, {kCaptureLost, "MainUI.OnItemPutBack"}},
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
SScreen MainUiLayout()
{
    std::vector<SWin> w;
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
    SWin target = Solid("ZnvS/Target", "mu_target", 0.6, 0.02, 0.8, 0.21);
    target.kids.push_back(Label("mu_target_name", 0.61, 0.03, 0.74, 0.09, "", 16));
    // The target's menu under its life, outside a fight: an invitation into the role's team.
    target.kids.push_back(Button("mu_target_invite", 0.61, 0.145, 0.7, 0.2, "Invite", "MainUI.OnInvite"));
    target.kids.back().kids[0].text[0].size = 13;
    target.kids.push_back(LifeBar("mu_target_life", 0.61, 0.1, 0.74, 0.13));
    // The target's face at the frame's right end: its colour over a black ground, a gold badge in
    // its lower corner, composed in a blend window.
    target.kids.push_back(SWin{"ZnvS/Face", "mu_target_face", 0.75, 0.03, 0.79, 0.14,
                               {{"MousePassThroughEnabled", "True"},
                                {"BlendBackground", "set:ZnvSession image:Black"},
                                {"BlendBackgroundArea", "{{0,0},{0,0},{1,0},{1,0}}"}},
                               {},
                               {},
                               {}});
    w.push_back(target);
    // The map at the top right: the way the role went around where it entered, a mark at each place
    // it stood when a finger touched the screen or a leg of an auto-path began or ended. A tap on it
    // walks the role to the other map.
    SWin map = Solid("ZnvS/Field", "mu_map", 0.82, 0.02, 0.99, 0.18);
    map.kids.push_back(SWin{"ZnvS/Path", "mu_map_path", 0.82, 0.02, 0.99, 0.18,
                            {{"PointImg", "set:ZnvSession image:GoldMark"}}, {{kTouchClick, "MainUI.OnMapTap"}}, {}, {}});
    w.push_back(map);
    SWin task = Solid("ZnvS/Task", "mu_task", 0.8, 0.2, 0.99, 0.44);
    task.kids.push_back(Label("mu_task_title", 0.81, 0.21, 0.98, 0.27, "Tasks", 16, "E0B030"));
    // The tasks held, under the map they belong to, in a tree.
    task.kids.push_back(SWin{"ZnvS/Tree", "mu_task_tree", 0.81, 0.275, 0.98, 0.35, {{"MousePassThroughEnabled", "True"}},
                             {}, {}, {}});
    task.kids.push_back(Label("mu_task_text2", 0.81, 0.35, 0.98, 0.43, "", 11));
    w.push_back(task);
    // The chat messages of a page in one label that grows with its text (its width stays the
    // layout's): the chat store lays it out and the script keeps as many messages as fit the box,
    // long ones wrapped. The scrollbar at the box's right side moves the page.
    SWin chat = Solid("ZnvS/Chat", "mu_chat", 0.01, 0.6, 0.36, 0.85);
    SWin chatText = Label("mu_chat_text", 0.015, 0.61, 0.335, 0.84, "", 13);
    chatText.props.push_back({"AutoResize", "True"});
    chat.kids.push_back(chatText);
    chat.kids.push_back(SWin{"ZnvS/Scrollbar", "mu_chat_scroll", 0.337, 0.605, 0.357, 0.845,
                             {{"VerticalScrollbar", "True"}}, {{kScrollPositionChanged, "MainUI.OnChatScroll"}}, {}, {}});
    // The chat box's touches climb to a switch window around it: while a finger rests on the box
    // its page holds still.
    SWin chatSwitch{"ZGUI/SSwitchWindow", "mu_chat_switch", 0.01, 0.6, 0.36, 0.85, {{"MousePassThroughEnabled", "True"}},
                    {{kSwitchTouchDown, "MainUI.OnChatTouch"}, {kSwitchTouchUp, "MainUI.OnChatRelease"}}, {chat}, {}};
    w.push_back(chatSwitch);
    w.push_back(Field("mu_chat_line", 0.01, 0.87, 0.22, 0.96, "MainUI.OnChatKeyboard", "MainUI.OnChatSend"));
    // The line said before, back into the chat line from the chat store's history.
    w.push_back(Button("mu_chat_last", 0.225, 0.87, 0.28, 0.96, "^", "MainUI.OnChatLast", "ZnvS/Frame"));
    w.push_back(Button("mu_chat_send", 0.29, 0.87, 0.36, 0.96, "Say", "MainUI.OnChatSend"));
    // The voice memo: a tap records, a tap stops and sends it; sent, the button plays it back.
    w.push_back(Button("mu_voice", 0.362, 0.87, 0.398, 0.96, "Mic", "VoiceMemo.OnTap", "ZnvS/Frame"));
    w.back().kids[0].text[0].size = 13;
    for (int i = 1; i <= 4; ++i) {
        const double l = 0.4 + 0.065 * (i - 1);
        w.push_back(Slot("mu_skill" + std::to_string(i), l, 0.85, l + 0.055, 0.95, "5", "set:ZnvSession image:Skill",
                         "MainUI.OnSkill" + std::to_string(i)));
        w.back().kids[0].events.push_back({kDragDropItemDropped, "MainUI.OnSkillDrop"});
    }
    // The bag's button flashes while items came into the closed bag.
    w.push_back(Button("mu_bag_button", 0.68, 0.85, 0.76, 0.95, "Bag", "MainUI.OnBag", "ZnvS/PushButton"));
    w.back().props.push_back({"FlashRate", "0.4"});
    w.push_back(Button("mu_settings_button", 0.77, 0.85, 0.84, 0.95, "Set", "MainUI.OnSettings", "ZnvS/Frame"));
    w.push_back(Button("mu_mail_button", 0.85, 0.85, 0.915, 0.95, "Mail", "MainUI.OnMail", "ZnvS/Frame"));
    w.push_back(Button("mu_signin_button", 0.92, 0.85, 0.985, 0.95, "Days", "MainUI.OnSignInPanel", "ZnvS/Frame"));
    for (size_t i = w.size() - 2; i < w.size(); ++i) w[i].kids[0].text[0].size = 15;
    // The mail panel, in the dialogue's place: a note written in a multi-line editor, sent by its
    // button.
    SWin mail = Solid("ZnvS/Panel", "mu_mail", 0.01, 0.18, 0.4, 0.56);
    mail.kids.push_back(Label("mu_mail_title", 0.02, 0.19, 0.39, 0.25, "Mail to the Guide", 16, "E0B030"));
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
    w.push_back(mail);
    // The sign-in calendar, in the same place: the month of today, the days signed marked.
    SWin sign = Solid("ZnvS/Panel", "mu_signin", 0.01, 0.18, 0.4, 0.56);
    // Sign claims the day's login reward; Goal the reward of the first target.
    sign.kids.push_back(Label("mu_signin_title", 0.02, 0.19, 0.14, 0.25, "Sign-in", 16, "E0B030"));
    sign.kids.push_back(Button("mu_signin_goal", 0.15, 0.19, 0.26, 0.25, "Goal", "MainUI.OnGoal"));
    sign.kids.back().kids[0].text[0].size = 14;
    sign.kids.push_back(Button("mu_signin_ok", 0.27, 0.19, 0.39, 0.25, "Sign", "MainUI.OnSignIn"));
    sign.kids.back().kids[0].text[0].size = 14;
    SWin calendar{"ZnvS/Calendar", "mu_calendar", 0.02, 0.26, 0.39, 0.55,
                  {{"MousePassThroughEnabled", "True"},
                   {"PassedImg", "set:ZnvSession image:Frame"},
                   {"TodayImg", "set:ZnvSession image:Gold"},
                   {"PresentMonthImg", "set:ZnvSession image:Slot"},
                   {"NextMonthImg", "set:ZnvSession image:Panel"},
                   {"MarkedImg", "set:ZnvSession image:Button"},
                   {"WeekHeadHeight", "18"},
                   {"WeekHeadFrameArea", "{{0,0},{0,0},{1,0},{0,18}}"}},
                  {},
                  {},
                  {}};
    const char* days[7][2] = {{"Sunday", "S"},   {"Monday", "M"}, {"Tuesday", "T"}, {"Wednesday", "W"},
                              {"Thursday", "T"}, {"Friday", "F"}, {"Saturday", "S"}};
    for (const auto& d : days) calendar.props.push_back({std::string("WeekDayName") + d[0], d[1]});
    sign.kids.push_back(calendar);
    w.push_back(sign);
    // The settings, above the player: the sound switched on and off, the volume on a slider.
    // A panel the player moves by its title.
    SWin settings{"ZnvS/Common", "mu_settings", 0.41, 0.18, 0.63, 0.57, {{"DragMoveable", "True"}}, {}, {}, {}};
    settings.kids.push_back(Label("mu_settings_title", 0.42, 0.19, 0.62, 0.25, "Settings", 16, "E0B030"));
    settings.kids.push_back(Label("mu_sound_label", 0.42, 0.28, 0.515, 0.34, "Sound", 14));
    settings.kids.push_back(SWin{"ZnvS/Switch", "mu_sound_switch", 0.52, 0.27, 0.61, 0.35,
                                 {{"CursorImage", "set:ZnvSession image:Light"}},
                                 {{kSelectStateChanged, "MainUI.OnSoundSwitch"}}, {}, {}});
    settings.kids.push_back(Label("mu_volume_label", 0.42, 0.38, 0.515, 0.44, "Volume", 14));
    settings.kids.push_back(SWin{"ZnvS/Slider", "mu_volume", 0.52, 0.38, 0.61, 0.44,
                                 {{"SliderMaximumValue", "1"}, {"SliderCurrentValue", "1"}, {"ClickStepSize", "0.25"}},
                                 {{kValueChanged, "MainUI.OnVolume"}}, {}, {}});
    // The camera's turning speed chosen in a list: the box shows the choice, a tap opens the list
    // under it and a tap on a row takes it.
    settings.kids.push_back(Label("mu_camera_label", 0.42, 0.48, 0.515, 0.54, "Camera", 14));
    SWin combo{"ZnvS/Combo", "mu_camera", 0.52, 0.47, 0.61, 0.75, {{"ComboReadOnly", "True"}}, {}, {}, {}};
    combo.kids.push_back(SWin{"AutoWindow", "__auto_editbox__", 0.52, 0.47, 0.61, 0.54,
                              {{"EditUseLayout", "True"},
                               {"LayoutWidth", "{0,2048}"},
                               {"EditTextArea", "{{0,6},{0,6},{1,-6},{1,-6}}"},
                               {"TextColors", "FFFFFFFF"}},
                              {{kTouchClick, "MainUI.OnCameraOpen"}},
                              {},
                              {}});
    combo.kids.push_back(SWin{"AutoWindow", "__auto_droplist__", 0.52, 0.54, 0.61, 0.75, {}, {{kTouchUp, "MainUI.OnCameraChosen"}},
                              {}, {}});
    combo.kids.push_back(SWin{"AutoWindow", "__auto_button__", 0.61, 0.47, 0.61, 0.47, {}, {}, {}, {}});
    settings.kids.push_back(combo);
    w.push_back(settings);
    // The bag: two pages of eight cells in a paged container, a swipe or a tab apart; the pages
    // stand side by side in the container's auto page, the second right of the bag.
    SWin bag = Solid("ZnvS/Panel", "mu_bag", 0.64, 0.48, 0.99, 0.8);
    bag.kids.push_back(Label("mu_bag_title", 0.65, 0.49, 0.8, 0.55, "Bag", 16, "E0B030"));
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
    const double pl = 0.65, pt = 0.555, pr = 0.975, pb = 0.79, pw = pr - pl;
    SWin pages{"ZnvS/Pages", "mu_bag_pages", pl, pt, pr, pb, {{"AutoDocking", "True"}}, {}, {}, {}};
    SWin row{"AutoWindow", "__auto_container_page__", pl, pt, pl + 2 * pw, pb, {}, {}, {}, {}};
    for (int page = 0; page < 2; ++page) {
        const double x = pl + pw * page;
        SWin p{"ZGUI/ContainerPage", "mu_bag_page" + std::to_string(page + 1), x, pt, x + pw, pb, {}, {}, {}, {}};
        for (int i = 1; i <= 8; ++i) {
            const double l = x + 0.005 + 0.08 * ((i - 1) % 4), t = 0.56 + 0.115 * ((i - 1) / 4);
            const std::string n = std::to_string(page * 8 + i);
            p.kids.push_back(Slot("mu_bag_slot" + n, l, t, l + 0.07, t + 0.1, "2", "", "", "mu_bag_drag" + n));
        }
        row.kids.push_back(p);
    }
    pages.kids.push_back(row);
    bag.kids.push_back(pages);
    w.push_back(bag);
    // A character's dialogue with its two answers, left of the player.
    SWin dialog = Solid("ZnvS/Panel", "mu_dialog", 0.01, 0.18, 0.4, 0.56);
    dialog.kids.push_back(Label("mu_dialog_text", 0.02, 0.19, 0.39, 0.41, "", 12));
    dialog.kids.push_back(Button("mu_dialog_yes", 0.03, 0.42, 0.18, 0.53, "Accept", "MainUI.OnDialogYes"));
    dialog.kids.push_back(Button("mu_dialog_no", 0.22, 0.42, 0.37, 0.53, "Later", "MainUI.OnDialogNo", "ZnvS/Frame"));
    w.push_back(dialog);
    // A shop the server opens, in the dialogue's place: its goods and the buy button.
    SWin shop = Solid("ZnvS/Panel", "mu_shop", 0.01, 0.18, 0.4, 0.56);
    shop.kids.push_back(Label("mu_shop_title", 0.02, 0.19, 0.39, 0.25, "Shop", 16, "E0B030"));
    shop.kids.push_back(Label("mu_shop_text", 0.02, 0.27, 0.39, 0.33, "", 12));
    // How many to buy, on a wheel of 1 to 9 with five numbers in sight, the chosen one in the
    // middle (the script makes a number's width whole pixels).
    shop.kids.push_back(SWin{"ZnvS/Wheel", "mu_shop_count", 0.03, 0.335, 0.37, 0.405,
                             {{"OnePageCnt", "5"}, {"SingleWidthScale", "0.2"}}, {}, {}, {}});
    shop.kids.push_back(Button("mu_shop_buy", 0.03, 0.42, 0.18, 0.53, "Buy", "MainUI.OnShopBuy"));
    shop.kids.push_back(Button("mu_shop_close", 0.22, 0.42, 0.37, 0.53, "Close", "MainUI.OnShopClose", "ZnvS/Frame"));
    w.push_back(shop);
    // A cut-scene's subtitle above the skill bar, between the chat and the bag.
    SWin subtitle = Label("mu_subtitle", 0.37, 0.72, 0.63, 0.84, "", 14, "FFFFFF", "center");
    subtitle.props.push_back({"Visible", "False"});
    w.push_back(subtitle);
    // A cut-scene's film over the whole screen while the engine plays it.
    w.push_back(SWin{"ZGUI/Video", "mu_video", 0, 0, 1, 1, {{"MousePassThroughEnabled", "True"}, {"Visible", "False"}}, {}, {},
                     {}});
    return LayoutXml("mu_root", w);
}

// ---- scripts ----------------------------------------------------------------------------------

// The scripts shared by the screens: window lookup, texts, the keyboard and the screens' loading.
const char* const kUiCommon =
    "-- The sample UI's helpers: windows by name, label texts, the on-screen keyboard.\r\n"
    "UiKit = UiKit or {}\r\n"
    "function UiKit.Win(name)\r\n"
    "  local wm = ZGUI.WindowManager:getSingleton()\r\n"
    "  if wm:isWindowPresent(name) then return wm:getWindow(name) end\r\n"
    "end\r\n"
    "-- Text from the server or the player is shown, never read as markup.\r\n"
    "function UiKit.Plain(text)\r\n"
    "  return (string.gsub(tostring(text or ''), '[<>]', ''))\r\n"
    "end\r\n"
    "-- The markup is as wide as the label, so a long text wraps inside it and an aligned one stands\r\n"
    "-- where its alignment says; a newline starts a new line.\r\n"
    "function UiKit.SetText(name, text, size, colour, align)\r\n"
    "  local w = UiKit.Win(name)\r\n"
    "  if not w then return end\r\n"
    "  local width = math.floor(w:getPixelSize().width)\r\n"
    "  w:setProperty('LayoutText', '<Layout w=' .. width .. ' cfl=true><Seg tha=' .. (align or 'left') .. ' fs=' ..\r\n"
    "    (size or 16) .. '><E t=text cn=' .. (colour or 'E8E8E8') .. '>' .. UiKit.Plain(text) .. '</E></Seg></Layout>')\r\n"
    "end\r\n"
    "function UiKit.Show(name, on)\r\n"
    "  local w = UiKit.Win(name)\r\n"
    "  if w then w:setVisible(on and true or false) end\r\n"
    "end\r\n"
    "function UiKit.EditText(name)\r\n"
    "  local w = UiKit.Win(name)\r\n"
    "  local box = w and tolua.cast(w, 'ZGUI::SEditBox')\r\n"
    "  return box and box:GetUtf8Text() or ''\r\n"
    "end\r\n"
    "function UiKit.ClearEdit(name)\r\n"
    "  local w = UiKit.Win(name)\r\n"
    "  local box = w and tolua.cast(w, 'ZGUI::SEditBox')\r\n"
    "  if box then box:ClearText() end\r\n"
    "end\r\n"
    "-- The keyboard comes up for the focused text box.\r\n"
    "function UiKit.Keyboard(name)\r\n"
    "  UiKit.KeyboardFor = name\r\n"
    "  GameUI.SUIAppController:Instance():OpenInputBox(1, UiKit.EditText(name), 0)\r\n"
    "end\r\n"
    "-- The pixels below the text box being typed into, which the shell keeps above the keyboard.\r\n"
    "function UiKit.ViewUpPos()\r\n"
    "  local w = UiKit.KeyboardFor and UiKit.Win(UiKit.KeyboardFor)\r\n"
    "  if not w then return 0 end\r\n"
    "  local rect = w:getUnclippedOuterRect()\r\n"
    "  return math.max(0, math.floor(w:getParentPixelHeight() - rect.bottom))\r\n"
    "end\r\n"
    "function UiKit.HideKeyboard()\r\n"
    "  GameUI.SUIAppController:Instance():OpenInputBox(0, '', 0)\r\n"
    "end\r\n"
    "-- A screen's labels get their first texts once the screen stands on the sheet at its size.\r\n"
    "UiKit.Texts = UiKit.Texts or {}\r\n"
    "function UiKit.LoadScreen(layout)\r\n"
    "  local root = ZGUI.WindowManager:getSingleton():loadWindowLayout(layout)\r\n"
    "  local sheet = ZGUI.System:getSingleton():getGUISheet()\r\n"
    "  if root and sheet then sheet:addChildWindow(root) end\r\n"
    "  for _, t in ipairs(root and UiKit.Texts[root:getName()] or {}) do UiKit.SetText(t[1], t[2], t[3], t[4], t[5]) end\r\n"
    "  return root\r\n"
    "end\r\n"
    "-- The events of the logic: a handler added to the table each logic event goes through.\r\n"
    "function UiKit.On(tableName, name, fn)\r\n"
    "  _G[tableName] = _G[tableName] or {}\r\n"
    "  _G[tableName][name] = fn\r\n"
    "end\r\n";

const char* const kLoginScreen =
    "-- The login screen: the account box, the server list, the enter button.\r\n"
    "LoginScreen = LoginScreen or { Server = 0 }\r\n"
    "function LoginScreen.Show(on)\r\n"
    "  UiKit.Show('ls_root', on)\r\n"
    "end\r\n"
    "function LoginScreen.Table()\r\n"
    "  local w = UiKit.Win('ls_servers')\r\n"
    "  return w and tolua.cast(w, 'ZGUI::STable')\r\n"
    "end\r\n"
    "-- The server table: a line per listed server (its id the server's index), sorted by name, the\r\n"
    "-- chosen one selected.\r\n"
    "function LoginScreen.Refresh()\r\n"
    "  local count = LoginMgr:GetSvrCnt()\r\n"
    "  if LoginScreen.Server >= count then LoginScreen.Server = 0 end\r\n"
    "  local servers = LoginScreen.Table()\r\n"
    "  if servers then\r\n"
    "    servers:ClearAllItems()\r\n"
    "    for i = 0, count - 1 do\r\n"
    "      local info = LoginMgr:GetSvrInfo(i)\r\n"
    "      local line = info and servers:AddLine()\r\n"
    "      if line then\r\n"
    "        line:SetID(i)\r\n"
    "        servers:SetItem(ZGUI.CreateTableTextItem(UiKit.Plain(info.ServerName)), line, 0)\r\n"
    "        servers:SetItem(ZGUI.CreateTableTextItem(tostring(info.ServerPort)), line, 1)\r\n"
    "      end\r\n"
    "    end\r\n"
    "    servers:SortByCol(0)\r\n"
    "    servers:SetSelectedLineByID(LoginScreen.Server)\r\n"
    "  end\r\n"
    "  UiKit.SetText('ls_notice', count == 0 and 'No server listed' or '', 14, 'E0B030')\r\n"
    "end\r\n"
    "-- A tap on the table selected the line under the finger: its server is the one chosen.\r\n"
    "function LoginScreen.OnServerTapped()\r\n"
    "  local servers = LoginScreen.Table()\r\n"
    "  local line = servers and servers:GetSelectedLine()\r\n"
    "  if not line then return end\r\n"
    "  LoginScreen.Server = line:GetID()\r\n"
    "  LoginMgr:SetSvrId(LoginScreen.Server)\r\n"
    "end\r\n"

    "function LoginScreen.OnAccountKeyboard() UiKit.Keyboard('ls_account') end\r\n"
    "function LoginScreen.OnEnter()\r\n"
    "  local account = UiKit.EditText('ls_account')\r\n"
    "  local info = LoginMgr:GetSvrInfo(LoginScreen.Server)\r\n"
    "  if account == '' then UiKit.SetText('ls_notice', 'Type an account first', 14, 'E0B030') return end\r\n"
    "  if not info then UiKit.SetText('ls_notice', 'Choose a server first', 14, 'E0B030') return end\r\n"
    "  UiKit.HideKeyboard()\r\n"
    "  LoginScreen.Account = account\r\n"
    "  UiKit.SetText('ls_notice', 'Connecting to ' .. info.ServerName, 14, 'E0B030')\r\n"
    "  LoginMgr:StartLogin(info.ServerIP, info.ServerPort, account, '')\r\n"
    "end\r\n"
    "UiKit.On('OnLoginEvent', 'SvrListRefresh', function() LoginScreen.Refresh() end)\r\n"
    "UiKit.On('OnLoginEvent', 'LoginAccountRet', function(code)\r\n"
    "  UiKit.SetText('ls_notice', 'Login answer ' .. tostring(code), 14, 'E0B030')\r\n"
    "end)\r\n"
    "UiKit.On('OnLoginEvent', 'ConnectTimeout', function()\r\n"
    "  UiKit.SetText('ls_notice', 'The server does not answer', 14, 'E0B030')\r\n"
    "end)\r\n";

const char* const kRoleScreen =
    "-- The role screens: the roles of the account, the one chosen, a new role's name.\r\n"
    "RoleScreen = RoleScreen or { Roles = {}, Selected = 0 }\r\n"
    "function RoleScreen.Show(on, creating)\r\n"
    "  UiKit.Show('rs_root', on)\r\n"
    "  UiKit.Show('rs_create', on and creating)\r\n"
    "end\r\n"
    "function RoleScreen.Refresh()\r\n"
    "  local total = LoginMgr:GetTotalRoleCnt()\r\n"
    "  for i = 1, 3 do\r\n"
    "    local role = RoleScreen.Roles[i - 1]\r\n"
    "    UiKit.Show('rs_role' .. i, i <= total)\r\n"
    "    UiKit.Show('rs_role' .. i .. '_text', i <= total)\r\n"
    "    UiKit.Show('rs_role' .. i .. '_mark', i <= total and RoleScreen.Selected == i - 1)\r\n"
    "    if role then UiKit.SetText('rs_role' .. i .. '_text', role.Name .. '   Lv ' .. role.Level) end\r\n"
    "  end\r\n"
    "end\r\n"
    "-- The login scene names each role it shows or selects.\r\n"
    "function RoleScreen.Keep(role)\r\n"
    "  if role and role.RoleName ~= '' then\r\n"
    "    RoleScreen.Roles[role.nIdx] = { Name = role.RoleName, Level = role.Level, Prof = role.Prof }\r\n"
    "    return role.nIdx\r\n"
    "  end\r\n"
    "end\r\n"
    "for i = 1, 3 do\r\n"
    "  RoleScreen['OnRole' .. i] = function()\r\n"
    "    RoleScreen.Selected = i - 1\r\n"
    "    LoginMgr:ShowRole(i - 1)\r\n"
    "    RoleScreen.Refresh()\r\n"
    "  end\r\n"
    "end\r\n"
    "function RoleScreen.OnNewRole() RoleScreen.Show(true, true) end\r\n"
    "function RoleScreen.OnNameKeyboard() UiKit.Keyboard('rs_create_name') end\r\n"
    "function RoleScreen.OnCreate()\r\n"
    "  local name = UiKit.EditText('rs_create_name')\r\n"
    "  if name == '' then return end\r\n"
    "  UiKit.HideKeyboard()\r\n"
    "  UiKit.SetText('rs_notice', 'Creating ' .. name, 14, 'E0B030')\r\n"
    "  LoginMgr:CreateRole(name)\r\n"
    "end\r\n"
    "function RoleScreen.OnEnter()\r\n"
    "  local role = RoleScreen.Roles[RoleScreen.Selected]\r\n"
    "  if not role then UiKit.SetText('rs_notice', 'Choose a role first', 14, 'E0B030') return end\r\n"
    "  UiKit.SetText('rs_notice', 'Entering the world as ' .. role.Name, 14, 'E0B030')\r\n"
    "  RoleScreen.Entering = role.Name\r\n"
    "  LoginMgr:SelectRole(role.Name)\r\n"
    "end\r\n"
    "UiKit.On('OnLoginEvent', 'OnSelectRoleShow', function()\r\n"
    "  LoginScreen.Show(false)\r\n"
    "  RoleScreen.Show(true, false)\r\n"
    "  RoleScreen.Refresh()\r\n"
    "end)\r\n"
    "UiKit.On('OnLoginEvent', 'OnCreateRoleShow', function()\r\n"
    "  LoginScreen.Show(false)\r\n"
    "  RoleScreen.Show(true, true)\r\n"
    "  RoleScreen.Refresh()\r\n"
    "end)\r\n"
    "UiKit.On('OnLoginEvent', 'OnSelRole', function(node, role)\r\n"
    "  local k = RoleScreen.Keep(role)\r\n"
    "  if k then RoleScreen.Selected = k end\r\n"
    "  RoleScreen.Refresh()\r\n"
    "end)\r\n"
    "UiKit.On('OnLoginEvent', 'OnRoleNodeCret', function(node, role)\r\n"
    "  RoleScreen.Keep(role)\r\n"
    "  RoleScreen.Refresh()\r\n"
    "end)\r\n"
    "UiKit.On('OnLoginEvent', 'CreateRoleRet', function(code)\r\n"
    "  UiKit.SetText('rs_notice', 'Creation answer ' .. tostring(code), 14, 'E0B030')\r\n"
    "end)\r\n";

// The game interface: MainUI is the entry point the logic calls when the game shows and hides.
const char* const kMainUi =
    "-- The game interface: life and level, target, skills with cooldowns, chat, bag, tasks.\r\n"
    "MainUI = MainUI or {}\r\n"
    "MainUI.ChatLines = MainUI.ChatLines or {}\r\n"
    "MainUI.Shown = false\r\n"
    "-- The player's name and level: the player's own once it stands in the world, else the role list's.\r\n"
    "function MainUI.RefreshSelf()\r\n"
    "  local role = RoleScreen.Roles[RoleScreen.Selected]\r\n"
    "  local me = SGetLocalPlayer and SGetLocalPlayer()\r\n"
    "  local name = me and me:GetName() or role and role.Name\r\n"
    "  local level = me and me:GetNpc() and me:GetLevel() or role and role.Level\r\n"
    "  if not name or not level then return end\r\n"
    "  MainUI.Self = { Name = name, Level = level, Exp = me and me:GetExp() or 0 }\r\n"
    "  MainUI.EntryLevel = MainUI.EntryLevel or level\r\n"
    "  UiKit.SetText('mu_self_name', name .. '  Lv ' .. level, 16)\r\n"
    "  MainUI.RefreshExp()\r\n"
    "end\r\n"
    "-- The experience bar: the share of the level's experience gained, on its three bars; its number\r\n"
    "-- stands at the bar's right end.\r\n"
    "function MainUI.RefreshExp()\r\n"
    "  local me = SGetLocalPlayer and SGetLocalPlayer()\r\n"
    "  local w = UiKit.Win('mu_self_exp')\r\n"
    "  local bar = w and tolua.cast(w, 'ZGUI::SMultiProgressBar')\r\n"
    "  if not me or not me:GetNpc() or not bar then return end\r\n"
    "  if not MainUI.ExpBarSet then\r\n"
    "    bar:setProperty('CurBarPosition', '{{1,-16},{0,-2}}')\r\n"
    "    bar:SetCurBarNum(3)\r\n"
    "    MainUI.ExpBarSet = true\r\n"
    "  end\r\n"
    "  local need = me:GetLvExp()\r\n"
    "  MainUI.ExpShown = need > 0 and math.min(1, me:GetExp() / need) or 0\r\n"
    "  bar:SetDelayProgress(MainUI.ExpShown)\r\n"
    "end\r\n"
    "function MainUI.Show()\r\n"
    "  LoginScreen.Show(false)\r\n"
    "  RoleScreen.Show(false, false)\r\n"
    "  UiKit.Show('mu_root', true)\r\n"
    "  UiKit.Show('mu_bag', MainUI.BagOpen)\r\n"
    "  UiKit.Show('mu_target', MainUI.Target ~= nil)\r\n"
    "  UiKit.Show('mu_dialog', false)\r\n"
    "  UiKit.Show('mu_shop', false)\r\n"
    "  UiKit.Show('mu_settings', MainUI.SettingsOpen or false)\r\n"
    "  UiKit.Show('mu_mail', MainUI.Panel == 'mu_mail')\r\n"
    "  UiKit.Show('mu_signin', MainUI.Panel == 'mu_signin')\r\n"
    "  MainUI.Shown = true\r\n"
    "  MainUI.RefreshSelf()\r\n"
    "  MainUI.NoteWalk()\r\n"
    "  MainUI.RefreshSkillTips()\r\n"
    "  MainUI.ShowHero()\r\n"
    "end\r\n"
    "-- The hero's figure in the self panel: a figure of the engine's dressed as the player, made\r\n"
    "-- anew on each map the player enters (the map's scene holds it), turning in the model view.\r\n"
    "function MainUI.ShowHero()\r\n"
    "  local w = UiKit.Win('mu_self_hero')\r\n"
    "  local view = w and tolua.cast(w, 'ZGUI::SAnimWindow')\r\n"
    "  local me = SGetLocalPlayer and SGetLocalPlayer()\r\n"
    "  if not view or not me or not me:GetNpc() or not NpcSet then return end\r\n"
    "  view:SetAnimID(0)\r\n"
    "  if MainUI.HeroNode then NpcSet:AbandonRPID(MainUI.HeroNode) end\r\n"
    "  local node = NpcSet:RequireRPID()\r\n"
    "  MainUI.HeroNode = node >= 0 and node or nil\r\n"
    "  if not MainUI.HeroNode then return end\r\n"
    "  NpcSet:SwitchRPByPlayerID(node, me:GetID())\r\n"
    "  view:SetAnimID(node)\r\n"
    "  view:ShowAnim()\r\n"
    "  view:StartReFrash()\r\n"
    "  MainUI.HeroShown = (MainUI.HeroShown or 0) + 1\r\n"
    "end\r\n"
    "function MainUI.Hide()\r\n"
    "  UiKit.Show('mu_root', false)\r\n"
    "  MainUI.Shown = false\r\n"
    "end\r\n"
    "-- The chat box: every message kept with its channel and speaker; the box shows a page of them\r\n"
    "-- in one rich-text label that the chat store lays out, and its scrollbar moves the page. The\r\n"
    "-- page follows the newest messages until the player scrolls back. A page's markup is made when\r\n"
    "-- it shows, so a link names an item that came into the bag after its message.\r\n"
    "MainUI.Chat = MainUI.Chat or {}\r\n"
    "MainUI.Channels = MainUI.Channels or {}\r\n"
    "MainUI.ChatFirst, MainUI.ChatLast = MainUI.ChatFirst or 1, MainUI.ChatLast or 0\r\n"
    "if MainUI.ChatFollow == nil then MainUI.ChatFollow = true end\r\n"
    "MainUI.ChatPage = 6\r\n"
    "UiKit.On('OnChatEvent', 'AddChannel', function(channel, name) MainUI.Channels[channel] = name end)\r\n"
    "-- The name of an item a chat link names, from the bag when the player holds one.\r\n"
    "function MainUI.ItemName(genre, detail, particular, level)\r\n"
    "  local p = SGetLocalPlayer and SGetLocalPlayer()\r\n"
    "  local list = p and p:GetItemList()\r\n"
    "  for i = 0, 7 do\r\n"
    "    local item = list and list:GetItemByPlace(1, i)\r\n"
    "    if item and item:IsType(genre, detail, particular, level) ~= 0 and (item:GetName() or '') ~= '' then\r\n"
    "      return item:GetName()\r\n"
    "    end\r\n"
    "  end\r\n"
    "  -- Else the item module's description of the template names it.\r\n"
    "  local desc = G_ItemMgr and G_ItemMgr:GetDescItem(genre, detail, particular, level)\r\n"
    "  if desc and (desc:GetName() or '') ~= '' then return desc:GetName() end\r\n"
    "  return 'Item ' .. genre .. '-' .. detail .. '-' .. particular .. '-' .. level\r\n"
    "end\r\n"
    "-- One chat command (an item link, a coloured text, a player) as the text and colour it shows.\r\n"
    "function MainUI.ChatCommand(command)\r\n"
    "  local info = GameUI.SUILableParser:Instance():ParseText(command)\r\n"
    "  local kind = info and info.m_Type or -1\r\n"
    "  if kind == 1 then\r\n"
    "    MainUI.ChatLinks = (MainUI.ChatLinks or 0) + 1\r\n"
    "    MainUI.ChatLink = MainUI.ItemName(info:GetDataAsInt(0), info:GetDataAsInt(1), info:GetDataAsInt(2), info:GetDataAsInt(3))\r\n"
    "    return '[' .. UiKit.Plain(MainUI.ChatLink) .. ']', '40C0A0'\r\n"
    "  elseif kind == 10 then\r\n"
    "    return UiKit.Plain(info.m_Content), string.format('%06X', info:GetDataAsUInt(0) % 16777216)\r\n"
    "  elseif kind == 4 then\r\n"
    "    return UiKit.Plain(info.m_Content), '80C0FF'\r\n"
    "  end\r\n"
    "  return '', 'E8E8E8'\r\n"
    "end\r\n"
    "-- A message as markup: its channel and speaker, its plain runs, its commands through the parser.\r\n"
    "function MainUI.ChatMarkup(channel, name, text)\r\n"
    "  local parts = {}\r\n"
    "  local function run(t, colour)\r\n"
    "    if t ~= '' then parts[#parts + 1] = '<E t=text cn=' .. colour .. '>' .. t .. '</E>' end\r\n"
    "  end\r\n"
    "  if channel then run('[' .. UiKit.Plain(channel) .. '] ', 'E0B030') end\r\n"
    "  if name then run(UiKit.Plain(name) .. ': ', '80C0FF') end\r\n"
    "  local at = 1\r\n"
    "  while true do\r\n"
    "    local s, e = string.find(text, '<[^<>]*>', at)\r\n"
    "    if not s then break end\r\n"
    "    run(UiKit.Plain(string.sub(text, at, s - 1)), 'E8E8E8')\r\n"
    "    run(MainUI.ChatCommand(string.sub(text, s, e)))\r\n"
    "    at = e + 1\r\n"
    "  end\r\n"
    "  run(UiKit.Plain(string.sub(text, at)), 'E8E8E8')\r\n"
    "  return table.concat(parts)\r\n"
    "end\r\n"
    "-- The page's messages handed to the chat store, one line each (long ones wrap), as wide as the\r\n"
    "-- space left of the scrollbar.\r\n"
    "function MainUI.QueueChat()\r\n"
    "  local w, bar = UiKit.Win('mu_chat_text'), UiKit.Win('mu_chat_scroll')\r\n"
    "  local label = w and tolua.cast(w, 'ZGUI::SLable')\r\n"
    "  if not label or not bar then return end\r\n"
    "  local width = math.floor(bar:getUnclippedOuterRect().left - w:getUnclippedOuterRect().left) - 4\r\n"
    "  local marks = {}\r\n"
    "  for i = MainUI.ChatFirst, MainUI.ChatLast do\r\n"
    "    local m = MainUI.Chat[i]\r\n"
    "    marks[#marks + 1] = MainUI.ChatMarkup(m.Channel, m.Name, m.Text)\r\n"
    "  end\r\n"
    "  local markup = '<Layout w=' .. width .. ' cfl=true><Seg tha=left fs=13>' ..\r\n"
    "    table.concat(marks, '<E t=text cn=E8E8E8>\\n</E>') .. '</Seg></Layout>'\r\n"
    "  GameUI.SUIChatMsgCenter:Instance():AddChatMsg(label, markup, 'chat')\r\n"
    "end\r\n"
    "function MainUI.AddChatMessage(channel, name, text)\r\n"
    "  text = tostring(text or '')\r\n"
    "  local plain = string.gsub(text, '<[^<>]*>', '')\r\n"
    "  table.insert(MainUI.ChatLines, (name and (tostring(name) .. ': ') or '') .. UiKit.Plain(plain))\r\n"
    "  table.insert(MainUI.Chat, { Channel = channel, Name = name and tostring(name), Text = text })\r\n"
    "  if MainUI.ChatFollow then\r\n"
    "    MainUI.ChatLast = #MainUI.Chat\r\n"
    "    MainUI.ChatFirst = math.max(1, MainUI.ChatLast - MainUI.ChatPage + 1)\r\n"
    "    if MainUI.ChatHeld then MainUI.ChatWaiting = true else MainUI.QueueChat() end\r\n"
    "  else\r\n"
    "    MainUI.SyncChatScroll()\r\n"
    "  end\r\n"
    "end\r\n"
    "function MainUI.AddChat(line) MainUI.AddChatMessage(nil, nil, line) end\r\n"
    "-- A laid out page taller than the box loses a message: the oldest while it follows the newest,\r\n"
    "-- else the last one.\r\n"
    "UiKit.On('OnChatEvent', 'ParseFinished', function(key)\r\n"
    "  if key ~= 'chat' then return end\r\n"
    "  MainUI.ChatLayouts = (MainUI.ChatLayouts or 0) + 1\r\n"
    "  local box, text = UiKit.Win('mu_chat'), UiKit.Win('mu_chat_text')\r\n"
    "  if not box or not text then return end\r\n"
    "  local room = box:getUnclippedOuterRect().bottom - text:getUnclippedOuterRect().top\r\n"
    "  if text:getPixelSize().height > room and MainUI.ChatLast > MainUI.ChatFirst then\r\n"
    "    if MainUI.ChatFollow then MainUI.ChatFirst = MainUI.ChatFirst + 1 else MainUI.ChatLast = MainUI.ChatLast - 1 end\r\n"
    "    MainUI.QueueChat()\r\n"
    "    return\r\n"
    "  end\r\n"
    "  MainUI.SyncChatScroll()\r\n"
    "end)\r\n"
    "function MainUI.ChatBar()\r\n"
    "  local w = UiKit.Win('mu_chat_scroll')\r\n"
    "  return w and tolua.cast(w, 'ZGUI::Scrollbar')\r\n"
    "end\r\n"
    "function MainUI.SyncChatScroll()\r\n"
    "  local bar = MainUI.ChatBar()\r\n"
    "  if not bar then return end\r\n"
    "  MainUI.ChatSyncing = true\r\n"
    "  bar:setDocumentSize(#MainUI.Chat)\r\n"
    "  bar:setPageSize(math.max(1, MainUI.ChatLast - MainUI.ChatFirst + 1))\r\n"
    "  bar:setStepSize(1)\r\n"
    "  bar:setScrollPosition(MainUI.ChatFirst - 1)\r\n"
    "  MainUI.ChatSyncing = false\r\n"
    "end\r\n"
    "-- The player moved the scrollbar: the page starts at its position; at the end it follows again.\r\n"
    "function MainUI.OnChatScroll()\r\n"
    "  local bar = MainUI.ChatBar()\r\n"
    "  if MainUI.ChatSyncing or not bar then return end\r\n"
    "  MainUI.ChatScrolls = (MainUI.ChatScrolls or 0) + 1\r\n"
    "  MainUI.ChatFirst = math.floor(bar:getScrollPosition() + 0.5) + 1\r\n"
    "  MainUI.ChatLast = math.min(#MainUI.Chat, MainUI.ChatFirst + MainUI.ChatPage - 1)\r\n"
    "  MainUI.ChatFollow = MainUI.ChatLast >= #MainUI.Chat\r\n"
    "  MainUI.QueueChat()\r\n"
    "end\r\n"
    "-- A finger on the chat box holds its page: messages that come meanwhile show once it lifts.\r\n"
    "function MainUI.OnChatTouch()\r\n"
    "  MainUI.ChatHeld = true\r\n"
    "  MainUI.ChatTouches = (MainUI.ChatTouches or 0) + 1\r\n"
    "end\r\n"
    "function MainUI.OnChatRelease()\r\n"
    "  MainUI.ChatHeld = false\r\n"
    "  if MainUI.ChatWaiting then\r\n"
    "    MainUI.ChatWaiting = nil\r\n"
    "    MainUI.QueueChat()\r\n"
    "  end\r\n"
    "end\r\n"
    "function MainUI.OnChatKeyboard() UiKit.Keyboard('mu_chat_line') end\r\n"
    "function MainUI.ChatBox()\r\n"
    "  local w = UiKit.Win('mu_chat_line')\r\n"
    "  return w and tolua.cast(w, 'ZGUI::SEditBox')\r\n"
    "end\r\n"
    "function MainUI.OnChatLast()\r\n"
    "  local box = MainUI.ChatBox()\r\n"
    "  if box then GameUI.SUIChatMsgCenter:Instance():PrevMessage(box) end\r\n"
    "end\r\n"
    "-- Return keeps the box's focus and the keyboard for the next line; the keyboard starts again\r\n"
    "-- from the emptied line.\r\n"
    "function MainUI.OnChatSend()\r\n"
    "  local text = UiKit.EditText('mu_chat_line')\r\n"
    "  if text == '' then return end\r\n"
    "  local line = MainUI.FilterChat(text)\r\n"
    "  -- The history keeps only lines that went out as written.\r\n"
    "  local box = MainUI.ChatBox()\r\n"
    "  if box and line == text then GameUI.SUIChatMsgCenter:Instance():CacheMsg(box) end\r\n"
    "  UiKit.ClearEdit('mu_chat_line')\r\n"
    "  if box and box:isActive() then UiKit.Keyboard('mu_chat_line') end\r\n"
    "  if not line then return end\r\n"
    "  if line == text then MainUI.Said = text else MainUI.Masked = line end\r\n"
    "  ChatMgr:ReqChatInRoom(1, line)\r\n"
    "end\r\n"
    "-- The chat filter: forbidden words go out masked; a line that still meets the filter's words or\r\n"
    "-- patterns (a long number) is held back with a notice. Nil when held back.\r\n"
    "function MainUI.FilterChat(text)\r\n"
    "  local _, line = SFilterText(text, string.byte('*'))\r\n"
    "  if SIsTextPass(line, 0) == 0 then\r\n"
    "    MainUI.HeldBack = text\r\n"
    "    MainUI.AddChat('The line was held back by the chat filter.')\r\n"
    "    return nil\r\n"
    "  end\r\n"
    "  return line\r\n"
    "end\r\n"
    "-- Game text, as tooltips carry it: plain runs and the game objects' tags, read by the translator;\r\n"
    "-- an item shows its name in the colour its tag gives, a skill its name.\r\n"
    "function MainUI.GameText(text)\r\n"
    "  local translator = GameUI.SUITranslator:Instance()\r\n"
    "  local parts = {}\r\n"
    "  local function run(t, colour)\r\n"
    "    if t ~= '' then parts[#parts + 1] = '<E t=text cn=' .. colour .. '>' .. t .. '</E>' end\r\n"
    "  end\r\n"
    "  local at = 1\r\n"
    "  while true do\r\n"
    "    local s, e = string.find(text, '<[^<>]*>', at)\r\n"
    "    if not s then break end\r\n"
    "    run(UiKit.Plain(string.sub(text, at, s - 1)), 'E8E8E8')\r\n"
    "    local elem = translator:TextToElemInfo(string.sub(text, s, e))\r\n"
    "    local kind = elem and elem:GetGameObjType() or 0\r\n"
    "    if kind == 4 then\r\n"
    "      local name = MainUI.ItemName(elem:GetGameObjIdByIdx(0), elem:GetGameObjIdByIdx(1), elem:GetGameObjIdByIdx(2),\r\n"
    "        elem:GetGameObjIdByIdx(3))\r\n"
    "      run('[' .. UiKit.Plain(name) .. ']', string.format('%06X', elem:Get16HexColor() % 16777216))\r\n"
    "    elseif kind == 11 then\r\n"
    "      local skill = SkillMgr and SkillMgr:GetDescSkill(elem:GetGameObjIdByIdx(0))\r\n"
    "      local name = skill and skill:GetName() or ''\r\n"
    "      run('[' .. UiKit.Plain(name ~= '' and name or ('Skill ' .. elem:GetGameObjIdByIdx(0))) .. ']', 'C080FF')\r\n"
    "    end\r\n"
    "    at = e + 1\r\n"
    "  end\r\n"
    "  run(UiKit.Plain(string.sub(text, at)), 'E8E8E8')\r\n"
    "  MainUI.GameTexts = (MainUI.GameTexts or 0) + 1\r\n"
    "  return '<Layout><Seg tha=left fs=13>' .. table.concat(parts) .. '</Seg></Layout>'\r\n"
    "end\r\n"
    "-- An item's tag as game text carries it: its template id and the colour of its quality.\r\n"
    "MainUI.QualityColours = { [0] = 0xE8E8E8, 0x40C0A0, 0x2060D0, 0x8040C0, 0xE0B030 }\r\n"
    "function MainUI.ItemLink(item)\r\n"
    "  local translator = GameUI.SUITranslator:Instance()\r\n"
    "  local elem = translator:GetTmpElem()\r\n"
    "  elem:SetGameObjType(4)\r\n"
    "  elem:SetGameObjIdByIdx(0, item:GetGenre())\r\n"
    "  elem:SetGameObjIdByIdx(1, item:GetDetailType())\r\n"
    "  elem:SetGameObjIdByIdx(2, item:GetParticular())\r\n"
    "  elem:SetGameObjIdByIdx(3, item:GetLevel())\r\n"
    "  elem:SetColorNum(MainUI.QualityColours[item:GetItemQuality()] or MainUI.QualityColours[0])\r\n"
    "  return '<' .. (string.gsub(translator:ElemInfoToText(elem), '\\255', '')) .. '>'\r\n"
    "end\r\n"
    "-- The skill bar's tooltips: the skill's tag and its cooldown once the fight told it.\r\n"
    "function MainUI.RefreshSkillTips()\r\n"
    "  for i = 1, 4 do\r\n"
    "    local slot, id = MainUI.SkillSlot(i), MainUI.SkillIds[i]\r\n"
    "    local cd = MainUI.Cooldowns[id]\r\n"
    "    local text = string.format('<S=%x>', id) .. (cd and ('  cooldown ' .. cd .. ' s') or '')\r\n"
    "    if slot and not MainUI.Quick[i] then slot:setAnsiTooltipText(MainUI.GameText(text)) end\r\n"
    "  end\r\n"
    "end\r\n"
    "-- A bag item lifted out of its cell rides on the interface's root while the finger carries it,\r\n"
    "-- so that the bag's pages, which would take the finger's way for a swipe, no longer follow it;\r\n"
    "-- it goes back into its cell once dropped.\r\n"
    "function MainUI.OnItemLift(args)\r\n"
    "  local e = args and tolua.cast(args, 'const ZGUI::WindowEventArgs')\r\n"
    "  local w, root = e and e.window, UiKit.Win('mu_root')\r\n"
    "  if not w or not root or MainUI.Lifted or w:getProperty('ContainerDraggingEnabled') ~= 'True' then return end\r\n"
    "  local rect = w:getUnclippedOuterRect()\r\n"
    "  MainUI.Lifted = { Win = w, Cell = w:getParent(), Area = w:getProperty('UnifiedAreaRect') }\r\n"
    "  -- The tooltip of a resting finger goes once the item is carried.\r\n"
    "  w:setAnsiTooltipText('')\r\n"
    "  root:addChildWindow(w)\r\n"
    "  w:setProperty('UnifiedAreaRect', string.format('{{0,%g},{0,%g},{0,%g},{0,%g}}', rect.left, rect.top,\r\n"
    "    rect.right, rect.bottom))\r\n"
    "end\r\n"
    "function MainUI.OnItemPutBack()\r\n"
    "  local lifted = MainUI.Lifted\r\n"
    "  if not lifted then return end\r\n"
    "  MainUI.Lifted = nil\r\n"
    "  lifted.Cell:addChildWindow(lifted.Win)\r\n"
    "  lifted.Win:setProperty('UnifiedAreaRect', lifted.Area)\r\n"
    "  -- Its cell's slot holds the item's tooltip as the bag last showed it.\r\n"
    "  local slot = lifted.Win:getChildCount() > 0 and lifted.Win:getChildAtIdx(0)\r\n"
    "  lifted.Win:setAnsiTooltipText(slot and tostring(slot:getTooltipText()) or '')\r\n"
    "end\r\n"
    "-- An item of the bag dragged onto a skill slot stays at hand there: the slot shows it as an item\r\n"
    "-- with its count and tooltip, and keeps the bag cell it came from.\r\n"
    "MainUI.Quick = MainUI.Quick or {}\r\n"
    "function MainUI.OnSkillDrop(args)\r\n"
    "  local e = args and tolua.cast(args, 'const ZGUI::DragDropEventArgs')\r\n"
    "  local from = e and e.dragDropItem and e.dragDropItem:getName() or ''\r\n"
    "  local to = e and e.window and e.window:getName() or ''\r\n"
    "  local cell = tonumber(string.match(from, '^mu_bag_drag(%d+)$'))\r\n"
    "  local i = tonumber(string.match(to, '^mu_skill(%d)$'))\r\n"
    "  local p = SGetLocalPlayer and SGetLocalPlayer()\r\n"
    "  local item = cell and p and p:GetItemList():GetItemByPlace(1, cell - 1)\r\n"
    "  local slot = i and MainUI.SkillSlot(i)\r\n"
    "  if not item or not slot then return end\r\n"
    "  slot:SetObjType(2)\r\n"
    "  slot:SetGenre(item:GetGenre())\r\n"
    "  slot:SetDetail(item:GetDetailType())\r\n"
    "  slot:SetParticular(item:GetParticular())\r\n"
    "  slot:SetLevel(item:GetLevel())\r\n"
    "  slot:SetCount(item:GetItemCount())\r\n"
    "  slot:SetObjImage('set:ZnvSession image:Item')\r\n"
    "  slot:setAnsiTooltipText(MainUI.GameText(MainUI.ItemLink(item) .. ' x' .. item:GetItemCount()))\r\n"
    "  MainUI.Quick[i] = cell\r\n"
    "  MainUI.Dropped = (MainUI.Dropped or 0) + 1\r\n"
    "  local pages = MainUI.BagPages()\r\n"
    "  MainUI.DroppedFromPage = pages and pages:GetSelPageIdx()\r\n"
    "end\r\n"
    "-- The bag's first eight cells (place 1): an item shows the sample item icon.\r\n"
    "MainUI.BagItems = 0\r\n"
    "function MainUI.RefreshBag()\r\n"
    "  local p = SGetLocalPlayer()\r\n"
    "  local list = p and p:GetItemList()\r\n"
    "  local n, had = 0, MainUI.BagItems\r\n"
    "  for i = 1, 16 do\r\n"
    "    local item = list and list:GetItemByPlace(1, i - 1)\r\n"
    "    local w = UiKit.Win('mu_bag_slot' .. i)\r\n"
    "    local slot = w and tolua.cast(w, 'ZGUI::SGameObject')\r\n"
    "    local tip = ''\r\n"
    "    if slot and item then\r\n"
    "      n = n + 1\r\n"
    "      slot:setProperty('ObjImage', 'set:ZnvSession image:Item')\r\n"
    "      tip = MainUI.GameText(MainUI.ItemLink(item) .. ' x' .. item:GetItemCount())\r\n"
    "    elseif slot then\r\n"
    "      slot:Clear()\r\n"
    "    end\r\n"
    "    if slot then slot:setAnsiTooltipText(tip) end\r\n"
    "    -- The finger goes down on the cell's drag container: it carries the tooltip, and only a\r\n"
    "    -- cell with an item lifts; a drag from an empty cell swipes the page.\r\n"
    "    local holder = UiKit.Win('mu_bag_drag' .. i)\r\n"
    "    if holder then\r\n"
    "      holder:setAnsiTooltipText(tip)\r\n"
    "      holder:setProperty('ContainerDraggingEnabled', item and 'True' or 'False')\r\n"
    "    end\r\n"
    "  end\r\n"
    "  MainUI.BagItems = n\r\n"
    "  local button = MainUI.BagButton()\r\n"
    "  if button and n > had and not MainUI.BagOpen then\r\n"
    "    button:StartFlash()\r\n"
    "    MainUI.BagFlashes = (MainUI.BagFlashes or 0) + 1\r\n"
    "  end\r\n"
    "end\r\n"
    "function MainUI.BagButton()\r\n"
    "  local w = UiKit.Win('mu_bag_button')\r\n"
    "  return w and tolua.cast(w, 'ZGUI::SPushButton')\r\n"
    "end\r\n"
    "-- The bag's pages: their size and count and the cells in their slots, once the screen stands.\r\n"
    "function MainUI.BagPages()\r\n"
    "  local w = UiKit.Win('mu_bag_pages')\r\n"
    "  return w and tolua.cast(w, 'ZGUI::SContainerWindowEx')\r\n"
    "end\r\n"
    "function MainUI.SetUpBag()\r\n"
    "  local pages = MainUI.BagPages()\r\n"
    "  if not pages or MainUI.BagPaged then return end\r\n"
    "  local size = pages:getPixelSize()\r\n"
    "  pages:SetPageSize(size.width, size.height)\r\n"
    "  pages:SetPageNum(2)\r\n"
    "  for p = 0, 1 do\r\n"
    "    for c = 0, 7 do pages:AddChild(p, c, UiKit.Win('mu_bag_slot' .. (p * 8 + c + 1) .. '_frame')) end\r\n"
    "  end\r\n"
    "  MainUI.BagPaged = true\r\n"
    "end\r\n"
    "-- A tab chosen shows its page.\r\n"
    "function MainUI.OnBagTab()\r\n"
    "  local pages = MainUI.BagPages()\r\n"
    "  for tab = 1, 2 do\r\n"
    "    local w = UiKit.Win('mu_bag_tab' .. tab)\r\n"
    "    if pages and w and w:getProperty('Selected') == 'True' and pages:GetSelPageIdx() ~= tab - 1 then\r\n"
    "      MainUI.BagTab = tab\r\n"
    "      pages:SelectWindow(tab - 1, 0)\r\n"
    "    end\r\n"
    "  end\r\n"
    "end\r\n"
    "-- A tap on the map walks the role to the other map by the logic's auto-path: it leads the role to\r\n"
    "-- the gate, whose trap asks the server to take it across, and on to where travellers arrive\r\n"
    "-- there; where it stands as each leg begins and where it arrives go on the map.\r\n"
    "MainUI.Travel = { [1] = { map = 2, x = %GLADE_X%, y = %GLADE_Y% }, [2] = { map = 1, x = %MEADOW_X%, y = %MEADOW_Y% } }\r\n"
    "function MainUI.OnMapTap()\r\n"
    "  local map = SGetMapSet():GetClientMap()\r\n"
    "  local way = map and MainUI.Travel[map:GetTemplateID()]\r\n"
    "  if not way or not G_PlayerCtrl then return end\r\n"
    "  MainUI.AutoPath = { Legs = 0, Done = false }\r\n"
    "  MainUI.Travelled = G_PlayerCtrl:AutoGoto(way.map, way.x, way.y, 1, 0)\r\n"
    "  MainUI.AutoPath.Started = MainUI.Travelled\r\n"
    "end\r\n"
    "function MainUI.OnBag()\r\n"
    "  MainUI.BagOpen = not MainUI.BagOpen\r\n"
    "  local button = MainUI.BagButton()\r\n"
    "  if button and MainUI.BagOpen then\r\n"
    "    button:StopFlash()\r\n"
    "    button:setSelected(false)\r\n"
    "  end\r\n"
    "  MainUI.SetUpBag()\r\n"
    "  MainUI.RefreshBag()\r\n"
    "  UiKit.Show('mu_bag', MainUI.BagOpen)\r\n"
    "end\r\n"
    "UiKit.On('OnItemEvent', 'SyncEnd', function() MainUI.RefreshBag() end)\r\n"
    "UiKit.On('OnItemEvent', 'ItemBoxChged', function() MainUI.RefreshBag() end)\r\n"
    "-- The help buttons' texts by line and column; the text asked for goes to the chat box.\r\n"
    "MainUI.HelpTexts = { [1] = { [2] = 'Drag an item from the bag onto the skill bar to keep it at hand.' } }\r\n"
    "function MainUI.Help(line, column)\r\n"
    "  local text = MainUI.HelpTexts[line] and MainUI.HelpTexts[line][column]\r\n"
    "  if not text then return end\r\n"
    "  MainUI.HelpAsked = line .. '-' .. column\r\n"
    "  MainUI.AddChat(text)\r\n"
    "end\r\n"
    "-- Dialogues: a character's text with the two answers; accepting a task asks the server for it.\r\n"
    "-- The character greets first, with the dialogue texts' line (file 1, line 0).\r\n"
    "function MainUI.ShowDialog(id, text)\r\n"
    "  local greeting = STransToolTxt(1, 1, 0) or ''\r\n"
    "  MainUI.Dialog = { Id = id, Text = UiKit.Plain(text), Greeting = greeting }\r\n"
    "  local shown = greeting ~= '' and (greeting .. '\\n' .. MainUI.Dialog.Text) or MainUI.Dialog.Text\r\n"
    "  UiKit.SetText('mu_dialog_text', shown, 12)\r\n"
    "  UiKit.Show('mu_dialog', true)\r\n"
    "end\r\n"
    "function MainUI.OnDialogYes()\r\n"
    "  local d = MainUI.Dialog\r\n"
    "  if d and d.Movie then return MainUI.OnMovieAnswer() end\r\n"
    "  UiKit.Show('mu_dialog', false)\r\n"
    "  if not d then return end\r\n"
    "  MainUI.TaskAsked = d.Id\r\n"
    "  MainUI.TaskTexts = MainUI.TaskTexts or {}\r\n"
    "  MainUI.TaskTexts[d.Id] = d.Text\r\n"
    "  SGetLocalPlayer():GetTask():ReqRcvTask(d.Id)\r\n"
    "end\r\n"
    "function MainUI.OnDialogNo() UiKit.Show('mu_dialog', false) end\r\n"
    "-- The task tracker: the tasks the player holds.\r\n"
    "function MainUI.RefreshTasks()\r\n"
    "  local p = SGetLocalPlayer()\r\n"
    "  local task = p and p:GetTask()\r\n"
    "  if not task then return end\r\n"
    "  local ids = {}\r\n"
    "  task:RestartIterTask()\r\n"
    "  for _ = 1, 64 do\r\n"
    "    local id = task:IterTask()\r\n"
    "    if not id or id == 0 then break end\r\n"
    "    ids[#ids + 1] = id\r\n"
    "  end\r\n"
    "  MainUI.Tasks = ids\r\n"
    "  MainUI.FillTaskTree(ids)\r\n"
    "  local first = ids[1]\r\n"
    "  local text = first and MainUI.TaskTexts and MainUI.TaskTexts[first] or ''\r\n"
    "  UiKit.SetText('mu_task_text2', text, 11)\r\n"
    "end\r\n"
    "-- The task tree: the map's branch, open, with a row for each task held.\r\n"
    "function MainUI.TaskTree()\r\n"
    "  local w = UiKit.Win('mu_task_tree')\r\n"
    "  return w and tolua.cast(w, 'ZGUI::STree')\r\n"
    "end\r\n"
    "function MainUI.FillTaskTree(ids)\r\n"
    "  local tree = MainUI.TaskTree()\r\n"
    "  if not tree then return end\r\n"
    "  tree:resetList()\r\n"
    "  local map = ZGUI.CreateSTreeItem(#ids > 0 and 'Meadow' or 'No task', 1000)\r\n"
    "  map:setTextColours(0xFFE0B030)\r\n"
    "  map:SetFontSize(13)\r\n"
    "  map:Open()\r\n"
    "  -- A branch takes rows once it stands in the tree.\r\n"
    "  tree:addItem(map)\r\n"
    "  for _, id in ipairs(ids) do\r\n"
    "    local row = ZGUI.CreateSTreeItem('Task ' .. id, id)\r\n"
    "    row:setTextColours(0xFFE8E8E8)\r\n"
    "    row:SetFontSize(12)\r\n"
    "    map:addItem(row)\r\n"
    "  end\r\n"
    "end\r\n"
    "DiagEnv = DiagEnv or {}\r\n"
    "function DiagEnv.ShowFixDlg(npc, id, text, npcRef, options) MainUI.ShowDialog(id, text) end\r\n"
    "UiKit.On('OnDialogEvent', 'OnClose', function()\r\n"
    "  UiKit.Show('mu_dialog', false)\r\n"
    "  -- The one talked to leaves the target frame.\r\n"
    "  MainUI.Target = nil\r\n"
    "  UiKit.Show('mu_target', false)\r\n"
    "  MainUI.RefreshTasks()\r\n"
    "end)\r\n"
    "MainUI.SkillTaps = 0\r\n"
    "for i = 1, 4 do\r\n"
    "  MainUI['OnSkill' .. i] = function()\r\n"
    "    MainUI.SkillTaps = MainUI.SkillTaps + 1\r\n"
    "    MainUI.LastSkillSlot = i\r\n"
    "    if MainUI.CastSkill then MainUI.CastSkill(i) end\r\n"
    "  end\r\n"
    "end\r\n"
    "-- The settings: the switch mutes the sound, the slider sets the main volume (0 to 100).\r\n"
    "function MainUI.OnSettings()\r\n"
    "  MainUI.SettingsOpen = not MainUI.SettingsOpen\r\n"
    "  local app = GameUI.SUIAppController:Instance()\r\n"
    "  local w = UiKit.Win('mu_sound_switch')\r\n"
    "  local switch = w and tolua.cast(w, 'ZGUI::SSwitchButton')\r\n"
    "  if switch and MainUI.SettingsOpen then switch:SetSelected(app:IsMute() == 0) end\r\n"
    "  MainUI.SetUpCamera()\r\n"
    "  UiKit.Show('mu_settings', MainUI.SettingsOpen)\r\n"
    "end\r\n"
    "function MainUI.OnSoundSwitch()\r\n"
    "  local w = UiKit.Win('mu_sound_switch')\r\n"
    "  if not w or not MainUI.SettingsOpen then return end\r\n"
    "  MainUI.SoundOn = w:getProperty('Selected') == 'True'\r\n"
    "  GameUI.SUIAppController:Instance():SetMute(MainUI.SoundOn and 0 or 1)\r\n"
    "end\r\n"
    "function MainUI.OnVolume()\r\n"
    "  local w = UiKit.Win('mu_volume')\r\n"
    "  if not w then return end\r\n"
    "  MainUI.Volume = math.floor((tonumber(w:getProperty('SliderCurrentValue')) or 0) * 100 + 0.5)\r\n"
    "  GameUI.SUIAppController:Instance():SetMainVolume(MainUI.Volume)\r\n"
    "end\r\n"
    "-- The mail and sign-in panels share the dialogue's place: one at a time.\r\n"
    "function MainUI.ShowPanel(name)\r\n"
    "  MainUI.Panel = MainUI.Panel ~= name and name or nil\r\n"
    "  UiKit.Show('mu_mail', MainUI.Panel == 'mu_mail')\r\n"
    "  UiKit.Show('mu_signin', MainUI.Panel == 'mu_signin')\r\n"
    "end\r\n"
    "-- The mail: a note to the Guide written in the editor (Return starts a new line); what is in the\r\n"
    "-- mailbox is told by the mail manager's events and counted in the panel's title.\r\n"
    "function MainUI.OnMail() MainUI.ShowPanel('mu_mail') end\r\n"
    "function MainUI.OnMailKeyboard() UiKit.Keyboard('mu_mail_body') end\r\n"
    "function MainUI.OnMailClose()\r\n"
    "  UiKit.HideKeyboard()\r\n"
    "  MainUI.ShowPanel(nil)\r\n"
    "end\r\n"

    "MainUI.MailBox = MainUI.MailBox or { New = 0 }\r\n"
    "UiKit.On('OnMailEvent', 'OnNewMail', function() MainUI.MailBox.New = MainUI.MailBox.New + 1 end)\r\n"
    "UiKit.On('OnMailEvent', 'OnMailList', function(page, count, total)\r\n"
    "  MainUI.MailBox.Page, MainUI.MailBox.Count, MainUI.MailBox.Total = page, count, total\r\n"
    "  UiKit.SetText('mu_mail_title', 'Mail to the Guide (' .. total .. ' in the box)', 16, 'E0B030')\r\n"
    "end)\r\n"
    "-- The sign-in calendar: today's month (the server's clock), the days signed marked. Sign claims\r\n"
    "-- the day's login reward; the server's sign-in marks the day. Goal claims the first target's\r\n"
    "-- reward.\r\n"
    "MainUI.Signed = MainUI.Signed or {}\r\n"
    "function MainUI.Calendar()\r\n"
    "  local w = UiKit.Win('mu_calendar')\r\n"
    "  return w and tolua.cast(w, 'ZGUI::SDate')\r\n"
    "end\r\n"
    "function MainUI.Now()\r\n"
    "  local t = SSvrUnixTimeStamp()\r\n"
    "  return t > 0 and t or SUnixTimeStamp()\r\n"
    "end\r\n"
    "function MainUI.OnSignInPanel()\r\n"
    "  MainUI.ShowPanel('mu_signin')\r\n"
    "  local calendar = MainUI.Calendar()\r\n"
    "  if not calendar or MainUI.Panel ~= 'mu_signin' then return end\r\n"
    "  local size = calendar:getPixelSize()\r\n"
    "  calendar:setProperty('DayImgSize', string.format('w:%d h:%d', math.floor((size.width - 6) / 7),\r\n"
    "    math.floor((size.height - 18) / 6)))\r\n"
    "  calendar:SetCurTime(MainUI.Now())\r\n"
    "  calendar:ClearAllMark()\r\n"
    "  for _, t in ipairs(MainUI.Signed) do calendar:SetMarked(t) end\r\n"
    "  MainUI.RefreshGoal()\r\n"
    "end\r\n"
    "function MainUI.SignedIn(t)\r\n"
    "  MainUI.Signed[#MainUI.Signed + 1] = t\r\n"
    "  local calendar = MainUI.Calendar()\r\n"
    "  if calendar then calendar:SetMarked(t) end\r\n"
    "end\r\n"
    "function MainUI.OnSignIn()\r\n"
    "  local me = SGetLocalPlayer and SGetLocalPlayer()\r\n"
    "  if not me then return end\r\n"
    "  MainUI.SignAsked = (MainUI.SignAsked or 0) + 1\r\n"
    "  me:GetReward():ReqLoginReward()\r\n"
    "end\r\n"
    "UiKit.On('OnPlayerEvent', 'OnSignupSuc', function()\r\n"
    "  local now = MainUI.Now()\r\n"
    "  for _, t in ipairs(MainUI.Signed) do\r\n"
    "    if math.floor(t / 86400) == math.floor(now / 86400) then return end\r\n"
    "  end\r\n"
    "  MainUI.SignedIn(now)\r\n"
    "end)\r\n"
    "function MainUI.RefreshGoal()\r\n"
    "  local me = SGetLocalPlayer and SGetLocalPlayer()\r\n"
    "  local taken = me and me:GetReward():ChkHasRcvedTargetReward(1) == 1\r\n"
    "  UiKit.SetText('mu_signin_goal_text', taken and 'Taken' or 'Goal', 14, 'FFFFFF', 'center')\r\n"
    "end\r\n"
    "function MainUI.OnGoal()\r\n"
    "  local me = SGetLocalPlayer and SGetLocalPlayer()\r\n"
    "  if not me then return end\r\n"
    "  MainUI.GoalAsked = 1\r\n"
    "  me:GetReward():ReqRcvTargetReward(1)\r\n"
    "end\r\n"
    "-- The camera's turning speed: three choices in the settings' list, the chosen one handed to the\r\n"
    "-- application as the pointer's sensitivity.\r\n"
    "MainUI.CameraSpeeds = { { 'Slow', 30 }, { 'Normal', 50 }, { 'Fast', 80 } }\r\n"
    "function MainUI.CameraCombo()\r\n"
    "  local w = UiKit.Win('mu_camera')\r\n"
    "  return w and tolua.cast(w, 'ZGUI::SComboBox')\r\n"
    "end\r\n"
    "function MainUI.SetUpCamera()\r\n"
    "  local combo = MainUI.CameraCombo()\r\n"
    "  if not combo or combo:getItemCount() > 0 then return end\r\n"
    "  for _, s in ipairs(MainUI.CameraSpeeds) do combo:addItem(ZGUI.CreateComboBoxItem(s[1], s[2], nil)) end\r\n"
    "  combo:SetItemSelectStateByID(MainUI.Sensitivity or 50, true)\r\n"
    "end\r\n"
    "function MainUI.OnCameraOpen()\r\n"
    "  local combo = MainUI.CameraCombo()\r\n"
    "  if combo then combo:showDropList() end\r\n"
    "end\r\n"
    "-- The finger lifted on the list: the row it selected becomes the choice.\r\n"
    "function MainUI.OnCameraChosen()\r\n"
    "  local combo = MainUI.CameraCombo()\r\n"
    "  local item = combo and combo:getSelectedItem()\r\n"
    "  if not item then return end\r\n"
    "  local id = item:getID()\r\n"
    "  combo:clearAllSelections()\r\n"
    "  combo:SetItemSelectStateByID(id, true)\r\n"
    "  combo:hideDropList()\r\n"
    "  MainUI.Sensitivity = id\r\n"
    "  GameUI.SUIAppController:Instance():SetMouseSensitivity(id)\r\n"
    "end\r\n"
    "function MainUI.HideLogo() UiKit.Show('slogo_root', false) end\r\n"
    "function MainUI.NotifyDeviceLost() end\r\n"
    "function MainUI.Deactivate() end\r\n"
    "function MainUI:GetViewUpPos()\r\n"
    "  GameUI.SUIAppController:Instance():SetViewUpPos(UiKit.ViewUpPos())\r\n"
    "end\r\n"
    "-- In the game: the login screens go, the account is remembered (never a password).\r\n"
    "UiKit.On('OnLoginEvent', 'LoginDone', function()\r\n"
    "  LoginScreen.Show(false)\r\n"
    "  RoleScreen.Show(false, false)\r\n"
    "  local app = GameUI.SUIAppController:Instance()\r\n"
    "  app:SetStringConfig('LoginInfo', 'Account', LoginScreen.Account or '')\r\n"
    "  app:SetUIntConfig('LoginInfo', 'WhetherFirstPlays', 0)\r\n"    "  local settings = app:GetDisplaySettings(0)\r\n"
    "  app:SetMusicVolumeFactor(settings.nMusicVolume)\r\n"
    "  app:SetSoundVolumeFactor(settings.nSoundVolume)\r\n"
    "  app:SetMainVolume(settings.nMainVolume)\r\n"
    "  app:SaveConfigs()\r\n"
    "end)\r\n"
    "UiKit.On('OnPlayerEvent', 'StopLoad', function() MainUI.Show() end)\r\n"
    "UiKit.On('OnPlayerEvent', 'LifeChged', function() MainUI.RefreshSelf() end)\r\n"
    "UiKit.On('OnPlayerEvent', 'SelfAttrChged', function() MainUI.RefreshSelf() end)\r\n"
    "UiKit.On('OnChatEvent', 'ShowSysMsg', function(text) MainUI.AddChat(text) end)\r\n"
    "UiKit.On('OnChatEvent', 'ShowMsgInChannel', function(name, x, text, channel)\r\n"
    "  MainUI.AddChatMessage(MainUI.Channels[channel] or ('Channel ' .. tostring(channel)), name, text)\r\n"
    "end)\r\n"
    "UiKit.On('OnPlayerEvent', 'RuntimeMessage', function(text) MainUI.AddChat(text) end)\r\n"
    "UiKit.On('OnPlayerEvent', 'MessageToPlayer', function(name, text) MainUI.AddChat(text) end)\r\n"
    "-- Fights: the combat's cooldowns sweep over the skill slots; the result goes to the chat box.\r\n"
    "MainUI.Cooldowns = MainUI.Cooldowns or {}\r\n"
    "function MainUI.SkillSlot(i)\r\n"
    "  local w = UiKit.Win('mu_skill' .. i)\r\n"
    "  return w and tolua.cast(w, 'ZGUI::SGameObject')\r\n"
    "end\r\n"
    "UiKit.On('OnSkillEvent', 'EnterCombat', function()\r\n"
    "  MainUI.InFight = true\r\n"
    "  MainUI.FightResult = nil\r\n"
    "  MainUI.AddChat('A fight begins')\r\n"
    "  MainUI.ShowFoe()\r\n"
    "end)\r\n"
    "UiKit.On('OnSkillEvent', 'AddSkillCD', function(pos, skill, seconds)\r\n"
    "  MainUI.Cooldowns[skill] = seconds\r\n"
    "  local slot = MainUI.SkillSlot(MainUI.LastSkillSlot or 1)\r\n"
    "  if slot and seconds and seconds > 0 then slot:StartCoolDown(seconds) end\r\n"
    "  MainUI.RefreshSkillTips()\r\n"
    "end)\r\n"
    "UiKit.On('OnSkillEvent', 'OnCombatResult', function(result)\r\n"
    "  MainUI.FightResult = result\r\n"
    "  UiKit.Show('mu_target', false)\r\n"
    "  MainUI.AddChat('The fight ended: ' .. tostring(result))\r\n"
    "  -- The fight scene is left: the world and its characters come back.\r\n"
    "  SGetMapSet():GetClientMap():GetCombatMgr():Stop()\r\n"
    "end)\r\n"
    "UiKit.On('OnSkillEvent', 'LeaveCombat', function() MainUI.InFight = false end)\r\n"
    "-- Every fight's rounds are written to the client log, each fighter by its values.\r\n"
    "if SCombatMgr then SCombatMgr:EnableLog(1) end\r\n"
    "-- The fight shows its first foe in the target frame once the fighters stand (the fight's\r\n"
    "-- step is told before they are placed).\r\n"
    "function MainUI.ShowFoe()\r\n"
    "  local combat = SGetMapSet():GetClientMap():GetCombatMgr()\r\n"
    "  local side = combat:GetSelfSide() == 1 and 2 or 1\r\n"
    "  local foe = combat:RestartIter(side)\r\n"
    "  if not foe then return end\r\n"
    "  MainUI.Target = combat:GetCombatUnitName(side, foe:GetMatrixPos())\r\n"
    "  MainUI.Face('Life')\r\n"
    "  UiKit.SetText('mu_target_name', MainUI.Target or '', 16)\r\n"
    "  UiKit.Show('mu_target_invite', false)\r\n"
    "  UiKit.Show('mu_target', true)\r\n"
    "end\r\n"
    "UiKit.On('OnCombatEvent', 'NotifyFightStep', function(step) MainUI.ShowFoe() end)\r\n"
    "-- The target's face: a foe's in the life colour, anyone else's in the mana colour, over the\r\n"
    "-- face's black ground with its gold badge.\r\n"
    "function MainUI.Face(image)\r\n"
    "  local w = UiKit.Win('mu_target_face')\r\n"
    "  local face = w and tolua.cast(w, 'ZGUI::SBlendWindow')\r\n"
    "  if not face then return end\r\n"
    "  if face:IsBlendImagePresent('face') == 0 then\r\n"
    "    face:AddBlendImage('set:ZnvSession image:' .. image, 'face')\r\n"
    "    face:SetBlendImagePosByName(0.15, 0, 0.1, 0, 'face')\r\n"
    "    face:SetBlendImageSizeByName(0.7, 0, 0.6, 0, 'face')\r\n"
    "    face:AddBlendImage('set:ZnvSession image:Gold', 'badge')\r\n"
    "    face:SetBlendImagePosByName(0.55, 0, 0.72, 0, 'badge')\r\n"
    "    face:SetBlendImageSizeByName(0.4, 0, 0.25, 0, 'badge')\r\n"
    "  else\r\n"
    "    face:SetBlendImageByName('face', 'set:ZnvSession image:' .. image)\r\n"
    "  end\r\n"
    "  MainUI.FaceImage = image\r\n"
    "end\r\n"
    "-- A skill slot's tap in a fight is the player's skill choice for the first fighter of its side.\r\n"
    "MainUI.SkillIds = { 1, 1, 1, 1 }\r\n"
    "function MainUI.CastSkill(i)\r\n"
    "  local map = SGetMapSet():GetClientMap()\r\n"
    "  local combat = map and map:GetCombatMgr()\r\n"
    "  -- Outside a fight the slot aims its skill: the next tap on the world casts it there.\r\n"
    "  if not combat or combat:IsNull() ~= 0 then\r\n"
    "    if Ctrl and Ctrl.AimSkill then Ctrl.AimSkill(MainUI.SkillIds[i]) end\r\n"
    "    return\r\n"
    "  end\r\n"
    "  local unit = combat:RestartIter(combat:GetSelfSide())\r\n"
    "  if not unit then return end\r\n"
    "  local id = MainUI.SkillIds[i]\r\n"
    "  MainUI.SkillChosen = id\r\n"
    "  MainUI.ShowFoe()\r\n"
    "  SGetLocalPlayer():GetCombat():ReqUseSkill(unit:GetMatrixPos(), id)\r\n"
    "end\r\n"
    "-- A level or experience gained in the game shows the player's own values.\r\n"
    "-- A level gained sparkles over the self panel: the sample world's effect played at the panel's\r\n"
    "-- middle through the UI effect centre.\r\n"
    "function MainUI.LevelEffect()\r\n"
    "  local w = UiKit.Win('mu_self')\r\n"
    "  if not w then return end\r\n"
    "  local r = w:getUnclippedOuterRect()\r\n"
    "  MainUI.LevelEffectId = GameUI.SUIEffectCenter:Instance():CreateEffect(1, 'sparkle', 0, (r.left + r.right) / 2,\r\n"
    "    (r.top + r.bottom) / 2, 0, 0)\r\n"
    "  MainUI.LevelEffects = (MainUI.LevelEffects or 0) + 1\r\n"
    "end\r\n"
    "-- And a star beside the name plays its frames three times, with the level-up sound.\r\n"
    "function MainUI.LevelStar()\r\n"
    "  local w = UiKit.Win('mu_self_star')\r\n"
    "  local star = w and tolua.cast(w, 'ZGUI::SAnimate')\r\n"
    "  if not star then return end\r\n"
    "  star:setVisible(true)\r\n"
    "  star:Play()\r\n"
    "  MainUI.StarPlays = (MainUI.StarPlays or 0) + 1\r\n"
    "  ZGUI.System:getSingleton():playSound('LevelUp')\r\n"
    "  MainUI.LevelSounds = (MainUI.LevelSounds or 0) + 1\r\n"
    "end\r\n"
    "UiKit.On('OnPlayerEvent', 'LevelUp', function()\r\n"
    "  MainUI.RefreshSelf()\r\n"
    "  MainUI.LevelEffect()\r\n"
    "  MainUI.LevelStar()\r\n"
    "end)\r\n"
    "UiKit.On('OnPlayerEvent', 'ExpChged', function()\r\n"
    "  local me = SGetLocalPlayer and SGetLocalPlayer()\r\n"
    "  if me then MainUI.ExpGained = me:GetExp() end\r\n"
    "  MainUI.RefreshSelf()\r\n"
    "end)\r\n"
    "-- Each entry into the game (the first and every return after a lost link).\r\n"
    "UiKit.On('OnCoreEvent', 'StartGame', function() MainUI.Entries = (MainUI.Entries or 0) + 1 end)\r\n"
    "-- A shop the server opens: the first goods, two at a time.\r\n"
    "UiKit.On('OnPlayerEvent', 'OpenSale', function(shop)\r\n"
    "  if not shop or shop < 1 then return end\r\n"
    "  MainUI.Shop = shop\r\n"
    "  local goods = SGetLocalPlayer():GetBuySell():GetCurShopItemNum(shop)\r\n"
    "  UiKit.SetText('mu_shop_text', tostring(goods) .. ' goods', 12)\r\n"
    "  UiKit.Show('mu_shop', true)\r\n"
    "  local wheel = MainUI.ShopWheel()\r\n"
    "  if wheel then\r\n"
    "    -- The wheel snaps to whole pixels: its five numbers take whole pixels each.\r\n"
    "    wheel:setWidth(0, math.floor(wheel:getPixelSize().width / 5) * 5)\r\n"
    "    wheel:SetCount(9)\r\n"
    "    wheel:SetSelFirst()\r\n"
    "  end\r\n"
    "end)\r\n"
    "-- How many to buy: the number in the middle of the shop's wheel.\r\n"
    "function MainUI.ShopWheel()\r\n"
    "  local w = UiKit.Win('mu_shop_count')\r\n"
    "  return w and tolua.cast(w, 'ZGUI::SLoopScrollWindow')\r\n"
    "end\r\n"
    "function MainUI.OnShopBuy()\r\n"
    "  if not MainUI.Shop then return end\r\n"
    "  local wheel = MainUI.ShopWheel()\r\n"
    "  MainUI.Bought = wheel and wheel:GetCurNum() or 1\r\n"
    "  if MainUI.Bought < 1 then return end\r\n"
    "  SGetLocalPlayer():GetBuySell():ReqBuy(MainUI.Shop, 1, MainUI.Bought)\r\n"
    "  UiKit.Show('mu_shop', false)\r\n"
    "end\r\n"
    "function MainUI.OnShopClose() UiKit.Show('mu_shop', false) end\r\n"
    "UiKit.On('OnItemEvent', 'ItemBought', function() MainUI.RefreshBag() end)\r\n"
    "-- A cut-scene the server orders: the player's movie part plays it to its end and tells the\r\n"
    "-- server. Its film (the video window) is only asked for and put away again.\r\n"
    "function SessionMovie(movie)\r\n"
    "  MainUI.Movie = movie\r\n"
    "  local me = SGetLocalPlayer and SGetLocalPlayer()\r\n"
    "  if not me then return end\r\n"
    "  local w = UiKit.Win('mu_video')\r\n"
    "  local video = w and tolua.cast(w, 'ZGUI::SVideo')\r\n"
    "  if video then\r\n"
    "    MainUI.Video = 'movie' .. movie\r\n"
    "    video:setVisible(true)\r\n"
    "    video:PlayVideo(MainUI.Video)\r\n"
    "    video:StopVideo()\r\n"
    "    video:setVisible(false)\r\n"
    "  end\r\n"
    "  MainUI.MoviePlayed = me:PlayMovie(movie)\r\n"
    "end\r\n"
    "-- What the cut-scene shows while it waits for the player: each role over the bindings.\r\n"
    "function SessionMovieProbe()\r\n"
    "  local m = MovieMgr\r\n"
    "  local p = { Frame = m:GetCurFrame(), End = m:GetEndFrame(), Id = m:GetCurProcessMovieId(), Roles = {} }\r\n"
    "  for _, name in ipairs({ 'Wide', 'Near', 'Director', 'Hero', 'Guide', 'Spark', 'Music', 'Subtitle', 'Card', 'Pace', 'GlobalScript' }) do\r\n"
    "    p.Roles[name] = m:FindRole(name) ~= nil\r\n"
    "  end\r\n"
    "  p.Entities = {}\r\n"
    "  m:RestartIterEntityRole()\r\n"
    "  local role = m:NextIterEntityRole()\r\n"
    "  while role do\r\n"
    "    local pos = role:GetPos()\r\n"
    "    p.Entities[#p.Entities + 1] = { Kind = role:GetRtType(), X = pos.x, Y = pos.y, Npc = role:GetNpc() ~= nil }\r\n"
    "    role = m:NextIterEntityRole()\r\n"
    "  end\r\n"
    "  local guide = m:FindNpcRole('Guide')\r\n"
    "  p.Guide = guide and guide:GetName()\r\n"
    "  p.Spark = m:FindNodeRole('Spark') ~= nil\r\n"
    "  MainUI.MovieProbe = p\r\n"
    "  return true\r\n"
    "end\r\n"
    "-- The cut-scene's subtitle under the scene.\r\n"
    "UiKit.On('OnPlayerEvent', 'SceneSetText', function(text)\r\n"
    "  MainUI.Subtitle = text\r\n"
    "  UiKit.SetText('mu_subtitle', text, 14, 'FFFFFF', 'center')\r\n"
    "  UiKit.Show('mu_subtitle', true)\r\n"
    "end)\r\n"
    "UiKit.On('OnPlayerEvent', 'SceneClear', function() UiKit.Show('mu_subtitle', false) end)\r\n"
    "UiKit.On('OnPlayerEvent', 'EndMovie', function(flag, movie) MainUI.MovieEnded = movie end)\r\n"
    "-- A movie dialogue's lines in the dialogue panel; its first answer goes on with the dialogue.\r\n"
    "UiKit.On('OnPlayerEvent', 'OnShowNpcDlg', function(npc, text)\r\n"
    "  MainUI.MovieLines = MainUI.MovieLines or {}\r\n"
    "  MainUI.MovieLines[#MainUI.MovieLines + 1] = { Npc = npc, Text = text }\r\n"
    "  MainUI.ShowDialog(nil, text)\r\n"
    "  MainUI.Dialog.Movie = true\r\n"
    "end)\r\n"
    "UiKit.On('OnPlayerEvent', 'OnNpcDlgStop', function()\r\n"
    "  if MainUI.Dialog and MainUI.Dialog.Movie then UiKit.Show('mu_dialog', false) end\r\n"
    "end)\r\n"
    "-- The answer to the question the film waits on lets it play on; once the film ended the next\r\n"
    "-- answer ends the dialogue (while the film plays, that would cut it short).\r\n"
    "function MainUI.OnMovieAnswer()\r\n"
    "  local m = MovieMgr\r\n"
    "  if m:IsInputWaiting() == 1 then\r\n"
    "    MainUI.MovieAnswered = (MainUI.MovieAnswered or 0) + 1\r\n"
    "    MovieDialogMgr:GotoNextMovieDialog()\r\n"
    "    m:OnUserInput()\r\n"
    "  elseif m:IsProcess() == 0 then\r\n"
    "    MovieDialogMgr:GotoNextMovieDialog()\r\n"
    "  end\r\n"
    "end\r\n"
    "function SessionMovieDialogEnd() MainUI.MovieDialogEnded = true end\r\n"
    "-- A character tapped in the world: its name in the target frame.\r\n"
    "MainUI.Tapped = MainUI.Tapped or {}\r\n"
    "-- The world's touch routing is the game's (its Ctrl script); the interface only adds to it.\r\n"
    "Ctrl = Ctrl or {}\r\n"
    "function Ctrl.OnTarget(npc)\r\n"
    "  local name = npc:GetName()\r\n"
    "  MainUI.Tapped[#MainUI.Tapped + 1] = name\r\n"
    "  MainUI.Target = name\r\n"
    "  MainUI.TargetId = npc:GetID()\r\n"
    "  -- The tapped character's standing moves on half a second, blended.\r\n"
    "  local rp = npc:GetRepresent()\r\n"
    "  if rp:IsAniPlaying(0) then\r\n"
    "    rp:SeekActionByFrame(0, 10, 0, 1)\r\n"
    "    MainUI.Seeked = name\r\n"
    "  end\r\n"
    "  MainUI.Face(MainUI.InFight and 'Life' or 'Mana')\r\n"
    "  UiKit.SetText('mu_target_name', name, 16)\r\n"
    "  MainUI.RefreshInvite()\r\n"
    "  UiKit.Show('mu_target', true)\r\n"
    "end\r\n"
    "-- The target's menu: a character that invited the role into its team (the server's script call\r\n"
    "-- 3: kind and the inviter's id) is answered with a tap on Invite, through the player's\r\n"
    "-- invitation part. The team the server forms comes back through the team manager's events;\r\n"
    "-- the role's team id is the player's.\r\n"
    "MainUI.Team = MainUI.Team or { Members = 0, Joins = 0, With = {}, Invites = {} }\r\n"
    "function SessionInvite(kind, from)\r\n"
    "  MainUI.Team.Invites[from] = kind\r\n"
    "  MainUI.RefreshInvite()\r\n"
    "end\r\n"
    "function MainUI.RefreshInvite()\r\n"
    "  local teamed = MainUI.Target and MainUI.Team.With[MainUI.Target]\r\n"
    "  UiKit.SetText('mu_target_invite_text', teamed and 'Team' or 'Invite', 13, 'FFFFFF', 'center')\r\n"
    "  UiKit.Show('mu_target_invite', not MainUI.InFight)\r\n"
    "end\r\n"
    "function MainUI.OnInvite()\r\n"
    "  if not MainUI.Target or MainUI.InFight or MainUI.Team.With[MainUI.Target] then return end\r\n"
    "  local kind = MainUI.TargetId and MainUI.Team.Invites[MainUI.TargetId]\r\n"
    "  if not kind then return end\r\n"
    "  MainUI.Invited = MainUI.Target\r\n"
    "  MainUI.Team.Invites[MainUI.TargetId] = nil\r\n"
    "  SGetLocalPlayer():GetComInviter():ReqRespons(kind, MainUI.TargetId, 1)\r\n"
    "end\r\n"
    "UiKit.On('OnTeamEvent', 'OnAddMember', function(member)\r\n"
    "  MainUI.Team.Members = MainUI.Team.Members + 1\r\n"
    "end)\r\n"
    "UiKit.On('OnTeamEvent', 'OnJoin', function(teamId)\r\n"
    "  MainUI.Team.Id = teamId\r\n"
    "  MainUI.Team.Joins = MainUI.Team.Joins + 1\r\n"
    "  if MainUI.Invited then MainUI.Team.With[MainUI.Invited] = true end\r\n"
    "  MainUI.RefreshInvite()\r\n"
    "end)\r\n"
    "-- Where the role stood when the world first showed, and how far it has walked from there (noted\r\n"
    "-- whenever a finger lifts).\r\n"
    "function MainUI.NoteWalk()\r\n"
    "  local me = SGetLocalPlayer and SGetLocalPlayer()\r\n"
    "  local npc = me and me:GetNpc()\r\n"
    "  if not npc or not MainUI.Shown then return end\r\n"
    "  local p = npc:GetPos()\r\n"
    "  MainUI.Start = MainUI.Start or { x = p.x, y = p.y }\r\n"
    "  local d = math.floor(math.sqrt((p.x - MainUI.Start.x) ^ 2 + (p.y - MainUI.Start.y) ^ 2))\r\n"
    "  MainUI.Walked = math.max(MainUI.Walked or 0, d)\r\n"
    "  MainUI.AddTrail(p)\r\n"
    "end\r\n"
    "-- The role's way on the map: a place noted once it lies 20 units from the last one, drawn at\r\n"
    "-- one pixel for 12 units around the map's middle, where the role entered.\r\n"
    "MainUI.Trail = MainUI.Trail or {}\r\n"
    "function MainUI.AddTrail(p)\r\n"
    "  local last = MainUI.Trail[#MainUI.Trail]\r\n"
    "  if last and (p.x - last.x) ^ 2 + (p.y - last.y) ^ 2 < 400 then return end\r\n"
    "  MainUI.Trail[#MainUI.Trail + 1] = { x = p.x, y = p.y }\r\n"
    "  local w = UiKit.Win('mu_map_path')\r\n"
    "  local path = w and tolua.cast(w, 'ZGUI::SPathWindow')\r\n"
    "  if not path then return end\r\n"
    "  local x, y = (p.x - MainUI.Start.x) / 12 - 2, (p.y - MainUI.Start.y) / 12 - 2\r\n"
    "  path:AddPoint(ZGUI.UVector2:new_local(ZGUI.UDim:new_local(0.5, x), ZGUI.UDim:new_local(0.5, y)))\r\n"
    "end\r\n"
    "-- Where the role stands, told to the server at every step it asks to hear of: a shared world\r\n"
    "-- shows the role to the other players there.\r\n"
    "UiKit.On('OnPlayerEvent', 'Step', function()\r\n"
    "  local me = SGetLocalPlayer and SGetLocalPlayer()\r\n"
    "  local npc = me and me:GetNpc()\r\n"
    "  if not npc then return end\r\n"
    "  local p = npc:GetPos()\r\n"
    "  SCallSvr('ReqMove', npc:GetID(), p.x, p.y, npc:GetDir())\r\n"
    "end)\r\n"
    "-- The characters the map announces, by name: where each came first, where it came last (back\r\n"
    "-- into view) and where it stood when it left.\r\n"
    "MainUI.Players = MainUI.Players or {}\r\n"
    "UiKit.On('OnMapEvent', 'OnPlayerAdded', function(npc)\r\n"
    "  local p = npc:GetPos()\r\n"
    "  local seen = MainUI.Players[npc:GetName()] or {}\r\n"
    "  seen.first = seen.first or { x = p.x, y = p.y }\r\n"
    "  seen.came = { x = p.x, y = p.y }\r\n"
    "  MainUI.Players[npc:GetName()] = seen\r\n"
    "end)\r\n"
    "UiKit.On('OnMapEvent', 'OnPlayerLeft', function(npc)\r\n"
    "  local p = npc:GetPos()\r\n"
    "  local seen = MainUI.Players[npc:GetName()] or {}\r\n"
    "  seen.left = { x = p.x, y = p.y }\r\n"
    "  MainUI.Players[npc:GetName()] = seen\r\n"
    "end)\r\n"
    "-- How another player's character moved while it was watched, a look at each frame: the runs it\r\n"
    "-- began, so that one unbroken walk seen without a stop counts one.\r\n"
    "MainUI.Watched = MainUI.Watched or {}\r\n"
    "function MainUI.WatchRun(name)\r\n"
    "  local n = NpcSet:FindNpcByName(name)\r\n"
    "  local w = MainUI.Watched[name] or { runs = 0, running = false }\r\n"
    "  MainUI.Watched[name] = w\r\n"
    "  local running = n ~= nil and n:GetDoing() == 2\r\n"
    "  if running and not w.running then w.runs = w.runs + 1 end\r\n"
    "  w.running = running\r\n"
    "  return true\r\n"
    "end\r\n"
    "-- Whether a line of that speaker is stored.\r\n"
    "function MainUI.HeardFrom(name)\r\n"
    "  for _, line in ipairs(MainUI.ChatLines) do\r\n"
    "    if line:sub(1, #name + 2) == name .. ': ' then return true end\r\n"
    "  end\r\n"
    "  return false\r\n"
    "end\r\n"
    "UiKit.On('OnPlayerEvent', 'BeginAutoRun', function()\r\n"
    "  if not MainUI.AutoPath then return end\r\n"
    "  MainUI.AutoPath.Legs = MainUI.AutoPath.Legs + 1\r\n"
    "  MainUI.NoteWalk()\r\n"
    "end)\r\n"
    "UiKit.On('OnPlayerEvent', 'EndAutoRun', function()\r\n"
    "  if not MainUI.AutoPath then return end\r\n"
    "  MainUI.AutoPath.Done = true\r\n"
    "  MainUI.NoteWalk()\r\n"
    "end)\r\n"
    "local pressed, lifted = Ctrl.TouchDown, Ctrl.TouchClick\r\n"
    "function Ctrl.TouchDown(x, y, id)\r\n"
    "  MainUI.NoteWalk()\r\n"
    "  if pressed then pressed(x, y, id) end\r\n"
    "end\r\n"
    "function Ctrl.TouchClick(x, y, id, handled)\r\n"
    "  if lifted then lifted(x, y, id, handled) end\r\n"
    "  MainUI.NoteWalk()\r\n"
    "end\r\n";

// The voice memo button over the application's voice kit: its results come back as the kit's
// script events (OnRecordEvent).
const char* const kVoiceMemo =
    "-- A voice memo: a tap records from the microphone, a tap stops; the kit sends the clip to the\r\n"
    "-- voice service at once. Once the service holds it the device's copy goes, and a tap plays it\r\n"
    "-- back from the service.\r\n"
    "VoiceMemo = { State = 'idle', Kind = 2 }\r\n"
    "function VoiceMemo.Show(text) UiKit.SetText('mu_voice_text', text, 13, 'FFFFFF', 'center') end\r\n"
    "function VoiceMemo.OnTap()\r\n"
    "  local app = GameUI.SUIAppController:Instance()\r\n"
    "  if VoiceMemo.State == 'idle' then\r\n"
    "    if not VoiceMemo.Ready then\r\n"
    "      -- No address of its own: the kit's configured voice service.\r\n"
    "      local me = SGetLocalPlayer() and SGetLocalPlayer():GetNpc()\r\n"
    "      app:InitVoice('znv', me and tostring(me:GetName()) or 'player', '')\r\n"
    "      VoiceMemo.Ready = true\r\n"
    "    end\r\n"
    "    VoiceMemo.State = 'recording'\r\n"
    "    VoiceMemo.Show('Stop')\r\n"
    "    app:StartRecord(VoiceMemo.Kind)\r\n"
    "  elseif VoiceMemo.State == 'recording' then\r\n"
    "    VoiceMemo.State = 'sending'\r\n"
    "    VoiceMemo.Show('...')\r\n"
    "    app:StopRecord()\r\n"
    "  elseif VoiceMemo.State == 'sent' then\r\n"
    "    VoiceMemo.State = 'playing'\r\n"
    "    app:StartPlay(VoiceMemo.Kind, VoiceMemo.Id)\r\n"
    "  end\r\n"
    "end\r\n"
    "OnRecordEvent = OnRecordEvent or {}\r\n"
    "-- code 2: recorded (number: its seconds); 1: the service took it; 0: not sent; 3: no recording.\r\n"
    "function OnRecordEvent.RecFinish(id, code, number)\r\n"
    "  if code == 2 then\r\n"
    "    VoiceMemo.Id = id\r\n"
    "    VoiceMemo.Recorded = id\r\n"
    "  elseif code == 1 and id == VoiceMemo.Id then\r\n"
    "    VoiceMemo.Sent = id\r\n"
    "    GameUI.SUIAppController:Instance():ClearRecord(VoiceMemo.Kind, id)\r\n"
    "    VoiceMemo.State = 'sent'\r\n"
    "    VoiceMemo.Show('Play')\r\n"
    "  else\r\n"
    "    VoiceMemo.Failed = code\r\n"
    "    VoiceMemo.State = 'idle'\r\n"
    "    VoiceMemo.Show('Mic')\r\n"
    "  end\r\n"
    "end\r\n"
    "function OnRecordEvent.PlayFinish(id)\r\n"
    "  VoiceMemo.Played = id\r\n"
    "  VoiceMemo.State = 'sent'\r\n"
    "end\r\n";

// The UI main script: the helpers, the screens, then the login screen shown.
const char* const kSessionMain =
    "-- The screens a player meets, loaded once the UI is up; the login screen shows first.\r\n"
    "if ZGUI and ZGUI.WindowManager then\r\n"
    "  dofile('./scripts/ui/ui_kit.lua')\r\n"
    "  dofile('./scripts/ui/login_screen.lua')\r\n"
    "  dofile('./scripts/ui/role_screen.lua')\r\n"
    "  dofile('./scripts/ui/main_ui.lua')\r\n"
    "  dofile('./scripts/ui/voice_memo.lua')\r\n"
    "  dofile('./scripts/ui/head_info.lua')\r\n"
    "  dofile('./scripts/ui/help_page.lua')\r\n"
    "  -- Windows with tooltip text show it in the game's tooltip while a finger rests on them.\r\n"
    "  ZGUI.System:getSingleton():setDefaultTooltip('ZnvS/Tooltip')\r\n"
    "  UiKit.LoadScreen('main_ui.layout')\r\n"
    "  UiKit.LoadScreen('role_screen.layout')\r\n"
    "  UiKit.LoadScreen('login_screen.layout')\r\n"
    "  MainUI.Hide()\r\n"
    "  RoleScreen.Show(false, false)\r\n"
    "  LoginScreen.Show(true)\r\n"
    "  LoginScreen.Refresh()\r\n"
    "end\r\n";

bool WriteSessionTexture(const std::string& root)
{
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd) || chdir(root.c_str()) != 0) return false;
    const bool ok = znvcontent::SaveAndRelease(znvcontent::MakePaintedTexture(kSessionTexture, 16, [](uint32_t x, uint32_t y) {
        return (kCells[(y / 4) * 4 + x / 4].rgb << 8) | 0xFFu;
    }));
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
           Mapping("ZnvS/Chat", "DefaultWindow", "Theme/Default", "ZnvS/Chat") +
           Mapping("ZnvS/Task", "DefaultWindow", "Theme/Default", "ZnvS/Task") +
           Mapping("ZnvS/Target", "DefaultWindow", "Theme/Default", "ZnvS/Target") +
           Mapping("ZnvS/LifeBar", "ZGUI/SProgressBar", "Theme/ProgressBar", "ZnvS/LifeBar") +
           Mapping("ZnvS/Slot", "ZGUI/GameObject", "Theme/GameObject", "ZnvS/Slot") +
           Mapping("ZnvS/Scrollbar", "ZGUI/Scrollbar", "Theme/Scrollbar", "ZnvS/Scrollbar") +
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
           SolidLook("ZnvS/Task", "Task") + SolidLook("ZnvS/Target", "Target") +
           BarLook("ZnvS/LifeBar", "Black", "Life") + kSlotLook + ScrollbarLook() + TooltipLook() + SettingsLooks() + ExpBarLook() + TableLook() +
           CalendarLook() + MailEditorLook() + ComboLooks() + CommonPanelLook() + WheelLook() + TreeLook();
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
    // The buttons' tap sound, by the name their "ClickedSound" gives, and the level-up sound.
    ok = write(root, "./ui/sounds/znv_session.sounds",
               "<?xml version=\"1.0\" ?>\r\n<SoundEffect>\r\n  <Effect Name=\"Tap\" FileName=\"audio/tap.ogg\"/>\r\n"
               "  <Effect Name=\"LevelUp\" FileName=\"audio/levelup.ogg\"/>\r\n</SoundEffect>\r\n") &&
         ok;
    const SScreen login = LoginScreenLayout(), roles = RoleScreenLayout(), game = MainUiLayout();
    ok = write(root, "./ui/layouts/login_screen.layout", login.xml) && ok;
    ok = write(root, "./ui/layouts/role_screen.layout", roles.xml) && ok;
    ok = write(root, "./ui/layouts/main_ui.layout", game.xml) && ok;
    ok = write(root, "./scripts/ui/ui_kit.lua",
               std::string(kUiCommon) + "-- The labels' first texts, by screen.\r\n" + login.texts + roles.texts + game.texts) &&
         ok;
    ok = write(root, "./scripts/ui/login_screen.lua", kLoginScreen) && ok;
    ok = write(root, "./scripts/ui/role_screen.lua", kRoleScreen) && ok;
    // The travellers' places on the two maps, as the sample world puts them.
    std::string mainUi = kMainUi;
    using W = znvcontent::SampleWorld;
    for (const auto& cell : {std::make_pair("%GLADE_X%", W::kGladeArriveX), std::make_pair("%GLADE_Y%", W::kGladeArriveY),
                             std::make_pair("%MEADOW_X%", W::kStartX), std::make_pair("%MEADOW_Y%", W::kStartY)}) {
        const size_t at = mainUi.find(cell.first);
        if (at != std::string::npos) mainUi.replace(at, std::strlen(cell.first), std::to_string(cell.second));
    }
    ok = write(root, "./scripts/ui/main_ui.lua", mainUi) && ok;
    ok = write(root, "./scripts/ui/voice_memo.lua", kVoiceMemo) && ok;
    ok = write(root, "./scripts/ui/znv_session.lua", kSessionMain) && ok;
    ok = WriteSessionTexture(root) && ok;
    ok = SWriteSampleHeadUi(root, write) && ok;
    ok = SWriteSampleHelpUi(root, write) && ok;
    return ok;
}
