// Sound-effect files: reading, editing and writing the effect table.
#include "zgui/sound_effect_manager.h"

#include "zgui/system.h"
#include "zgui/xml_parser.h"
#include "zgui/xml_serializer.h"

namespace ZGUI {

// Keeps a table from effect name to sound file, filled from XML, edited by renaming and written
// back out as XML. Parsing gives a handler a pointer to the table, and the handler stores each
// Effect element directly, so several files add up in one table and a later entry replaces an
// earlier one of the same name.
String SoundEffectManager::d_defaultResourceGroup;

void SoundEffectManager::parseSoundEffect(const String& filename, const String& resourceGroup) {
    System* system = System::getSingletonPtr();
    if (filename.empty()) {
        if (system)
            system->logEvent("SoundEffectManager::parseSoundEffect - Filename supplied for look & feel file must be valid");
        return;
    }
    if (!system || !system->getXMLParser()) return;
    // The handler writes straight into the table, so entries read before a parse error stay; the
    // error itself is swallowed below.
    SoundEffect_xmlHandler handler(&d_soundEffects);
    try {
        system->getXMLParser()->parseXMLFile(handler, filename, "",
                                             resourceGroup.empty() ? d_defaultResourceGroup : resourceGroup);
    } catch (...) {
    }
}

void SoundEffectManager::renameSoundEffect(const String& oldName, const String& newName) {
    if (oldName == newName) return;
    SoundEffectMap::iterator it = d_soundEffects.find(oldName);
    if (it == d_soundEffects.end()) return;
    // Copied because erase frees the entry it stands in; an effect already called newName is
    // overwritten.
    const String file = it->second;
    d_soundEffects.erase(it);
    d_soundEffects[newName] = file;
}

String SoundEffectManager::getSoundEffectFile(const String& name) const {
    SoundEffectMap::const_iterator it = d_soundEffects.find(name);
    return it == d_soundEffects.end() ? String() : it->second;
}

void SoundEffectManager::writeSoundEffects(std::ostream& out) const {
    XMLSerializer xml(out, 4);
    xml.openTag("SoundEffect");
    for (const SoundEffectMap::value_type& entry : d_soundEffects)
        xml.openTag("Effect").attribute("Name", entry.first).attribute("FileName", entry.second).closeTag();
    xml.closeTag();
}

void SoundEffect_xmlHandler::elementStart(const String& element, const XMLAttributes& attributes) {
    // The length test makes this a match on the whole name.
    if (!d_effects || element.length() != 6 || element.compare(0, 6, "Effect", 6) != 0) return;
    (*d_effects)[attributes.getValueAsString("Name")] = attributes.getValueAsString("FileName");
}

}  // namespace ZGUI
