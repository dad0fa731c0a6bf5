// The toolkit configuration file: its reader and the steps that apply it.
#include "zgui/config_xml_handler.h"

#include "zgui/font.h"
#include "zgui/imageset.h"
#include "zgui/imageset_manager.h"
#include "zgui/property.h"
#include "zgui/resource_provider.h"
#include "zgui/scheme.h"
#include "zgui/script_module.h"
#include "zgui/system.h"
#include "zgui/widget_look_manager.h"
#include "zgui/window_manager.h"
#include "zgui/xml_parser.h"
#include "toolkit_shared.h"

namespace ZGUI {

namespace {

using ToolkitShared::isElement;
}  // namespace

// Works in two phases: elementStart only records what the configuration says, and the apply, load
// and run methods later hand it to the System and the managers. The caller chooses the order of
// those steps, and it matters: directories and default groups belong before auto-loading, and the
// default font, cursor and sheet after it, since they are looked up by name. A resource word
// becomes its index in the word table, so the table must keep the order of the RT_ values; an
// unknown word becomes RT_DEFAULT.
int Config_xmlHandler::resourceTypeFromString(const String& type) {
    static const char* const words[] = {"Imageset", "Font", "Scheme", "LookNFeel", "Layout", "Script", "XMLSchema"};
    for (int i = 0; i < RT_DEFAULT; ++i)
        if (type.compare(words[i]) == 0) return i;
    return RT_DEFAULT;
}

void Config_xmlHandler::elementStart(const String& element, const XMLAttributes& attributes) {
    if (isElement(element, "Logging")) {
        // A later element of this kind overwrites the earlier one, while AutoLoad,
        // ResourceDirectory and DefaultResourceGroup entries add up in lists.
        d_logFilename = attributes.getValueAsString("filename");
        const String level = attributes.getValueAsString("level");
        if (level.compare("Errors") == 0) {
            d_logLevel = 0;
        } else if (level.compare("Informative") == 0) {
            d_logLevel = 3;
        } else if (level.compare("Insane") == 0) {
            d_logLevel = 4;
        } else {
            // Any other word, or none, ends here; the match is exact, so "errors" gives 2 and not
            // 0.
            d_logLevel = 2;
        }
    } else if (isElement(element, "AutoLoad")) {
        const String type = attributes.getValueAsString("type");
        // The word is kept beside its number because loadAutoResources prints it when the type
        // cannot be loaded. Without a pattern, "*" takes the whole group.
        d_autoLoadResources.push_back(AutoLoadResource{type, resourceTypeFromString(type),
                                                       attributes.getValueAsString("group"),
                                                       attributes.getValueAsString("pattern", "*")});
    } else if (isElement(element, "ResourceDirectory")) {
        d_resourceDirectories.push_back(ResourceDirectory{attributes.getValueAsString("group"),
                                                          attributes.getValueAsString("directory", "./")});
    } else if (isElement(element, "DefaultResourceGroup")) {
        d_defaultResourceGroups.push_back(DefaultResourceGroup{
            resourceTypeFromString(attributes.getValueAsString("type")), attributes.getValueAsString("group")});
    } else if (isElement(element, "Scripting")) {
        d_scriptingInitScript = attributes.getValueAsString("initScript");
        d_termScriptName = attributes.getValueAsString("terminateScript");
    } else if (isElement(element, "DefaultXMLParser")) {
        d_xmlParserName = attributes.getValueAsString("name");
    } else if (isElement(element, "DefaultFont")) {
        d_defaultFont = attributes.getValueAsString("name");
    } else if (isElement(element, "DefaultMouseCursor")) {
        d_defaultMouseImageset = attributes.getValueAsString("imageset");
        d_defaultMouseImage = attributes.getValueAsString("image");
    } else if (isElement(element, "DefaultTooltip")) {
        d_defaultTooltip = attributes.getValueAsString("name");
    } else if (isElement(element, "DefaultGUISheet")) {
        d_defaultGUISheet = attributes.getValueAsString("name");
    }
}

void Config_xmlHandler::applyResourceDirectories() const {
    DefaultResourceProvider* provider =
        dynamic_cast<DefaultResourceProvider*>(System::getSingleton().getResourceProvider());
    // Group directories are a feature of the default provider; with another kind, or none, the
    // recorded entries are skipped silently.
    if (!provider) return;
    for (const ResourceDirectory& dir : d_resourceDirectories)
        provider->setResourceGroupDirectory(dir.group, dir.directory);
}

void Config_xmlHandler::applyXMLParserSetting() const {
    // An empty name means that the configuration chose no parser, and the current one stays.
    if (!d_xmlParserName.empty()) System::getSingleton().setXMLParser(d_xmlParserName);
}

void Config_xmlHandler::applyDefaultResourceGroups() const {
    System& sys = System::getSingleton();
    // Entries run in file order, so the last one for a type wins.
    for (const DefaultResourceGroup& group : d_defaultResourceGroups) {
        switch (group.resourceType) {
        case RT_IMAGESET:
            Imageset::setDefaultResourceGroup(group.group);
            break;
        case RT_FONT:
            Font::setDefaultResourceGroup(group.group);
            break;
        case RT_SCHEME:
            Scheme::setDefaultResourceGroup(group.group);
            break;
        case RT_LOOKNFEEL:
            WidgetLookManager::setDefaultResourceGroup(group.group);
            break;
        case RT_LAYOUT:
            WindowManager::setDefaultResourceGroup(group.group);
            break;
        case RT_SCRIPT:
            ScriptModule::setDefaultResourceGroup(group.group);
            break;
        case RT_XMLSCHEMA:
            // The group goes to the parser in use now, so applyXMLParserSetting has to run earlier
            // or the setting lands on the parser being replaced. A parser without this property is
            // left alone.
            if (XMLParser* parser = sys.getXMLParser())
                if (parser->isPropertyPresent("SchemaDefaultResourceGroup"))
                    parser->setProperty("SchemaDefaultResourceGroup", group.group);
            break;
        default:
            // Unknown type words arrive here too: an entry with type "Fonts" sets the provider's
            // own default group, not the one for fonts.
            if (ResourceProvider* provider = sys.getResourceProvider()) provider->setDefaultResourceGroup(group.group);
            break;
        }
    }
}

void Config_xmlHandler::loadAutoResources() const {
    System& sys = System::getSingleton();
    // Resources load in file order, so an entry must follow those it depends on, such as a layout
    // after the scheme that defines its window types.
    for (const AutoLoadResource& res : d_autoLoadResources) {
        switch (res.resourceType) {
        case RT_IMAGESET:
            ImagesetManager::getSingleton().createAll(res.pattern, res.group);
            break;
        case RT_FONT:
            FontManager::getSingleton().createAll(res.pattern, res.group);
            break;
        case RT_SCHEME:
            SchemeManager::getSingleton().createAll(res.pattern, res.group);
            break;
        case RT_LOOKNFEEL:
        case RT_LAYOUT: {
            std::vector<String> files;
            // Looks and layouts are loaded one file at a time, so the pattern is expanded to file
            // names here; the managers above take the pattern themselves.
            sys.getResourceProvider()->listResourceGroupFiles(files, res.pattern, res.group);
            for (const String& file : files) {
                if (res.resourceType == RT_LOOKNFEEL) {
                    WidgetLookManager::getSingleton().parseLookNFeelSpecification(file, res.group);
                } else {
                    // Nothing is kept of the loaded window here; applyDefaultGUISheet finds its
                    // sheet again by name.
                    WindowManager::getSingleton().loadWindowLayout(file, String(), res.group);
                }
            }
            break;
        }
        default:
            // "Script" and "XMLSchema" are known words but have no loader here, so they are logged
            // like unknown ones and the loop goes on.
            sys.logEvent("Config_xmlHandler::loadAutoResources: AutoLoad of resource type '" + res.type_string +
                         "' is not currently supported.  Pattern was: " + res.pattern + " group was: " + res.group);
            break;
        }
    }
}

void Config_xmlHandler::applyDefaultFont() const {
    if (!d_defaultFont.empty()) System::getSingleton().setDefaultFont(d_defaultFont);
}

void Config_xmlHandler::applyDefaultMouseCursor() const {
    // An image is found only by set and name together, so half a setting changes nothing.
    if (!d_defaultMouseImageset.empty() && !d_defaultMouseImage.empty())
        System::getSingleton().setDefaultMouseCursor(d_defaultMouseImageset, d_defaultMouseImage);
}

void Config_xmlHandler::applyDefaultGUISheet() const {
    // The window must already exist under this name, for instance from an auto-loaded layout.
    // setGUISheet then sizes it and fires the sheet-changed event.
    if (!d_defaultGUISheet.empty())
        System::getSingleton().setGUISheet(WindowManager::getSingleton().getWindow(d_defaultGUISheet));
}

void Config_xmlHandler::runInitScript() const {
    // A script that uses windows, fonts or looks needs the loading steps done before this call.
    if (!d_scriptingInitScript.empty()) System::getSingleton().executeScriptFile(d_scriptingInitScript);
}

}  // namespace ZGUI
