// The UI part of the sample data root: configuration files, an imageset on a two-colour engine
// texture, a font on the DejaVu file, a scheme, a look file and the logo and login layouts.
#include "tools/sample-data/sample_data.h"
#include "tools/sample-data/sample_layouts.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphic/texture.h"
#include "tools/content/content_writer.h"

namespace {

// Writes the text as the whole content of the file, replacing what was there, and returns true
// only when every byte arrived. It creates no folders, so the parent folder must already exist. An
// empty text gives an empty file and counts as success, since 0 bytes written equals the size 0.
bool WriteFile(const std::string& path, const std::string& text)
{
    // Binary mode keeps the bytes as they are; CopyFile sends a font file through here, which must
    // not undergo line-end translation.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // A short count, for example on a full disk, is only noted here and not returned at once,
    // because the file still has to be closed.
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands on the left of the && so that it runs even after a short write. Its own result
    // counts too: buffered bytes may reach the disk only on closing, and an error there means an
    // incomplete file.
    return std::fclose(f) == 0 && ok;
}

// Reads the whole source into memory and hands it to WriteFile, so the target is opened only after
// the source was read to its end. That suits files of a font's size; the memory used grows with
// the file.
bool CopyFile(const std::string& from, const std::string& to)
{
    // A missing source ends the copy here, before the target is touched.
    FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    std::string bytes;
    // The file comes in pieces of up to 65536 bytes: 150000 bytes arrive as 65536, 65536 and
    // 18928, and the next read returns 0 and ends the loop. Only the n bytes just read are
    // appended, as the rest of the buffer holds older data.
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) bytes.append(buf, n);
    // fread returns 0 both at the end of the file and on an error, and only ferror tells them
    // apart. It has to be asked before fclose, after which the stream may no longer be used.
    const bool read = !std::ferror(in);
    std::fclose(in);
    // After a read error the && stops before WriteFile, so an existing target keeps its content
    // and is not replaced by half a file.
    return read && WriteFile(to, bytes);
}

// The folders the UI reads from, relative to the data root. They have to agree with the paths
// SWriteSampleUi passes to write: the "schemes" entry gives ./ui/schemes/ and znv.scheme, which is
// exactly where kScheme goes. Moving a file means changing both places. The scripts are the
// exception to the ./ui/ prefix, and the alternative font is the file that CopyFile puts in place.
const char* const kUiConfigs =
    "<?xml version=\"1.0\" ?>\r\n"
    "<UIConfigs>\r\n"
    "  <Files>\r\n"
    "    <File FileIdentifyName=\"imagesets\"><Item Name=\"FileDir\" Value=\"./ui/imagesets/\"/>"
    "<Item Name=\"ResourceGroup\" Value=\"imagesets\"/></File>\r\n"
    "    <File FileIdentifyName=\"images\"><Item Name=\"FileDir\" Value=\"./ui/images/\"/></File>\r\n"
    "    <File FileIdentifyName=\"schemes\"><Item Name=\"FileDir\" Value=\"./ui/schemes/\"/>"
    "<Item Name=\"ResourceGroup\" Value=\"schemes\"/><Item Name=\"FileName\" Value=\"znv.scheme\"/></File>\r\n"
    "    <File FileIdentifyName=\"fonts\"><Item Name=\"FileDir\" Value=\"./ui/fonts/\"/>"
    "<Item Name=\"ResourceGroup\" Value=\"fonts\"/></File>\r\n"
    "    <File FileIdentifyName=\"layouts\"><Item Name=\"FileDir\" Value=\"./ui/layouts/\"/></File>\r\n"
    "    <File FileIdentifyName=\"looknfeels\"><Item Name=\"FileDir\" Value=\"./ui/looknfeel/\"/></File>\r\n"
    "    <File FileIdentifyName=\"lua_scripts\"><Item Name=\"FileDir\" Value=\"./scripts/ui/\"/>"
    "<Item Name=\"ResourceGroup\" Value=\"lua_scripts\"/></File>\r\n"
    "    <File FileIdentifyName=\"sound_effects\"><Item Name=\"FileDir\" Value=\"./ui/sounds/\"/></File>\r\n"
    "  </Files>\r\n"
    "  <!-- A value of 1.0 counts as no entry: such screens take their scale from the aspect ratio. -->\r\n"
    "  <Resolution>\r\n"
    "    <Entry Width=\"2048\" Height=\"1536\" Value=\"2.0\"/>\r\n"
    "    <Entry Width=\"1136\" Height=\"640\" Value=\"1.0\"/>\r\n"
    "  </Resolution>\r\n"
    "  <AlternativeFont Count=\"1\"><Font FileName=\"./ui/fonts/DejaVuSans.ttf\"/></AlternativeFont>\r\n"
    "</UIConfigs>\r\n";

// The imagesets by file name only, their folder coming from the "imagesets" entry of kUiConfigs.
// The keys count up from 0, so a further imageset takes key 2 here besides its own file.
const char* const kImagesetList =
    "<?xml version=\"1.0\" ?>\r\n<Root><Section Name=\"Imageset\">"
    "<Key Name=\"0\" Value=\"znv_logo.imageset\"/><Key Name=\"1\" Value=\"znv_session.imageset\"/></Section></Root>\r\n";
// The font definitions, numbered from 0 like the imageset list. Key 0 is the file made from kFont,
// so its name has to match the path used in SWriteSampleUi.
const char* const kFontList =
    "<?xml version=\"1.0\" ?>\r\n<Root><Section Name=\"Font\">"
    "<Key Name=\"0\" Value=\"DejaVu-12.font\"/><Key Name=\"1\" Value=\"ZnvMarks.font\"/></Section></Root>\r\n";

