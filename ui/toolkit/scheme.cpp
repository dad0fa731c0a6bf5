// Schemes: the scheme file reader, loading and unloading of what a scheme lists, and its manager.
#include "zgui/scheme.h"

#include "zgui/dynamic_module.h"
#include "zgui/font.h"
#include "zgui/imageset.h"
#include "zgui/imageset_manager.h"
#include "zgui/sound_effect_manager.h"
#include "zgui/system.h"
#include "zgui/widget_look_manager.h"
#include "zgui/window_factory.h"
#include "zgui/window_renderer.h"
#include "zgui/xml_parser.h"
#include "toolkit_shared.h"

namespace ZGUI {

namespace {

using ToolkitShared::logMessage;
using ToolkitShared::isElement;
// Imagesets and fonts by file: create, then check that the object bears the entry's name. An
// object that existed before this step is never destroyed here.
template <typename Manager>
void loadNamedFiles(Manager& manager, std::vector<Scheme::LoadableUIElement>& entries, const char* kind,
                    const String& schemeName) {
    for (Scheme::LoadableUIElement& entry : entries) {
        // An entry without a name cannot be looked up, so its file goes to create in every case
        // and tells the name.
        if (!entry.name.empty() && manager.isDefined(entry.name)) continue;
        // ReturnExisting may hand back an older object, so the registry size tells the cases
        // apart: 4 then 5 means a new object, 4 then 4 an existing one.
        const size_t before = manager.getRegistry().size();
        auto& object = manager.create(entry.filename, entry.resourceGroup, ReturnExisting);
        const bool createdNow = manager.getRegistry().size() != before;
        // A copy, because destroying the object below would take its name away before the message
        // is built.
        const String objectName = object.getName();
        // The found name is kept in the entry, since unloadResources destroys by name and skips
        // nameless entries.
        if (entry.name.empty()) {
            entry.name = objectName;
        } else if (objectName.compare(entry.name) != 0) {
            if (createdNow) manager.destroy(objectName);
            logMessage(String("Scheme::loadResources: The ") + kind + " created by file '" + entry.filename +
                       "' is named '" + objectName + "', not '" + entry.name + "' as required by Scheme '" +
                       schemeName + "'.");
        }
    }
}
}  // namespace

// ---- scheme -------------------------------------------------------------------------------------

Scheme::~Scheme() {
    // Unloading clears the flag, so a scheme unloaded by hand is not unloaded again here.
    if (d_loaded) unloadResources();
}

void Scheme::loadResources() {
    // Set before the first step, so that a scheme whose loading throws midway is still unloaded by
    // its destructor.
    d_loaded = true;
    loadImageSets();
    loadImageSetsFromImages();
    loadFonts();
    // Looks and sound effects are optional: without their manager the lists are passed over. Both
    // kinds are read by file and group alone, and have no step in unloadResources.
    if (WidgetLookManager* wlm = WidgetLookManager::getSingletonPtr())
        for (const LoadableUIElement& look : d_looksNFeels)
            wlm->parseLookNFeelSpecification(look.filename, look.resourceGroup);
    if (SoundEffectManager* sounds = SoundEffectManager::getSingletonPtr())
        for (const LoadableUIElement& effects : d_soundEffects)
            sounds->parseSoundEffect(effects.filename, effects.resourceGroup);
    loadWindowRendererFactories();
    loadWindowFactories();
    loadAliases();
    loadThemeMappings();
}

void Scheme::loadImageSets() {
    loadNamedFiles(ImagesetManager::getSingleton(), d_imagesets, "Imageset", d_name);
}

void Scheme::loadImageSetsFromImages() {
    ImagesetManager& ism = ImagesetManager::getSingleton();
    for (LoadableUIElement& entry : d_imagesetsFromImages) {
        // The file name stands in for a missing name and is stored, so that unloadResources
        // destroys the same imageset.
        if (entry.name.empty()) entry.name = entry.filename;
        if (!ism.isDefined(entry.name))
            ism.createFromImageFile(entry.name, entry.filename, false, entry.resourceGroup, ReturnExisting);
    }
}

void Scheme::loadFonts() { loadNamedFiles(FontManager::getSingleton(), d_fonts, "Font", d_name); }

// Each entry without a module is given the one the System returns, whatever its file name, and
// then registers its listed factories there, or all of them when the list is empty. Without a
// System such an entry is skipped.
void Scheme::loadWindowRendererFactories() {
    System* sys = System::getSingletonPtr();
    for (WRModule& module : d_windowRendererModules) {
        if (!module.wrModule && sys) module.wrModule = sys->getWindowRendererModule();
        if (!module.wrModule) continue;
        if (module.factories.empty()) {
            module.wrModule->registerAllFactories();
        } else {
            for (const String& name : module.factories) module.wrModule->registerFactory(name);
        }
    }
}

// Each widget entry owns a FactoryModule, made at the first load and deleted by unloadResources.
// An empty factory list asks the module to register everything; otherwise the named ones are
// registered one by one.
void Scheme::loadWindowFactories() {
    WindowFactoryManager& wfm = WindowFactoryManager::getSingleton();
    for (UIModule& module : d_widgetModules) {
        if (!module.module) module.module = new FactoryModule(module.name);
        if (module.factories.empty()) {
            module.module->registerAllFactories();
            continue;
        }
        for (const UIElementFactory& factory : module.factories) {
            // A factory that was there before is not recorded, so unloading this scheme leaves it
            // for whoever registered it.
            if (wfm.isFactoryPresent(factory.name)) continue;
            module.module->registerFactory(factory.name);
            // Asking the manager again keeps names out of the list when the module did not provide
            // them.
            if (wfm.isFactoryPresent(factory.name)) module.registered.push_back(factory.name);
        }
    }
}

void Scheme::loadAliases() {
    WindowFactoryManager& wfm = WindowFactoryManager::getSingleton();
    for (const AliasMapping& alias : d_aliasMappings) {
        const auto it = wfm.getAliases().find(alias.aliasName);
        // An alias already pointing at this target is left alone, so a repeated load does not add
        // the same pair again.
        if (it != wfm.getAliases().end() && it->second.getActiveTarget().compare(alias.targetName) == 0) continue;
        wfm.addWindowTypeAlias(alias.aliasName, alias.targetName);
    }
}

// A mapping is added unless one with the same base type, renderer, look and after-look is already
// in force; a difference in one of these four sends it to the manager.
void Scheme::loadThemeMappings() {
    WindowFactoryManager& wfm = WindowFactoryManager::getSingleton();
    for (const ThemeMapping& mapping : d_themeMappings) {
        if (wfm.isThemeMappedType(mapping.windowName)) {
            const WindowFactoryManager::ThemeWindowMapping* old = wfm.getThemeMappingForType(mapping.windowName);
            if (old && old->d_baseType.compare(mapping.targetName) == 0 &&
                old->d_rendererType.compare(mapping.rendererName) == 0 &&
                old->d_lookName.compare(mapping.lookName) == 0 &&
                old->d_lookAfterName.compare(mapping.lookAfterName) == 0)
                continue;
        }
        wfm.addThemeWindowMapping(mapping.windowName, mapping.targetName, mapping.lookName, mapping.rendererName,
                                  mapping.lookAfterName);
    }
}

// Takes back what the load steps registered, working from the names they stored. Managers are
// fetched by pointer because they may already be gone at shutdown, and a part that needs a missing
// manager is skipped.
void Scheme::unloadResources() {
    d_loaded = false;
    if (FontManager* fonts = FontManager::getSingletonPtr())
        for (const LoadableUIElement& font : d_fonts)
            if (!font.name.empty()) fonts->destroy(font.name);
    if (ImagesetManager* ism = ImagesetManager::getSingletonPtr()) {
        for (const LoadableUIElement& set : d_imagesets)
            if (!set.name.empty()) ism->destroy(set.name);
        for (const LoadableUIElement& set : d_imagesetsFromImages)
            if (!set.name.empty()) ism->destroy(set.name);
    }
    WindowFactoryManager* wfm = WindowFactoryManager::getSingletonPtr();
    // The factories recorded at load leave the manager before their module is deleted. Clearing
    // the list and the pointer lets a later load start afresh.
    for (UIModule& module : d_widgetModules) {
        if (wfm)
            for (const String& name : module.registered) wfm->removeFactory(name);
        module.registered.clear();
        delete module.module;
        module.module = nullptr;
    }
    for (WRModule& module : d_windowRendererModules) {
        if (!module.wrModule) continue;
        if (module.factories.empty()) {
            module.wrModule->unregisterAllFactories();
        } else {
            for (const String& name : module.factories) module.wrModule->unregisterFactory(name);
        }
        // wrModule came from the System and is just forgotten; dynamicModule is the part deleted
        // here, and deleting null does nothing.
        delete module.dynamicModule;
        module.dynamicModule = nullptr;
        module.wrModule = nullptr;
    }
    if (!wfm) return;
    for (const AliasMapping& alias : d_aliasMappings)
        if (wfm->getAliases().count(alias.aliasName)) wfm->removeWindowTypeAlias(alias.aliasName, alias.targetName);
    // Another scheme may have remapped the type since, so the mapping goes only if its base type,
    // renderer and look still match this scheme's.
    for (const ThemeMapping& mapping : d_themeMappings) {
        const WindowFactoryManager::ThemeWindowMapping* old = wfm->getThemeMappingForType(mapping.windowName);
        if (wfm->isThemeMappedType(mapping.windowName) && old && old->d_baseType.compare(mapping.targetName) == 0 &&
            old->d_rendererType.compare(mapping.rendererName) == 0 && old->d_lookName.compare(mapping.lookName) == 0)
            wfm->removeThemeWindowMapping(mapping.windowName);
    }
}

// ---- scheme file --------------------------------------------------------------------------------

Scheme_xmlHandler::Scheme_xmlHandler(const String& filename, const String& resourceGroup)
    : d_scheme(nullptr), d_objectRead(false) {
    // Parsing runs inside this constructor: the parser calls elementStart and elementEnd on this
    // object, so the lists are filled when construction ends. d_scheme must be null beforehand, as
    // elementStart tests it.
    System::getSingleton().getXMLParser()->parseXMLFile(
        *this, filename, "GUIScheme.xsd", resourceGroup.empty() ? Scheme::getDefaultResourceGroup() : resourceGroup);
}

Scheme_xmlHandler::~Scheme_xmlHandler() {
    // A scheme nobody fetched with getObject still belongs to the handler.
    if (!d_objectRead) delete d_scheme;
}

const String& Scheme_xmlHandler::getName() const {
    if (!d_scheme)
        throw InvalidRequestException("Scheme_xmlHandler::getName: Attempt to access null object.", __FILE__,
                                      __LINE__);
    return d_scheme->getName();
}

Scheme& Scheme_xmlHandler::getObject() const {
    if (!d_scheme)
        throw InvalidRequestException("Scheme_xmlHandler::getObject: Attempt to access null object.", __FILE__,
                                      __LINE__);
    // From here the caller owns the scheme and must delete it.
    d_objectRead = true;
    return *d_scheme;
}

// Fills the scheme's lists without loading anything. Order in the file matters for factories: each
// goes to the set read last, so WindowSet A, WindowFactory X, WindowSet B, WindowFactory Y puts X
// under A and Y under B.
void Scheme_xmlHandler::elementStart(const String& element, const XMLAttributes& attributes) {
    if (isElement(element, "GUIScheme")) {
        // A second scheme element in one file is ignored.
        if (!d_scheme) d_scheme = new Scheme(attributes.getValueAsString("Name"));
        return;
    }
    // Everything else belongs to the scheme and is read only inside it.
    if (!d_scheme) return;
    Scheme& s = *d_scheme;
    auto loadable = [&attributes](const String& name) {
        return Scheme::LoadableUIElement{name, attributes.getValueAsString("Filename"),
                                         attributes.getValueAsString("ResourceGroup")};
    };
    if (isElement(element, "Imageset")) {
        s.d_imagesets.push_back(loadable(attributes.getValueAsString("Name")));
    } else if (isElement(element, "ImagesetFromImage")) {
        s.d_imagesetsFromImages.push_back(
            loadable(attributes.getValueAsString("Name", attributes.getValueAsString("Filename"))));
    } else if (isElement(element, "Font")) {
        s.d_fonts.push_back(loadable(attributes.getValueAsString("Name")));
    } else if (isElement(element, "LookNFeel")) {
        s.d_looksNFeels.push_back(loadable(String()));
    } else if (isElement(element, "SoundEffects")) {
        s.d_soundEffects.push_back(loadable(String()));
    } else if (isElement(element, "WindowSet")) {
        Scheme::UIModule module;
        module.name = attributes.getValueAsString("Filename");
        s.d_widgetModules.push_back(module);
    } else if (isElement(element, "WindowFactory")) {
        // A factory before the first set has no module to join and is dropped.
        if (!s.d_widgetModules.empty())
            s.d_widgetModules.back().factories.push_back(Scheme::UIElementFactory{attributes.getValueAsString("Name")});
    } else if (isElement(element, "WindowRendererSet")) {
        Scheme::WRModule module;
        module.name = attributes.getValueAsString("Filename");
        s.d_windowRendererModules.push_back(module);
    } else if (isElement(element, "WindowRendererFactory")) {
        if (!s.d_windowRendererModules.empty())
            s.d_windowRendererModules.back().factories.push_back(attributes.getValueAsString("Name"));
    } else if (isElement(element, "WindowAlias")) {
        s.d_aliasMappings.push_back(
            Scheme::AliasMapping{attributes.getValueAsString("Alias"), attributes.getValueAsString("Target")});
    } else if (isElement(element, "ThemeMapping")) {
        s.d_themeMappings.push_back(Scheme::ThemeMapping{
            attributes.getValueAsString("WindowType"), attributes.getValueAsString("TargetType"),
            attributes.getValueAsString("Renderer"), attributes.getValueAsString("LookNFeel"),
            attributes.getValueAsString("LookNFeelAfter")});
    }
}

void Scheme_xmlHandler::elementEnd(const String& element) {
    if (isElement(element, "GUIScheme") && !d_scheme)
        throw InvalidRequestException("Scheme_xmlHandler::elementGUISchemeEnd: Attempt to access null object.",
                                      __FILE__, __LINE__);
}

// ---- manager ------------------------------------------------------------------------------------

SchemeManager::SchemeManager() : NamedXMLResourceManager<Scheme, Scheme_xmlHandler>("Scheme") {}

// The schemes are destroyed while this class is still whole; each loaded one then unloads its
// resources.
SchemeManager::~SchemeManager() { destroyAll(); }

// Loading waits for this hook, so parsing a scheme file alone changes no manager.
void SchemeManager::doPostObjectAdditionAction(Scheme& scheme) { scheme.loadResources(); }

}  // namespace ZGUI
