// The UI toolkit's XML files: the nesting check against the depth rapidxml really reaches, then
// the parser driving the imageset, font, sound-effect, scheme, configuration, layout and
// layout-data handlers (a loaded layout is written back); the same bytes as window text with markup, parsed and word-wrapped.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <rapidxml/rapidxml.hpp>

#include "tests/fuzz/fuzz_support.h"
#include "ui/toolkit/xmlparser/expat_parser.h"
#include "zgui/config_xml_handler.h"
#include "zgui/exceptions.h"
#include "zgui/font.h"
#include "zgui/formatted_rendered_string.h"
#include "zgui/imageset_manager.h"
#include "zgui/rendered_string_parser.h"
#include "zgui/resource_provider.h"
#include "zgui/scheme.h"
#include "zgui/sound_effect_manager.h"
#include "zgui/system.h"
#include "zgui/xml_parser.h"
#include "zgui/window.h"
#include "zgui/window_data_manager.h"
#include "zgui/window_manager.h"

namespace {

// Element depth of the parsed document, walked without recursion.
int Depth(const rapidxml::xml_node<>* top)
{
    int deepest = 0;
    std::vector<std::pair<const rapidxml::xml_node<>*, int>> todo{{top, 0}};
    while (!todo.empty()) {
        const auto [node, depth] = todo.back();
        todo.pop_back();
        for (const rapidxml::xml_node<>* c = node->first_node(); c != nullptr; c = c->next_sibling()) {
            if (depth + 1 > deepest)
                deepest = depth + 1;
            todo.push_back({c, depth + 1});
        }
    }
    return deepest;
}

ZGUI::DefaultResourceProvider* g_provider = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += "<a x='<b>'><!-- <c> --><![CDATA[<d>]]>";
    for (int i = 0; i < 40; ++i)
        deep += "</a>";
    znvfuzz::WriteSeeds({
        "<?xml version=\"1.0\" ?>\n<Imageset Name=\"Basic\" Imagefile=\"basic.png\" NativeHorzRes=\"1136\" "
        "AlphaBlend=\"false\" AutoScaled=\"true\" TextureWidth=\"256\" TextureHeight=\"128\">\n"
        " <Image Name=\"Button\" XPos=\"16\" YPos=\"32\" Width=\"64\" Height=\"16\" XOffset=\"2\" YOffset=\"-1\" />\n"
        " <Image Name=\"Aa\" /><Image Name=\"BB\" />\n"
        " <Image Name=\"F\" AnimateGroup=\"spin\" AnimateOrder=\"1\" PlayInterval=\"100\" />\n</Imageset>\n",
        "<Font Name=\"D\" Filename=\"input.xml\" ResourceGroup=\"fuzz\" Type=\"Pixmap\"><Mapping Codepoint=\"65\" "
        "Image=\"full_image\" HorzAdvance=\"-1\"/><Mapping Codepoint=\"70000\" Image=\"x\"/></Font>",
        "<Font Name=\"F\" Filename=\"input.xml\" Type=\"FreeType\" AntiAlias=\"false\" AutoScaled=\"true\"/>",
        "<SoundEffect><Effect Name=\"click\" FileName=\"a&amp;b.ogg\"/><Group><Effect FileName=\"x\"/></Group></SoundEffect>",
        "\xEF\xBB\xBF<!DOCTYPE r [<!ENTITY e '>'>]><?pi <x>?><r a='&lt;'>text<e/></r><Image Name='x'/>",
        deep,
        "<GUILayout Parent='x'><Window Type='DefaultWindow' Name='M'><Property Name='Text' Value='a&amp;&lt;b&#65;'/>"
        "<Property Name='UIEffectNumber' Value='2'><Property Name='UIEffect2' Value='e'/>"
        "<Property Name='UIEffectScale1' Value='2'/></Property><Property Name='UnifiedXPosition' Value='{0.5,10}'/>"
        "<Window Type='DefaultWindow'><Property Name='AbsoluteWidth' Value='7'/></Window>"
        "<AutoWindow NameSuffix=''><Property Name='Alpha'/></AutoWindow><Event EventId='27' Function='f'/>"
        "<LayoutImport Filename='input.xml' Prefix='i'/></Window><Window Type='No/Type'/></GUILayout>",
        "<GUIScheme Name='S'><Imageset Filename='input.xml'/><Imageset Name='I' Filename='input.xml'/>"
        "<Font Filename='input.xml'/><SoundEffects Filename='input.xml'/><WindowSet Filename='w'>"
        "<WindowFactory Name='DefaultWindow'/></WindowSet><WindowAlias Alias='A' Target='DefaultWindow'/>"
        "<WindowAlias Alias='DefaultWindow' Target='A'/><ThemeMapping WindowType='T' TargetType='DefaultWindow' "
        "Renderer='R' LookNFeel='L'/><GUIScheme Name='second'/></GUIScheme>",
        "<ZGUIConfig><Logging level='Insane'/><AutoLoad type='Script'/><DefaultResourceGroup type='Layout' "
        "group='g'/><ResourceDirectory group='g'/><DefaultFont name='f'/><DefaultMouseCursor imageset='i'/>"
        "</ZGUIConfig>",
        "x<colour='FFFF0000'>y\\<z<image='set:a image:b'><padding='l:1 t:2 r:3 b:4'>\n<vert-alignment='stretch'>w<font",
    });
    ZGUI::System::create(nullptr, nullptr);
    ZGUI::System::getSingleton().d_systemScale = 2;
    g_provider = dynamic_cast<ZGUI::DefaultResourceProvider*>(ZGUI::System::getSingleton().getResourceProvider());
    g_provider->setResourceGroupDirectory("fuzz", znvfuzz::ScratchDir().c_str());
    // Font files are read from the default group.
    g_provider->setDefaultResourceGroup("fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The check and the library on the same terminated text: a small limit makes every mismatch
    // show on short inputs.
    std::vector<char> text(data, data + size);
    text.push_back(0);
    const int limit = 3;
    if (ZGUI::isXMLDepthWithin(text.data(), limit)) {
        rapidxml::xml_document<> doc;
        try {
            doc.parse<rapidxml::parse_no_data_nodes | rapidxml::parse_no_entity_translation>(text.data());
        } catch (const rapidxml::parse_error&) {
        }
        // Error or not, the library must not have gone deeper than the check saw. The check counts
        // elements opened with content; an empty-element tag may sit one level below them.
        if (Depth(&doc) > limit + 1)
            abort();
    }

    znvfuzz::WriteScratchFile("input.xml", data, size);
    ZGUI::ImagesetManager& imagesets = ZGUI::ImagesetManager::getSingleton();
    try {
        imagesets.create("input.xml", "fuzz", ZGUI::ReplaceExisting);
    } catch (const ZGUI::Exception&) {
    }
    ZGUI::FontManager& fonts = ZGUI::FontManager::getSingleton();
    try {
        ZGUI::Font& font = fonts.create("input.xml", "fuzz", ZGUI::ReplaceExisting);
        (void)font.getTextExtent("AB", 0, 0);
    } catch (const ZGUI::Exception&) {
    }
    fonts.destroyAll();
    imagesets.destroyAll();
    ZGUI::SoundEffectManager::getSingleton().parseSoundEffect("input.xml", "fuzz");

    ZGUI::SchemeManager& schemes = ZGUI::SchemeManager::getSingleton();
    try {
        schemes.create("input.xml", "fuzz", ZGUI::ReplaceExisting);
    } catch (const ZGUI::Exception&) {
    }
    schemes.destroyAll();
    fonts.destroyAll();
    imagesets.destroyAll();
    // Schemes leave their sound effects behind.
    ZGUI::SoundEffectManager::SoundEffectMap effects;
    ZGUI::SoundEffectManager::getSingleton().getSoundEffects(effects);
    for (const auto& effect : effects)
        ZGUI::SoundEffectManager::getSingleton().removeSoundEffect(effect.first);
    {
        // Only read: applying it would change the process's default groups.
        ZGUI::Config_xmlHandler config;
        try {
            ZGUI::System::getSingleton().getXMLParser()->parseXMLFile(config, "input.xml", "ZGUIConfig.xsd", "fuzz");
        } catch (const ZGUI::Exception&) {
        }
    }

    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    if (ZGUI::Window* root = wm.loadWindowLayout("input.xml", "", "fuzz")) {
        std::ostringstream out;
        wm.writeWindowLayoutToStream(*root, out);
    }
    wm.destroyAllWindows();
    wm.cleanDeadPool();
    // Layout data is cached per file name for good: a fresh manager for every input.
    delete ZGUI::WindowDataManager::getSingletonPtr();
    new ZGUI::WindowDataManager();
    if (ZGUI::PointInfo* data = ZGUI::WindowDataManager::getSingleton().loadWindowLayout("input.xml"))
        (void)data->getAbsXPosition(100);

    // No font here: text components measure their padding only and cannot split.
    static ZGUI::BasicRenderedStringParser parser;
    const ZGUI::RenderedString rs =
        parser.parse(ZGUI::String(reinterpret_cast<const char*>(data), size), nullptr, 10, 0, nullptr);
    ZGUI::RenderedStringWordWrapper<ZGUI::JustifiedRenderedString> wrapper(rs);
    wrapper.format(ZGUI::Size(3, 100));
    (void)wrapper.getHorizontalExtent();
    return 0;
}
