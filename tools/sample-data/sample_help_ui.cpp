// The help page of the sample UI, built of the toolkit's own widgets and looks: a frame window
// with its title bar, a menu bar and its popup, a tab control whose pages hold check boxes, radio
// buttons, a spinner, static texts (one in the pixmap font), a multi-line edit box with a combo box
// of its kind, an item list box, a scrollable pane and a progress bar. Its layout is a window table
// the toolkit writes.
#include <string>
#include <utility>
#include <vector>

#include "tools/sample-data/sample_lua.h"
#include "tools/sample-data/sample_data.h"
#include "tools/sample-data/sample_layouts.h"

namespace {

const char* const kFullArea =
    "<Area><Dim type=\"LeftEdge\"><AbsoluteDim value=\"0\"/></Dim><Dim type=\"TopEdge\"><AbsoluteDim value=\"0\"/></Dim>"
    "<Dim type=\"Width\"><UnifiedDim scale=\"1\" type=\"Width\"/></Dim>"
    "<Dim type=\"Height\"><UnifiedDim scale=\"1\" type=\"Height\"/></Dim></Area>";

// An area at (x, y) from the window's left and top; a width or height of 0 or below is that much
// less than the window's.
std::string Area(int x, int y, int w, int h)
{
    auto dim = [](const char* type, int v, const char* whole) {
        if (v > 0 || !whole)
            return std::string("<Dim type=\"") + type + "\"><AbsoluteDim value=\"" + std::to_string(v) + "\"/></Dim>";
        return std::string("<Dim type=\"") + type + "\"><UnifiedDim scale=\"1\" offset=\"" + std::to_string(v) +
               "\" type=\"" + whole + "\"/></Dim>";
    };
    return "<Area>" + dim("LeftEdge", x, nullptr) + dim("TopEdge", y, nullptr) + dim("Width", w, "Width") +
           dim("Height", h, "Height") + "</Area>";
}

std::string Section(const std::string& name, const char* image, bool withText)
{
    std::string xml = "    <ImagerySection name=\"" + name + "\">";
    if (image)
        xml += std::string("<ImageryComponent>") + kFullArea + "<Image imageset=\"ZnvSession\" image=\"" + image +
               "\"/><HorzFormat type=\"Stretched\"/><VertFormat type=\"Stretched\"/></ImageryComponent>";
    if (withText)
        xml += "<TextComponent>" + Area(8, 0, -16, 0) +
               "<VertFormat type=\"CentreAligned\"/><HorzFormat type=\"LeftAligned\"/></TextComponent>";
    return xml + "</ImagerySection>\r\n";
}

std::string State(const std::string& state, const std::string& section)
{
    return "    <StateImagery name=\"" + state + "\"><Layer>" +
           (section.empty() ? std::string() : "<Section section=\"" + section + "\"/>") + "</Layer></StateImagery>\r\n";
}

std::string Child(const char* type, const char* suffix, const char* look, const char* renderer, const std::string& area,
                  bool nonClient = false, const char* flag = nullptr)
{
    return std::string("    <Child type=\"") + type + "\" nameSuffix=\"" + suffix + "\" look=\"" + look +
           "\" renderer=\"" + renderer + "\">" + area +
           (nonClient ? "<Property name=\"NonClient\" value=\"True\"/>" : "") +
           (flag ? std::string("<Property name=\"") + flag + "\" value=\"True\"/>" : std::string()) + "</Child>\r\n";
}

// Buttons in the button colour with their text; a chosen toggle in the selection colour.
std::string ButtonLooks()
{
    std::string button = "  <WidgetLook name=\"ZnvH/Button\">\r\n" + Section("main", "Button", true);
    for (const char* s : {"Normal", "Hover", "Pushed", "PushedOff", "Disabled"}) button += State(s, "main");
    button += "  </WidgetLook>\r\n";
    std::string toggle = "  <WidgetLook name=\"ZnvH/Toggle\">\r\n" + Section("off", "Frame", true) +
                         Section("on", "Select", true);
    for (const char* s : {"Normal", "Hover", "Pushed", "PushedOff", "Disabled"}) {
        toggle += State(s, "off");
        toggle += State(std::string("Selected") + s, "on");
    }
    return button + toggle + "  </WidgetLook>\r\n";
}

// The frame: its panel, a title bar in the frame colour with the title, the close button right of
// the bar (not under it, so a tap on it reaches it); the content windows place themselves below
// the title.
std::string FrameLooks()
{
    std::string frame = "  <WidgetLook name=\"ZnvH/Frame\">\r\n    <NamedArea name=\"ClientWithTitleWithFrame\">" +
                        std::string(kFullArea) + "</NamedArea>\r\n" + Section("main", "Panel", false);
    for (const char* s : {"ActiveWithTitleWithFrame", "InactiveWithTitleWithFrame", "DisabledWithTitleWithFrame"})
        frame += State(s, "main");
    // The title bar's own renderer draws nothing: the plain one draws its look, and with it the
    // frame's text that the bar follows.
    frame += Child("ZGUI/Titlebar", "__auto_titlebar__", "ZnvH/Titlebar", "Theme/Default", Area(0, 0, -48, 40)) +
             Child("ZGUI/PushButton", "__auto_closebutton__", "ZnvH/Button", "Theme/SystemButton",
                   "<Area><Dim type=\"LeftEdge\"><UnifiedDim scale=\"1\" offset=\"-40\" type=\"Width\"/></Dim>"
                   "<Dim type=\"TopEdge\"><AbsoluteDim value=\"4\"/></Dim><Dim type=\"Width\"><AbsoluteDim value=\"32\"/>"
                   "</Dim><Dim type=\"Height\"><AbsoluteDim value=\"32\"/></Dim></Area>") +
             "  </WidgetLook>\r\n";
    std::string title = "  <WidgetLook name=\"ZnvH/Titlebar\">\r\n" + Section("main", "Frame", true);
    for (const char* s : {"Enabled", "Disabled"}) title += State(s, "main");
    return frame + title + "  </WidgetLook>\r\n";
}

// Scroll bars in the slot colour with a light thumb, dragged along the bar, and buttons at their ends.
std::string ScrollLooks()
{
    std::string bar = "  <WidgetLook name=\"ZnvH/VScroll\">\r\n    <NamedArea name=\"ThumbTrackArea\">" +
                      Area(0, 20, 0, -40) + "</NamedArea>\r\n" +
                      "    <Property name=\"VerticalScrollbar\" value=\"True\"/>\r\n" + Section("main", "Slot", false) +
                      State("Enabled", "main") + State("Disabled", "main") +
                      Child("ZGUI/Thumb", "__auto_thumb__", "ZnvH/Light", "Theme/Button", Area(0, 20, 0, 20), false,
                            "VertFree") +
                      Child("ZGUI/PushButton", "__auto_incbtn__", "ZnvH/Button", "Theme/Button",
                            "<Area><Dim type=\"LeftEdge\"><AbsoluteDim value=\"0\"/></Dim><Dim type=\"TopEdge\">"
                            "<UnifiedDim scale=\"1\" offset=\"-20\" type=\"Height\"/></Dim><Dim type=\"Width\">"
                            "<UnifiedDim scale=\"1\" type=\"Width\"/></Dim><Dim type=\"Height\"><AbsoluteDim value=\"20\"/>"
                            "</Dim></Area>") +
                      Child("ZGUI/PushButton", "__auto_decbtn__", "ZnvH/Button", "Theme/Button", Area(0, 0, 0, 20)) +
                      "  </WidgetLook>\r\n";
    std::string light = "  <WidgetLook name=\"ZnvH/Light\">\r\n" + Section("main", "Light", false);
    for (const char* s : {"Normal", "Hover", "Pushed", "PushedOff", "Disabled"}) light += State(s, "main");
    return bar + light + "  </WidgetLook>\r\n";
}

// A bar of a window whose inner rect leaves the bars out (the scrollable pane's) is non-client:
// clipped by that inner rect, it would never show.
std::string VScrollChild(const char* type, const char* suffix, bool nonClient = false)
{
    return Child(type, suffix, "ZnvH/VScroll", "Theme/Scrollbar",
                 "<Area><Dim type=\"LeftEdge\"><UnifiedDim scale=\"1\" offset=\"-20\" type=\"Width\"/></Dim>"
                 "<Dim type=\"TopEdge\"><AbsoluteDim value=\"0\"/></Dim><Dim type=\"Width\"><AbsoluteDim value=\"20\"/>"
                 "</Dim><Dim type=\"Height\"><UnifiedDim scale=\"1\" type=\"Height\"/></Dim></Area>",
                 nonClient);
}

// A horizontal bar that never shows (the page's texts wrap).
std::string HScrollChild(const char* suffix, bool nonClient = false)
{
    return Child("ZGUI/Scrollbar", suffix, "ZnvH/VScroll", "Theme/Scrollbar",
                 "<Area><Dim type=\"LeftEdge\"><AbsoluteDim value=\"0\"/></Dim><Dim type=\"TopEdge\">"
                 "<UnifiedDim scale=\"1\" offset=\"-1\" type=\"Height\"/></Dim><Dim type=\"Width\">"
                 "<UnifiedDim scale=\"1\" offset=\"-20\" type=\"Width\"/></Dim><Dim type=\"Height\"><AbsoluteDim value=\"1\"/>"
                 "</Dim></Area>",
                 nonClient);
}

// The lists, the menus, the tabs, the spinner, the text boxes and the pane.
std::string ContentLooks()
{
    std::string xml = "  <WidgetLook name=\"ZnvH/List\">\r\n    <NamedArea name=\"ItemRenderArea\">" + Area(0, 0, -20, 0) +
                      "</NamedArea>\r\n    <NamedArea name=\"ItemRenderingArea\">" + Area(0, 0, -20, 0) +
                      "</NamedArea>\r\n" + Section("main", "Field", false) + State("Enabled", "main") +
                      State("Disabled", "main") + VScrollChild("ZGUI/Scrollbar", "__auto_vscrollbar__") +
                      HScrollChild("__auto_hscrollbar__") + "  </WidgetLook>\r\n";
    xml += "  <WidgetLook name=\"ZnvH/Entry\">\r\n    <NamedArea name=\"ContentSize\">" + Area(0, 0, 200, 36) +
           "</NamedArea>\r\n" + Section("off", nullptr, true) + Section("on", "Select", true) + State("Enabled", "off") +
           State("Disabled", "off") + State("SelectedEnabled", "on") + State("SelectedDisabled", "on") +
           "  </WidgetLook>\r\n";
    xml += "  <WidgetLook name=\"ZnvH/Menubar\">\r\n    <NamedArea name=\"ItemRenderArea\">" + std::string(kFullArea) +
           "</NamedArea>\r\n" + Section("main", "Frame", false) + State("Enabled", "main") + State("Disabled", "main") +
           "  </WidgetLook>\r\n";
    xml += "  <WidgetLook name=\"ZnvH/Popup\">\r\n    <NamedArea name=\"ItemRenderArea\">" + std::string(kFullArea) +
           "</NamedArea>\r\n" + Section("main", "Slot", false) + State("Enabled", "main") + State("Disabled", "main") +
           "  </WidgetLook>\r\n";
    xml += "  <WidgetLook name=\"ZnvH/MenuItem\">\r\n    <NamedArea name=\"ContentSize\">" + Area(0, 0, 120, 36) +
           "</NamedArea>\r\n" + Section("main", nullptr, true) + Section("hover", "Select", true) +
           State("EnabledNormal", "main") + State("EnabledHover", "hover") + State("EnabledPushed", "hover") +
           State("EnabledPopupOpen", "hover") + State("DisabledNormal", "main") + State("DisabledHover", "main") +
           State("DisabledPushed", "main") + State("DisabledPopupOpen", "main") + "  </WidgetLook>\r\n";
    xml += "  <WidgetLook name=\"ZnvH/Tabs\">\r\n    <Property name=\"TabButtonType\" value=\"ZnvH/TabButton\"/>\r\n" +
           Child("DefaultWindow", "__auto_TabPane__", "ZnvH/Plain", "Theme/Default", Area(0, 40, 0, -40)) +
           Child("DefaultWindow", "__auto_TabPane__Buttons", "ZnvH/Plain", "Theme/Default", Area(0, 0, 0, 40)) +
           "  </WidgetLook>\r\n";
    // A tab's face draws its caption: the look gives only its colour, the chosen one in the selection
    // colour, each a little narrower than its button so that neighbours stay apart.
    xml += "  <WidgetLook name=\"ZnvH/Tab\">\r\n    <ImagerySection name=\"off\"><ImageryComponent>" + Area(0, 0, -3, 0) +
           "<Image imageset=\"ZnvSession\" image=\"Frame\"/><HorzFormat type=\"Stretched\"/><VertFormat "
           "type=\"Stretched\"/></ImageryComponent></ImagerySection>\r\n    <ImagerySection name=\"on\"><ImageryComponent>" +
           Area(0, 0, -3, 0) +
           "<Image imageset=\"ZnvSession\" image=\"Select\"/><HorzFormat type=\"Stretched\"/><VertFormat "
           "type=\"Stretched\"/></ImageryComponent></ImagerySection>\r\n" +
           State("Normal", "off") + State("Selected", "on") + "  </WidgetLook>\r\n";
    // The page's tooltip: its renderer draws the text over the look's panel.
    xml += "  <WidgetLook name=\"ZnvH/Tip\">\r\n" + Section("main", "Select", false) + State("Enabled", "main") +
           State("Disabled", "main") + "  </WidgetLook>\r\n";
    xml += "  <WidgetLook name=\"ZnvH/Plain\">\r\n" + State("Enabled", "") + State("Disabled", "") + "  </WidgetLook>\r\n";
    xml += "  <WidgetLook name=\"ZnvH/Spin\">\r\n" + State("Enabled", "") + State("Disabled", "") +
           Child("ZGUI/Editbox", "__auto_editbox__", "ZnvH/Edit", "Theme/Editbox", Area(0, 0, -40, 0)) +
           Child("ZGUI/PushButton", "__auto_incbtn__", "ZnvH/Button", "Theme/Button",
                 "<Area><Dim type=\"LeftEdge\"><UnifiedDim scale=\"1\" offset=\"-40\" type=\"Width\"/></Dim>"
                 "<Dim type=\"TopEdge\"><AbsoluteDim value=\"0\"/></Dim><Dim type=\"Width\"><AbsoluteDim value=\"40\"/>"
                 "</Dim><Dim type=\"Height\"><UnifiedDim scale=\"0.5\" type=\"Height\"/></Dim></Area>") +
           Child("ZGUI/PushButton", "__auto_decbtn__", "ZnvH/Button", "Theme/Button",
                 "<Area><Dim type=\"LeftEdge\"><UnifiedDim scale=\"1\" offset=\"-40\" type=\"Width\"/></Dim>"
                 "<Dim type=\"TopEdge\"><UnifiedDim scale=\"0.5\" offset=\"1\" type=\"Height\"/></Dim><Dim type=\"Width\">"
                 "<AbsoluteDim value=\"40\"/></Dim><Dim type=\"Height\"><UnifiedDim scale=\"0.5\" offset=\"-1\" "
                 "type=\"Height\"/></Dim></Area>") +
           "  </WidgetLook>\r\n";
    // The spinner's figure light on its dark field, as the notes' text is.
    xml += "  <WidgetLook name=\"ZnvH/Edit\">\r\n    <PropertyDefinition name=\"NormalTextColour\" "
           "initialValue=\"FFE8E8E8\" propertyType=\"colour\" redrawOnWrite=\"true\"/>\r\n"
           "    <NamedArea name=\"EditTextArea\">" + Area(6, 2, -12, -4) +
           "</NamedArea>\r\n" + Section("main", "Field", false) +
           "    <ImagerySection name=\"Carat\"><ImageryComponent>" + Area(0, 0, 2, 0) +
           "<Image imageset=\"ZnvSession\" image=\"Light\"/><HorzFormat type=\"Stretched\"/><VertFormat "
           "type=\"Stretched\"/></ImageryComponent></ImagerySection>\r\n" +
           State("Enabled", "main") + State("ReadOnly", "main") + State("Disabled", "main") + "  </WidgetLook>\r\n";
    xml += "  <WidgetLook name=\"ZnvH/Notes\">\r\n    <PropertyDefinition name=\"NormalTextColour\" "
           "initialValue=\"FFE8E8E8\" propertyType=\"colour\" redrawOnWrite=\"true\"/>\r\n" +
           Section("main", "Field", false) + State("Enabled", "main") +
           State("ReadOnly", "main") + State("Disabled", "main") + VScrollChild("ZGUI/Scrollbar", "__auto_vscrollbar__") +
           HScrollChild("__auto_hscrollbar__") + "  </WidgetLook>\r\n";
    xml += "  <WidgetLook name=\"ZnvH/Pane\">\r\n" + Section("main", "Task", false) + State("Enabled", "main") +
           State("Disabled", "main") + VScrollChild("ZGUI/Scrollbar", "__auto_vscrollbar__", true) +
           HScrollChild("__auto_hscrollbar__", true) + "  </WidgetLook>\r\n";
    xml += "  <WidgetLook name=\"ZnvH/Text\">\r\n    <NamedArea name=\"WithFrameTextRenderArea\">" + Area(6, 2, -12, -4) +
           "</NamedArea>\r\n    <NamedArea name=\"NoFrameTextRenderArea\">" + std::string(kFullArea) + "</NamedArea>\r\n" +
           State("Enabled", "") + State("Disabled", "") + "  </WidgetLook>\r\n";
    return xml;
}

// The Options' group: a thin light frame in a cool tint around its content pane, its caption at the
// top right, below the frame's line and one line of its font high, written through a link to the
// caption's window; and the mark beside the caption, an image of its own look.
std::string GroupLooks()
{
    auto dim = [](const char* type, const std::string& inner) {
        return std::string("<Dim type=\"") + type + "\">" + inner + "</Dim>";
    };
    const std::string captionArea =
        "<Area>" +
        dim("LeftEdge", "<UnifiedDim scale=\"1\" type=\"Width\"><DimOperator op=\"Subtract\"/>"
                        "<AbsoluteDim value=\"160\"/></UnifiedDim>") +
        dim("TopEdge", "<ImageDim imageset=\"ZnvSession\" image=\"Light\" dimension=\"Height\"/>") +
        dim("Width", "<AbsoluteDim value=\"150\"/>") +
        dim("Height", "<FontDim type=\"LineSpacing\" padding=\"6\"/>") + "</Area>";
    std::string frame = "<FrameComponent>" + std::string(kFullArea);
    for (const char* part : {"TopLeftCorner", "TopRightCorner", "BottomLeftCorner", "BottomRightCorner", "LeftEdge",
                             "RightEdge", "TopEdge", "BottomEdge"})
        frame += std::string("<Image type=\"") + part + "\" imageset=\"ZnvSession\" image=\"Light\"/>";
    frame += "</FrameComponent>";
    std::string xml =
        "  <WidgetLook name=\"ZnvH/Group\">\r\n"
        "    <PropertyLinkDefinition name=\"Caption\" widget=\"__auto_caption__\" targetProperty=\"Text\" "
        "initialValue=\"\"/>\r\n"
        "    <Property name=\"StaticFrameEnabled\" value=\"True\"/>\r\n"
        "    <ImagerySection name=\"frame\"><Colours topLeft=\"FF7890B0\" topRight=\"FF7890B0\" "
        "bottomLeft=\"FF7890B0\" bottomRight=\"FF7890B0\"/>" + frame + "</ImagerySection>\r\n" +
        State("Enabled", "") + State("Disabled", "") + State("EnabledFrame", "frame") + State("DisabledFrame", "frame") +
        Child("DefaultWindow", "__auto_contentpane__", "ZnvH/Plain", "Theme/Default", kFullArea) +
        "    <Child type=\"DefaultWindow\" nameSuffix=\"__auto_caption__\" look=\"ZnvH/Text\" "
        "renderer=\"Theme/StaticText\">" + captionArea +
        "<Property name=\"Font\" value=\"DejaVu-12\"/><Property name=\"MousePassThroughEnabled\" value=\"True\"/>"
        "</Child>\r\n  </WidgetLook>\r\n";
    xml += "  <WidgetLook name=\"ZnvH/Icon\">\r\n" + Section("mark", "Skill", false) + State("Enabled", "") +
           State("Disabled", "") + State("WithFrameImage", "mark") + "  </WidgetLook>\r\n";
    return xml;
}

std::string Mapping(const char* type, const char* target, const char* renderer, const char* look)
{
    return std::string("  <ThemeMapping WindowType=\"") + type + "\" TargetType=\"" + target + "\" Renderer=\"" +
           renderer + "\" LookNFeel=\"" + look + "\"/>\r\n";
}

// ---- the layout -------------------------------------------------------------------------------

std::string Rect(int x0, int y0, int x1, int y1)
{
    return "{{0," + std::to_string(x0) + "},{0," + std::to_string(y0) + "},{0," + std::to_string(x1) + "},{0," +
           std::to_string(y1) + "}}";
}

// A window at `area`. The toolkit's widgets take no font from their parent: each is given the
// sample's own unless it names one.
SSampleWnd Win(const char* type, const std::string& name, const std::string& area,
               std::vector<std::pair<std::string, std::string>> props, std::vector<SSampleWnd> kids = {})
{
    SSampleWnd w{type, name, {{"UnifiedAreaRect", area}}, {}, std::move(kids)};
    bool ownFont = false;
    for (const auto& p : props) ownFont = ownFont || p.first == "Font";
    if (!ownFont) w.props.push_back({"Font", "DejaVu-12"});
    for (auto& p : props) w.props.push_back(std::move(p));
    return w;
}

SSampleWnd Toggle(const char* type, const char* name, int x, int y, const char* text)
{
    return Win(type, name, Rect(x, y, x + 150, y + 30), {{"Text", text}});
}

// In layout units (a third more in pixels on the 1136 x 640 screen): the frame 420 x 400 in the
// middle below the open button, hidden until asked for; its title bar takes the top 40 pixels. A
// finger on its border (8 pixels inside its edges, beyond its content) sizes it.
SSampleWnd HelpLayout()
{
    SSampleWnd options = Win("DefaultWindow", "hp_tab_opts", Rect(0, 0, 408, 302), {{"Text", "Options"}});
    // The settings in their group, at the page's own places (its content pane is the whole box).
    SSampleWnd group =
        Win("ZnvH/GroupBox", "hp_settings", Rect(0, 0, 408, 120), {{"Caption", "Settings"}},
            {Toggle("ZnvH/Checkbox", "hp_music", 8, 8, "Music"), Toggle("ZnvH/Radio", "hp_slow", 8, 46, "Walk slowly"),
             Toggle("ZnvH/Radio", "hp_fast", 166, 46, "Walk fast"),
             Win("ZnvH/Spinner", "hp_size", Rect(8, 84, 158, 114),
                 {{"MinimumValue", "10"}, {"SpinnerMaximumValue", "20"}, {"SpinnerCurrentValue", "14"}}),
             Win("ZnvH/Icon", "hp_settings_mark", Rect(226, 10, 244, 28),
                 {{"Image", "set:ZnvSession image:Skill"}, {"MousePassThroughEnabled", "True"}})});
    for (SSampleWnd& w : group.kids)
        if (w.name == "hp_slow" || w.name == "hp_fast") w.props.push_back({"RadioGroupID", "1"});
    group.kids[1].props.push_back({"Selected", "True"});
    options.kids = {group,
                    Win("ZnvH/StaticText", "hp_about", Rect(8, 122, 400, 200),
                        {{"StaticTextHorzFormatting", "WordWrapLeftAligned"}}),
                    Win("ZnvH/StaticText", "hp_marks", Rect(8, 206, 400, 236),
                        {{"Font", "ZnvMarks"}, {"FontSize", "0"}, {"Text", "*+*+*"}}),
                    // A hint that shows a while at each opening, outlined so it reads over the panel.
                    Win("ZnvH/StaticText", "hp_hint", Rect(8, 244, 400, 274),
                        {{"Text", "Tap a tab to turn the page."},
                         {"GlyphType", "Bordered"},
                         {"Alpha", "0"},
                         {"MousePassThroughEnabled", "True"}})};
    SSampleWnd notes = Win(
        "DefaultWindow", "hp_tab_notes", Rect(0, 0, 408, 302), {{"Text", "Notes"}, {"Visible", "False"}},
        {Win("ZnvH/MultiLineEditbox", "hp_notes", Rect(8, 8, 400, 200),
             {{"MaxTextLength", "400"}, {"NormalTextColour", "FFFFFFFF"}}),
         // What the note is: a problem goes to the developers when the page closes.
         Win("ZnvH/StaticText", "hp_kind_label", Rect(8, 208, 100, 238),
             {{"Text", "Kind"}, {"StaticTextHorzFormatting", "RightAligned"}}),
         Win("ZnvH/Combobox", "hp_kind", Rect(108, 208, 300, 290), {{"ComboReadOnly", "True"}}),
         // The places the note tells of, more than one at a time.
         Win("ZnvH/Listbox", "hp_places", Rect(308, 208, 400, 290), {{"ListBoxMultiSelect", "True"}})});
    SSampleWnd topics =
        Win("DefaultWindow", "hp_tab_topics", Rect(0, 0, 408, 302), {{"Text", "Topics"}, {"Visible", "False"}});
    // The first topic made, the others copied from it with their own texts.
    SSampleWnd list = Win("ZnvH/ItemListbox", "hp_topics", Rect(8, 8, 190, 200), {},
                          {Win("ZnvH/ItemEntry", "hp_topic1", Rect(0, 0, 160, 27),
                               {{"Text", "Walking"}, {"Selectable", "True"}})});
    for (const char* topic : {"Fighting", "Trading"}) {
        list.kids.push_back({"=hp_topic1", "hp_topic" + std::to_string(list.kids.size() + 1), {{"Text", topic}}, {}, {}});
    }
    // The pane's hints are drawn once into a texture of their own and redrawn only when they change.
    SSampleWnd pane = Win("ZnvH/ScrollablePane", "hp_pane", Rect(200, 8, 400, 200), {{"AutoRenderingSurface", "True"}});
    pane.kids.push_back(Win("ZnvH/StaticText", "hp_pane_text", Rect(0, 0, 170, 500),
                            {{"StaticTextHorzFormatting", "WordWrapLeftAligned"},
                             {"StaticTextVertFormatting", "TopAligned"}}));
    // How much of the hints has been read: the share of the pane scrolled past or in view.
    SSampleWnd readLabel = Win("ZnvH/StaticText", "hp_read_label", Rect(8, 208, 190, 238), {{"Text", "Hints read"}});
    SSampleWnd read = Win("ZnvH/ProgressBar", "hp_read", Rect(200, 212, 400, 234), {{"MousePassThroughEnabled", "True"}});
    topics.kids = {list, pane, readLabel, read};
    SSampleWnd tabs = Win("ZnvH/TabControl", "hp_tabs", Rect(6, 62, 414, 394),
                          {{"TabHeight", "{0,40}"}, {"TabTextPadding", "{0,8}"}}, {options, notes, topics});
    // The popup drops below its item, outside it; a popup is never clipped by its item.
    SSampleWnd popup = Win("ZnvH/PopupMenu", "hp_menu_popup", Rect(0, 24, 120, 78), {},
                           {Win("ZnvH/MenuItem", "hp_menu_notes", Rect(0, 0, 120, 27), {{"Text", "Notes"}}),
                            Win("ZnvH/MenuItem", "hp_menu_reset", Rect(0, 27, 120, 54), {{"Text", "Reset"}})});
    SSampleWnd menu = Win("ZnvH/Menubar", "hp_menu", Rect(6, 34, 414, 58), {},
                          {Win("ZnvH/MenuItem", "hp_menu_guide", Rect(0, 0, 90, 24), {{"Text", "Guide"}}, {popup})});
    // The frame's sparkles: the effects' count first, which makes the records their settings go
    // into; a small one at its head while it is open, one at its foot once when a finger sized it.
    SSampleWnd frame = Win("ZnvH/FrameWindow", "hp_frame", Rect(216, 40, 636, 440),
                           {{"Text", "Help"},
                            {"Visible", "False"},
                            {"BlowUpScale", "1.1"},
                            {"BlowUpTime", "0.4"},
                            {"UIEffectNumber", "2"},
                            {"UIEffect1", "sparkle"},
                            {"UIEffectPositioin1", "{{0.5,0},{0,20}}"},
                            {"UIEffectScale1", "0.5"},
                            {"UIEffect2", "sparkle"},
                            {"UIEffectPositioin2", "{{0.5,0},{1,-20}}"},
                            {"PlayUIEffectOnce2", "True"}},
                           {menu, tabs});
    // The button heads the game's bar at the left edge, as wide as the bar's buttons at every screen's
    // shape, so that the panels beside the bar leave it clear.
    SSampleWnd open = Win("ZnvH/Button", "hp_open", "{{0.008,0},{0,89},{0.068,0},{0,119}}", {{"Text", "Help"}});
    return Win("DefaultWindow", "hp_root", "{{0,0},{0,0},{1,0},{1,0}}", {{"MousePassThroughEnabled", "True"}},
               {open, frame});
}

// The pixmap font: glyphs that are the session imageset's colour cells.
const char* const kMarksFont =
    "<?xml version=\"1.0\" ?>\r\n"
    "<Font Name=\"ZnvMarks\" Filename=\"ZnvSession\" ResourceGroup=\"*\" Type=\"Pixmap\" NativeHorzRes=\"1136\" "
    "NativeVertRes=\"640\">\r\n"
    "  <Mapping Codepoint=\"42\" Image=\"Gold\" HorzAdvance=\"24\"/>\r\n"
    "  <Mapping Codepoint=\"43\" Image=\"Button\" HorzAdvance=\"24\"/>\r\n"
    "</Font>\r\n";

}  // namespace