// The logo texture: 16 x 16, its left half one colour and its right half the other.
const char* const kLogoTexture = "uilogo";
// Cuts the logo texture into its two colours. "First" covers the columns 1 to 6 and "Second" 9 to
// 14, both on rows 1 to 14, while the colour changes at column 8. The margin of one texel on each
// side keeps filtering at an image's rim inside its own colour. The image file is kLogoTexture
// plus its extension, and the 16 x 16 size must follow the size painted in WriteLogoTexture.
const char* const kImageset =
    "<?xml version=\"1.0\" ?>\r\n"
    "<Imageset Name=\"ZnvLogo\" Imagefile=\"uilogo.STexture\" NativeHorzRes=\"1136\" NativeVertRes=\"640\" "
    "AutoScaled=\"false\" TextureWidth=\"16\" TextureHeight=\"16\">\r\n"
    "  <Image Name=\"First\" XPos=\"1\" YPos=\"1\" Width=\"6\" Height=\"14\" />\r\n"
    "  <Image Name=\"Second\" XPos=\"9\" YPos=\"1\" Width=\"6\" Height=\"14\" />\r\n"
    // The frame animation "Swap": the two halves in turn, a tenth of a second each.
    "  <Image Name=\"SwapFirst\" XPos=\"1\" YPos=\"1\" Width=\"6\" Height=\"14\" AnimateGroup=\"Swap\" "
    "AnimateOrder=\"0\" PlayInterval=\"100\" />\r\n"
    "  <Image Name=\"SwapSecond\" XPos=\"9\" YPos=\"1\" Width=\"6\" Height=\"14\" AnimateGroup=\"Swap\" "
    "AnimateOrder=\"1\" PlayInterval=\"100\" />\r\n"
    "</Imageset>\r\n";
// The font's file path is relative to the data root and names the copy made by SWriteSampleUi, not
// the system's own file. The same file also serves as the alternative font in kUiConfigs.
const char* const kFont =
    "<?xml version=\"1.0\" ?>\r\n"
    "<Font Name=\"DejaVu-12\" Filename=\"./ui/fonts/DejaVuSans.ttf\" Type=\"FreeType\" Size=\"12\" NativeHorzRes=\"1136\" "
    "NativeVertRes=\"640\" />\r\n";

// An area that starts at the window's top left corner and takes 1 times its width and height, so
// it follows the window at every size. The imagery sections and named areas built below share it.
const char* const kFullArea =
    "<Area><Dim type=\"LeftEdge\"><AbsoluteDim value=\"0\"/></Dim><Dim type=\"TopEdge\"><AbsoluteDim value=\"0\"/></Dim>"
    "<Dim type=\"Width\"><UnifiedDim scale=\"1\" type=\"Width\"/></Dim>"
    "<Dim type=\"Height\"><UnifiedDim scale=\"1\" type=\"Height\"/></Dim></Area>";

// Builds a complete look with one section, "main", that stretches a logo image over the window.
// Both names go into the XML unescaped, so they must not contain quotes or angle brackets, and the
// image has to be one defined in kImageset.
std::string FullImageLook(const char* look, const char* image)
{
    // The explicit std::string makes the following + operators join text; two plain character
    // pointers cannot be added. "Enabled" and "Disabled" draw the same section, so a disabled
    // window looks no different.
    return std::string("  <WidgetLook name=\"") + look +
           "\">\r\n"
           "    <ImagerySection name=\"main\"><ImageryComponent><Area>"
           "<Dim type=\"LeftEdge\"><AbsoluteDim value=\"0\"/></Dim><Dim type=\"TopEdge\"><AbsoluteDim value=\"0\"/></Dim>"
           "<Dim type=\"Width\"><UnifiedDim scale=\"1\" type=\"Width\"/></Dim>"
           "<Dim type=\"Height\"><UnifiedDim scale=\"1\" type=\"Height\"/></Dim></Area>"
           "<Image imageset=\"ZnvLogo\" image=\"" +
           image +
           "\"/><HorzFormat type=\"Stretched\"/><VertFormat type=\"Stretched\"/></ImageryComponent></ImagerySection>\r\n"
           "    <StateImagery name=\"Enabled\"><Layer><Section section=\"main\"/></Layer></StateImagery>\r\n"
           "    <StateImagery name=\"Disabled\"><Layer><Section section=\"main\"/></Layer></StateImagery>\r\n"
           "  </WidgetLook>\r\n";
}

// An imagery section of one logo image stretched over the whole area it is drawn in.
std::string FullImageSection(const char* section, const char* image)
{
    // Gives the section alone, without a state that uses it. The caller has to add a StateImagery
    // naming the same section, otherwise the image is defined but not drawn.
    return std::string("    <ImagerySection name=\"") + section + "\"><ImageryComponent>" + kFullArea +
           "<Image imageset=\"ZnvLogo\" image=\"" + image +
           "\"/><HorzFormat type=\"Stretched\"/><VertFormat type=\"Stretched\"/></ImageryComponent></ImagerySection>\r\n";
}

