// Schemes: files that bundle imagesets, fonts, looks, sound-effect lists, window factories, window
// renderer factories, type aliases and look mappings, loaded together and (mostly) unloaded
// together. Main (UI) thread only.
#pragma once

#include "zgui/named_xml_resource_manager.h"
#include "zgui/singleton.h"
#include "zgui/string.h"
#include "zgui/xml_attributes.h"

#include <vector>

namespace ZGUI {

class DynamicModule;
class FactoryModule;
class WindowRendererModule;

class Scheme {
public:
    struct LoadableUIElement {
        String name;
        String filename;
        String resourceGroup;
    };
    struct UIElementFactory {
        String name;
    };
    struct UIModule {
        String name;
        FactoryModule* module = nullptr;
        std::vector<UIElementFactory> factories;
        // The listed factories that loading this scheme added, the only ones unloading removes.
        std::vector<String> registered;
    };
    struct WRModule {
        String name;
        DynamicModule* dynamicModule = nullptr;
        WindowRendererModule* wrModule = nullptr;
        std::vector<String> factories;
    };
    struct AliasMapping {
        String aliasName;
        String targetName;
    };
    struct ThemeMapping {
        String windowName;
        String targetName;
        String rendererName;
        String lookName;
        String lookAfterName;
    };

    explicit Scheme(const String& name) : d_name(name) {}
    // Unloads what loadResources loaded (nothing for a scheme that never loaded).
    ~Scheme();
    Scheme(const Scheme&) = delete;
    Scheme& operator=(const Scheme&) = delete;

    const String& getName() const { return d_name; }
    // Errors of imageset and font files pass on; what loaded before stays loaded.
    void loadResources();
    void unloadResources();

    static const String& getDefaultResourceGroup() { return defaultResourceGroup(); }
    static void setDefaultResourceGroup(const String& group) { defaultResourceGroup() = group; }

private:
    friend class Scheme_xmlHandler;
    static String& defaultResourceGroup() {
        static String group;
        return group;
    }
    void loadImageSets();
    void loadImageSetsFromImages();
    void loadFonts();
    void loadWindowRendererFactories();
    void loadWindowFactories();
    void loadAliases();
    void loadThemeMappings();

    String d_name;
    std::vector<LoadableUIElement> d_imagesets;
    std::vector<LoadableUIElement> d_imagesetsFromImages;
    std::vector<LoadableUIElement> d_fonts;
    std::vector<LoadableUIElement> d_looksNFeels;
    std::vector<LoadableUIElement> d_soundEffects;
    std::vector<UIModule> d_widgetModules;
    std::vector<WRModule> d_windowRendererModules;
    std::vector<AliasMapping> d_aliasMappings;
    std::vector<ThemeMapping> d_themeMappings;
    bool d_loaded = false;
};

class Scheme_xmlHandler : public XMLHandler {
public:
    // Parses the file at once; an empty group means the schemes' default group.
    Scheme_xmlHandler(const String& filename, const String& resourceGroup);
    ~Scheme_xmlHandler() override;

    // Both throw InvalidRequestException when the file built no scheme.
    const String& getName() const;
    Scheme& getObject() const;

    void elementStart(const String& element, const XMLAttributes& attributes) override;
    void elementEnd(const String& element) override;

private:
    Scheme* d_scheme;
    mutable bool d_objectRead;
};

class SchemeManager : public Singleton<SchemeManager>, public NamedXMLResourceManager<Scheme, Scheme_xmlHandler> {
public:
    SchemeManager();
    ~SchemeManager() override;

protected:
    void doPostObjectAdditionAction(Scheme& scheme) override;
};

}  // namespace ZGUI