std::vector<SSampleLayout> SSampleHelpLayouts() { return {{"help_page.layout", HelpLayout()}}; }

std::string SSampleHelpThemeMappings()
{
    return Mapping("ZnvH/Button", "ZGUI/PushButton", "Theme/Button", "ZnvH/Button") +
           Mapping("ZnvH/Checkbox", "ZGUI/Checkbox", "Theme/ToggleButton", "ZnvH/Toggle") +
           Mapping("ZnvH/Radio", "ZGUI/RadioButton", "Theme/ToggleButton", "ZnvH/Toggle") +
           Mapping("ZnvH/FrameWindow", "ZGUI/FrameWindow", "Theme/FrameWindow", "ZnvH/Frame") +
           Mapping("ZnvH/MultiLineEditbox", "ZGUI/MultiLineEditbox", "Theme/MultiLineEditbox", "ZnvH/Notes") +
           Mapping("ZnvH/Spinner", "ZGUI/Spinner", "Theme/Default", "ZnvH/Spin") +
           Mapping("ZnvH/ItemListbox", "ZGUI/ItemListbox", "Theme/ItemListbox", "ZnvH/List") +
           Mapping("ZnvH/ItemEntry", "ZGUI/ItemEntry", "Theme/ItemEntry", "ZnvH/Entry") +
           Mapping("ZnvH/ScrollablePane", "ZGUI/ScrollablePane", "Theme/ScrollablePane", "ZnvH/Pane") +
           Mapping("ZnvH/Menubar", "ZGUI/Menubar", "Theme/Menubar", "ZnvH/Menubar") +
           Mapping("ZnvH/PopupMenu", "ZGUI/PopupMenu", "Theme/PopupMenu", "ZnvH/Popup") +
           Mapping("ZnvH/MenuItem", "ZGUI/MenuItem", "Theme/MenuItem", "ZnvH/MenuItem") +
           Mapping("ZnvH/TabControl", "ZGUI/TabControl", "Theme/TabControl", "ZnvH/Tabs") +
           Mapping("ZnvH/TabButton", "ZGUI/TabButton", "Theme/TabButton", "ZnvH/Tab") +
           Mapping("ZnvH/StaticText", "DefaultWindow", "Theme/StaticText", "ZnvH/Text") +
           Mapping("ZnvH/Tooltip", "ZGUI/GameTooltip", "Theme/Tooltip", "ZnvH/Tip") +
           Mapping("ZnvH/GroupBox", "ZGUI/GroupBox", "Theme/Static", "ZnvH/Group") +
           Mapping("ZnvH/Icon", "DefaultWindow", "Theme/StaticImage", "ZnvH/Icon") +
           Mapping("ZnvH/Combobox", "ZGUI/Combobox", "Theme/Default", "ZnvH/Combo") +
           Mapping("ZnvH/ProgressBar", "ZGUI/ProgressBar", "Theme/ProgressBar", "ZnvH/Bar") +
           Mapping("ZnvH/Listbox", "ZGUI/Listbox", "Theme/Listbox", "ZnvH/List");
}