// The slot shows its "ObjImage" over the whole window; the bars fill with the first colour over
// the second.
std::string GameWidgetLooks()
{
    // Three looks in one string. The slot's section takes its picture from the window's own
    // "ObjImage" property, so one look serves slots with different images, and its "Idle" state
    // has an empty layer. The progress bar has separate states for the background and for the
    // fill. The multi bar has just a "Frame" state: the images of its bars are window properties,
    // such as ProgressImage1 and ProgressImage2 on login_life.
    return std::string("  <WidgetLook name=\"Znv/GameObject\">\r\n"
                       "    <PropertyDefinition name=\"ObjImage\" initialValue=\"\" propertyType=\"image\" "
                       "redrawOnWrite=\"true\"/>\r\n"
                       "    <PropertyDefinition name=\"ColorImage\" initialValue=\"\" propertyType=\"image\" "
                       "redrawOnWrite=\"true\"/>\r\n"
                       "    <NamedArea name=\"ObjArea\">") +
           kFullArea +
           "</NamedArea>\r\n"
           "    <ImagerySection name=\"icon\"><ImageryComponent>" +
           kFullArea +
           "<ImageProperty name=\"ObjImage\"/><HorzFormat type=\"Stretched\"/><VertFormat type=\"Stretched\"/>"
           "</ImageryComponent></ImagerySection>\r\n"
           "    <StateImagery name=\"Idle\"><Layer></Layer></StateImagery>\r\n"
           "    <StateImagery name=\"Enabled\"><Layer><Section section=\"icon\"/></Layer></StateImagery>\r\n"
           "    <StateImagery name=\"Disabled\"><Layer><Section section=\"icon\"/></Layer></StateImagery>\r\n"
           "  </WidgetLook>\r\n"
           "  <WidgetLook name=\"Znv/ProgressBar\">\r\n    <NamedArea name=\"ProgressArea\">" +
           kFullArea + "</NamedArea>\r\n" + FullImageSection("back", "Second") + FullImageSection("fill", "First") +
           "    <StateImagery name=\"Enabled\"><Layer><Section section=\"back\"/></Layer></StateImagery>\r\n"
           "    <StateImagery name=\"Disabled\"><Layer><Section section=\"back\"/></Layer></StateImagery>\r\n"
           "    <StateImagery name=\"EnabledProgress\"><Layer><Section section=\"fill\"/></Layer></StateImagery>\r\n"
           "    <StateImagery name=\"DisabledProgress\"><Layer><Section section=\"fill\"/></Layer></StateImagery>\r\n"
           "    <StateImagery name=\"EnabledFront\"><Layer></Layer></StateImagery>\r\n"
           "    <StateImagery name=\"DisabledFront\"><Layer></Layer></StateImagery>\r\n"
           "  </WidgetLook>\r\n"
           "  <WidgetLook name=\"Znv/MultiProgressBar\">\r\n    <NamedArea name=\"ProgressArea\">" +
           kFullArea + "</NamedArea>\r\n" + FullImageSection("back", "Second") +
           "    <StateImagery name=\"Frame\"><Layer><Section section=\"back\"/></Layer></StateImagery>\r\n"
           "  </WidgetLook>\r\n";
}

// A button look: "Normal" shows the first image and, when asked for, "PushedOff" (a selected
// button) the second; without it every state falls back to "Normal".
std::string ButtonLook(const char* look, bool pushedOff)
{
    // Gives a section and a state of the same name, the state drawing that section. For "Normal"
    // and "First" the result is a section "Normal" with the first image and a state "Normal" that
    // refers to it. Using one name for both keeps the reference right.
    auto section = [](const char* name, const char* image) {
        return FullImageSection(name, image) + "    <StateImagery name=\"" + name + "\"><Layer><Section section=\"" +
               name + "\"/></Layer></StateImagery>\r\n";
    };
    // The tabs and the slider's thumb use the look made with pushedOff set, "Znv/Button";
    // "Znv/Switch" is made without it, because its moving part comes from the window's CursorImage
    // property.
    return std::string("  <WidgetLook name=\"") + look + "\">\r\n" + section("Normal", "First") +
           (pushedOff ? section("PushedOff", "Second") : std::string()) + "  </WidgetLook>\r\n";
}

// Ties the window types named in the layouts to a widget class, a renderer and a look. The looks
// named here have to exist in znv.looknfeel, and some serve several types: "Znv/Panel" borrows the
// first logo look, "Znv/Date" and "Znv/Blend" the label's. The spelling "Lable" is part of the
// type names and must stay the same in scheme, looks and layouts. The closing GUIScheme tag is
// left out on purpose, as SWriteSampleUi appends more mappings and then closes the element.
const char* const kScheme =
    "<?xml version=\"1.0\" ?>\r\n"
    "<GUIScheme Name=\"Znv\">\r\n"
    "  <LookNFeel Filename=\"znv.looknfeel\" ResourceGroup=\"looknfeels\"/>\r\n"
    "  <WindowRendererSet Filename=\"ZnvThemeRenderers\"/>\r\n"
    "  <ThemeMapping WindowType=\"Znv/LogoFirst\" TargetType=\"DefaultWindow\" Renderer=\"Theme/Default\" "
    "LookNFeel=\"Znv/LogoFirst\"/>\r\n"
    "  <ThemeMapping WindowType=\"Znv/LogoSecond\" TargetType=\"DefaultWindow\" Renderer=\"Theme/Default\" "
    "LookNFeel=\"Znv/LogoSecond\"/>\r\n"
    "  <ThemeMapping WindowType=\"Znv/Panel\" TargetType=\"DefaultWindow\" Renderer=\"Theme/Default\" "
    "LookNFeel=\"Znv/LogoFirst\"/>\r\n"
    "  <ThemeMapping WindowType=\"Znv/Lable\" TargetType=\"ZGUI/Lable\" Renderer=\"Theme/Lable\" "
    "LookNFeel=\"Znv/Lable\"/>\r\n"
    "  <ThemeMapping WindowType=\"Znv/GameObject\" TargetType=\"ZGUI/GameObject\" Renderer=\"Theme/GameObject\" "
    "LookNFeel=\"Znv/GameObject\"/>\r\n"
    "  <ThemeMapping WindowType=\"Znv/ProgressBar\" TargetType=\"ZGUI/SProgressBar\" Renderer=\"Theme/ProgressBar\" "
    "LookNFeel=\"Znv/ProgressBar\"/>\r\n"
    "  <ThemeMapping WindowType=\"Znv/MultiProgressBar\" TargetType=\"ZGUI/SMultiProgressBar\" "
    "Renderer=\"Theme/MultiProgressBar\" LookNFeel=\"Znv/MultiProgressBar\"/>\r\n"
    "  <ThemeMapping WindowType=\"Znv/Switch\" TargetType=\"ZGUI/SSwitchButton\" Renderer=\"Theme/SwitchButton\" "
    "LookNFeel=\"Znv/Switch\"/>\r\n"
    "  <ThemeMapping WindowType=\"Znv/Tab\" TargetType=\"ZGUI/STabButton\" Renderer=\"Theme/Button\" "
    "LookNFeel=\"Znv/Button\"/>\r\n"
    "  <ThemeMapping WindowType=\"Znv/Table\" TargetType=\"ZGUI/Table\" Renderer=\"Theme/Table\" "
    "LookNFeel=\"Znv/Table\"/>\r\n"
    "  <ThemeMapping WindowType=\"Znv/EditBox\" TargetType=\"ZGUI/LayoutEditBox\" Renderer=\"Theme/LayoutEditBox\" "
    "LookNFeel=\"Znv/EditBox\"/>\r\n"
    "  <ThemeMapping WindowType=\"Znv/Date\" TargetType=\"ZGUI/SDate\" Renderer=\"Theme/Date\" "
    "LookNFeel=\"Znv/Lable\"/>\r\n"
    "  <ThemeMapping WindowType=\"Znv/ContainerWindowEx\" TargetType=\"ZGUI/ContainerWindowEx\" "
    "Renderer=\"Theme/ContainerWindow\" LookNFeel=\"Znv/Container\"/>\r\n"
    "  <ThemeMapping WindowType=\"Znv/Blend\" TargetType=\"ZGUI/BlendWindow\" Renderer=\"Theme/BlendWindow\" "
    "LookNFeel=\"Znv/Lable\"/>\r\n"
    "  <ThemeMapping WindowType=\"Znv/GameTooltip\" TargetType=\"ZGUI/GameTooltip\" Renderer=\"Theme/GameTooltip\" "
    "LookNFeel=\"Znv/GameTooltip\"/>\r\n"
    "  <ThemeMapping WindowType=\"Znv/Tree\" TargetType=\"ZGUI/STree\" Renderer=\"Theme/STree\" LookNFeel=\"Znv/Tree\"/>\r\n"
    "  <ThemeMapping WindowType=\"ZnvLook/Window\" TargetType=\"DefaultWindow\" Renderer=\"Theme/Default\" "
    "LookNFeel=\"ZnvLook/Window\"/>\r\n"
    "  <ThemeMapping WindowType=\"Znv/Listbox\" TargetType=\"ZGUI/Listbox\" Renderer=\"Theme/Listbox\" "
    "LookNFeel=\"Znv/Listbox\"/>\r\n"
    "  <ThemeMapping WindowType=\"Znv/Slider\" TargetType=\"ZGUI/Slider\" Renderer=\"Theme/Slider\" "
    "LookNFeel=\"Znv/Slider\"/>\r\n"
    "  <ThemeMapping WindowType=\"Znv/Tooltip\" TargetType=\"ZGUI/Tooltip\" Renderer=\"Theme/Tooltip\" "
    "LookNFeel=\"Znv/Tooltip\"/>\r\n";

