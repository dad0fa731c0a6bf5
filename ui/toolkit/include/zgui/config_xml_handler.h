// The toolkit configuration file ("ZGUIConfig"): read into plain settings that the System applies
// in steps while it starts.
#pragma once

#include "zgui/string.h"
#include "zgui/xml_attributes.h"

#include <vector>

namespace ZGUI {

// Works in two phases: elementStart receives the elements of the configuration, and the const
// methods later act on what the private fields hold. No field records which steps have run, so the
// order of the calls is left entirely to the caller.
class Config_xmlHandler : public XMLHandler {
public:
    // The structs below store these values as plain int, so the compiler does not check that a
    // stored number is one of them.
    enum ResourceType {
        RT_IMAGESET = 0,
        RT_FONT = 1,
        RT_SCHEME = 2,
        RT_LOOKNFEEL = 3,
        RT_LAYOUT = 4,
        RT_SCRIPT = 5,
        RT_XMLSCHEMA = 6,
        RT_DEFAULT = 7
    };
    struct ResourceDirectory {
        String group;
        String directory;
    };
    struct DefaultResourceGroup {
        int resourceType;
        String group;
    };
    struct AutoLoadResource {
        String type_string;
        int resourceType;
        String group;
        String pattern;
    };

    Config_xmlHandler() {}

    void elementStart(const String& element, const XMLAttributes& attributes) override;

    // The logging settings are read and never applied.
    void applyLoggingSettings() const {}
    void applyResourceDirectories() const;
    void applyXMLParserSetting() const;
    void applyDefaultResourceGroups() const;
    // An error of one resource ends the walk and passes on.
    void loadAutoResources() const;
    void applyDefaultFont() const;
    void applyDefaultMouseCursor() const;
    void applyDefaultGUISheet() const;
    void runInitScript() const;
    // Only hands out the name, whereas the init script has a run method here; running this one is
    // up to the caller. The reference lasts as long as the handler.
    const String& getTerminateScript() const { return d_termScriptName; }

    const String& getDefaultFont() const { return d_defaultFont; }
    int getLoggingLevel() const { return d_logLevel; }
    const String& getLogFilename() const { return d_logFilename; }
    const std::vector<ResourceDirectory>& getResourceDirectories() const { return d_resourceDirectories; }
    const std::vector<AutoLoadResource>& getAutoLoadResources() const { return d_autoLoadResources; }

    static int resourceTypeFromString(const String& type);

private:
    String d_logFilename;
    // Level 2 stands until something overwrites it, while the strings around it start empty.
    int d_logLevel = 2;
    String d_xmlParserName;
    String d_defaultFont;
    String d_defaultMouseImageset;
    String d_defaultMouseImage;
    String d_defaultTooltip;
    String d_defaultGUISheet;
    String d_scriptingInitScript;
    String d_termScriptName;
    // The three lists start empty, and as vectors they keep insertion order and do not reject
    // duplicates.
    std::vector<ResourceDirectory> d_resourceDirectories;
    std::vector<DefaultResourceGroup> d_defaultResourceGroups;
    std::vector<AutoLoadResource> d_autoLoadResources;
};

}  // namespace ZGUI