// The notes' kind list: its box a read-only edit box in the field colour, its button at the right and
// its list below, all inside the combo box's own area; and the hints' reading bar, filled in the
// item colour over the slot colour.
std::string ChoiceLooks()
{
    // The button's square: its side the box's 30 as ten times three, set from the box's right.
    const std::string side = "<AbsoluteDim value=\"10\"><DimOperator op=\"Multiply\"/><AbsoluteDim value=\"3\"/></AbsoluteDim>";
    const std::string right30 = "<Area><Dim type=\"XPosition\"><UnifiedDim scale=\"1\" type=\"Width\"><DimOperator "
                                "op=\"Subtract\"/>" + side + "</UnifiedDim></Dim><Dim type=\"YPosition\"><AbsoluteDim "
                                "value=\"0\"/></Dim><Dim type=\"RightEdge\"><UnifiedDim scale=\"1\" type=\"Width\"/></Dim>"
                                "<Dim type=\"BottomEdge\">" + side + "</Dim></Area>";
    std::string xml = "  <WidgetLook name=\"ZnvH/Combo\">\r\n" + State("Enabled", "") + State("Disabled", "") +
                      Child("ZGUI/Editbox", "__auto_editbox__", "ZnvH/Edit", "Theme/Editbox", Area(0, 0, -30, 30)) +
                      Child("ZGUI/ComboDropList", "__auto_droplist__", "ZnvH/List", "Theme/Listbox", Area(0, 30, 0, -30)) +
                      Child("ZGUI/PushButton", "__auto_button__", "ZnvH/Button", "Theme/Button", right30) +
                      "  </WidgetLook>\r\n";
    // The bar's fill is tiled from a tile of its colour, so no edge stretches over it. The tile is
    // wide: tiled from a 2-pixel cell, the full bar took more quads than one buffer holds and its
    // end went undrawn.
    const std::string tiled = "    <ImagerySection name=\"fill\"><ImageryComponent>" + std::string(kFullArea) +
                              "<Image imageset=\"ZnvSession\" image=\"ItemTile\"/><VertFormat type=\"Tiled\"/>"
                              "<HorzFormat type=\"Tiled\"/></ImageryComponent></ImagerySection>\r\n";
    xml += "  <WidgetLook name=\"ZnvH/Bar\">\r\n    <NamedArea name=\"ProgressArea\">" + std::string(kFullArea) +
           "</NamedArea>\r\n" + Section("back", "Slot", false) + tiled + State("Enabled", "back") +
           State("Disabled", "back") + State("EnabledProgress", "fill") + State("DisabledProgress", "fill") +
           State("EnabledFront", "") + State("DisabledFront", "") + "  </WidgetLook>\r\n";
    return xml;
}

std::string SSampleHelpLooks()
{
    return ButtonLooks() + FrameLooks() + ScrollLooks() + ContentLooks() + GroupLooks() + ChoiceLooks();
}

bool SWriteSampleHelpUi(const std::string& root, bool (*write)(const std::string&, const std::string&, const std::string&))
{
    // The page's layout is written with the others (SSampleHelpLayouts).
    bool ok = write(root, "./ui/fonts/ZnvMarks.font", kMarksFont);
    ok = write(root, "./scripts/ui/help_page.lua", SSampleLua("./scripts/ui/help_page.lua")) && ok;
    return ok;
}