// The game tooltip: a frame of the second logo colour with three rich-text pages; the game tree:
// its selected rows under the first logo colour.
std::string TooltipAndTreeLooks()
{
    // The three pages differ only in their name suffix. They share the look "Znv/GameTooltipPage",
    // which is defined further down in the same string with an empty layer, so that the frame
    // behind them stays visible.
    auto page = [](const char* suffix) {
        return std::string("    <Child type=\"ZGUI/GameTooltipPage\" nameSuffix=\"") + suffix +
               "\" look=\"Znv/GameTooltipPage\" renderer=\"Theme/GameTooltipPage\"/>\r\n";
    };
    // The tree draws nothing of its own when enabled; only "ItemSelected" has imagery, the first
    // logo image. Its rows may use the whole window, since ItemRenderingArea is the full area.
    return std::string("  <WidgetLook name=\"Znv/GameTooltip\">\r\n") + FullImageSection("frame", "Second") +
           "    <StateImagery name=\"Enabled\"><Layer><Section section=\"frame\"/></Layer></StateImagery>\r\n" +
           page("__auto_mainsubtext__") + page("__auto_exttext__") + page("__auto_extsubtext__") +
           "  </WidgetLook>\r\n"
           "  <WidgetLook name=\"Znv/GameTooltipPage\">\r\n"
           "    <StateImagery name=\"Enabled\"><Layer></Layer></StateImagery>\r\n"
           "  </WidgetLook>\r\n"
           "  <WidgetLook name=\"Znv/Tree\">\r\n    <NamedArea name=\"ItemRenderingArea\">" +
           kFullArea + "</NamedArea>\r\n" + FullImageSection("selected", "First") +
           "    <StateImagery name=\"Enabled\"><Layer></Layer></StateImagery>\r\n"
           "    <StateImagery name=\"ItemSelected\"><Layer><Section section=\"selected\"/></Layer></StateImagery>\r\n"
           "  </WidgetLook>\r\n";
}

// The layout editor's root sheet: a plain window carrying the properties the editor sets on it.
const char* const kEditorRootLook =
    "  <WidgetLook name=\"ZnvLook/Window\">\r\n"
    "    <PropertyDefinition name=\"FrameEnabled\" initialValue=\"True\" propertyType=\"bool\"/>\r\n"
    "    <PropertyDefinition name=\"ClientAreaBackgroundExt\" initialValue=\"\" propertyType=\"image\"/>\r\n"
    "    <PropertyDefinition name=\"VertImageFormatting\" initialValue=\"Stretched\"/>\r\n"
    "    <PropertyDefinition name=\"HorzImageFormatting\" initialValue=\"Stretched\"/>\r\n"
    "  </WidgetLook>\r\n";

using Props = std::vector<std::pair<std::string, std::string>>;

