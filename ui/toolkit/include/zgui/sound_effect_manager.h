// The table from sound-effect names to the sound files the sound player plays.
#pragma once

#include "zgui/singleton.h"
#include "zgui/string.h"
#include "zgui/xml_attributes.h"

#include <map>
#include <ostream>

namespace ZGUI {

class SoundEffectManager : public Singleton<SoundEffectManager> {
public:
    // Ordered by the name hash (String's own ordering).
    typedef std::map<String, String> SoundEffectMap;

    SoundEffectManager() {}
    ~SoundEffectManager() {}

    // Reads a sound-effect file into the table; parse errors are dropped, entries read stay.
    void parseSoundEffect(const String& filename, const String& resourceGroup);
    void setSoundEffect(const String& name, const String& filename) { d_soundEffects[name] = filename; }
    void renameSoundEffect(const String& oldName, const String& newName);
    void removeSoundEffect(const String& name) { d_soundEffects.erase(name); }
    // Clears `out`, then copies every entry into it.
    void getSoundEffects(SoundEffectMap& out) const { out = d_soundEffects; }
    // Empty when the name is not in the table.
    String getSoundEffectFile(const String& name) const;
    void writeSoundEffects(std::ostream& out) const;

    static const String& getDefaultResourceGroup() { return d_defaultResourceGroup; }
    static void setDefaultResourceGroup(const String& group) { d_defaultResourceGroup = group; }

private:
    SoundEffectMap d_soundEffects;
    static String d_defaultResourceGroup;
};

class SoundEffect_xmlHandler : public XMLHandler {
public:
    explicit SoundEffect_xmlHandler(SoundEffectManager::SoundEffectMap* effects) : d_effects(effects) {}
    void elementStart(const String& element, const XMLAttributes& attributes) override;

private:
    SoundEffectManager::SoundEffectMap* d_effects;
};

}  // namespace ZGUI