// Two logo windows of different colours in the lower left corner, clear of the scene's middle:
// the scripts that hide the logo need the toolkit's bindings.
SSampleWnd LogoLayout()
{
    // A rectangle lists left, top, right and bottom, each as a share of the parent plus an offset
    // in pixels. On a 1136 x 640 screen this one runs from 22.72 to 249.92 across and from 448 to
    // 608 down. Both logo windows get the same properties and therefore lie exactly on top of each
    // other.
    const Props logo = {{"UnifiedAreaRect", "{{0.02,0},{0.7,0},{0.22,0},{0.95,0}}"}, {"MousePassThroughEnabled", "True"}};
    // The fields of a window come in a fixed order: type, name, properties, events, children. An
    // empty pair of braces holds the place of a part that is not used, and leaving one out in the
    // middle would shift the rest.
    return {"DefaultWindow",
            "slogo_root",
            {{"UnifiedAreaRect", "{{0,0},{0,0},{1,0},{1,0}}"}, {"MousePassThroughEnabled", "True"}},
            {},
            {{"Znv/LogoFirst", "slogo_brontivelogo", logo, {}, {}}, {"Znv/LogoSecond", "slogo_companylogo", logo, {}, {}}}};
}

// The login screen the later widgets fill: a panel with a button area, a label, an item slot, a
// progress bar, a two-bar life bar, an on/off switch (its thumb the second logo image), a group
// of two tabs, the account box, whose keyboard requests (event 170) go to the sample UI script,
// a docking row of three pages (two slots each; the middle page's slots the second colour), a
// second slot with a tooltip text and a tree of three realms, top right.
// One 240 x 80 page of the login pages, at its place in the row, with two slots of one colour.
SSampleWnd ContainerPage(int page, const char* slotType)
{
    // Page numbers start at 1, and the name carries the number: page 2 is "login_pages_page2" and
    // its slots are "login_pages_page2_slot1" and "login_pages_page2_slot2". That keeps the names
    // distinct across the three pages.
    const std::string name = "login_pages_page" + std::to_string(page);
    // The shares are 0, so the place is in plain pixels: page 1 runs from 0 to 240, page 2 from
    // 240 to 480 and page 3 from 480 to 720. Together they fill the 720 x 80 auto window in
    // LoginLayout, whose width has to grow with any further page.
    SSampleWnd w{"ZGUI/ContainerPage", name,
                 {{"UnifiedAreaRect", "{{0," + std::to_string(240 * (page - 1)) + "},{0,0},{0," +
                                          std::to_string(240 * page) + "},{0,80}}"}},
                 {}, {}};
    for (int slot = 1; slot <= 2; ++slot) {
        // Each slot is 100 wide: the first spans 10 to 110 and the second 130 to 230. This leaves
        // 10 pixels at both ends of the 240 pixel page and 20 between the slots.
        const int x = slot == 1 ? 10 : 130;
        // The slot's rectangle is relative to its page, so the page number does not enter it. From
        // 8 to 72 down it is 64 high, with 8 pixels free above and below in the 80 pixel page.
        w.kids.push_back({slotType, name + "_slot" + std::to_string(slot),
                          {{"UnifiedAreaRect", "{{0," + std::to_string(x) + "},{0,8},{0," + std::to_string(x + 100) + "},{0,72}}"}},
                          {}, {}});
    }
    return w;
}

// One nested value describes the whole screen; nothing is created here, and SWriteSampleUi later
// passes the tree on to be written. The window types must be mapped in the scheme, apart from
// built-in ones such as DefaultWindow and AutoWindow, and the images must exist in kImageset.
// Entries with a number and a name in the fourth field bind an event to a script function.
SSampleWnd LoginLayout()
{
    // One opaque white for each of the four corners. The table uses it for ordinary and selected
    // items alike, so colour does not mark the selection; the side images in kTableLooks do.
    const std::string white = "tl:FFFFFFFF tr:FFFFFFFF bl:FFFFFFFF br:FFFFFFFF";
    // The root covers the whole screen and the children are placed by shares of it, often with a
    // fixed pixel size: login_slot begins at 0.05 and ends at 0.05 plus 64 pixels. The two tabs
    // share TabGroupID 1, with the account tab selected at the start. login_pages is 240 x 80, the
    // size of one page, over a row three pages wide. Its AutoWindow child carries the suffix of
    // the child declared in kContainerLook, so its size and pages go to that window; the two names
    // must stay equal.
    return {
        "DefaultWindow",
        "login_root",
        {{"UnifiedAreaRect", "{{0,0},{0,0},{1,0},{1,0}}"}, {"MousePassThroughEnabled", "True"}},
        {},
        {{"Znv/Panel", "login_button", {{"UnifiedAreaRect", "{{0.4,0},{0.8,0},{0.6,0},{0.9,0}}"}}, {}, {}},
         {"Znv/Lable", "login_notice",
          {{"UnifiedAreaRect", "{{0.3,0},{0.2,0},{0.7,0},{0.4,0}}"},
           {"LableUseLayout", "True"},
           {"LayoutText", "<Layout><Seg tha=left fs=20><E t=text cn=FFFF40>Welcome</E><E t=text cn=40FFFF> back</E>"
                          "<P t=pic pw=24 ph=24>set:ZnvLogo image:First</P></Seg></Layout>"}},
          {}, {}},
         {"Znv/GameObject", "login_slot",
          {{"UnifiedAreaRect", "{{0.05,0},{0.2,0},{0.05,64},{0.2,64}}"},
           {"GameObjectType", "2"},
           {"ObjImage", "set:ZnvLogo image:First"}},
          {}, {}},
         {"Znv/Date", "login_calendar",
          {{"UnifiedAreaRect", "{{0.75,0},{0.6,0},{0.75,160},{0.6,150}}"},
           {"DayImgSize", "w:20 h:20"},
           {"MarkedImg", "set:ZnvLogo image:Second"},
           {"PresentMonthImg", "set:ZnvLogo image:First"}},
          {}, {}},
         {"Znv/ProgressBar", "login_progress", {{"UnifiedAreaRect", "{{0.05,0},{0.5,0},{0.25,0},{0.5,24}}"}}, {}, {}},
         {"Znv/MultiProgressBar", "login_life",
          {{"UnifiedAreaRect", "{{0.7,0},{0.5,0},{0.95,0},{0.5,24}}"},
           {"CurBarPosition", "{{0,4},{0,4}}"},
           {"ProgressBarNum", "2"},
           {"ProgressImage1", "set:ZnvLogo image:First"},
           {"ProgressImageColor1", "FFFFFFFF"},
           {"ProgressImage2", "set:ZnvLogo image:First"},
           {"ProgressImageColor2", "FFFFFF80"},
           {"CurrentProgress", "0.75"}},
          {}, {}},
         {"Znv/Switch", "login_switch",
          {{"UnifiedAreaRect", "{{0.1,0},{0.56,0},{0.1,120},{0.56,14}}"}, {"CursorImage", "set:ZnvLogo image:Second"}},
          {}, {}},
         {"Znv/Tab", "login_tab_account",
          {{"UnifiedAreaRect", "{{0.1,0},{0.6,0},{0.2,0},{0.65,0}}"}, {"TabGroupID", "1"}, {"Selected", "True"}},
          {}, {}},
         {"Znv/Tab", "login_tab_server",
          {{"UnifiedAreaRect", "{{0.2,0},{0.6,0},{0.3,0},{0.65,0}}"}, {"TabGroupID", "1"}}, {}, {}},
         {"Znv/Table", "login_servers",
          {{"UnifiedAreaRect", "{{0.3,0},{0.56,0},{0.7,0},{0.8,0}}"},
           {"TableLineHeight", "{0,40}"},
           {"ItemColor", white},
           {"SelectedColor", white},
           {"ColumnNum", "2"},
           {"ColumnWidth1", "{0.5,0}"},
           {"ColumnWidth2", "{0.5,0}"}},
          {{162, "LoginServers_OnTouchClick"}}, {}},
         {"Znv/EditBox", "login_account",
          {{"UnifiedAreaRect", "{{0.3,0},{0.45,0},{0.7,0},{0.55,0}}"},
           {"EditUseLayout", "True"},
           {"LayoutWidth", "{0,2048}"},
           {"EditTextArea", "{{0,6},{0,6},{1,-6},{1,-6}}"},
           {"TextColors", "FFFFFF40"},
           {"MaxTextLength", "32"}},
          {{170, "LoginUI.OnAccountKeyboard"}}, {}},
         {"Znv/ContainerWindowEx", "login_pages",
          {{"UnifiedAreaRect", "{{0.35,0},{0.02,0},{0.35,240},{0.02,80}}"}, {"AutoDocking", "True"}},
          {},
          {{"AutoWindow", "__auto_container_page__", {{"UnifiedAreaRect", "{{0,0},{0,0},{0,720},{0,80}}"}}, {},
            {ContainerPage(1, "Znv/LogoFirst"), ContainerPage(2, "Znv/LogoSecond"), ContainerPage(3, "Znv/LogoFirst")}}}},
         // A blend window in the top right corner, above the tree: the second logo image over its
         // left half.
         {"Znv/Blend", "login_blend",
          {{"UnifiedAreaRect", "{{0.9,0},{0,0},{0.9,64},{0,32}}"},
           {"BlendBackground", "set:ZnvLogo image:Second"},
           {"BlendBackgroundArea", "{{0,0},{0,0},{0.5,0},{1,0}}"}},
          {}, {}},
         {"Znv/GameObject", "login_tipslot",
          {{"UnifiedAreaRect", "{{0.15,0},{0.2,0},{0.15,64},{0.2,64}}"},
           {"GameObjectType", "2"},
           {"ObjImage", "set:ZnvLogo image:Second"},
           {"Tooltip", "Sword of dawn"}},
          {}, {}},
         {"Znv/Tree", "login_tree",
          {{"UnifiedAreaRect", "{{0.76,0},{0.08,0},{0.96,0},{0.3,0}}"}, {"ItemTexts", "Realm one|Realm two|Realm three"}},
          {}, {}},
         {"Znv/Slider", "login_volume",
          {{"UnifiedAreaRect", "{{0.05,0},{0.88,0},{0.05,200},{0.88,24}}"},
           {"SliderMaximumValue", "1"},
           {"SliderCurrentValue", "0.5"},
           {"Tooltip", "Volume"}},
          {}, {}}}};
}

// The table's look: the container that draws the lines, two scroll bars and the selection frame's
// side images.
const char* const kTableLooks =
    "  <WidgetLook name=\"Znv/Table\">\r\n"
    "    <PropertyDefinition name=\"BrushLeft\" initialValue=\"set:ZnvLogo image:Second\" propertyType=\"image\"/>\r\n"
    "    <PropertyDefinition name=\"BrushRight\" initialValue=\"set:ZnvLogo image:Second\" propertyType=\"image\"/>\r\n"
    "    <Child type=\"DefaultWindow\" nameSuffix=\"__auto_container__\" look=\"Znv/TableContainer\" "
    "renderer=\"Theme/TableContainer\"/>\r\n"
    "    <Child type=\"ZGUI/Scrollbar\" nameSuffix=\"__auto_h_scrollbar__\" look=\"Znv/Scrollbar\" "
    "renderer=\"Theme/Scrollbar\"/>\r\n"
    "    <Child type=\"ZGUI/Scrollbar\" nameSuffix=\"__auto_v_scrollbar__\" look=\"Znv/Scrollbar\" "
    "renderer=\"Theme/Scrollbar\"/>\r\n"
    "  </WidgetLook>\r\n"
    "  <WidgetLook name=\"Znv/Scrollbar\">\r\n"
    "    <NamedArea name=\"ThumbTrackArea\"><Area><Dim type=\"LeftEdge\"><AbsoluteDim value=\"0\"/></Dim>"
    "<Dim type=\"TopEdge\"><AbsoluteDim value=\"0\"/></Dim><Dim type=\"Width\"><UnifiedDim scale=\"1\" "
    "type=\"Width\"/></Dim><Dim type=\"Height\"><UnifiedDim scale=\"1\" type=\"Height\"/></Dim></Area>"
    "</NamedArea>\r\n"
    "    <Child type=\"ZGUI/Thumb\" nameSuffix=\"__auto_thumb__\"/>\r\n"
    "    <Child type=\"ZGUI/PushButton\" nameSuffix=\"__auto_incbtn__\"/>\r\n"
    "    <Child type=\"ZGUI/PushButton\" nameSuffix=\"__auto_decbtn__\"/>\r\n"
    "    <StateImagery name=\"Enabled\"><Layer></Layer></StateImagery>\r\n"
    "    <StateImagery name=\"Disabled\"><Layer></Layer></StateImagery>\r\n"
    "  </WidgetLook>\r\n"
    "  <WidgetLook name=\"Znv/TableContainer\"></WidgetLook>\r\n";

// The list box's look: rows over the whole window and the two scroll bars it finds by name.
const char* const kListLooks =
    "  <WidgetLook name=\"Znv/Listbox\">\r\n"
    "    <NamedArea name=\"ItemRenderingArea\"><Area><Dim type=\"LeftEdge\"><AbsoluteDim value=\"0\"/></Dim>"
    "<Dim type=\"TopEdge\"><AbsoluteDim value=\"0\"/></Dim><Dim type=\"Width\"><UnifiedDim scale=\"1\" "
    "type=\"Width\"/></Dim><Dim type=\"Height\"><UnifiedDim scale=\"1\" type=\"Height\"/></Dim></Area>"
    "</NamedArea>\r\n"
    "    <Child type=\"ZGUI/Scrollbar\" nameSuffix=\"__auto_vscrollbar__\" look=\"Znv/Scrollbar\" "
    "renderer=\"Theme/Scrollbar\"/>\r\n"
    "    <Child type=\"ZGUI/Scrollbar\" nameSuffix=\"__auto_hscrollbar__\" look=\"Znv/Scrollbar\" "
    "renderer=\"Theme/Scrollbar\"/>\r\n"
    "    <StateImagery name=\"Enabled\"><Layer></Layer></StateImagery>\r\n"
    "    <StateImagery name=\"Disabled\"><Layer></Layer></StateImagery>\r\n"
    "  </WidgetLook>\r\n";

// The paged container: no imagery of its own; its pages sit in the auto page.
const char* const kContainerLook =
    "  <WidgetLook name=\"Znv/Container\">\r\n"
    "    <Child type=\"DefaultWindow\" nameSuffix=\"__auto_container_page__\"/>\r\n"
    "    <StateImagery name=\"NF\"><Layer></Layer></StateImagery>\r\n"
    "  </WidgetLook>\r\n";

// The volume slider: a track of the second logo image and a 16 pixel thumb of the first; the
// default tooltip draws only its text.
std::string SliderAndTooltipLooks()
{
    // The thumb is 16 pixels wide at any slider size but as high as the slider. It borrows
    // "Znv/Button", whose "Normal" state shows the first image and so stands out from the track.
    // "Znv/Tooltip" is an empty look, still needed because the scheme maps a type to it.
    return std::string("  <WidgetLook name=\"Znv/Slider\">\r\n") + FullImageSection("track", "Second") +
           "    <StateImagery name=\"Enabled\"><Layer><Section section=\"track\"/></Layer></StateImagery>\r\n"
           "    <StateImagery name=\"Disabled\"><Layer><Section section=\"track\"/></Layer></StateImagery>\r\n"
           "    <Child type=\"ZGUI/Thumb\" nameSuffix=\"__auto_thumb__\" look=\"Znv/Button\" renderer=\"Theme/Button\">"
           "<Area><Dim type=\"LeftEdge\"><AbsoluteDim value=\"0\"/></Dim><Dim type=\"TopEdge\"><AbsoluteDim "
           "value=\"0\"/></Dim><Dim type=\"Width\"><AbsoluteDim value=\"16\"/></Dim><Dim type=\"Height\">"
           "<UnifiedDim scale=\"1\" type=\"Height\"/></Dim></Area></Child>\r\n"
           "  </WidgetLook>\r\n"
           "  <WidgetLook name=\"Znv/Tooltip\"></WidgetLook>\r\n";
}

// A short word list, one entry per line with CR LF ends. The first line is given as byte escapes,
// so the bytes do not depend on the encoding of the source. A hex escape swallows all hex digits
// that follow, so a letter from a to f or a digit placed right after one would change its value.
const char* const kCommonWords = "\xE7\x9A\x84\xE4\xB8\x80\xE6\x98\xAF\r\nab\r\n";

// The logo texture through the content writer, which saves below the current folder.
bool WriteLogoTexture(const std::string& root)
{
    // Paints and saves the texture with the data root as current folder, then returns to the old
    // one. The current folder belongs to the whole process, so no other thread may rely on
    // relative paths meanwhile.
    char cwd[4096];
    // The old folder has to be read before the change, or there would be no way back. If it cannot
    // be read, or does not fit the buffer, the function gives up without having moved; a failing
    // chdir also leaves the process where it was.
    if (!getcwd(cwd, sizeof cwd) || chdir(root.c_str()) != 0) return false;
    // The painter is called with a column and a row and ignores the row, which gives two upright
    // halves: columns 0 to 7 take the first colour, 8 to 15 the second. The name must stay the one
    // that kImageset refers to.
    const bool ok = znvcontent::SaveAndRelease(znvcontent::MakePaintedTexture(kLogoTexture, 16, [](uint32_t x, uint32_t) {
        // Moves the 24-bit colour up by 8 bits and fills the low byte with full alpha: 0xD04020
        // becomes 0xD04020FF and 0x2060D0 becomes 0x2060D0FF.
        return ((x < 8 ? SSampleUiFirstLogoColour() : SSampleUiSecondLogoColour()) << 8) | 0xFFu;
    }));
    // The way back stands left of the && so that it is taken even when saving failed. Without it a
    // relative root would point to the wrong place in the steps that follow in SWriteSampleUi.
    return chdir(cwd) == 0 && ok;
}

}  // namespace

// Collects the layouts of the sample root in one list, each a file name with its window tree. A
// layout added to one of the sources below is picked up by SWriteSampleUi without a change there.
std::vector<SSampleLayout> SSampleLayouts()
{
    // The two layouts built here come first, followed by the session, head and help layouts in
    // that order.
    std::vector<SSampleLayout> layouts = {{"znv_logo.layout", LogoLayout()}, {"login.layout", LoginLayout()}};
    // The loop variable is a reference so that each window tree can be moved out of the returned
    // list; a nested tree with its strings would be costly to copy.
    for (SSampleLayout& l : SSampleSessionLayouts()) layouts.push_back(std::move(l));
    for (SSampleLayout& l : SSampleHeadLayouts()) layouts.push_back(std::move(l));
    for (SSampleLayout& l : SSampleHelpLayouts()) layouts.push_back(std::move(l));
    return layouts;
}

// The colour of the left half of the logo texture and so of the image "First". It has no alpha and
// must stay within 24 bits, because WriteLogoTexture shifts it up by 8 and higher bits would be
// lost.
uint32_t SSampleUiFirstLogoColour() { return 0xD04020; }
// The colour of the right half, seen through the image "Second", under the same 24-bit limit. It
// has to differ clearly from the first, as fills, tracks and selections are told apart by these
// two colours alone.
uint32_t SSampleUiSecondLogoColour() { return 0x2060D0; }

// Writes the game settings through the caller's function, which receives the root, a path relative
// to it and the content, and whose result is returned unchanged. This is separate from
// SWriteSampleUi because only these settings depend on the dump address.
bool SWriteSampleGameSettings(const std::string& root,
                              bool (*write)(const std::string&, const std::string&, const std::string&),
                              const std::string& dumpUrl)
{
    // The address is inserted as it is, so it must not contain a line break, which would end the
    // value and begin a new line of the file. The other values are fixed.
    return write(root, "./gamesettings.ini",
                 "[Game]\r\nDumpURL=" + dumpUrl + "\r\nErrorDir=error\r\nScreenshot=screenshot\r\nResLang=UTF-8\r\n");
}

// Writes the UI files below the root and returns true only if every step succeeded. Text files go
// through the caller's write function, while the font copy and the logo texture are written
// directly.
bool SWriteSampleUi(const std::string& root, bool (*write)(const std::string&, const std::string&, const std::string&))
{
    // In the steps below the call stands left of "&& ok", so each one runs even after an earlier
    // failure and a single run attempts them all. The layouts turn this round, with ok on the
    // left, and are skipped once anything has failed.
    bool ok = true;
    ok = write(root, "./ui/configs/uiconfigs.cfg", kUiConfigs) && ok;
    ok = write(root, "./ui/configs/imagesetlist.cfg", kImagesetList) && ok;
    ok = write(root, "./ui/configs/fontlist.cfg", kFontList) && ok;
    ok = write(root, "./ui/imagesets/znv_logo.imageset", kImageset) && ok;
    ok = write(root, "./ui/fonts/DejaVu-12.font", kFont) && ok;
    ok = write(root, "./ui/fonts/common_use_words.cfg", kCommonWords) && ok;
    // Completes kScheme: the session and help mappings, then the sound effects, then the closing
    // tag that the constant leaves open. New mappings have to be added before that tag.
    ok = write(root, "./ui/schemes/znv.scheme", kScheme + SSampleSessionThemeMappings() + SSampleHelpThemeMappings() +
                   "  <SoundEffects Filename=\"znv_session.sounds\" ResourceGroup=\"sound_effects\"/>\r\n</GUIScheme>\r\n") && ok;
    // Joins the looks into one Theme element. A look that a mapping in the scheme names must be
    // part of this chain, and a new look function or constant has no effect until it is added
    // here. The label and the edit box have an empty layer, so these looks add no picture behind
    // the text.
    ok = write(root, "./ui/looknfeel/znv.looknfeel",
               std::string("<?xml version=\"1.0\" ?>\r\n<Theme>\r\n") + FullImageLook("Znv/LogoFirst", "First") +
                   FullImageLook("Znv/LogoSecond", "Second") +
                   "  <WidgetLook name=\"Znv/Lable\">\r\n    <StateImagery name=\"main\"><Layer></Layer></StateImagery>\r\n"
                   "  </WidgetLook>\r\n" + GameWidgetLooks() + ButtonLook("Znv/Button", true) +
                   ButtonLook("Znv/Switch", false) + kTableLooks + kEditorRootLook + kListLooks + kContainerLook + TooltipAndTreeLooks() +
                   "  <WidgetLook name=\"Znv/EditBox\">\r\n    <StateImagery name=\"Enabled\"><Layer></Layer></StateImagery>\r\n"
                   "  </WidgetLook>\r\n" + SliderAndTooltipLooks() + SSampleSessionLooks() + SSampleHelpLooks() + "</Theme>\r\n") &&
         ok;
    // The font comes from the system's DejaVu package at its Debian path; where it is not
    // installed this step fails and the layouts are not written. CopyFile makes no folders, so
    // ui/fonts has to exist by now, which is why the copy follows the font files written above.
    ok = CopyFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", root + "/ui/fonts/DejaVuSans.ttf") && ok;
    ok = WriteLogoTexture(root) && ok;
    // The session part adds its own files under the same root and with the same write function. It
    // has to come before the layouts, since these include the session layouts.
    ok = SWriteSampleSessionUi(root, write) && ok;
    // The layouts last: their windows need the scheme, looks, imagesets and fonts above.
    ok = ok && SWriteSampleLayouts(root, SSampleLayouts(), write, SSampleSessionSounds(), "./ui/sounds/znv_session.sounds");
    return ok;
}
